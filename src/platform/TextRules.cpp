/*
 * Walks bytes one UTF-8 sequence at a time, either to judge a whole text or to rebuild it with the
 * bad bytes replaced. One decoder, sequenceLength, serves both the strict rule and the looser one,
 * chosen by a flag, and its callers step on by the length it returns. isStateChunkUtf8 keeps a
 * walk of its own, because it accepts overlong forms that the decoder refuses. No state is kept
 * between calls.
 */
#include "platform/TextRules.h"

#include <cstring>

namespace palix::platform
{
namespace
{
    // The length of the sequence at b (of at most `available` bytes) when it is complete and in
    // the shortest form for its value, else 0 (also for a 0 byte). `standard` also refuses
    // surrogates, values above U+10FFFF and four-byte leads above F4.
    size_t sequenceLength (const juce::uint8* b, size_t available, bool standard) noexcept
    {
        const auto c = b[0];
        if (c < 0x80)
            return c != 0 ? 1 : 0;

        size_t n = 0;
        juce::uint32 lowest = 0, value = 0;
        // C0 and C1 are no leads here: two bytes from them spell only values below 0x80. Without
        // `standard`, leads up to FF keep four low bits, so the largest value is (0xF << 18) |
        // 0x3FFFF = 0x3FFFFF.
        if (c >= 0xc2 && c <= 0xdf)      { n = 1; lowest = 0x80;    value = c & 0x1fu; }
        else if (c >= 0xe0 && c <= 0xef) { n = 2; lowest = 0x800;   value = c & 0x0fu; }
        else if (c >= 0xf0 && (c <= 0xf4 || ! standard)) { n = 3; lowest = 0x10000; value = c & 0x0fu; }
        else return 0;

        // `available` counts the lead too, so n + 1 bytes are needed; tested before the loop reads
        // b[n].
        if (available <= n)
            return 0;

        for (size_t j = 1; j <= n; ++j)
        {
            const auto d = b[j];
            if ((d & 0xc0) != 0x80)
                return 0;
            value = (value << 6) | (d & 0x3fu);
        }

        // F0 82 82 AC gives 0x20AC, below 0x10000, and fails under both rules; ED A0 80 gives
        // 0xD800 and fails only under `standard`.
        if (value < lowest || (standard && (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))))
            return 0;
        return n + 1;
    }

    bool allSequencesWhole (const void* bytes, size_t length, bool standard) noexcept
    {
        const auto* b = static_cast<const juce::uint8*> (bytes);
        // Null passes only as an empty text.
        if (b == nullptr)
            return length == 0;

        for (size_t i = 0; i < length;)
        {
            const auto n = sequenceLength (b + i, length - i, standard);
            if (n == 0)
                return false;
            i += n;
        }
        return true;
    }

    template <typename Rule>
    bool onRawBytes (const juce::String& text, Rule rule) noexcept
    {
        // The pointer belongs to `text`, so the rule has to finish with it before this returns.
        const auto* raw = text.toRawUTF8();
        return rule (raw, std::strlen (raw));
    }
} // namespace

bool isOutsideTextUtf8 (const void* bytes, size_t length) noexcept { return allSequencesWhole (bytes, length, true); }
bool isOwnTextUtf8 (const void* bytes, size_t length) noexcept { return allSequencesWhole (bytes, length, false); }

bool isOutsideTextUtf8 (const juce::String& text) noexcept
{
    return onRawBytes (text, [] (const char* b, size_t n) { return isOutsideTextUtf8 (b, n); });
}

bool isOwnTextUtf8 (const juce::String& text) noexcept
{
    return onRawBytes (text, [] (const char* b, size_t n) { return isOwnTextUtf8 (b, n); });
}

bool isStateChunkUtf8 (const void* bytes, size_t length) noexcept
{
    const auto* b = static_cast<const juce::uint8*> (bytes);

    for (size_t i = 0; i < length;)
    {
        const auto c = b[i];
        // Only a 0 where a sequence would begin ends the check; one in place of a continuation
        // byte is refused below.
        if (c == 0)
            return true;

        size_t continuation = 0;
        if (c < 0x80)
            continuation = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            continuation = 1;
        else if (c >= 0xe0 && c <= 0xef)
            continuation = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            continuation = 3;
        else
            return false;

        // With length 7, an E2 at 5 needs bytes 6 and 7, and 5 + 2 >= 7 refuses it before b[7] is
        // read.
        if (continuation > 0 && i + continuation >= length)
            return false;

        for (size_t j = 1; j <= continuation; ++j)
            if ((b[i + j] & 0xc0) != 0x80)
                return false;

        i += continuation + 1;
    }
    return true;
}

juce::String outsideTextShown (const char* bytes, size_t length)
{
    if (bytes == nullptr)
        return {};
    // Cut here, since the loop would turn a 0 byte into U+FFFD.
    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, length)))
        length = static_cast<size_t> (zero - bytes);

    const auto* raw = reinterpret_cast<const juce::uint8*> (bytes);
    juce::MemoryOutputStream shown (length + 16);

    for (size_t i = 0; i < length;)
    {
        if (const auto n = sequenceLength (raw + i, length - i, true); n > 0)
        {
            shown.write (raw + i, n);
            i += n;
        }
        else
        {
            shown.write ("\xef\xbf\xbd", 3);   // U+FFFD
            // One byte only, so that a good character right after a broken sequence is kept: E2 82
            // 41 becomes two U+FFFD and "A".
            ++i;
        }
    }
    return juce::String::fromUTF8 (static_cast<const char*> (shown.getData()), static_cast<int> (shown.getDataSize()));
}

juce::String outsideTextShown (const juce::String& text)
{
    if (isOutsideTextUtf8 (text))
        return text;
    const auto* raw = text.toRawUTF8();
    return outsideTextShown (raw, std::strlen (raw));
}
} // namespace palix::platform
