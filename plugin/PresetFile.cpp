/*
 * Reads preset files into trees, writes them through a temporary sibling, moves them to the trash
 * and turns names into legal file names. Failures are reported through the return value: an
 * invalid tree from reading, false from writing or trashing.
 */
#include "plugin/PresetFile.h"

#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"

namespace tovan::presetfile
{
namespace
{
// Only direct children are checked, and one without a value property passes. A single unreadable
// value rejects the whole file, so a preset is never loaded in part.
bool holdsOnlyReadableValues (const juce::ValueTree& tree)
{
    for (const auto& child : tree)
        if (child.hasProperty (stateIds::value) && !ParameterSnapshot::readValue (child).has_value())
            return false;
    return true;
}

#if JUCE_LINUX || JUCE_BSD
/** JUCE moves files only into a trash folder that already exists; a fresh account has none until
    a file manager makes it. The freedesktop location is created the same way a file manager would. */
void ensureTrashFolderExists()
{
    const juce::File legacy ("~/.Trash");
    const juce::File trash ("~/.local/share/Trash");
    if (legacy.isDirectory() || trash.getChildFile ("files").isDirectory())
        return;

    trash.getChildFile ("files").createDirectory();
    trash.getChildFile ("info").createDirectory();
}
#endif
} // namespace

juce::ValueTree read (const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > maxFileBytes)
        return {};

    const auto document = juce::parseXML (file);
    if (document == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*document);
    return holdsOnlyReadableValues (tree) ? tree : juce::ValueTree();
}

bool writeAtomically (const juce::XmlElement& document, const juce::File& target)
{
    // A sibling shares the target's folder, so the final replacement needs no copy between
    // volumes.
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".saving").getNonexistentSibling (false);
    {
        juce::FileOutputStream out (temporary);
        if (!out.openedOk())
            return false;

        document.writeTo (out);
        // Buffered bytes may fail only when flushed, so the status is read afterwards.
        out.flush();
        if (out.getStatus().failed())
        {
            temporary.deleteFile();
            return false;
        }
    }

    // The stream has been closed by the end of its scope, which Windows needs before the file can
    // be moved.
    if (temporary.replaceFileIn (target))
        return true;

    temporary.deleteFile();
    return false;
}

bool moveToTrash (const juce::File& file)
{
    if (!file.exists())
        return true;

#if JUCE_LINUX || JUCE_BSD
    ensureTrashFolderExists();
#endif
    return file.moveToTrash();
}

// The second trim removes spaces exposed by dropped characters: "Lead :" becomes "Lead " and then
// "Lead". The result can be empty.
juce::String legalName (const juce::String& name) { return juce::File::createLegalFileName (name.trim()).trim(); }
} // namespace tovan::presetfile
