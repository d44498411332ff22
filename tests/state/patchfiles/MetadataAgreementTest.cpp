// The preset list reads only a patch file's first members; the load parses it whole. For every
// text the whole reader accepts they must agree on "name", "category", "tags" and "author":
// checked over generated patch texts (escaped and repeated keys, every kind of value in a kept
// member, members in any order) and over mutations of them and of files the writer wrote.
#include "state/PatchFile.h"
#include "state/PatchMetadata.h"
#include "state/StateChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace palix;

namespace
{
class PatchTextMaker
{
public:
    explicit PatchTextMaker (int seed) : rng (seed) {}

    std::string patch()
    {
        // The members in a random order, some of them twice (perhaps spelt with escapes).
        std::vector<std::string> keys;
        const int count = rng.nextInt (7);
        for (int i = 0; i < count; ++i)
            keys.push_back (key());
        repeated = ! keys.empty() && rng.nextInt (4) == 0;
        if (repeated)
            keys.insert (keys.begin() + rng.nextInt ((int) keys.size() + 1), keys[(size_t) rng.nextInt ((int) keys.size())]);

        std::string s = rng.nextInt (10) == 0 ? "\xef\xbb\xbf" : "";
        s += space() + "{";
        for (size_t i = 0; i < keys.size(); ++i)
            s += (i > 0 ? "," : "") + space() + "\"" + spelling (keys[i]) + "\"" + space() + ":" + space() + value (0) + space();
        s += "}" + space();
        if (rng.nextInt (20) == 0)
            s += std::string (1, '\0') + "garbage";
        return s;
    }

    bool repeated = false;   // the last patch has a key twice

    // A few bytes changed, added or taken away.
    std::string mutate (std::string s)
    {
        static const char specials[] = { '"', '\\', ',', ':', '{', '}', '[', ']', ' ', '\n', 'u', '0', 'e', '-', '.' };
        const int edits = 1 + rng.nextInt (3);
        for (int i = 0; i < edits && ! s.empty(); ++i)
        {
            const auto at = (size_t) rng.nextInt ((int) s.size());
            const char c = rng.nextInt (4) == 0 ? (char) rng.nextInt (256) : specials[rng.nextInt ((int) sizeof (specials))];
            switch (rng.nextInt (3))
            {
                case 0:  s[at] = c; break;
                case 1:  s.insert (at, 1, c); break;
                default: s.erase (at, 1); break;
            }
        }
        return s;
    }

    juce::Random rng;

private:
    std::string key()
    {
        static const char* pool[] = { "name", "category", "tags", "author", "version", "state", "Name", "nam", "names",
                                      "x", "tag", "file", "rel", "na/me", "\xc3\xa4" };
        return spelling (pool[rng.nextInt ((int) (sizeof (pool) / sizeof (pool[0])))]);
    }

    // The key as written: plain, or with some of its characters as escapes.
    std::string spelling (const std::string& plain)
    {
        if (rng.nextInt (3) != 0)
            return plain;
        std::string out;
        for (char c : plain)
        {
            if ((unsigned char) c < 0x80 && rng.nextBool())
                out += juce::String::formatted ("\\u%04x", (int) (unsigned char) c).toStdString();
            else if (c == '/' && rng.nextBool())
                out += "\\/";
            else
                out += c;
        }
        return out;
    }

    std::string space()
    {
        static const char* spaces[] = { "", "", " ", "\r\n  ", "\t", "\n" };
        return spaces[rng.nextInt ((int) (sizeof (spaces) / sizeof (spaces[0])))];
    }

    std::string string()
    {
        static const char* pieces[] = { "Pad", " ", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\u0041", "\\u00e9", "\\ud83d\\ude00",
                                        "\xf0\x9f\x98\x80", "\xc3\xa4", "\xed\xa0\x80", "\\u001f", "{", "[", ",", ":",
                                        "\"name\":" };
        std::string s = "\"";
        const int n = rng.nextInt (5);
        for (int i = 0; i < n; ++i)
        {
            const std::string piece = pieces[rng.nextInt ((int) (sizeof (pieces) / sizeof (pieces[0])))];
            s += piece == "\"name\":" ? "\\\"name\\\":" : piece;
        }
        return s + "\"";
    }

    std::string value (int depth)
    {
        static const char* scalars[] = { "0", "-1", "2.5", "1e3", "-0.125E-2", "123456789012345678", "1e9999", "true", "false",
                                         "null" };
        const int kind = depth > 3 ? rng.nextInt (3) : rng.nextInt (6);
        if (kind == 0)
            return string();
        if (kind <= 2)
            return scalars[rng.nextInt ((int) (sizeof (scalars) / sizeof (scalars[0])))];
        if (rng.nextInt (30) == 0)
            return std::string ((size_t) 30 + (size_t) rng.nextInt (5), '[') + std::string ((size_t) 34, ']');

        const bool object = kind == 5;
        std::string s = object ? "{" : "[";
        const int n = rng.nextInt (4);
        for (int i = 0; i < n; ++i)
        {
            s += (i > 0 ? "," : "") + space();
            if (object)
                s += "\"" + (rng.nextInt (4) == 0 ? std::string ("k") : key()) + "\":" + space();
            s += value (depth + 1);
        }
        return s + space() + (object ? "}" : "]");
    }
};

std::string hexOf (const std::string& s)
{
    return juce::String::toHexString (s.data(), (int) s.size()).toStdString();
}

TEST (MetadataAgreement, TheListingAndTheWholeParseAgreeOnEveryAcceptedText)
{
    PatchTextMaker maker (94);
    int accepted = 0, acceptedMutants = 0, repeatedKeys = 0;

    const auto check = [&] (const std::string& text, int& acceptedCount)
    {
        if (parsePatchJson (text.data(), text.size()).error.isEmpty())
            ++acceptedCount;
        return metadataAgreesWithWholeRead (text.data(), text.size());
    };

    for (int i = 0; i < 20000; ++i)
    {
        const auto text = maker.patch();
        ASSERT_TRUE (check (text, accepted)) << hexOf (text);
        if (maker.repeated)
            ++repeatedKeys;

        for (int m = 0; m < 2; ++m)
        {
            const auto mutant = maker.mutate (text);
            ASSERT_TRUE (check (mutant, acceptedMutants)) << hexOf (mutant);
        }
    }

    // Files as the writer writes them, with names of any characters, and their mutations.
    juce::XmlElement root ("PALIXState");
    juce::MemoryBlock chunk;
    writeStateChunk (root, chunk);
    for (int i = 0; i < 2000; ++i)
    {
        juce::String name;
        for (int c = maker.rng.nextInt (6); c > 0; --c)
            name += juce::String::charToString ((juce::juce_wchar) (maker.rng.nextBool() ? 1 + maker.rng.nextInt (0x7f)
                                                                                          : 1 + maker.rng.nextInt (0x3ffffe)));
        const auto text = patchFileText (name, name, { name, "warm" }, "User", chunk).toStdString();
        int written = 0;
        ASSERT_TRUE (check (text, written)) << hexOf (text);
        ASSERT_EQ (written, 1) << hexOf (text);
        const auto mutant = maker.mutate (text);
        ASSERT_TRUE (check (mutant, acceptedMutants)) << hexOf (mutant);
    }

    // The property holds over texts of every kind, not only refused ones.
    EXPECT_GT (accepted, 5000);
    EXPECT_GT (acceptedMutants, 2000);
    EXPECT_GT (repeatedKeys, 500);
}
} // namespace
