/*
 * Builds the preset browser's records and keeps them in a map keyed by full path, so that
 * unchanged files need not be read again. A lookup or a listing passes a time and size to
 * entryFor, which either hands back the stored entry or reads the metadata and turns it into a
 * record through patchInfoFromJson. A save puts its record straight into the map, and a deletion
 * takes the entry out. The map and the last scan's cut share one lock.
 */
#include "state/PatchLibrary.h"

#include "state/PatchFile.h"
#include "state/PatchMetadata.h"
#include "state/PatchPaths.h"

namespace palix
{
namespace
{
juce::var recordOf (const juce::var& name, const juce::var& category, const juce::var& tags,
                    const juce::var& author, const juce::File& file)
{
    auto* record = new juce::DynamicObject();
    // The var takes a counted reference at once and owns the object from here on; the raw pointer
    // is only for filling it.
    juce::var result (record);
    record->setProperty ("name", name);
    record->setProperty ("category", category);
    record->setProperty ("tags", tags);
    record->setProperty ("author", author);
    record->setProperty ("file", file.getFullPathName());
    record->setProperty ("rel", patchRelativePath (file));
    return result;
}
} // namespace

juce::String listedPatchName (const juce::var& object, const juce::File& file)
{
    auto* source = object.getDynamicObject();

    if (source == nullptr)
        return {};

    // A "name" that is present but empty does not fall back to the file: for Lead.varn, no "name"
    // gives "Lead", while "name": "" gives "" and the patch is not listed.
    return source->hasProperty ("name") ? source->getProperty ("name").toString() : file.getFileNameWithoutExtension();
}

juce::var patchInfoFromJson (const juce::var& object, const juce::File& file)
{
    auto* source = object.getDynamicObject();

    if (source == nullptr)
        return {};

    const juce::var name = source->hasProperty ("name") ? source->getProperty ("name")
                                                        : juce::var (file.getFileNameWithoutExtension());

    return recordOf (name, source->getProperty ("category"), source->getProperty ("tags"),
                     source->getProperty ("author"), file);
}

juce::var savedPatchInfo (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                          const juce::String& author, const juce::File& file)
{
    // Tags become an array of vars, the form parsed JSON gives them, so a saved and a read record
    // look alike; no tags give an empty array, not void.
    juce::Array<juce::var> tagList;

    for (auto& tag : tags)
        tagList.add (tag);

    return recordOf (name, category, tagList, author, file);
}

juce::int64 patchFileTime (const juce::File& file)
{
    return file.getLastModificationTime().toMilliseconds();
}

//==============================================================================
PatchInfoEntry& PatchInfoCache::entryIn (Entries& map, const juce::File& file, juce::int64 modificationTime, juce::int64 size)
{
    // The map's [] creates a missing entry with size -1, which no real size equals, so entryFor
    // then reads the file.
    return entryFor (map[file.getFullPathName()], file, modificationTime, size);
}

PatchInfoEntry& PatchInfoCache::entryFor (PatchInfoEntry& entry, const juce::File& file, juce::int64 modificationTime,
                                          juce::int64 size)
{
    if (entry.modificationTime == modificationTime && entry.size == size)
        return entry;

    // Time and size are stored whether or not the read succeeds, so a broken file is not parsed
    // again until it changes. Both were taken before the read; a file rewritten meanwhile normally
    // differs at the next query and is read again.
    entry.modificationTime = modificationTime;
    entry.size = size;

    auto read = readPatchMetadata (file);
    entry.valid = read.error.isEmpty();
    entry.error = read.error;
    entry.info = entry.valid ? patchInfoFromJson (read.object, file) : juce::var();
    return entry;
}

PatchInfoEntry& PatchInfoCache::cachedPatchInfo (const juce::File& file, juce::int64 modificationTime, juce::int64 size)
{
    return entryIn (entries, file, modificationTime, size);
}

juce::var PatchInfoCache::readPatchInfo (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    const juce::ScopedLock sl (lock);
    auto& entry = cachedPatchInfo (file, patchFileTime (file), file.getSize());
    // The var returned shares its object with the cache entry, so a caller that changes a property
    // changes the cached record too.
    return entry.valid ? entry.info : juce::var();
}

juce::var PatchInfoCache::patchInfoByName (const juce::String& patchName)
{
    return readPatchInfo (findPatchFileByName (patchName));
}

juce::var PatchInfoCache::listPatchLibrary()
{
    // Held through the scan and all reads, so other cache calls wait until the listing is done.
    const juce::ScopedLock sl (lock);

    Entries fresh;
    juce::Array<juce::var> records;
    std::vector<PatchScanFile> files;
    PatchScanCut cut;

    if (auto folder = patchFolder(); folder.isDirectory())
        collectPatchFiles (folder, 0, files, &cut);

    // Set even when there is no patches folder: the cut is then a default one, and nothing from an
    // earlier listing lingers.
    listingCut = cut;
    fresh.reserve (files.size());
    records.ensureStorageAllocated (static_cast<int> (files.size()));

    // Size and date come from the scan's own listing; an entry moves over from the old cache.
    for (const auto& scanned : files)
    {
        auto path = scanned.file.getFullPathName();
        // Must come before the path is moved into the new map's key on the next line.
        auto old = entries.extract (path);
        auto& entry = fresh[std::move (path)];
        // A file not seen before has no old node; its entry keeps size -1 and is read below.
        if (! old.empty())
            entry = std::move (old.mapped());
        entryFor (entry, scanned.file, scanned.modifiedMs, scanned.size);

        // The record's name is listedPatchName of the file's object: the rule isListedPatchFile keeps.
        if (entry.valid && entry.info["name"].toString().isNotEmpty())
            records.add (entry.info);
    }

    // Whatever is still in the old map was not scanned and goes with it. Unreadable and unnamed
    // patches stay cached, though they get no record.
    entries = std::move (fresh);
    return records;
}

void PatchInfoCache::storeSavedPatch (const juce::File& file, const juce::String& name, const juce::String& category,
                                      const juce::StringArray& tags, const juce::String& author)
{
    // Filled before the lock is taken, so the file system queries do not hold up other callers.
    PatchInfoEntry entry;
    entry.modificationTime = patchFileTime (file);
    entry.size = file.getSize();
    entry.valid = true;
    entry.info = savedPatchInfo (name, category, tags, author, file);

    const juce::ScopedLock sl (lock);
    entries[file.getFullPathName()] = std::move (entry);
}

bool PatchInfoCache::deletePatchFile (const juce::File& file)
{
    const bool deleted = file.getFullPathName().isNotEmpty() && file.existsAsFile() && file.deleteFile();

    const juce::ScopedLock sl (lock);
    // Dropped even when the deletion failed; a file still there is simply read again at its next
    // use.
    entries.erase (file.getFullPathName());
    return deleted;
}

PatchScanCut PatchInfoCache::lastListingCut() const
{
    const juce::ScopedLock sl (lock);
    return listingCut;
}

bool PatchInfoCache::hasEntry (const juce::File& file) const
{
    const juce::ScopedLock sl (lock);
    return entries.find (file.getFullPathName()) != entries.end();
}
} // namespace palix
