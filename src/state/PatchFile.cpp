/*
 * Reads and writes patch files: JSON objects whose "state" member holds a sound as base64 text, or
 * as XML text when the version is below the current one. Reading takes bounded bytes through text,
 * JSON and metadata checks to a decoded chunk, which must pass a last test before the caller's
 * restore step sees it. Writing builds the whole file in memory and applies the same size,
 * structure and metadata limits before a file is created. Failures travel back as a reason string
 * in the result, and the wording for the user is added near the end of the path.
 */
#include "state/PatchFile.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "state/JsonGuard.h"
#include "state/PatchMetadata.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"
#include "state/TextScan.h"
#include "state/XmlGuard.h"

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace palix
{
namespace
{
// A character's position is its 6-bit value: '.' is 0, 'A' is 1 and '+' is 63. The order differs
// from standard base64, so common base64 tools cannot read this text, and changing it would make
// saved states unreadable.
const char* const base64Table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Value of each byte in the table, -1 for bytes outside it.
const std::array<int, 256>& base64Values()
{
    // Built once on first use; the language makes the initialisation of a local static
    // thread-safe, and the table is only read afterwards.
    static const auto table = []
    {
        std::array<int, 256> t;
        t.fill (-1);

        for (int i = 0; i < 64; ++i)
            t[(size_t) (juce::uint8) base64Table[i]] = i;

        return t;
    }();

    return table;
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// The file's "version" as an integer: truncated towards zero, clamped to the int range, 0 for NaN.
int versionFrom (const juce::var& value)
{
    auto d = static_cast<double> (value);

    // NaN is caught before the clamp because it compares false with both limits and would pass
    // through.
    if (std::isnan (d))
        return 0;

    // Converting a double outside the int range is undefined, so the clamp has to precede the
    // cast: 1e20 becomes the largest int, and 2.9 becomes 2.
    d = juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    return (int) d;
}

// Version 1 state: the document itself as XML text, through the XML guard, turned into a chunk.
bool chunkFromXmlText (const juce::String& text, juce::MemoryBlock& chunk)
{
    auto parsed = xmlguard::parse (text);

    // On a refusal the chunk is left untouched.
    if (parsed.xml == nullptr)
        return false;

    writeStateChunk (*parsed.xml, chunk);
    return true;
}
} // namespace

juce::String presetLoadMessage (const juce::String& reason)
{
    return "preset not loaded: " + reason;
}

//==============================================================================
juce::String encodeStateBase64 (const void* data, size_t size)
{
    auto* bytes = static_cast<const juce::uint8*> (data);
    // Bits divided by 6, rounded up: 3 bytes give 29 / 6 = 4 characters, 1 byte gives 13 / 6 = 2.
    const size_t numChars = (size * 8 + 5) / 6;

    // The byte count goes in front of the dot because the characters alone do not fix it: the last
    // one may carry padding bits.
    juce::String count ((juce::uint64) size);
    std::string out;
    out.reserve ((size_t) count.length() + 1 + numChars);
    out += count.toStdString();
    out += '.';

    // Bits are consumed lowest first. The single byte 0x01 yields value 1 ('A'), then value 0
    // ('.') from the two bits left, so the whole text is "1.A.".
    juce::uint32 bits = 0;
    int numBits = 0;
    size_t next = 0;

    for (size_t i = 0; i < numChars; ++i)
    {
        // One byte per pass is enough, since it adds 8 bits and a character takes only 6. With at
        // most 5 bits left over, the buffer never holds more than 13.
        if (numBits < 6 && next < size)
        {
            bits |= (juce::uint32) bytes[next++] << numBits;
            numBits += 8;
        }

        out += base64Table[bits & 63];
        bits >>= 6;
        numBits -= 6;   // goes below 0 only for the last character, whose missing bits are 0
    }

    return juce::String (out);
}

juce::String encodeStateBase64 (const juce::MemoryBlock& block)
{
    return encodeStateBase64 (block.getData(), block.getSize());
}

// Reverses encodeStateBase64. The destination changes only on success, because decoding goes into
// a separate block that is swapped in at the end.
bool decodeStateBase64 (const juce::String& text, juce::MemoryBlock& dest)
{
    auto* s = text.toRawUTF8();
    const size_t length = text.getNumBytesAsUTF8();
    // The first dot is the separator; later ones are ordinary characters of value 0.
    auto* dot = static_cast<const char*> (std::memchr (s, '.', length));

    if (dot == nullptr)
        return false;

    // The count: 1 to 10 decimal digits and nothing else.
    const auto countLength = (size_t) (dot - s);

    // Ten digits keep the count below 10^10, so neither the sum below nor the multiplication by 8
    // can overflow 64 bits.
    if (countLength == 0 || countLength > 10)
        return false;

    juce::uint64 count = 0;

    for (auto* p = s; p < dot; ++p)
    {
        if (! isDigit (*p))
            return false;

        count = count * 10 + (juce::uint64) (*p - '0');
    }

    // The characters must cover the stated bytes before anything is allocated for them.
    const auto& values = base64Values();
    const auto* body = reinterpret_cast<const juce::uint8*> (dot + 1);
    const size_t bodyLength = length - countLength - 1;
    const juce::uint64 needed = (count * 8 + 5) / 6;

    // A quick test on length alone, before the characters are examined one by one. It also means
    // the count is smaller than the body, so it fits a size_t.
    if (needed > bodyLength)
        return false;

    juce::uint64 available = 0;

    // Bytes outside the table, such as line breaks, do not count towards the total, just as the
    // decoding loop skips them. Counting stops once enough are found, so surplus characters at the
    // end are accepted.
    for (size_t i = 0; i < bodyLength && available < needed; ++i)
        if (values[body[i]] >= 0)
            ++available;

    if (available < needed)
        return false;

    // The block starts uninitialised; the count made above guarantees that the loop fills every
    // byte of it.
    juce::MemoryBlock decoded ((size_t) count, false);
    auto* out = static_cast<juce::uint8*> (decoded.getData());
    size_t written = 0;
    juce::uint32 bits = 0;
    int numBits = 0;

    for (size_t i = 0; i < bodyLength && written < count; ++i)
    {
        auto v = values[body[i]];

        if (v < 0)
            continue;

        bits |= (juce::uint32) v << numBits;
        numBits += 6;

        // At most 7 bits stay behind between characters, so adding 6 completes one byte at most.
        // For "1.A.", 'A' leaves 6 bits, '.' makes them 12, and the low 8 give back 0x01.
        while (numBits >= 8 && written < count)
        {
            out[written++] = (juce::uint8) (bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }

    jassert (written == count);
    dest.swapWith (decoded);
    return true;
}

//==============================================================================
juce::String checkJsonTextBounds (const char* text, size_t length, int maxDepth)
{
    // An empty string means the text passed. Malformed text leaves the switch and shares the
    // reason given to text that is no object.
    switch (jsonguard::scan (text, length, maxDepth))
    {
        case jsonguard::Problem::none:     return {};
        case jsonguard::Problem::tooDeep:  return patchLoadReason::nestsTooDeeply;
        case jsonguard::Problem::tooManyMembers: return patchLoadReason::tooManyMembers;
        case jsonguard::Problem::malformed: break;
    }
    return patchLoadReason::notJsonObject;
}

namespace
{
// The text of a patch file's bytes as the framework reads text: a byte order mark dropped, the
// text ended at the first 0 byte.
void trimPatchText (const char*& text, size_t& length)
{
    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        // Only the caller's view moves; the bytes themselves are neither copied nor changed.
        text += 3;
        length -= 3;
    }

    // The length can drop to 0 here, so callers must test for empty text after trimming, not just
    // before.
    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);
}

// The preset list's reader over the same bytes: what it refuses for its bound, the load refuses
// too, so that every file that loads is listed.
bool metadataFits (const char* text, size_t length)
{
    // The stream reads the caller's bytes in place (false means no copy), so they must outlive it.
    juce::MemoryInputStream in (text, length, false);
    // Only the metadata bound counts here; other errors from the metadata reader are deliberately
    // let through as a fit.
    return readPatchMetadata (in).error != patchLoadReason::metadataTooLarge;
}
} // namespace

PatchJson parsePatchJson (const void* data, size_t size, juce::int64 maxBytes)
{
    PatchJson result;

    // The framework's strings count their bytes in an int.
    if ((juce::uint64) size > (juce::uint64) juce::jmax<juce::int64> (0, maxBytes)
        || size > (size_t) std::numeric_limits<int>::max())
    {
        result.error = patchLoadReason::fileTooLarge;
        return result;
    }

    auto* text = static_cast<const char*> (data);
    // A null pointer is treated as empty text, whatever size was passed.
    size_t length = text != nullptr ? size : 0;

    if (length > 0)
        trimPatchText (text, length);

    if (length == 0 || ! platform::isOwnTextUtf8 (text, length))
    {
        result.error = patchLoadReason::notJsonObject;
        return result;
    }

    // Scanned as the parser will read it: the framework's own UTF-8 conversion first.
    jsonguard::Problem problem = jsonguard::Problem::none;
    const auto parsed = jsonguard::parse (juce::String::fromUTF8 (text, (int) length), maxPatchJsonDepth, &problem);

    // The two limits keep their own reasons; every other parse problem falls into the general one
    // below.
    if (problem == jsonguard::Problem::tooDeep || problem == jsonguard::Problem::tooManyMembers)
    {
        result.error = problem == jsonguard::Problem::tooDeep ? patchLoadReason::nestsTooDeeply : patchLoadReason::tooManyMembers;
        return result;
    }

    // Valid JSON that is an array or a bare value is refused here too. Callers rely on this and
    // use the object pointer without a null test when the error is empty.
    if (problem != jsonguard::Problem::none || ! parsed.isObject() || parsed.getDynamicObject() == nullptr)
    {
        result.error = patchLoadReason::notJsonObject;
        return result;
    }

    if (! metadataFits (text, length))
    {
        result.error = patchLoadReason::metadataTooLarge;
        return result;
    }

    result.object = parsed;
    return result;
}

// The save path's counterpart to parsePatchJson: it scans the text for the limits without building
// the JSON values. An empty result means no objection.
juce::String checkPatchFileText (const void* data, size_t size, juce::int64 maxBytes)
{
    if ((juce::uint64) size > (juce::uint64) juce::jmax<juce::int64> (0, maxBytes))
        return patchLoadReason::fileTooLarge;

    auto* text = static_cast<const char*> (data);
    size_t length = text != nullptr ? size : 0;

    if (length > 0)
        trimPatchText (text, length);

    // The guard takes an array too; the reader wants an object.
    size_t first = 0;
    // Leading white space is legal JSON, so the first character that is not a space decides
    // whether the text opens an object.
    while (first < length && textscan::isSpace (text[first]))
        ++first;

    if (first == length || text[first] != '{')
        return patchLoadReason::notJsonObject;

    if (const auto bounds = checkJsonTextBounds (text, length); bounds.isNotEmpty())
        return bounds;

    if (! metadataFits (text, length))
        return patchLoadReason::metadataTooLarge;

    return {};
}

PatchJson readPatchJson (const juce::File& file)
{
    PatchJson result;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        result.error = patchLoadReason::fileMissing;
        return result;
    }

    // Only a regular local file is opened (never a FIFO, a device or a share), and at most the
    // largest patch file is read.
    juce::MemoryBlock data;
    juce::String refusal;

    if (! platform::readRegularFile (file, maxPatchFileBytes, data, &refusal))
    {
        // Two of the platform's refusals are put into the patch reader's wording; the others are
        // passed on as they are.
        result.error = refusal == platform::fileRefusal::tooLarge ? juce::String (patchLoadReason::fileTooLarge)
                     : refusal == platform::fileRefusal::missing  ? juce::String (patchLoadReason::fileMissing)
                                                                  : refusal;
        return result;
    }

    return parsePatchJson (data.getData(), data.getSize());
}

//==============================================================================
PatchFileRead readPatchFile (const juce::File& file, const juce::String& defaultName)
{
    PatchFileRead result;

    const auto refuse = [&result] (const juce::String& reason, bool fromException = false)
    {
        // The whole result is reset first, so a version or chunk filled in before the failure
        // never leaves together with an error.
        result = {};
        result.error = reason;
        result.fromException = fromException;
        return std::move (result);
    };

    try
    {
        auto parsed = readPatchJson (file);

        if (parsed.error.isNotEmpty())
            return refuse (parsed.error);

        // A borrowed pointer: the object lives as long as the parsed value holds it. It cannot be
        // null once the error is known to be empty.
        auto* object = parsed.object.getDynamicObject();
        const auto stateText = object->getProperty ("state").toString();
        // A file without a version counts as version 1, so its state is read as XML.
        result.version = object->hasProperty ("version") ? versionFrom (object->getProperty ("version")) : 1;

        if (stateText.isEmpty())
            return refuse (patchLoadReason::noState);

        // Versions below the current one, including 0 and negative numbers, take the XML path. The
        // current version and higher numbers are decoded as base64.
        if (result.version < patchFileVersion)
        {
            if (! chunkFromXmlText (stateText, result.chunk))
                return refuse (patchLoadReason::v1NotXml);
        }
        else if (! decodeStateBase64 (stateText, result.chunk))
        {
            return refuse (patchLoadReason::notBase64);
        }

        // Both paths meet here, so a chunk made from XML has to pass the same test as a decoded
        // one.
        if (! isOwnStateChunk (result.chunk.getData(), result.chunk.getSize()))
            return refuse (patchLoadReason::notOwnState);

        // A "name" member wins even when it is empty; the default name and then the file name
        // serve only when the member is absent.
        if (object->hasProperty ("name"))
            result.patchName = object->getProperty ("name").toString();
        else
            result.patchName = defaultName.isNotEmpty() ? defaultName : file.getFileNameWithoutExtension();

        result.json = parsed.object;
        return result;
    }
    catch (const std::exception& e)
    {
        return refuse ("patch file read: " + juce::String (e.what()), true);
    }
}

// Runs the caller's steps around a read. A file that cannot be read is reported before "begin", so
// no step needs undoing; after "begin", exactly one of "abandon" (if set) or "finish" (if set)
// follows when restoring returns. A void result means failure.
juce::var loadPatchFile (const juce::File& file, const juce::String& defaultName, const PatchLoadSteps& steps)
{
    const auto fail = [&steps] (const juce::String& kind, const juce::String& message)
    {
        if (steps.report)
            steps.report (kind, message);

        return juce::var();
    };

    auto read = readPatchFile (file, defaultName);

    // An exception's text is reported under its own kind and without the "preset not loaded"
    // prefix.
    if (! read.ok())
        return fail (read.fromException ? "exception" : "patch_load_failed",
                     read.fromException ? read.error : presetLoadMessage (read.error));

    if (steps.begin)
        steps.begin();

    // A missing restore step counts as a failed one, since nothing would have taken the chunk.
    if (! steps.restore || ! steps.restore (read.chunk))
    {
        if (steps.abandon)
            steps.abandon();

        return fail ("patch_load_failed", presetLoadMessage (patchLoadReason::notRestored));
    }

    if (steps.finish)
        steps.finish (read.patchName, file);

    return read.json;
}

//==============================================================================
juce::String patchFileText (const juce::String& name, const juce::String& category,
                            const juce::StringArray& tags, const juce::String& author,
                            const juce::MemoryBlock& stateChunk)
{
    juce::Array<juce::var> tagList;

    for (auto& tag : tags)
        tagList.add (tag);

    auto* object = new juce::DynamicObject();
    // The var takes shared ownership of the new object, so it is released with the last reference
    // and needs no delete.
    juce::var root (object);
    object->setProperty ("name", name);
    object->setProperty ("category", category);
    object->setProperty ("tags", tagList);
    object->setProperty ("author", author);
    // The version must agree with the state's encoding: the reader compares it with this same
    // constant to choose base64 over XML.
    object->setProperty ("version", patchFileVersion);
    object->setProperty ("state", encodeStateBase64 (stateChunk));

    return juce::JSON::toString (root);
}

namespace
{
// What the user reads when a save would write a file its own reader refuses.
juce::String unloadableSaveText (const juce::String& reason, size_t bytes, juce::int64 maxBytes)
{
    // The size shown is that of the finished text, which is larger than the sound itself: base64
    // turns 3 bytes into 4 characters.
    if (reason == patchLoadReason::fileTooLarge)
        return "at " + juce::File::descriptionOfSizeInBytes ((juce::int64) bytes) + " it would be larger than the "
               + juce::File::descriptionOfSizeInBytes (maxBytes) + " a preset file may hold (embedded samples take the most room)";

    if (reason == patchLoadReason::metadataTooLarge)
        return "its name, category, tags and author take more than the "
               + juce::File::descriptionOfSizeInBytes ((juce::int64) maxPatchMetadataBytes) + " a preset file may hold";

    return "it would not load back (" + reason + ")";
}
} // namespace

juce::File patchSaveTarget (const juce::File& given, const juce::String& name)
{
    // An explicit target wins; the name decides the path only when none was given.
    return given.getFullPathName().isNotEmpty() ? given : patchFileFor (name);
}

PatchFileWrite writePatchFile (const juce::File& target, const juce::String& name,
                               const juce::String& category, const juce::StringArray& tags,
                               const juce::String& author, const juce::MemoryBlock& stateChunk,
                               juce::int64 maxBytes)
{
    PatchFileWrite result;

    // A name of nothing but spaces is refused, but an accepted name is stored untrimmed.
    if (name.trim().isEmpty())
    {
        result.error = "empty name";
        return result;
    }

    try
    {
        // Set before the checks, so a later refusal still tells the caller which file was meant.
        result.file = patchSaveTarget (target, name);

        // What is saved must load: the sound's document as the state reader takes it, and the
        // file as the patch reader takes it. A refusal leaves the disk as it was.
        if (const auto chunkError = checkStateChunk (stateChunk.getData(), stateChunk.getSize()); chunkError.isNotEmpty())
        {
            result.error = "its sound would not load back (" + chunkError + ")";
            return result;
        }

        juce::MemoryOutputStream bytes;
        // UTF-8 without a byte order mark, with CRLF line ends. Rendering to memory first lets the
        // limits apply to the exact bytes that will be written.
        bytes.writeText (patchFileText (name, category, tags, author, stateChunk), false, false, "\r\n");

        if (const auto refusal = checkPatchFileText (bytes.getData(), bytes.getDataSize(), maxBytes); refusal.isNotEmpty())
        {
            result.error = unloadableSaveText (refusal, bytes.getDataSize(), maxBytes);
            return result;
        }

        // The folder is created only now that the content has been accepted; one that already
        // exists counts as success.
        if (result.file.getFullPathName().isEmpty() || result.file.getParentDirectory().createDirectory().failed())
        {
            result.error = "folder not created";
            return result;
        }

        // The temporary file sits beside the target, so the final replacement stays on one volume.
        // Its destructor removes it if it is still there.
        juce::TemporaryFile temp (result.file, juce::TemporaryFile::useHiddenFile);
        bool written = false;

        {
            // The inner scope closes the stream before the size is read and the file is moved over
            // the target.
            juce::FileOutputStream out (temp.getFile());
            written = out.openedOk() && out.write (bytes.getData(), bytes.getDataSize());
            // Written bytes may still be buffered, so the status is asked for after the flush.
            out.flush();
            written = written && out.getStatus().wasOk();
        }

        // The target is replaced only by a complete file: a short write at the final flush is not
        // reported by the stream, so the size on disk decides.
        written = written && temp.getFile().getSize() == (juce::int64) bytes.getDataSize();

        // When the write fell short, the replacement is not attempted and an existing target keeps
        // its old content.
        if (! written || ! temp.overwriteTargetFileWithTemporary())
            result.error = "file not written";
    }
    catch (const std::exception& e)
    {
        result.error = "patch file write: " + juce::String (e.what());
        result.fromException = true;
    }

    return result;
}
} // namespace palix
