// The EQ band editor on a real strip: it lies over the live visual with the unit's own
// geometry, every band-set edit is one named step on the processor, drags and wheel bursts
// are parameter gestures that end in one named step, and the response drawn under it is the
// one the running EQ unit really has.
#include "../PageFixture.h"

#include "../ScenePeek.h"
#include "engine/fx/units/Eq.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/ParameterMenu.h"
#include "params/ParameterHelp.h"
#include "ui/fx/editors/EqBandEditor.h"

#include <cmath>

using namespace varn;
using namespace varn::test;

namespace
{
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

struct EqStrip : public HostedPageFixture
{
    void SetUp() override
    {
        HostedPageFixture::SetUp();
        setType (*proc, 0, fxt::eq);
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        refresh();
        proc->undoManager.clearUndoHistory();
    }
    FxSlotStrip& strip() { return page->strip (0); }
    FxSlotStrip::EqOverlay& overlay() { return *strip().eqOverlay; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    int steps() { return proc->undoManager.getUndoDescriptions().size(); }
    palix::EqBands bands() { return proc->getFxEqBandsLive (0); }
    float param (int lane) { return proc->parameters.getParameter ("fx.0.p" + juce::String (lane))->getValue(); }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        overlay().mouseDown (makeMouseEvent (overlay(), { p, mods, p, false, clicks }));
    }
    void release (juce::Point<float> p, juce::Point<float> from, juce::ModifierKeys mods = {})
    {
        overlay().mouseUp (makeMouseEvent (overlay(), { p, mods, from, p != from }));
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        press (p, mods, clicks);
        release (p, p, mods);
    }
    void dragTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        press (from, mods);
        for (int i = 1; i <= 4; ++i)
            overlay().mouseDrag (makeMouseEvent (overlay(), { from + (to - from) * ((float) i / 4.0f), mods, from, true }));
        release (to, from, mods);
    }
    void wheel (juce::Point<float> p, float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        overlay().mouseWheelMove (makeMouseEvent (overlay(), { p, mods }), w);
    }
    // An empty spot of the plane at a frequency and gain.
    juce::Point<float> at (double hz, float db)
    {
        const auto g = overlay().geometry();
        return { g.xOfHz (hz), g.yOfDb (db) };
    }
    juce::Point<float> chipSwitch (int i)
    {
        const auto g = overlay().geometry();
        return { g.chipX (i) + g.switchW / 2.0f, g.chipY + g.chipH / 2.0f };
    }
    juce::Point<float> chipType (int i)
    {
        const auto g = overlay().geometry();
        return { g.typeX (i) + g.typeW (i) / 2.0f, g.chipY + g.chipH / 2.0f };
    }
    double hzOf (float norm) { return 20.0 * std::pow (1000.0, (double) norm); }
    float dbOf (float norm) { return (2.0f * norm - 1.0f) * 15.0f; }
};
} // namespace

TEST_F (EqStrip, LiesOverTheVisualWithItsGeometry)
{
    ASSERT_NE (strip().eqOverlay, nullptr);
    ASSERT_TRUE (strip().visual.isVisible());
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), strip().visual.getBounds());

    const int W = overlay().getWidth(), H = overlay().getHeight();
    const auto g = overlay().geometry();
    const float iw = (float) W - 8, ih = (float) H - 8;
    fxfeed::peek::expectRect (g.plot(), 24.0f, 19.0f, iw - 20.0f, ih - 15.0f - 26.0f, "plane");
    EXPECT_FLOAT_EQ (g.chipH, 22.0f);
    EXPECT_FLOAT_EQ (g.chipY, 4.0f + ih - 22.0f);
    EXPECT_FLOAT_EQ (g.chipW, (iw - 10.0f) / 6.0f);
    EXPECT_FLOAT_EQ (g.switchW, std::min (0.4f * g.chipW, 16.0f));
    EXPECT_FLOAT_EQ (g.chipX (5), 4.0f + 5.0f * (g.chipW + 2.0f));

    // The editor and the visual agree on the plane: the scene's plot is the editor's.
    fxfeed::peek::expectRect (strip().visual.scene.plot, g.plotX, g.plotY, g.plotW, g.plotH, "scene plot");

    // Band 2 (selected) at its stored frequency and gain; a cut sits on the 0 dB line.
    const auto b = bands();
    const auto p = overlay().bandPoint (1);
    EXPECT_NEAR (p.x, g.xOfHz (hzOf (b.bands[1].frequency)), 1e-3);
    EXPECT_NEAR (p.y, g.yOfDb (dbOf (b.bands[1].gain)), 1e-3);
    auto cut = b.bands[1];
    cut.type = palix::eqtype::notch;
    cut.gain = 1.0f;
    EXPECT_NEAR (overlay().bandPoint (cut).y, g.plotY + g.plotH / 2.0f, 1e-3);

    // Clicks between the plane and the chips fall through to the visual.
    EXPECT_FALSE (overlay().hitTest (2, 2));
    EXPECT_TRUE (overlay().hitTest ((int) chipSwitch (0).x, (int) chipSwitch (0).y));

    setType (*proc, 0, fxt::delay);
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (EqStrip, DoubleClicksAddBandsUntilAllSixAreInUse)
{
    const auto before = bands();
    click (at (3000.0, 6.0f));                           // a single click adds nothing
    EXPECT_EQ (steps(), 0);

    click (at (3000.0, 6.0f), {}, 2);
    EXPECT_EQ (lastStep(), "EQ: ADD BAND 5");
    auto b = bands();
    EXPECT_TRUE (b.bands[4].on);
    EXPECT_EQ (b.bands[4].type, palix::eqtype::bell);
    EXPECT_EQ (b.selected, 4);
    EXPECT_NEAR (hzOf (b.bands[4].frequency), 3000.0, 3.0);
    EXPECT_NEAR (dbOf (b.bands[4].gain), 6.0f, 0.05f);
    EXPECT_NEAR (b.bands[4].q, palix::fx::eqQToNorm (1.0), 1e-6);
    EXPECT_FLOAT_EQ (param (0), b.bands[4].frequency) << "the knobs edit the new band";
    EXPECT_EQ (overlay().bands.selected, 4);

    click (at (8000.0, 17.0f), {}, 2);                   // above +15 dB: held at +15
    EXPECT_EQ (lastStep(), "EQ: ADD BAND 6");
    EXPECT_FLOAT_EQ (bands().bands[5].gain, 1.0f);

    const int n = steps();
    click (at (200.0, -6.0f), {}, 2);
    EXPECT_EQ (toasts.getToastText(), "EQ: ALL 6 BANDS IN USE");
    EXPECT_EQ (steps(), n);
    EXPECT_TRUE (palix::EqBands::equals (bands(), proc->getFxEqBands (0)));

    proc->undoManager.undo();
    proc->undoManager.undo();
    EXPECT_TRUE (palix::EqBands::equals (bands(), before));
    EXPECT_TRUE (palix::EqBands::equals (overlay().bands, proc->getFxEqBandsLive (0))) << "the page re-reads undo";
}

TEST_F (EqStrip, ChipsSelectAndSwitchBands)
{
    struct Case
    {
        int chip;
        const char* step; // nullptr: no step
        int selected;
        bool on;
    };
    // Bands 1..4 start on with band 2 selected; 5 and 6 off.
    const Case cases[] = {
        { 4, "EQ: BAND 5 ON", 4, true },      // an off band: selected and on in one step
        { 4, "EQ: BAND 5 OFF", 4, false },    // the selected band's switch turns it off
        { 4, "EQ: BAND 5 ON", 4, true },      // and on again
        { 0, "EQ: SELECT BAND 1", 0, true },  // an on band only gets selected
    };
    for (const auto& c : cases)
    {
        click (chipSwitch (c.chip));
        EXPECT_EQ (lastStep(), c.step);
        EXPECT_EQ (bands().selected, c.selected) << c.step;
        EXPECT_EQ (bands().bands[(size_t) c.chip].on, c.on) << c.step;
    }
    const int n = steps();
    strip().selectEqBand (0);                            // already selected: no step
    strip().selectEqBand (7);                            // no such band
    EXPECT_EQ (steps(), n);

    // A right-click on a chip does nothing.
    press (chipSwitch (3), rightButton);
    press (chipType (3), rightButton);
    EXPECT_EQ (steps(), n);
}

TEST_F (EqStrip, TypeChangesFollowTheDefaultQ)
{
    // Band 2 is a BELL at Q 1: it follows the new type's default; a tuned Q stays.
    strip().setEqBandType (1, palix::eqtype::highCut);
    EXPECT_EQ (lastStep(), "EQ: BAND 2 HIGH CUT");
    EXPECT_NEAR (bands().bands[1].q, palix::fx::eqQToNorm (0.7071), 1e-6);
    EXPECT_NEAR (param (2), bands().bands[1].q, 1e-6);

    auto set = bands();
    set.bands[2].q = 0.8f;
    proc->setFxEqBands (0, set);
    strip().setEqBandType (2, palix::eqtype::lowShelf);
    EXPECT_EQ (lastStep(), "EQ: BAND 3 LOW SHELF");
    EXPECT_FLOAT_EQ (bands().bands[2].q, 0.8f);

    const int n = steps();
    strip().setEqBandType (2, palix::eqtype::lowShelf);
    EXPECT_EQ (steps(), n) << "the current type makes no step";

    // The type menu ticks the band's type.
    int ticked = -1, items = 0;
    const auto menu = strip().buildEqTypeMenu (2);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ++items;
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ (items, 6);
    EXPECT_EQ (ticked, palix::eqtype::lowShelf + 1);
}

TEST_F (EqStrip, DraggingMovesTheSelectedBandInOneStep)
{
    const auto p = overlay().bandPoint (1).roundToInt().toFloat();
    const auto p0 = overlay().bandPoint (1);
    dragTo (p, p + juce::Point<float> (40.0f, -10.0f));
    EXPECT_EQ (lastStep(), "EQ: MOVE BAND 2");
    EXPECT_EQ (steps(), 1);
    const auto g = overlay().geometry();
    const auto moved = overlay().valuesAt (p0 + juce::Point<float> (40.0f, -10.0f));
    EXPECT_NEAR (hzOf (param (0)), moved.first, moved.first * 1e-4);
    EXPECT_NEAR (dbOf (param (1)), moved.second, 1e-3);
    EXPECT_NEAR (overlay().bandPoint (1).x, p0.x + 40.0f, 1e-3) << "the release re-reads the band set";

    // Within 0.25 dB of 0 dB the gain snaps to 0 dB exactly.
    const auto q = overlay().bandPoint (1);
    dragTo (q, { q.x, g.yOfDb (0.2f) });
    EXPECT_FLOAT_EQ (param (1), 0.5f);

    // SHIFT moves a fifth of the pointer's way.
    const float f0 = param (0);
    const auto r = overlay().bandPoint (1);
    dragTo (r.roundToInt().toFloat(), r.roundToInt().toFloat() + juce::Point<float> (50.0f, 0.0f), shift);
    EXPECT_NEAR (overlay().bandPoint (1).x, r.x + 10.0f, 1e-3);
    EXPECT_GT (param (0), f0);

    // A press and release without a move leaves no step.
    const int n = steps();
    click (overlay().bandPoint (1));
    EXPECT_EQ (steps(), n);

    // An unselected cut band: selected first (its own step), then moved across only.
    strip().setEqBandType (0, palix::eqtype::lowCut);
    const int m = steps();
    const auto c = overlay().bandPoint (0);
    dragTo (c.roundToInt().toFloat(), c.roundToInt().toFloat() + juce::Point<float> (30.0f, -30.0f));
    EXPECT_EQ (steps(), m + 2);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions()[1], "EQ: SELECT BAND 1");
    EXPECT_EQ (lastStep(), "EQ: MOVE BAND 1");
    EXPECT_NEAR (overlay().bandPoint (0).x, c.x + 30.0f, 1e-3);
    EXPECT_NEAR (overlay().bandPoint (0).y, c.y, 1e-3);
    const float gainBefore = bands().bands[0].gain;
    proc->undoManager.undo();
    strip().syncEqBandsFromModel();
    EXPECT_NEAR (overlay().bandPoint (0).x, c.x, 1e-3) << "one undo takes the move back";
    EXPECT_FLOAT_EQ (bands().bands[0].gain, gainBefore);
    EXPECT_EQ (bands().selected, 0);
}

TEST_F (EqStrip, ADragWithoutItsReleaseEndsAtTheNextPress)
{
    // The first drag's release never arrives: the next press ends it as its own step and
    // starts a drag of its own.
    const auto p = overlay().bandPoint (1).roundToInt().toFloat();
    press (p);
    for (int i = 1; i <= 4; ++i)
        overlay().mouseDrag (makeMouseEvent (overlay(), { p + juce::Point<float> (10.0f * (float) i, 0.0f), {}, p, true }));
    const auto q = p + juce::Point<float> (40.0f, 0.0f); // where the band was dragged to
    dragTo (q, q + juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (steps(), 2);
    EXPECT_EQ (lastStep(), "EQ: MOVE BAND 2");
    EXPECT_NEAR (overlay().bandPoint (1).x, q.x + 30.0f, 1.0f) << "the second drag moved the band";
    proc->undoManager.undo();
    strip().syncEqBandsFromModel();
    EXPECT_NEAR (overlay().bandPoint (1).x, q.x, 1.0f) << "each drag is one step";
}

// A band drag whose release never arrived ends as its release would when the page is hidden
// and when the strip goes: one step each.
TEST_F (EqStrip, ADragWithoutItsReleaseEndsWhenThePageIsHiddenOrTheStripGoes)
{
    const auto p = overlay().bandPoint (1).roundToInt().toFloat();
    press (p);
    overlay().mouseDrag (makeMouseEvent (overlay(), { p + juce::Point<float> (40.0f, 0.0f), {}, p, true }));
    page->setVisible (false);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "EQ: MOVE BAND 2");
    page->setVisible (true);

    proc->undoManager.clearUndoHistory();
    const auto q = overlay().bandPoint (1).roundToInt().toFloat();
    press (q);
    overlay().mouseDrag (makeMouseEvent (overlay(), { q + juce::Point<float> (30.0f, 0.0f), {}, q, true }));
    host->removeChildComponent (page.get());
    page.reset();
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "EQ: MOVE BAND 2");
}

TEST_F (EqStrip, TwoPointsAtOneSpotPressTheLaterBand)
{
    auto set = bands();
    set.bands[3] = set.bands[1];
    proc->setFxEqBands (0, set);
    EXPECT_EQ (overlay().bandAt (overlay().bandPoint (1)), 3);
    EXPECT_EQ (overlay().bandAt (overlay().bandPoint (1) + juce::Point<float> (8.5f, 0.0f)), -1) << "8 px reach";
}

TEST_F (EqStrip, WheelStepsQAndNamesTheBurst)
{
    const float q0 = param (2);
    wheel (at (60.0, -14.0f), 0.5f);                     // empty space: the selected band
    EXPECT_NEAR (param (2), q0 + 0.025f, 1e-6);
    wheel (at (60.0, -14.0f), -0.5f, shift);
    EXPECT_NEAR (param (2), q0 + 0.02f, 1e-6);
    wheel (at (60.0, -14.0f), 1.0e-7f);                  // no movement at all
    EXPECT_NEAR (param (2), q0 + 0.02f, 1e-6);

    // Too early after the last step: the scheduled commit does nothing yet.
    strip().commitEqWheel (1);
    EXPECT_NE (lastStep(), "EQ: BAND 2 Q");
    strip().eqLastWheelMs -= 700.0;
    strip().commitEqWheel (1);
    EXPECT_EQ (lastStep(), "EQ: BAND 2 Q");
    EXPECT_FLOAT_EQ (bands().bands[1].q, q0 + 0.02f) << "the commit re-reads the band set";

    // Over another band: selected first, then its Q steps.
    const int n = steps();
    const float q3 = bands().bands[2].q;
    wheel (overlay().bandPoint (2), -1.0f);
    EXPECT_EQ (steps(), n + 1);
    EXPECT_EQ (lastStep(), "EQ: SELECT BAND 3");
    EXPECT_NEAR (param (2), q3 - 0.025f, 1e-6);
    strip().eqLastWheelMs -= 700.0;
    strip().commitEqWheel (2);
    EXPECT_EQ (lastStep(), "EQ: BAND 3 Q");
}

TEST_F (EqStrip, BandMenuResetsToTheBandsOwnFrequencyAndDeletes)
{
    auto& store = host->getModAssignStore();
    auto* p0 = proc->parameters.getParameter ("fx.0.p0");
    strip().setEqBandType (1, palix::eqtype::bell);
    dragTo (overlay().bandPoint (1), overlay().bandPoint (1) + juce::Point<float> (60.0f, 0.0f));

    // RESET TO DEFAULT returns band 2 to its position's frequency (about 547.7 Hz).
    performParameterMenu (*proc, "fx.0.p0", p0, &store, nullptr, [this] { strip().syncFromModel(); },
                          strip().makeEqBandMenuSite (1), parammenu::reset);
    EXPECT_NEAR (hzOf (param (0)), 547.7, 0.5);

    // The band's own items: GAIN only for the gain types.
    const auto itemsOf = [this] (int band)
    {
        juce::PopupMenu menu;
        strip().makeEqBandMenuSite (band).addItems (menu);
        juce::StringArray names;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            names.add (it.getItem().text);
        return names.joinIntoString ("|");
    };
    EXPECT_EQ (itemsOf (1), juce::String::fromUTF8 ("TYPE|TYPE GAIN\xe2\x80\xa6|TYPE Q\xe2\x80\xa6|TURN BAND OFF|DELETE BAND"));
    EXPECT_EQ (itemsOf (5), juce::String::fromUTF8 ("TYPE|TYPE Q\xe2\x80\xa6|TURN BAND ON|DELETE BAND"));

    // DELETE on the selected band: off, its defaults back, still the one the knobs edit.
    strip().handleEqBandMenu (1, 11);
    EXPECT_EQ (lastStep(), "EQ: DELETE BAND 2");
    const auto home = palix::EqBands::defaults().bands[1];
    EXPECT_FALSE (bands().bands[1].on);
    EXPECT_EQ (bands().selected, 1);
    EXPECT_FLOAT_EQ (bands().bands[1].frequency, home.frequency);
    EXPECT_FLOAT_EQ (param (0), home.frequency);

    strip().handleEqBandMenu (1, 10);
    EXPECT_EQ (lastStep(), "EQ: BAND 2 ON");
    strip().handleEqBandMenu (1, 3);
    EXPECT_EQ (lastStep(), "EQ: BAND 2 NOTCH");

    // ALT-click on a point resets it (on/off kept).
    const auto p = overlay().bandPoint (1);
    dragTo (p, p + juce::Point<float> (-30.0f, 0.0f));
    click (overlay().bandPoint (1), alt);
    EXPECT_EQ (lastStep(), "EQ: RESET BAND 2");
    EXPECT_TRUE (bands().bands[1].on);
    EXPECT_EQ (bands().bands[1].type, home.type);
}

TEST_F (EqStrip, KnobTurnShowsAsARingUntilTheBandSetIsReRead)
{
    const auto stored = overlay().bandPoint (1);
    EXPECT_LT (overlay().liveFreq, 0.0f);
    auto* p0 = proc->parameters.getParameter ("fx.0.p0");
    setParameterInGesture (p0, p0->getValue() + 0.1f);
    strip().syncFromModel();
    EXPECT_NEAR (overlay().liveFreq, param (0), 1e-6);
    EXPECT_EQ (overlay().bandPoint (1), stored) << "the point stays";
    EXPECT_NEAR (strip().visual.snapshot.eqBands.bands[1].frequency, param (0), 1e-6) << "the curve follows";

    strip().syncEqBandsFromModel();
    EXPECT_NEAR (overlay().bandPoint (1).x, stored.x + 0.1f * overlay().geometry().plotW, 1e-3);
    EXPECT_LT (overlay().liveFreq, 0.0f);
}

TEST_F (EqStrip, GainKnobDimsForBandsWithoutGain)
{
    EXPECT_FLOAT_EQ (strip().unitKnobs[1].getAlpha(), 1.0f);
    strip().setEqBandType (1, palix::eqtype::notch);
    EXPECT_NEAR (strip().unitKnobs[1].getAlpha(), 89.0f / 255.0f, 1e-3);
    strip().setEqBandType (1, palix::eqtype::bell);
    EXPECT_FLOAT_EQ (strip().unitKnobs[1].getAlpha(), 1.0f);
}

TEST_F (EqStrip, TooltipsNameTheChipsAndThePlane)
{
    EXPECT_TRUE (overlay().tooltipAt (chipSwitch (2).toInt()).startsWith ("BAND 3 ON / SELECT" + tipSeparator() + "click = select"));
    EXPECT_TRUE (overlay().tooltipAt (chipType (2).toInt()).startsWith ("BAND 3 TYPE" + tipSeparator() + "click for the types"));
    EXPECT_TRUE (overlay().tooltipAt (at (1000.0, 0.0f).toInt()).startsWith ("EQ BANDS" + tipSeparator() + "drag a point"));
}

// The response drawn under the editor against the running EQ unit, measured with sines.
TEST_F (EqStrip, DrawnResponseIsTheUnitsOwn)
{
    // A shaped set through the editor: a low cut, a deep notch, a bell boost, a high shelf cut.
    strip().setEqBandType (0, palix::eqtype::lowCut);
    click (at (5000.0, 9.0f), {}, 2);
    strip().setEqBandType (3, palix::eqtype::highShelf);
    strip().setEqBandType (2, palix::eqtype::notch);
    dragTo (overlay().bandPoint (1), at (250.0, 7.0f));
    setRaw (*proc, "fx.0.mix", 1.0f);
    strip().syncFromModel();

    const auto live = proc->getFxEqBandsLive (0);
    palix::EqBandsFeed feed;
    feed.publish (live, 0);
    const double rate = 44100.0;
    const auto g = overlay().geometry();
    const auto scene = strip().visual.scene;
    const auto curves = fxfeed::test::itemsOf (scene, fxfeed::GlowCurveFilled);
    ASSERT_EQ (curves.size(), 1u);
    const auto drawn = fxfeed::test::pointsOf (curves[0]->path);
    const auto drawnDbAt = [&] (double hz)
    {
        const float x = g.xOfHz (hz);
        for (size_t i = 1; i < drawn.size(); ++i)
            if (drawn[i].x >= x)
            {
                const auto a = drawn[i - 1], b = drawn[i];
                const float y = a.y + (b.y - a.y) * (x - a.x) / std::max (b.x - a.x, 1e-6f);
                return 18.0f - 36.0f * (y - g.plotY) / g.plotH;
            }
        return 1000.0f;
    };

    int compared = 0;
    for (double hz : { 40.0, 90.0, 180.0, 250.0, 400.0, 700.0, 1300.0, 2500.0, 5000.0, 8000.0, 12000.0 })
    {
        palix::fx::Eq eq;
        eq.prepare (rate, &feed);
        eq.update (param (0), param (1), param (2), param (3), 0);
        double inPower = 0.0, outPower = 0.0;
        const int settle = 8192, n = 16384;
        for (int i = 0; i < settle + n; ++i)
        {
            const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            float l = x, r = x;
            eq.processSample (l, r);
            if (i >= settle)
            {
                inPower += (double) x * x;
                outPower += (double) l * l;
            }
        }
        const double measured = 10.0 * std::log10 (outPower / inPower);
        if (std::abs (measured) > 17.5)
            continue; // beyond the plane the drawing is held at its edge
        EXPECT_NEAR (drawnDbAt (hz), measured, 0.35) << hz << " Hz";
        ++compared;
    }
    EXPECT_GE (compared, 9);
}

TEST_F (EqStrip, GalleryOfItsStates)
{
    auto& o = overlay();
    const auto shoot = [this] (const char* state)
    {
        for (float scale : { 1.0f, 2.0f })
            writeGallery ("fx-eq-editor", state, strip(), scale, varn::plate);
    };
    shoot ("default");

    o.mouseMove (makeMouseEvent (o, { o.bandPoint (2) }));
    shoot ("point-hover");
    o.mouseMove (makeMouseEvent (o, { chipSwitch (4) }));
    shoot ("chip-switch-hover");
    o.mouseMove (makeMouseEvent (o, { chipType (1) }));
    shoot ("chip-type-hover");
    o.mouseExit (makeMouseEvent (o, { { 1.0f, 1.0f } }));

    const auto p = o.bandPoint (1);
    press (p);
    o.mouseDrag (makeMouseEvent (o, { p + juce::Point<float> (30.0f, -12.0f), {}, p, true }));
    shoot ("dragging");
    release (p + juce::Point<float> (30.0f, -12.0f), p);

    auto* p0 = proc->parameters.getParameter ("fx.0.p0");
    setParameterInGesture (p0, p0->getValue() - 0.08f);
    strip().syncFromModel();
    shoot ("knob-ring");
    strip().syncEqBandsFromModel();

    strip().setEqBandType (0, palix::eqtype::lowCut);
    strip().setEqBandType (3, palix::eqtype::highCut);
    click (at (4000.0, -8.0f), {}, 2);
    click (at (9000.0, 5.0f), {}, 2);
    strip().setEqBandType (4, palix::eqtype::notch);
    shoot ("all-six-on");

    click (chipSwitch (5));
    click (chipSwitch (2));
    click (chipSwitch (2));
    shoot ("bands-off");
    EXPECT_FALSE (bands().bands[2].on);
    EXPECT_EQ (bands().selected, 2);
}
