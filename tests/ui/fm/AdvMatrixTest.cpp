#include "EzViewFixture.h"

#include "params/ParameterHelp.h"
#include "processor/UndoManager.h"
#include "ui/osc/OscClipboard.h"

using varn::FmMatrixSection;
using Rect = juce::Rectangle<int>;

namespace
{
enum { A, B, C, D };
const juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

// The same section on its ADV face.
class AdvMatrix : public varn::test::EzView
{
protected:
    AdvMatrix()
    {
        p.advancedFm.store (true);
        section.setEzMode (false);
        section.menuPresenter = [this] (juce::PopupMenu menu, std::function<void (int)> answer)
        {
            shownMenu = std::move (menu);
            menuAnswer = std::move (answer);
        };
        p.undoManager.clearUndoHistory();
    }

    FmMatrixSection::Levels levelsWith (std::initializer_list<std::pair<int, int>> values)
    {
        FmMatrixSection::Levels levels {};
        for (const auto& [d, l] : values)
            levels[static_cast<size_t> (d)] = (std::uint8_t) l;
        return levels;
    }
    void drop (const juce::String& text, juce::Point<int> at)
    {
        juce::DragAndDropTarget::SourceDetails details (text, nullptr, at);
        section.itemDragMove (details);
        section.itemDropped (details);
    }
};

std::vector<int> itemIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    return ids;
}
} // namespace

TEST_F (AdvMatrix, LaysOutTheGridAndSwitchesFaces)
{
    EXPECT_EQ (section.getCell (B, D).getBounds(), Rect (305, 54, 90, 40));
    EXPECT_EQ (section.getCell (B, D).getProperties()["pid"].toString(), "mod.B.D");
    EXPECT_EQ (section.getCell (C, C).getProperties()["pid"].toString(), "op.C.fb");
    EXPECT_EQ (section.getOut (C).getBounds(), Rect (205, 213, 90, 40));
    EXPECT_EQ (section.getBadge (D).getBounds(), Rect (308, 157, 14, 14));
    EXPECT_EQ (section.getToggle().getBounds(), Rect (3, 196, 42, 16));
    EXPECT_EQ (section.destinationId (5), "mod.B.D");
    EXPECT_EQ (section.destinationId (14), "out.C");
    EXPECT_FALSE (ez().isVisible());
    EXPECT_TRUE (section.getCell (A, B).isVisible());

    // Selection clamps and does not repeat itself.
    selections.clear();
    section.setSelectedOp (7);
    section.setSelectedOp (7);
    section.setSelectedOp (-2);
    EXPECT_EQ (selections, (std::vector<int> { D, A }));
    EXPECT_TRUE ((bool) section.getCell (A, A).getProperties()["selected"]);
    EXPECT_FALSE ((bool) section.getCell (D, D).getProperties()["selected"]);

    // The keys: the lit one and a right press do nothing; EZ writes the flag.
    auto& toggle = section.getToggle();
    press (toggle, { 30.0f, 8.0f });
    press (toggle, { 8.0f, 8.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (section.isEzMode());
    press (toggle, { 8.0f, 8.0f });
    EXPECT_TRUE (section.isEzMode());
    EXPECT_FALSE (p.advancedFm.load());
    EXPECT_TRUE (ez().isVisible());
    EXPECT_FALSE (section.getCell (A, B).isVisible());
    EXPECT_TRUE (toggle.tooltipAt ({ 20, 5 }).startsWith ("ADV"));
    // A state load that changes the flag shows at the next tick.
    p.advancedFm.store (true);
    section.timerCallback();
    EXPECT_FALSE (section.isEzMode());
}

TEST_F (AdvMatrix, WiresRunFromModulatorRowsIntoTheTargetsAndOut)
{
    // A modulating B: along row A from the right of cell (A, A) to column B, then down into (B, B).
    auto wires = section.computeMatrixWires (levelsWith ({ { 0, 16 } }));
    ASSERT_EQ (wires.numSegments, 2);
    const auto& h = wires.segments[0];
    EXPECT_EQ (juce::Rectangle<float>::leftTopRightBottom (h.x1, h.y1, h.x2, h.y2), juce::Rectangle<float> (95, 24, 55, 0));
    const auto& v = wires.segments[1];
    EXPECT_EQ (juce::Point<float> (v.x2, v.y2), juce::Point<float> (150, 54));
    ASSERT_EQ (wires.numArrows, 1);
    EXPECT_EQ (wires.arrows[0].uy, 1.0f);
    // D modulating A runs left and up into the bottom of (A, A).
    wires = section.computeMatrixWires (levelsWith ({ { 9, 3 } }));
    EXPECT_EQ (wires.segments[0].x1, 305.0f);
    EXPECT_EQ (wires.segments[1].y2, 44.0f);
    EXPECT_EQ (wires.arrows[0].uy, -1.0f);

    // OUT A and OUT C: A's bus piece 50 .. 250, C's on to the right end, one arrow there.
    wires = section.computeMatrixWires (levelsWith ({ { 12, 20 }, { 14, 5 } }));
    ASSERT_EQ (wires.numSegments, 6);
    EXPECT_EQ (wires.segments[4].x1, 50.0f);
    EXPECT_EQ (wires.segments[4].x2, 250.0f);
    EXPECT_EQ (wires.segments[4].destination, 12);
    EXPECT_EQ (wires.segments[5].x2, 392.0f);
    EXPECT_EQ (wires.segments[5].destination, 14);
    ASSERT_EQ (wires.numArrows, 1);
    EXPECT_EQ (juce::Point<float> (wires.arrows[0].x, wires.arrows[0].y), juce::Point<float> (397, 258));
    EXPECT_EQ (section.wireBounds (wires, 14), Rect (246, 140, 161, 128));

    // Amounts under 0.005 draw no wire; 0.006 a wire of level 1.
    set ("out.A", 0.0f);
    set ("mod.A.B", 0.004f);
    EXPECT_EQ (section.levelsNow()[0], 0);
    set ("mod.A.B", 0.006f);
    EXPECT_EQ (section.levelsNow()[0], 1);
    EXPECT_NEAR (varn::fmAmountToLevel (0.1f), 0.25f, 1e-6);
    EXPECT_NEAR (varn::fmAmountToLevel (1.0f), 1.0f, 1e-6);
    EXPECT_EQ (varn::fmAmountToLevel (0.004f), 0.0f);

    // A level change without a wire coming or going repaints by wires only.
    section.cacheWireLevels();
    EXPECT_FALSE (section.updateWireLevels (levelsWith ({ { 0, 2 } })));
    EXPECT_TRUE (section.updateWireLevels (levelsWith ({ { 0, 2 }, { 3, 1 } })));
}

TEST_F (AdvMatrix, RatioTextsFollowTheTuning)
{
    struct Case
    {
        int mode, coarse;
        float fine;
        int semi, oct;
        float freq;
        int multi;
        const char* text;
    };
    for (const auto& c : { Case { 0, 0, 0.0f, 0, 0, 0, 0, "\xc3\x97" "1.00" }, Case { 0, 1, 0.0f, 0, 0, 0, 0, "\xc3\x97" "1.00" },
                           Case { 0, -1, 0.5f, 0, 0, 0, 0, "\xc3\x97" "0.75" }, Case { 0, 12, 0.5f, 0, 0, 0, 0, "\xc3\x97" "12.5" }, // as the engine plays it
                           Case { 0, 12, 0.0f, 0, 0, 0, 0, "\xc3\x97" "12.0" },
                           Case { 0, 1, 0.5f, 0, 0, 0, 0, "\xc3\x97" "1.50" }, Case { 1, 0, 0, 7, 0, 0, 0, "+7st" },
                           Case { 1, 0, 0, 0, 0, 0, 0, "0st" }, Case { 1, 0, 0, 7, -1, 0, 0, "-5st" },
                           Case { 2, 0, 0, 0, 0, 440.0f, 4, "440HZ" }, Case { 2, 0, 0, 0, 0, 440.0f, 0, "0.00HZ" },
                           Case { 2, 0, 0, 0, 0, 150.0f, 5, "1.5k" }, Case { 2, 0, 0, 0, 0, 250.0f, 2, "2.50HZ" } })
        EXPECT_EQ (FmMatrixSection::ratioText (c.mode, c.coarse, c.fine, c.semi, c.oct, c.freq, c.multi), u8 (c.text)) << c.text;

    set ("op.B.tune", 1.0f);
    set ("op.B.semi", 7.0f);
    EXPECT_EQ (section.getCell (B, B).getProperties()["ratio"].toString(), "+7st");
    set ("op.B.on", 0.0f);
    EXPECT_FALSE ((bool) section.getCell (B, B).getProperties()["opOn"]);
}

TEST_F (AdvMatrix, DroppedSourcesBecomeRowsOfTheCell)
{
    drop ("mod:12", section.getCell (B, D).getBounds().getCentre());
    ASSERT_EQ (store().size(), 1);
    EXPECT_EQ (store().getRows()[0].modIdx, 12);
    EXPECT_EQ (store().getRows()[0].target, "mod.B.D");
    EXPECT_EQ (section.getSelectedOp(), B);
    drop ("mod:12", section.getCell (B, D).getBounds().getCentre());
    drop ("mod:40", section.getCell (A, B).getBounds().getCentre()); // no such source
    drop ("mod:3", { 98, 30 });                                       // the gap between cells
    EXPECT_EQ (store().size(), 1);
    EXPECT_EQ (section.getDropTarget(), nullptr);
    drop ("mod:5", section.getOut (C).getBounds().getCentre());
    EXPECT_EQ (store().getRows()[1].target, "out.C");

    juce::DragAndDropTarget::SourceDetails over ("mod:1", nullptr, section.getCell (A, A).getBounds().getCentre());
    section.itemDragMove (over);
    EXPECT_EQ (section.getDropTarget(), &section.getCell (A, A));
    section.setEzMode (true);
    EXPECT_FALSE (section.isInterestedInDragSource (over));
}

TEST_F (AdvMatrix, RailsEditTheSelectedSourceDepth)
{
    store().addRow (5, "op.A.fb");
    store().addRow (6, "mod.C.B");
    storeChanged();
    EXPECT_TRUE (section.getRails().empty());
    EXPECT_EQ (section.getTimerInterval(), FmMatrixSection::slowPollMs);
    store().selectedSource = 5;
    store().sendChangeMessage();
    storeChanged();
    ASSERT_EQ (section.getRails().size(), 1u);
    auto& rail = *section.getRails()[0];
    EXPECT_EQ (rail.getBounds(), Rect (6, 6, 4, 36));
    EXPECT_EQ (section.getTimerInterval(), FmMatrixSection::fastPollMs);
    EXPECT_EQ (rail.getTooltip(), "ENV1 A MOD DEPTH" + varn::tipSeparator() + u8 ("drag \xe2\x86\x95 to set how far it moves this amount \xc2\xb7 right-click = remove"));

    store().setDepth (0, 0.0f);
    p.undoManager.clearUndoHistory();
    const juce::Point<float> at { 2.0f, 18.0f };
    press (rail, at);
    rail.mouseDrag (varn::test::makeMouseEvent (rail, { at.translated (0, -50.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1e-6);
    rail.mouseDrag (varn::test::makeMouseEvent (rail, { at.translated (0, -50.0f), juce::ModifierKeys::shiftModifier, at, true }));
    EXPECT_NEAR (store().getRows()[0].depth, 0.1f, 1e-6);
    rail.mouseDrag (varn::test::makeMouseEvent (rail, { at.translated (0, 500.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, -1.0f);
    rail.mouseUp (varn::test::makeMouseEvent (rail, { at, {}, at, true }));
    EXPECT_EQ (undoName(), "Mod depth");
    EXPECT_FALSE (section.isRailDragging());

    // A drag whose release never arrived (the window lost the mouse) ends at the next press:
    // two drags are two steps, each undone on its own.
    p.undoManager.clearUndoHistory();
    press (rail, at);
    rail.mouseDrag (varn::test::makeMouseEvent (rail, { at.translated (0, -20.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    press (rail, at);
    rail.mouseDrag (varn::test::makeMouseEvent (rail, { at.translated (0, -50.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    rail.mouseUp (varn::test::makeMouseEvent (rail, { at.translated (0, -50.0f), {}, at, true }));
    EXPECT_NEAR (store().getRows()[0].depth, -0.3f, 1e-6);
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (store().getRows()[0].depth, -0.8f, 1e-6);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, -1.0f);

    // Hidden before the release arrived (the section's pane switched): the drag ends there as
    // its step, and the late release moves nothing.
    p.undoManager.clearUndoHistory();
    press (rail, at);
    rail.mouseDrag (varn::test::makeMouseEvent (rail, { at.translated (0, -20.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    ASSERT_TRUE (store().isGestureOpen());
    section.setVisible (false);
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_FALSE (section.isRailDragging());
    rail.mouseUp (varn::test::makeMouseEvent (rail, { at.translated (0, -90.0f), {}, at, true }));
    EXPECT_NEAR (store().getRows()[0].depth, -0.8f, 1e-6);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    section.setVisible (true);
    ASSERT_TRUE (p.undoManager.undo());

    // Its right-click menu is the cell menu of the feedback id, not the operator menu.
    press (rail, at, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (shownMenu.has_value());
    const auto ids = itemIds (*shownMenu);
    EXPECT_NE (std::find (ids.begin(), ids.end(), 3), ids.end());
}

TEST_F (AdvMatrix, OperatorMenuRemovesRowsByWhatTheyAre)
{
    store().addRow (0, "out.A");
    store().addRow (5, "op.A.fb");
    store().addRow (1, "out.B");
    store().addRow (6, "op.A.fb");
    store().addRow (2, "out.C");
    varn::FmMatrixEz::MenuKeys keys;
    const auto menu = section.buildOperatorMenu (A, "op.A.fb", keys);
    // The operator's own items first, then its rows by store index + 1.
    EXPECT_EQ (itemIds (menu), (std::vector<int> { 30001, 30002, 30011, 30012, 30013, 30004, 2, 4 }));
    juce::PopupMenu::MenuItemIterator it (menu);
    juce::String first;
    while (it.next())
        if (it.getItem().itemID == 2)
            first = it.getItem().text;
    EXPECT_EQ (first, u8 ("REMOVE ENV1 A \xe2\x86\x92 OP.A.FB"));

    // The rows shift while the menu is open: the answer still removes ENV1 B's row.
    section.showOperatorMenu (A, "op.A.fb");
    store().removeRow (0);
    menuAnswer (4);
    ASSERT_EQ (store().size(), 3);
    EXPECT_EQ (store().getRows()[0].target, "op.A.fb");
    EXPECT_EQ (store().getRows()[0].modIdx, 5);
    EXPECT_EQ (store().getRows()[2].target, "out.C");

    // The operator items go to the clipboard, not to the rows.
    section.showOperatorMenu (A, "op.A.fb");
    menuAnswer (30001);
    EXPECT_EQ (varn::OscClipboard::instance().sourceOsc, A);
    EXPECT_EQ (store().size(), 3);
    p.parameters.getParameter ("env.C.amp.decay")->setValueNotifyingHost (0.9f);
    section.showOperatorMenu (C, "op.C.fb");
    menuAnswer (30010);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Copy ENV C to A");
    varn::OscClipboard::instance() = {};
}

TEST_F (AdvMatrix, TypedAmountsAreOneStepEach)
{
    auto& cell = section.getCell (C, A);
    section.openAmountEntry ("mod.C.A", cell);
    ASSERT_NE (section.getAmountEntry(), nullptr);
    EXPECT_EQ (section.getAmountEntry()->getBounds(), Rect (9, 115, 82, 17));
    const auto opening = section.getAmountEntry()->getText();
    section.getAmountEntry()->setText ("50", juce::dontSendNotification);
    section.commitAmountEntry (opening);
    EXPECT_EQ (section.getAmountEntry(), nullptr);
    EXPECT_NEAR (value ("mod.C.A"), 0.5f, 1e-6);
    EXPECT_TRUE (p.undoManager.canUndo());

    p.undoManager.clearUndoHistory();
    EXPECT_FALSE (section.applyTypedAmount ("mod.C.A", "abc"));
    EXPECT_FALSE (section.applyTypedAmount ("mod.C.A", "  "));
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_NEAR (value ("mod.C.A"), 0.5f, 1e-6);
}

TEST_F (AdvMatrix, PaintsCellsWiresAndPreviews)
{
    varn::test::writeGallery ("fm-adv", "default", section, 2.0f);

    set ("out.A", 0.8f);
    set ("out.C", 0.5f);
    set ("mod.B.A", 0.6f);
    set ("mod.D.B", 0.3f);
    set ("mod.C.D", 0.004f);
    set ("op.B.fb", 0.4f);
    set ("op.C.src", 3.0f);
    set ("op.D.src", 1.0f);
    set ("op.B.on", 0.0f);
    section.setSelectedOp (B);
    store().addRow (5, "mod.D.B");
    store().selectedSource = 5;
    store().sendChangeMessage();
    storeChanged();
    auto& scopes = section.scopes();
    for (int i = 0; i < 64; ++i)
    {
        scopes[0][(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 64.0f);
        scopes[2][(size_t) i] = (float) (i % 16) / 8.0f - 1.0f;
    }
    section.cacheWireLevels();
    const auto levels = section.getWireLevels();
    EXPECT_EQ (levels[12], 26);
    EXPECT_EQ (levels[7], 0); // C into D at 0.004
    const auto image = varn::test::paintComponentToImage (section, 2.0f);
    varn::test::writeGalleryImage (image, "fm-adv", "wires-rail-previews", 2.0f);

    // The bus arrow at the right end is drawn in the colour of the last output, C.
    const auto arrow = image.getPixelAt (2 * 395, 2 * 258);
    EXPECT_GT (arrow.getBlue(), arrow.getRed());

    juce::DragAndDropTarget::SourceDetails over ("mod:1", nullptr, section.getOut (B).getBounds().getCentre());
    section.itemDragMove (over);
    varn::test::writeGallery ("fm-adv", "drop-over-out-b", section, 2.0f);
    section.itemDragExit (over);
}

TEST_F (AdvMatrix, CellsTellWhatModulatesThemAndShowTheirFeedback)
{
    auto& cell = section.getCell (A, C);
    const auto plain = cell.getTooltip();
    EXPECT_FALSE (plain.contains ("MODULATED BY"));
    store().addRow (5, "mod.A.C");
    EXPECT_TRUE (cell.getTooltip().startsWith (plain));
    EXPECT_TRUE (cell.getTooltip().contains ("MODULATED BY ENV1 A"));

    // Feedback at 1 draws a bar w - 12 long from 6 px in, 4 px above the bottom; at 0.005 none.
    auto& op = section.getCell (B, B);
    auto barPixels = [&op]
    {
        const auto image = varn::test::paintComponentToImage (op, 1.0f);
        int lit = 0;
        for (int x = 0; x < 90; ++x)
            if (image.getPixelAt (x, 36).getGreen() > 200)
                ++lit;
        return lit;
    };
    set ("op.B.fb", 0.005f);
    EXPECT_EQ (barPixels(), 0);
    set ("op.B.fb", 1.0f);
    EXPECT_NEAR (barPixels(), 78, 1);
}

namespace
{
// The box of the pixels in which two paintings of the panel differ, within one OUT slider.
juce::Rectangle<int> differenceIn (const juce::Image& a, const juce::Image& b, Rect area)
{
    int x0 = area.getRight(), y0 = area.getBottom(), x1 = area.getX() - 1, y1 = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 24)
            {
                x0 = std::min (x0, x);
                y0 = std::min (y0, y);
                x1 = std::max (x1, x);
                y1 = std::max (y1, y);
            }
        }
    return x1 < x0 ? Rect() : Rect (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
} // namespace

TEST_F (AdvMatrix, OutPreviewsDrawTheSourcesOwnIcons)
{
    for (int k = 0; k < 4; ++k)
        set ("out." + juce::String::charToString ((juce::juce_wchar) ('A' + k)), 1.0f);
    auto& scopes = section.scopes();
    auto sound = [&scopes] (float level)
    {
        for (auto& scope : scopes)
            for (int i = 0; i < 64; ++i)
                scope[(size_t) i] = level * std::sin (juce::MathConstants<float>::twoPi * (float) i / 64.0f);
    };
    auto withSources = [&] (std::array<float, 4> kinds, const char* gallery = nullptr)
    {
        for (int k = 0; k < 4; ++k)
            set ("op." + juce::String::charToString ((juce::juce_wchar) ('A' + k)) + ".src", kinds[(size_t) k]);
        if (gallery != nullptr)
            varn::test::writeGallery ("fm-adv", gallery, section, 2.0f);
        return varn::test::paintComponentToImage (section, 1.0f);
    };
    // OUT A 90 x 40 at (5, 213): A = 11, C = 217, B = 78, T = 25.
    const Rect outA = section.getOut (A).getBounds(), outB = section.getOut (B).getBounds();

    // NOISE and AUDIO IN draw their scribble instead of the waveform, and nothing when silent.
    sound (0.0f);
    const auto silent = withSources ({ 1, 2, 0, 0 });
    sound (0.8f);
    const auto noisy = withSources ({ 1, 2, 0, 0 }, "out-previews-noise-audio-in");
    // Noise fills the icon row: x from A + 2 over B - 4, y from C + 0.18 T over 0.64 T (16 px).
    const auto noise = differenceIn (silent, noisy, outA);
    EXPECT_NEAR (noise.getX(), 13, 2);
    EXPECT_NEAR (noise.getRight(), 13 + 74, 2);
    EXPECT_GE (noise.getY(), 217 + 4 - 2);
    EXPECT_LE (noise.getBottom(), 217 + 4 + 16 + 2);
    // Audio in keeps three heights of width, centred on the slider (3 x 16 = 48).
    const auto input = differenceIn (silent, noisy, outB);
    EXPECT_NEAR (input.getWidth(), 48 + 3, 3); // plus the 3 px halo
    EXPECT_NEAR (input.getCentreX(), outB.getCentreX(), 2);

    // The other special sources add their small icon in (A + 2, C + 2, 12, 6) over the wave.
    const auto plain = withSources ({ 0, 0, 0, 0 });
    std::vector<juce::Image> marked;
    marked.push_back (withSources ({ 3, 4, 5, 6 }, "out-previews-pluck-formant-sample-granular"));
    marked.push_back (withSources ({ 7, 7, 7, 7 }, "out-previews-wavetable"));
    std::vector<juce::Image> icons;
    for (int k = 0; k < 5; ++k)
    {
        const auto out = section.getOut (k % 4).getBounds();
        const auto& image = marked[(size_t) (k / 4)];
        const auto box = differenceIn (plain, image, out);
        SCOPED_TRACE (k + 3);
        EXPECT_TRUE (Rect (out.getX() + 7, out.getY() + 5, 14, 8).contains (box)) << box.toString();
        EXPECT_GE (box.getWidth(), 10); // fitted to the 12 px box, not squared into its height
        icons.push_back (image.getClippedImage (out.withTrimmedLeft (7).withTrimmedTop (5).withSize (14, 8)).createCopy());
    }
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_FALSE (differenceIn (icons[i], icons[j], { 0, 0, 14, 8 }).isEmpty()) << i + 3 << " and " << j + 3;
}

namespace
{
// A few blocks of the processor with a note started in the first.
void play (PALIXAudioProcessor& p, int blocks, int note = -1)
{
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}
} // namespace

// The scope poll asks for the snapshots while the ADV face shows, and copies and compares one
// only when the processor has published a new one.
TEST_F (AdvMatrix, ScopePollTakesOnlyNewSnapshots)
{
    p.prepareToPlay (48000.0, 512);
    section.pollOpScopes();
    ASSERT_TRUE (p.scopeWanted.load());
    play (p, 8, 57);
    section.pollOpScopes();
    auto& scopes = section.scopes();
    float largest = 0.0f;
    for (const float v : scopes[0])
        largest = std::max (largest, std::abs (v));
    ASSERT_GT (largest, 0.1f) << "operator A sounds";

    // Nothing new published: what the panel holds stays as it is.
    scopes[0].fill (0.5f);
    section.pollOpScopes();
    EXPECT_EQ (scopes[0][10], 0.5f);

    play (p, 2);
    section.pollOpScopes();
    EXPECT_NE (scopes[0][10], 0.5f);
    p.releaseResources();
}

TEST_F (AdvMatrix, LiveModulationMovesTheWiresOnTheNextTick)
{
    set ("out.A", 0.5f);
    set ("mod.B.A", 0.25f);
    section.timerCallback(); // the first tick only takes the levels
    const auto index = [] (const char* id) { return (size_t) palix::modDestinationOf (juce::String (id)); };
    const auto outA = section.getWireLevels()[12];
    EXPECT_EQ (outA, 16);

    // Offsets published for two of the grid's destinations and for one outside it.
    PALIXAudioProcessor::LiveModTable table;
    table.offsets[index ("out.A")] = 0.25f;
    table.offsets[index ("mod.B.A")] = -0.25f;
    table.offsets[index ("op.A.level")] = 1.0f;
    p.liveModOffsets.write (table);
    section.timerCallback();
    const auto levels = section.getWireLevels();
    EXPECT_EQ (levels[12], 24); // (0.5 + 0.25) of 32
    for (int d = 0; d < 12; ++d)
        EXPECT_EQ (levels[(size_t) d], 0) << d; // B into A back at 0; nothing else moved

    // The offsets gone again: the levels return on the next tick.
    p.liveModOffsets.write (PALIXAudioProcessor::LiveModTable {});
    section.timerCallback();
    EXPECT_EQ (section.getWireLevels()[12], outA);
}
