// The look-and-feel: colours, font answers, cursors, popup menus, tooltips, the value bubble,
// scroll bars and the corner resizer; the shared instance.
#include "ui/base/LookAndFeel.h"

#include "params/ParameterHelp.h"
#include "ui/base/DrawKit.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using varn::test::countChangedPixels;
using varn::test::paintToImage;

// Builds a left-alone single click for calling a component's mouse handlers directly. The position
// is relative to c, which is both the event's component and its originator; the press has the same
// place and time as the event, so no drag distance or hold time arises.
juce::MouseEvent mouseEventFor (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             now, at, now, 1, false);
}

// Compares red, green and blue separately and ignores alpha, so a caller that cares about
// transparency has to test it as countNear does.
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The area is in device pixels, so logical coordinates are doubled for pictures at scale 2. Pixels
// at or below minAlpha are skipped, because the colour of a faint edge pixel says little.
int countNear (const juce::Image& image, juce::Colour c, juce::Rectangle<int> area, int tolerance = 6, int minAlpha = 200)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > minAlpha && near (image.getPixelAt (x, y), c, tolerance);
    return n;
}

// Takes the separator from the code under test, so these tests hold whatever characters it
// consists of.
juce::String tipWithTitle (const juce::String& title, const juce::String& help)
{
    return title + varn::tipSeparator() + help;
}

// Each test gets a look-and-feel of its own, apart from the shared one that getShared installs as
// the default.
struct LookAndFeel : ::testing::Test
{
    varn::VarnLookAndFeel lnf;
};

TEST_F (LookAndFeel, Colours)
{
    struct Row
    {
        int id;
        juce::Colour colour;
    };
    // Two of the entries are the translucent orange ff5c00: alpha b2 is 178 of 255, about 70
    // percent, for the focused outline, and 59 is 89, about 35 percent, for the highlight.
    const Row rows[] {
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000) },
        { juce::PopupMenu::textColourId, varn::ink },
        { juce::PopupMenu::highlightedBackgroundColourId, varn::accent },
        { juce::PopupMenu::highlightedTextColourId, varn::onAccentText },
        { juce::ScrollBar::thumbColourId, varn::mutedText },
        { juce::ScrollBar::trackColourId, juce::Colour (0x00000000) },
        { juce::TooltipWindow::textColourId, varn::accentText },
        { juce::Slider::textBoxTextColourId, varn::ink },
        { juce::AlertWindow::backgroundColourId, varn::plate },
        { juce::AlertWindow::textColourId, varn::ink },
        { juce::AlertWindow::outlineColourId, varn::black },
        { juce::TextEditor::backgroundColourId, varn::glass },
        { juce::TextEditor::textColourId, varn::brightText },
        { juce::TextEditor::outlineColourId, varn::black },
        { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xb2ff5c00) },
        { juce::TextEditor::highlightColourId, juce::Colour (0x59ff5c00) },
        { juce::TextEditor::highlightedTextColourId, varn::brightText },
        { juce::CaretComponent::caretColourId, varn::accent },
    };
    // The comparison is on the whole ARGB value, so a wrong alpha fails too. The id is printed in
    // hex, the form in which JUCE declares colour ids.
    for (const auto& row : rows)
        EXPECT_EQ (lnf.findColour (row.id).getARGB(), row.colour.getARGB()) << std::hex << row.id;
    // The rest keep the base class's dark scheme.
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId),
               juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId));
}

TEST_F (LookAndFeel, FontAnswers)
{
    using varn::cachedFont;
    namespace kind = varn::fontKind;
    // The controls exist because the font queries take one as an argument; nothing here sets them
    // up or shows them.
    juce::TextButton button;
    juce::ComboBox combo;
    juce::Slider slider;
    EXPECT_EQ (lnf.getPopupMenuFont(), cachedFont (kind::tabular, 10, false, 0.04f));
    EXPECT_EQ (lnf.getComboBoxFont (combo), lnf.getPopupMenuFont());
    EXPECT_EQ (lnf.getSliderPopupFont (slider), cachedFont (kind::tabular, 10, true, 0.02f));
    EXPECT_EQ (lnf.getTextButtonFont (button, 24), cachedFont (kind::barlow, 9, true, 0.12f));
    EXPECT_EQ (lnf.getAlertWindowTitleFont(), cachedFont (kind::barlow, 11, true, 0.13f));
    EXPECT_EQ (lnf.getAlertWindowMessageFont(), cachedFont (kind::barlowRegular, 9, false, 0.02f));
    EXPECT_EQ (lnf.getAlertWindowFont(), cachedFont (kind::tabular, 9, false, 0.02f));
}

TEST_F (LookAndFeel, PlaceholderTypefacesAreTheEmbeddedOnes)
{
    // Returns the address of the typeface, so the checks ask for the very object the embedded font
    // functions hand out and not for one that merely looks alike.
    const auto typefaceFor = [this] (const juce::String& name, int style)
    {
        return lnf.getTypefaceForFont (juce::Font (juce::FontOptions (name, 12.0f, style))).get();
    };
    // These are JUCE's placeholder names for a kind of font, not families installed on the system,
    // so the look-and-feel has to decide what they stand for.
    const auto sans = juce::Font::getDefaultSansSerifFontName(), serif = juce::Font::getDefaultSerifFontName();
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    EXPECT_EQ (typefaceFor (sans, juce::Font::plain), varn::barlowTypeface (1).get());
    EXPECT_EQ (typefaceFor (sans, juce::Font::bold), varn::barlowTypeface (2).get());
    // There is no serif face among the answers: a serif request gets the same typeface as the sans
    // one.
    EXPECT_EQ (typefaceFor (serif, juce::Font::plain), varn::barlowTypeface (1).get());
    EXPECT_EQ (typefaceFor (mono, juce::Font::plain), varn::monoTypeface (false).get());
    EXPECT_EQ (typefaceFor (mono, juce::Font::bold), varn::monoTypeface (true).get());
    // A style name holding "bold" in any case counts as bold.
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (juce::FontOptions (sans, "ExtraBOLD", 12.0f))).get(),
               varn::barlowTypeface (2).get());
    // Any other name is the base class's business.
    EXPECT_FALSE (varn::isBarlowTypeface (typefaceFor ("No Such Family", juce::Font::plain)));
}

TEST_F (LookAndFeel, LabelFonts)
{
    juce::Label label;
    const auto barlow = varn::cachedFont (varn::fontKind::barlow, 12, true, 0.1f);
    label.setFont (barlow);
    // A font that already uses one of the known typefaces must come back unchanged, with its
    // height, weight and spacing.
    EXPECT_EQ (lnf.getLabelFont (label), barlow);
    const auto mono = varn::cachedFont (varn::fontKind::monoLike, 11, false, 0.0f);
    label.setFont (mono);
    EXPECT_EQ (lnf.getLabelFont (label), mono);

    // A font of another typeface is drawn in tabular Barlow at its height.
    label.setFont (juce::Font (juce::FontOptions ("No Such Family", 13.0f, juce::Font::plain)));
    // The height of 13 survives from the label's font, while the spacing of 0.02 comes from the
    // look-and-feel.
    EXPECT_EQ (lnf.getLabelFont (label), varn::cachedFont (varn::fontKind::tabular, 13.0f, false, 0.02f));
}

TEST_F (LookAndFeel, Cursors)
{
    // The parent is declared before its children, and scrollBar before inScrollBar, so that
    // children are destroyed first.
    juce::Component parent;
    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    juce::Slider dragSideways (juce::Slider::RotaryHorizontalDrag, juce::Slider::NoTextBox);
    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::TextButton button, disabledButton;
    juce::ComboBox combo;
    juce::ScrollBar scrollBar (true);
    juce::Component plain, typing, inScrollBar;
    // The list holds base pointers because the controls have different types. inScrollBar is left
    // out since it goes into the scroll bar, where it stands for the bar's inner parts.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &horizontal, &bar, &dragSideways, &rotary, &vertical, &button,
                                                                         &disabledButton, &combo, &scrollBar, &plain, &typing })
        parent.addAndMakeVisible (c);
    scrollBar.addAndMakeVisible (inScrollBar);
    disabledButton.setEnabled (false);
    // A component that chose its own cursor must keep it, which the last row of the table checks.
    typing.setMouseCursor (juce::MouseCursor::IBeamCursor);

    struct Row
    {
        juce::Component* component;
        juce::MouseCursor::StandardCursorType expected;
    };
    const Row rows[] {
        { &horizontal, juce::MouseCursor::LeftRightResizeCursor },
        { &bar, juce::MouseCursor::LeftRightResizeCursor },
        { &dragSideways, juce::MouseCursor::LeftRightResizeCursor },
        { &rotary, juce::MouseCursor::UpDownResizeCursor },
        { &vertical, juce::MouseCursor::UpDownResizeCursor },
        { &button, juce::MouseCursor::PointingHandCursor },
        { &disabledButton, juce::MouseCursor::NormalCursor },
        { &combo, juce::MouseCursor::PointingHandCursor },
        { &scrollBar, juce::MouseCursor::NormalCursor },
        { &inScrollBar, juce::MouseCursor::NormalCursor },
        { &plain, juce::MouseCursor::NormalCursor },
        { &typing, juce::MouseCursor::IBeamCursor },
    };
    // The row number in the message is the distance from the start of the array, as the components
    // have no names to print.
    for (const auto& row : rows)
        EXPECT_TRUE (lnf.getMouseCursorFor (*row.component) == row.expected) << "row " << (&row - rows);

    // A control in a disabled parent keeps its own cursor too.
    parent.setEnabled (false);
    // JUCE's isEnabled asks the parents as well, so the slider now counts as disabled although its
    // own flag was not touched. The table above expects the resize cursor for the same slider, so
    // this step has to come after it.
    EXPECT_TRUE (lnf.getMouseCursorFor (horizontal) == juce::MouseCursor::NormalCursor);
}

TEST_F (LookAndFeel, ScrollbarWidth) { EXPECT_EQ (lnf.getDefaultScrollbarWidth(), 8); }

// ---- popup menus -------------------------------------------------------------------------------
TEST_F (LookAndFeel, MenuSizesFollowTheMonoWidth)
{
    int w = 0, h = 0;
    // For a separator the text plays no part: the size is a fixed 60 by 7, and the menu's other
    // items are left to decide the real width.
    lnf.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (w, 60);
    EXPECT_EQ (h, 7);

    const juce::String text ("LOAD SAMPLE...");
    lnf.getIdealPopupMenuItemSize (text, false, 30, w, h);
    EXPECT_EQ (h, 22); // the standard height passed in is ignored
    // The width is the text measured in the mono twin, rounded up, plus 44 px for what surrounds
    // it. Rounding down could leave the text a fraction short.
    EXPECT_EQ (w, static_cast<int> (std::ceil (varn::monoTwinTextWidth (lnf.getPopupMenuFont(), text))) + 44);
    // Shows that the two measures really differ for this text. If they were equal, the width check
    // above could not tell which one was used.
    EXPECT_GT (varn::monoTwinTextWidth (lnf.getPopupMenuFont(), text), varn::cachedTextWidth (lnf.getPopupMenuFont(), text));

    lnf.getIdealPopupMenuSectionHeaderSizeWithOptions ("Modulation", 30, w, h, {});
    EXPECT_EQ (h, 18);
    // A header is measured in its own bold Barlow font and gets 28 px extra instead of 44.
    EXPECT_EQ (w, static_cast<int> (std::ceil (varn::monoTwinTextWidth (varn::cachedFont (varn::fontKind::barlow, 8, true, 0.12f),
                                                                        "Modulation")))
                      + 28);
}

juce::Image menuItem (varn::VarnLookAndFeel& lnf, int width, bool separator, bool active, bool highlighted, bool ticked,
                      bool subMenu, const juce::String& text, const juce::Colour* colour = nullptr)
{
    // The picture is 22 px high even for a separator, which is drawn in the top 7, so the results
    // share one coordinate system: logical positions times 2.
    return paintToImage (width, 22, 2.0f, [&] (juce::Graphics& g)
    {
        lnf.drawPopupMenuItem (g, { 0, 0, width, separator ? 7 : 22 }, separator, active, highlighted, ticked, subMenu, text, {},
                               nullptr, colour);
    });
}

TEST_F (LookAndFeel, NarrowMenuItemKeepsTickAndArrowWithoutText)
{
    using varn::test::countDifferingPixels;
    // An item needs 44 px besides its text, so at 30 px there is no room for a caption, yet both
    // the tick and the arrow are asked for.
    const auto full = menuItem (lnf, 30, false, true, false, true, true, "A LONG CAPTION");
    // Without the caption the picture must be identical to the last pixel, which shows that no
    // sliver of text is drawn.
    EXPECT_EQ (countDifferingPixels (full, menuItem (lnf, 30, false, true, false, true, true, {}), 0), 0);
    // Leaving out the tick, and then the arrow, must each change more than 20 pixels; otherwise
    // the equality above could come from an item that draws nothing at all.
    EXPECT_GT (countDifferingPixels (full, menuItem (lnf, 30, false, true, false, false, true, "A LONG CAPTION"), 0), 20);
    EXPECT_GT (countDifferingPixels (full, menuItem (lnf, 30, false, true, false, true, false, "A LONG CAPTION"), 0), 20);

    // A wide item does draw its text.
    EXPECT_GT (countDifferingPixels (menuItem (lnf, 160, false, true, false, false, false, "A LONG CAPTION"),
                                     menuItem (lnf, 160, false, true, false, false, false, {}), 0),
               50);
}

TEST_F (LookAndFeel, MenuItemStates)
{
    // Logically x 21 to 121 and y 1 to 21, between the tick at the left and the arrow at the
    // right.
    const juce::Rectangle<int> textArea (2 * 21, 2, 2 * 100, 40);

    const auto normal = menuItem (lnf, 160, false, true, false, false, false, "DELAY");
    // Small glyphs have many blended pixels, so the tolerance is 20 and a handful of matches is
    // enough.
    EXPECT_GT (countNear (normal, varn::ink, textArea, 20), 5);

    const juce::Colour custom (0xff44ccff);
    const auto coloured = menuItem (lnf, 160, false, true, false, false, false, "DELAY", &custom);
    EXPECT_GT (countNear (coloured, custom, textArea, 20), 5);
    // The custom colour has to replace the normal ink, not be drawn along with it.
    EXPECT_EQ (countNear (coloured, varn::ink, textArea, 20), 0);

    // The item is inactive and highlighted at once, so this checks that inactive wins.
    const auto inactive = menuItem (lnf, 160, false, false, true, false, false, "DELAY");
    EXPECT_GT (countNear (inactive, varn::mutedText, textArea, 4), 5);
    EXPECT_EQ (countNear (inactive, varn::accent, { 0, 0, 320, 44 }, 30), 0); // no chip for inactive items

    const auto chip = menuItem (lnf, 160, false, true, true, true, true, "DELAY");
    // Logical x 120 is near the right end of the text area, past the short caption, so the sample
    // shows the chip itself. The wide tolerance of 30 allows for shading.
    EXPECT_TRUE (near (chip.getPixelAt (2 * 120, 22), varn::accent, 30));
    EXPECT_TRUE (near (chip.getPixelAt (2 * 11, 22), varn::onAccentText)); // the tick square
    EXPECT_TRUE (near (chip.getPixelAt (2 * 147, 22), varn::onAccentText)); // the arrow at r = 146
    EXPECT_GT (countNear (chip, varn::onAccentText, textArea, 20), 5);
}

TEST_F (LookAndFeel, SeparatorIsAnEtchedLine)
{
    const auto separator = menuItem (lnf, 100, true, true, false, false, false, {});
    // y + h / 2 - 1 = 2 for a 7 px separator: the dark row at y 2, the warm row at y 3.
    const auto bounds = varn::test::changedBounds (separator);
    // Halved, the bounds are x 8 to 92 and y 2 to 4: the line keeps 8 px clear at both ends of the
    // 100 px item and is two rows high.
    EXPECT_EQ (bounds, juce::Rectangle<int> (16, 4, 2 * 84, 4));
    // The sample is in the dark row; 153 of 255 is an opacity of 0.6.
    EXPECT_EQ (separator.getPixelAt (100, 4).getAlpha(), 153);
}

TEST_F (LookAndFeel, MenuBackgroundChamfer)
{
    // Without a target the chamfer is 6 for a menu shown inside a parent, else 8.
    const auto corner = [this] (const juce::PopupMenu::Options& options)
    {
        const auto image = paintToImage (120, 80, 1.0f, [&] (juce::Graphics& g)
                                         { lnf.drawPopupMenuBackgroundWithOptions (g, 120, 80, options); });
        int cut = 0;
        // Walks along the top row until a pixel is at least half opaque. The limit of 20 ends the
        // loop if nothing was drawn there.
        while (cut < 20 && image.getPixelAt (cut, 0).getAlpha() < 128)
            ++cut;
        return cut;
    };
    juce::Component parent;
    // (The cut crosses the top row at x = chamfer: the pixel before it is half covered.)
    EXPECT_EQ (corner ({}), 7);
    EXPECT_EQ (corner (juce::PopupMenu::Options().withParentComponent (&parent)), 5);
    // With a target component the larger chamfer of 8 returns, even though a parent is set too.
    EXPECT_EQ (corner (juce::PopupMenu::Options().withTargetComponent (&parent).withParentComponent (&parent)), 7);
}

// ---- tooltips ------------------------------------------------------------------------------------
TEST_F (LookAndFeel, TooltipTextColours)
{
    // Turns the attributed text into pairs of substring and colour, which shows where one colour
    // ends and the next begins as well as which colours occur.
    const auto attributes = [] (const juce::String& tip)
    {
        std::vector<std::pair<juce::String, juce::uint32>> runs;
        const auto text = varn::makeTooltipText (tip);
        for (int i = 0; i < text.getNumAttributes(); ++i)
        {
            const auto& a = text.getAttribute (i);
            runs.emplace_back (text.getText().substring (a.range.getStart(), a.range.getEnd()), a.colour.getARGB());
        }
        return runs;
    };
    const auto titled = attributes (tipWithTitle ("GLIDE", "time to slide"));
    // An assertion, because the lines below index both entries.
    ASSERT_EQ (titled.size(), 2u);
    EXPECT_EQ (titled[0].first, "GLIDE");
    EXPECT_EQ (titled[0].second, varn::accent.getARGB());
    // The separator belongs to the second run, so it is drawn in the ink colour and not in the
    // accent of the title.
    EXPECT_EQ (titled[1].first, varn::tipSeparator() + "time to slide");
    EXPECT_EQ (titled[1].second, varn::ink.getARGB());

    // A separator with nothing before it leaves no title to colour, so such a tip is one run like
    // a tip without a separator.
    for (const auto& plain : { juce::String ("no title here"), varn::tipSeparator() + "separator first" })
    {
        const auto runs = attributes (plain);
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].second, varn::ink.getARGB());
    }

    const auto text = varn::makeTooltipText ("x");
    EXPECT_EQ (text.getJustification(), juce::Justification::topLeft);
    EXPECT_EQ (text.getAttribute (0).font, varn::cachedFont (varn::fontKind::barlowRegular, 9, false, 0.02f));
}

// A tip whose one line is at least 400 px wide.
juce::String wideTip()
{
    // Adds words until the text is wide enough instead of using a fixed string, so the tip stays
    // long enough if the font's widths change.
    juce::String tip ("FILTER" + varn::tipSeparator());
    for (;;)
    {
        juce::TextLayout layout;
        // The limit of 100000 px is far beyond the text, so the layout stays on one line and its
        // width is that of the whole text.
        layout.createLayout (varn::makeTooltipText (tip), 100000.0f);
        if (layout.getWidth() >= 400.0f)
            return tip;
        tip << "sweep ";
    }
}

TEST_F (LookAndFeel, TooltipBounds)
{
    // The centre of this area is (600, 400), the point that decides on which side of the mouse a
    // tip goes.
    const juce::Rectangle<int> parent (0, 0, 1200, 800);

    // A 400 px line wraps at 290 px; the box is 306 wide.
    const auto tip = wideTip();
    const auto box = lnf.getTooltipBounds (tip, { 100, 100 }, parent);
    // The wrap width of 290 plus 8 px of margin on both sides.
    EXPECT_EQ (box.getWidth(), 306);
    // The reference points to a layout that lnf keeps, so everything needed from it is read before
    // the next tip is asked for.
    const auto& wrapped = lnf.tooltipLayout (tip, 290);
    EXPECT_GE (wrapped.getNumLines(), 2);
    for (const auto& line : wrapped)
        EXPECT_LE (line.getLineBoundsX().getLength(), 290.0f);
    // The text height is rounded up and gets 10 px of margin, and a box is at least 20 high.
    EXPECT_EQ (box.getHeight(), std::max (static_cast<int> (std::ceil (wrapped.getHeight())) + 10, 20));
    // The offset from the mouse at (100, 100) is 24 to the right and 6 down.
    EXPECT_EQ (box.getPosition(), juce::Point<int> (124, 106)); // right of and below the mouse

    // A short tip: its own width plus 2, plus the margins; at least 20 high.
    juce::TextLayout shortLayout;
    shortLayout.createLayout (varn::makeTooltipText ("ON"), 100000.0f);
    // The 2 px on top of the rounded width keep a line that just fits from wrapping.
    const int tw = static_cast<int> (std::ceil (shortLayout.getWidth())) + 2;
    const auto small = lnf.getTooltipBounds ("ON", { 600, 400 }, parent);
    EXPECT_EQ (small.getWidth(), tw + 16);
    EXPECT_EQ (small.getHeight(), 20);
    // Exactly at the centre: right of and below the mouse.
    EXPECT_EQ (small.getPosition(), juce::Point<int> (624, 406));
    // Right half and lower half: left of and above it.
    const auto upLeft = lnf.getTooltipBounds ("ON", { 601, 401 }, parent);
    // The box is tw + 16 wide and ends 12 px left of the mouse, which makes 601 - tw - 28. Its
    // lower edge is 6 px above the mouse. One pixel past the centre in both directions is enough
    // to switch sides.
    EXPECT_EQ (upLeft.getPosition(), juce::Point<int> (601 - tw - 28, 401 - 20 - 6));
    // Kept inside the parent area.
    const auto corner = lnf.getTooltipBounds (tip, { 1195, 5 }, { 1000, 0, 200, 800 });
    // The tip would be 306 wide but the area has only 200, so the box must be narrowed as well as
    // moved. The area also starts at x 1000, which catches code that takes 0 as the left edge.
    EXPECT_TRUE (juce::Rectangle<int> (1000, 0, 200, 800).contains (corner));
}

TEST_F (LookAndFeel, TooltipLayoutIsRebuiltOnlyForANewTipOrWidth)
{
    const auto& first = lnf.tooltipLayout ("GAIN" + varn::tipSeparator() + "output level", 200);
    // The line count is copied now because a later call with another tip or width rebuilds the
    // layout that first may refer to.
    const int lines = first.getNumLines();
    // Asking again with an equal tip and width must give the same object.
    EXPECT_EQ (&lnf.tooltipLayout ("GAIN" + varn::tipSeparator() + "output level", 200), &first);
    // Here both the tip and the width are new, and the larger line count shows that the old layout
    // was not handed out again.
    EXPECT_GT (lnf.tooltipLayout (wideTip(), 120).getNumLines(), lines);
    EXPECT_LE (lnf.tooltipLayout (wideTip(), 120).getWidth(), 120.0f);
}

// ---- bubbles, scroll bars and the resizer ---------------------------------------------------------
TEST_F (LookAndFeel, BubbleArrowOnlyWhenTheTipIsOutside)
{
    // BubbleComponent is abstract, so a small subclass provides the object drawBubble asks for.
    // Its content stays empty, which leaves the picture to the look-and-feel.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    const juce::Rectangle<float> body (20, 20, 60, 24);
    const auto withTip = [&] (juce::Point<float> tip)
    { return paintToImage (100, 70, 2.0f, [&] (juce::Graphics& g) { lnf.drawBubble (g, bubble, tip, body); }); };

    const auto below = withTip ({ 50, 52 });
    // The body ends at y 44 and the tip is at y 52. This patch, x 46 to 54 and y 45 to 51, lies
    // between them, where only an arrow can paint.
    EXPECT_GT (countChangedPixels (below.getClippedImage ({ 2 * 46, 2 * 45, 16, 12 })), 20); // the arrow
    const auto inside = withTip ({ 50, 30 });
    // With the tip inside the body, the full width below y 45 must stay empty.
    EXPECT_EQ (countChangedPixels (inside.getClippedImage ({ 0, 2 * 45, 200, 50 })), 0);
    // The body: glass with an accent outline.
    EXPECT_TRUE (near (inside.getPixelAt (100, 64), varn::glass.interpolatedWith (varn::glassTop, 0.5f), 8));
}

// A vertical bar 16 wide (its thumb then has an inside) or a horizontal one 16 high.
juce::Image scrollbar (varn::VarnLookAndFeel& lnf, bool vertical, int thumbStart, int thumbSize, bool over, bool down)
{
    // The bar is there because drawScrollbar takes one. The thumb's place and the mouse state are
    // passed as numbers, so the bar needs no range.
    juce::ScrollBar bar (vertical);
    const int w = vertical ? 16 : 120, h = vertical ? 120 : 16;
    return paintToImage (w, h, 2.0f, [&] (juce::Graphics& g)
                         { lnf.drawScrollbar (g, bar, 0, 0, w, h, vertical, thumbStart, thumbSize, over, down); });
}

TEST_F (LookAndFeel, ScrollbarGrooveAndThumb)
{
    // No thumb: only the groove (2 px in from the long sides, 1 px from the ends).
    const auto empty = scrollbar (lnf, true, 30, 0, false, false);
    // Halved, the groove is x 2 to 14 and y 1 to 119 in a picture of 16 by 120.
    EXPECT_EQ (varn::test::changedBounds (empty), juce::Rectangle<int> (4, 2, 24, 236));
    EXPECT_EQ (countNear (empty, varn::capHi, empty.getBounds(), 1), 0);
    EXPECT_EQ (varn::test::changedBounds (scrollbar (lnf, false, 30, 0, false, false)), juce::Rectangle<int> (2, 4, 236, 24));

    // The thumb: (groove x + 1, start + 1, groove width - 2, size - 2), a cap gradient inside
    // its outline.
    const auto thumb = scrollbar (lnf, true, 30, 40, false, false);
    // The thumb starts at y 31 and its outline takes that first row. This sample is at y 32.5,
    // just inside, where the gradient is still close to its top colour; the next one is on the
    // outline itself.
    EXPECT_TRUE (near (thumb.getPixelAt (16, 2 * 32 + 1), varn::capHi, 4));
    EXPECT_TRUE (near (thumb.getPixelAt (16, 2 * 31), varn::black, 2));
    const auto over = scrollbar (lnf, true, 30, 40, true, false);
    EXPECT_TRUE (near (over.getPixelAt (16, 2 * 31), varn::dimText, 2));
    const auto down = scrollbar (lnf, true, 30, 40, true, true);
    // Pressed wins over hovered. The outline is the accent at alpha cc, 204 of 255 or 80 percent,
    // and is blended over the cap colour beneath it.
    EXPECT_TRUE (near (down.getPixelAt (16, 2 * 31), varn::capHi.overlaidWith (juce::Colour (0xccff5c00)), 3));
    const auto sideways = scrollbar (lnf, false, 30, 40, false, false);
    // Logical (50, 8) is half the height of the horizontal thumb, so the gradient runs across the
    // bar and is at its middle there.
    EXPECT_TRUE (near (sideways.getPixelAt (2 * 50, 16), varn::capHi.interpolatedWith (varn::capLo, 0.5f), 4));
}

TEST_F (LookAndFeel, ResizerLinesLightUpWhenHovered)
{
    const auto idle = paintToImage (20, 20, 2.0f, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, false, false); });
    // Thin slanted lines are mostly blended pixels, so the accent is searched for with a tolerance
    // of 40 and from a low alpha of 60 upwards.
    const auto hot = paintToImage (20, 20, 2.0f, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, true, false); });
    // m = 5.4: the first line runs from (14.6, 19) to (19, 14.6); its middle near (16.8, 16.8).
    EXPECT_EQ (countNear (idle, varn::accent, { 0, 0, 40, 40 }, 40, 60), 0);
    // The patch covers logical 15 to 19 both ways, around the middle of the first line.
    EXPECT_GT (countNear (hot, varn::accent, { 30, 30, 8, 8 }, 40, 60), 0);
    EXPECT_GT (countChangedPixels (idle), 20);
    EXPECT_EQ (countChangedPixels (idle.getClippedImage ({ 0, 0, 20, 20 })), 0); // the top-left stays clear
}

// ---- the shared instance ---------------------------------------------------------------------------
TEST (SharedLookAndFeel, OneInstanceInstalledAsTheDefault)
{
    // Both callers share ownership of one object, and asking for it also installs it as JUCE's
    // default.
    auto first = varn::VarnLookAndFeel::getShared();
    auto second = varn::VarnLookAndFeel::getShared();
    EXPECT_EQ (first, second);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());

    // Text of the default font resolves to Barlow now.
    EXPECT_EQ (juce::Font (juce::FontOptions (12.0f)).getTypefacePtr().get(), varn::barlowTypeface (1).get());

    // Kept purely to compare addresses; it must not be used to reach the object once the owners
    // are gone.
    const auto* old = first.get();
    first.reset();
    // With the last owner released, the default must no longer be the old object. This holds only
    // while nothing else keeps a shared instance, so a test that takes one has to give it back.
    second.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), old);
    auto again = varn::VarnLookAndFeel::getShared();
    // The new instance is not compared with the old address, because memory may be handed out
    // again at the same place.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), again.get());
}

// ---- gallery -----------------------------------------------------------------------------------------
// A menu as the framework lays it out (items stacked inside its border, as wide as the widest
// item), drawn through the look-and-feel's own calls: a real menu window needs a display.
struct MenuRow
{
    // The rows of the gallery menu are written by position, so the order of these members is part
    // of how they are read: kind, text, active, ticked, subMenu, highlighted, colour.
    enum Kind { header, item, separator } kind;
    juce::String text;
    bool active = true, ticked = false, subMenu = false, highlighted = false;
    // An empty colour becomes a null pointer in paintMenu, which leaves the choice to the
    // look-and-feel.
    std::optional<juce::Colour> colour {};
};

// Works in two passes: the first asks for the size of each row to find the menu's width and
// height, the second draws the rows one below the other at the heights noted.
juce::Image paintMenu (varn::VarnLookAndFeel& lnf, const std::vector<MenuRow>& rows, float scale)
{
    const int border = lnf.getPopupMenuBorderSize();
    int width = 0, height = 0;
    std::vector<int> heights;
    for (const auto& row : rows)
    {
        int w = 0, h = 0;
        if (row.kind == MenuRow::header)
            lnf.getIdealPopupMenuSectionHeaderSizeWithOptions (row.text, 22, w, h, {});
        else
            lnf.getIdealPopupMenuItemSize (row.text, row.kind == MenuRow::separator, 22, w, h);
        // The widest row sets the width for them all, while the heights differ by kind and are
        // kept one by one.
        width = std::max (width, w);
        heights.push_back (h);
        height += h;
    }
    width += 2 * border;
    height += 2 * border;
    // The 24 px extra are a margin of 12 around the menu, into which the origin moves.
    return paintToImage (width + 24, height + 24, scale, [&] (juce::Graphics& g)
    {
        g.fillAll (varn::chassis);
        g.setOrigin ({ 12, 12 });
        lnf.drawPopupMenuBackgroundWithOptions (g, width, height, {});
        int y = border;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // The rows are held by reference, as the address of a row's colour is handed to the
            // drawing call and has to stay valid during it.
            const auto& row = rows[i];
            const juce::Rectangle<int> area (border, y, width - 2 * border, heights[i]);
            if (row.kind == MenuRow::header)
                lnf.drawPopupMenuSectionHeaderWithOptions (g, area, row.text, {});
            else
                lnf.drawPopupMenuItem (g, area, row.kind == MenuRow::separator, row.active, row.highlighted, row.ticked,
                                       row.subMenu, row.text, {}, nullptr, row.colour ? &*row.colour : nullptr);
            y += heights[i];
        }
    });
}

TEST (LookAndFeelGallery, Menu)
{
    varn::VarnLookAndFeel lnf;
    const std::vector<MenuRow> rows {
        { MenuRow::header, "Modulation" },
        { MenuRow::item, "ADD TO MACRO 1", true, true },
        { MenuRow::item, "LEARN MIDI CC", true, false, false, true },
        { MenuRow::item, "CLEAR MIDI CC", false },
        { MenuRow::separator, {} },
        { MenuRow::header, "Shape" },
        { MenuRow::item, "CURVE", true, false, true },
        { MenuRow::item, "STEPS", true, true, true, true },
        { MenuRow::item, "RESET TO DEFAULT" },
        { MenuRow::item, "REMOVE ALL", true, false, false, false, varn::accentText },
    };
    for (float scale : { 1.0f, 2.0f })
    {
        const auto picture = paintMenu (lnf, rows, scale);
        // Two rows are highlighted, so their chips must leave plenty of accent pixels; the picture
        // itself is for looking at.
        EXPECT_GT (countNear (picture, varn::accent, picture.getBounds(), 20), 100) << "the highlighted items";
        varn::test::writeGalleryImage (picture, "lnf", "menu", scale);
    }
}

TEST (LookAndFeelGallery, TooltipsBubbleScrollBarsResizer)
{
    // The shared instance is needed here because the real components below draw through the
    // default look-and-feel. Declared first, it is destroyed after them.
    auto lnf = varn::VarnLookAndFeel::getShared();
    juce::Component sheet;
    sheet.setSize (760, 300);

    // Tooltips: one short, one titled and wrapped.
    const juce::String tips[] { "BYPASS", tipWithTitle ("CUTOFF", "the filter's corner frequency; drag up to open it, "
                                                                  "shift-drag for fine steps, double-click to type a value") };
    // Scroll bars (real components), a corner resizer and the value bubble of a real slider.
    juce::ScrollBar vertical (true), horizontal (false);
    // The limits are set before the current range because JUCE fits the range into them. The thumb
    // covers 20 to 50 of 100.
    vertical.setRangeLimits (0, 100);
    vertical.setCurrentRange (20, 30);
    horizontal.setRangeLimits (0, 100);
    horizontal.setCurrentRange (50, 40);
    sheet.addAndMakeVisible (vertical);
    sheet.addAndMakeVisible (horizontal);
    vertical.setBounds (560, 20, 8, 160);
    horizontal.setBounds (360, 200, 200, 8);

    // The resizer keeps a pointer to the constrainer, so the constrainer is declared first and
    // outlives it.
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer (&sheet, &constrainer);
    sheet.addAndMakeVisible (resizer);
    resizer.setBounds (sheet.getWidth() - 16, sheet.getHeight() - 16, 16, 16);

    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (20, 20000, 1);
    knob.setValue (1250);
    knob.setTextValueSuffix (" Hz");
    // The popup shows on a drag and not on hover. With the sheet as its parent it becomes a child
    // component, so it can be painted into a picture without a window on the desktop.
    knob.setPopupDisplayEnabled (true, false, &sheet);
    sheet.addAndMakeVisible (knob);
    knob.setBounds (620, 60, 40, 40);
    // The alpha hides the slider alone: the bubble is a child of the sheet and stays visible.
    knob.setAlpha (0.0f); // the bubble is the picture here; the knob face is drawn below
    // Pressing the mouse is what makes the slider create its bubble. The call goes through the
    // Component base, where mouseDown is public.
    static_cast<juce::Component&> (knob).mouseDown (mouseEventFor (knob, { 20, 20 }));
    // Without a bubble the picture would lack its main part, so the test stops here.
    ASSERT_NE (knob.getCurrentPopupDisplay(), nullptr);

    for (float scale : { 1.0f, 2.0f })
    {
        const auto picture = paintToImage (sheet.getWidth(), sheet.getHeight(), scale, [&] (juce::Graphics& g)
        {
            g.fillAll (varn::chassis);
            float y = 20;
            for (const auto& tip : tips)
            {
                // Only the size of the box is used; the mouse at (0, 0) in a large area keeps it
                // from being narrowed.
                const auto box = lnf->getTooltipBounds (tip, { 0, 0 }, { 0, 0, 2000, 2000 });
                const juce::Graphics::ScopedSaveState save (g);
                // The tips are stacked, with y growing by the height of each box plus 16. The
                // shift is undone at the end of each turn.
                g.setOrigin ({ 20, static_cast<int> (y) });
                lnf->drawTooltip (g, tip, box.getWidth(), box.getHeight());
                y += static_cast<float> (box.getHeight()) + 16;
            }
            // The thumb states side by side, at the default width and at 16 px.
            juce::ScrollBar bar (true);
            for (int i = 0; i < 6; ++i)
            {
                const juce::Graphics::ScopedSaveState save (g);
                const int width = i < 3 ? 8 : 16;
                g.setOrigin ({ 600 + 20 * i, 140 });
                // i % 3 gives the state: 0 is idle, 1 is hovered and 2 is hovered and pressed. The
                // first three bars are 8 px wide and the others 16.
                lnf->drawScrollbar (g, bar, 0, 0, width, 120, true, 20, 40, i % 3 >= 1, i % 3 == 2);
            }
            // The face is drawn in place of the hidden slider. Its range is linear, so 1250
            // becomes (1250 - 20) / 19980, about 0.06 of the sweep.
            varn::paintKnobFace (g, knob, knob.getBounds().toFloat().getCentre(), 15, static_cast<float> (knob.valueToProportionOfLength (knob.getValue())),
                                 -2.35f, 2.35f, {});
            {
                // A hovered resizer drawn by hand, as the real one in the sheet's corner shows the
                // idle look.
                const juce::Graphics::ScopedSaveState save (g);
                g.setOrigin ({ 420, 250 });
                lnf->drawCornerResizer (g, 16, 16, true, false);
            }
            // Paints the real components after the hand-drawn parts, so the bubble lies on top of
            // the knob face where they meet.
            sheet.paintEntireComponent (g, true);
        });
        varn::test::writeGalleryImage (picture, "lnf", "tooltips-bubble-scrollbars-resizer", scale);
    }
    // Ends the drag begun by the mouseDown, so the slider is not destroyed halfway through a
    // gesture.
    static_cast<juce::Component&> (knob).mouseUp (mouseEventFor (knob, { 20, 20 }));
}
} // namespace
