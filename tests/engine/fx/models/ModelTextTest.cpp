/*
 * Checks the small readers on which the text forms of the models rest: whole numbers with limits,
 * decimal numbers, and fields between separators. None of them reports an error: unreadable input
 * gives 0 or an empty field, so a caller that must tell "missing" from "empty" has to count the
 * fields first.
 */
#include "engine/fx/models/ModelText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix::modeltext;

// The limits apply after reading, so unreadable text gives 0 only if the range contains it; "0"
// within 1 to 32 gives 1. Numbers with too many digits go to the limit on the side of their sign
// instead of wrapping round.
TEST (ModelText, Numbers)
{
    struct IntCase { const char* text; int32_t lo, hi, value; };
    const IntCase ints[] = {
        { "42", -100, 100, 42 }, { "  -7x", -100, 100, -7 }, { "+5", -100, 100, 5 }, { "abc", -100, 100, 0 },
        { "", -100, 100, 0 }, { "-", -100, 100, 0 }, { "3.9", -100, 100, 3 },
        { "99999999999999999999999", -100, 100, 100 }, { "-99999999999999999999999", -100, 100, -100 },
        { "0", 1, 32, 1 },
    };
    for (const auto& c : ints)
        EXPECT_EQ (readInt (c.text, c.lo, c.hi), c.value) << c.text;

    const double inf = std::numeric_limits<double>::infinity();
    struct NumberCase { const char* text; double value; };
    // Decimal numbers are not limited: too large gives infinity with its sign, too small gives 0.
    // Callers have to deal with infinity and NaN themselves.
    const NumberCase numbers[] = {
        { "0.25", 0.25 }, { " -1.5e2", -150.0 }, { "+0.5", 0.5 }, { "x1", 0.0 }, { "", 0.0 }, { "2.5abc", 2.5 },
        { "1e400", inf }, { "-1e400", -inf }, { "1e-400", 0.0 }, { "-1e-400", 0.0 },
        { "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000001", 0.0 },
    };
    for (const auto& c : numbers)
        EXPECT_EQ (readNumber (c.text), c.value) << c.text;

    EXPECT_TRUE (std::isnan (readNumber ("nan")));
    EXPECT_EQ (readNumber ("inf"), inf);
}

TEST (ModelText, Fields)
{
    EXPECT_EQ (countFields ("", ','), 1u);
    EXPECT_EQ (countFields ("a,,b", ','), 3u);
    EXPECT_EQ (fieldAt ("a,,b", ',', 2), "b");
    EXPECT_EQ (fieldAt ("a,,b", ',', 1), "");
    // An index past the end gives the same empty result as the empty field 1 above.
    EXPECT_EQ (fieldAt ("a,,b", ',', 7), "");

    // A separator at the end opens one more field, so "x|y|" yields x, y and an empty one.
    FieldSplitter split ("x|y|", '|');
    std::string_view f;
    int n = 0;
    while (split.next (f))
        ++n;
    EXPECT_EQ (n, 3);

    // Characters, not bytes, are counted when a text is cut.
    const auto text = juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9" "abc");
    // Each accented letter takes two bytes, so three characters are five bytes here and the whole
    // text is seven. The literals are split after the escape because a, b and c would otherwise be
    // read as further hex digits.
    EXPECT_EQ (viewOf (text, 3), std::string_view ("\xc3\xa9\xc3\xa9" "a"));
    EXPECT_EQ (viewOf (text, 100).size(), 7u);
}
