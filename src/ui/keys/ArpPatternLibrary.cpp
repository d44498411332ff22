#include "ui/keys/ArpPatternLibrary.h"

#include "ui/base/UserLibraryFiles.h"

namespace varn
{
namespace
{
juce::String displayNameOf (const juce::String& typed)
{
    return typed.trim().substring (0, maxArpPatternNameLength).trim();
}

// The reading rules of a pattern file; empty when `out` was filled, else why not.
juce::String readPattern (const juce::var& json, UserArpPattern& out)
{
    auto pattern = palix::arp::Pattern::fromText (json["steps"].toString());

    if (pattern.stepCount == 0)
        return "no steps";

    out.pattern = pattern;
    out.name = json["name"].toString().trim();
    return {};
}

bool writePattern (const juce::File& file, const juce::String& name, const palix::arp::Pattern& pattern)
{
    auto* object = new juce::DynamicObject();
    const juce::var json (object);
    object->setProperty ("name", name);
    object->setProperty ("steps", pattern.toText());
    return userlib::writeJsonObject (file, json);
}
} // namespace

juce::File arpPatternsFolder()
{
    return userlib::folderNamed ("ArpPatterns");
}

std::vector<UserArpPattern> loadArpPatterns (juce::StringArray* skipped)
{
    // Every file the listing takes is read before the six are chosen, so which six does not hang
    // on the order the file system gives.
    auto list = userlib::loadLibrary<UserArpPattern> (arpPatternsFolder(), userlib::maxScannedFiles, readPattern, skipped);

    // Names from the files and from file names alike are cut, then trimmed as a save trims them,
    // so a listed name saves back to its own file; the order is that of the cut names.
    for (auto& entry : list)
        entry.name = entry.name.substring (0, maxArpPatternNameLength).trim();

    userlib::sortByName (list);

    if (list.size() > (size_t) maxArpPatternSlots)
        list.resize ((size_t) maxArpPatternSlots);

    return list;
}

juce::String nextArpPatternName (const std::vector<UserArpPattern>& list)
{
    return userlib::firstFreeName ("ARP ", list);
}

juce::String cleanArpPatternName (const juce::String& name)
{
    auto stem = safeFileName (name).substring (0, maxArpPatternNameLength).trim();

    // Cutting can leave a reserved device name behind ("CON" followed by blanks and more).
    return safeFileName (stem);
}

int saveArpPattern (const juce::String& name, const palix::arp::Pattern& pattern,
                    const std::vector<UserArpPattern>& list)
{
    if (pattern.stepCount == 0)
        return arpPatternEmpty;

    const auto displayName = displayNameOf (name);
    const auto stem = cleanArpPatternName (displayName);

    if (displayName.isEmpty() || stem.isEmpty())
        return arpPatternBadName;

    const auto folder = arpPatternsFolder();
    const bool replaces = std::any_of (list.begin(), list.end(), [&] (const UserArpPattern& e)
    {
        return e.name.equalsIgnoreCase (displayName) && userlib::isDirectlyIn (e.file, folder);
    });

    if (! replaces && list.size() >= (size_t) maxArpPatternSlots)
        return arpPatternSlotsFull;

    const auto target = userlib::fileForName (displayName, stem, list, folder, true);

    if (target.getFullPathName().isEmpty())
        return arpPatternWriteFailed;

    return writePattern (target, displayName, pattern) ? arpPatternSaved : arpPatternWriteFailed;
}

bool renameArpPattern (const UserArpPattern& entry, const juce::String& newName,
                       const std::vector<UserArpPattern>& list)
{
    const auto name = displayNameOf (newName);

    if (name.isEmpty() || ! userlib::isDirectlyIn (entry.file, arpPatternsFolder()))
        return false;

    const auto path = entry.file.getFullPathName();

    for (const auto& other : list)
        if (! other.file.getFullPathName().equalsIgnoreCase (path) && other.name.equalsIgnoreCase (name))
            return false;

    return writePattern (entry.file, name, entry.pattern);
}
} // namespace varn
