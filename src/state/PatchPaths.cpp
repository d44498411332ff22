#include "state/PatchPaths.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "platform/TextRules.h"
#include "platform/UserFolders.h"
#include "state/PatchLibrary.h"
#include "state/PatchMetadata.h"

#include <algorithm>

namespace palix
{
namespace
{
const char* const patchesEnvVar = "VARN_PATCHES_DIR";

const char* const siblingFolderNames[] = { "IRs", "Samples", "Wavetables", "Faceplates",
                                           "Shapes", "Chords", "Scales", "ArpPatterns" };

// Outside ASCII, the C library's classification depends on the process locale, so letters and
// digits of other scripts are recognised by range: everything beyond ASCII counts as a letter
// except controls, Latin-1 signs, the punctuation, symbol, arrow, drawing, private-use, emoji
// and special blocks, surrogates and non-characters.
bool isNonAsciiLetterOrDigit (juce::juce_wchar c)
{
    struct Range { juce::juce_wchar first, last; };
    static constexpr Range excluded[] = {
        { 0x80, 0xbf },   { 0xd7, 0xd7 },     { 0xf7, 0xf7 },     { 0x2000, 0x206f },
        { 0x20a0, 0x20cf }, { 0x2100, 0x214f }, { 0x2190, 0x2bff }, { 0x2e00, 0x2e7f },
        { 0x3000, 0x303f }, { 0xd800, 0xf8ff }, { 0xfe10, 0xfe1f }, { 0xfe30, 0xfe6f },
        { 0xfeff, 0xfeff }, { 0xff01, 0xff0f }, { 0xff1a, 0xff20 }, { 0xff3b, 0xff40 },
        { 0xff5b, 0xff65 }, { 0xfff0, 0xffff }, { 0x1f000, 0x1faff }, { 0xe0000, 0x10ffff },
    };

    for (auto r : excluded)
        if (c >= r.first && c <= r.last)
            return false;

    return (c & 0xfffe) != 0xfffe;
}

bool isStemCharacter (juce::juce_wchar c)
{
    if (c < 0x80)
        return juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String (" ()+,-.[]_").containsChar (c);

    return isNonAsciiLetterOrDigit (c);
}

juce::String lastPathPart (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}
} // namespace

juce::File defaultPatchFolder()
{
    auto docs = platform::userDocumentsFolder();

    if (docs == juce::File())
        return {};

    return docs.getChildFile ("VARN").getChildFile ("Patches");
}

namespace
{
// The folder the environment names: a full path as it is (separators at its end dropped), "~/x"
// in the user's own home folder (a shell that did not expand it), any other text below the
// working folder, with "." and ".." taken as parts of that path. "~user/x" names no folder, nor
// does "~/x" or a relative text when there is no home or working folder to put it in.
juce::File folderFromEnvironment (juce::String text)
{
    if (text == "~" || text.startsWith ("~/"))
    {
        const auto home = platform::userHomeFolder();
        if (home == juce::File())
            return {};
        text = home.getFullPathName() + text.substring (1);
    }
    else if (text.startsWithChar ('~'))
    {
        return {};
    }
    else if (! platform::looksLikeFullPath (text))
    {
        const auto working = platform::workingFolder();
        if (working == juce::File())
            return {};
        text = working.getFullPathName() + juce::File::getSeparatorString() + text;
    }

    juce::String lead;
   #if JUCE_WINDOWS
    const char* separators = "\\/";
    if (text.length() > 2 && juce::String (separators).containsChar (text[0]) && juce::String (separators).containsChar (text[1]))
    {
        lead = "\\";   // a share keeps its two separators
        text = text.substring (1);
    }
   #else
    const char* separators = "/";
   #endif
    juce::StringArray kept;
    for (const auto& part : juce::StringArray::fromTokens (text.trimCharactersAtEnd (separators), separators, ""))
    {
        if (part == ".." && kept.size() > 1)
            kept.remove (kept.size() - 1);
        else if (part != "." && part != ".." && (part.isNotEmpty() || kept.isEmpty()))
            kept.add (part);
    }
    return platform::fileFromOutsidePath (lead + kept.joinIntoString (juce::File::getSeparatorString()));
}
} // namespace

juce::File patchFolder()
{
    // Bytes that are not UTF-8 name no folder; they are not taken for an unset variable.
    bool notUtf8 = false;
    const auto env = platform::environmentText (patchesEnvVar, &notUtf8);

    auto folder = notUtf8 ? juce::File() : env.isNotEmpty() ? folderFromEnvironment (env) : defaultPatchFolder();

    if (folder.getFullPathName().isNotEmpty() && ! folder.exists())
        folder.createDirectory();

    return folder;
}

void revealPatchFolder()
{
    auto folder = patchFolder();

    if (folder != juce::File())
        folder.revealToUser();
}

juce::String patchFileStem (const juce::String& patchName)
{
    juce::String stem;
    // A name from outside may hold bytes that are not UTF-8, or end in a sequence cut off: no
    // text function walks those (they would read past its end); they count as U+FFFD, which no
    // stem keeps.
    const auto trimmed = platform::outsideTextShown (patchName).trim();

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
        if (isStemCharacter (*p))
            stem += *p;

    // A stem starting with a dot makes a hidden file that no listing shows (".Bass" and
    // "../Bass" both come to "Bass"): every name meets its file through this one rule.
    stem = stem.trimCharactersAtStart (". ");

    return stem.isEmpty() ? juce::String ("Untitled") : stem;
}

juce::File patchFileFor (const juce::String& patchName)
{
    auto folder = patchFolder();

    if (folder == juce::File())
        return {};

    return platform::childOf (folder, patchFileStem (patchName) + ".varn");
}

juce::File patchFileIn (const juce::String& relativeFolder, const juce::String& patchName)
{
    if (relativeFolder.isNotEmpty())
        if (auto dir = resolveInsideRoot (patchFolder(), relativeFolder); dir != juce::File())
            return platform::childOf (dir, patchFileStem (patchName) + ".varn");

    return patchFileFor (patchName);
}

namespace
{
// A relative text from outside (a document, ".default-patch", the editor) that no text
// function may walk: bytes that are not UTF-8, or far longer than any path.
bool isUnusableText (const juce::String& text)
{
    return ! platform::isOwnTextUtf8 (text) || std::strlen (text.toRawUTF8()) > (size_t) platform::maxPathTextBytes;
}
} // namespace

juce::String sanitiseRelativePath (const juce::String& text)
{
    if (isUnusableText (text))
        return {};

    auto s = text.replaceCharacter ('\\', '/').trim();

    if (s.isEmpty() || s.startsWithChar ('/') || s[1] == ':')
        return {};

    juce::StringArray kept;

    for (const auto& part : juce::StringArray::fromTokens (s, "/", ""))
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part.startsWithChar ('.'))   // "..", and any hidden part
            return {};

        kept.add (part);
    }

    return kept.joinIntoString ("/");
}

juce::File entryNamedExactly (const juce::File& root, const juce::String& text)
{
    if (root.getFullPathName().isEmpty() || text.isEmpty() || isUnusableText (text) || text.startsWithChar ('/'))
        return {};

    for (const auto& part : juce::StringArray::fromTokens (text, "/", ""))
    {
        if (part.isEmpty() || part.startsWithChar ('.'))
            return {};

       #if JUCE_WINDOWS
        if (part.containsAnyOf ("\\:"))
            return {};
       #endif
    }

    const auto f = platform::childOf (root, text);
    return platform::isInsideFolder (f, root) && f.exists() ? f : juce::File();
}

juce::File resolveInsideRoot (const juce::File& root, const juce::String& relativePath)
{
    if (root.getFullPathName().isEmpty())
        return {};

    // A path the listing gave names its entry as it is, whatever the sanitising would make of it.
    if (auto exact = entryNamedExactly (root, relativePath); exact != juce::File())
        return exact;

    auto rel = sanitiseRelativePath (relativePath);

    if (rel.isEmpty())
        return {};

    // Joined as text: a part such as "~old" is a folder's name, never a home folder.
    auto f = platform::childOf (root, rel);
    return platform::isInsideFolder (f, root) ? f : juce::File();
}

juce::String cleanRelativePathIn (const juce::File& root, const juce::String& text)
{
    return entryNamedExactly (root, text) != juce::File() ? text : sanitiseRelativePath (text);
}

namespace
{
bool byPatchName (const juce::String& na, const juce::String& nb)
{
    auto c = na.compareNatural (nb, false);
    return c != 0 ? c < 0 : na.compare (nb) < 0;
}

// One read of the folder: its sub-folders and its patch files (with their size and date), each
// sorted by name; hidden entries, names beginning with a dot, names that are not UTF-8 (counted
// into *leftOutNames) and links (and junctions, whatever they point at) are never listed.
void listPatchFolder (const juce::File& folder, juce::Array<juce::File>* folders, std::vector<PatchScanFile>* files,
                      int* leftOutNames = nullptr)
{
    using Kind = platform::FolderEntry::Kind;
    std::vector<std::pair<juce::String, PatchScanFile>> found;
    juce::StringArray folderNames;

    for (auto& e : platform::listFolder (folder, leftOutNames))
    {
        if (e.hidden || e.name.startsWithChar ('.'))
            continue;

        if (e.kind == Kind::folder && folders != nullptr)
            folderNames.add (e.name);
        else if (e.kind == Kind::file && files != nullptr && e.name.endsWithIgnoreCase (".varn"))
            found.push_back ({ e.name, PatchScanFile { {}, e.size, e.modifiedMs } });
    }

    const auto childOf = [&folder] (const juce::String& name) { return platform::childOf (folder, name); };

    if (folders != nullptr)
    {
        folders->clearQuick();
        std::sort (folderNames.begin(), folderNames.end(), byPatchName);
        for (const auto& name : folderNames)
            folders->add (childOf (name));
    }

    if (files != nullptr)
    {
        files->clear();
        std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return byPatchName (a.first, b.first); });
        files->reserve (found.size());
        for (auto& [name, file] : found)
        {
            file.file = childOf (name);
            files->push_back (std::move (file));
        }
    }
}

// The number of patch files the scan takes from the folder at this depth (its sub-folders' and
// its own), counted up to limit: what collectPatchFiles would add, without reading any file.
int countScannedFiles (const juce::File& folder, int depth, int limit)
{
    juce::Array<juce::File> folders;
    std::vector<PatchScanFile> files;
    listPatchFolder (folder, depth < maxPatchScanDepth ? &folders : nullptr, &files);

    int count = 0;
    for (const auto& sub : folders)
    {
        if (count >= limit)
            return count;
        count += countScannedFiles (sub, depth + 1, limit - count);
    }
    return std::min (limit, count + static_cast<int> (files.size()));
}

// The file as the scan of root takes it (spelt as its listing spells it), or no file. One walk
// down the file's own path, a listing of each folder on the way: every part must be an entry
// the scan enters or takes (a folder or a regular ".varn" file, not hidden, no link, a UTF-8
// name), within the scan's depth, and within its count: the files the scan takes before it
// (those of the sub-folders sorted before each folder on the way, and, in the file's own folder,
// those of all its sub-folders and the files sorted before it) are counted, up to the count.
juce::File scannedPatchFile (const juce::File& root, const juce::File& file)
{
    const auto parts = platform::partsBelow (root, file);
    if (parts.isEmpty() || parts.size() > maxPatchScanDepth + 1 || ! parts[parts.size() - 1].endsWithIgnoreCase (".varn"))
        return {};

    int before = 0;
    auto folder = root;
    for (int depth = 0; depth < parts.size(); ++depth)
    {
        const bool last = depth == parts.size() - 1;
        juce::Array<juce::File> folders;
        std::vector<PatchScanFile> files;
        listPatchFolder (folder, depth < maxPatchScanDepth ? &folders : nullptr, last ? &files : nullptr);

        int next = folders.size();
        if (! last)
        {
            next = -1;
            for (int i = 0; i < folders.size() && next < 0; ++i)
                if (platform::sameFileName (folders.getReference (i).getFileName(), parts[depth]))
                    next = i;
            if (next < 0)
                return {};
        }

        for (int i = 0; i < next && before < maxPatchScanFiles; ++i)
            before += countScannedFiles (folders.getReference (i), depth + 1, maxPatchScanFiles - before);
        if (before >= maxPatchScanFiles)
            return {};

        if (! last)
        {
            folder = folders.getReference (next);
            continue;
        }

        for (const auto& f : files)
        {
            if (before >= maxPatchScanFiles)
                return {};
            if (platform::sameFileName (f.file.getFileName(), parts[depth]))
                return f.file;
            ++before;
        }
    }
    return {};
}

// The one rule of what the preset list shows, for a file the scan takes: its metadata reads and
// gives it a name.
bool listsAsPatch (const juce::File& scanned)
{
    if (scanned == juce::File())
        return false;
    const auto read = readPatchMetadata (scanned);
    return read.error.isEmpty() && listedPatchName (read.object, scanned).isNotEmpty();
}
} // namespace

bool isListedPatchFile (const juce::File& file)
{
    return listsAsPatch (scannedPatchFile (patchFolder(), file));
}

juce::File listedPatchFileAt (const juce::String& fullPath)
{
    const auto file = platform::fileFromOutsidePath (fullPath);
    if (file == juce::File() || isNetworkOrDevicePath (fullPath))
        return {};

    const auto scanned = scannedPatchFile (patchFolder(), file);
    return listsAsPatch (scanned) ? scanned : juce::File();
}

juce::File resolvePatchFile (const juce::String& relativePath)
{
    const auto root = patchFolder();
    const auto scanned = scannedPatchFile (root, resolveInsideRoot (root, relativePath));
    return listsAsPatch (scanned) ? scanned : juce::File();
}

juce::String relativePatchPathOf (const juce::File& root, const juce::File& file)
{
    // Each name exactly as it is: on Linux a backslash is part of a name.
    return platform::relativePathBelow (root, file);
}

juce::String patchRelativePath (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};

    return relativePatchPathOf (patchFolder(), file);
}

juce::String folderOfRelativePath (const juce::String& relativePath)
{
    if (isUnusableText (relativePath))
        return {};

    auto slash = relativePath.lastIndexOfChar ('/');
    return slash < 0 ? juce::String() : relativePath.substring (0, slash);
}

void listPatchDirEntries (const juce::File& folder, bool wantFolders, juce::Array<juce::File>& out)
{
    out.clearQuick();

    if (wantFolders)
    {
        listPatchFolder (folder, &out, nullptr);
        return;
    }

    std::vector<PatchScanFile> files;
    listPatchFolder (folder, nullptr, &files);
    for (auto& f : files)
        out.add (f.file);
}

void collectPatchFiles (const juce::File& folder, int depth, std::vector<PatchScanFile>& out, PatchScanCut* cut)
{
    const bool full = static_cast<int> (out.size()) >= maxPatchScanFiles;

    if (depth > maxPatchScanDepth || (full && (cut == nullptr || cut->files)))
        return;

    juce::Array<juce::File> folders;
    std::vector<PatchScanFile> files;
    listPatchFolder (folder, &folders, &files, cut != nullptr ? &cut->notUtf8Names : nullptr);

    if (depth == maxPatchScanDepth)
    {
        if (cut != nullptr && ! folders.isEmpty())
            cut->folders = true;
        folders.clearQuick();
    }

    for (const auto& sub : folders)
        collectPatchFiles (sub, depth + 1, out, cut);

    for (auto& f : files)
    {
        if (static_cast<int> (out.size()) >= maxPatchScanFiles)
        {
            if (cut != nullptr)
                cut->files = true;
            return;
        }

        out.push_back (std::move (f));
    }
}

void collectPatchFiles (const juce::File& folder, int depth, juce::Array<juce::File>& out, PatchScanCut* cut)
{
    std::vector<PatchScanFile> found;
    for (const auto& f : out)
        found.push_back ({ f, 0, 0 });
    collectPatchFiles (folder, depth, found, cut);
    out.clearQuick();
    for (auto& f : found)
        out.add (f.file);
}

juce::Array<juce::File> findAllPatchFiles (const juce::File& folder)
{
    juce::Array<juce::File> out;

    if (folder.isDirectory())
        collectPatchFiles (folder, 0, out);

    return out;
}

void collectPatchFolders (const juce::File& folder, const juce::File& root, int depth, juce::StringArray& out)
{
    if (depth > maxPatchFolderDepth)
        return;

    juce::Array<juce::File> folders;
    listPatchDirEntries (folder, true, folders);

    for (const auto& sub : folders)
    {
        out.add (relativePatchPathOf (root, sub));
        collectPatchFolders (sub, root, depth + 1, out);
    }
}

juce::StringArray listPatchFolders()
{
    juce::StringArray out;
    auto root = patchFolder();

    if (root.isDirectory())
        collectPatchFolders (root, root, 0, out);

    return out;
}

juce::File findPatchFileByName (const juce::String& patchName)
{
    auto direct = patchFileFor (patchName);

    if (direct.existsAsFile())
        return direct;

    for (const auto& f : findAllPatchFiles (patchFolder()))
        if (f.getFileName().equalsIgnoreCase (direct.getFileName()))
            return f;

    return direct;
}

namespace
{
// The first free "base n" in folder; the folder is looked up once for the whole search.
juce::String uniqueNameIn (const juce::String& patchName, const juce::File& folder)
{
    auto base = platform::outsideTextShown (patchName).trim();
    juce::int64 start = 2;

    if (auto space = base.lastIndexOfChar (' '); space > 0)
    {
        auto tail = base.substring (space + 1);

        if (tail.length() >= 1 && tail.length() <= 8 && tail.containsOnly ("0123456789"))
        {
            start = tail.getLargeIntValue() + 1;
            base = base.substring (0, space).trimEnd();
        }
    }

    for (juce::int64 n = start; n < start + maxUniqueNameCandidates; ++n)
    {
        auto candidate = base + " " + juce::String (n);

        if (folder == juce::File() || ! platform::childOf (folder, patchFileStem (candidate) + ".varn").existsAsFile())
            return candidate;
    }

    return base + " " + juce::String (juce::Time::currentTimeMillis());
}
} // namespace

juce::String uniquePatchName (const juce::String& patchName)
{
    return uniqueNameIn (patchName, patchFolder());
}

juce::String uniquePatchNameIn (const juce::String& patchName, const juce::String& relativeFolder)
{
    auto root = patchFolder();
    juce::File folder = root;

    if (relativeFolder.isNotEmpty())
        if (auto dir = resolveInsideRoot (root, relativeFolder); dir != juce::File())
            folder = dir;

    return uniqueNameIn (patchName, folder);
}

//==============================================================================
juce::File userSiblingFolder (const juce::String& name)
{
    auto folder = patchFolder();

    if (folder == juce::File())
        return {};

    return platform::childOf (folder.getParentDirectory(), name);
}

bool isNetworkOrDevicePath (const juce::String& path)
{
    // UNC shares, the "\\.\" and "\\?\" device namespaces, and on Windows the reserved device names.
    return platform::isOwnTextUtf8 (path) && platform::isNetworkOrDevicePath (path.trim());
}

bool isInsideUserFolders (const juce::File& file)
{
    auto patches = patchFolder();

    if (patches == juce::File() || file.getFullPathName().isEmpty())
        return false;

    if (platform::isInsideFolder (file, patches) && ! platform::passesThroughLink (patches, file))
        return true;

    for (auto* name : siblingFolderNames)
    {
        auto folder = userSiblingFolder (name);

        if (platform::isInsideFolder (file, folder) && ! platform::passesThroughLink (folder, file))
            return true;
    }

    return false;
}

juce::String refusalToWriteUserFile (const juce::File& file)
{
    if (const auto patches = patchFolder(); patches != juce::File() && platform::isInsideFolder (file, patches))
        return platform::refusalToWriteInside (patches, file);

    for (auto* name : siblingFolderNames)
        if (const auto folder = userSiblingFolder (name); folder != juce::File() && platform::isInsideFolder (file, folder))
            return platform::refusalToWriteInside (folder, file);

    return platform::refusalToWriteOverLink (file);
}

namespace
{
// Depth-first search for a regular file by name (and size): a folder's own files before its
// sub-folders; hidden entries, links and names that are not UTF-8 are passed by.
juce::File searchByName (const juce::File& folder, const juce::String& name, juce::int64 size, int depth, int& visited)
{
    if (depth > maxPatchScanDepth || visited >= maxPatchScanFiles)
        return {};

    juce::String best;

    for (const auto& e : platform::listFolder (folder))
    {
        if (++visited > maxPatchScanFiles)
            break;

        // Names that differ only in case can both exist; the first in plain order wins.
        if (e.kind == platform::FolderEntry::Kind::file && ! e.hidden && e.name.equalsIgnoreCase (name)
            && (size <= 0 || e.size == size) && (best.isEmpty() || e.name.compare (best) < 0))
            best = e.name;
    }

    if (best.isNotEmpty())
        return platform::childOf (folder, best);
    if (visited > maxPatchScanFiles)
        return {};

    juce::Array<juce::File> folders;
    listPatchDirEntries (folder, true, folders);

    for (const auto& sub : folders)
        if (auto found = searchByName (sub, name, size, depth + 1, visited); found != juce::File())
            return found;

    return {};
}
} // namespace

juce::File locateReferencedFile (const juce::File& ownFolder, const juce::String& absolutePath,
                                 const juce::String& relativePath, juce::int64 size)
{
    if (relativePath.isNotEmpty())
    {
        auto f = resolveInsideRoot (ownFolder, relativePath);

        if (f.existsAsFile() && ! platform::passesThroughLink (ownFolder, f))
            return f;
    }

    // The full path only in its plain form ("~user/x" and bytes that are not UTF-8 name nothing),
    // and only inside the user's own folders.
    if (const auto f = platform::fileFromOutsidePath (absolutePath);
        f != juce::File() && ! isNetworkOrDevicePath (absolutePath) && isInsideUserFolders (f) && f.existsAsFile())
        return f;

    const auto& source = relativePath.isNotEmpty() ? relativePath : absolutePath;
    if (isUnusableText (source))
        return {};

    auto name = lastPathPart (source).trim();

    if (name.isEmpty() || name.startsWithChar ('.') || ! ownFolder.isDirectory())
        return {};

    int visited = 0;
    return searchByName (ownFolder, name, size, 0, visited);
}
} // namespace palix
