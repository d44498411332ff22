#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Opening files named by documents, patches, states and the user, the one place where the
// operating system is asked directly.
//
// A name from outside may point at something that is not a file: a FIFO (opening it waits for
// a writer for ever), a device (/dev/zero, /dev/urandom read without end), a directory, or on
// Windows a device path. Every reader of such names opens through here: the name is opened
// without waiting, links are resolved by the opening itself, and the opened handle (not the
// name, which may change meanwhile) must be a regular file. Reads are capped at the caller's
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
} // namespace fileRefusal

// True for a path that names a network share or a device namespace (Windows "\\server\...",
// "\\?\...", "\\.\..."; the same written with '/').
bool isNetworkOrDevicePath (const juce::String& path);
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
// refusal's text in *error. Never waits for a FIFO, a device or a share to answer. Any thread
// but the audio thread.
std::unique_ptr<RegularFileStream> openRegularFile (const juce::File& file, juce::int64 maxBytes,
                                                    juce::String* error = nullptr);

// The file that a relative name from a listing, a document or the user names below folder,
// joined as text. The framework's getChildFile reads a leading '~' as a home folder and a leading
// separator as an absolute path; here "~old/Pad.varn" is a folder "~old" like any other. The
// parts are separated by '/' (and on Windows '\'); empty parts and "." are skipped. No file when
// the folder's path is empty, when nothing is left, or when a part is ".." (or, on Windows, holds
// a ':', which would name a drive or a stream). Callers that must stay inside the folder still
// check the result (resolveInsideRoot).
juce::File childOf (const juce::File& folder, const juce::String& relativePath);

// Reads a whole regular file of at most maxBytes into dest (replacing its content); false with
// the refusal's text otherwise (dest then empty).
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest,
                      juce::String* error = nullptr);

// The same as text (UTF-8; a byte order mark is dropped); empty when refused.
juce::String readRegularFileText (const juce::File& file, juce::int64 maxBytes, juce::String* error = nullptr);
} // namespace palix::platform
