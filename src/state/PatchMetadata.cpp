#include "state/PatchMetadata.h"

#include "platform/FileAccess.h"
#include "state/JsonGuard.h"
#include "state/Migration.h"
#include "state/PatchFile.h"
#include "state/TextScan.h"

#include <array>
#include <cstring>

namespace palix
{
namespace
{
using textscan::isSpace;

constexpr std::array<const char*, 4> keptKeys { "name", "category", "tags", "author" };
constexpr size_t maxKeyBytes = 64;   // a longer key is none of the kept ones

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
// byte order mark before the first byte is dropped.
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
            first = false;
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
                  : step == Step::tooLarge ? patchLoadReason::fileTooLarge
                                           : patchLoadReason::notJsonObject);
}

// Which kept key a member's key is (-1 for none). A key written with escapes is read as the
// parser reads it.
int keptKeyIndex (const juce::MemoryOutputStream& key, bool whole)
{
    if (! whole)
        return -1;

    const auto* raw = static_cast<const char*> (key.getData());
    const auto n = key.getDataSize();   // the quotes included
    juce::String text;

    if (std::memchr (raw, '\\', n) == nullptr)
        text = juce::String::fromUTF8 (raw + 1, (int) n - 2);
    else if (isValidUtf8 (raw, n))
        text = jsonguard::parse ("[" + juce::String::fromUTF8 (raw, (int) n) + "]", 2)[0].toString();

    for (size_t k = 0; k < keptKeys.size(); ++k)
        if (text == keptKeys[k])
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

    // The kept members, written again as one small object for the guard to parse.
    juce::MemoryOutputStream kept;
    kept.writeByte ('{');
    std::array<bool, keptKeys.size()> seen {};
    size_t seenCount = 0;
    bool firstKept = true;

    int c = bytes.nextNonSpace();

    if (c != '}')
    {
        for (;;)
        {
            if (c != '"')
                return refused (patchLoadReason::notJsonObject);

            juce::MemoryOutputStream key;
            Sink keySink { key, maxKeyBytes };
            bytes.take (&keySink);
            if (const auto s = bytes.string (&keySink); s != Step::ok)
                return refusedBy (s);

            if (bytes.nextNonSpace() != ':')
                return refused (patchLoadReason::notJsonObject);
            bytes.take (nullptr);

            const int k = keptKeyIndex (key, ! keySink.over);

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

                Sink valueSink { kept, maxPatchMetadataBytes };
                if (const auto s = bytes.value (&valueSink, maxPatchJsonDepth - 1); s != Step::ok)
                    return refusedBy (s);

                if (! seen[(size_t) k])
                {
                    seen[(size_t) k] = true;
                    ++seenCount;
                }
            }

            // The rest of the file is not needed once every kept member is in.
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

    if (! isValidUtf8 (text, kept.getDataSize()))
        return refused (patchLoadReason::notJsonObject);

    jsonguard::Problem problem = jsonguard::Problem::none;
    auto object = jsonguard::parse (juce::String::fromUTF8 (text, (int) kept.getDataSize()), maxPatchJsonDepth, &problem);

    if (problem == jsonguard::Problem::tooDeep)
        return refused (patchLoadReason::nestsTooDeeply);

    if (problem != jsonguard::Problem::none || object.getDynamicObject() == nullptr)
        return refused (patchLoadReason::notJsonObject);

    PatchMetadata result;
    result.object = object;
    return result;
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
