#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The patches folder, patch file names, relative patch paths and bounded folder scans.
// Free functions without state: every call works on the file system as it is now.
namespace palix
{
// Scan limits.
constexpr int maxPatchScanDepth = 8;        // patch files are found down to 8 levels below the scanned folder
constexpr int maxPatchFolderDepth = 7;      // folder listing recurses while depth <= 7 (8 levels of folders)
constexpr int maxPatchScanFiles = 20000;
constexpr int maxUniqueNameCandidates = 100000;

// "VARN_PATCHES_DIR" (relative to the working directory unless absolute) or Documents/VARN/Patches.
// Created when missing; a failure to create is silent. Empty when no location can be formed.
juce::File patchFolder();

// Documents/VARN/Patches without the environment override; nothing is created.
juce::File defaultPatchFolder();

// Creates the patches folder when missing and shows it in the system's file browser.
void revealPatchFolder();

// The name's file stem: the name trimmed, the characters a file name may hold, no leading dot or
// blank ("Untitled" when nothing is left). Every patch name meets its file through it.
juce::String patchFileStem (const juce::String& patchName);
juce::File patchFileFor (const juce::String& patchName);
juce::File patchFileIn (const juce::String& relativeFolder, const juce::String& patchName);

// "/"-separated path below a folder, or empty when the text is refused (absolute, drive, "..", hidden part).
juce::String sanitiseRelativePath (const juce::String& text);

// The file below root that a relative path names (need not exist), or an empty file. A path that
// names an existing entry exactly, as relativePatchPathOf gives it, names that entry, even where
// the sanitising would change it (a name with blanks at its ends, or with a backslash where that
// is no separator); any other text is sanitised first.
juce::File resolveInsideRoot (const juce::File& root, const juce::String& relativePath);

// The existing entry below root that a path in this system's own form names: '/' between the
// entries' exact names, as relativePatchPathOf writes it. A name may hold what the sanitising
// changes: blanks at its ends, and where the separator is '/' a backslash or a ':'. An empty file
// when the text is not in that form (an empty part, a part starting with '.', a leading '/') or
// names nothing.
juce::File entryNamedExactly (const juce::File& root, const juce::String& relativePath);

// The relative path in its clean form: the text itself when it names an existing entry below root
// exactly (as resolveInsideRoot reads it), else the sanitised text.
juce::String cleanRelativePathIn (const juce::File& root, const juce::String& text);

// The existing patch file a relative path names, or an empty file. Only a file the library
// lists is named (isListedPatchFile).
juce::File resolvePatchFile (const juce::String& relativePath);

// True when the library listing (PatchInfoCache::listPatchLibrary) shows the file, by the one
// rule both use: a regular ".varn" file strictly below the patches folder, with no hidden entry,
// no name starting with '.', no name that is not UTF-8 and no link on the way there, within the
// scan's depth and count, whose metadata reads as a JSON object with a name (listedPatchName)
// that is not empty. A file that a document names becomes the patch file (the one SAVE writes)
// only when this holds. Reads one listing of each folder on the way and the file's metadata;
// it counts the files the scan takes before this one (up to the count) without reading them.
bool isListedPatchFile (const juce::File& file);

// The listed patch file at a full path, as a document stores it (in the plain full form,
// platform::fileFromOutsidePath); an empty file for any other path.
juce::File listedPatchFileAt (const juce::String& fullPath);

// Relative path of a file strictly below root, "/" separators, each name exactly as it is; empty
// otherwise (also for a path that is not in the plain full form, or not UTF-8).
juce::String relativePatchPathOf (const juce::File& root, const juce::File& file);
juce::String patchRelativePath (const juce::File& file);

// Text before the last '/', or empty.
juce::String folderOfRelativePath (const juce::String& relativePath);

// Sorted direct entries of one folder: sub-folders (wantFolders) or ".varn" files. Hidden entries,
// names starting with '.' and symbolic links are left out.
void listPatchDirEntries (const juce::File& folder, bool wantFolders, juce::Array<juce::File>& out);

// What a bounded scan of patch files left out: files beyond the count, folders beyond the depth,
// and entries whose names are not well-formed UTF-8 (a folder or file unpacked from an archive
// made on another system, "Caf\xe9"), which no path can be made of: the list says how many.
struct PatchScanCut
{
    bool files = false;
    bool folders = false;
    int notUtf8Names = 0;   // entries left out, counted in every folder the scan read

    bool any() const noexcept { return files || folders || notUtf8Names > 0; }
};

// All patch files below folder (sub-folders' files before the folder's own), bounded by depth and
// count. With `cut`, the scan also tells what it left out: it goes on after the count is reached
// only until it meets the first file it cannot take, and it marks the folders it does not enter.
void collectPatchFiles (const juce::File& folder, int depth, juce::Array<juce::File>& out,
                        PatchScanCut* cut = nullptr);

// A patch file found by the scan, with its size and last-modification time (ms since 1970, as
// patchFileTime gives it) read in the same listing of its folder.
struct PatchScanFile
{
    juce::File file;
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0;
};

// The same scan, keeping each file's size and date from the listing.
void collectPatchFiles (const juce::File& folder, int depth, std::vector<PatchScanFile>& out,
                        PatchScanCut* cut = nullptr);
juce::Array<juce::File> findAllPatchFiles (const juce::File& folder);

// Relative paths (to root) of all sub-folders of folder, each before its own sub-folders.
void collectPatchFolders (const juce::File& folder, const juce::File& root, int depth, juce::StringArray& out);
juce::StringArray listPatchFolders();

juce::File findPatchFileByName (const juce::String& patchName);

juce::String uniquePatchName (const juce::String& patchName);
juce::String uniquePatchNameIn (const juce::String& patchName, const juce::String& relativeFolder);

//==============================================================================
// Files named by patch data (impulse responses, samples, wavetables). A document may name a file by
// an absolute path and by a path relative to the file kind's own folder beside the patches folder.

// The folder beside the patches folder with this name ("IRs", "Samples", "Wavetables", ...).
juce::File userSiblingFolder (const juce::String& name);

// True when the text is a network (UNC "\\server\...") or device ("\\.\", "\\?\") path, or on
// Windows a path with a reserved device name ("aux", "con", "nul", "com1" ...) as a part; such a
// path never names a file of this user's folders. Elsewhere a folder "aux" is a folder.
bool isNetworkOrDevicePath (const juce::String& path);

// True when the file lies inside the patches folder or one of its sibling folders, reached
// through no link (compared part by part, platform::isInsideFolder).
bool isInsideUserFolders (const juce::File& file);

// Why the file may not be written (made, replaced or deleted): inside the patches folder or one
// of its sibling folders, when it or an entry on the way to it below that folder is a link
// (platform::refusalToWriteInside); elsewhere (a place the user chose), when it is a link itself.
// Empty when it may be written.
juce::String refusalToWriteUserFile (const juce::File& file);

// Finds a file named by patch data: the relative path inside its own folder; else the absolute path
// when it lies inside the user's folders; else a bounded search of the folder by file name (and by
// size when size > 0). Never follows symbolic links. An empty file when nothing is found.
juce::File locateReferencedFile (const juce::File& ownFolder, const juce::String& absolutePath,
                                 const juce::String& relativePath, juce::int64 size);
} // namespace palix
