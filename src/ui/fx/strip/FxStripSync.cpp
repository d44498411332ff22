// Keeping a strip in step with its slot: the snapshot its live picture draws from, the
// output meters the feed tick moves, the knob faces of the tempo-synced and STUTTER knobs,
// the BYP tag, and the strip as a drag source (its rack ear) and drop target.
#include "ui/fx/strip/FxSlotStrip.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxSlot.h"
#include "engine/fx/units/Stutter.h"
#include "params/FxParamDisplay.h"
#include "params/FxValueUnits.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// A plain limit would let NaN through, so anything not finite becomes 0.
float clamp01 (float v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }

// DELAY, CHORUS, PHASER, FLANGER, GATER, STUTTER and REVERB's IR algorithm follow the tempo.
bool isSyncedKind (int kind) noexcept
{
    // The mask has one bit per type number, with bits 1, 3, 4, 5, 16 and 23 set. The range test
    // comes first because a shift by a negative count or by 32 or more is undefined. The IR
    // algorithm has its own kind and is compared separately.
    return kind == fxt::reverbIr || (kind >= 0 && kind < 32 && ((0x81003Au >> kind) & 1u) != 0);
}

// The listed types that may resolve to another unit; aliasedReverbMode uses this to skip the
// resolving for the rest.
bool isAliased (int t) noexcept
{
    return t == fxt::convolution || t == fxt::ringmod || t == fxt::limiter || t == fxt::saturator;
}

// A meter's bar height for a level on a -60..0 dB scale.
int meterHeight (float level, float length) noexcept
{
    // A level of 0.1 is -20 dB, which is 40/60 of the scale, so a bar 60 long shows 40. The small
    // threshold keeps zero out of the logarithm.
    const float k = level <= 1.0e-6f ? 0.0f : juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (level) + 60.0f) / 60.0f);
    return (int) std::lround (length * k);
}

float paramValue (const juce::RangedAudioParameter* p, float fallback) noexcept
{
    return p != nullptr ? p->getValue() : fallback;
}
} // namespace

//==============================================================================
// Knobs: the live value and the stepped snap

bool FxSlotStrip::TipSlider::hasModulationRow() const
{
    auto* st = store();
    return st != nullptr && ! parameterId.isEmpty() && st->findRowForTarget (parameterId) != nullptr;
}

// Stores the modulated position on each real change, but repaints only a knob that has a
// modulation row. The comparison is with the last stored value, so a slow drift still gets through
// once its small steps add up.
void FxSlotStrip::TipSlider::setLiveValue (float x)
{
    if (liveValid && std::abs (liveValue - x) < 1.0e-5f)
        return;
    liveValue = x;
    liveValid = true;
    if (hasModulationRow())
    {
        repaint();
        ++liveRepaints;
    }
}

// Tells the caller whether there was a live value to drop, so an untouched knob need not be
// repainted.
bool FxSlotStrip::TipSlider::clearLiveValue()
{
    if (! liveValid)
        return false;
    liveValid = false;
    liveValue = 0.0f;
    return true;
}

// Snaps to n evenly spaced positions, k / (n - 1). With 5 steps, dragging to 0.6 gives lround(2.4)
// = 2 and lands on 0.5. A count below 2 means a continuous knob, and returning early also avoids
// dividing by zero.
double FxSlotStrip::TipSlider::snapValue (double attempted, juce::Slider::DragMode mode)
{
    const int n = stepperCount;
    if (n < 2)
        return attempted;
    const double x = juce::jlimit (0.0, 1.0, attempted);
    int k = (int) std::lround (x * (n - 1));
    if (mode == juce::Slider::notDragging)
    {
        // Wheel and keys move at least one step toward the value asked for.
        const double current = getValue();
        // A wheel notch can be smaller than half a step and would round back to where it began.
        // With 5 steps at 0.5, c is 2; asking for 0.52 rounds to 2 but is pushed to 3, so the knob
        // moves to 0.75. The 0.999 limit keeps a full knob in the last cell.
        const int c = (int) std::floor (n * juce::jlimit (0.0, 0.999, current));
        if (x > current)
            k = std::min (std::max (c + 1, k), n - 1);
        else if (x < current)
            k = std::max (std::min (c - 1, k), 0);
    }
    return (double) k / (double) (n - 1);
}

//==============================================================================
void FxSlotStrip::BypTag::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    paintWell (g, r, black, black);
    drawSoftBoldText (g, "BYP", r, juce::Justification::centred, textColour, cachedFont (2, 8.0f, true, 0.04f));
}

void FxSlotStrip::BypTag::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), "BYP",
           "BYP (BYPASSED)" + tipSeparator() + "this FX is switched off; the power key turns it back on");
}

//==============================================================================
// Effective type and parameter views

int FxSlotStrip::readUnitParams (std::array<float, 10>& out, bool withLive) const
{
    // liveOffsets is shifted by one against the parameters, because its entry 0 belongs to the
    // mix.
    for (size_t i = 0; i < 10; ++i)
    {
        float v = values[i] != nullptr ? values[i]->getValue() : 0.0f;
        if (withLive && liveValid)
            v = clamp01 (v + liveOffsets[i + 1]);
        out[i] = v;
    }
    if (type == nullptr)
        return listedType();
    const int t = juce::jlimit (0, 25, type->getIndex());
    // The alias is resolved on the caller's own array and after the live offsets went in, so the
    // returned type and the values in out belong together.
    return palix::resolveFxAlias (t, out.data());
}

int FxSlotStrip::effectiveTypeFor (int t) const
{
    return palix::resolveFxAliasType (t, values[4] != nullptr ? values[4]->getValue() : 0.0f);
}

// The kind that decides tempo sync: the listed type, except that REVERB in the last of its five
// modes counts as the IR algorithm. Parameter 5 at 0.8 gives step 4 and qualifies, 0.79 gives 3
// and does not. The 0.999 limit keeps a full knob at step 4 instead of 5.
int FxSlotStrip::syncKind() const
{
    const int t = listedType();
    if (t == fxt::reverb)
    {
        const float p5 = layoutParamValues()[5];
        if ((int) std::floor (5.0f * juce::jlimit (0.0f, 0.999f, p5)) == 4)
            return fxt::reverbIr;
    }
    return t;
}

// True only for a REVERB in IR mode that has a file path set and whose file is not reported
// missing.
bool FxSlotStrip::usesFileIr() const
{
    if (listedType() != fxt::reverb || ! palix::isReverbIrMode (layoutParamValues()[5]))
        return false;
    if (processor.getFxIrPath (slot).path.isEmpty())
        return false;
    return ! processor.isFxIrMissing (slot);
}

std::array<float, 10> FxSlotStrip::layoutParamValues() const
{
    // The lanes as the parameters hold them: a mode lane's listener relays the knobs before
    // the knobs themselves have heard of the change.
    std::array<float, 10> v {};
    for (int i = 1; i < 9; ++i)
        v[(size_t) i] = (float) laneNow (i);
    v[0] = paramValue (values[0], 0.5f);
    v[9] = paramValue (values[9], 0.5f);
    // If the slot holds an alias that resolves to REVERB, the resolved mode replaces the raw lane
    // value, so the layout follows the unit that really plays.
    const float mode = aliasedReverbMode();
    if (mode >= 0.0f)
        v[5] = mode;
    return v;
}

// Returns -1 when the slot is no alias or does not resolve to REVERB. Real modes are not negative,
// so the caller can test for >= 0.
float FxSlotStrip::aliasedReverbMode() const
{
    if (type == nullptr || ! isAliased (type->getIndex()))
        return -1.0f;
    auto v = unitValues();
    return palix::resolveFxAlias (type->getIndex(), v.data()) == fxt::reverb ? v[5] : -1.0f;
}

//==============================================================================
// The snapshot

fxfeed::UnitSnapshot FxSlotStrip::buildSnapshot (bool withLive) const
{
    // Gathers all the picture draws from into one value that can be compared. With withLive false
    // the modulation is left out, which lets syncFromModel tell a turned knob from a moving
    // modulator.
    fxfeed::UnitSnapshot s;
    std::array<float, 10> v {};
    s.type = readUnitParams (v, withLive);
    for (int i = 0; i < 10; ++i)
        s.setParam (i, v[(size_t) i]);
    s.mix = paramValue (mix, 1.0f);
    if (withLive && liveValid)
        s.mix = clamp01 (s.mix + liveOffsets[0]);
    s.gater = gaterCopy;
    s.dynCurve = dynCurveCopy;
    s.eqBands = eqBandsCopy;
    s.irFile = fileIr ? 1 : 0;
    if (fileIr)
        s.ir = sharedIr;

    if (s.type == fxt::resonator)
    {
        s.resonator = resonatorCopy;
        s.focusNote = hoveredResonator;
        // The unit keeps the notes it followed after the keys come up (it rings on with them),
        // so the picture shows them whether or not keys are down; `valid` says they are down now.
        palix::fx::ResonatorDisplay shown;
        if (const_cast<PALIXAudioProcessor&> (processor).getFxSlotUnit (slot).resonatorDisplay.read (shown))
        {
            // The count limits the copy loop below, so it is held to 16 before any note is read.
            s.heldCount = (uint8_t) juce::jlimit (0, 16, (int) shown.heldCount);
            for (int i = 0; i < s.heldCount; ++i)
                s.heldNotes[(size_t) i] = shown.heldNotes[i];
            s.lastNote = shown.lastNote;
            s.heldFlag = shown.valid != 0 ? 1 : 0;
        }
        else
        {
            // A copy the unit was writing: keep what the picture shows until a whole one arrives.
            const auto& now = visual.snapshot;
            s.heldCount = now.heldCount;
            s.heldNotes = now.heldNotes;
            s.lastNote = now.lastNote;
            s.heldFlag = now.heldFlag;
        }
        int root = 0, mask = 0;
        processor.getScaleMask (root, mask);
        s.scaleRoot = root;
        // One bit for each of the 12 semitones; higher bits are dropped.
        s.scaleMask = (uint16_t) (mask & 0xFFF);
    }

    const int kind = palix::fx::effectiveType (s.type, s.p5);
    // The tempo is filled in only for a unit that is synced and can follow it.
    if (sync != nullptr && sync->getValue() > 0.5f && isSyncedKind (kind))
    {
        s.synced = 1;
        s.tempo = processor.hostTempo->load();
    }
    const double rate = processor.getSampleRate();
    // Before the host has set a sample rate the processor may report 0, so the picture falls back
    // to 44100.
    s.sampleRate = rate > 0.0 ? (float) rate : 44100.0f;
    return s;
}

void FxSlotStrip::syncFromModel()
{
    // A hidden picture skips everything below, the overlays included, so they catch up on the
    // first call after it shows again.
    if (! visual.isVisible())
        return;

    // The bands are fetched before the snapshot is built, because buildSnapshot copies them from
    // this member.
    if (listedType() == fxt::eq)
        eqBandsCopy = processor.getFxEqBandsLive (slot);
    auto snap = buildSnapshot (true);

    // Live modulation alone redraws a TRANSIENT picture at most every sixth call.
    if (liveValid && fxfeed::visualKindOf (snap) == fxfeed::visual::transient)
    {
        // The unmodulated snapshot shows whether the settings themselves changed. If they did not,
        // five calls return early and the sixth draws; a changed setting draws at once. The early
        // return also skips the overlay refreshes.
        auto still = buildSnapshot (false);
        const bool same = still.drawsSameAs (staticSnapshot);
        staticSnapshot = still;
        if (same && ++transientSkips < 6)
            return;
        transientSkips = 0;
    }

    if (! snap.drawsSameAs (visual.snapshot))
    {
        const auto& old = visual.snapshot;
        // old refers to visual.snapshot itself, so the former spectrum state must be read before
        // the assignment below overwrites it.
        const bool spectrumWas = fxfeed::visualKindOf (old) == fxfeed::visual::eq && old.p4 > 0.5f;
        visual.snapshot = snap;
        if (fxfeed::visualKindOf (snap) == fxfeed::visual::eq)
        {
            const bool spectrumNow = snap.p4 > 0.5f;
            // Switching the spectrum off fades it out, but only if frames have been shown, as
            // otherwise there is nothing to fade.
            if (spectrumWas && ! spectrumNow && visual.framesShown > 0)
            {
                visual.eqFade = true;
                visual.eqFadeTime = 1.0f;
            }
            else if (! spectrumWas && spectrumNow)
                visual.stopDemoAnimations();
        }
        visual.rebuildScene();
        visual.repaint();
        ++rebuildCount;
    }

    // The overlays are refreshed even when the picture stayed the same.
    refreshMultibandOverlay();
    refreshDegradeTabs();
    refreshPitchTabs();
    refreshTriggerTabs();
    refreshGaterOverlay();
    refreshDynamicsOverlay();
    refreshEqOverlay();
    refreshResonatorOverlay();
}

//==============================================================================
// Feed frames and meters

void FxSlotStrip::pushFeedFrame (const fxfeed::SlotFeedFrame& frame)
{
    ++framesReceived;
    // The frame only sets targets and raises newPeak; tickMeters moves the levels at its own pace
    // and clears the flag.
    meters.targetL = fxfeed::outPeakL (frame);
    meters.targetR = fxfeed::outPeakR (frame);
    meters.newPeak = true;
    // The unit records of the slot this position plays now (the layout may have moved it).
    // The resonator's rings and a pending learn are brought up to date before the picture
    // takes the frame, so both show the same publication.
    auto& unit = processor.getFxSlotUnit (slot);
    const int t = listedType();
    if (t == fxt::resonator)
    {
        visual.engineRecord = &unit.resonatorDisplay;
        pushResonatorFrame();
    }
    if (t == fxt::stutter)
        visual.stutterRecord = &unit.stutterDisplay;
    visual.applyFeedFrame (frame);
}

juce::Rectangle<int> FxSlotStrip::meterBarRect (bool right) const
{
    // The bars start 36 from the top and end 22 above the bottom. A strip 58 high or less gets an
    // empty bar instead of a negative height.
    const int m = std::max (0, getHeight() - 58);
    return { (int) std::lround (getWidth() - (right ? 35.0 : 42.0)), 36, 3, m };
}

void FxSlotStrip::tickMeters (float dt)
{
    // With no new peak and both levels at rest there is nothing to decay.
    if (! meters.newPeak && meters.levelL <= 0.0f && meters.levelR <= 0.0f)
        return;
    // Levels decay with a time constant of 0.3 s: a tick of 0.03 s keeps about 90 percent. dt is
    // capped at 0.25 s, so after a stall a bar still keeps about 43 percent rather than dropping
    // out.
    const float a = std::exp (-juce::jlimit (0.0f, 0.25f, dt) / 0.3f);
    const auto follow = [&] (float level, float target)
    {
        // A new peak can only lift the decaying level, except that a target of zero empties the
        // bar at once. Below 0.001, which is -60 dB, the level becomes exactly 0 so the idle test
        // above can succeed.
        level *= a;
        if (meters.newPeak)
            level = target <= 0.0f ? 0.0f : std::max (level, target);
        return level < 0.001f ? 0.0f : level;
    };
    meters.levelL = follow (meters.levelL, meters.targetL);
    meters.levelR = follow (meters.levelR, meters.targetR);
    meters.newPeak = false;
    // Hidden meters keep following the signal but request no painting.
    if (meters.hidden)
        return;

    const float m = (float) (getHeight() - 58);
    const int hl = meterHeight (meters.levelL, m), hr = meterHeight (meters.levelR, m);
    const bool cl = meters.levelL >= 1.0f, cr = meters.levelR >= 1.0f;
    // Levels change on nearly every tick, so a repaint is asked for only when a bar's whole-pixel
    // height or its clip state differs from what was last drawn.
    if (hl == meters.drawnL && hr == meters.drawnR && cl == meters.clipL && cr == meters.clipR)
        return;
    meters.drawnL = hl;
    meters.drawnR = hr;
    meters.clipL = cl;
    meters.clipR = cr;
    repaint (meterBarRect (false).getUnion (meterBarRect (true)).expanded (2));
    ++meterRepaints;
}

void FxSlotStrip::clearLiveValues()
{
    if (! liveValid)
        return;
    liveOffsets.fill (0.0f);
    liveValid = false;
    for (int i = -1; i < 10; ++i)
    {
        auto& k = knob (i);
        // clearLiveValue comes first in the test so that hidden and unmodulated knobs are cleared
        // too; only the repaint depends on the rest.
        if (k.clearLiveValue() && k.isVisible() && k.hasModulationRow())
            k.repaint();
    }
}

//==============================================================================
// Knob faces of the synced and STUTTER knobs

void FxSlotStrip::refreshStutterKnobFaces()
{
    const int t = listedType();
    const bool stutter = t == fxt::stutter;
    const bool withSync = sync != nullptr && sync->getValue() >= 0.5f;
    const float p7 = paramValue (values[7], 0.5f), p8 = paramValue (values[8], 0.5f), p9 = paramValue (values[9], 0.5f);
    const auto step = [] (float v, int n) { return (int) std::floor ((float) n * juce::jlimit (0.0f, 0.999f, v)); };

    // The key holds all that the three faces depend on, reduced to steps so that movement within a
    // step changes nothing. -1 stands for any unit but STUTTER, -2 for STUTTER running free.
    const std::array<int, 4> key { t, stutter ? (withSync ? step (p7, 6) : -2) : -1, stutter ? step (p8, 16) : -1,
                                   stutter ? step (p9, 10) : -1 };
    if (key == stutterFaceKey)
        return;
    stutterFaceKey = key;

    for (int i = 7; i <= 9; ++i)
    {
        auto& k = unitKnobs[(size_t) i];
        auto& props = k.getProperties();
        // Knob 7 is stepped only while synced. When free, or on another unit, the knob gets back
        // its continuous travel and parameter label.
        if (! stutter || (! withSync && i == 7))
        {
            k.stepperCount = 0;
            if (labelRow[(size_t) i] != nullptr)
                props.set ("centerLabel", shortParamLabel (labelRow[(size_t) i]));
            props.set ("ringFace", false);
        }
        else
        {
            k.stepperCount = i == 7 ? 6 : i == 8 ? 16 : 10;
            // Entries 1 to 3 of the key belong to knobs 7 to 9.
            int index = key[(size_t) i - 6];
            // When synced, the offset's step depends on the rate as well, which is why it is
            // worked out from both parameters instead of taken from the key.
            if (i == 8 && withSync)
                index = palix::fx::stutterOffsetSteps (p7, p8);
            const auto& names = fxStepValueNames (i);
            props.set ("centerLabel", names[juce::jlimit (0, names.size() - 1, index)]);
            props.set ("ringFace", true);
        }
        k.repaint();
    }
}

void FxSlotStrip::refreshSyncDisplay()
{
    // This has to come first: it may reset knob 7, which the IR algorithm's predelay division then
    // restyles below.
    refreshStutterKnobFaces();

    const int k = syncKind();
    const bool synced = isSyncedKind (k) && sync != nullptr && sync->getValue() > 0.5f;
    // The IR algorithm syncs its predelay on knob 7, the other kinds sync knob 0.
    const int knobIndex = k == fxt::reverbIr ? 7 : 0;
    const float d = juce::jlimit (0.0f, 0.999f, paramValue (values[(size_t) knobIndex], 0.5f));
    const int n = k == fxt::stutter ? 12 : k == fxt::reverbIr ? 11 : 14;
    const bool stepMode = listedType() == fxt::gater && paramValue (values[9], 0.0f) >= 0.5f;
    // The division's real length or rate depends on the host's tempo, not on the knob.
    const float bpm = processor.hostTempo->load();

    // -1 stands for running free, so switching sync on or off always changes the stored state.
    int index = -1;
    bool warn = false;
    if (synced)
    {
        // The knob's travel is cut into n equal cells: with 14 divisions a value of 0.5 picks
        // index 7, and the 0.999 limit keeps a full knob at 13.
        index = (int) std::floor ((float) n * d);
        warn = palix::fx::syncedParamValue (k, index, bpm, stepMode).outOfRange != 0;
    }

    // The help text depends on the kind and the synced knob, not on the division, so turning the
    // knob does not rebuild it. It must precede the early return and the update of syncState,
    // which it compares against.
    if (syncCell != nullptr && (k != syncState.type || knobIndex != syncState.syncedKnob))
    {
        auto tip = tooltipForParameter ("fx." + juce::String (slot) + ".sync", &tree);
        if (k == fxt::stutter)
            tip << ". On STUTTER: SYNC = bursts on the host's beat grid (RATE, OFFSET, LENGTH; REPEAT in note lengths); "
                   "FREE = one continuous loop on the unit's own clock, in seconds: REPEAT long, a fresh slice every "
                   "REFRESH, whatever the host's tempo and transport do";
        else if (k == fxt::reverbIr)
            tip << ". On REVERB's IR algorithm it sets PREDELAY only (FREE = 0 to 500 ms, SYNC = OFF, then 1/64 up to "
                   "1/4; a division over 500 ms plays 500 ms)";
        syncCellBox.helpText = tip;
    }

    if (k == syncState.type && knobIndex == syncState.syncedKnob && synced == syncState.synced
        && index == syncState.division && warn == syncState.warn)
        return;

    // When the division moves away from a knob, that knob has to lose its ring face, warning and
    // steps here, as the code below touches only the new one. A stored type of -999 means there is
    // no earlier state to undo.
    if (knobIndex != syncState.syncedKnob && syncState.type != -999 && syncState.syncedKnob >= 1
        && syncState.syncedKnob <= 9)
    {
        auto& old = unitKnobs[(size_t) syncState.syncedKnob];
        old.stepperCount = 0;
        old.getProperties().set ("ringFace", false);
        old.getProperties().set ("labelWarn", false);
        if (labelRow[(size_t) syncState.syncedKnob] != nullptr)
            old.getProperties().set ("centerLabel", shortParamLabel (labelRow[(size_t) syncState.syncedKnob]));
        old.repaint();
    }

    syncState = { k, synced, index, warn, knobIndex };
    auto& kn = unitKnobs[(size_t) knobIndex];
    if (synced)
    {
        // The step count makes snapValue stop the knob once per division; zero in the other branch
        // makes it continuous again.
        kn.stepperCount = n;
        kn.getProperties().set ("centerLabel", fxSyncDivisionText (k, index, bpm, true, stepMode));
    }
    else
    {
        kn.stepperCount = 0;
        if (labelRow[(size_t) knobIndex] != nullptr)
            kn.getProperties().set ("centerLabel", shortParamLabel (labelRow[(size_t) knobIndex]));
    }
    kn.getProperties().set ("ringFace", synced);
    kn.getProperties().set ("labelWarn", warn);
    kn.repaint();
}

//==============================================================================
// BYP tag and the area the picture keeps clear

void FxSlotStrip::placeBypassTag()
{
    const int t = listedType();
    // Kinds that can sync place the tag at a fixed distance from the right edge; the others put
    // its right edge 2 pixels inside the display's.
    const int x = isSyncedKind (syncKind()) ? getWidth() - 159 : fxDisplayExtent (getWidth(), t) - 28;
    bypTag.setBounds (x, 10, 26, 15);
    bypTag.setVisible (bypassed && t >= 1);

    juce::Rectangle<int> area;
    if (syncCell != nullptr && syncCell->isVisible())
        area = syncCell->getBounds();
    if (bypassed)
        area = area.isEmpty() ? bypTag.getBounds() : area.getUnion (bypTag.getBounds());
    // Nothing left to keep clear (the unit was switched back on and has no sync cell): the
    // picture gets its whole area back.
    const auto inPanel = area.isEmpty() ? fxfeed::Rect {} : area.translated (-visual.getX(), -visual.getY()).toFloat();
    if (inPanel != visual.legendBox)
    {
        visual.legendBox = inPanel;
        visual.repaint();
    }
}

//==============================================================================
// Drag source (the rack ear) and drop target

void FxSlotStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted)
        return;
    // Only a press on the left ear, the first 22 pixels, starts a drag, and only once the distance
    // rounds to more than 6. dragStarted stays set until the button is released, so one gesture
    // starts one drag.
    if (std::lround (e.mouseDownPosition.x) < 22 && std::lround (e.getDistanceFromDragStart()) > 6)
    {
        dragStarted = true;
        startUnitDrag();
    }
}

void FxSlotStrip::mouseUp (const juce::MouseEvent&) { dragStarted = false; }

void FxSlotStrip::startUnitDrag()
{
    // Without a drag container among its parents the strip simply does not drag.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (unitDragDescription(), this, juce::ScaledImage(), false, nullptr, nullptr);
}

bool FxSlotStrip::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    // The description's prefix is the contract with the drag sources; anything else is refused, so
    // no move or drop callbacks arrive for it.
    return text.startsWith ("fxslot:") || text.startsWith ("fxtype:");
}

void FxSlotStrip::itemDragMove (const SourceDetails& details)
{
    // The strip does not judge the position itself: it passes the description and the point, in
    // its own coordinates, to its owner, as itemDropped does too.
    if (onDragOverStrip)
        onDragOverStrip (details.description.toString(), details.localPosition);
}

void FxSlotStrip::itemDragExit (const SourceDetails&)
{
    if (onDragLeftStrip)
        onDragLeftStrip();
}

void FxSlotStrip::itemDropped (const SourceDetails& details)
{
    if (onDropOnStrip)
        onDropOnStrip (details.description.toString(), details.localPosition);
}
} // namespace varn
