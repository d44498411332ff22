#pragma once

// The files behind the USER libraries (shapes, chords, scales, arpeggiator patterns): small JSON
// files in folders beside the patches folder. Everything here touches only the file system,
// runs on the message thread and keeps no state.
//
// What comes from the user or from a file never leaves its folder: names become file stems through
// safeFileName, a file given back by a caller is used only when it lies directly in the library
// folder, and only regular files (no links, no hidden files) are listed or opened. Reading is
// bounded in entries, bytes and JSON nesting; a file that is refused is reported with its reason.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace varn
{
// A typed name as a file-name stem: the characters that UTF-8 cannot spell (surrogates, values
// above U+10FFFF) dropped, trimmed, the characters that may not stand in a file name removed (and
// names over 128 characters shortened) by the framework's rule, trimmed again. Empty
// when the result starts with "." or is a device name that Windows reserves ("CON", "NUL", "COM1"
// ...), which would not name a file in the folder.
juce::String safeFileName (const juce::String& typedName);

namespace userlib
{
constexpr int maxListedEntries = 500;                  // entries a library list holds at most
constexpr int maxScannedFiles = 2000;                  // library files one listing takes at most
constexpr int maxWalkedEntries = 20000;                // folder entries one listing walks at most
constexpr juce::int64 maxFileBytes = 16 * 1024;        // a library file holds a few hundred bytes
constexpr juce::int64 maxListingBytes = 2 * 1024 * 1024; // bytes one listing reads at most
constexpr int maxJsonDepth = 8;                        // a library file nests two levels deep
constexpr int lastNumberedName = 9999;                 // "stem 2" .. "stem 9999"

// The library folder with this name beside the patches folder; not created. Empty when there is
// no patches folder.
juce::File folderNamed (const char* name);

// The entry of this name directly in the folder, whatever the name's first character (the
// framework reads a name that starts with "~" as a path from a home folder). Empty when the
// folder is empty or the name is empty, ".", ".." or holds a path separator.
juce::File childFile (const juce::File& folder, const juce::String& name);

// The folder's "<safe file name>.json" for a typed name; an empty file when the name gives no safe
// file name or the folder is empty.
juce::File fileForTypedName (const juce::File& folder, const juce::String& typedName);

// The regular files with this extension (in this letter case, or in any with `anyCase`) directly
// in the folder, in the order the file system gives, hidden entries, links and names that are not
// well-formed UTF-8 left out (no file is made of those); at most maxScannedFiles of them. Only
// those files count: others (hidden, links, another extension) never push a library file out, and
// the walk itself stops after maxWalkedEntries entries of the folder.
std::vector<juce::File> listFilesWithExtension (const juce::File& folder, const juce::String& extension,
                                                bool anyCase = false);

// The regular "*.json" files of the folder, the extension in any letter case ("X.JSON" too), as
// the file systems the libraries live on match it (listFilesWithExtension).
std::vector<juce::File> listJsonFiles (const juce::File& folder);

// Reads a library file of at most maxBytes as a JSON object into `out`. Empty when read; else the
// reason, a plain lower-case text ("not a regular file", "empty file", "file too large", "not
// readable", "not UTF-8 text", "JSON nests too deeply", "not JSON", "not a JSON object"); `out` is
// then left as it was. The file is opened only when it is a regular local file (never a pipe or a
// device that would make the read wait).
juce::String readJsonObject (const juce::File& file, juce::var& out, juce::int64 maxBytes = maxFileBytes);

// Reads only the named members of a library file's top-level object into `out`, an object that
// holds those of them the file has: a file may carry other members, which are checked as JSON but
// never made into values. The file is read as readJsonObject reads it (at most maxBytes, the same
// reasons); a member whose text is longer than maxMemberBytes is refused with the member's name in
// double quotes followed by " too large". `out` is left as it was on any refusal.
juce::String readJsonMembers (const juce::File& file, const juce::StringArray& members, juce::var& out,
                              juce::int64 maxBytes, juce::int64 maxMemberBytes = maxFileBytes);

// A JSON number that is a whole number (into `out`); false for texts, booleans, fractions and
// numbers that are not finite.
bool wholeNumber (const juce::var& value, double& out);

// "<file name>: <reason>", the line a skipped file adds to a load's report.
juce::String skipLine (const juce::File& file, const juce::String& reason);

// The file's name without its extension (the text before the last "." of the name).
juce::String stemOf (const juce::File& file);

// True when the file lies directly in the folder (path compared without regard to case on
// systems whose file names ignore case) and is not a link: a file a caller hands back may be
// written only then.
bool isDirectlyIn (const juce::File& file, const juce::File& folder);

// folder/stem.json; while that exists folder/"stem n".json for n = 2 .. lastNumberedName; the first
// that does not exist. Empty when the stem is empty or every numbered name is taken. Another
// extension (".wav") numbers files of that kind the same way.
juce::File freeNumberedFile (const juce::File& folder, const juce::String& stem,
                             const juce::String& extension = ".json");

// Writes the object as the framework's multi-line JSON (two-space indentation, CR LF line ends, no
// line end after the closing brace, UTF-8 without byte order mark) into a hidden temporary file
// beside the target, which then replaces the target only when every byte reached the disk. Creates
// the target's folder when needed. False when the folder or the file could not be written; the
// target is then as it was.
bool writeJsonObject (const juce::File& target, const juce::var& object, juce::String* refusal = nullptr);

// Writes the bytes the same way: a hidden temporary file beside the target, which then replaces the
// target only when every byte reached the disk; the target's folder is created when needed. False
// (the target as it was) when the target is a folder or the folder or the file could not be
// written. A target that is a link, or that lies behind one inside a user folder
// (palix::refusalToWriteUserFile), is refused before anything is made: false, with the reason
// in *refusal (which is emptied otherwise).
bool replaceFileWith (const juce::File& target, const void* data, size_t numBytes, juce::String* refusal = nullptr);

// "Couldn't write <name>." or, for a refused target, "Couldn't write <name>: <reason>.", the line
// a library's failed save shows.
juce::String couldNotWriteText (const juce::String& name, const juce::String& refusal);

// Sorts entries with a `name` by name in natural order without regard to case (digit runs compare
// as numbers); entries whose names compare equal keep the order of their file names.
template <typename Entry>
void sortByName (std::vector<Entry>& entries)
{
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        if (const int c = a.name.compareNatural (b.name, false); c != 0)
            return c < 0;
        return a.file.getFileName().compare (b.file.getFileName()) < 0;
    });
}

// Case-blind name lookup in a list of entries with a `name`.
template <typename Entry>
bool hasName (const std::vector<Entry>& entries, const juce::String& name)
{
    return std::any_of (entries.begin(), entries.end(),
                        [&name] (const Entry& e) { return e.name.equalsIgnoreCase (name); });
}

// How a library reads its files: the largest file it reads, the bytes one listing reads at most,
// and the members of a file's object it keeps (all of them when none are named; else through
// readJsonMembers, so a larger file carrying other members costs no more than its bytes).
struct Reading
{
    juce::int64 fileLimit = maxFileBytes;
    juce::int64 listingLimit = maxListingBytes;
    juce::StringArray members;
};

// Reads the library files of a folder, in the order the file system gives, until `maxEntries`
// are held, then sorts them by name. The files read count against the listing limit: a file that
// does not fit what is left of it is skipped ("library read limit reached") and the listing goes on
// with the next, which may still fit. `read` (const juce::var& object, Entry& out) returns an empty
// text when it filled the entry's values and name, else the reason it refuses the object. An empty
// name becomes the file name without its extension; `file` is set. Refused files are skipped and,
// when `skipped` is given, reported there with their reasons.
template <typename Entry, typename Reader>
std::vector<Entry> loadLibrary (const juce::File& folder, int maxEntries, Reader&& read, juce::StringArray* skipped,
                                const Reading& reading = {})
{
    std::vector<Entry> entries;
    auto budget = reading.listingLimit;

    for (const auto& file : listJsonFiles (folder))
    {
        if ((int) entries.size() >= maxEntries)
            break;

        // Files over the size limit are refused unread; the others count against the budget.
        if (const auto size = file.getSize(); size <= reading.fileLimit)
        {
            if (size > budget)
            {
                if (skipped != nullptr)
                    skipped->add (skipLine (file, "library read limit reached"));
                continue;
            }

            budget -= juce::jmax ((juce::int64) 0, size);
        }

        juce::var json;
        Entry entry;
        auto problem = reading.members.isEmpty() ? readJsonObject (file, json, reading.fileLimit)
                                                 : readJsonMembers (file, reading.members, json, reading.fileLimit);

        if (problem.isEmpty())
            problem = read (json, entry);

        if (problem.isNotEmpty())
        {
            if (skipped != nullptr)
                skipped->add (skipLine (file, problem));
            continue;
        }

        if (entry.name.isEmpty())
            entry.name = stemOf (file);

        entry.file = file;
        entries.push_back (std::move (entry));
    }

    sortByName (entries);
    return entries;
}

// The file a save under `name` writes: the file of the listed entry with that name (case ignored;
// the first such entry, or the last with `lastMatchWins`) when it lies directly in the folder, so
// the save replaces that entry; else the first free numbered file of the name's stem
// (freeNumberedFile). A file that a list holds from elsewhere is never written: the name then gets
// a file of its own.
template <typename Entry>
juce::File fileForName (const juce::String& displayName, const juce::String& stem,
                        const std::vector<Entry>& entries, const juce::File& folder, bool lastMatchWins = false)
{
    const Entry* match = nullptr;

    for (const auto& e : entries)
        if (e.name.equalsIgnoreCase (displayName) && isDirectlyIn (e.file, folder) && (match == nullptr || lastMatchWins))
            match = &e;

    return match != nullptr ? match->file : freeNumberedFile (folder, stem);
}

// The first of "<prefix>1", "<prefix>2" ... that no entry is named (case ignored) and whose file
// (fileOf (candidate)) does not exist.
template <typename Entry, typename FileOf>
juce::String firstFreeName (const juce::String& prefix, const std::vector<Entry>& entries, FileOf&& fileOf)
{
    for (int n = 1;; ++n)
    {
        const auto candidate = prefix + juce::String (n);

        if (! hasName (entries, candidate) && ! fileOf (candidate).exists())
            return candidate;
    }
}

// The first of "<prefix>1", "<prefix>2" ... that no entry is named (case ignored).
template <typename Entry>
juce::String firstFreeName (const juce::String& prefix, const std::vector<Entry>& entries)
{
    return firstFreeName (prefix, entries, [] (const juce::String&) { return juce::File(); });
}
} // namespace userlib
} // namespace varn
