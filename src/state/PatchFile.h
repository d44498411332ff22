#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The ".varn" patch file: one JSON object in UTF-8 without byte order mark, "\r\n" line ends,
// holding "name", "category", "tags", "author", "version" (2) and "state", the state chunk of a
// patch document in the memory-block base64 form. Version 1 files hold the state document itself
// as XML text in "state"; they are read, never written.
//
// Everything here works on files and memory only; the processor's part of a save or a load (writing
// and restoring the state, the undo step, the patch name, file and dirty flag) stays with the caller.
namespace palix
{
constexpr int patchFileVersion = 2;

// Bounds for a patch file that came from outside, checked before its JSON is parsed.
constexpr juce::int64 maxPatchFileBytes = (juce::int64) 256 << 20;   // embedded samples make files large
constexpr int maxPatchJsonDepth = 32;                                // a patch file nests 2 levels deep

// Reasons a load is refused. The report of a refusal is presetLoadMessage (reason).
namespace patchLoadReason
{
constexpr const char* fileMissing = "file missing";
constexpr const char* notJsonObject = "not a JSON object";
constexpr const char* noState = "no state";
constexpr const char* v1NotXml = "v1 state is not XML";
constexpr const char* notBase64 = "state is not base64";
constexpr const char* notOwnState = "not an VARN state";
constexpr const char* fileTooLarge = "file too large";
constexpr const char* nestsTooDeeply = "JSON nests too deeply";
constexpr const char* tooManyMembers = "JSON object has too many members";   // see jsonguard::maxObjectMembers
constexpr const char* metadataTooLarge = "metadata too large";   // see maxPatchMetadataBytes
constexpr const char* notRestored = "state not restored";   // the checks passed, the restore refused
} // namespace patchLoadReason

// "preset not loaded: " followed by the reason: the message of the "patch_load_failed" event.
juce::String presetLoadMessage (const juce::String& reason);

//==============================================================================
// The memory-block base64 form: the byte count in decimal, ".", then (8 × count + 5) / 6 characters
// of ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+", each encoding the next six
// bits of the data read as one bit stream from the lowest bit of the first byte. The same text as
// juce::MemoryBlock::toBase64Encoding.
juce::String encodeStateBase64 (const void* data, size_t size);
juce::String encodeStateBase64 (const juce::MemoryBlock& block);

// Decodes that form into dest. Refused (false, dest untouched) when there is no ".", when the text
// before it is not a plain decimal count, or when the characters after it (those of the table;
// others are skipped) are too few for the count. Nothing is allocated before these checks.
bool decodeStateBase64 (const juce::String& text, juce::MemoryBlock& dest);

//==============================================================================
// Checks JSON text before it is parsed, through the JSON guard (jsonguard::scan): empty when the
// text may be parsed, "JSON nests too deeply" beyond maxDepth, "JSON object has too many members"
// for an object beyond the guard's bound, else "not a JSON object".
juce::String checkJsonTextBounds (const char* text, size_t length, int maxDepth = maxPatchJsonDepth);

struct PatchJson
{
    juce::var object;     // the parsed object; void when refused
    juce::String error;   // a patchLoadReason text, empty when parsed
};

// Reads a patch file and parses its JSON: the file must exist as a file and hold bytes that
// parsePatchJson accepts. Used by the load and by the information cache.
PatchJson readPatchJson (const juce::File& file);

// Parses the bytes of a patch file: at most maxBytes (a byte order mark is skipped, a 0 byte ends
// the text) of JSON the guard accepts, an object whose metadata (the keys before and the values
// of "name", "category", "tags" and "author") the preset list's reader takes too, so a file that
// loads is also listed. Errors are patchLoadReason texts.
PatchJson parsePatchJson (const void* data, size_t size, juce::int64 maxBytes = maxPatchFileBytes);

// Why the reader would refuse these bytes, without parsing them (empty when it would take them):
// parsePatchJson's checks, for a save to test what it is about to write.
juce::String checkPatchFileText (const void* data, size_t size, juce::int64 maxBytes = maxPatchFileBytes);

//==============================================================================
struct PatchFileRead
{
    juce::var json;            // the parsed object; void when refused
    juce::MemoryBlock chunk;   // the state chunk, accepted by isOwnStateChunk
    juce::String patchName;    // the name the loaded sound takes
    int version = 0;           // the file's version as read (1 when absent)
    juce::String error;        // empty when accepted; else a patchLoadReason, or an exception's report
    bool fromException = false; // error is "patch file read: " + the exception's text

    bool ok() const noexcept { return error.isEmpty(); }
};

// Every check of a patch load that needs no processor, in order: the file exists ("file missing"),
// it is a bounded JSON object ("file too large", "JSON nests too deeply", "not a JSON object"),
// "state" is not empty ("no state"), version 1 state parses as XML ("v1 state is not XML") and is
// turned into a chunk, version 2 state decodes ("state is not base64"), and the chunk is this
// system's ("not an VARN state"). The patch name is "name" as text; without "name", defaultName,
// or the file name without extension when that is empty. A std::exception while reading and
// decoding is caught and reported with fromException set. Reads the file; changes nothing.
PatchFileRead readPatchFile (const juce::File& file, const juce::String& defaultName);

// What the processor does around a patch load, in the order the load calls it.
struct PatchLoadSteps
{
    // Captures the sound before as a snapshot and begins the undo transaction "Load preset".
    std::function<void()> begin;
    // Restores the chunk as a patch (inside an FX edit scope on the message thread); true only when
    // the sound was replaced. A refused restore must leave the sound as it was.
    std::function<bool (const juce::MemoryBlock& chunk)> restore;
    // After a refused restore: drops the snapshot and begins a new unnamed transaction, so the
    // "Load preset" name does not stick to the next edit.
    std::function<void()> abandon;
    // After a restore: resets the FX visuals overrides, sets the patch name and file together,
    // clears the dirty flag and records one whole-sound undo step from the snapshot.
    std::function<void (const juce::String& patchName, const juce::File& file)> finish;
    // A diagnostics event: kind "patch_load_failed" or "exception", and its message.
    std::function<void (const juce::String& kind, const juce::String& message)> report;
};

// A whole patch load: readPatchFile, then begin, restore and finish. A refusal by the checks calls
// nothing but report; a refusal by the restore calls abandon and report, so the patch name, file,
// dirty flag and undo history stay as they were. Returns the parsed object, void on failure.
juce::var loadPatchFile (const juce::File& file, const juce::String& defaultName, const PatchLoadSteps& steps);

//==============================================================================
// The file text before line ends are made "\r\n": the JSON object with the properties in order,
// "name" exactly as given, "version" 2, "state" the encoded chunk; JUCE's JSON writer, multi-line.
juce::String patchFileText (const juce::String& name, const juce::String& category,
                            const juce::StringArray& tags, const juce::String& author,
                            const juce::MemoryBlock& stateChunk);

// The file a save writes: the given file when its path is not empty, else patchFileFor (name).
juce::File patchSaveTarget (const juce::File& given, const juce::String& name);

struct PatchFileWrite
{
    juce::File file;            // the target (written when ok)
    juce::String error;         // empty when written
    bool fromException = false; // error is "patch file write: " + the exception's text: report it

    bool ok() const noexcept { return error.isEmpty(); }
};

// Writes a patch file: refused when the name, trimmed, is empty, and when the loader would refuse
// the file (larger than maxBytes, metadata beyond its bound, a state chunk the state reader does
// not take), with a text that says why; nothing on disk changes then. Otherwise creates the
// target's parent folders, writes the text as UTF-8 without byte order mark with "\r\n" line ends
// into a hidden temporary file beside the target and moves it over the target only when every
// byte was written, so a failed write never replaces a good file.
PatchFileWrite writePatchFile (const juce::File& target, const juce::String& name,
                               const juce::String& category, const juce::StringArray& tags,
                               const juce::String& author, const juce::MemoryBlock& stateChunk,
                               juce::int64 maxBytes = maxPatchFileBytes);
} // namespace palix
