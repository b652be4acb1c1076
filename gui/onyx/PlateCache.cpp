#include "gui/onyx/PlateCache.h"

#include "gui/ArtworkShelf.h"
#include "gui/DevicePixels.h"
#include "gui/TovanEditor.h"
#include "gui/compat/Pixels.h"
#include "gui/onyx/ImageRender.h"
#include "gui/onyx/PlateRenderer.h"

namespace tovan::onyx
{
namespace
{
constexpr float lowestPlateScale = 2.0f;
constexpr float highestPlateScale = 4.0f;
constexpr float rerenderScaleChange = 0.01f;
constexpr int shadowMargin = 32; // logical pixels of shadow around a rendered plate
constexpr int narrowPlateWidth = 120;
constexpr float glowHeight = 6.4f;
constexpr float glowAcross = 0.3f;

constexpr float logicalPerUnit = 0.8f;
constexpr float plateBottomMargin = 24.0f;

/** What a plate image depends on. */
struct PlateKey
{
    juce::Point<int> size;
    float scale;
    Finish finish;
    int variant;

    /** Whether an image of this key serves for the other one: the scale may differ a little. */
    bool serves (const PlateKey& other) const noexcept
    {
        return size == other.size && std::abs (scale - other.scale) <= rerenderScaleChange && finish == other.finish &&
               variant == other.variant;
    }

    /** The name of the plate on the artwork shelf. */
    juce::String shelfKey() const
    {
        return "plate:" + juce::String (size.x) + "x" + juce::String (size.y) + "@" + juce::String (scale, 3) + ":" +
               juce::String (static_cast<int> (finish)) + ":" + juce::String (variant);
    }
};

/** The plate's pixels as emptyPlate makes them. */
juce::Point<int> platePixels (juce::Point<int> size, float scale)
{
    const auto side = [scale] (int logical)
    { return std::max (1, juce::roundToInt (static_cast<float> (std::max (logical, 0) + 2 * shadowMargin) * scale)); };
    return { side (size.x), side (size.y) };
}

/** The name on the artwork shelf of a plate stretched onto a window of this grid at this position
    (its image's top-left corner, in the component's coordinates). */
juce::String deviceKeyOf (const PlateKey& plate, const DeviceGrid& grid, juce::Point<float> position)
{
    constexpr int places = 5;
    const auto at = (position + grid.offset) * grid.scale;
    return plate.shelfKey() + ":on device " + juce::String (grid.scale, places) + " at " + juce::String (at.x, places) +
           "," + juce::String (at.y, places);
}

juce::Point<float> glowFor (const PlateKey& key)
{
    return { glowAcross * static_cast<float> (key.size.x), glowHeight };
}

float chamferFor (const PlateKey& key) { return key.size.x < narrowPlateWidth ? 12.0f : 18.0f; }

juce::Image renderFor (const PlateKey& key)
{
    return renderPlate (key.size, key.scale, key.finish, key.variant, glowFor (key), chamferFor (key));
}

/** Draws the plate of this key into an image that detail::emptyPlate made for it. */
juce::Image drawPlateInto (juce::Image image, const PlateKey& plate, const std::atomic<bool>& cancelled)
{
    return detail::renderPlate (image, plate.size, plate.scale, plate.finish, plate.variant, glowFor (plate),
                                chamferFor (plate), cancelled);
}

float expectedPhysicalScale (const juce::Component& component)
{
    auto scale = juce::Component::getApproximateScaleFactorForComponent (&component);
    if (auto* peer = component.getPeer())
        scale *= static_cast<float> (peer->getPlatformScaleFactor());
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale *= static_cast<float> (display->scale);
    return scale;
}
} // namespace

/** A plate under way on a worker thread, with what it is rendered for. */
class PlateRender
{
public:
    PlateRender (const PlateKey& plate, juce::ThreadPool* pool)
        : key (plate)
        , render (
              // The image is made here, on the thread that will free it: memory a worker took from
              // an allocator of its own would stay behind there when the editor closes.
              [plate, image = detail::emptyPlate (plate.size, plate.scale)] (const std::atomic<bool>& cancelled)
              { return drawPlateInto (image, plate, cancelled); },
              pool)
    {
    }

    const PlateKey key;
    ImageRender render;
};

PlateCache::PlateCache() = default;

PlateCache::~PlateCache()
{
    // The next editor, most often this one opened again, shows the same plate.
    if (image.isValid())
        ArtworkShelf::instance().put (PlateKey { size, scale, finish, variant }.shelfKey(), image);
    if (deviceImage.isValid())
        ArtworkShelf::instance().put (deviceKey, deviceImage);
}

juce::String PlateCache::deviceKeyFor (const DeviceGrid& grid, juce::Point<float> position) const
{
    return deviceKeyOf ({ size, scale, finish, variant }, grid, position);
}

bool PlateCache::takeDeviceImage (juce::Point<int> wantedSize, float wantedScale, Finish wanted, int wantedVariant,
                                  const DeviceGrid& grid, juce::Point<float> position)
{
    const auto key = deviceKeyOf ({ wantedSize, wantedScale, wanted, wantedVariant }, grid, position);
    if (deviceImage.isValid() && deviceKey == key)
        return true;
    auto kept = ArtworkAhead::take (key);
    const auto reach = stretchedSize (platePixels (wantedSize, wantedScale), grid, wantedScale);
    if (!ArtworkShelf::isOf (kept, juce::Image::ARGB, reach))
        return false;
    deviceImage = std::move (kept);
    deviceKey = key;
    return true;
}

AheadImage PlateCache::aheadOnWindow (juce::Point<int> size, float physicalScale, juce::Point<int> topLeft,
                                      Finish finish, int variant)
{
    const PlateKey plate { size, juce::jlimit (lowestPlateScale, highestPlateScale, physicalScale), finish, variant };
    const DeviceGrid grid { physicalScale, {} };
    const auto position = (topLeft - juce::Point<int> (shadowMargin, shadowMargin)).toFloat();
    if (!stretchesExactlyOnDevice (grid, plate.scale))
        return ahead (size, physicalScale, finish, variant);
    // The plate itself is drawn on the way and let go: the paint wants only its stretch.
    const auto reach = stretchedSize (platePixels (size, plate.scale), grid, plate.scale);
    return { deviceKeyOf (plate, grid, position), [reach] { return emptyStretch (reach, false); },
             [plate, grid, position] (juce::Image image, const std::atomic<bool>& cancelled)
             {
                 const auto drawn = drawPlateInto (detail::emptyPlate (plate.size, plate.scale), plate, cancelled);
                 if (cancelled.load())
                     return image;
                 return stretchOnDeviceInto (std::move (image), drawn, grid, position, plate.scale);
             } };
}

const juce::Image& PlateCache::deviceImageFor (const DeviceGrid& grid, juce::Point<float> position)
{
    const auto wanted = deviceKeyFor (grid, position);
    if (deviceImage.isValid() && deviceKey == wanted)
        return deviceImage;
    deviceKey = wanted;
    const auto reach = stretchedSize ({ image.getWidth(), image.getHeight() }, grid, scale);
    deviceImage = ArtworkShelf::instance().take (wanted, juce::Image::ARGB, reach);
    if (!deviceImage.isValid())
        deviceImage = stretchOnDevice (image, grid, position, scale, reach);
    return deviceImage;
}

AheadImage PlateCache::ahead (juce::Point<int> size, float physicalScale, Finish finish, int variant)
{
    const PlateKey plate { size, juce::jlimit (lowestPlateScale, highestPlateScale, physicalScale), finish, variant };
    return { plate.shelfKey(), [plate] { return detail::emptyPlate (plate.size, plate.scale); },
             [plate] (juce::Image image, const std::atomic<bool>& cancelled)
             { return drawPlateInto (std::move (image), plate, cancelled); } };
}

bool PlateCache::takeFromShelf (juce::Point<int> wantedSize, float wantedScale, Finish wanted, int wantedVariant)
{
    const PlateKey plate { wantedSize, wantedScale, wanted, wantedVariant };
    auto kept = ArtworkAhead::take (plate.shelfKey());
    if (!kept.isValid())
        return false;
    image = std::move (kept);
    size = plate.size;
    scale = plate.scale;
    finish = plate.finish;
    variant = plate.variant;
    return true;
}

void PlateCache::prepare (const juce::Component& component, juce::Rectangle<int> area, Finish wanted, int wantedVariant)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (area.isEmpty())
        return;
    const PlateKey plate { { area.getWidth(), area.getHeight() },
                           expectedCacheScale (component, lowestPlateScale, highestPlateScale),
                           wanted,
                           wantedVariant };
    if (image.isValid() && PlateKey { size, scale, finish, variant }.serves (plate))
    {
        pending.reset();
        return;
    }
    // On a grid where the paint copies the plate's stretch, a stretch kept or drawn ahead serves alone.
    const DeviceGrid expected { expectedPhysicalScale (component), deviceOffset (component) };
    if (stretchesExactlyOnDevice (expected, plate.scale))
    {
        const auto key = deviceKeyOf (plate, expected,
                                      (area.getPosition() - juce::Point<int> (shadowMargin, shadowMargin)).toFloat());
        if ((deviceImage.isValid() && deviceKey == key) || ArtworkAhead::isUnderWay (key) ||
            ArtworkShelf::instance().holds (key))
        {
            pending.reset();
            return;
        }
    }
    if (pending != nullptr && pending->key.serves (plate))
        return;
    pending.reset();
    // A plate drawn ahead is taken at the paint, which waits for it if it is still under way.
    if (ArtworkAhead::isUnderWay (plate.shelfKey()) ||
        takeFromShelf (plate.size, plate.scale, plate.finish, plate.variant))
        return;
    pending = std::make_unique<PlateRender> (plate, TovanEditor::artworkThreadsFor (component));
}

bool PlateCache::adoptPending (juce::Point<int> wantedSize, float wantedScale, Finish wanted, int wantedVariant)
{
    if (pending == nullptr)
        return false;
    const auto job = std::move (pending);
    if (!job->key.serves ({ wantedSize, wantedScale, wanted, wantedVariant }))
        return false; // cancelled as it goes
    auto rendered = job->render.take();
    if (!rendered.isValid())
        return false;
    image = std::move (rendered);
    size = job->key.size;
    scale = job->key.scale;
    finish = job->key.finish;
    variant = job->key.variant;
    return true;
}

void PlateCache::paint (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area, Finish wanted,
                        int wantedVariant)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (area.isEmpty()) // a plate of no size would only show its screws and shadows in a heap
        return;
    // A repaint that does not reach the plate or its shadow (the plot above the control plates, on
    // every frame) leaves it alone: even a fully clipped image draw costs a pass over its area.
    if (!g.clipRegionIntersects (area.expanded (shadowMargin)))
        return;

    const auto s = cacheScale (g, component, lowestPlateScale, highestPlateScale);
    const juce::Point<int> areaSize { area.getWidth(), area.getHeight() };
    const auto position = (area.getPosition() - juce::Point<int> (shadowMargin, shadowMargin)).toFloat();
    const auto grid = DeviceGrid::of (g, component);
    const auto copied = stretchesExactlyOnDevice (grid, s);
    // Images take the alpha of the current colour: a translucent colour left from earlier drawing must
    // not fade the plate.
    const juce::Graphics::ScopedSaveState opaque (g);
    g.setOpacity (1.0f);
    if (copied && takeDeviceImage (areaSize, s, wanted, wantedVariant, grid, position))
    {
        drawImageOnGrid (g, grid, deviceImage, position, grid.scale);
        return;
    }
    if ((!image.isValid() || size != areaSize || std::abs (s - scale) > rerenderScaleChange || finish != wanted ||
         variant != wantedVariant) &&
        !adoptPending (areaSize, s, wanted, wantedVariant) && !takeFromShelf (areaSize, s, wanted, wantedVariant))
    {
        size = areaSize;
        scale = s;
        finish = wanted;
        variant = wantedVariant;
        image = renderFor ({ size, scale, finish, variant });
    }
    if (pending != nullptr && !pending->key.serves ({ size, scale, finish, variant }))
        pending.reset(); // a plate this paint did not want
    if (copied)
    {
        drawImageOnGrid (g, grid, deviceImageFor (grid, position), position, grid.scale);
        return;
    }
    drawImageOnGrid (g, grid, image, position, scale);
}

float cacheScale (juce::Graphics& g, const juce::Component& component, float lo, float hi)
{
    auto s = juce::jlimit (lo, hi, compat::physicalScale (g));
    if (auto* editor = component.findParentComponentOfClass<TovanEditor>())
    {
        if (editor->liveResizing && editor->lastCacheScale > 0.0f)
            s = editor->lastCacheScale;
        else
            editor->lastCacheScale = s;
    }
    return juce::jlimit (lo, hi, s);
}

float expectedCacheScale (const juce::Component& component, float lo, float hi)
{
    auto s = juce::jlimit (lo, hi, expectedPhysicalScale (component));
    if (auto* editor = component.findParentComponentOfClass<TovanEditor>();
        editor != nullptr && editor->liveResizing && editor->lastCacheScale > 0.0f)
        s = editor->lastCacheScale;
    return juce::jlimit (lo, hi, s);
}

void drawPixelExact (juce::Graphics& g, const juce::Component& component, const juce::Image& image,
                     juce::Point<float> position, float scale)
{
    // Snapped on the context's own grid: where the image scale matches it (every physical scale in
    // 2..4) the copy is pixel for pixel; elsewhere the stretched image at least starts on a pixel edge.
    drawImageOnGrid (g, DeviceGrid::of (g, component), image, position, scale);
}

namespace plates
{
std::vector<juce::Rectangle<int>> row (juce::Rectangle<int> area, std::initializer_list<float> widths, float height,
                                       float gap)
{
    std::vector<juce::Rectangle<int>> result;
    if (widths.size() == 0)
        return result;

    float total = 0.0f;
    for (const auto width : widths)
        total += width;
    total += static_cast<float> (widths.size() - 1) * gap;

    const auto y = static_cast<float> (area.getBottom()) - plateBottomMargin - logicalPerUnit * height;
    auto x = static_cast<float> (area.getX() + area.getWidth() / 2) - logicalPerUnit / 2.0f * total;
    for (const auto width : widths)
    {
        result.emplace_back (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (logicalPerUnit * width),
                             juce::roundToInt (logicalPerUnit * height));
        x += logicalPerUnit * (width + gap);
    }
    return result;
}

std::vector<juce::Rectangle<int>> stack (juce::Rectangle<int> area, float width, int count, float height, float gap)
{
    std::vector<juce::Rectangle<int>> result;
    const auto x =
        juce::roundToInt (static_cast<float> (area.getX() + area.getWidth() / 2) - logicalPerUnit / 2.0f * width);
    auto bottom = static_cast<float> (area.getBottom()) - plateBottomMargin;
    for (int i = 0; i < count; ++i)
    {
        result.emplace_back (x, juce::roundToInt (bottom - logicalPerUnit * height),
                             juce::roundToInt (logicalPerUnit * width), juce::roundToInt (logicalPerUnit * height));
        bottom -= logicalPerUnit * (height + gap);
    }
    return result;
}

void addOpaque (juce::RectangleList<int>& list, juce::Rectangle<int> plate)
{
    const int c = plate.getWidth() >= narrowPlateWidth ? 15 : 10;
    list.add (
        { plate.getX() + c, plate.getY(), std::max (plate.getWidth() - 2 * c, 0), std::max (plate.getHeight(), 0) });
    list.add (
        { plate.getX(), plate.getY() + c, std::max (plate.getWidth(), 0), std::max (plate.getHeight() - 2 * c, 0) });
}
} // namespace plates

} // namespace tovan::onyx
