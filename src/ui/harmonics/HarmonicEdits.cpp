// Every change of the osc's spectrum that the section makes itself: the edit protocol (snapshot,
// change, hand-over, one undo step), drawing single partials, the bar menu with its whole-
// spectrum operations, and the factory waves of the selector.
#include "ui/harmonics/HarmonicSection.h"

#include "engine/voice/BuiltInWavetables.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/FeedbackLayer.h"

#include <cmath>

namespace varn
{
namespace
{
    // Compares by exact value, so even the smallest difference counts as a change. The undo and
    // "nothing to do" decisions below rest on this. Both pointers must lead to 256 floats.
    bool sameArrays (const float* a, const float* b) noexcept
    {
        for (int k = 0; k < 256; ++k)
            if (! juce::exactlyEqual (a[k], b[k])) // a NaN counts as a change
                return false;
        return true;
    }

    // Copies exactly 256 values out of a raw array, so the vector stays as it is when the
    // section's arrays change later. The undo action relies on that.
    std::vector<float> toVector (const float* values) { return { values, values + 256 }; }

    // The fade of the upper partials: none up to partial 64, then 1 / (1 + (k - 63) / 32).
    float fadeFactor (int k) noexcept { return k < 64 ? 1.0f : 1.0f / (1.0f + (float) (k - 63) / 32.0f); }

    struct EditItem
    {
        int ampId, phaseId;
        const char* ampName;
        const char* phaseName;
    };
} // namespace

//==============================================================================
void HarmonicSection::beginWaveEdit()
{
    // An edit that is already open keeps its first snapshot. A stroke over many bars therefore
    // ends as one undo step that goes back to the state before the stroke.
    if (editOpen)
        return;
    editOpen = true;
    std::copy (amplitudes, amplitudes + 256, beforeAmps);
    std::copy (phases, phases + 256, beforePhases);
    beforeName = processor.getOperatorWaveName (osc);
}

// Hands the section's arrays to the processor as copies. A refused hand-over leaves pushPending
// set, so the edit is not lost and a later call can try again. The time is stamped after a refused
// attempt too.
void HarmonicSection::pushSpectrum (bool force)
{
    const auto amps = toVector (amplitudes), phs = toVector (phases);
    // A forced hand-over waits for the operator lock only: should the table buffers still rest,
    // the processor publishes the spectrum on its own tick, so the message thread never waits
    // for the audio thread.
    const bool applied = force ? processor.handOverOperatorSpectrum (osc, amps, phs)
                               : processor.setOperatorSpectrum (osc, amps, phs, false);
    pushPending = ! applied;
    lastPushTime = juce::Time::getMillisecondCounter();
}

// Sends out an edit that is still waiting, by the forced way. The methods that switch the source,
// export, or start another change call this first, so that the processor has the drawn bars by
// then.
void HarmonicSection::pushFirst()
{
    if (pushPending)
        pushSpectrum (true);
}

// Closes the edit and records it as one undo action holding both spectra and both names. Without a
// matching beginWaveEdit it does nothing, since there would be no valid snapshot to go back to.
void HarmonicSection::endWaveEdit (const juce::String& name)
{
    if (! editOpen)
        return;
    editOpen = false;

    const bool changed = ! sameArrays (amplitudes, beforeAmps) || ! sameArrays (phases, beforePhases);
    // A given name wins. Without one, a changed spectrum becomes "CUSTOM" and an unchanged one
    // keeps its old name.
    const juce::String newName = name.isNotEmpty() ? name : (changed ? juce::String ("CUSTOM") : beforeName);
    // A new name alone is enough for a step: a wave with the same 256 partials under another name
    // can still be undone. A click that changed neither leaves the undo history alone.
    if (changed || newName != beforeName)
        processor.undoManager.performWithName (new HarmonicsAction (processor, osc, toVector (beforeAmps),
                                                                    toVector (beforePhases), toVector (amplitudes),
                                                                    toVector (phases), beforeName, newName, true),
                                               "Wave " + letter() + ": " + newName);
    updateWaveComboText();
}

//==============================================================================
void HarmonicSection::paintBarAt (const juce::MouseEvent& e) { paintBarAt (e.position, true); }

// Sets the one bar under the pointer and marks the edit as pending, but neither hands it over nor
// opens an edit. The caller has to do both, or the change gets no undo step.
void HarmonicSection::paintBarAt (juce::Point<float> position, bool showHint)
{
    const float H = (float) barHeight();
    const float x = position.x, y = position.y;
    // The hit area reaches 2 px past the bars on each side (the bars span x 8 to 392). Written as
    // a negated "inside" test, it also turns away NaN coordinates.
    if (! (x >= 6.0f && y >= 59.0f && x < 394.0f && y < 59.0f + juce::jmax (H + 4.0f, 0.0f)))
        return;
    // With zoom 64 a bar is 6 px wide, so x = 20 gives (20 - 8) / 6 = 2, which is partial 3. The
    // clamp gives the margins to the first and last bar.
    const int i = juce::jlimit (0, zoom - 1, (int) ((x - 8.0f) / (384.0f / (float) zoom)));
    const int n = i + 1;
    // Mode 1 lets the pen touch even partials only, mode 2 odd ones only. The test uses the
    // one-based number n, not the index i.
    if ((drawMode == 1 && n % 2 != 0) || (drawMode == 2 && n % 2 == 0))
        return;
    // The value falls from 1 at y = 62 to 0 at y = H + 60. With H = 102, y = 112 gives (162 - 112)
    // / 100 = 0.5. Positions above or below that stretch are clamped to full or zero.
    const float v = juce::jlimit (0.0f, 1.0f, (H + 60.0f - y) / (H - 2.0f));
    float& target = phaseShowing ? phases[i] : amplitudes[i];
    // Tiny moves are dropped before anything is marked, so holding the pointer still causes no
    // repaint and no new hand-over.
    if (std::abs (target - v) < 0.001f)
        return;
    target = v;
    pushPending = true;
    repaint();
    if (! showHint)
        return;
    if (auto* layer = findFeedbackLayer (this))
    {
        // Phases are stored as a fraction of a turn, so 0.25 is shown as 90 degrees, while an
        // amplitude of 0.25 is shown as 25%.
        const juce::String value = phaseShowing ? juce::String (juce::roundToInt (v * 360.0f)) + juce::String::fromUTF8 ("\xc2\xb0")
                                                : juce::String (juce::roundToInt (v * 100.0f)) + "%";
        layer->showHint (value + "  #" + juce::String (n));
    }
}

// Returns the zero-based bar under a position, or -1 when the position is outside the bar area.
// buildBarMenu takes the negative value as "no bar".
int HarmonicSection::barIndexAt (juce::Point<float> position) const
{
    const float H = (float) barHeight();
    const float x = position.x, y = position.y;
    if (! (x >= 6.0f && y >= 59.0f && x < 394.0f && y < 59.0f + juce::jmax (H + 4.0f, 0.0f)))
        return -1;
    return juce::jlimit (0, zoom - 1, (int) ((x - 8.0f) / (385.0f / (float) zoom)));
}

//==============================================================================
void HarmonicSection::showBarMenu (int bin, int selectedPartial)
{
    juce::PopupMenu menu;
    buildBarMenu (menu, bin, selectedPartial);
    // The menu answers later, when the section may be gone or may show another osc. The weak
    // reference covers the first case, the osc remembered here the second.
    juce::WeakReference<HarmonicSection> safe (this);
    const int oscAtOpening = osc;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe, oscAtOpening, selectedPartial] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleBarMenuResult (result, oscAtOpening, selectedPartial);
                        });
}

// Sorts the menu's answer by number range: 1 to 3999 are modulation rows, 4200 to 4235 spectrum
// edits, and the other numbers from 4000 up are shape items. The edit range has to be tested
// before the shapes because it lies inside their range.
void HarmonicSection::handleBarMenuResult (int result, int oscAtOpening, int selectedPartial)
{
    if (result <= 0)
        return;
    if (result >= 4200 && result <= 4235)
    {
        // An edit chosen for one osc must not land on another that was selected while the menu was
        // open, so the choice is then dropped.
        if (osc == oscAtOpening)
            applyEditMenuItem (result, selectedPartial);
        return;
    }
    if (result < 4000)
    {
        if (auto* assignStore = linkedStore())
            assignStore->removeRow (result - 1);
        return;
    }
    if (osc == oscAtOpening)
        performShapeItem (result);
}

void HarmonicSection::buildBarMenu (juce::PopupMenu& menu, int bin, int selectedPartial)
{
    menu.setLookAndFeel (&lnf);
    if (bin >= 0)
        if (auto* assignStore = linkedStore())
        {
            const auto id = modBinId (bin);
            bool any = false;
            const auto& rows = assignStore->getRows();
            // One bar may be the target of several rows, and each gets its own item. Ids start at
            // 1 because a popup menu reports 0 when it is dismissed, and they have to stay below
            // 4000 to be read as rows.
            for (int r = 0; r < (int) rows.size(); ++r)
                if (rows[(size_t) r].target == id)
                {
                    menu.addItem (r + 1, "REMOVE " + modSourceName (rows[(size_t) r].modIdx) + " "
                                             + juce::String::fromUTF8 ("\xe2\x86\x92") + " BIN " + juce::String (bin + 1));
                    any = true;
                }
            if (any)
                menu.addSeparator();
        }
    addEditItems (menu, selectedPartial);
    addShapeItems (menu);
}

// s is the zero-based selected partial, while the labels count from one. For s = 4 they read
// "(1-4)", "(6-256)" and "(5)". At s = 0 nothing lies to the left and at s = 255 nothing to the
// right, so those items are disabled and carry no range.
void HarmonicSection::addEditItems (juce::PopupMenu& menu, int s)
{
    const bool phase = phaseShowing;
    const juce::String W = phase ? "RESET" : "CLEAR";
    const bool valid = s >= 0 && s <= 255;
    const juce::String left = s >= 1 && s <= 255 ? " (1-" + juce::String (s) + ")" : juce::String();
    const juce::String right = s >= 0 && s <= 254 ? " (" + juce::String (s + 2) + "-256)" : juce::String();
    const juce::String selected = valid ? " (" + juce::String (s + 1) + ")" : juce::String();
    // Both views share one list of texts, but each item has two ids, and the view shown decides
    // which one goes into the menu. applyEditOperation can thus tell from the id alone which array
    // is meant.
    const auto item = [&menu, phase] (int ampId, int phaseId, const juce::String& text, bool enabled)
    { menu.addItem (phase ? phaseId : ampId, text, enabled); };

    menu.addSectionHeader (phase ? "PHASE" : "HARMONICS");
    item (4200, 4220, W + " ALL", true);
    // With all 256 partials in view nothing lies above it, so the item is disabled.
    item (4201, 4225, W + " ABOVE VIEW", zoom < 256);
    item (4202, 4221, phase ? "RESET VIEW (1-" + juce::String (zoom) + ")" : juce::String ("CLEAR VIEW"), true);
    item (4212, 4226, W + " LEFT OF SELECTED" + left, s >= 1 && s <= 255);
    item (4213, 4227, W + " RIGHT OF SELECTED" + right, s >= 0 && s <= 254);
    item (4214, 4228, W + " SELECTED PARTIAL" + selected, valid);
    menu.addSeparator();
    item (4203, 4229, "GENERATE SAW", true);
    item (4204, 4230, "GENERATE SQUARE", true);
    item (4205, 4231, "GENERATE TRIANGLE", true);
    item (4206, 4232, "GENERATE SINE", true);
    menu.addSeparator();
    item (4207, 4223, "RANDOMISE ALL", true);
    item (4208, 4224, "RANDOMISE VIEW (1-" + juce::String (zoom) + ")", true);
    item (4209, 4233, "RANDOMISE VIEW (HALF)", true);
    menu.addSeparator();
    item (4210, 4234, "RANDOM GAPS", true);
    item (4211, 4235, "PROGRESSIVE FADE", true);
    if (phase)
        menu.addItem (4222, juce::String::fromUTF8 ("ALTERNATE (0 / 180\xc2\xb0)"));
}

// Gives the undo text for an edit id. The ids have to agree with those in addEditItems and
// applyEditOperation; an id without an entry, such as 4215, gives an empty string.
juce::String HarmonicSection::editUndoName (int id)
{
    static const std::pair<int, const char*> names[] = {
        { 4200, "HARMONICS: CLEAR ALL" },
        { 4201, "HARMONICS: CLEAR ABOVE VIEW" },
        { 4202, "HARMONICS: CLEAR VIEW" },
        { 4203, "HARMONICS: GENERATE SAW" },
        { 4204, "HARMONICS: GENERATE SQUARE" },
        { 4205, "HARMONICS: GENERATE TRIANGLE" },
        { 4206, "HARMONICS: GENERATE SINE" },
        { 4207, "HARMONICS: RANDOMISE ALL" },
        { 4208, "HARMONICS: RANDOMISE VIEW" },
        { 4209, "HARMONICS: RANDOMISE VIEW (HALF)" },
        { 4210, "HARMONICS: RANDOM GAPS" },
        { 4211, "HARMONICS: PROGRESSIVE FADE" },
        { 4212, "HARMONICS: CLEAR LEFT OF SELECTED" },
        { 4213, "HARMONICS: CLEAR RIGHT OF SELECTED" },
        { 4214, "HARMONICS: CLEAR SELECTED PARTIAL" },
        { 4220, "PHASE: RESET ALL" },
        { 4221, "PHASE: RESET VIEW" },
        { 4222, "PHASE: ALTERNATE" },
        { 4223, "PHASE: RANDOMISE ALL" },
        { 4224, "PHASE: RANDOMISE VIEW" },
        { 4225, "PHASE: RESET ABOVE VIEW" },
        { 4226, "PHASE: RESET LEFT OF SELECTED" },
        { 4227, "PHASE: RESET RIGHT OF SELECTED" },
        { 4228, "PHASE: RESET SELECTED PARTIAL" },
        { 4229, "PHASE: GENERATE SAW" },
        { 4230, "PHASE: GENERATE SQUARE" },
        { 4231, "PHASE: GENERATE TRIANGLE" },
        { 4232, "PHASE: GENERATE SINE" },
        { 4233, "PHASE: RANDOMISE VIEW (HALF)" },
        { 4234, "PHASE: RANDOM GAPS" },
        { 4235, "PHASE: PROGRESSIVE FADE" },
    };
    for (const auto& [key, name] : names)
        if (key == id)
            return name;
    return {};
}

// fillWavePreset fills both arrays, so the amplitudes go into a scratch array that is thrown away.
// Only the phases reach the caller, and the drawn bars stay.
void HarmonicSection::generatePresetPhases (int preset, float* P)
{
    float scratchAmps[256] {}, scratchPhases[256] {};
    palix::fillWavePreset (preset, scratchAmps, scratchPhases);
    std::copy (scratchPhases, scratchPhases + 256, P);
}

// Works on the arrays it is given and leaves the section's own alone, so the caller can compare
// before it commits. Ids 4200 to 4214 belong to the amplitude view and 4220 to 4235 to the phase
// view. An id without a case changes nothing.
void HarmonicSection::applyEditOperation (int id, float* A, float* P, juce::Random& r, int s) const
{
    const int N = juce::jlimit (1, 256, zoom);
    const bool valid = s >= 0 && s <= 255;
    const auto zero = [] (float* v, int from, int to) { std::fill (v + juce::jmax (0, from), v + juce::jmin (256, to), 0.0f); };
    // Squaring favours small values: 0.5 becomes 0.25, so about half of the random bars end below
    // a quarter.
    const auto square = [&r] { const float x = r.nextFloat(); return x * x; };
    const auto preset = [A, P] (int n) { palix::fillWavePreset (n, A, P); };

    switch (id)
    {
        case 4200: zero (A, 0, 256); break;
        case 4201: zero (A, N, 256); break;
        case 4202: zero (A, 0, N); break;
        // The four presets of the amplitude view pass both arrays on, so generating a wave here
        // replaces the phases too.
        case 4203: preset (5); break;
        case 4204: preset (4); break;
        case 4205: preset (3); break;
        case 4206: preset (1); break;
        // The fade calms the upper partials: index 95 (partial 96) is multiplied by 1 / (1 + 32 /
        // 32) = 0.5, index 255 by 1 / 7.
        case 4207: for (int k = 0; k < 256; ++k) A[k] = square() * fadeFactor (k); break;
        case 4208: for (int k = 0; k < N; ++k) A[k] = square(); break;
        // Even indices are the odd partials 1, 3, 5 and so on; the even partials in view are
        // silenced.
        case 4209: for (int k = 0; k < N; ++k) A[k] = k % 2 == 0 ? square() : 0.0f; break;
        // Silences about one in three of the partials that still sound. Choosing it again thins
        // out what is left.
        case 4210: for (int k = 0; k < 256; ++k) if (A[k] > 0.0f && r.nextInt (3) == 0) A[k] = 0.0f; break;
        // Divides by the partial number, so 0.8 at partial 4 becomes 0.2. Partial 1 stays, and
        // each further use steepens the slope.
        case 4211: for (int k = 0; k < 256; ++k) A[k] = A[k] / (float) (k + 1); break;
        case 4212: if (s >= 1 && s <= 255) zero (A, 0, s); break;
        case 4213: if (s >= 0 && s <= 254) zero (A, s + 1, 256); break;
        case 4214: if (valid) A[s] = 0.0f; break;

        case 4220: zero (P, 0, 256); break;
        case 4221: zero (P, 0, N); break;
        case 4222: for (int k = 0; k < 256; ++k) P[k] = k % 2 == 0 ? 0.0f : 0.5f; break;
        case 4223: for (int k = 0; k < 256; ++k) P[k] = r.nextFloat(); break;
        case 4224: for (int k = 0; k < N; ++k) P[k] = r.nextFloat(); break;
        case 4225: zero (P, N, 256); break;
        case 4226: if (s >= 1 && s <= 255) zero (P, 0, s); break;
        case 4227: if (s >= 0 && s <= 254) zero (P, s + 1, 256); break;
        case 4228: if (valid) P[s] = 0.0f; break;
        case 4229: generatePresetPhases (5, P); break;
        case 4230: generatePresetPhases (4, P); break;
        case 4231: generatePresetPhases (3, P); break;
        case 4232: generatePresetPhases (1, P); break;
        case 4233: for (int k = 0; k < N; ++k) P[k] = k % 2 == 0 ? r.nextFloat() : 0.0f; break;
        case 4234: for (int k = 0; k < 256; ++k) if (P[k] > 0.0f && r.nextInt (3) == 0) P[k] = 0.0f; break;
        // Shrinks each phase towards zero the short way round the circle. At partial 2, 0.75 is
        // read as -0.25, halved to -0.125 and stored as 0.875; plain division would give 0.375, on
        // the other side.
        case 4235:
            for (int k = 0; k < 256; ++k)
            {
                float q = P[k] > 0.5f ? P[k] - 1.0f : P[k];
                q = q / (float) (k + 1);
                if (q < 0.0f)
                    q += 1.0f;
                // A very small negative value plus 1 can round to exactly 1.0, which is the same
                // angle as 0, so 0 is stored.
                P[k] = q >= 1.0f ? 0.0f : q;
            }
            break;
        default: break;
    }
}

// Runs one menu operation as a complete edit. Ids outside the range, and a section whose bars are
// hidden, are ignored.
void HarmonicSection::applyEditMenuItem (int id, int selectedPartial)
{
    if (id < 4200 || id > 4235 || barsHidden())
        return;
    pushFirst();

    // The operation runs on copies first. If it changes nothing, such as clearing an empty
    // spectrum, there is no hand-over and no undo step.
    float A[256], P[256];
    std::copy (amplitudes, amplitudes + 256, A);
    std::copy (phases, phases + 256, P);
    applyEditOperation (id, A, P, random, selectedPartial);
    if (sameArrays (A, amplitudes) && sameArrays (P, phases))
        return;

    beginWaveEdit();
    std::copy (A, A + 256, amplitudes);
    std::copy (P, P + 256, phases);
    pushPending = true;
    pushSpectrum (true);
    // Parameter changes made before are closed off as their own step, and the named transaction
    // must be open before endWaveEdit performs the action. In another order the edit could merge
    // with a step that came earlier.
    palix::commitParameterStep (tree);
    processor.undoManager.beginNamedTransaction ("Wave " + letter() + ": " + editUndoName (id));
    endWaveEdit ({});
    repaint();
}

//==============================================================================
void HarmonicSection::loadFactoryWave (int id)
{
    if (id < 1 || id > 33)
        return;
    // A special source is first set back to 0 as a finished gesture. Any drawing still waiting
    // goes out before that switch.
    if (isSpecialSource() && srcListener != nullptr)
    {
        pushFirst();
        srcListener->setValueAsCompleteGesture (0.0f);
    }
    // fillWavePreset writes straight into the section's arrays, so the snapshot has to be taken
    // before it.
    beginWaveEdit();
    palix::fillWavePreset (id, amplitudes, phases);
    pushPending = true;
    pushSpectrum (true);
    // The source switch above, or any knob moved before, stays a step of its own.
    palix::commitParameterStep (tree);
    endWaveEdit (factoryWaveName (id));
    repaint();
}

// The way in for waves from outside the section's own editing. Returns true when something was
// changed, and false for a bad target or a wave that is already there. The target osc stays
// selected even when the wave turns out to be the same.
bool HarmonicSection::applyWave (int target, const float* amps, const float* phs, const juce::String& name,
                                 const juce::String& stepName)
{
    if (target < 0 || target > 3)
        return false;
    // The arrays, the name and the source checked below belong to the selected osc, so the switch
    // has to come first.
    if (target != osc)
        setSelectedOsc (target);
    pushFirst();

    float A[256], P[256];
    for (int k = 0; k < 256; ++k)
    {
        // Clamping alone would let a NaN through, so non-finite values become 0 first. An infinite
        // value thus ends as 0 and not as 1, while 1.7 becomes 1 and -0.2 becomes 0.
        A[k] = juce::jlimit (0.0f, 1.0f, std::isfinite (amps[k]) ? amps[k] : 0.0f);
        P[k] = juce::jlimit (0.0f, 1.0f, std::isfinite (phs[k]) ? phs[k] : 0.0f);
    }
    const auto trimmed = name.trim();
    const auto waveName = trimmed.isEmpty() ? juce::String ("CUSTOM") : trimmed;
    // Loading the same wave again still counts when the osc plays a special source, because the
    // source has to be switched back.
    const bool sourceChanges = isSpecialSource() && srcListener != nullptr;
    if (sameArrays (A, amplitudes) && sameArrays (P, phases) && waveName == processor.getOperatorWaveName (osc)
        && ! sourceChanges)
        return false;

    // Earlier knob moves are closed off before the named step opens, so one undo takes back the
    // source switch and the wave together, and nothing older.
    palix::commitParameterStep (tree);
    processor.undoManager.beginNamedTransaction (stepName);
    if (sourceChanges)
        srcListener->setValueAsCompleteGesture (0.0f);
    beginWaveEdit();
    std::copy (A, A + 256, amplitudes);
    std::copy (P, P + 256, phases);
    pushPending = true;
    pushSpectrum (true);
    endWaveEdit (waveName);
    // The source switch joins the named step; later edits start steps of their own.
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
    repaint();
    return true;
}
} // namespace varn
