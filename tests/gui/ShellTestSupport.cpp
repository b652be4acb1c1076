/*
 * Supplies an editor with a placeholder body, and the fixture that opens it, for tests of the
 * shell around a product's controls. The fixture reloads the user settings on its way in and out,
 * openEditor sets the skin lock before it builds the editor, and layoutBody records what it is
 * given for a test to look at.
 */
#include "tests/gui/ShellTestSupport.h"

#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/Text.h"
#include "gui/UserSettings.h"

namespace tovan::test
{

ShellTestEditor::ShellTestEditor (TovanProcessor& owner)
    : TovanEditor (owner, "Vorlan", ScopedSkin::testAccent(), designW, designH)
    , firstKey (icons::save(), "Save: store the current settings as a user preset")
    , secondKey (icons::copy(), "Copy: copy the settings")
{
    setHelp (placeholder, "Body: the product's controls stand here");
    content.addAndMakeVisible (placeholder);
    placeholder.addAndMakeVisible (firstKey);
    placeholder.addAndMakeVisible (secondKey);
    // Comes last, when the body's children are in place; virtual calls made from here reach this
    // class's overrides, which those from the base constructor would not.
    finishSetup();
}

ShellTestEditor::~ShellTestEditor() = default;

void ShellTestEditor::layoutBody (juce::Rectangle<int> body)
{
    // Recorded before the inset of 12, so a test sees the rectangle as it was passed in.
    lastBody = body;
    ++layouts;
    placeholder.setBounds (body.reduced (12));
    firstKey.setBounds (16, 16, 30, 30);
    secondKey.setBounds (52, 16, 30, 30);
}

void ShellTestEditor::Placeholder::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (theme.widget.withAlpha (0.6f));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (theme.hairline);
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
    g.setColour (theme.textFaint);
    g.setFont (Theme::font (14.0f, Weight::medium));
    text::drawText (g, "Product body", getLocalBounds(), juce::Justification::centred, false);
}

//==================================================================================================
ShellFixture::ShellFixture() { UserSettings::reload(); }

// The body runs before the members are destroyed, so the temporary home still exists during this
// reload.
ShellFixture::~ShellFixture() { UserSettings::reload(); }

std::unique_ptr<ShellTestEditor> ShellFixture::openEditor (std::optional<Skin> locked)
{
    // The lock stays set after the return, and an empty optional clears it. The editor is built on
    // the fixture's product and has to be destroyed before it.
    Theme::lockedSkin() = locked;
    return std::make_unique<ShellTestEditor> (product);
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                               juce::Component* originator)
{
    const auto now = juce::Time::getCurrentTime();
    // Press and event share one position and time, so this reads as a single click without a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, originator != nullptr ? originator : &component, now, position,
                             now, 1, false);
}

} // namespace tovan::test
