#include "gui/HeaderBar.h"

#include "gui/Icons.h"
#include "gui/Text.h"
#include "gui/onyx/Palette.h"

namespace tovan
{
namespace
{
constexpr int sideMargin = 12;
constexpr int rowTop = 8;
constexpr int settingsKeyWidth = 30;
constexpr float tickTolerance = 0.02f;

/** What kind of product a short name stands for, as the maker names it; unknown names stay. */
juce::String displayName (const juce::String& shortName)
{
    return shortName == "Vorlan" ? juce::String ("Dezerador") : shortName;
}
} // namespace

HeaderBar::HeaderBar (TovanProcessor& processor, const juce::String& productTitle)
    : owner (processor)
    , title (productTitle)
    , settingsButton (icons::settings(), "Settings: interface size, skin and default preset")
{
    settingsButton.onClick = [this] { showSettingsMenu(); };
    addAndMakeVisible (settingsButton);
}

HeaderBar::~HeaderBar() = default;

juce::PopupMenu HeaderBar::settingsMenu()
{
    const juce::Component::SafePointer<HeaderBar> self (this);

    juce::PopupMenu sizes;
    const auto current = owner.getUiScale();
    for (const auto size : interfaceSizes)
        sizes.addItem (juce::String (juce::roundToInt (size * 100.0f)) + "%", true,
                       std::abs (current - size) < tickTolerance,
                       [self, size]
                       {
                           if (self != nullptr && self->onScale != nullptr)
                               self->onScale (size);
                       });

    juce::PopupMenu menu;
    menu.addSectionHeader (displayName (title) + "  v" + TOVAN_PLUGIN_VERSION);
    menu.addSubMenu ("Interface size", sizes);

    if (!Theme::lockedSkin().has_value())
    {
        const auto chooseSkin = [self] (Skin skin)
        {
            return [self, skin]
            {
                if (self != nullptr && self->onSkin != nullptr)
                    self->onSkin (skin);
            };
        };
        const auto light = Theme::get().skin == Skin::light;
        juce::PopupMenu skins;
        skins.addItem ("Instrument (light)", true, light, chooseSkin (Skin::light));
        skins.addItem ("Studio (dark)", true, !light, chooseSkin (Skin::dark));
        menu.addSubMenu ("Skin", skins);
    }

    if (onSettingsMenu != nullptr)
        onSettingsMenu (menu);

    menu.addItem ("Load Default preset",
                  [self]
                  {
                      if (self != nullptr)
                          self->owner.presets.loadDefault();
                  });
    return menu;
}

void HeaderBar::showSettingsMenu()
{
    settingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
}

void HeaderBar::resized()
{
    const auto row = std::max (std::max (getHeight() - 16, 0) - 2, 0);
    settingsButton.setBounds (getWidth() - sideMargin - settingsKeyWidth, rowTop, settingsKeyWidth, row);
}

void HeaderBar::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    switch (theme.skin)
    {
    case Skin::onyx:
        g.fillAll (onyx::colours::stone);
        break;
    case Skin::dark:
        g.setGradientFill (juce::ColourGradient::vertical (theme.raised.withAlpha (0.9f), 0.0f,
                                                           theme.window.withAlpha (0.9f), height));
        g.fillAll();
        break;
    case Skin::light:
        break;
    }

    if (theme.skin == Skin::light)
    {
        g.setColour (theme.text);
        g.fillRect (0.0f, height - 2.0f, width, 1.5f);
    }
    else
    {
        g.setColour (theme.hairline);
        g.fillRect (0.0f, height - 1.0f, width, 1.0f);
    }

    const auto brand = juce::Rectangle<int> (sideMargin, rowTop, std::max (settingsButton.getX() - 2 * sideMargin, 0),
                                             std::max (getHeight() - 2 * rowTop, 0));
    g.setColour (theme.text);
    g.setFont (Theme::font (14.0f, Weight::bold));
    text::drawText (g, displayName (title), brand, juce::Justification::centredLeft, true);
}

} // namespace tovan
