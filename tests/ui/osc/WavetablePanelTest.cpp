// The WAVETABLE panel: the frame readout and the stack's lit row for tables of 1 and 64 frames,
// the caption with the warp, the lit trace under live modulation and warp, the TABLE menu,
// chip clicks and POS drags as gestures, and its gallery.
#include "SourcePanelFixture.h"

#include "engine/voice/UserWavetable.h"
#include "ui/osc/WavetablePanel.h"
#include "ui/route/RouteTestKit.h"

#include <cmath>

namespace
{
using varn::WavetablePanel;

class WavetablePanelTest : public varn::test::SourcePanelFixture
{
protected:
    WavetablePanel& makeTable (int osc = 0)
    {
        setPlain (juce::String ("op.") + (char) ('A' + osc) + ".src", 7.0f);
        proc().rebuildOperatorWavetables();
        return make<WavetablePanel> (osc);
    }

    // A user table of n frames: frame f a sine of f + 1 cycles.
    std::shared_ptr<varn::wttab::WtUser> userTable (int n, const juce::String& name)
    {
        auto t = std::make_shared<varn::wttab::WtUser>();
        t->name = name;
        t->frameCount = n;
        t->id = varn::wttab::nextWtUserId();
        t->frames.resize ((size_t) n * 512);
        for (int f = 0; f < n; ++f)
            for (int j = 0; j < 512; ++j)
                t->frames[(size_t) (f * 512 + j)] = std::sin (6.2831853f * (float) ((f % 8) + 1) * (float) j / 512.0f);
        return t;
    }

    void useUserTable (int osc, int frames, const juce::String& name)
    {
        proc().setOperatorWavetable (osc, userTable (frames, name));
        setPlain (juce::String ("op.") + (char) ('A' + osc) + ".wttable", 5.0f);
        proc().rebuildOperatorWavetables();
    }

    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };
    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                out.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
        return out;
    }
};

TEST_F (WavetablePanelTest, WarpPhases)
{
    EXPECT_FLOAT_EQ (varn::warpPhase (0, 0.25f, 0.0f), 0.25f);
    EXPECT_NEAR (varn::warpPhase (0, 0.25f, 1.0f), 0.15625f, 1.0e-6f);  // smoothstep
    EXPECT_NEAR (varn::warpPhase (1, 0.25f, 1.0f), 0.0f, 1.0e-6f);      // eight reads per cycle
    EXPECT_NEAR (varn::warpPhase (1, 0.3f, 1.0f), 0.4f, 1.0e-5f);
    EXPECT_NEAR (varn::warpPhase (2, 0.75f, 1.0f), 0.5f, 1.0e-6f);      // forwards, then back
    EXPECT_NEAR (varn::warpPhase (3, 0.1f, 1.0f), 0.09375f, 1.0e-6f);   // centre of its sixteenth
    EXPECT_NEAR (varn::warpPhase (0, 1.0f, 0.0f), 0.9999f, 1.0e-6f);
}

TEST_F (WavetablePanelTest, ReadoutStackAndCaption)
{
    auto& wt = makeTable();
    EXPECT_EQ (wt.getKnob (2).getBounds(), juce::Rectangle<int> (291, 2, 46, 58));
    EXPECT_EQ (wt.tableBoxText(), "BASIC");

    // A 64-frame table at POS 1: F64, the bottom row lit.
    useUserTable (0, 64, "Sweep");
    setPlain ("op.A.wtpos", 1.0f);
    EXPECT_EQ (wt.tableBoxText(), utf8 ("USER \xc2\xb7 SWEEP"));
    EXPECT_EQ (wt.frameReadout(), std::make_pair (juce::String ("F64"), juce::String ("OF 64")));
    const auto s = wt.stackFor (64);
    EXPECT_EQ (s.rows, 16);
    EXPECT_EQ (s.litRow, 15);
    EXPECT_EQ (WavetablePanel::rowFrame (15, 16, 64), 63);
    EXPECT_NEAR (s.spacing, (87.0f - 22.0f) / 17.0f, 1.0e-4f);

    setPlain ("op.A.wtpos", 0.37f);
    setPlain ("op.A.wtmode", 2.0f);
    setPlain ("op.A.wtwarp", 0.4f);
    EXPECT_EQ (wt.captionText(), utf8 ("POS 37% \xc2\xb7 SWEEP \xc2\xb7 MIRROR 40%"));
    setPlain ("op.A.wtwarp", 0.0f);
    EXPECT_EQ (wt.captionText(), utf8 ("POS 37% \xc2\xb7 SWEEP"));
    setPlain ("op.A.wtmode", 0.0f);
    setPlain ("op.A.wtwarp", 0.005f);
    EXPECT_TRUE (wt.captionText().endsWith ("BEND 1%"));
    varn::test::writeGallery ("source-panel", "wavetable-user-64", wt, 2.0f, varn::chassis);

    // One frame: F1 over OF 1 whatever POS is.
    useUserTable (0, 1, "One");
    setPlain ("op.A.wtpos", 0.8f);
    EXPECT_EQ (wt.frameReadout(), std::make_pair (juce::String ("F1"), juce::String ("OF 1")));
    EXPECT_EQ (wt.stackFor (1).rows, 1);
    EXPECT_EQ (wt.stackFor (1).litRow, 0);
}

TEST_F (WavetablePanelTest, LitTraceFollowsLiveModulationAndWarp)
{
    auto& wt = makeTable();
    useUserTable (0, 64, "Sweep");
    const auto table = proc().tableStore.slot (0);
    ASSERT_NE (table, nullptr);
    ASSERT_EQ (table->frameCount, 64);
    const auto frameSample = [&] (int f, int k) { return table->preview[(size_t) (f * 64 + (k % 64))]; };

    // At rest and without warp the lit trace is the lit row's own frame.
    setPlain ("op.A.wtpos", 0.5f);
    auto lit = wt.litTraceSamples (*table);
    const int f = WavetablePanel::rowFrame (wt.stackFor (64).litRow, 16, 64);
    for (int k = 0; k <= 64; ++k)
        EXPECT_FLOAT_EQ (lit[(size_t) k], frameSample (f, k));

    // A live POS offset blends the two neighbouring frames of the modulated position.
    setLive (0, 18, 0.1f);
    wt.getPoll().timerCallback();
    const float L = 0.6f * 63.0f;
    const int D = (int) std::floor (L);
    lit = wt.litTraceSamples (*table);
    const float expected = frameSample (D, 5) + (frameSample (D + 1, 5) - frameSample (D, 5)) * (L - (float) D);
    EXPECT_NEAR (lit[5], expected, 1.0e-4f);
    EXPECT_EQ (wt.frameReadout().first, "F" + juce::String (std::lround (0.6f * 63.0f) + 1));
    EXPECT_EQ (plain ("op.A.wtpos"), 0.5f);
    varn::test::writeGallery ("source-panel", "wavetable-live-pos", wt, 2.0f, varn::chassis);

    // SYNC at full warp reads the frame eight times per cycle.
    setLive (0, 18, 0.0f);
    wt.getPoll().timerCallback();
    setPlain ("op.A.wtmode", 1.0f);
    setPlain ("op.A.wtwarp", 1.0f);
    lit = wt.litTraceSamples (*table);
    EXPECT_NEAR (lit[8], lit[0], 1.0e-4f);
    EXPECT_NEAR (lit[4], frameSample (f, 32), 1.0e-4f);
}

TEST_F (WavetablePanelTest, TableMenuChipsAndDrags)
{
    auto& wt = makeTable (1);
    auto items = itemsOf (wt.buildTableMenu());
    ASSERT_EQ (items.size(), 13u);
    EXPECT_EQ (items[0].text, "BASIC");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[5].text, "GROWL");
    EXPECT_EQ (items[5].id, 7);
    EXPECT_EQ (items[11].text, "USER (IMPORT A WAV FIRST)");
    EXPECT_FALSE (items[11].enabled);
    EXPECT_FALSE (items[12].enabled) << "IMPORT WAV without a handler";

    int imports = 0;
    wt.onImportWav = [&imports] { ++imports; };
    EXPECT_TRUE (itemsOf (wt.buildTableMenu())[12].enabled);
    wt.onTableMenuResult (WavetablePanel::importItem);
    EXPECT_EQ (imports, 1);
    wt.onTableMenuResult (9); // METAL
    EXPECT_EQ (plain ("op.B.wttable"), 8.0f);
    const int afterTable = steps();
    wt.onTableMenuResult (9);
    EXPECT_EQ (steps(), afterTable);

    press (wt, { 200.0f + 46.0f * 3.0f, 75.0f }); // STEP
    EXPECT_EQ (plain ("op.B.wtmode"), 3.0f);
    EXPECT_EQ (wt.getWarpMode(), 3);
    press (wt, { 200.0f + 46.0f * 3.0f, 75.0f });
    EXPECT_EQ (steps(), afterTable + 1) << "the current chip makes no step";

    // POS drags: absolute, then fine with shift (no jump at the start).
    press (wt, { 6.0f + 91.0f, 60.0f });
    EXPECT_TRUE (wt.isDragging());
    EXPECT_NEAR (plain ("op.B.wtpos"), 0.5f, 1.0e-4f);
    wt.mouseDrag (varn::test::makeMouseEvent (wt, { { 6.0f + 182.0f, 60.0f }, left }));
    EXPECT_NEAR (plain ("op.B.wtpos"), 1.0f, 1.0e-4f);
    wt.mouseUp (varn::test::makeMouseEvent (wt, { { 0.0f, 0.0f } }));
    EXPECT_FALSE (wt.isDragging());

    // A drag whose release never arrived (the window lost the mouse) ends at the next press:
    // the host sees its gesture end before the next one begins.
    {
        varn::test::HostEar ear (proc());
        press (wt, { 6.0f + 40.0f, 60.0f });
        wt.mouseDrag (varn::test::makeMouseEvent (wt, { { 6.0f + 60.0f, 60.0f }, left }));
        press (wt, { 6.0f + 182.0f, 60.0f });
        EXPECT_EQ (ear.openGestures, 1);
        EXPECT_EQ (ear.maxOpen, 1);
        wt.mouseUp (varn::test::makeMouseEvent (wt, { { 0.0f, 0.0f } }));
        EXPECT_EQ (ear.openGestures, 0);
        EXPECT_NEAR (plain ("op.B.wtpos"), 1.0f, 1.0e-4f);

        // Also when the panel is hidden before the release (another source shown).
        wt.setVisible (true);
        press (wt, { 6.0f + 91.0f, 60.0f });
        ASSERT_EQ (ear.openGestures, 1);
        wt.setVisible (false);
        EXPECT_EQ (ear.openGestures, 0);
        EXPECT_FALSE (wt.isDragging());
        wt.mouseDrag (varn::test::makeMouseEvent (wt, { { 6.0f + 10.0f, 60.0f }, left }));
        wt.mouseUp (varn::test::makeMouseEvent (wt, { { 0.0f, 0.0f } }));
        EXPECT_NEAR (plain ("op.B.wtpos"), 0.5f, 1.0e-4f);
        EXPECT_EQ (ear.begins, ear.ends);
        wt.setVisible (true);
    }
    setPlain ("op.B.wtpos", 1.0f);

    const auto shift = left.withFlags (juce::ModifierKeys::shiftModifier);
    wt.mouseDown (varn::test::makeMouseEvent (wt, { { 50.0f, 60.0f }, shift }));
    EXPECT_NEAR (plain ("op.B.wtpos"), 1.0f, 1.0e-4f);
    wt.mouseDrag (varn::test::makeMouseEvent (wt, { { 50.0f - 182.0f, 60.0f }, shift }));
    EXPECT_NEAR (plain ("op.B.wtpos"), 0.9f, 1.0e-4f);
    wt.mouseUp (varn::test::makeMouseEvent (wt, { { 0.0f, 0.0f } }));

    EXPECT_EQ (wt.chipAt ({ 198.0f, 75.0f }), -1);
    EXPECT_EQ (wt.chipAt ({ 382.0f, 75.0f }), 3);
    EXPECT_TRUE (regionTips (wt)["MIRROR"].startsWith ("OSC B "));
}

TEST_F (WavetablePanelTest, GalleryThroughTheSlot)
{
    setPlain ("op.A.src", 7.0f);
    setPlain ("op.A.wtwarp", 0.6f);
    setPlain ("op.A.wtmode", 3.0f);
    setPlain ("op.A.wtpos", 0.3f);
    proc().rebuildOperatorWavetables();
    auto& s = makeSlot (0);
    ASSERT_NE (dynamic_cast<WavetablePanel*> (s.getSourcePanel()), nullptr);
    varn::test::writeGallery ("source-panel", "wavetable-basic-step", s, 2.0f, varn::chassis);
}
} // namespace
