#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tovan
{
/** The file side of the preset model: reading preset documents defensively, writing them so that
    a crash never leaves half a file, and moving files to the system trash. */
namespace presetfile
{
inline const juce::Identifier plugin { "plugin" };
inline const juce::Identifier formatVersion { "formatVersion" };
inline const juce::Identifier description { "description" };

/** No real preset comes near this size; larger files are not read at all. */
constexpr juce::int64 maxFileBytes = 1 << 20;

/** The preset in a file as a tree; invalid when the file is missing, too large, not XML, or holds
    a "value" that is not a finite number (a damaged file loads nothing rather than part of itself). */
juce::ValueTree read (const juce::File& file);

/** Writes the document to a hidden file beside the target and renames it over the target. */
bool writeAtomically (const juce::XmlElement& document, const juce::File& target);

/** Moves a file to the system trash; never deletes it. True when there was no file. */
bool moveToTrash (const juce::File& file);

/** A user's preset name as a file name: trimmed, without the characters a file name may not hold. */
juce::String legalName (const juce::String& name);
} // namespace presetfile
} // namespace tovan
