#pragma once

#include <juce_core/juce_core.h>

// What the preset list and its search show of a patch file, read without reading the patch.
//
// A patch file may carry embedded samples in its state, hundreds of megabytes of text, while the
// list needs four short members. The reader walks the file's top-level object member by member
// from a capped stream and keeps only "name", "category", "tags" and "author"; every other value
// is stepped over without being held. It stops as soon as it has all four, which in a file this
// system wrote is before the state, so only the file's first few kilobytes are read. Every key it
// meets and the kept values pass the JSON guard like any other outside text, and since the guard
// allows no key twice in an object, no later member can change what it kept: for every file the
// whole reader (parsePatchJson) accepts, this reader gives the same four members.
//
// Stepping over a value checks its nesting and its strings but not the whole of its form, and
// whatever follows the four members is not looked at: a file damaged after them is listed and
// refused when it is loaded.
namespace palix
{
// Bytes of the keys read and the four kept values together; a file whose metadata is larger is
// refused with patchLoadReason::metadataTooLarge, by this reader and by the load.
constexpr size_t maxPatchMetadataBytes = 64 * 1024;

struct PatchMetadata
{
    juce::var object;     // an object holding those of the four members the file has; void when refused
    juce::String error;   // a patchLoadReason text, empty when read
};

// Reads the metadata of a patch file (a regular file of at most maxPatchFileBytes).
PatchMetadata readPatchMetadata (const juce::File& file);

// The same from bytes in memory (the file's whole content or any first part of it).
PatchMetadata readPatchMetadata (juce::InputStream& in);

// False only when the whole reader accepts the bytes as a patch file and this reader refuses them
// or gives other "name", "category", "tags" or "author" members (present or not, and their values)
// than the whole parse: the listing and the load disagree about the patch. For tests and fuzzing.
bool metadataAgreesWithWholeRead (const void* data, size_t size);
} // namespace palix
