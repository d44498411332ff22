// Choosing which 61 notes the on-screen keys show for the notes played.
#include "ui/keys/KeysRange.h"

#include <gtest/gtest.h>

namespace
{
varn::NoteSet notes (std::initializer_list<int> list)
{
    varn::NoteSet s {};
    for (const int n : list)
        varn::noteSetAdd (s, n);
    return s;
}
} // namespace

TEST (KeysRange, ChoosesTheNearestStartThatShowsTheNotes)
{
    struct Case
    {
        int current;
        varn::NoteSet a, b;
        int expected;
    };
    const Case cases[] = {
        { 36, notes ({ 30 }), {}, 24 },                   // nearest start showing 30
        { 36, notes ({ 30 }), notes ({ 80 }), 24 },       // and the recent 80 with it
        { 36, notes ({ 30 }), notes ({ 88 }), 24 },       // 30 and 88 do not fit: 30 alone
        { 12, notes ({ 90 }), {}, 36 },
        { 12, notes ({ 10, 100 }), {}, 0 },               // cannot show both: the lowest wins
        { 12, notes ({ 127 }), {}, 67 },
        { 30, notes ({ 40 }), {}, 24 },                   // a tie keeps the lower start
        { 48, {}, {}, 48 },                               // nothing to show
        { 60, notes ({ 0, 127 }), {}, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::chooseKeysStart (c.current, c.a, c.b), c.expected) << c.current << " " << varn::lowestNote (c.a);
}

TEST (KeysRange, NoteSetEnds)
{
    EXPECT_EQ (varn::lowestNote ({}), -1);
    EXPECT_EQ (varn::highestNote ({}), -1);
    const auto s = notes ({ 3, 64, 127 });
    EXPECT_EQ (varn::lowestNote (s), 3);
    EXPECT_EQ (varn::highestNote (s), 127);
    EXPECT_EQ (varn::noteSetCount (s), 3);
    EXPECT_EQ (varn::highestNote (notes ({ 5, 63 })), 63);
    EXPECT_EQ (varn::lowestNote (notes ({ 64 })), 64);
}
