#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Opening files named by documents, patches, states and the user, the one place where the
// operating system is asked directly.
//
// A name from outside may point at something that is not a file: a FIFO (opening it waits for
// a writer for ever, or lets one that waits on it go), a device (/dev/zero, /dev/urandom read
// without end; a tape or a serial line acts when opened), a directory, or on Windows a device
// path. Every reader of such names opens through here: the file system is asked what the name
// is (links followed to what they name) and only a regular file is opened, without waiting;
// the opened handle (not the name, which may change meanwhile) must then be that regular file. Reads are capped at the caller's
// limit, the format's own. Network shares named by documents are refused by the callers
// (palix::isNetworkOrDevicePath outside the user's own folders).
namespace palix::platform
{
// Why a file was not opened; the texts are the refusals' own.
namespace fileRefusal
{
constexpr const char* missing = "file not found";
constexpr const char* notRegular = "not a regular file";
constexpr const char* network = "network and device paths are not opened";
constexpr const char* tooLarge = "file too large";
constexpr const char* unreadable = "file could not be read";
constexpr const char* notText = "not UTF-8 text";
} // namespace fileRefusal

// True for a path that names a network share or a device namespace (Windows "\\server\...",
// "\\?\...", "\\.\..."; the same written with '/'), and on Windows alone for a path with a part
// that Windows takes for a device (isWindowsDeviceName): elsewhere "aux" or "con" is a name like
// any other.
bool isNetworkOrDevicePath (const juce::String& path);

// True when a path part is a name Windows reserves for a device whatever its extension or the
// blanks after it: "con", "prn", "aux", "nul", "com1" to "com9", "lpt1" to "lpt9", "conin$",
// "conout$", in any case. Only asked on Windows; here for the callers' and tests' use.
bool isWindowsDeviceName (const juce::String& part);
// True for the device namespaces alone ("\\?\...", "\\.\..."), which are never opened.
bool isDeviceNamespacePath (const juce::String& path);

// A regular file opened for reading, seekable, that reads at most the size it had when it was
// opened. Made by openRegularFile.
class RegularFileStream : public juce::InputStream
{
public:
    ~RegularFileStream() override;

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    friend std::unique_ptr<RegularFileStream> openRegularFile (const juce::File&, juce::int64, juce::String*);
    RegularFileStream() = default;

    juce::int64 size = 0, position = 0;
    juce::pointer_sized_int handle = -1;   // a file descriptor, or a Windows HANDLE
};

// Opens the file when it is a regular local file of at most maxBytes; otherwise null with the
// refusal's text in *error (pathRefusal::notUtf8 for a path that is not whole UTF-8). A FIFO, a
// device or a folder is refused without being opened; nothing waits for a share to answer. Any
// thread but the audio thread.
std::unique_ptr<RegularFileStream> openRegularFile (const juce::File& file, juce::int64 maxBytes,
                                                    juce::String* error = nullptr);

//==============================================================================
// Path texts from outside (a document's attributes, a settings file, an environment variable,
// a library's own files) become files only through fileFromOutsidePath.
//
// The framework's constructor reads such a text in ways no stored path means: "~name" is a home
// folder when that user exists and otherwise stays a relative text (whose parent is itself, so
// comparing it with a folder recurses until the stack is gone), "a/../b" is folded, a relative
// text is joined to the working folder, and bytes that are not UTF-8 are taken as they are and
// later read past their end. This system only ever writes full paths, so a text is taken only
// in the plain full form: '/' first (on Windows a drive "C:\" or a share "\\server\share\"),
// every part a name (not empty, not "." or ".."; on Windows no ':'), well-formed UTF-8, and at
// most maxPathTextBytes long.
namespace pathRefusal
{
constexpr const char* empty = "no path";
constexpr const char* notUtf8 = "the name is not UTF-8: rename it";
constexpr const char* tooLong = "the path is too long";
constexpr const char* homeForm = "a path beginning with \"~\" names no file here";
constexpr const char* notFullPath = "not a full path";
} // namespace pathRefusal

constexpr int maxPathTextBytes = 4096;

// True when two file names (or paths) name the same entry as this file system compares names:
// exactly where letter case counts (juce::File::areFileNamesCaseSensitive), else ignoring case.
bool sameFileName (const juce::String& a, const juce::String& b);

// The file the text names, or an empty file with the refusal's text in *refusal.
juce::File fileFromOutsidePath (const juce::String& text, juce::String* refusal = nullptr);

// Why fileFromOutsidePath refuses the text; empty when it takes it.
juce::String outsidePathRefusal (const juce::String& text);

// True when a text is meant as a full path rather than as a path below some folder: it begins
// with a separator or '~', or on Windows with a drive ("C:"). Such a text goes through
// fileFromOutsidePath; any other is a relative path (childOf).
bool looksLikeFullPath (const juce::String& text);

// Comparisons of a file with a folder, made on whole path parts in one pass over both paths
// (never through the framework's recursion). Names compare as the file system compares them
// (without regard to case where it does, juce::File::areFileNamesCaseSensitive). A path that is
// not in the plain full form above lies inside nothing.

// The file's parts below the folder, outermost first; empty when the file is not strictly
// inside the folder (the folder itself included).
juce::StringArray partsBelow (const juce::File& folder, const juce::File& file);

// True when the file lies strictly inside the folder.
bool isInsideFolder (const juce::File& file, const juce::File& folder);

// The file's parts below the folder joined with '/', each exactly as the file's path spells it;
// empty when the file is not strictly inside.
juce::String relativePathBelow (const juce::File& folder, const juce::File& file);

// True when an entry on the way from the folder (not included) down to the file (included) is
// a symbolic link or junction; false too when the file is not inside the folder.
bool passesThroughLink (const juce::File& folder, const juce::File& file);

// The first such entry, outermost first; an empty file when there is none or the file is not
// inside the folder.
juce::File linkOnTheWay (const juce::File& folder, const juce::File& file);

//==============================================================================
// Writing into the user's own folders (the patches folder and the libraries beside it). A pack
// unpacked into one of them may hold links that lead elsewhere: nothing is written, created or
// deleted through a link below the folder, nor over a link. The folder itself may be a link
// (where the user keeps a library is the user's choice), as its listings follow it too.
namespace writeRefusal
{
constexpr const char* noFile = "no file to write";
constexpr const char* outside = "it lies outside its folder";
constexpr const char* throughLink = "is a link: nothing is written through links";
} // namespace writeRefusal

// Why the target may not be written (made, replaced or deleted) as an entry of the folder: empty
// when it lies strictly inside the folder and neither it nor an existing entry on the way to it
// is a link; else a lower-case reason the user reads, naming the link ("\"Exported\" is a link:
// nothing is written through links").
juce::String refusalToWriteInside (const juce::File& folder, const juce::File& target);

// The same reason for a target that is itself a link, wherever it lies; empty otherwise.
juce::String refusalToWriteOverLink (const juce::File& target);

// The file that a relative name from a listing, a document or the user names below folder,
// joined as text. The framework's getChildFile reads a leading '~' as a home folder and a leading
// separator as an absolute path; here "~old/Pad.varn" is a folder "~old" like any other. The
// parts are separated by '/' (and on Windows '\'); empty parts and "." are skipped. No file when
// the folder's path is empty, when nothing is left, when a part is ".." (or, on Windows, holds
// a ':', which would name a drive or a stream), when the text is longer than maxPathTextBytes,
// or when either is not whole UTF-8 (isOwnTextUtf8). Callers that must stay inside the folder
// still check the result (resolveInsideRoot).
juce::File childOf (const juce::File& folder, const juce::String& relativePath);

// Reads a whole regular file of at most maxBytes into dest (replacing its content); false with
// the refusal's text otherwise (dest then empty).
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest,
                      juce::String* error = nullptr);

// The same as text (UTF-8; a byte order mark is dropped, a 0 byte ends it); empty when refused,
// also when the bytes are not UTF-8 as the framework writes it (fileRefusal::notText): the
// framework's own decoding reads past a sequence cut off at the end.
juce::String readRegularFileText (const juce::File& file, juce::int64 maxBytes, juce::String* error = nullptr);
} // namespace palix::platform
