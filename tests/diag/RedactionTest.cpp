#include "diag/Redaction.h"

#include <gtest/gtest.h>

#include <limits>

// What leaves the plug-in in a diagnostics event: texts stripped of user folders,
// addresses and identifiers; contexts cut down to harmless keys and plain values.
TEST (Redaction, RewritesPersonalParts)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    ASSERT_GE (home.length(), 2);

    struct Case
    {
        juce::String in, out;
    };
    const Case cases[] = {
        { "file " + home + "/Music/a.wav missing", "file ~/Music/a.wav missing" },
        { "/home/alice/Music/a.wav", "/home/~/Music/a.wav" },
        { "/Users/bob/x and /Users/carol", "/Users/~/x and /Users/~" },
        { "C:\\Users\\Bob\\Desktop\\x.varn", "C:\\Users\\~\\Desktop\\x.varn" },
        { "c://users/Bob Smith", "c://users/~ Smith" },            // stops at white space, case kept
        { "mail bob.smith@example.com now", "mail <email> now" },
        { "<a@b.org>", "<<email>>" },
        { "root@localhost stays", "root@localhost stays" },       // no dot and letters at the end
        { "a@b.c stays", "a@b.c stays" },                         // one letter is no domain ending
        { "key ABCD-1234-EFGH done", "key <code> done" },
        { "(9F3A-77B2-C0DE-1234)", "(<code>)" },
        { "_ABCD-1234-EFGH", "_ABCD-1234-EFGH" },                 // glued on the left
        { "ABCDEFGHIJKLMNOP-1234-EFGH", "ABCDEFGHIJKLMNOP-1234-EFGH" }, // a group too long to be a code
        { "ABCD-1234-EFGH_1", "ABCD-1234-EFGH_1" },               // glued on the right
        { "ABCD-1234 has two groups", "ABCD-1234 has two groups" },
        { "ABCD--1234-EFGH", "ABCD--1234-EFGH" },                 // groups joined by single dashes only
        { juce::String::repeatedString ("a", 31), juce::String::repeatedString ("a", 31) },
        { "id " + juce::String::repeatedString ("0f", 16), "id <hex>" },
        { "state rejected: not a readable state chunk", "state rejected: not a readable state chunk" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::diag::redactText (c.in, 500), c.out) << c.in;
}

TEST (Redaction, CutsToTheLengthInCharacters)
{
    const auto text = juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc rest");
    EXPECT_EQ (varn::diag::redactText (text, 2), juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6"));
    EXPECT_EQ (varn::diag::redactText ("short", 500), "short");
    EXPECT_EQ (varn::diag::redactText ("abc", 0), "");
    // The cut comes after the rewrite: a long address shrinks to its placeholder first.
    EXPECT_EQ (varn::diag::redactText ("somebody.with.a.long.name@example.com", 7), "<email>");
}

TEST (Redaction, ContextKeepsHarmlessKeysAndPlainValues)
{
    juce::NamedValueSet in;
    in.set ("bytes", 1234);
    in.set ("late_blocks", juce::int64 (25));
    in.set ("patchName", "Deep");        // "name"
    in.set ("lastUSERfolder", "x");      // "user" in capitals
    in.set ("IP", "10.0.0.1");
    in.set ("Strip", true);              // contains "ip" but is not "ip"
    in.set ("ratio", 0.5);
    in.set ("nan", std::numeric_limits<double>::quiet_NaN());
    in.set ("inf", std::numeric_limits<double>::infinity());
    in.set ("list", juce::Array<juce::var> { 1, 2 });
    in.set ("nothing", juce::var());
    in.set ("with space", 1);
    in.set (juce::String::repeatedString ("k", 33), 1);
    in.set ("note", "see bob@example.com");

    const auto out = varn::diag::sanitiseContext (in);
    auto* object = out.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& props = object->getProperties();

    juce::StringArray kept;
    for (const auto& p : props)
        kept.add (p.name.toString());
    EXPECT_EQ (kept.joinIntoString (","), "bytes,late_blocks,Strip,ratio,note");
    EXPECT_TRUE (props["bytes"].isInt());
    EXPECT_TRUE (props["Strip"].isBool());
    EXPECT_EQ (props["note"].toString(), "see <email>");

    // At most 16 are copied; refused ones do not count.
    juce::NamedValueSet many;
    many.set ("inf", std::numeric_limits<double>::infinity());
    for (int i = 0; i < 20; ++i)
        many.set ("k" + juce::String (i), i);
    const auto capped = varn::diag::sanitiseContext (many);
    ASSERT_NE (capped.getDynamicObject(), nullptr);
    EXPECT_EQ (capped.getDynamicObject()->getProperties().size(), 16);
    EXPECT_TRUE (capped.getDynamicObject()->hasProperty ("k15"));
    EXPECT_FALSE (capped.getDynamicObject()->hasProperty ("k16"));

    const auto empty = varn::diag::sanitiseContext ({});
    ASSERT_NE (empty.getDynamicObject(), nullptr);
    EXPECT_EQ (empty.getDynamicObject()->getProperties().size(), 0);
}
