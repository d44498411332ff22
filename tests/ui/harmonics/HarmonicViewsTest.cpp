// What the harmonic section shows for each source and view, the selected osc, the selector's
// texts, the partial bars drawn with the mouse (one undo step a stroke, throttled hand-over),
// "mod:" chips dropped on bars, the depth drag, and the pictures of every view.
#include "HarmonicSectionFixture.h"

#include "params/ParameterHelp.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Palette.h"
#include "ui/osc/NoisePanel.h"
#include "ui/osc/SamplePanel.h"
#include "ui/osc/SourcePanelHost.h"
#include "ui/osc/WavetablePanel.h"

#include <cmath>

namespace
{
using varn::HarmonicSection;
using varn::test::makeMouseEvent;
using varn::test::MouseAt;

class HarmonicViewsTest : public varn::test::HarmonicSectionFixture
{
protected:
    juce::Component& c() { return *section; }

    // A bar's centre x and the y of a value at the section's current size.
    float barX (int index) const { return 8.0f + (384.0f / (float) section->getZoom()) * ((float) index + 0.5f); }
    float valueY (float v) const
    {
        const float H = (float) section->barHeight();
        return H + 60.0f - v * (H - 2.0f);
    }

    void stroke (std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        const auto first = *it;
        c().mouseDown (makeMouseEvent (*section, { first }));
        for (++it; it != points.end(); ++it)
            c().mouseDrag (makeMouseEvent (*section, { *it, {}, first, true }));
        c().mouseUp (makeMouseEvent (*section, { *(points.end() - 1), {}, first, true }));
    }

    juce::DragAndDropTarget::SourceDetails chip (const juce::String& text, juce::Point<int> at)
    {
        return { text, nullptr, at };
    }

    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
};

//==============================================================================
TEST_F (HarmonicViewsTest, SourceSwitchShowsSoundAndKeepsVoicing)
{
    section->setView (HarmonicSection::viewPhase);
    EXPECT_TRUE (section->isPhaseShowing());
    hostSet ("op.A.src", 1.0f); // NOISE
    EXPECT_EQ (section->getView(), HarmonicSection::viewSound);
    EXPECT_EQ (section->getViewTab (0).getButtonText(), "SOUND");
    EXPECT_FALSE (section->getViewTab (1).isVisible());
    EXPECT_FALSE (section->getZoomBox().isVisible());
    EXPECT_TRUE (section->getCog().isVisible());
    EXPECT_TRUE (section->barsHidden());

    hostSet ("op.A.src", 0.0f);
    EXPECT_EQ (section->getView(), HarmonicSection::viewSound);
    EXPECT_EQ (section->getViewTab (0).getButtonText(), "AMP");
    EXPECT_FALSE (section->isPhaseShowing());

    section->setView (HarmonicSection::viewVoicing);
    hostSet ("op.A.src", 7.0f);
    EXPECT_EQ (section->getView(), HarmonicSection::viewVoicing);
    EXPECT_TRUE (section->getVoicingPanel()->isVisible());
    EXPECT_FALSE (section->getWaveCombo().isVisible());
    EXPECT_EQ (section->getViewTab (3).getBounds(), juce::Rectangle<int> (48, 42, 42, 14));
}

TEST_F (HarmonicViewsTest, HostsTheSourcePanelAndDrivesItsPoll)
{
    hostSet ("op.A.src", 1.0f); // NOISE
    auto* noise = dynamic_cast<varn::NoisePanel*> (section->getSourcePanel());
    ASSERT_NE (noise, nullptr);
    EXPECT_EQ (noise->getParentComponent(), section.get());
    EXPECT_EQ (noise->getBounds(), juce::Rectangle<int> (8, 42, 384, 107));
    EXPECT_TRUE (noise->getPoll().isTimerRunning());
    gallery ("noise-panel", 2.0f);

    // Hidden in SETTINGS and VOICING: the section's tick stops the poll; back on SOUND it runs.
    section->setView (HarmonicSection::viewSettings);
    section->timerCallback();
    EXPECT_FALSE (noise->getPoll().isTimerRunning());
    section->setView (HarmonicSection::viewSound);
    section->timerCallback();
    EXPECT_TRUE (noise->getPoll().isTimerRunning());

    // The WAVETABLE panel's IMPORT WAV... is the section's own chooser.
    hostSet ("op.A.src", 7.0f);
    auto* table = dynamic_cast<varn::WavetablePanel*> (section->getSourcePanel());
    ASSERT_NE (table, nullptr);
    ASSERT_NE (table->onImportWav, nullptr);

    // An audio file dropped anywhere on the section goes to the shown SAMPLE panel; the
    // section's own drag-out is refused there too.
    hostSet ("op.A.src", 5.0f);
    auto* samples = dynamic_cast<varn::SamplePanel*> (section->getSourcePanel());
    ASSERT_NE (samples, nullptr);
    ASSERT_NE (samples->refuseFileDrops, nullptr);
    EXPECT_FALSE (samples->refuseFileDrops());
    const auto longWav = writeWav ("Rec.wav", 44100, [] (int i) { return (float) std::sin (i * 0.01); });
    section->filesDropped ({ longWav.getFullPathName() }, 300, 20);
    EXPECT_EQ (p->getOperatorSampleRef (0).path, longWav.getFullPathName());
    EXPECT_EQ (section->sourceType(), 5);
}

TEST_F (HarmonicViewsTest, SelectorTextNamesTheSourceAndItsSetting)
{
    struct Case
    {
        float src;
        const char* parameter;
        float value;
        juce::String text;
    };
    const Case cases[] = {
        { 1.0f, "op.A.ncolour", 1.0f, "NOISE" + dot + "PINK" },
        { 2.0f, nullptr, 0.0f, "AUDIO IN" },
        { 3.0f, "op.A.pexcite", 1.0f, "PLUCK" + dot + "CLICK" },
        { 5.0f, nullptr, 0.0f, "SAMPLE" + dot + "NO FILE" },
        { 6.0f, nullptr, 0.0f, "GRANULAR" + dot + "NO FILE" },
        { 7.0f, "op.A.wttable", 5.0f, "WAVETABLE" + dot + "USER" },
        { 7.0f, "op.A.wttable", 2.0f, "WAVETABLE" + dot + "SAW SWEEP" },
    };
    for (const auto& k : cases)
    {
        hostSet ("op.A.src", k.src);
        if (k.parameter != nullptr)
            hostSet (k.parameter, k.value);
        EXPECT_EQ (comboText(), k.text) << k.text;
        EXPECT_EQ (section->getWaveCombo().getSelectedId(), 0);
    }
    hostSet ("op.A.src", 4.0f);
    EXPECT_TRUE (comboText().startsWith ("FORMANT" + dot));

    hostSet ("op.A.src", 0.0f);
    EXPECT_EQ (comboText(), p->getOperatorWaveName (0));
}

TEST_F (HarmonicViewsTest, SelectingAnOscRebindsItsControlsAndReloadsItsSpectrum)
{
    section->getWaveCombo().handleMenuResult (4, juce::sendNotificationSync); // A: Square
    auto* cellsBefore = section->getPhaseCell();
    section->setSelectedOsc (0); // the same osc: the controls stay
    EXPECT_EQ (section->getPhaseCell(), cellsBefore);

    section->setSelectedOsc (1);
    EXPECT_EQ (section->getLinkPanel()->getOsc(), 1);
    EXPECT_EQ (section->getPhaseCell()->getParameterId(), "op.B.phase");
    EXPECT_EQ (section->getPanelOsc(), 1);
    const auto b = p->getOperatorSpectrum (1);
    EXPECT_TRUE (std::equal (b.amps, b.amps + 256, section->getAmplitudes()));
    EXPECT_EQ (comboText(), p->getOperatorWaveName (1));

    // A pending stroke goes to its own osc before the switch.
    section->setSelectedOsc (0);
    section->paintBarAt ({ barX (3), valueY (0.5f) }, false);
    ASSERT_TRUE (section->isPushPending());
    section->setSelectedOsc (2);
    EXPECT_NEAR (p->getOperatorSpectrum (0).amps[3], 0.5f, 0.01f);
}

//==============================================================================
TEST_F (HarmonicViewsTest, StrokeIsOneStepAndReachesTheEngineThroughTheTimer)
{
    c().mouseDown (makeMouseEvent (*section, { { barX (2), valueY (0.5f) } }));
    EXPECT_TRUE (section->isEditOpen());
    EXPECT_NEAR (section->getAmplitudes()[2], 0.5f, 1.0e-4f);
    EXPECT_TRUE (section->isPushPending());
    juce::Thread::sleep (40);
    section->timerCallback();
    EXPECT_FALSE (section->isPushPending());
    EXPECT_NEAR (p->getOperatorSpectrum (0).amps[2], 0.5f, 1.0e-4f);

    c().mouseDrag (makeMouseEvent (*section, { { barX (5), valueY (1.0f) }, {}, { barX (2), valueY (0.5f) }, true }));
    c().mouseUp (makeMouseEvent (*section, { { barX (5), valueY (1.0f) } }));
    EXPECT_EQ (undoSteps(), "Wave A: CUSTOM");
    EXPECT_NEAR (p->getOperatorSpectrum (0).amps[5], 1.0f, 1.0e-4f);
    EXPECT_EQ (comboText(), "CUSTOM");

    // A press that writes the value already there makes no step.
    p->undoManager.clearUndoHistory();
    stroke ({ { barX (5), valueY (1.0f) } });
    EXPECT_EQ (undoSteps(), "");
}

// A stroke whose release never arrived ends as its release would when the section or its
// page is hidden, and when the section is destroyed: the wave reaches the engine and the
// stroke is its step; a late release adds nothing.
TEST_F (HarmonicViewsTest, AStrokeLeftOpenEndsWhenTheSectionIsHiddenOrDestroyed)
{
    const float was = p->getOperatorSpectrum (0).amps[3];
    for (auto* hidden : { static_cast<juce::Component*> (section.get()), static_cast<juce::Component*> (host.get()) })
    {
        p->undoManager.clearUndoHistory();
        c().mouseDown (makeMouseEvent (*section, { { barX (3), valueY (0.5f) } }));
        hidden->setVisible (false);
        EXPECT_FALSE (section->isEditOpen());
        EXPECT_NEAR (p->getOperatorSpectrum (0).amps[3], 0.5f, 1.0e-4f);
        EXPECT_EQ (undoSteps(), "Wave A: CUSTOM");
        c().mouseDrag (makeMouseEvent (*section, { { barX (6), valueY (1.0f) }, {}, { barX (3), valueY (0.5f) }, true }));
        c().mouseUp (makeMouseEvent (*section, { { barX (6), valueY (1.0f) } }));
        EXPECT_EQ (undoSteps(), "Wave A: CUSTOM");
        hidden->setVisible (true);
        ASSERT_TRUE (p->undoManager.undo());
        EXPECT_NEAR (p->getOperatorSpectrum (0).amps[3], was, 1.0e-4f);
    }
    p->undoManager.clearUndoHistory();
    c().mouseDown (makeMouseEvent (*section, { { barX (4), valueY (0.75f) } }));
    p->onSpectrumChanged = nullptr; // as the editor does before its panels go
    section.reset();
    EXPECT_NEAR (p->getOperatorSpectrum (0).amps[4], 0.75f, 1.0e-4f);
    EXPECT_EQ (undoSteps(), "Wave A: CUSTOM");
}

// A stroke whose release never arrived (the window lost the mouse) closes on the osc it began
// on, at the next press or when another osc is selected: the next stroke records its own
// osc's wave as its "before", and each undo puts back what its own osc had.
TEST_F (HarmonicViewsTest, AStrokeLeftOpenClosesOnItsOwnOsc)
{
    using Spectrum = PALIXAudioProcessor::OperatorSpectrum;
    const auto a0 = p->getOperatorSpectrum (0), b0 = p->getOperatorSpectrum (1);
    const auto same = [] (const Spectrum& x, const Spectrum& y) { return std::equal (x.amps, x.amps + 256, y.amps); };
    const auto press = [this] (int bar, float v) { c().mouseDown (makeMouseEvent (*section, { { barX (bar), valueY (v) } })); };
    const auto release = [this] (int bar, float v) { c().mouseUp (makeMouseEvent (*section, { { barX (bar), valueY (v) } })); };

    press (3, 0.5f); // on A, never released
    section->setSelectedOsc (1);
    press (6, 0.25f);
    p->undoManager.beginUnnamedTransaction(); // as the editor does after every press
    release (6, 0.25f);
    EXPECT_EQ (undoSteps(), "Wave B: CUSTOM | Wave A: CUSTOM");
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_TRUE (same (p->getOperatorSpectrum (1), b0)) << "B gets its own wave back";
    EXPECT_NEAR (p->getOperatorSpectrum (0).amps[3], 0.5f, 1.0e-4f);
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_TRUE (same (p->getOperatorSpectrum (0), a0));

    // On one osc: the next press ends the lost stroke as its own step first.
    p->undoManager.clearUndoHistory();
    press (4, 0.5f);
    press (7, 0.5f);
    p->undoManager.beginUnnamedTransaction();
    release (7, 0.5f);
    EXPECT_EQ (undoSteps(), "Wave B: CUSTOM | Wave B: CUSTOM");

    // A stroke left open while a load replaces the wave ends without a step: the next stroke's
    // undo goes back to the loaded wave.
    p->undoManager.clearUndoHistory();
    press (4, 0.25f);
    p->setOperatorSpectrum (1, std::vector<float> (a0.amps, a0.amps + 256), std::vector<float> (a0.phases, a0.phases + 256), true);
    p->onSpectrumChanged (1);
    press (9, 0.75f);
    p->undoManager.beginUnnamedTransaction();
    release (9, 0.75f);
    EXPECT_EQ (undoSteps(), "Wave B: CUSTOM");
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_TRUE (same (p->getOperatorSpectrum (1), a0));
}

TEST_F (HarmonicViewsTest, DrawingMapsHeightsAndHonoursTheDrawMode)
{
    const float H = (float) section->barHeight();
    section->paintBarAt ({ barX (0), 59.0f }, false); // above the top: 1
    EXPECT_EQ (section->getAmplitudes()[0], 1.0f);
    section->paintBarAt ({ barX (0), 58.0f + H + 4.0f }, false); // at the bottom edge: 0
    EXPECT_EQ (section->getAmplitudes()[0], 0.0f);
    section->paintBarAt ({ barX (0), 59.0f + H + 4.0f }, false); // below the area: nothing
    section->paintBarAt ({ 5.0f, valueY (0.7f) }, false);
    EXPECT_EQ (section->getAmplitudes()[0], 0.0f);

    section->getDrawKey (1).onClick(); // EVEN
    EXPECT_TRUE (section->getDrawKey (1).getToggleState());
    EXPECT_FALSE (section->getDrawKey (0).getToggleState());
    std::vector<float> before (section->getAmplitudes(), section->getAmplitudes() + 4);
    for (int i = 0; i < 4; ++i)
        section->paintBarAt ({ barX (i), valueY (0.25f) }, false);
    EXPECT_EQ (section->getAmplitudes()[0], before[0]);
    EXPECT_NEAR (section->getAmplitudes()[1], 0.25f, 1.0e-4f);
    EXPECT_EQ (section->getAmplitudes()[2], before[2]);
    EXPECT_NEAR (section->getAmplitudes()[3], 0.25f, 1.0e-4f);

    // PHASE draws the phases.
    section->setDrawMode (0);
    section->setView (HarmonicSection::viewPhase);
    section->paintBarAt ({ barX (7), valueY (0.75f) }, false);
    EXPECT_NEAR (section->getPhases()[7], 0.75f, 1.0e-4f);
}

TEST_F (HarmonicViewsTest, DrawingAndHitTestsUseTheirOwnPitches)
{
    // Zoom 16: drawing steps 24 px a column, the hit test 385 / 16 px.
    const float x = 8.0f + 24.0f * 15.0f;
    EXPECT_EQ (section->barIndexAt ({ x, 100.0f }), 14);
    section->paintBarAt ({ x, valueY (0.5f) }, false);
    EXPECT_NEAR (section->getAmplitudes()[15], 0.5f, 1.0e-4f);
    EXPECT_EQ (section->barIndexAt ({ 5.0f, 100.0f }), -1);
    EXPECT_EQ (section->barIndexAt ({ 393.0f, 100.0f }), 15);
}

TEST_F (HarmonicViewsTest, DrawingShowsTheValueAndPartialAsAHint)
{
    varn::FeedbackLayer layer;
    layer.attachTo (*host);
    // The layer hears the press and the drag of the section, as the editor's layer does.
    const MouseAt press { { barX (2), valueY (0.2f) } };
    const MouseAt drag { { barX (2), valueY (0.5f) }, {}, press.position, true };
    layer.mouseDown (makeMouseEvent (*section, press));
    c().mouseDown (makeMouseEvent (*section, press));
    layer.mouseDrag (makeMouseEvent (*section, drag));
    c().mouseDrag (makeMouseEvent (*section, drag));
    EXPECT_EQ (layer.getValueText(), "50%  #3");
    c().mouseUp (makeMouseEvent (*section, drag));
    layer.detach();
}

//==============================================================================
TEST_F (HarmonicViewsTest, ModChipsDropOnTheFirst64PartialsOnly)
{
    auto& store = host->store;
    EXPECT_TRUE (section->isInterestedInDragSource (chip ("mod:9", { 20, 100 })));
    EXPECT_FALSE (section->isInterestedInDragSource (chip ("fxtype:3", { 20, 100 })));

    section->itemDropped (chip ("mod:9", { 20, 100 }));
    ASSERT_EQ (store.size(), 1);
    EXPECT_EQ (store.getRows()[0].modIdx, 9);
    EXPECT_EQ (store.getRows()[0].target, "harm.A.0");
    section->itemDropped (chip ("mod:9", { 20, 100 })); // the pair exists
    section->itemDropped (chip ("mod:32", { 20, 100 }));
    section->itemDropped (chip ("mod:-1", { 20, 100 }));
    section->itemDropped (chip ("mod:9", { 20, 40 })); // above the bars
    EXPECT_EQ (store.size(), 1);

    section->setZoom (128);
    const juce::Point<int> partial65 { (int) std::ceil (8.0f + 64.5f * 385.0f / 128.0f), 100 };
    section->itemDragMove (chip ("mod:3", partial65));
    EXPECT_TRUE (section->isBeyondBins());
    EXPECT_EQ (section->getHoveredBin(), -1);
    gallery ("amp-zoom128-mod-beyond-bins", 2.0f);
    section->itemDropped (chip ("mod:3", partial65));
    EXPECT_EQ (store.size(), 1);
    EXPECT_FALSE (section->isBeyondBins());

    hostSet ("op.A.src", 1.0f);
    EXPECT_FALSE (section->isInterestedInDragSource (chip ("mod:9", { 20, 100 })));
}

TEST_F (HarmonicViewsTest, DepthDragOnAModulatedBarMovesTheSelectedSourcesRow)
{
    auto& store = host->store;
    store.addRow (0, "harm.A.1");
    store.selectedSource = 0;
    store.setDepth (0, 0.2f);
    section->refreshHarmModFlag();
    EXPECT_TRUE (section->hasBinRows());

    const float edge = 8.0f + (385.0f / 16.0f) * 2.0f - 3.0f; // the right 6 px of partial 2
    const MouseAt press { { edge, 100.0f } };
    c().mouseDown (makeMouseEvent (*section, press));
    EXPECT_EQ (section->getDepthDragRow(), 0);
    EXPECT_FALSE (section->isEditOpen());
    c().mouseDrag (makeMouseEvent (*section, { { edge, 50.0f }, {}, press.position, true }));
    EXPECT_NEAR (store.getRows()[0].depth, 0.7f, 1.0e-5f);
    c().mouseDrag (makeMouseEvent (*section, { { edge, 50.0f }, juce::ModifierKeys::shiftModifier, press.position, true }));
    EXPECT_NEAR (store.getRows()[0].depth, 0.3f, 1.0e-5f);
    c().mouseDrag (makeMouseEvent (*section, { { edge, -200.0f }, {}, press.position, true }));
    EXPECT_EQ (store.getRows()[0].depth, 1.0f);
    gallery ("amp-modulated-bin-depth", 2.0f);
    c().mouseUp (makeMouseEvent (*section, { { edge, -200.0f } }));
    EXPECT_EQ (section->getDepthDragRow(), -1);
    EXPECT_TRUE (p->undoManager.getUndoDescriptions().contains ("Mod depth"));

    // PHASE has no depth presses: the same press draws.
    section->setView (HarmonicSection::viewPhase);
    c().mouseDown (makeMouseEvent (*section, press));
    EXPECT_EQ (section->getDepthDragRow(), -1);
    EXPECT_TRUE (section->isEditOpen());
    c().mouseUp (makeMouseEvent (*section, press));
}

// The bar area's tip names the bars of the view and their gestures, its dots as they read.
TEST_F (HarmonicViewsTest, TheBarAreaTipsTheBarsOfTheView)
{
    const auto barTip = [this]
    {
        juce::String tip;
        section->visitRegions ([&tip] (juce::Rectangle<int> r, const juce::String&, const juce::String& text)
        {
            if (r == juce::Rectangle<int> (8, 61, 384, 88))
                tip = text;
        });
        return tip;
    };
    const auto gestures = juce::String::fromUTF8 (
        "drag to draw \xc2\xb7 drop a MOD chip on a bar to modulate it \xc2\xb7 right-click = EDIT (clear / generate / "
        "randomise; CLEAR LEFT / RIGHT OF and CLEAR the partial under the mouse; on PHASE the same rows reset / set "
        "phases) + SHAPES (copy / paste with the mod curves), on a modulated bar also REMOVE");
    EXPECT_EQ (barTip(), "PARTIAL BARS" + varn::tipSeparator() + gestures);
    section->setView (HarmonicSection::viewPhase);
    EXPECT_EQ (barTip(), "PHASE BARS" + varn::tipSeparator() + gestures);

    // The tip as its window draws it.
    auto& look = *host->look;
    const auto tip = barTip();
    const auto box = look.getTooltipBounds (tip, {}, { 0, 0, 2000, 2000 });
    varn::test::writeGallery ("harmonics", "phase-bars-tip", box.getWidth(), box.getHeight(), 2.0f,
                              [&] (juce::Graphics& g) { look.drawTooltip (g, tip, box.getWidth(), box.getHeight()); });
}

// A modulated bar whose live value moves is repainted over its column as the bars draw it:
// the column's edges rounded halves away from zero, a margin of 2 (8 for the first bar).
TEST_F (HarmonicViewsTest, AMovingModulatedBarRepaintsItsOwnColumn)
{
    struct Case
    {
        int zoom, bin;
        juce::Rectangle<int> area;
    };
    const Case cases[] = {
        { 16, 4, { 103, 59, 26, 92 } }, // left edge 96.5
        { 16, 5, { 127, 59, 26, 92 } },
        { 32, 7, { 90, 59, 15, 92 } },  // right edge 96.5
        { 32, 8, { 103, 59, 14, 92 } }, // left edge 96.5
        { 64, 32, { 199, 59, 9, 92 } }, // left edge 192.5
        { 16, 0, { 0, 53, 38, 103 } }, // the margin of 8, cut at the section's bottom
    };
    auto& store = host->store;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " / bin " + juce::String (c.bin));
        while (store.size() > 0)
            store.removeRow (0);
        p->liveModOffsets.write (PALIXAudioProcessor::LiveModTable {});
        section->setZoom (c.zoom);
        store.addRow (0, "harm.A." + juce::String (c.bin));
        section->refreshHarmModFlag();
        juce::Timer& timer = *section;
        timer.timerCallback(); // takes in the rows
        ASSERT_TRUE (section->binHasRow (c.bin));

        PALIXAudioProcessor::LiveModTable table;
        // Down from the fundamental's full level, up from the silent partials.
        table.offsets[(size_t) palix::modDestinationOf ("harm.A." + juce::String (c.bin))] = c.bin == 0 ? -0.25f : 0.5f;
        p->liveModOffsets.write (table);
        host->recordRepaints (true);
        timer.timerCallback();
        juce::StringArray areas;
        for (const auto& area : host->getRepaintedAreas())
            areas.add (area.toString());
        EXPECT_EQ (areas.joinIntoString (" | "), c.area.toString());
        host->recordRepaints (false);
    }
}

TEST_F (HarmonicViewsTest, PreviewOfASineStartsAtZeroWithPeakOne)
{
    varn::WavePreview preview;
    preview.amplitude[0] = 1.0f;
    preview.fill();
    EXPECT_NEAR (preview.peak, 1.0f, 0.01f);
    EXPECT_NEAR (preview.sample[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (preview.sample[127], 0.0f, 1.0e-4f);

    varn::WavePreview ramp;
    ramp.mode = 1;
    ramp.fill();
    EXPECT_EQ (ramp.peak, 1.0f);
    EXPECT_FLOAT_EQ (ramp.valueAt (0.25f), -0.5f);
}

//==============================================================================
TEST_F (HarmonicViewsTest, GalleryOfEveryView)
{
    section->getWaveCombo().handleMenuResult (5, juce::sendNotificationSync); // Sawtooth
    for (const int z : { 16, 64, 256 })
    {
        section->setZoom (z);
        gallery ("amp-zoom" + juce::String (z), 2.0f);
    }
    section->setZoom (16);
    section->getDrawKey (2).onClick();
    section->setView (HarmonicSection::viewPhase);
    section->applyEditMenuItem (4223, -1); // random phases
    gallery ("phase-zoom16", 2.0f);
    section->setView (HarmonicSection::viewSettings);
    gallery ("settings-wave", 1.0f);
    section->setView (HarmonicSection::viewVoicing);
    gallery ("voicing", 1.0f);
    hostSet ("op.A.src", 1.0f);
    gallery ("voicing-noise-source", 1.0f);
    section->setView (HarmonicSection::viewSound);
    gallery ("noise-sound", 1.0f);
    section->setView (HarmonicSection::viewSettings);
    gallery ("noise-settings", 1.0f);
    hostSet ("op.A.src", 7.0f);
    gallery ("wavetable-settings", 1.0f);

    for (const auto& name : { "amp-zoom16", "phase-zoom16", "settings-wave", "voicing", "noise-settings" })
        EXPECT_TRUE (varn::test::galleryFile ("harmonics", name, name[0] == 'a' || name[0] == 'p' ? 2.0f : 1.0f).existsAsFile())
            << name;
}
} // namespace

namespace
{
class StartMarksTest : public varn::test::HarmonicSectionFixture
{
protected:
    void playNote (int note)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        p->processBlock (buffer, midi);
        midi.clear();
        p->processBlock (buffer, midi);
    }
};

TEST_F (StartMarksTest, NotesLeaveTheirStartPhasesUntilTheStartChanges)
{
    p->prepareToPlay (48000.0, 256);
    hostSet ("op.A.uni", 4.0f);
    hostSet ("op.A.phase", 90.0f);
    hostSet ("op.A.phaserand", 0.25f);
    playNote (60);
    section->pollVoiceStarts();
    ASSERT_EQ (section->getVoiceStartCount(), 1);
    const auto& first = section->getVoiceStart (0);
    EXPECT_EQ (first.count, 4);
    for (int i = 0; i < first.count; ++i)
    {
        EXPECT_GE (first.phases[i], 0.25f - 1.0e-3f) << i; // inside START .. START + RND
        EXPECT_LE (first.phases[i], 0.5f + 1.0e-3f) << i;
    }
    playNote (64);
    section->pollVoiceStarts();
    EXPECT_EQ (section->getVoiceStartCount(), 2);
    section->setView (HarmonicSection::viewSettings);
    gallery ("settings-start-marks", 2.0f);

    // A new start forgets the notes that showed the old one, for good.
    hostSet ("op.A.phase", 180.0f);
    EXPECT_EQ (section->getVoiceStartCount(), 0);
    section->pollVoiceStarts();
    EXPECT_EQ (section->getVoiceStartCount(), 0);
    playNote (67);
    section->pollVoiceStarts();
    EXPECT_EQ (section->getVoiceStartCount(), 1);
    p->releaseResources();
}

// Markers at exact halves of a pixel round away from zero, the START line and the notes alike
// (a plot of 16 px: 8 px a cycle, so 112.5 degrees and a sixteenth of a cycle fall on halves).
TEST_F (StartMarksTest, MarkersAtExactHalvesRoundAwayFromZero)
{
    const juce::Rectangle<float> plot (100.0f, 0.0f, 16.0f, 12.0f);
    const varn::StartMarks::Note note { { 0.0625f }, 1 };
    varn::StartMarks marks;
    marks.startDegrees = 112.5f; // 0.3125 of a cycle: x = 102.5
    marks.notes = &note;
    marks.noteCount = 1;
    const varn::WavePreview flat; // a silent wave: a flat line through the middle
    const auto image = varn::test::paintToImage (120, 12, 1.0f, [&] (juce::Graphics& g)
                                                 { varn::paintStartGlyph (g, plot, flat, marks, juce::Colours::transparentBlack); });
    const auto at = [&image] (int x) { return image.getPixelAt (x, 1); };
    EXPECT_EQ (at (103), juce::Colours::white);
    EXPECT_EQ (at (102).getAlpha(), 0);
    EXPECT_EQ (at (101), varn::paleYellow); // 100.5 -> 101
    EXPECT_EQ (at (100).getAlpha(), 0);
}

TEST_F (StartMarksTest, SpreadBandWrapsPastTheEndOfTheCycle)
{
    const juce::Rectangle<float> plot (0.0f, 0.0f, 720.0f, 10.0f); // 360 px a cycle
    const auto band = [&plot] (float degrees, float spread)
    {
        varn::StartMarks marks;
        marks.startDegrees = degrees;
        marks.spread = spread;
        return varn::test::paintToImage (720, 10, 1.0f, [&] (juce::Graphics& g) { varn::paintStartSpread (g, plot, marks, 0, 1.0f); });
    };
    const auto lit = [] (const juce::Image& image, int x) { return image.getPixelAt (x, 5).getAlpha() > 200; };
    const auto wrapped = band (300.0f, 0.25f);
    EXPECT_TRUE (lit (wrapped, 310));
    EXPECT_TRUE (lit (wrapped, 355));
    EXPECT_TRUE (lit (wrapped, 20));
    EXPECT_FALSE (lit (wrapped, 40));
    EXPECT_FALSE (lit (wrapped, 290));
    EXPECT_FALSE (lit (wrapped, 400)); // cycle 0 only
    EXPECT_EQ (varn::test::countChangedPixels (band (45.0f, 0.0f)), 10); // no spread: the one-pixel minimum
}
} // namespace
