#pragma once

#include "state/PatchPaths.h"

#include <juce_core/juce_core.h>

#include <unordered_map>

// The patch information records that the patch browser shows, the cache of those records keyed by
// file, and the listing of the whole library. A record is a juce::var holding a dynamic object with
// "name", "category", "tags", "author", "file" (full path) and "rel" (path below the patches folder),
// in that order; "version" and "state" are never part of it.
namespace palix
{
// One cache entry. A new entry never matches a real file, so its first use reads the file.
struct PatchInfoEntry
{
    juce::int64 modificationTime = 0;   // milliseconds since 1970, 0 when the query failed
    juce::int64 size = -1;              // bytes
    bool valid = false;                 // the file's metadata could be read (readPatchMetadata)
    juce::var info;                     // the record when valid, else void
    juce::String error;                 // why it is not valid (a patchLoadReason text), else empty
};

// The name the preset list shows for a patch object read from this file: its "name" as text, or
// the file name without extension when it has none. A patch whose listed name is empty is not
// listed (the one rule of isListedPatchFile and listPatchLibrary).
juce::String listedPatchName (const juce::var& object, const juce::File& file);

// The record of a parsed patch object: "name" (the file name without extension when absent),
// "category", "tags", "author" (void when absent), then "file" and "rel" from the file itself;
// whatever else the object holds ("file", "rel", "state" included) is ignored.
juce::var patchInfoFromJson (const juce::var& object, const juce::File& file);

// The record of a patch just saved with these values.
juce::var savedPatchInfo (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                          const juce::String& author, const juce::File& file);

// Last-modification time of a file in milliseconds since 1970, 0 when the query fails.
juce::int64 patchFileTime (const juce::File& file);

// The cache of patch information records, guarded by its own lock. Thread-safe except
// cachedPatchInfo, whose caller holds getLock().
class PatchInfoCache
{
public:
    juce::CriticalSection& getLock() noexcept { return lock; }

    // The entry of the file, read again when the given time or size differ from the entry's.
    // The caller holds getLock(); the reference is valid while it does.
    PatchInfoEntry& cachedPatchInfo (const juce::File& file, juce::int64 modificationTime, juce::int64 size);

    // The record of a file, void when it does not exist as a file or is not a JSON object.
    juce::var readPatchInfo (const juce::File& file);

    // readPatchInfo of the file findPatchFileByName gives for the name.
    juce::var patchInfoByName (const juce::String& patchName);

    // The records of all patch files below the patches folder that the list shows
    // (isListedPatchFile: the scan takes them, their metadata reads, their name is not empty),
    // in scan order. The cache is replaced by the entries of the files scanned, so entries of
    // files that are gone are dropped. Only a file that is new or changed since the last listing
    // is read, and only its metadata.
    juce::var listPatchLibrary();

    // What the last listing left out of the library: files beyond the count, folders beyond the
    // depth, and (PatchScanCut::notUtf8Names) the entries whose names are not UTF-8.
    PatchScanCut lastListingCut() const;

    // After a save: the file's entry takes its time and size from the file system and the record
    // built from the saved values, so the next read does not parse the file.
    void storeSavedPatch (const juce::File& file, const juce::String& name, const juce::String& category,
                          const juce::StringArray& tags, const juce::String& author);

    // Deletes the file (never a folder) and drops its entry; true when a file was deleted.
    bool deletePatchFile (const juce::File& file);

    bool hasEntry (const juce::File& file) const;

private:
    using Entries = std::unordered_map<juce::String, PatchInfoEntry>;   // full path, plain comparison

    static PatchInfoEntry& entryIn (Entries& entries, const juce::File& file, juce::int64 modificationTime, juce::int64 size);
    // The entry, read again from the file when the time or size differ from its own.
    static PatchInfoEntry& entryFor (PatchInfoEntry& entry, const juce::File& file, juce::int64 modificationTime,
                                     juce::int64 size);

    mutable juce::CriticalSection lock;
    Entries entries;
    PatchScanCut listingCut;
};
} // namespace palix
