#include "plugin/PresetManager.h"

#include "plugin/ParameterSnapshot.h"
#include "plugin/Params.h"
#include "plugin/PresetFile.h"
#include "plugin/StateIds.h"

#include <algorithm>
#include <cmath>

namespace tovan
{
namespace
{
const juce::String reservedDefault { "Default" };
const juce::String reservedInit { "Init" };

/** Live values that differ from the current preset by more than this (normalised) count as edits. */
constexpr float kModifiedThreshold = 5.0e-4f;

/** Short names of the maker's products whose "mix" survives a preset load; none in this system. */
const juce::StringArray mixStickyProducts {};

using Sticky = std::vector<std::pair<juce::RangedAudioParameter*, float>>;

/** Parameters that keep their value across a load, with their normalised values now. */
Sticky captureSticky (juce::AudioProcessorValueTreeState& apvts, const juce::String& shortName, bool withMix)
{
    juce::StringArray ids { "autoGain", "levelMatch" };
    if (withMix && mixStickyProducts.contains (shortName))
        ids.add ("mix");

    Sticky sticky;
    for (const auto& id : ids)
        if (auto* parameter = apvts.getParameter (id))
            sticky.emplace_back (parameter, parameter->getValue());
    return sticky;
}

void restoreSticky (const Sticky& sticky)
{
    for (const auto& [parameter, value] : sticky)
        if (parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);
}

template <typename Function>
void forEachPresetParameter (juce::AudioProcessorValueTreeState& apvts, Function&& function)
{
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != params::ids::bypass)
                function (*ranged);
}

void setTargetValue (juce::ValueTree& target, const juce::String& id, float value)
{
    auto child = target.getChildWithProperty (stateIds::id, id);
    if (child.isValid())
        child.setProperty (stateIds::value, value, nullptr);
}

/** Lays a preset's values over a full target; ids the target lacks ("bypass", unknown) are ignored. */
void overlayPreset (juce::ValueTree& target, const juce::ValueTree& preset)
{
    for (const auto& child : preset)
        if (const auto value = ParameterSnapshot::readValue (child))
            setTargetValue (target, child[stateIds::id].toString(), *value);
}

/** A later child of the same id overwrites an earlier one. */
void enterPreset (std::map<juce::String, float>& values, const juce::ValueTree& preset)
{
    for (const auto& child : preset)
        if (const auto value = ParameterSnapshot::readValue (child); value && child.hasProperty (stateIds::id))
            values[child[stateIds::id].toString()] = *value;
}
} // namespace

//==================================================================================================
/** Every parameter but "bypass" at its default, one child each, in list order. */
juce::ValueTree PresetManager::defaultsSnapshot() const
{
    juce::ValueTree target (stateIds::snapshot);
    forEachPresetParameter (apvts,
                            [&target] (juce::RangedAudioParameter& parameter)
                            {
                                juce::ValueTree child (stateIds::param);
                                child.setProperty (stateIds::id, parameter.getParameterID(), nullptr);
                                child.setProperty (stateIds::value,
                                                   parameter.convertFrom0to1 (parameter.getDefaultValue()), nullptr);
                                target.appendChild (child, nullptr);
                            });
    return target;
}

juce::ValueTree PresetManager::targetWithUserDefault() const
{
    auto target = defaultsSnapshot();
    overlayPreset (target, presetfile::read (getUserDefaultFile()));
    return target;
}

/** Writes a complete target in one undo transaction. Each parameter goes straight to its final
    value: a reset to defaults first would let an audio block hear the in-between set (a mode that
    flips away and back would start the engine's switching fade). Sticky parameters are held at
    their present values inside the target, so they are not written at all. */
void PresetManager::applyWholeSet (juce::ValueTree target, bool withMix, const juce::String& transactionName)
{
    const auto sticky = captureSticky (apvts, shortName, withMix);
    for (const auto& [parameter, value] : sticky)
        setTargetValue (target, parameter->getParameterID(), parameter->convertFrom0to1 (value));

    {
        const ParameterSnapshot::WholeSetWrite write (apvts, transactionName);
        ParameterSnapshot::apply (apvts, target);
    }

    restoreSticky (sticky);
}

//==================================================================================================
bool PresetManager::load (int entry)
{
    if (!juce::isPositiveAndBelow (entry, (int)entries.size()))
        return false;

    const auto chosen = entries[(size_t)entry];
    auto target = defaultsSnapshot();

    if (chosen.isFactory)
    {
        for (const auto& [id, value] : factoryPresets[(size_t)chosen.factoryIndex].values)
            setTargetValue (target, id, value);
    }
    else
    {
        // A file that cannot be read changes nothing, not even the current preset.
        const auto preset = presetfile::read (chosen.file);
        if (!preset.isValid())
            return false;
        overlayPreset (target, preset);
    }

    applyWholeSet (target, true, "Load preset");

    currentIndex = entry;
    setPresetName (chosen.name);
    referenceValid = false;
    sendChangeMessage();
    return true;
}

void PresetManager::loadDefault() { loadReserved (reservedDefault, true); }

void PresetManager::loadInit() { loadReserved (reservedInit, false); }

void PresetManager::loadReserved (const juce::String& name, bool withUserDefault)
{
    applyWholeSet (withUserDefault ? targetWithUserDefault() : defaultsSnapshot(), false,
                   withUserDefault ? "Load default" : "Load init");

    currentIndex = -1;
    setPresetName (name);
    referenceValid = false;
    sendChangeMessage();
}

void PresetManager::step (int delta)
{
    const auto count = (int)entries.size();
    if (count == 0)
        return;

    const auto wrap = [count] (int index) { return (index % count + count) % count; };
    auto target = currentIndex < 0 ? (delta <= 0 ? count - 1 : 0) : wrap (currentIndex + delta);

    // A user file that cannot be read does not load; moving on past it keeps the keys useful.
    const auto direction = (currentIndex < 0 ? delta > 0 : delta >= 0) ? 1 : -1;
    for (int tries = 0; tries < count && !load (target); ++tries)
        target = wrap (target + direction);
}

void PresetManager::setCurrent (int index, const juce::String& name)
{
    currentIndex = index;
    setPresetName (name);
    sendChangeMessage();
}

juce::String PresetManager::getCurrentName() const
{
    const auto name = apvts.state.getProperty (stateIds::presetName).toString();
    return name.isEmpty() ? reservedDefault : name;
}

//==================================================================================================
/** The entry that a name stands for: the current entry when it carries that name (a user preset may
    share a factory preset's name), else the first entry of that name. */
int PresetManager::findEntryForName (const juce::String& name) const
{
    if (juce::isPositiveAndBelow (currentIndex, (int)entries.size()) && entries[(size_t)currentIndex].name == name)
        return currentIndex;

    for (int i = 0; i < (int)entries.size(); ++i)
        if (entries[(size_t)i].name == name)
            return i;

    return -1;
}

bool PresetManager::enterReference (int entry)
{
    const auto& e = entries[(size_t)entry];
    if (e.isFactory)
    {
        for (const auto& [id, value] : factoryPresets[(size_t)e.factoryIndex].values)
            referenceValues[id] = value;
        return true;
    }

    const auto preset = presetfile::read (e.file);
    if (!preset.isValid())
        return false;

    enterPreset (referenceValues, preset);
    return true;
}

bool PresetManager::findReference (const juce::String& name)
{
    referenceName = name;
    referenceValues.clear();
    referenceValid = false;

    if (name == reservedInit)
        return referenceValid = true;

    if (name == reservedDefault)
    {
        enterPreset (referenceValues, presetfile::read (getUserDefaultFile()));
        return referenceValid = true;
    }

    const auto first = findEntryForName (name);
    if (first >= 0 && enterReference (first))
        return referenceValid = true;

    for (int i = 0; i < (int)entries.size(); ++i)
    {
        if (i == first || entries[(size_t)i].name != name)
            continue;

        referenceValues.clear();
        if (enterReference (i))
            return referenceValid = true;
    }

    referenceValues.clear();
    return false;
}

bool PresetManager::isModified()
{
    const auto name = getCurrentName();
    if (name != referenceName || !referenceValid)
        findReference (name);
    if (!referenceValid)
        return false;

    bool modified = false;
    forEachPresetParameter (apvts,
                            [this, &modified] (juce::RangedAudioParameter& parameter)
                            {
                                if (modified)
                                    return;
                                const auto stored = referenceValues.find (parameter.getParameterID());
                                const auto reference = stored != referenceValues.end()
                                                           ? parameter.convertTo0to1 (stored->second)
                                                           : parameter.getDefaultValue();
                                modified = std::abs (parameter.getValue() - reference) > kModifiedThreshold;
                            });
    return modified;
}

void PresetManager::revert()
{
    const auto name = getCurrentName();
    if (name == reservedInit)
    {
        loadInit();
        return;
    }

    // The name of a deleted preset, or "Default", reverts to the user default.
    const auto entry = name == reservedDefault ? -1 : findEntryForName (name);
    if (entry >= 0)
        load (entry);
    else
        loadDefault();
}

//==================================================================================================
juce::String PresetManager::displayCategory (const Entry& entry)
{
    return entry.category.isEmpty() ? juce::String ("Factory") : entry.category;
}

std::vector<int> PresetManager::search (const juce::String& query) const
{
    // Quoted phrases arrive with their quotes; a phrase matches without them.
    auto tokens = juce::StringArray::fromTokens (query.trim(), " ", "\"");
    for (auto& token : tokens)
        token = token.unquoted();
    tokens.removeEmptyStrings();

    std::vector<int> hits;
    if (tokens.isEmpty())
        return hits;

    for (int i = 0; i < (int)entries.size(); ++i)
    {
        const auto& e = entries[(size_t)i];
        const auto haystack = e.name + " " + e.category + " " + e.description;
        if (std::all_of (tokens.begin(), tokens.end(),
                         [&haystack] (const juce::String& token) { return haystack.containsIgnoreCase (token); }))
            hits.push_back (i);
    }
    return hits;
}

std::vector<PresetManager::BrowserRow> PresetManager::browse (const juce::String& query) const
{
    std::vector<BrowserRow> rows;
    const auto entryRow = [this] (int i) { return BrowserRow { false, entries[(size_t)i].name, i }; };

    if (query.trim().isNotEmpty())
    {
        auto hits = search (query);
        std::stable_partition (hits.begin(), hits.end(), [this] (int i) { return isFavourite (i); });

        const auto count = hits.size();
        rows.push_back ({ true,
                          count == 0   ? juce::String ("No presets match")
                          : count == 1 ? juce::String ("1 preset")
                                       : juce::String ((int)count) + " presets",
                          -1 });
        for (auto i : hits)
            rows.push_back (entryRow (i));
        return rows;
    }

    for (int i = 0; i < (int)entries.size(); ++i)
    {
        if (!isFavourite (i))
            continue;
        if (rows.empty())
            rows.push_back ({ true, "Favourites", -1 });
        rows.push_back (entryRow (i));
    }

    juce::StringArray categories;
    for (const auto& e : entries)
        categories.addIfNotAlreadyThere (displayCategory (e));

    for (const auto& category : categories)
    {
        rows.push_back ({ true, category, -1 });
        for (int i = 0; i < (int)entries.size(); ++i)
            if (displayCategory (entries[(size_t)i]) == category)
                rows.push_back (entryRow (i));
    }
    return rows;
}

} // namespace tovan
