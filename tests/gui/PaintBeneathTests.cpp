#include "gui/PaintBeneath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
/** A component that fills itself with a gradient, so that a misplaced or mis-scaled paint shows. */
struct Swatch : juce::Component
{
    explicit Swatch (juce::Colour colourToUse)
        : colour (colourToUse)
    {
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.contrasting(),
                                                 static_cast<float> (getWidth()), static_cast<float> (getHeight()),
                                                 false));
        g.fillEllipse (getLocalBounds().toFloat().reduced (2.0f));
    }

    juce::Colour colour;
};

/** A window, a scaled content inside it, siblings below and above a target, and a child of a
    sibling below that reaches under the target. */
struct Scene
{
    Scene()
    {
        window.setBounds (0, 0, 200, 160);
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, 100, 80);
        content.setTransform (juce::AffineTransform::scale (1.5f).translated (7.0f, 5.0f));
        content.addAndMakeVisible (below);
        below.setBounds (10, 10, 60, 50);
        below.addAndMakeVisible (belowChild);
        belowChild.setBounds (20, 15, 40, 30);
        content.addAndMakeVisible (target);
        target.setBounds (35, 25, 40, 30);
        content.addAndMakeVisible (above);
        above.setBounds (60, 40, 30, 30);
    }

    Swatch window { juce::Colours::darkslategrey }, content { juce::Colours::orange }, below { juce::Colours::teal },
        belowChild { juce::Colours::crimson }, target { juce::Colours::white }, above { juce::Colours::yellow };
};

TEST (PaintBeneath, PaintsWhatTheWindowShowsUnderAComponentInItsCoordinates)
{
    Scene scene;
    // What the window shows where the target stands, with the target and what lies above it taken away.
    scene.target.setVisible (false);
    scene.above.setVisible (false);
    const auto whole = scene.window.createComponentSnapshot (scene.window.getLocalBounds(), true, 2.0f);
    scene.target.setVisible (true);
    scene.above.setVisible (true);
    const auto area = scene.window.getLocalArea (&scene.target, scene.target.getLocalBounds());
    const auto device = (area.toFloat() * 2.0f).getSmallestIntegerContainer().reduced (2);

    // The same area painted by paintBeneath alone, through the target's own coordinates.
    juce::Image beneath (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
    {
        juce::Graphics g (beneath);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // From the target's coordinates to the window's, as JUCE paints each level: position, then
        // the component's transform.
        juce::AffineTransform toWindow;
        for (const juce::Component* c = &scene.target; c != &scene.window; c = c->getParentComponent())
            toWindow = toWindow.translated (c->getPosition().toFloat()).followedBy (c->getTransform());
        g.addTransform (toWindow);
        paintBeneath (g, scene.target);
    }
    const auto expected = whole.getClippedImage (device);
    const auto got = beneath.getClippedImage (device);
    EXPECT_EQ (test::countDifferentPixels (expected, got, 1), 0) << "the window, the content, the sibling below and "
                                                                    "its child; nothing of the sibling above";
}

} // namespace
} // namespace tovan
