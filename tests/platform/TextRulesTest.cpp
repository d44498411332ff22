#include "platform/TextRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The three rules side by side on the same bytes: what the state chunk's gate lets through, what
// the framework's own texts may hold, and what a text from outside must be.
namespace
{
using namespace palix::platform;

TEST (TextRules, EachRuleOnTheSameBytes)
{
    struct Case
    {
        std::vector<juce::uint8> bytes;
        bool stateChunk, own, outside;
    };
    const Case cases[] = {
        { { 'a', 'b' }, true, true, true },
        { {}, true, true, true },
        { { 0xc3, 0xa9 }, true, true, true },
        { { 0xf0, 0x9f, 0x8e, 0xb9 }, true, true, true },
        { { 0xc0, 0x80 }, false, false, false },            // overlong two-byte form
        { { 'a', 0xf8, 'b' }, false, false, false },
        { { 'B', 0xe2, 0x82 }, false, false, false },       // three-byte sequence cut by the end
        { { 0xe4, 0xb8 }, false, false, false },
        { { 0xc3, 'a' }, false, false, false },
        { { 'C', 'a', 'f', 0xe9 }, false, false, false },   // Latin-1
        { { 0xe0, 0x80, 0x80 }, true, false, false },       // overlong three-byte form
        { { 0xed, 0xa0, 0x80 }, true, true, false },        // a lone surrogate
        { { 0xf4, 0x90, 0x80, 0x80 }, true, true, false },  // above U+10FFFF
        { { 0xf5, 0x80, 0x80, 0x80 }, false, true, false }, // as the framework writes 0x140000
        { { 'a', 0, 0xff }, true, false, false },           // the gate ends at a 0 byte
    };

    for (const auto& c : cases)
    {
        const auto hex = juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (isStateChunkUtf8 (c.bytes.data(), c.bytes.size()), c.stateChunk) << hex;
        EXPECT_EQ (isOwnTextUtf8 (c.bytes.data(), c.bytes.size()), c.own) << hex;
        EXPECT_EQ (isOutsideTextUtf8 (c.bytes.data(), c.bytes.size()), c.outside) << hex;
    }
    EXPECT_TRUE (isOutsideTextUtf8 (nullptr, 0));
    EXPECT_FALSE (isOutsideTextUtf8 (nullptr, 1));
}

TEST (TextRules, OutsideTextShownKeepsWhatIsUtf8)
{
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const std::string fffd = "\xef\xbf\xbd";
    struct Case
    {
        std::string bytes;
        juce::String shown;
    };
    const Case cases[] = {
        { "Pad \xc3\xa9", u8 ("Pad \xc3\xa9") },
        { "Caf\xe9 \xc3\xa9", u8 (("Caf" + fffd + " \xc3\xa9").c_str()) },
        { "Bass\xe4\xb8", u8 (("Bass" + fffd + fffd).c_str()) },
        { "\xed\xa0\x80x", u8 ((fffd + fffd + fffd + "x").c_str()) },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (outsideTextShown (c.bytes.data(), c.bytes.size()), c.shown) << c.bytes;

    // A 0 byte ends the bytes.
    EXPECT_EQ (outsideTextShown ("ab\0cd", 5), "ab");
}
} // namespace
