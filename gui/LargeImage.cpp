/*
 * Makes cleared software images whose pixels, on Linux and from a size threshold up, sit in an
 * anonymous mapping. makeLargeImage asks the pixel class for a mapped object and falls back to a
 * plain software image when it gets a null pointer. The returned image holds the pixel object by
 * reference count, and the object's destructor unmaps the memory. JUCE's software renderer draws
 * into it and reaches the pixels through initialiseBitmapData.
 */
#include "gui/LargeImage.h"

#if JUCE_LINUX
#include <sys/mman.h>
#endif

#include <cstring>

namespace tovan
{
namespace
{
#if JUCE_LINUX
constexpr size_t hugePageBytes = size_t { 2 } << 20;

// Takes any nonzero step, as it divides instead of masking; value + step - 1 must not overflow.
size_t roundUp (size_t value, size_t step) { return (value + step - 1) / step * step; }

/** Pixels in an anonymous mapping of their own, aligned to and marked for huge pages; the mapping
    starts zeroed and is unmapped with the image. Laid out as JUCE's own software images. */
class MappedPixelData : public juce::ImagePixelData
{
public:
    static MappedPixelData* create (juce::Image::PixelFormat format, int width, int height)
    {
        const auto pixelStride = format == juce::Image::RGB ? 3 : format == juce::Image::ARGB ? 4 : 1;
        // Pads each line to a multiple of 4 bytes: 5 RGB pixels take 15 bytes and get 16.
        const auto lineStride = (pixelStride * std::max (1, width) + 3) & ~3;
        const auto bytes = static_cast<size_t> (lineStride) * static_cast<size_t> (std::max (1, height));
        if (bytes < largeImageBytes)
            return nullptr;

        // One huge page more than needed, so that the pixels can start on a huge-page boundary.
        const auto used = roundUp (bytes, hugePageBytes);
        // A 512 by 512 ARGB image is exactly 1 MiB, so it is mapped: 2 MiB used, 4 MiB reserved.
        const auto mappedBytes = used + hugePageBytes;
        auto* mapping = mmap (nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        // Rounding up skips less than one huge page, so pixels + used still ends inside the
        // mapping.
        auto* pixels = reinterpret_cast<juce::uint8*> (roundUp (reinterpret_cast<uintptr_t> (mapping), hugePageBytes));
        madvise (pixels, used, MADV_HUGEPAGE); // only advice: without huge pages the memory still serves
        return new MappedPixelData (format, width, height, { pixels, mapping, mappedBytes, pixelStride, lineStride });
    }

    // Unmapping needs the address mmap returned and the full length, not the aligned pixels
    // pointer.
    ~MappedPixelData() override { munmap (layout.mapping, layout.mappedBytes); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // The view's size runs from (x, y) to the end of the pixels. In an ARGB image 600 wide,
        // (10, 2) starts 40 + 4800 = 4840 bytes in.
        const auto offset = static_cast<size_t> (x) * static_cast<size_t> (layout.pixelStride) +
                            static_cast<size_t> (y) * static_cast<size_t> (layout.lineStride);
        bitmap.data = layout.pixels + offset;
        bitmap.size = static_cast<size_t> (height) * static_cast<size_t> (layout.lineStride) - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = layout.lineStride;
        bitmap.pixelStride = layout.pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        // A copy is an ordinary software image: copies are made rarely, and not of fresh artwork.
        juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);
        // Goes line by line because the two strides may differ; the shorter one bounds each copy,
        // so neither buffer is overrun.
        for (int y = 0; y < height; ++y)
            std::memcpy (target.getLinePointer (y), layout.pixels + static_cast<size_t> (y * layout.lineStride),
                         static_cast<size_t> (std::min (target.lineStride, layout.lineStride)));
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    struct Layout
    {
        juce::uint8* pixels;
        void* mapping;
        size_t mappedBytes;
        int pixelStride, lineStride;
    };

    MappedPixelData (juce::Image::PixelFormat format, int w, int h, const Layout& mapped)
        : juce::ImagePixelData (format, w, h)
        , layout (mapped)
    {
    }

    const Layout layout;

    JUCE_LEAK_DETECTOR (MappedPixelData)
};
#endif
} // namespace

juce::Image makeLargeImage (juce::Image::PixelFormat format, int width, int height)
{
#if JUCE_LINUX
    if (auto* mapped = MappedPixelData::create (format, width, height))
        return juce::Image (*mapped);
#endif
    return { format, width, height, true, juce::SoftwareImageType() };
}

bool isLargeImage (const juce::Image& image)
{
#if JUCE_LINUX
    // Tests the pixel class, not the size, so a big image that fell back to ordinary memory, or a
    // clone, gives false.
    return dynamic_cast<const MappedPixelData*> (image.getPixelData()) != nullptr;
#else
    juce::ignoreUnused (image);
    return false;
#endif
}

} // namespace tovan
