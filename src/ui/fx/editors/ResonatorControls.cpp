// The strip side of the RESONATOR editor: what the overlay is shown, and every gesture it
// reports turned into one processor edit with its undo step (or a refusal shown as a toast).

#include "ui/fx/editors/ResonatorEditor.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxSlot.h"
#include "engine/fx/units/ResonatorDisplay.h"
#include "engine/fx/models/ResonatorShapes.h"
#include "params/FxValueUnits.h"
#include "processor/PluginProcessor.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// A twelve-bit set of semitones counted from the root, bit 0 being the root itself. MAJOR, 0xAB5,
// has bits 0, 2, 4, 5, 7, 9 and 11 set.
struct NamedScale
{
    int mask;
    const char* name;
};
constexpr NamedScale namedScales[] = {
    { 0xAB5, "MAJOR" }, { 0x5AD, "MINOR" },      { 0x9AD, "HARM MINOR" }, { 0xAAD, "MEL MINOR" }, { 0x295, "MAJ PENTA" },
    { 0x4A9, "MIN PENTA" }, { 0x6AD, "DORIAN" }, { 0x5AB, "PHRYGIAN" },   { 0xAD5, "LYDIAN" },    { 0x6B5, "MIXOLYDIAN" },
    { 0x56B, "LOCRIAN" }, { 0x4E9, "BLUES" },    { 0x555, "WHOLE TONE" }
};
// Indexed by the root from 0 to 11, starting at C.
const char* const pitchNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

// A null parameter yields the fallback as given, without the clamp, so callers pass one already
// between 0 and 1.
float laneValue (juce::RangedAudioParameter* p, float fallback)
{
    return p != nullptr ? juce::jlimit (0.0f, 1.0f, p->getValue()) : fallback;
}
} // namespace

// List ids are the type number plus one.
bool FxSlotStrip::isResonatorShown() const { return typeList.getSelectedId() == fxt::resonator + 1; }

// Without a parameter the mode counts as on. resonatorTitleKey reaches the same answer with its
// fallback of 0.5, because the test is >=.
bool FxSlotStrip::isModeSwitchOn() const { return laneValue (values[9], 1.0f) >= 0.5f; }

namespace
{
// Fixed titles stay below 16, and scale titles start there. A mask is below 4096, so root and mask
// can be split apart again.
constexpr int combTitle = 0, midiTitle = 1, plainTitle = 2, scaleTitles = 16; // + root * 4096 + mask
} // namespace

// Packs what the title depends on into one int, so refreshResonatorTitle can detect a change
// without building text. Comb mode is tested first and hides the source.
int FxSlotStrip::resonatorTitleKey() const
{
    if (laneValue (values[9], 0.5f) >= 0.5f)
        return combTitle;
    const auto source = processor.getFxResonatorModel (slot).source;
    if (source == 1)
        return midiTitle;
    if (source != 2)
        return plainTitle;
    int root = 0, mask = 0;
    processor.getScaleMask (root, mask);
    // The double remainder brings a negative root into range: -1 becomes 11. Root 2 with mask
    // 0xAB5 (2741) gives 16 + 8192 + 2741 = 10949.
    return scaleTitles + ((root % 12) + 12) % 12 * 4096 + (mask & 0xFFF);
}

juce::String FxSlotStrip::resonatorTitleFor (int key)
{
    if (key == combTitle)
        return "COMB";
    if (key == midiTitle)
        return "RESONATORS (AS IF YOU PLAY C4)";
    if (key < scaleTitles)
        return "RESONATORS";
    // Undoes the packing: 10949 - 16 = 10933, which splits into root 2 and mask 2741, so the title
    // reads "RESONATORS (IN D MAJOR)". Keys must come from resonatorTitleKey, as the root indexes
    // pitchNames unchecked.
    const int root = (key - scaleTitles) / 4096, mask = (key - scaleTitles) % 4096;
    const juce::String rootName = pitchNames[root];
    juce::String text;
    for (const auto& s : namedScales)
        if (s.mask == mask)
        {
            text = rootName + " " + s.name;
            break;
        }
    // A mask that matches no named scale is either all twelve notes or a custom set.
    if (text.isEmpty())
        text = rootName + (mask == 0xFFF ? " CHROMATIC" : " (BAR'S SCALE)");
    return "RESONATORS (IN " + text + ")";
}

juce::String FxSlotStrip::resonatorTitle() const { return resonatorTitleFor (resonatorTitleKey()); }

void FxSlotStrip::refreshResonatorTitle()
{
    // The index may point at no legend, in which case there is nothing to update.
    if (! juce::isPositiveAndBelow (resonatorTitleIndex, (int) legendLabels.size()))
        return;
    const int key = resonatorTitleKey();
    if (key == shownResonatorTitleKey)
        return;
    shownResonatorTitleKey = key;
    auto& legend = legendLabels[(size_t) resonatorTitleIndex];
    const auto title = resonatorTitleFor (key);
    // Different keys can share a text, for example two unnamed masks on the same root, so the text
    // is compared too before measuring and repainting.
    if (legend.text == title)
        return;
    legend.text = title;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (cachedFont (1, 6.5f, true, 0.1538f), title, 0.0f, 0.0f);
    // The stored width belongs to the old text and must be measured again; -1 takes in all glyphs.
    legend.width = glyphs.getBoundingBox (0, -1, true).getWidth();
    repaint (legend.rect.expanded (2));
}

void FxSlotStrip::attachResonatorParams()
{
    resOverlay = std::make_unique<ResOverlay>();
    addChildComponent (*resOverlay);

    // The overlay is created above because these callbacks refresh it. A lane without a parameter
    // gets no attachment. Lane 9 is the mode switch, so it also lays the knobs out again.
    for (int lane : { 9, 7, 8 })
        if (auto* p = values[(size_t) lane])
            resonatorAttachments.push_back (std::make_unique<juce::ParameterAttachment> (*p, [this, lane] (float)
            {
                if (! isResonatorShown())
                    return;
                refreshResonatorOverlay();
                if (lane == 9)
                {
                    relayoutKnobs();
                    repaint();
                }
                syncFromModel();
            }));

    auto& o = *resOverlay;
    o.onAction = [this] (int id, int argument) { applyResonatorAction (id, argument); };
    o.onAltReset = [this] (int id) { resetResonatorControl (id); };
    o.onHandleMenu = [this] (int which) { showResonatorHandleMenu (which); };
    o.onShapeMenu = [this] (juce::Rectangle<int> area) { showResonatorTuningsMenu (area); };
    o.onFilterTypeMenu = [this] (juce::Rectangle<int> area) { showResonatorFilterMenu (area); };
    o.onKeyMenu = [this] (int resonator) { showResonatorKeyMenu (resonator); };
    o.noteParamId = [this] { return knobParamId (7); };
    o.freqParamId = [this] { return knobParamId (2); };
    // A local lambda, so the two drop callbacks below capture it by value; a reference would
    // dangle once this method returns.
    auto addModRow = [this] (int source, int lane)
    {
        if (! isResonatorShown())
            return;
        if (auto* host = findModAssignHost (*this))
            host->getModAssignStore().addRow (source, knobParamId (lane));
    };
    o.onModDropNote = [addModRow] (int source) { addModRow (source, 7); };
    o.onModDropFreq = [addModRow] (int source) { addModRow (source, 2); };
    o.onMoveNote = [this] (int resonator, int offset)
    {
        if (isResonatorShown())
            commitResonatorResult (processor.moveResonatorNote (slot, resonator, offset));
    };
    o.onHoverResonator = [this] (int resonator)
    {
        // Hover reports can repeat for the same resonator, and the sync is skipped for those.
        if (resonator == hoveredResonator)
            return;
        hoveredResonator = resonator;
        syncFromModel();
    };
    o.onFreqDrag = [this] (float hz) { dragResonatorFreq (hz); };
    o.onFreqDragEnd = [this] { endResonatorFreqDrag(); };
    o.onFreqReset = [this]
    {
        if (! isResonatorShown())
            return;
        // Passes no model, so the edit concerns lane 2 alone, set to the position of 4000 Hz.
        commitResonatorResult (processor.applyResonatorEdit (slot, "RESONATOR: RESET FREQ", nullptr, 2,
                                                             palix::fx::normFromFreq (4000.0), nullptr));
        syncFromModel();
    };
    o.onFreqTypeIn = [this] { showValueEditor (2); };
    o.onOtherRightClick = [this]
    {
        showVisualsMenu();
        resOverlay->noteMenuOpened();
    };

    // Starting from the current model keeps the first adoptResonatorModel call from seeing a
    // change that is none.
    resonatorCopy = processor.getFxResonatorModel (slot);
}

// The frequency as it is heard: the parameter plus its live offset, held to 0 to 1. The lane is 2
// but its offset sits at index 3, and dragResonatorFreq subtracts the same one.
float FxSlotStrip::resonatorFreqNorm() const
{
    float v = laneValue (values[2], 0.5f);
    if (liveValid)
        v += liveOffsets[3];
    return juce::jlimit (0.0f, 1.0f, v);
}

// Visibility and bounds are set on a difference only, so calling this on each refresh causes no
// needless layout. A hidden overlay keeps its old bounds.
bool FxSlotStrip::placeOverlay (juce::Component& overlay, bool show, juce::Rectangle<int> area)
{
    if (show != overlay.isVisible())
        overlay.setVisible (show);
    if (show && overlay.getBounds() != area)
        overlay.setBounds (area);
    return show;
}

void FxSlotStrip::refreshResonatorOverlay()
{
    if (resOverlay == nullptr)
        return;
    auto& o = *resOverlay;
    const bool show = visual.isVisible() && isResonatorShown();
    // Must be worked out before placeOverlay, which changes the visibility it looks at.
    const bool justShown = show && ! o.isVisible();
    if (! placeOverlay (o, show, getLocalBounds()))
        return;

    ResOverlay::ViewState v;
    v.model = processor.getFxResonatorModel (slot);
    v.free = isModeSwitchOn();
    v.rootNote = palix::fx::noteFromNorm (laneValue (values[7], 0.5f));
    v.modeB = laneValue (values[8], 0.5f) >= 0.5f;
    v.learning = learnArmed;
    processor.getScaleMask (v.scaleRoot, v.scaleMask);
    o.setViewState (v);
    // Follows setViewState, so the overlay already holds the current model when it picks the
    // octave.
    if (justShown)
        o.showLowestOctave();

    // If the mode switch comes on in the middle of a frequency drag, the drag is ended here and
    // not left open.
    if (resonatorFreqDrag.open && v.free)
        endResonatorFreqDrag();
    const float hz = palix::fx::freqFromNorm (resonatorFreqNorm());
    // A value that is not finite is skipped, and the overlay keeps the last good frequency.
    if (std::isfinite (hz))
        o.filterFrequency = hz;
    o.refreshModHighlights();
    refreshResonatorTitle();
}

void FxSlotStrip::dragResonatorFreq (float hz)
{
    if (values[2] == nullptr || ! isResonatorShown())
        return;
    // The pointer shows the modulated frequency, so the offset is taken out before writing. For a
    // shown position of 0.7 with an offset of 0.2, the parameter gets 0.5 and resonatorFreqNorm
    // returns 0.7 again.
    const float target = palix::fx::normFromFreq (hz) - (liveValid ? liveOffsets[3] : 0.0f);
    dragParameter (resonatorFreqDrag, 2, 2, target, "RESONATOR: FREQ");
    // Read back and not copied from hz, because the limits of the parameter may stop it short of
    // the pointer.
    const float shown = palix::fx::freqFromNorm (resonatorFreqNorm());
    if (resOverlay != nullptr && std::isfinite (shown))
        resOverlay->filterFrequency = shown;
}

void FxSlotStrip::endResonatorFreqDrag() { endParameterDrag (resonatorFreqDrag); }

// The common end of the edits. On success resonatorCopy is renewed first, so adoptResonatorModel
// does not take the strip's own edit for an outside one. On failure the processor's message is
// shown; an empty message means silence.
void FxSlotStrip::commitResonatorResult (bool made)
{
    if (made)
    {
        resonatorCopy = processor.getFxResonatorModel (slot);
        refreshResonatorOverlay();
        syncFromModel();
        return;
    }
    const auto text = processor.takeResonatorMessage();
    if (text.isNotEmpty())
        showToast (*this, text);
}

// Translates an overlay control id into one processor call. Ranges carry their value in the id: 4
// to 6 are sources 0 to 2, 8 to 11 are stacks 1 to 4, and 32 to 56 are the 25 visible keys. Ids
// without a branch do nothing.
void FxSlotStrip::applyResonatorAction (int id, int argument)
{
    if (! isResonatorShown())
        return;
    const auto model = processor.getFxResonatorModel (slot);
    bool made = false;
    if (id == 0 || id == 1)
        made = processor.setResonatorTuning (slot, id);
    else if (id >= 4 && id <= 6)
        made = processor.setResonatorSource (slot, id - 4);
    else if (id == 7)
    {
        // Stepping the shape cancels an armed LEARN, and the overlay is told at once even if the
        // step itself then fails.
        if (learnArmed)
        {
            learnArmed = false;
            refreshResonatorOverlay();
        }
        // The number of shapes depends on whether the source is 2, so a stored shape can lie out
        // of range. Stepping on then starts at the first shape and stepping back at the last.
        const int n = palix::resonator::shapeCount (model.source == 2);
        const int s = model.shape;
        int next = 0;
        if (s < 0 || s >= n)
            next = argument > 0 ? 0 : n - 1;
        else
            next = ((s + (argument > 0 ? 1 : -1)) % n + n) % n;
        made = processor.setResonatorShape (slot, next);
    }
    else if (id >= 8 && id <= 11)
        made = processor.setResonatorStack (slot, id - 7);
    else if (id == 12)
    {
        // Changes a copy and hands over the whole model, so the processor sees old and new as one
        // edit.
        auto changed = model;
        changed.followMidi = ! model.followMidi;
        made = processor.applyResonatorEdit (slot, juce::String ("RESONATOR: FOLLOW MIDI ") + (changed.followMidi ? "ON" : "OFF"),
                                             &changed, -1, 0.0f, nullptr);
    }
    else if (id == 13)
        made = processor.setResonatorFilterOn (slot, ! model.filterOn);
    else if (id == 15 || id == 16)
        made = processor.setResonatorMode (slot, id == 16);
    else if (id == 17)
        made = processor.setResonatorConst (slot, ! model.constDecay);
    else if (id >= 32 && id <= 56 && resOverlay != nullptr)
    {
        const int k = id - 32;
        // A negative result means no resonator sits on that key. An occupied key toggles by the
        // note's own offset, a free one by the offset worked out from the key's place in the view.
        // With five resonators a free key is ignored without a message.
        const int r = resOverlay->noteOnKey (k);
        if (r >= 0)
            made = processor.toggleResonatorKey (slot, model.notes[(size_t) r].offset);
        else if (model.count >= 5)
            return;
        else
            made = processor.toggleResonatorKey (slot, resOverlay->offsetForKey (resOverlay->getViewStart() + k));
    }
    else
        return;
    commitResonatorResult (made);
}

// Uses the same id ranges as applyResonatorAction, so both must change together. Any id of a group
// resets the whole group: 8 to 11 all give stack 1. Id 14, the filter type, has a branch here but
// none there.
void FxSlotStrip::resetResonatorControl (int id)
{
    if (! isResonatorShown())
        return;
    bool made = false;
    if (id >= 32 && id <= 56)
    {
        const int r = resOverlay != nullptr ? resOverlay->noteOnKey (id - 32) : -1;
        if (r < 0)
            return;
        made = processor.resetResonatorNoteGainFine (slot, r);
    }
    else if (id >= 8 && id <= 11)
        made = processor.setResonatorStack (slot, 1);
    else if (id >= 4 && id <= 6)
        made = processor.setResonatorSource (slot, 0);
    else if (id == 13)
        made = processor.setResonatorFilterOn (slot, true);
    else if (id == 14)
        made = processor.setResonatorFilterType (slot, 0);
    else if (id == 15 || id == 16)
        made = processor.setResonatorMode (slot, false);
    else if (id == 17)
        made = processor.setResonatorConst (slot, false);
    else
        return;
    commitResonatorResult (made);
}
bool FxSlotStrip::adoptResonatorModel()
{
    const auto model = processor.getFxResonatorModel (slot);
    // Compares the packed forms, which catches changes that did not come through
    // commitResonatorResult. The copy is replaced before the refresh, so the next call finds no
    // difference.
    if (model.pack() == resonatorCopy.pack())
        return false;
    resonatorCopy = model;
    refreshResonatorOverlay();
    syncFromModel();
    return true;
}

void FxSlotStrip::pushResonatorFrame()
{
    if (! isResonatorShown() || resOverlay == nullptr)
        return;
    // Done before the display is read, so a model change is taken over even when that read fails.
    adoptResonatorModel();
    if (visual.getVisualsLevel() == 2)
        resOverlay->clearRingLevels();
    // A copy the unit was writing is dropped: the rings keep their levels, learning waits.
    palix::fx::ResonatorDisplay shown;
    if (! processor.getFxSlotUnit (slot).resonatorDisplay.read (shown))
        return;
    // The rings ring on after the keys are released, so their levels never depend on keys.
    if (visual.getVisualsLevel() != 2 && resOverlay->isVisible())
        resOverlay->setRingLevels ((int) shown.count, shown.levels);

    // LEARN FROM KEYS: the unit reports whether keys are down now (`valid`) and keeps the
    // notes it followed last after they come up; those are learnt once the keys are released.
    if (! learnArmed)
        return;
    // Learning needs keys to be seen down after arming and then released. Without learnKeysSeen,
    // notes left over from earlier playing would be learnt the moment LEARN is armed.
    if (shown.valid != 0)
    {
        learnKeysSeen = true;
        return;
    }
    const int held = juce::jlimit (0, 16, (int) shown.heldCount);
    if (! learnKeysSeen || held == 0)
        return;
    // Both flags drop before the attempt, so a failed one is not repeated on the next frame.
    learnArmed = learnKeysSeen = false;
    if (processor.learnResonatorFromKeys (slot))
    {
        resonatorCopy = processor.getFxResonatorModel (slot);
        refreshResonatorOverlay();
        syncFromModel();
        return;
    }
    // Passing false just shows the processor's message. The overlay is refreshed separately
    // because it still displays LEARN as armed.
    commitResonatorResult (false);
    refreshResonatorOverlay();
}
} // namespace varn
