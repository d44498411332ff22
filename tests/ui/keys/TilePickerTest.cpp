// The tile grid and the root keyboard the note tools pick from: layout, hit areas, keys and
// the pick that arrives after the picker closed.
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/keys/TilePicker.h"

#include <gtest/gtest.h>

namespace
{
using varn::TilePicker;
using varn::test::makeMouseEvent;

std::vector<TilePicker::Tile> tiles (int n, int currentIndex = -1)
{
    std::vector<TilePicker::Tile> out;
    for (int i = 0; i < n; ++i)
        out.push_back ({ i + 1, "T" + juce::String (i), {}, {}, i != 2, i == currentIndex, i == 1 ? 77 : 0 });
    return out;
}

juce::KeyPress key (int code) { return juce::KeyPress (code); }
} // namespace

TEST (TilePicker, LaysOutSectionsRowsAndFooter)
{
    TilePicker picker ("T", { { "A", tiles (7), {} }, { {}, {}, {} }, { "C", {}, "none" } }, { { 5, "OK", true }, { 6, "NO", false } },
                       3, 60, 30, {});
    EXPECT_EQ (picker.getWidth(), 204);
    // 7 tiles in 3 rows: 22 + 12 + 104; an empty section without a header still takes 12 (+ 2).
    EXPECT_EQ (picker.getSectionLines(), (std::vector<int> { 22, 138, 152 }));
    const auto& cells = picker.getCells();
    ASSERT_EQ (cells.size(), 9u);
    EXPECT_EQ (cells[4].bounds(), juce::Rectangle<int> (72, 68, 60, 30));
    EXPECT_EQ (cells[7].bounds(), juce::Rectangle<int> (8, 182, 92, 20)); // (204 - 20) / 2 wide, after 12 + 14 + 2
    EXPECT_EQ (picker.getHeight(), 180 + 22 + 8);
}

TEST (TilePicker, PressesKeysAndCornerBoxes)
{
    std::vector<int> picked;
    TilePicker picker ("T", { { "A", tiles (4, 3), {} } }, { { 9, "OK", true } }, 2, 60, 30,
                       [&picked] (int id) { picked.push_back (id); });
    const auto pressAt = [&picker] (int x, int y)
    {
        picker.mouseDown (makeMouseEvent (picker, { { (float) x, (float) y }, juce::ModifierKeys::leftButtonModifier }));
    };
    pressAt (12, 40);  // tile 0, below the header line
    pressAt (124, 40); // the corner X of tile 1
    pressAt (82, 50);  // tile 1 elsewhere
    pressAt (12, 80);  // tile 2 is disabled
    EXPECT_EQ (picked, (std::vector<int> { 1, 77, 2 }));

    // The first arrow lands on the current tile; the right arrow stops at the last cell.
    EXPECT_FALSE (picker.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (picker.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (picker.getHover(), 3);
    picker.keyPressed (key (juce::KeyPress::rightKey));
    picker.keyPressed (key (juce::KeyPress::rightKey));
    EXPECT_EQ (picker.getHover(), 4);
    picker.keyPressed (key (juce::KeyPress::upKey));
    EXPECT_EQ (picker.getHover(), 2);
    EXPECT_TRUE (picker.keyPressed (key (juce::KeyPress::returnKey))); // disabled: consumed, no pick
    picker.keyPressed (key (juce::KeyPress::downKey));
    picker.keyPressed (key (juce::KeyPress::returnKey));
    EXPECT_EQ (picked.back(), 9);
    EXPECT_FALSE (picker.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST (KeyPicker, KeysUnderThePointerAndArrowKeys)
{
    EXPECT_EQ (varn::KeyPicker::keyAt ({ 36.0f, 40.0f }), 1);
    EXPECT_EQ (varn::KeyPicker::keyAt ({ 36.0f, 60.0f }), 2);
    EXPECT_EQ (varn::KeyPicker::keyAt ({ 203.0f, 77.0f }), 11);
    EXPECT_EQ (varn::KeyPicker::keyAt ({ 204.0f, 40.0f }), -1);
    EXPECT_EQ (varn::KeyPicker::keyAt ({ 20.0f, 78.0f }), -1);

    int picked = -1;
    varn::KeyPicker picker ("ROOT", 11, [&picked] (int k) { picked = k; });
    EXPECT_EQ (picker.getWidth(), 212);
    EXPECT_FALSE (picker.keyPressed (key (juce::KeyPress::returnKey)));
    picker.keyPressed (key (juce::KeyPress::rightKey));
    EXPECT_EQ (picker.getHover(), 0);
    picker.keyPressed (key (juce::KeyPress::leftKey));
    picker.keyPressed (key (juce::KeyPress::leftKey));
    EXPECT_EQ (picker.getHover(), 10);
    EXPECT_TRUE (picker.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (picked, 10);
    varn::test::writeGallery ("keys-rootpicker", "hover-asharp", picker, 2.0f, juce::Colour (0xff141212));
}
