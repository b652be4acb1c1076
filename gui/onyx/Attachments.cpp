/*
 * Ties a control to a plug-in parameter in both directions: a user's choice goes through a
 * function installed on the control to a juce::ParameterAttachment, and the parameter's change
 * comes back through the attachment's callback. The dropdown holds no choice of its own but reads
 * the parameter when asked, so the callback need not pass it a value; the switch keeps an index
 * and has to be told. Both constructors end with sendInitialUpdate, so the control matches the
 * parameter from the start.
 */
#include "gui/onyx/Attachments.h"

#include "gui/Help.h"

namespace tovan::onyx
{
namespace
{
constexpr int titleLength = 32;
} // namespace

ChoiceAttachment::ChoiceAttachment (GlassDropdown& dropdownToBind, juce::AudioParameterChoice& parameterToBind,
                                    juce::UndoManager* undoManager, const juce::StringArray& helpLines)
    : dropdown (dropdownToBind)
    , parameter (parameterToBind)
    , helps (helpLines)
    , attachment (
          parameterToBind, [this] (float) { parameterChanged(); }, undoManager)
{
    dropdown.text = [this] { return parameter.choices[parameter.getIndex()]; };
    dropdown.index = [this] { return parameter.getIndex(); };
    dropdown.count = [this] { return parameter.choices.size(); };
    // The attachment takes the plain value, which for a choice parameter is the index itself:
    // choice 2 is sent as 2.0.
    dropdown.select = [this] (int i) { attachment.setValueAsCompleteGesture (static_cast<float> (i)); };
    dropdown.buildMenu = [this] (juce::PopupMenu& menu) { buildMenu (menu); };
    dropdown.setTitle (parameter.getName (titleLength));
    attachment.sendInitialUpdate();
}

ChoiceAttachment::~ChoiceAttachment()
{
    // These functions capture this, so a call after the attachment has gone would reach a dead
    // object. The dropdown tests each one before calling it.
    dropdown.text = nullptr;
    dropdown.index = nullptr;
    dropdown.count = nullptr;
    dropdown.select = nullptr;
    dropdown.buildMenu = nullptr;
}

void ChoiceAttachment::parameterChanged()
{
    dropdown.repaint();
    updateHelp();
    if (auto* handler = dropdown.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void ChoiceAttachment::updateHelp()
{
    const auto i = parameter.getIndex();
    // A choice without a help line leaves the previous help in place.
    if (juce::isPositiveAndBelow (i, helps.size()))
        setHelp (dropdown, helps[i]);
}

void ChoiceAttachment::buildMenu (juce::PopupMenu& menu)
{
    // An item chosen after the dropdown has gone does nothing; while it lives, its select function
    // is this attachment's own (or empty once the attachment has gone).
    const juce::Component::SafePointer<GlassDropdown> safeDropdown (&dropdown);
    const auto current = parameter.getIndex();
    for (int i = 0; i < parameter.choices.size(); ++i)
    {
        juce::PopupMenu::Item item (parameter.choices[i]);
        item.itemID = i + 1; // the menu triggers only items with a non-zero id
        item.isTicked = i == current;
        item.action = [safeDropdown, i]
        {
            if (safeDropdown != nullptr && safeDropdown->select)
                safeDropdown->select (i);
        };
        menu.addItem (std::move (item));
    }
}

//==================================================================================================
SwitchAttachment::SwitchAttachment (SegmentSwitch& switchToBind, juce::RangedAudioParameter& parameter,
                                    juce::UndoManager* undoManager)
    : segmentSwitch (switchToBind)
    , attachment (
          parameter,
          [this] (float value)
          {
              // A one-label switch shows off as index -1: a value of 0.7 gives 1 - 1 = 0 and 0.2
              // gives 0 - 1 = -1. With two labels the same values give 1 and 0.
              const auto oneLabel = segmentSwitch.getLabels().size() == 1 ? 1 : 0;
              segmentSwitch.setIndex ((value >= 0.5f ? 1 : 0) - oneLabel);
          },
          undoManager)
{
    segmentSwitch.onChange = [this] (int i)
    {
        // The reverse of the mapping above: with one label, -1 differs from 0 and so sends 0.0.
        const auto onIndex = segmentSwitch.getLabels().size() == 1 ? 0 : 1;
        attachment.setValueAsCompleteGesture (i == onIndex ? 1.0f : 0.0f);
    };
    attachment.sendInitialUpdate();
}

SwitchAttachment::~SwitchAttachment() { segmentSwitch.onChange = nullptr; }

} // namespace tovan::onyx
