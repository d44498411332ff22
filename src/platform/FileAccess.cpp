/*
 * Turns path texts into files, opens regular files for capped reading, and decides whether a
 * target inside a folder may be written. splitPlainPath is the gate for full paths: it yields a
 * root and parts, which either become a file again through joinPlainPath or are compared part by
 * part in partsBelow, on which the inside-folder, link and write checks rest. Reading goes from
 * openRegularFile through openHandle, which has one version for each platform, into a
 * RegularFileStream that owns the handle; readRegularFile drains that stream and
 * readRegularFileText decodes the result. The platform halves offer the same isOpen, closeHandle,
 * openHandle and readAt on an integer handle with -1 for failure, so the code after them needs no
 * platform knowledge to read. The stream's size and position are its own state and have no lock.
 */
#include "platform/FileAccess.h"
#include "platform/TextRules.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace palix::platform
{
namespace
{
    // Callers may pass null when the reason does not interest them, so refusals go through here
    // rather than writing to the pointer directly.
    void setError (juce::String* error, const char* text)
    {
        if (error != nullptr)
            *error = text;
    }

#if JUCE_WINDOWS
    using Handle = HANDLE;
    Handle toHandle (juce::pointer_sized_int h) noexcept { return reinterpret_cast<HANDLE> (h); }
    juce::pointer_sized_int fromHandle (Handle h) noexcept { return reinterpret_cast<juce::pointer_sized_int> (h); }
    // -1 is both the stream's initial handle and openHandle's failure result, so a stream that
    // never got a file counts as closed.
    bool isOpen (juce::pointer_sized_int h) noexcept { return toHandle (h) != INVALID_HANDLE_VALUE && h != -1; }

    void closeHandle (juce::pointer_sized_int h) noexcept
    {
        if (isOpen (h))
            CloseHandle (toHandle (h));
    }

    // Opens for reading without following the name anywhere that is not a local regular file.
    // What the name is is asked first: a name Windows takes for a device ("com1", "con.wav") in
    // any folder, a folder or a device is never opened (opening a device can act). The handle's
    // own type and attributes then decide, after the system resolved links.
    juce::pointer_sized_int openHandle (const juce::File& file, juce::int64& size, juce::String* error)
    {
        const auto path = file.getFullPathName();
        // Each part is tested, not just the last, because a reserved name counts in any position:
        // "C:\packs\con.wav" gives "C:", "packs" and "con.wav", and the third is refused.
        for (const auto& part : juce::StringArray::fromTokens (path, "\\/", ""))
        {
            if (isWindowsDeviceName (part))
            {
                setError (error, fileRefusal::notRegular);
                return -1;
            }
        }

        const DWORD attributes = GetFileAttributesW (path.toWideCharPointer());
        if (attributes == INVALID_FILE_ATTRIBUTES)
        {
            // The error code is taken before anything else runs, since a later system call may
            // overwrite it.
            const auto code = GetLastError();
            setError (error, code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? fileRefusal::missing
                                                                                            : fileRefusal::unreadable);
            return -1;
        }
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        {
            setError (error, fileRefusal::notRegular);
            return -1;
        }

        // Sharing read, write and delete lets the open succeed while another program holds the
        // file for writing, and lets others rename or delete it during the read.
        auto h = CreateFileW (path.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE)
        {
            const auto code = GetLastError();
            setError (error, code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? fileRefusal::missing
                                                                                            : fileRefusal::unreadable);
            return -1;
        }

        BY_HANDLE_FILE_INFORMATION info {};
        LARGE_INTEGER length {};
        // The tests run left to right and stop at the first failure, so length is filled in only
        // when the handle is a disk file and not a folder. No stream owns the handle yet, so the
        // failing branch has to close it itself.
        if (GetFileType (h) != FILE_TYPE_DISK || ! GetFileInformationByHandle (h, &info)
            || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ! GetFileSizeEx (h, &length))
        {
            CloseHandle (h);
            setError (error, fileRefusal::notRegular);
            return -1;
        }

        size = (juce::int64) length.QuadPart;
        return fromHandle (h);
    }

    // Reads at an explicit offset, so the caller's position decides where bytes come from. The
    // handle was opened without overlapped mode, so ReadFile finishes before it returns. With an
    // offset given this way, a read at the end of the file is reported as a failure and gives -1;
    // the stream's loop stops on 0 and on -1 alike.
    int readAt (juce::pointer_sized_int h, juce::int64 offset, void* dest, int n) noexcept
    {
        OVERLAPPED at {};
        // The 64-bit offset travels as two 32-bit halves: 0x100000005 becomes Offset 5 and
        // OffsetHigh 1.
        at.Offset = (DWORD) (offset & 0xffffffff);
        at.OffsetHigh = (DWORD) ((juce::uint64) offset >> 32);
        DWORD got = 0;
        if (! ReadFile (toHandle (h), dest, (DWORD) n, &got, &at))
            return -1;
        return (int) got;
    }
#else
    // Descriptor 0 is valid, so the test is for negative values and not for zero.
    bool isOpen (juce::pointer_sized_int h) noexcept { return h >= 0; }

    void closeHandle (juce::pointer_sized_int h) noexcept
    {
        if (isOpen (h))
            ::close ((int) h);
    }

    // The file system is asked what the name is (following links to what they name) before
    // anything is opened: opening a device can act (a tape rewinds, a serial line raises its
    // signals) and opening a FIFO lets a writer that waits on it go. Only a regular file is
    // opened, without waiting all the same (O_NONBLOCK: the name may have been replaced
    // meanwhile), and the descriptor must then be that very file.
    juce::pointer_sized_int openHandle (const juce::File& file, juce::int64& size, juce::String* error)
    {
        const auto path = file.getFullPathName();
        const auto* name = path.toRawUTF8();

        struct stat named {};
        int result = -1;
        do
            result = ::stat (name, &named);
        while (result != 0 && errno == EINTR);
        if (result != 0)
        {
            // ENOTDIR means that a part on the way is not a folder, so the name cannot exist; it
            // is reported as missing just like ENOENT.
            setError (error, errno == ENOENT || errno == ENOTDIR ? fileRefusal::missing : fileRefusal::unreadable);
            return -1;
        }
        if (! S_ISREG (named.st_mode))
        {
            setError (error, fileRefusal::notRegular);
            return -1;
        }

        int fd = -1;
        // O_NOCTTY keeps a terminal from becoming the process's controlling one, should the name
        // have come to mean one since the stat, and O_CLOEXEC keeps the descriptor out of programs
        // started later. A signal may interrupt the open, hence the retry.
        do
            fd = ::open (name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);

        if (fd < 0)
        {
            setError (error, errno == ENOENT || errno == ENOTDIR ? fileRefusal::missing : fileRefusal::unreadable);
            return -1;
        }

        struct stat opened {};
        // Device and inode number together identify a file. A name that was switched between stat
        // and open is therefore refused even when the new target is a regular file too.
        if (::fstat (fd, &opened) != 0 || ! S_ISREG (opened.st_mode) || opened.st_dev != named.st_dev
            || opened.st_ino != named.st_ino)
        {
            ::close (fd);
            setError (error, fileRefusal::notRegular);
            return -1;
        }

        // Regular files ignore the flag; it is cleared all the same so reads behave plainly.
        const int flags = ::fcntl (fd, F_GETFL);
        if (flags >= 0)
            ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

        // The size comes from the opened descriptor, not from the earlier look at the name, so it
        // belongs to the file that will be read.
        size = (juce::int64) opened.st_size;
        return fd;
    }

    // pread leaves the descriptor's own offset alone. It returns 0 at the end of the file and may
    // return fewer bytes than asked; the stream's read loop deals with both.
    int readAt (juce::pointer_sized_int h, juce::int64 offset, void* dest, int n) noexcept
    {
        ssize_t got = -1;
        do
            got = ::pread ((int) h, dest, (size_t) n, (off_t) offset);
        while (got < 0 && errno == EINTR);
        return (int) got;
    }
#endif
} // namespace

namespace
{
   #if JUCE_WINDOWS
    constexpr bool isSeparatorChar (juce::juce_wchar c) noexcept { return c == '\\' || c == '/'; }
   #endif

    // A full path in the plain form: its root ("" here; "C:" or "\\server\share" on Windows)
    // and its parts. Checked on the raw bytes before any text function walks them.
    struct PlainPath
    {
        juce::String root;
        juce::StringArray parts;
    };

    // Returns null when the text is accepted and the refusal's text otherwise. On a refusal out
    // may be partly filled, so callers must not use it then. The UTF-8 check has to stay ahead of
    // the indexing and substring calls, which decode characters.
    const char* splitPlainPath (const juce::String& text, PlainPath& out)
    {
        if (text.isEmpty())
            return pathRefusal::empty;

        const auto* raw = text.toRawUTF8();
        const auto bytes = std::strlen (raw);
        if (! isOutsideTextUtf8 (raw, bytes))
            return pathRefusal::notUtf8;
        // The limit counts bytes, not characters: a text of exactly 4096 bytes passes, and
        // accented letters use it up faster.
        if (bytes > (size_t) maxPathTextBytes)
            return pathRefusal::tooLong;
        // Such a text would fail the full-path test below as well; asking here gives the user the
        // more telling reason.
        if (raw[0] == '~')
            return pathRefusal::homeForm;

        int start = 0;
       #if JUCE_WINDOWS
        if (isSeparatorChar (text[0]) && isSeparatorChar (text[1]))
        {
            // A share: "\\server\share", never a device namespace ("\\?\", "\\.\").
            const auto rest = text.substring (2);
            const auto server = rest.upToFirstOccurrenceOf ("\\", false, false).upToFirstOccurrenceOf ("/", false, false);
            const auto afterServer = rest.substring (server.length() + 1);
            const auto share = afterServer.upToFirstOccurrenceOf ("\\", false, false).upToFirstOccurrenceOf ("/", false, false);
            // A server of "?" or "." is a device namespace. When rest is no longer than server,
            // nothing follows the server name, so there is no share.
            if (server.isEmpty() || server == "." || server == "?" || share.isEmpty() || server.containsChar (':')
                || share.containsChar (':') || rest.length() <= server.length() || share == "." || share == "..")
                return pathRefusal::notFullPath;
            out.root = "\\\\" + server + "\\" + share;
            // start must land on the separator after the share. For "\\nas\samples\kick.wav" it is
            // 2 + 3 + 1 + 7 = 13, the backslash before "kick.wav". The root is rebuilt with
            // backslashes, so a share written with '/' compares equal to it.
            start = 2 + server.length() + 1 + share.length();
            if (start < text.length() && ! isSeparatorChar (text[start]))
                return pathRefusal::notFullPath;
        }
        else if (((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) && text[1] == ':' && isSeparatorChar (text[2]))
        {
            // The separator required at index 2 keeps out "C:kick.wav", which Windows reads
            // relative to the drive's current folder.
            out.root = text.substring (0, 2);
            start = 2;
        }
        else
        {
            return pathRefusal::notFullPath;
        }
       #else
        if (raw[0] != '/')
            return pathRefusal::notFullPath;
       #endif

        const auto body = text.substring (start);
        // body still starts with its separator, so a length of 0 or 1 means no parts at all, which
        // is a valid result. Otherwise that separator is dropped before splitting: "/a/b" becomes
        // "a/b" and then the parts "a" and "b".
        if (body.length() <= 1)   // the root itself
            return nullptr;

       #if JUCE_WINDOWS
        const char* separators = "\\/";
       #else
        const char* separators = "/";
       #endif
        // "/a//b", "/a/" and "/a/./b" are never written by this system: refused, not folded.
        out.parts = juce::StringArray::fromTokens (body.substring (1), separators, "");
        for (const auto& part : out.parts)
        {
            if (part.isEmpty() || part == "." || part == "..")
                return pathRefusal::notFullPath;
           #if JUCE_WINDOWS
            if (part.containsChar (':'))
                return pathRefusal::notFullPath;
           #endif
        }
        return nullptr;
    }

    // Holds a file's own path to the same rules as a text from outside. An empty file fails here,
    // which is why it lies inside nothing.
    bool splitFile (const juce::File& file, PlainPath& out)
    {
        return splitPlainPath (file.getFullPathName(), out) == nullptr;
    }

    // Writes the root and the first numParts parts with this system's separator; numParts must not
    // exceed the number of parts. With an empty root, "a" and "b" give "/a/b", and no parts leave
    // the path empty, which the last line turns back into "/".
    juce::String joinPlainPath (const PlainPath& p, int numParts)
    {
        juce::String path = p.root;
        for (int i = 0; i < numParts; ++i)
            path << juce::File::getSeparatorChar() << p.parts[i];
        return path.isEmpty() ? juce::String (juce::File::getSeparatorString()) : path;
    }
} // namespace

bool sameFileName (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

bool isWindowsDeviceName (const juce::String& part)
{
    // The stem ends at the first dot and loses the blanks after it: "com1 .tar.gz" gives "COM1".
    // "console.wav" gives "CONSOLE", which matches nothing.
    const auto stem = part.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;

    // The exact length of 4 keeps "com10" an ordinary name, and the digit range does the same for
    // "com0".
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
           && stem[3] >= '1' && stem[3] <= '9';
}

bool isNetworkOrDevicePath (const juce::String& path)
{
    if (! isOwnTextUtf8 (path))   // no text function walks such bytes; they name no file anyway
        return false;
    // Leading blanks are dropped first, so " //server/x" is recognised as well.
    const auto p = path.trimStart();
    const auto isSeparator = [] (juce::juce_wchar c) { return c == '\\' || c == '/'; };
    if (p.length() >= 2 && isSeparator (p[0]) && isSeparator (p[1]))
        return true;

   #if JUCE_WINDOWS
    for (const auto& part : juce::StringArray::fromTokens (p.trimEnd(), "\\/", ""))
        if (isWindowsDeviceName (part))
            return true;
   #endif
    return false;
}

bool isDeviceNamespacePath (const juce::String& path)
{
    // Text that is not whole UTF-8 gives false here, which is no permission to open it:
    // openRegularFile refuses such a path before it asks this question.
    if (! isOwnTextUtf8 (path))
        return false;
    const auto p = path.trimStart();
    const auto isSeparator = [] (juce::juce_wchar c) { return c == '\\' || c == '/'; };
    // The fourth character must be a separator too: "\\?\C:\x" and "//./x" match, while
    // "\\.name\x" does not.
    return p.length() >= 4 && isSeparator (p[0]) && isSeparator (p[1]) && (p[2] == '.' || p[2] == '?') && isSeparator (p[3]);
}

juce::File fileFromOutsidePath (const juce::String& text, juce::String* refusal)
{
    PlainPath p;
    if (const auto* why = splitPlainPath (text, p))
    {
        setError (refusal, why);
        return {};
    }
    // Cleared on success, so a string reused over several calls does not keep an earlier reason.
    if (refusal != nullptr)
        refusal->clear();
    return juce::File::createFileWithoutCheckingPath (joinPlainPath (p, p.parts.size()));
}

juce::String outsidePathRefusal (const juce::String& text)
{
    PlainPath p;
    const auto* why = splitPlainPath (text, p);
    return why != nullptr ? juce::String (why) : juce::String();
}

bool looksLikeFullPath (const juce::String& text)
{
    // Looks at raw bytes because the text has not been checked yet. An empty text has the
    // terminating 0 at index 0 and gives false, and the second byte is read only when the first is
    // not 0.
    const auto* raw = text.toRawUTF8();
    if (raw[0] == '/' || raw[0] == '\\' || raw[0] == '~')
        return true;
   #if JUCE_WINDOWS
    return raw[0] != 0 && raw[1] == ':';
   #else
    return false;
   #endif
}

juce::StringArray partsBelow (const juce::File& folder, const juce::File& file)
{
    PlainPath outer, inner;
    // An equal number of parts already means the file is not below the folder, which covers the
    // folder itself.
    if (! splitFile (folder, outer) || ! splitFile (file, inner) || inner.parts.size() <= outer.parts.size()
        || ! sameFileName (outer.root, inner.root))
        return {};

    // Whole parts are compared, never text prefixes, so "/packs/ab/x.wav" is not inside
    // "/packs/a".
    for (int i = 0; i < outer.parts.size(); ++i)
        if (! sameFileName (outer.parts[i], inner.parts[i]))
            return {};

    // What remains is the way down: for "/packs/a" and "/packs/a/b/c.wav" the first two parts go
    // and "b", "c.wav" are left.
    inner.parts.removeRange (0, outer.parts.size());
    return inner.parts;
}

bool isInsideFolder (const juce::File& file, const juce::File& folder)
{
    return ! partsBelow (folder, file).isEmpty();
}

juce::String relativePathBelow (const juce::File& folder, const juce::File& file)
{
    return partsBelow (folder, file).joinIntoString ("/");
}

juce::File linkOnTheWay (const juce::File& folder, const juce::File& file)
{
    const auto parts = partsBelow (folder, file);
    auto path = folder.getFullPathName();
    // Tests each step downwards and stops at the first link: for "/lib" and "/lib/Exported/x.wav"
    // these are "/lib/Exported" and then the file, but not "/lib". When the file is not inside the
    // folder there are no parts, and the loop does nothing.
    for (const auto& part : parts)
    {
        path = juce::File::addTrailingSeparator (path) + part;
        if (const auto entry = juce::File::createFileWithoutCheckingPath (path); entry.isSymbolicLink())
            return entry;
    }
    return {};
}

bool passesThroughLink (const juce::File& folder, const juce::File& file)
{
    return linkOnTheWay (folder, file) != juce::File();
}

namespace
{
    juce::String linkRefusal (const juce::File& link)
    {
        return "\"" + link.getFileName() + "\" " + writeRefusal::throughLink;
    }
} // namespace

juce::String refusalToWriteInside (const juce::File& folder, const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return writeRefusal::noFile;
    // Must come before the link test: linkOnTheWay returns an empty file for an outside target
    // too, which would read as "no link" and let the write through.
    if (! isInsideFolder (target, folder))
        return writeRefusal::outside;
    if (const auto link = linkOnTheWay (folder, target); link != juce::File())
        return linkRefusal (link);
    return {};
}

juce::String refusalToWriteOverLink (const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return writeRefusal::noFile;
    return target.isSymbolicLink() ? linkRefusal (target) : juce::String();
}

RegularFileStream::~RegularFileStream()
{
    // The stream is the handle's owner, and this is where it is released; a handle still at -1 is
    // left alone.
    closeHandle (handle);
}

int RegularFileStream::read (void* destBuffer, int maxBytesToRead)
{
    // Caps the request by what is left of the size taken at opening, so bytes appended later are
    // not delivered. With size 100 and position 90, a request for 64 becomes 10. A negative
    // request counts as 0, and the result fits an int because the request did.
    const auto wanted = (int) std::min<juce::int64> (std::max (0, maxBytesToRead), size - position);
    if (wanted <= 0 || ! isOpen (handle))
        return 0;

    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;
    // One system read may deliver less than asked, so the loop goes on until the request is
    // filled. On a failure or an early end, for instance when the file was shortened meanwhile, it
    // stops and the caller gets a smaller count.
    while (done < wanted)
    {
        const int got = readAt (handle, position + done, dest + done, wanted - done);
        if (got <= 0)
            break;
        done += got;
    }

    position += done;
    return done;
}

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    // A position outside the file is pulled to the nearest end and still reported as success: a
    // seek to 500 in a file of 100 bytes lands on 100, where the stream is exhausted.
    position = juce::jlimit ((juce::int64) 0, size, newPosition);
    return true;
}

std::unique_ptr<RegularFileStream> openRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String* error)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        setError (error, fileRefusal::missing);
        return {};
    }

    // Bytes that are not UTF-8 (a name from an archive made elsewhere) name no file here.
    if (! isOwnTextUtf8 (path))
    {
        setError (error, pathRefusal::notUtf8);
        return {};
    }

    // A share is opened like any folder (the user's own folders may live on one); a device
    // namespace never is. Whether a share named by a document may be opened is the caller's rule.
    if (isDeviceNamespacePath (path))
    {
        setError (error, fileRefusal::network);
        return {};
    }

    juce::int64 size = 0;
    // The path checks above have to come first, since this call asks the system about the name. It
    // sets the error text itself when it fails.
    const auto handle = openHandle (file, size, error);
    if (! isOpen (handle))
        return {};

    // A file of exactly maxBytes passes. The handle does not belong to a stream yet, so it is
    // closed by hand.
    if (size > maxBytes)
    {
        closeHandle (handle);
        setError (error, fileRefusal::tooLarge);
        return {};
    }

    // The constructor is private and open to this function as a friend, which std::make_unique is
    // not; hence the plain new.
    std::unique_ptr<RegularFileStream> stream (new RegularFileStream());
    stream->handle = handle;
    stream->size = size;
    if (error != nullptr)
        error->clear();
    return stream;
}

juce::File childOf (const juce::File& folder, const juce::String& relativePath)
{
    const auto base = folder.getFullPathName();

    // These texts have not passed splitPlainPath, so their encoding and length are checked here
    // before any character is looked at.
    if (base.isEmpty() || ! isOwnTextUtf8 (base) || ! isOwnTextUtf8 (relativePath)
        || std::strlen (relativePath.toRawUTF8()) > (size_t) maxPathTextBytes)
        return {};

    auto path = juce::File::addTrailingSeparator (base);
    bool any = false;

   #if JUCE_WINDOWS
    const char* separators = "/\\";
    const char* notInName = "/\\:";
   #else
    const char* separators = "/";   // a backslash is part of a name here
    const char* notInName = "/";
   #endif

    // One plain name, as a listing gives it: no parsing at all.
    if (relativePath.isNotEmpty() && relativePath != "." && relativePath != ".." && ! relativePath.containsAnyOf (notInName))
        return juce::File::createFileWithoutCheckingPath (path + relativePath);

    // A leading separator just gives an empty part: "/Pads//./Warm.wav" below "/lib" becomes
    // "/lib/Pads/Warm.wav" and not a path from the root.
    for (const auto& part : juce::StringArray::fromTokens (relativePath, separators, ""))
    {
        if (part.isEmpty() || part == ".")
            continue;

       #if JUCE_WINDOWS
        if (part.containsChar (':'))
            return {};
       #endif

        // One ".." anywhere refuses the whole name; "a/../b" is not folded to "b".
        if (part == "..")
            return {};

        // The base already ends in a separator, so the first part needs none. The same flag tells
        // at the end whether anything was named: "./" leaves it false and gives no file.
        if (any)
            path << juce::File::getSeparatorChar();
        path << part;
        any = true;
    }

    // A path made of the folder's own (already parsed) path and plain names needs no parsing.
    return any ? juce::File::createFileWithoutCheckingPath (path) : juce::File();
}

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest, juce::String* error)
{
    // Emptied first, and filled only by the swap at the very end, so no failure leaves old or
    // partial content in dest.
    dest.reset();
    auto stream = openRegularFile (file, maxBytes, error);
    if (stream == nullptr)
        return false;

    const auto size = stream->getTotalLength();
    // An empty file is a success with dest left empty, not a refusal.
    if (size == 0)
        return true;

    juce::MemoryBlock data;
    try
    {
        // maxBytes limits the size but does not promise that so much memory is free; a failed
        // allocation becomes a refusal instead of an exception. The new bytes are not zeroed,
        // because the loop overwrites them before they are handed out.
        data.setSize ((size_t) size, false);
    }
    catch (const std::bad_alloc&)
    {
        setError (error, fileRefusal::tooLarge);
        return false;
    }

    // Read in pieces: the stream's read takes an int.
    juce::int64 done = 0;
    while (done < size)
    {
        // A piece is at most 2^30 bytes, which fits an int: a file of 2.5 * 2^30 bytes takes three
        // reads.
        const int piece = (int) std::min<juce::int64> (size - done, 1 << 30);
        const int got = stream->read (static_cast<char*> (data.getData()) + done, piece);
        if (got <= 0)
            break;
        done += got;
    }

    // Fewer bytes than the size at opening means a failed read or a file that shrank meanwhile;
    // the partial data is dropped.
    if (done != size)
    {
        setError (error, fileRefusal::unreadable);
        return false;
    }

    dest.swapWith (data);
    return true;
}

juce::String readRegularFileText (const juce::File& file, juce::int64 maxBytes, juce::String* error)
{
    juce::MemoryBlock data;
    // An empty file also ends here, with an empty error text. The error text is thus what tells an
    // empty file from a refused one.
    if (! readRegularFile (file, maxBytes, data, error) || data.isEmpty())
        return {};

    auto* text = static_cast<const char*> (data.getData());
    auto length = data.getSize();
    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        length -= 3;
    }
    // The cut comes before the UTF-8 check, so bytes after the first 0 are not judged. A mark
    // followed by "ab", a 0 byte and 0xff is 7 bytes long: 4 remain without the mark, 2 after the
    // cut, and "ab" is returned.
    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);
    if (! palix::platform::isOwnTextUtf8 (text, length))
    {
        if (error != nullptr)
            *error = fileRefusal::notText;
        return {};
    }
    return juce::String::fromUTF8 (text, (int) std::min<size_t> (length, (size_t) std::numeric_limits<int>::max()));
}
} // namespace palix::platform
