#include "gui/ArtworkShelf.h"
#include "gui/Knob.h"
#include "gui/TovanEditor.h"
#include "support/StateTestProduct.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
/** The smallest editor around one onyx knob, where the product places its Rate knob. */
class KnobEditor : public TovanEditor
{
public:
    explicit KnobEditor (test::StateTestProduct& owner, juce::Rectangle<int> knobArea = { 179, 256, 60, 86 })
        : TovanEditor (owner, "Knob", test::ScopedSkin::testAccent(), 820, 620)
        , knob (owner.param ("gain"), &owner.undoManager, "Rate")
        , knobBounds (knobArea)
    {
        content.addAndMakeVisible (knob);
        finishSetup();
    }

    void layoutBody (juce::Rectangle<int>) override { knob.setBounds (knobBounds); }

    /** The whole editor: a knob painted alone would not stand where the window puts it on the
        device grid, which its layer relies on. */
    juce::Image knobAt (float scale) { return createComponentSnapshot (getLocalBounds(), true, scale); }

    Knob knob;
    juce::Rectangle<int> knobBounds;
};

/** One onyx knob in its editor, under the skin the product editor locks. */
class KnobLayer : public ::testing::Test
{
protected:
    const test::ScopedSkin onyx { Skin::onyx };                   // the editor applies a skin; put the theme back after
    const bool locked = (Theme::lockedSkin() = Skin::onyx, true); // as the product editor does
    test::StateTestProduct product;
    KnobEditor editor { product };

    struct Pictures
    {
        juce::Image withParts, painted;
    };
    /** The knob as its opaque parts show it, and as it paints everything itself without them. */
    Pictures withAndWithoutParts (float scale)
    {
        auto& face = *editor.knob.getChildComponent (0);
        auto& glass = *editor.knob.getChildComponent (1);
        Pictures pictures;
        pictures.withParts = editor.knobAt (scale);
        face.setVisible (false);
        glass.setVisible (false);
        pictures.painted = editor.knobAt (scale);
        face.setVisible (true);
        glass.setVisible (true);
        return pictures;
    }
};

/** The largest difference of any channel between two images of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

TEST_F (KnobLayer, TheUnmovingPartsArePaintedOnceAndLookAsWhenPaintedDirectly)
{
    ASSERT_EQ (Theme::get().skin, Skin::onyx);
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto first = editor.knobAt (scale);
        const auto renders = editor.knob.pearlLayerRenders();
        const auto glassRenders = editor.knob.glassLayerRenders();
        const auto ridgeRenders = editor.knob.ridgeLayerRenders();
        EXPECT_GE (renders, 1);
        EXPECT_GE (glassRenders, 1);
        EXPECT_GE (ridgeRenders, 1);
        const auto second = editor.knobAt (scale);
        EXPECT_EQ (editor.knob.pearlLayerRenders(), renders) << "a second paint at " << scale << " paints no layer";
        EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders) << scale;
        EXPECT_EQ (editor.knob.ridgeLayerRenders(), ridgeRenders) << scale;
        EXPECT_EQ (test::countDifferentPixels (first, second, 0), 0) << scale;

        constexpr int ridgeEdgePixels = 64;
        editor.liveResizing = true;
        const auto partsDirect = editor.knobAt (scale);
        // Painted directly through and through: no image, and no opaque part standing in for what
        // its parents paint.
        for (auto* part : editor.knob.getChildren())
            part->setVisible (false);
        const auto direct = editor.knobAt (scale);
        for (auto* part : editor.knob.getChildren())
            part->setVisible (true);
        // While resized live the opaque parts paint what lies beneath them straight into the window
        // and everything else directly too; along the ridge's edges and the glass's bezel that comes
        // out a few levels apart from the images, never by more than 9.
        EXPECT_LE (test::countDifferentPixels (second, partsDirect, 2), 2 * ridgeEdgePixels) << scale;
        EXPECT_LE (test::countDifferentPixels (second, partsDirect, 9), 0) << scale;
        EXPECT_EQ (editor.knob.pearlLayerRenders(), renders) << "while resized live the knob paints directly";
        EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders);
        EXPECT_EQ (editor.knob.ridgeLayerRenders(), ridgeRenders);
        editor.liveResizing = false;
        // Translucent parts composited onto the layer first round a level or two differently; at a
        // fractional scale the knob's soft shadow, resampled from its own image, also differs a little
        // in a few pixels, because JUCE's resampler depends on where the painted span starts. The
        // light on the ridge is copied from its image through the ridge's anti-aliased outline once,
        // where direct painting composites three gradients through it: the pixels along the ridge's
        // edges differ by a few levels more, never by more than 8.
        const auto resampled = scale == 1.5f ? 16 : 0;
        EXPECT_LE (test::countDifferentPixels (second, direct, 2), ridgeEdgePixels + resampled) << scale;
        EXPECT_LE (test::countDifferentPixels (second, direct, 8), resampled) << scale;
        test::writePng (second, test::snapshotFolder().getChildFile ("knob-layer@" + juce::String (scale) + "x.png"));
        // The knob alone, as painted through its layers and as painted directly, to look at closely.
        const auto knobArea = (editor.getLocalArea (&editor.knob, editor.knob.getLocalBounds()).toFloat() * scale)
                                  .getSmallestIntegerContainer();
        test::writePng (second.getClippedImage (knobArea),
                        test::snapshotFolder().getChildFile ("knob-layer-knob@" + juce::String (scale) + "x.png"));
        test::writePng (direct.getClippedImage (knobArea),
                        test::snapshotFolder().getChildFile ("knob-direct-knob@" + juce::String (scale) + "x.png"));
    }

    const auto glassRenders = editor.knob.glassLayerRenders();
    editor.knob.setEnabled (false);
    editor.knob.setLabel ("Speed");
    editor.knobAt (2.0f);
    EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders) << "the glass stays as it is";
    editor.knob.setSize (60, 90);
    editor.knobAt (2.0f);
    EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders + 1) << "a new layout";
}

TEST_F (KnobLayer, AnEditorOpenedAgainPaintsNoneOfTheKnobsLayersUnlessTheirPixelsChanged)
{
    // The pearl, its ridge light and the value glass are the same pictures in any finish, accent or
    // enabled state (a disabled knob fades them as it draws them); their geometry alone decides.
    struct Case
    {
        const char* change;
        juce::Rectangle<int> bounds;
        float scale;
        bool taken;
    };
    const juce::Rectangle<int> same { 179, 256, 60, 86 };
    const Case cases[] = {
        { "nothing", same, 2.0f, true },
        { "the scale", same, 1.5f, false },
        { "the size", same.withHeight (90), 2.0f, false },
        { "the place", same.translated (1, 0), 2.0f, false },
    };
    for (const auto& c : cases)
    {
        ArtworkShelf::instance().clear();
        {
            KnobEditor gone (product);
            gone.knob.setEnabled (false);
            gone.knobAt (2.0f);
        }
        juce::Image reopened;
        {
            KnobEditor again (product, c.bounds);
            reopened = again.knobAt (c.scale);
            const auto expected = c.taken ? 0 : 1;
            EXPECT_EQ (again.knob.pearlLayerRenders(), expected) << c.change;
            EXPECT_EQ (again.knob.glassLayerRenders(), expected) << c.change;
            EXPECT_EQ (again.knob.ridgeLayerRenders(), expected) << c.change;
        }
        ArtworkShelf::instance().clear();
        KnobEditor fresh (product, c.bounds);
        EXPECT_EQ (test::countDifferentPixels (reopened, fresh.knobAt (c.scale), 0), 0)
            << "what a fresh editor paints: " << c.change;
    }
}

/** Every pixel that differs between two images lies inside the area (in image pixels). */
bool differencesInside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && !area.contains (x, y))
                return false;
    return true;
}

TEST_F (KnobLayer, ANewValueChangesOnlyWhatTheKnobRepaintsForIt)
{
    auto& knob = editor.knob;
    double frameTime = 0.0;
    const auto settle = [&]
    {
        for (int i = 0; i < 30; ++i)
            knob.onFrame (frameTime += 0.1);
    };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        knob.setNormalised (0.3f, false);
        settle();
        const auto before = editor.knobAt (scale);
        knob.setNormalised (0.55f, false);
        settle();
        const auto after = editor.knobAt (scale);

        const auto inEditor = [&] (juce::Rectangle<int> area)
        { return (editor.getLocalArea (&knob, area).toFloat() * scale).getSmallestIntegerContainer(); };
        const auto dial = inEditor (knob.movingDialArea());
        const auto text = inEditor (knob.valueTextArea());
        EXPECT_TRUE (differencesInside (before, after, dial.getUnion (text))) << scale;
        EXPECT_FALSE (differencesInside (before, after, text)) << "the pearl turned at " << scale;
        EXPECT_FALSE (differencesInside (before, after, dial)) << "the value text changed at " << scale;
        EXPECT_FALSE (dial.intersects (text)) << "the dial's repaint leaves the glass alone";
    }
}

/** The knob's opaque parts (the turning face, the value glass), which copy an image of what lies
    beneath them, against the knob painting everything itself over what its parents paint. */
struct OpaquePartsCase
{
    float value;
    bool enabled, focused;
};

TEST_F (KnobLayer, TheOpaquePartsLookAsTheKnobPaintedOverItsParents)
{
    auto& knob = editor.knob;
    ASSERT_EQ (knob.getNumChildComponents(), 2);
    auto& face = *knob.getChildComponent (0);
    auto& glass = *knob.getChildComponent (1);
    EXPECT_TRUE (face.isOpaque() && face.isVisible() && glass.isOpaque() && glass.isVisible());
    EXPECT_EQ (face.getBounds(), knob.movingDialArea());
    EXPECT_EQ (glass.getBounds(), knob.getValueArea());
    bool faceTakesClicks = true, faceChildrenTakeClicks = true;
    face.getInterceptsMouseClicks (faceTakesClicks, faceChildrenTakeClicks);
    EXPECT_FALSE (faceTakesClicks) << "the knob takes the mouse";

    const OpaquePartsCase cases[] = { { 0.3f, true, false }, { 0.8f, false, false }, { 0.55f, true, true } };
    for (const auto& c : cases)
    {
        knob.setEnabled (c.enabled);
        knob.setNormalised (c.value, false);
        for (int i = 0; i < 30; ++i)
            knob.onFrame (0.1 * (i + 1));
        if (c.focused)
            knob.grabKeyboardFocus();
        for (const auto scale : { 1.0f, 1.5f, 2.0f })
        {
            const auto [withParts, itself] = withAndWithoutParts (scale);
            // A disabled face lays what is under the knob over the whole pearl at 60 %, where a
            // transparency layer lays the pearl over it at 40 %: the two round a level further apart.
            EXPECT_LE (test::countDifferentPixels (withParts, itself, c.enabled ? 1 : 2), 0)
                << scale << " enabled " << c.enabled << " focused " << c.focused << ", largest difference "
                << largestDifference (withParts, itself);
        }
        knob.giveAwayKeyboardFocus();
    }
}

juce::MouseEvent mouseOn (juce::Component& component)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             {},
             {},
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             &component,
             juce::Time(),
             {},
             juce::Time(),
             1,
             false };
}

TEST_F (KnobLayer, TheComposedFaceLooksAsThePainterDrawsItAtEveryAngle)
{
    // The face composes its moving top without a graphics context, with edge tables kept, moved and
    // cut short where that leaves the pixels as they are; the knob painting everything itself
    // draws the pearl through the painter. The two may part by a level along a few edges. (Exactly
    // diagonal strokes, at the ends of the sweep, round differently through the two transforms
    // along a whole edge; they are left out here.)
    auto& knob = editor.knob;
    double frameTime = 0.0;
    for (const auto enabled : { true, false })
        for (const auto value : { 0.02f, 0.13f, 0.37f, 0.5f, 0.61f, 0.83f, 0.98f })
            for (const auto hovered : { false, true })
            {
                knob.setEnabled (enabled);
                knob.setNormalised (value, false);
                hovered ? knob.mouseEnter (mouseOn (knob)) : knob.mouseExit (mouseOn (knob));
                for (int i = 0; i < 40; ++i)
                    knob.onFrame (frameTime += 0.1);
                for (const auto scale : { 1.0f, 1.5f, 2.0f })
                {
                    const auto [composed, painted] = withAndWithoutParts (scale);
                    constexpr int fewEdgePixels = 8;
                    const auto within = enabled ? 1 : 2; // a disabled face also rounds its fade apart
                    EXPECT_LE (test::countDifferentPixels (composed, painted, within), fewEdgePixels)
                        << "value " << value << " hover " << hovered << " enabled " << enabled << " at " << scale;
                    EXPECT_LE (largestDifference (composed, painted), within + 2)
                        << "value " << value << " hover " << hovered << " enabled " << enabled << " at " << scale;
                }
            }
}

TEST_F (KnobLayer, ATurnRepaintsTheFaceFromItsImageAndAChangeBeneathPaintsItAgain)
{
    auto& knob = editor.knob;
    constexpr float scale = 2.0f;
    juce::Image window (juce::Image::ARGB, 820 * 2, 620 * 2, true);
    const auto paint = [&] (juce::Rectangle<int> area)
    {
        juce::Graphics g (window);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, true);
    };
    paint (editor.getLocalBounds());
    const auto renders = knob.backdropRenders();
    EXPECT_GE (renders, 2) << "the face and the glass";

    // Frames of a turn repaint what the knob asks for, and nothing beneath is painted again.
    for (int frame = 1; frame <= 10; ++frame)
    {
        knob.setNormalised (0.05f * static_cast<float> (frame), false);
        knob.onFrame (0.1 * frame);
        paint (editor.getLocalArea (&knob, knob.movingDialArea()));
        paint (editor.getLocalArea (&knob, knob.valueTextArea()));
    }
    EXPECT_EQ (knob.backdropRenders(), renders);
    const auto turned = window.createCopy();
    paint (editor.getLocalBounds());
    EXPECT_EQ (test::countDifferentPixels (turned, window, 0), 0) << "the frames left what a whole paint shows";

    // A change beneath the knob repaints the parent there, which reaches beyond the knob's own
    // repaints: the face and the glass take a new image of it.
    auto& content = *knob.getParentComponent();
    struct Patch : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkred); }
    } patch;
    content.addAndMakeVisible (patch, 0);
    patch.setBounds (knob.getBounds().expanded (4));
    paint (patch.getBounds());
    EXPECT_GT (knob.backdropRenders(), renders);
    const auto repainted = window.createCopy();
    paint (editor.getLocalBounds());
    EXPECT_EQ (test::countDifferentPixels (repainted, window, 0), 0) << "the face shows the new patch";
    content.removeChildComponent (&patch);
}

} // namespace
} // namespace tovan
