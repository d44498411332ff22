#include "state/PatchMetadata.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "state/JsonGuard.h"
#include "state/PatchFile.h"
#include "state/TextScan.h"

#include <array>
#include <cstring>
#include <set>
#include <string>

namespace palix
{
namespace
{
using textscan::isSpace;

constexpr std::array<const char*, 4> keptKeys { "name", "category", "tags", "author" };

enum class Step
{
    ok,
    malformed,
    tooDeep,
    tooLarge
};

// Where a kept value's bytes go, up to a limit.
struct Sink
{
    juce::MemoryOutputStream& out;
    size_t limit;
    bool over = false;

    void add (const char* bytes, size_t n)
    {
        if (over || out.getDataSize() + n > limit)
        {
            over = true;
            return;
        }
        out.write (bytes, n);
    }

    void add (char c) { add (&c, 1); }
};

// The stream's bytes, a block at a time. The text ends at the stream's end or at a 0 byte; a
// byte order mark before the first byte is dropped, as the whole reader drops it.
class Bytes
{
public:
    explicit Bytes (juce::InputStream& s) : in (s) {}

    int peek()
    {
        if (pos == len && ! fill())
            return -1;
        return (unsigned char) block[pos];
    }

    void take (Sink* sink)
    {
        if (sink != nullptr)
            sink->add (block[pos]);
        ++pos;
    }

    // The next byte that is not white space, not taken; -1 at the end. Skipped white space adds
    // one blank to the sink, so that two values it separated stay apart.
    int nextNonSpace (Sink* sink = nullptr)
    {
        bool skipped = false;

        for (;;)
        {
            const int c = peek();

            if (c < 0 || ! isSpace ((char) c))
            {
                if (skipped && sink != nullptr)
                    sink->add (' ');
                return c;
            }

            skipped = true;
            ++pos;
        }
    }

    // After a string's opening quote: up to and including its closing quote. A raw control
    // character ends it as malformed; an escape takes the byte after the backslash whatever it
    // is (the guard checks the escapes of what is kept).
    Step string (Sink* sink)
    {
        for (;;)
        {
            if (pos == len && ! fill())
                return Step::malformed;

            auto i = pos;
            while (i < len)
            {
                const auto c = (unsigned char) block[i];
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                ++i;
            }

            if (sink != nullptr)
                sink->add (block.data() + pos, i - pos);
            pos = i;

            if (pos == len)
                continue;

            const auto c = (unsigned char) block[pos];
            if (c < 0x20)
                return Step::malformed;

            take (sink);

            if (c == '"')
                return Step::ok;

            if (peek() < 0)
                return Step::malformed;
            take (sink);
        }
    }

    // One value, its nested objects and arrays counted against maxDepth (the value's own
    // object counts as one level, the file's object is one more).
    Step value (Sink* sink, int maxDepth)
    {
        std::array<char, 64> closers {};
        const int depthLimit = juce::jmin (maxDepth, (int) closers.size());
        int depth = 0;

        for (;;)
        {
            const int c = nextNonSpace (depth > 0 ? sink : nullptr);

            if (c < 0)
                return Step::malformed;

            if (c == '"')
            {
                take (sink);
                if (const auto s = string (sink); s != Step::ok)
                    return s;
            }
            else if (c == '{' || c == '[')
            {
                if (depth + 1 > depthLimit)
                    return Step::tooDeep;
                closers[(size_t) depth++] = c == '{' ? '}' : ']';
                take (sink);
                continue;
            }
            else if (c == '}' || c == ']')
            {
                if (depth == 0 || closers[(size_t) depth - 1] != (char) c)
                    return Step::malformed;
                --depth;
                take (sink);
            }
            else if (c == ',' || c == ':')
            {
                if (depth == 0)
                    return Step::malformed;
                take (sink);
                continue;
            }
            else
            {
                // A number, true, false or null: the bytes up to the next delimiter.
                for (int d = c; d >= 0 && ! isSpace ((char) d) && std::strchr (",:{}[]\"", d) == nullptr; d = peek())
                    take (sink);
            }

            if (sink != nullptr && sink->over)
                return Step::tooLarge;

            if (depth == 0)
                return Step::ok;
        }
    }

private:
    bool fill()
    {
        if (ended)
            return false;

        const int got = in.read (block.data(), (int) block.size());

        if (got <= 0)
        {
            ended = true;
            return false;
        }

        pos = 0;
        len = (size_t) got;

        if (first)
        {
            // A stream may hand over fewer bytes a read than asked for: the mark is looked for
            // in the text's first three bytes however they come.
            first = false;
            while (len < 3)
            {
                const int more = in.read (block.data() + len, (int) (block.size() - len));
                if (more <= 0)
                    break;
                len += (size_t) more;
            }
            if (len >= 3 && std::memcmp (block.data(), "\xef\xbb\xbf", 3) == 0)
                pos = 3;
        }

        if (const auto* zero = static_cast<const char*> (std::memchr (block.data() + pos, 0, len - pos)))
        {
            len = (size_t) (zero - block.data());
            ended = true;
        }

        return pos < len || fill();
    }

    juce::InputStream& in;
    std::array<char, 16384> block {};
    size_t pos = 0, len = 0;
    bool first = true, ended = false;
};

PatchMetadata refused (const char* reason)
{
    PatchMetadata result;
    result.error = reason;
    return result;
}

PatchMetadata refusedBy (Step step)
{
    return refused (step == Step::tooDeep    ? patchLoadReason::nestsTooDeeply
                  : step == Step::tooLarge ? patchLoadReason::metadataTooLarge
                                           : patchLoadReason::notJsonObject);
}

// A member's key as the parser reads it (escapes decoded), after the guard has passed it as a
// key; false when it refuses it.
bool readKey (const juce::MemoryOutputStream& raw, juce::String& key)
{
    // The key, its quotes included, as the only element of an array.
    std::string wrapped ("[");
    wrapped.append (static_cast<const char*> (raw.getData()), raw.getDataSize());
    wrapped += ']';

    if (jsonguard::scan (wrapped.data(), wrapped.size(), 1) != jsonguard::Problem::none)
        return false;

    const auto parsed = jsonguard::parse (juce::String::fromUTF8 (wrapped.data(), (int) wrapped.size()), 1);
    const auto* array = parsed.getArray();

    if (array == nullptr || array->size() != 1 || ! array->getReference (0).isString())
        return false;

    // The guard takes an empty string as a value, never as a key.
    key = array->getReference (0).toString();
    return key.isNotEmpty();
}

int keptKeyIndex (const juce::String& key)
{
    for (size_t k = 0; k < keptKeys.size(); ++k)
        if (key == keptKeys[k])
            return (int) k;

    return -1;
}
} // namespace

PatchMetadata readPatchMetadata (juce::InputStream& in)
{
    Bytes bytes (in);

    if (bytes.nextNonSpace() != '{')
        return refused (patchLoadReason::notJsonObject);
    bytes.take (nullptr);

    // The kept members, written again as one small object for the guard to parse, and every
    // key read so far: the keys and the kept values together stay within maxPatchMetadataBytes.
    juce::MemoryOutputStream kept;
    kept.writeByte ('{');
    size_t seenCount = 0, keyBytes = 0;
    bool firstKept = true;
    std::set<juce::String> keys;

    int c = bytes.nextNonSpace();

    if (c != '}')
    {
        for (;;)
        {
            if (c != '"')
                return refused (patchLoadReason::notJsonObject);

            // The whole key is read and checked: one the guard refuses, or one the object had
            // before, makes the file as little JSON as it is to the whole reader.
            juce::MemoryOutputStream rawKey;
            Sink keySink { rawKey, maxPatchMetadataBytes - juce::jmin (maxPatchMetadataBytes, keyBytes + kept.getDataSize()) };
            bytes.take (&keySink);
            if (const auto s = bytes.string (&keySink); s != Step::ok)
                return refusedBy (s);
            if (keySink.over)
                return refused (patchLoadReason::metadataTooLarge);
            keyBytes += rawKey.getDataSize();

            juce::String key;
            if (! readKey (rawKey, key) || ! keys.insert (key).second)
                return refused (patchLoadReason::notJsonObject);

            if (bytes.nextNonSpace() != ':')
                return refused (patchLoadReason::notJsonObject);
            bytes.take (nullptr);

            const int k = keptKeyIndex (key);

            if (k < 0)
            {
                if (const auto s = bytes.value (nullptr, maxPatchJsonDepth - 1); s != Step::ok)
                    return refusedBy (s);
            }
            else
            {
                if (! firstKept)
                    kept.writeByte (',');
                firstKept = false;
                kept << "\"" << keptKeys[(size_t) k] << "\":";

                Sink valueSink { kept, maxPatchMetadataBytes - juce::jmin (maxPatchMetadataBytes, keyBytes) };
                if (const auto s = bytes.value (&valueSink, maxPatchJsonDepth - 1); s != Step::ok)
                    return refusedBy (s);

                ++seenCount;
            }

            // The rest of the file is not needed once every kept member is in: the guard
            // allows no key twice, so none of them can come again.
            if (seenCount == keptKeys.size())
                break;

            c = bytes.nextNonSpace();

            if (c == '}')
                break;

            if (c != ',')
                return refused (patchLoadReason::notJsonObject);

            bytes.take (nullptr);
            c = bytes.nextNonSpace();
        }
    }

    kept.writeByte ('}');

    const auto* text = static_cast<const char*> (kept.getData());

    if (! platform::isOwnTextUtf8 (text, kept.getDataSize()))
        return refused (patchLoadReason::notJsonObject);

    jsonguard::Problem problem = jsonguard::Problem::none;
    auto object = jsonguard::parse (juce::String::fromUTF8 (text, (int) kept.getDataSize()), maxPatchJsonDepth, &problem);

    if (problem == jsonguard::Problem::tooDeep)
        return refused (patchLoadReason::nestsTooDeeply);

    if (problem == jsonguard::Problem::tooManyMembers)
        return refused (patchLoadReason::tooManyMembers);

    if (problem != jsonguard::Problem::none || object.getDynamicObject() == nullptr)
        return refused (patchLoadReason::notJsonObject);

    PatchMetadata result;
    result.object = object;
    return result;
}

bool metadataAgreesWithWholeRead (const void* data, size_t size)
{
    const auto whole = parsePatchJson (data, size);

    if (whole.error.isNotEmpty())
        return true;

    juce::MemoryInputStream in (data, size, false);
    const auto read = readPatchMetadata (in);
    auto* listed = read.object.getDynamicObject();
    auto* parsed = whole.object.getDynamicObject();

    if (read.error.isNotEmpty() || listed == nullptr || parsed == nullptr)
        return false;

    for (auto* key : keptKeys)
    {
        if (listed->hasProperty (key) != parsed->hasProperty (key))
            return false;

        // Both values come from the framework's parser: their JSON text is equal exactly when
        // they are.
        if (juce::JSON::toString (listed->getProperty (key), true) != juce::JSON::toString (parsed->getProperty (key), true))
            return false;
    }

    return true;
}

PatchMetadata readPatchMetadata (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return refused (patchLoadReason::fileMissing);

    // Only a regular local file is opened (never a FIFO, a device or a share), no larger than a
    // patch file may be.
    juce::String refusal;
    auto stream = platform::openRegularFile (file, maxPatchFileBytes, &refusal);

    if (stream == nullptr)
    {
        PatchMetadata result;
        result.error = refusal == platform::fileRefusal::tooLarge ? juce::String (patchLoadReason::fileTooLarge)
                     : refusal == platform::fileRefusal::missing  ? juce::String (patchLoadReason::fileMissing)
                                                                  : refusal;
        return result;
    }

    return readPatchMetadata (*stream);
}
} // namespace palix
