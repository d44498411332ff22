// Resonator editing: the operations behind the RESONATOR unit's controls. Every edit builds
// the slot's new note model, checks it against the resonator's limits and either refuses
// with a message for the editor or makes one named undo step that sets the parameter and
// the model together. Message thread.
#include "processor/PluginProcessor.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/models/ResonatorPitches.h"
#include "engine/fx/models/ResonatorShapes.h"
#include "params/FxValueUnits.h"
#include "params/ValueFormats.h"
#include "processor/ResonatorEditing.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

#include <algorithm>
#include <cmath>

namespace palix
{
// Only a positive value gets a sign added, since juce::String writes the minus itself: 7 gives "+7
// CT", 0 gives "0 CT" and -7 gives "-7 CT".
juce::String formatCents (int cents)
{
    return (cents > 0 ? "+" : "") + juce::String (cents) + " CT";
}
} // namespace palix

namespace
{
using palix::ResonatorModel;

// The note sources of the model (named apart from the processor's own modulation sources).
constexpr int sourceKey = 0, sourceMidi = 1, sourceScale = 2;

// These texts reach the editor through resonatorMessage. The limits they name are the ones tested
// in applyResonatorNotes (a span of 48 at most) and in lowestRoot and highestRoot, so text and
// test must change together.
const char* const tooWideSemitones = "TOO WIDE: THE NOTES SPAN 4 OCTAVES AT MOST";
const char* const tooWideDegrees = "TOO WIDE: THE NOTES SPAN 48 DEGREES AT MOST";
const char* const outOfRangeKey = "OUT OF RANGE: THE LOWEST NOTE STAYS FROM C0 TO C7";
const char* const outOfRangeMidi = "OUT OF RANGE: THE LOWEST NOTE STAYS WITHIN 2 OCTAVES OF YOUR NOTE";
const char* const outOfRangeScale = "OUT OF RANGE: THE LOWEST NOTE STAYS WITHIN 24 DEGREES OF C3";
const char* const keyRingsAlready = "THAT KEY RINGS ALREADY: MOVE IT TO AN UNLIT KEY";
const char* const fiveNotesLit = "FIVE NOTES ARE LIT: TURN ONE OFF FIRST";
const char* const lastNoteStays = "THE LAST NOTE STAYS ON";
const char* const noKeysHeld = "NO KEYS HELD: PLAY THE NOTES, THEN LEARN";

// The slot number is checked before it goes into a parameter id or a model lookup.
bool validPosition (int position) noexcept { return position >= 0 && position < PALIXAudioProcessor::numFxSlots; }

// The stored count is limited to 1..maxNotes, so callers may read notes[0] without a check and
// loop to the result without leaving the array.
int usedNotes (const ResonatorModel& m) noexcept { return juce::jlimit (1, ResonatorModel::maxNotes, (int) m.count); }

// The lowest note the root may take for a source, and the highest.
int lowestRoot (int source) noexcept { return source == sourceKey ? 12 : 24; }
// KEY takes roots 12 to 96, the span rootValueOf divides into 85 steps. MIDI and SCALE take 24 to
// 72, which is 24 either side of 48.
int highestRoot (int source) noexcept { return source == sourceKey ? 96 : 72; }

// p7 of a root note.
float rootValueOf (int note) noexcept { return ((float) (note - 12) + 0.5f) / 85.0f; }

// Position 2 and k 7 give "fx.2.p7". In this file p6 is the drive, p7 the root, p8 the mode and p9
// the tuned or free engine.
juce::String paramId (int position, int k) { return "fx." + juce::String (position) + ".p" + juce::String (k); }

// The shape of a note set, matched on a normalised copy.
void rematchShape (ResonatorModel& m)
{
    // The match runs on a copy because m has to keep its raw offsets: applyResonatorNotes
    // normalises later and moves the root by what that returns. Normalising m here would make that
    // 0, and the root would stay behind.
    auto copy = m;
    copy.normalise();
    m.shape = copy.matchShape();
}

const char* sourceName (int s) noexcept { return s == sourceMidi ? "MIDI" : (s == sourceScale ? "SCALE" : "KEY"); }
const char* sideName (int s) noexcept { return s == 1 ? "L" : (s == 2 ? "R" : "L+R"); }
const char* onOff (bool on) noexcept { return on ? "ON" : "OFF"; }

juce::String noteStep (int note, const juce::String& what)
{
    return "RESONATOR: " + varn::romanNumeral (note) + " " + what;
}
} // namespace

//==============================================================================
// The core and the note check

void PALIXAudioProcessor::makeResonatorStep (int position, const juce::String& stepName,
                                             std::initializer_list<std::pair<int, float>> changedParams,
                                             const palix::ResonatorModel* before, const palix::ResonatorModel* after)
{
    // The order matters: the named transaction is opened before the parameters and the model
    // change, and is closed only after copyState, so that one undo takes back all of it.
    palix::FxEditScope scope (*this);
    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    for (const auto& [k, value] : changedParams)
    {
        palix::setParameterPlain (parameters, paramId (position, k), value);
    }
    // The model action is made only when both models are given; callers pass a null `before` for a
    // step that changes parameters alone. The undo manager takes ownership of the new action.
    if (before != nullptr && after != nullptr)
        undoManager.perform (new varn::FxResAction (*this, position, *before, *after));
    // Called for its side effect, the returned copy being dropped: copyState first flushes pending
    // parameter values into the tree. Doing that before the unnamed transaction begins keeps those
    // changes inside this step.
    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    scope.close();
}

// The shared end of the edits here, apart from setResonatorTuning. A null model means the model
// stays as it is, and a negative paramIndex means no parameter changes. `given` is the model to
// undo to when the stored one has already been altered by a drag. Returns true only when an undo
// step was made.
bool PALIXAudioProcessor::applyResonatorEdit (int position, const juce::String& stepName,
                                              const palix::ResonatorModel* model, int paramIndex, float paramValue,
                                              const palix::ResonatorModel* given)
{
    if (! validPosition (position))
        return false;
    // This clears the message, so a caller that refuses must set its text and return without
    // coming here.
    resonatorMessage.clear();

    bool paramChanges = false;
    if (paramIndex >= 0)
        if (auto* parameter = parameters.getParameter (paramId (position, paramIndex)))
        {
            // The value is snapped as the parameter would hold it and then compared in the 0..1
            // range, so a request that lands on the present value makes no empty undo step.
            const float snapped = parameter->getNormalisableRange().snapToLegalValue (paramValue);
            paramChanges = parameter->convertTo0to1 (snapped) != parameter->getValue();
        }

    const auto before = given != nullptr ? *given : getFxResonatorModel (position);
    auto after = model != nullptr ? *model : before;
    // The model is cleaned before it is compared, so a difference that cleanUp removes does not
    // count as an edit. The comparison is of the packed forms.
    after.cleanUp();
    const bool modelChanges = before.pack() != after.pack();

    if (! paramChanges && ! modelChanges)
        return false;

    // With an unchanged model `before` goes in as null, which makes makeResonatorStep leave out
    // the model action although `after` is still passed.
    if (paramChanges)
        makeResonatorStep (position, stepName, { { paramIndex, paramValue } }, modelChanges ? &before : nullptr, &after);
    else
        makeResonatorStep (position, stepName, {}, &before, &after);
    return true;
}

// The way in for edits that can change pitches. The offsets in m count from the present root and
// may be negative. The set is checked for width, shifted so that its lowest note sits on the root,
// and the root parameter takes up the shift, which keeps the pitches where they were asked for.
bool PALIXAudioProcessor::applyResonatorNotes (int position, const juce::String& stepName, palix::ResonatorModel m,
                                               const palix::ResonatorModel* before)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;

    // Extreme offsets are cut before the arithmetic below. The bound is far wider than the allowed
    // span, so notes at 0 and 200 are still refused as too wide.
    for (auto& note : m.notes)
        note.offset = juce::jlimit (-200, 200, (int) note.offset);

    // Only the notes in use count towards the span; starting from notes[0] is fine because
    // usedNotes is at least 1.
    const int used = usedNotes (m);
    int lowest = m.notes[0].offset, highest = m.notes[0].offset;
    for (int i = 1; i < used; ++i)
    {
        lowest = std::min (lowest, (int) m.notes[(size_t) i].offset);
        highest = std::max (highest, (int) m.notes[(size_t) i].offset);
    }
    const int source = juce::jlimit (0, 2, (int) m.source);
    // A distance of 48 passes and 49 is refused. In SCALE the same number counts degrees, hence
    // the separate message.
    if (highest - lowest >= 49)
    {
        resonatorMessage = source == sourceScale ? tooWideDegrees : tooWideSemitones;
        return false;
    }

    // The shift has to be kept, since it is the only record of how far the root must move. Offsets
    // -2, 0 and 4 become 0, 2 and 6 with a shift of -2.
    const int moved = m.normalise();
    m.cleanUp();

    if (moved == 0)
        return applyResonatorEdit (position, stepName, &m, -1, 0.0f, before);

    // The root is still the old one here, as nothing has been written yet. A root of 48 with a
    // shift of -2 gives 46; a result outside the source's range refuses the whole edit and leaves
    // parameter and model untouched.
    const int root = resonatorRootNote (position) + moved;
    if (root < lowestRoot (source) || root > highestRoot (source))
    {
        resonatorMessage = source == sourceKey ? outOfRangeKey : (source == sourceMidi ? outOfRangeMidi : outOfRangeScale);
        return false;
    }
    // Model and root go into one step, because either one alone would transpose the notes. Root 46
    // is written as 34.5 / 85, about 0.406, the middle of that note's step.
    return applyResonatorEdit (position, stepName, &m, 7, rootValueOf (root), before);
}

//==============================================================================
// Queries

float PALIXAudioProcessor::resonatorRootValue (int position) const
{
    if (! validPosition (position))
        return palix::fx::tunedRootDefault;
    // A bad position or a missing parameter gives the tuned default, so callers get a usable root
    // without checking.
    auto* parameter = parameters.getParameter (paramId (position, 7));
    if (parameter == nullptr)
        return palix::fx::tunedRootDefault;
    return parameter->convertFrom0to1 (parameter->getValue());
}

int PALIXAudioProcessor::resonatorRootNote (int position) const
{
    return palix::fx::noteFromNorm (resonatorRootValue (position));
}

// The name depends on the present root and source, so the setters ask for it before they change
// the model.
juce::String PALIXAudioProcessor::resonatorKeyName (int position, int offset) const
{
    const int root = resonatorRootNote (position);
    int n = root + offset;
    const int source = getFxResonatorModel (position).source;
    if (source == sourceMidi)
        n += 12; // the root 48 shows as C4, as if C4 were played
    else if (source == sourceScale)
    {
        // In SCALE root and offset are degrees, with 48 standing for degree 0. In C major, root 48
        // and offset 2 make degree 2, which is 4 semitones up, so the name is that of note 52.
        int rootNote = 0, mask = 0;
        getScaleMask (rootNote, mask);
        const float semitones = palix::scaleDegreeToSemitone ((float) (root + offset - 48), mask);
        n = 48 + rootNote + (int) palix::roundHalfAway ((double) semitones);
    }
    return varn::midiNoteNameFlat (n);
}

// Returns the index of the first note in use at this offset, or -1 when there is none or the
// position is not valid. Entries past the count are not looked at.
int PALIXAudioProcessor::findResonatorNote (int position, int offset) const
{
    if (! validPosition (position))
        return -1;
    const auto m = getFxResonatorModel (position);
    for (int i = 0; i < usedNotes (m); ++i)
        if (m.notes[(size_t) i].offset == offset)
            return i;
    return -1;
}

bool PALIXAudioProcessor::isResonatorFull (int position) const
{
    // Full means five notes. The 4 is written out here while toggleResonatorKey tests maxNotes, so
    // the two have to change together.
    return validPosition (position) && usedNotes (getFxResonatorModel (position)) > 4;
}

// The nearest scale degree to a note, counted from note 48 plus the scale's root. In C major note
// 60 is degree 7; note 61 lies equally far from degrees 7 and 8 and gives 7.
int PALIXAudioProcessor::scaleDegreeOfNote (int note) const
{
    int root = 0, mask = 0;
    getScaleMask (root, mask);
    int best = 0;
    float bestDistance = 1.0e9f;
    // The search is wide enough for a scale of twelve degrees an octave: with root 0, notes 0 to
    // 127 then lie at degrees -48 to 79.
    for (int i = -100; i <= 100; ++i)
    {
        const float pitch = 48.0f + (float) root + palix::scaleDegreeToSemitone ((float) i, mask);
        const float distance = std::abs (pitch - (float) note);
        if (distance < bestDistance) // a tie keeps the lower degree
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Taking the message also empties it, so one refusal is reported once. The next edit would clear
// it as well.
juce::String PALIXAudioProcessor::takeResonatorMessage()
{
    auto message = resonatorMessage;
    resonatorMessage.clear();
    return message;
}

//==============================================================================
// Switches

bool PALIXAudioProcessor::setResonatorDrive (int position, int level)
{
    static const float values[4] = { 0.0f, 0.25f, 0.55f, 1.0f };
    static const char* const names[4] = { "OFF", "LOW", "MED", "HIGH" };
    // The level picks both the value and the name, so the two tables must stay in the same order.
    // Levels out of range go to the nearest end: 7 means HIGH.
    const int l = juce::jlimit (0, 3, level);
    return applyResonatorEdit (position, juce::String ("RESONATOR: DRIVE ") + names[l], nullptr, 6, values[l], nullptr);
}

bool PALIXAudioProcessor::setResonatorMode (int position, bool modeB)
{
    return applyResonatorEdit (position, juce::String ("RESONATOR: MODE ") + (modeB ? "B" : "A"), nullptr, 8,
                               modeB ? 0.75f : 0.25f, nullptr);
}

namespace
{
// A model edit without a parameter: the stored model changed by `change`.
template <typename Change>
bool editModel (PALIXAudioProcessor& p, int position, const juce::String& stepName, Change&& change)
{
    // The message is cleared before the position check, so an old refusal does not outlive a call
    // that does nothing. The change is made on a local model; if it leaves the packed form the
    // same, applyResonatorEdit returns false and no undo step appears.
    p.resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = p.getFxResonatorModel (position);
    change (m);
    return p.applyResonatorEdit (position, stepName, &m, -1, 0.0f, nullptr);
}
} // namespace

bool PALIXAudioProcessor::setResonatorAfterChain (int position, bool afterChain)
{
    return editModel (*this, position, juce::String ("RESONATOR: ") + (afterChain ? "AFTER CHAIN" : "KEYS AS PLAYED"),
                      [&] (ResonatorModel& m) { m.afterChain = afterChain; });
}

bool PALIXAudioProcessor::setResonatorGlide (int position, int index)
{
    static const char* const names[5] = { "OFF", "30 MS", "100 MS", "300 MS", "1 S" };
    const int g = juce::jlimit (0, 4, index);
    return editModel (*this, position, juce::String ("RESONATOR: GLIDE ") + names[g],
                      [&] (ResonatorModel& m) { m.glide = g; });
}

bool PALIXAudioProcessor::setResonatorFollowMidi (int position, bool follow)
{
    return editModel (*this, position, juce::String ("RESONATOR: FOLLOW MIDI ") + onOff (follow),
                      [&] (ResonatorModel& m) { m.followMidi = follow; });
}

bool PALIXAudioProcessor::setResonatorStack (int position, int n)
{
    const int stack = juce::jlimit (1, 4, n);
    return editModel (*this, position, "RESONATOR: STACK " + juce::String (stack),
                      [&] (ResonatorModel& m) { m.stack = stack; });
}

bool PALIXAudioProcessor::setResonatorConst (int position, bool on)
{
    return editModel (*this, position, juce::String ("RESONATOR: CONST ") + onOff (on),
                      [&] (ResonatorModel& m) { m.constDecay = on; });
}

bool PALIXAudioProcessor::setResonatorFilterType (int position, int type)
{
    static const char* const names[4] = { "LP", "BP", "HP", "NOTCH" };
    const int t = juce::jlimit (0, 3, type);
    return editModel (*this, position, juce::String ("RESONATOR: FILTER ") + names[t],
                      [&] (ResonatorModel& m) { m.filterType = t; });
}

bool PALIXAudioProcessor::setResonatorFilterOn (int position, bool on)
{
    return editModel (*this, position, juce::String ("RESONATOR: FILTER ") + onOff (on),
                      [&] (ResonatorModel& m) { m.filterOn = on; });
}

// Changes what the offsets are counted in and from. KEY and MIDI both use semitones, so a change
// between them keeps the notes; going to or from SCALE turns semitones into degrees or back.
bool PALIXAudioProcessor::setResonatorSource (int position, int source)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    const int s = juce::jlimit (0, 2, source);
    auto m = getFxResonatorModel (position);
    if (m.source == s)
        return false;

    const bool crossesScale = (m.source == sourceScale) != (s == sourceScale);
    // The source is set before the shape work below, because applyShape gets only an index and has
    // to find the right list of shapes from the model.
    m.source = s;
    if (crossesScale)
    {
        // A hand-made set keeps its numbers and is read in the new unit, so 4 semitones become 4
        // degrees, and it may then match a named shape. A named shape gives way to the default of
        // the other list.
        if (m.shape < 0)
            rematchShape (m);
        else
            m.applyShape (s == sourceScale ? 1 : 5); // SEVENTH, or MINOR 7
    }

    // The root stays if the new source allows it. Root 90 in KEY is above the 72 that MIDI allows,
    // so p7 goes to its default in the same step; with a root that fits, the index -1 makes the
    // value passed along unused.
    const int root = resonatorRootNote (position);
    const bool rootFits = root >= lowestRoot (s) && root <= highestRoot (s);
    return applyResonatorEdit (position, juce::String ("RESONATOR: SOURCE ") + sourceName (s), &m,
                               rootFits ? -1 : 7, palix::fx::tunedRootDefault, nullptr);
}

// Switches between the tuned and the free engine and swaps their roots: p7 holds the root of the
// engine in use, the model the root of the other.
bool PALIXAudioProcessor::setResonatorTuning (int position, int tuning)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto* modeParameter = parameters.getParameter (paramId (position, 9));
    auto* rootParameter = parameters.getParameter (paramId (position, 7));
    if (modeParameter == nullptr || rootParameter == nullptr)
        return false;

    const bool toFree = juce::jlimit (0, 1, tuning) == 1;
    // The engine is read from p9 with the border at 0.5; the values written below, 0.25 and 0.75,
    // sit in the middle of each half.
    const bool isFree = modeParameter->convertFrom0to1 (modeParameter->getValue()) >= 0.5f;
    if (toFree == isFree)
        return false;

    // Each engine keeps its own root: the one left is parked in the model.
    const auto before = getFxResonatorModel (position);
    auto after = before;
    const float currentRoot = juce::jlimit (0.0f, 1.0f, rootParameter->convertFrom0to1 (rootParameter->getValue()));
    // The parked root is taken from `before`, as its place in `after` is about to be overwritten.
    // A negative value means nothing is parked yet, and the engine being entered starts at its own
    // default.
    const float nextRoot = before.parkedPosition >= 0
                               ? juce::jlimit (0.0f, 1.0f, (float) before.parkedPosition / 6912.0f)
                               : (toFree ? palix::fx::freeRootDefault : palix::fx::tunedRootDefault);
    // Parked in steps of 1/6912: a root of 0.5 is kept as 3456 and comes back as exactly 0.5 at
    // the next switch.
    after.parkedPosition = (int) palix::roundHalfAway ((double) currentRoot * 6912.0);
    after.cleanUp();

    const bool modelChanges = before.pack() != after.pack();
    // Engine, root and parked root change in one step. Undoing only some of them would pair an
    // engine with the other one's root.
    makeResonatorStep (position, juce::String ("RESONATOR: ") + (toFree ? "FREE" : "TUNED"),
                       { { 9, toFree ? 0.75f : 0.25f }, { 7, nextRoot } }, modelChanges ? &before : nullptr, &after);
    return true;
}

//==============================================================================
// Shapes and learning

bool PALIXAudioProcessor::setResonatorShape (int position, int index)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    const bool degrees = m.source == sourceScale;
    const int n = juce::jlimit (0, palix::resonator::shapeCount (degrees) - 1, index);

    // The shape's notes over the current root; a shape with notes below its first one
    // keeps them below, raised by octaves while the lowest would fall out of range.
    int d = m.applyShape (n);
    // An octave is 7 steps when counting in degrees and 12 in semitones.
    const int octave = degrees ? 7 : 12;
    const int root = resonatorRootNote (position);
    // With MIDI, root 24 and a first offset of -5 the lowest note would be 19, under the limit of
    // 24; one octave up makes the offset 7 and the lowest note 31.
    if (d < 0)
        while (root + d < lowestRoot (m.source))
            d += octave;
    // The shift is put into the offsets, not straight into the root, so that applyResonatorNotes
    // finds it, checks the range and moves the root itself.
    for (int i = 0; i < usedNotes (m); ++i)
        m.notes[(size_t) i].offset += d;

    return applyResonatorNotes (position, juce::String ("RESONATOR: SHAPE ") + palix::resonator::shapeName (degrees, n),
                                m, nullptr);
}

bool PALIXAudioProcessor::stepResonatorShape (int position, int direction)
{
    if (! validPosition (position))
        return false;
    const auto m = getFxResonatorModel (position);
    const int count = palix::resonator::shapeCount (m.source == sourceScale);
    const int s = m.shape;
    int next;
    // With no named shape, a step forward starts at the first and a step back at the last.
    // Otherwise adding count before the remainder keeps it from going negative: from 0 back in a
    // list of 10 is (0 - 1 + 10) % 10 = 9.
    if (s < 0 || s >= count)
        next = direction < 0 ? count - 1 : 0;
    else
        next = (s + (direction < 0 ? -1 : 1) + count) % count;
    return setResonatorShape (position, next);
}

bool PALIXAudioProcessor::resetResonatorPitches (int position)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    // The offset applyShape returns is not added to the notes here, unlike in setResonatorShape.
    m.applyShape (m.source == sourceScale ? 1 : 5);
    return applyResonatorNotes (position, "RESONATOR: RESET PITCHES", m, nullptr);
}

bool PALIXAudioProcessor::learnResonatorFromKeys (int position)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;

    // When the keys come up, the unit's list keeps the notes that were held together at the
    // last key press (`valid` drops to 0), however one by one the keys were lifted; the editor
    // learns right after the release, so those notes are the ones to take.
    palix::fx::ResonatorDisplay shown;
    const bool read = getFxSlotUnit (position).resonatorDisplay.read (shown);
    // A failed read counts as no keys held. The limit of 16 matches the two local arrays filled
    // below.
    const int held = read ? juce::jlimit (0, 16, (int) shown.heldCount) : 0;
    if (held == 0)
    {
        resonatorMessage = noKeysHeld;
        return false;
    }

    int keys[16];
    for (int i = 0; i < held; ++i)
        keys[i] = shown.heldNotes[i] & 127;
    // Sorting puts the lowest key first, where it becomes the root, and brings equal values next
    // to each other for the duplicate test.
    std::sort (keys, keys + held);

    auto m = getFxResonatorModel (position);
    const bool degrees = m.source == sourceScale;
    int values[16];
    for (int i = 0; i < held; ++i)
        values[i] = degrees ? scaleDegreeOfNote (keys[i]) : keys[i];

    const int root = values[0];
    // The old notes are dropped whole, so their gain, fine tuning and sides do not carry over to
    // the learned ones.
    m.notes = {};
    int taken = 0;
    for (int i = 0; i < held && taken < ResonatorModel::maxNotes; ++i)
    {
        const int offset = values[i] - root;
        // Notes more than 48 above the root are left out, not refused. As the values ascend,
        // comparing with the last note taken finds each duplicate; in C major, keys 60 and 61 both
        // become degree 7 and count once. Keys 48, 52 and 55 in KEY give offsets 0, 4 and 7.
        if (offset > 48 || (taken > 0 && offset == m.notes[(size_t) taken - 1].offset))
            continue;
        auto& note = m.notes[(size_t) taken];
        note.offset = offset;
        // The root sounds on both sides and the others alternate: left, right, left, right.
        note.side = taken == 0 ? 0 : ((taken % 2) == 1 ? 1 : 2);
        ++taken;
    }
    m.count = taken;
    m.normalise();
    m.shape = m.matchShape();

    const juce::String name ("RESONATOR: LEARN FROM KEYS");
    // A root out of range is moved to the nearest limit here, where applyResonatorNotes would
    // refuse it: key 5 is stored as 12, and the intervals above it are kept.
    if (m.source == sourceKey)
        return applyResonatorEdit (position, name, &m, 7, rootValueOf (juce::jlimit (12, 96, root)), nullptr);
    // Degree 0 is stored as root 48, so a lowest degree of 7 gives root 55.
    if (m.source == sourceScale)
        return applyResonatorEdit (position, name, &m, 7, rootValueOf (juce::jlimit (24, 72, root + 48)), nullptr);
    // In MIDI only the intervals are learned and the root parameter stays as it is.
    return applyResonatorEdit (position, name, &m, -1, 0.0f, nullptr);
}

//==============================================================================
// Keys and notes

bool PALIXAudioProcessor::toggleResonatorKey (int position, int offset)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    // The name is made before the edit because the root may move with it, after which the same
    // offset would name another key.
    const auto name = "RESONATOR: " + resonatorKeyName (position, offset);
    const int used = usedNotes (m);
    const int lit = findResonatorNote (position, offset);

    if (lit >= 0)
    {
        if (used <= 1)
        {
            resonatorMessage = lastNoteStays;
            return false;
        }
        // The later notes move down one place, since the notes in use must fill the front of the
        // array. Taking the 0 out of 0, 4 and 7 leaves 4 and 7, which applyResonatorNotes turns
        // into 0 and 3 with the root 4 higher.
        for (int i = lit; i < ResonatorModel::maxNotes - 1; ++i)
            m.notes[(size_t) i] = m.notes[(size_t) i + 1];
        m.notes[ResonatorModel::maxNotes - 1] = {};
        m.count = used - 1;
        m.shape = -1;
        rematchShape (m);
        return applyResonatorNotes (position, name + " OFF", m, nullptr);
    }

    if (used >= ResonatorModel::maxNotes)
    {
        resonatorMessage = fiveNotesLit;
        return false;
    }
    auto& note = m.notes[(size_t) used];
    note = {};
    note.offset = offset;
    // The same alternation as in learning: the second note goes left, the third right. The offset
    // may be below 0, in which case the root moves down to the new note.
    note.side = used == 0 ? 0 : ((used % 2) == 1 ? 1 : 2);
    m.count = used + 1;
    rematchShape (m);
    return applyResonatorNotes (position, name + " ON", m, nullptr);
}

bool PALIXAudioProcessor::moveResonatorNote (int position, int note, int offset)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m) || m.notes[(size_t) note].offset == offset)
        return false;
    // Two notes on one offset are refused, as findResonatorNote would then reach only the first of
    // them.
    if (findResonatorNote (position, offset) >= 0)
    {
        resonatorMessage = keyRingsAlready;
        return false;
    }
    const auto name = noteStep (note, "TO " + resonatorKeyName (position, offset));
    m.notes[(size_t) note].offset = offset;
    rematchShape (m);
    return applyResonatorNotes (position, name, m, nullptr);
}

bool PALIXAudioProcessor::setResonatorNoteFine (int position, int note, int cents)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m))
        return false;
    // Fine tuning stays within half a semitone either way. The shape is matched again afterwards,
    // which the gain and side setters do not do.
    const int fine = juce::jlimit (-50, 50, cents);
    m.notes[(size_t) note].fine = fine;
    rematchShape (m);
    return applyResonatorNotes (position, noteStep (note, "FINE " + palix::formatCents (fine)), m, nullptr);
}

// Ends a drag made with nudgeResonatorNoteFine. The stored model already holds the dragged value,
// so `before` must be the model from the start of the drag; compared with itself the stored model
// would show no change. A drag from 0 to 12 thus becomes one step back to 0.
bool PALIXAudioProcessor::commitResonatorNoteFine (int position, int note, const palix::ResonatorModel& before)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m))
        return false;
    const int fine = m.notes[(size_t) note].fine;
    rematchShape (m);
    return applyResonatorNotes (position, noteStep (note, "FINE " + palix::formatCents (fine)), m, &before);
}

// Writes the model directly while dragging, with no undo step and no message.
// commitResonatorNoteFine makes the step at the end, so the caller has to keep the model from
// before the first nudge.
void PALIXAudioProcessor::nudgeResonatorNoteFine (int position, int note, int cents)
{
    if (! validPosition (position))
        return;
    const auto stored = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (stored))
        return;
    auto m = stored;
    m.notes[(size_t) note].fine = juce::jlimit (-50, 50, cents);
    if (m.pack() != stored.pack())
        setFxResonatorModel (position, m, true); // raw: the note keeps its index during the drag
}

namespace
{
// Half-decibel steps of a gain in dB, limited to -24..+6 dB.
int halfDecibels (float decibels) { return juce::jlimit (-48, 12, (int) palix::roundHalfAway (2.0 * (double) decibels)); }
} // namespace

bool PALIXAudioProcessor::setResonatorNoteGain (int position, int note, float decibels)
{
    resonatorMessage.clear();
    // A value that is not finite is turned away first, because converting it to an integer in
    // halfDecibels would be undefined.
    if (! validPosition (position) || ! std::isfinite (decibels))
        return false;
    auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m))
        return false;
    // The gain is kept as a count of half decibels: -3.2 dB becomes -6 and is named as -3 dB. The
    // gain shifts no offsets, so the edit skips the span and root checks.
    const int gain = halfDecibels (decibels);
    m.notes[(size_t) note].gain = gain;
    return applyResonatorEdit (position, noteStep (note, "GAIN " + palix::formatDecibels (gain * 0.5)), &m, -1, 0.0f,
                               nullptr);
}

bool PALIXAudioProcessor::commitResonatorNoteGain (int position, int note, const palix::ResonatorModel& before)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    const auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m))
        return false;
    // The step is named after the value the drag left in the model; `before` supplies the state to
    // go back to, as in commitResonatorNoteFine.
    const int gain = m.notes[(size_t) note].gain;
    return applyResonatorEdit (position, noteStep (note, "GAIN " + palix::formatDecibels (gain * 0.5)), &m, -1, 0.0f,
                               &before);
}

void PALIXAudioProcessor::nudgeResonatorNoteGain (int position, int note, float decibels)
{
    if (! validPosition (position) || ! std::isfinite (decibels))
        return;
    const auto stored = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (stored))
        return;
    auto m = stored;
    m.notes[(size_t) note].gain = halfDecibels (decibels);
    // Small movements that round to the same half decibel leave the packed model equal and store
    // nothing.
    if (m.pack() != stored.pack())
        setFxResonatorModel (position, m, false);
}

bool PALIXAudioProcessor::resetResonatorNoteGainFine (int position, int note)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m))
        return false;
    // Both values go back to 0 in one undo step. As the fine tuning may change, the shape is
    // matched again and the edit takes the route through applyResonatorNotes.
    m.notes[(size_t) note].fine = 0;
    m.notes[(size_t) note].gain = 0;
    rematchShape (m);
    return applyResonatorNotes (position, noteStep (note, "RESET GAIN + FINE"), m, nullptr);
}

bool PALIXAudioProcessor::setResonatorNoteSide (int position, int note, int side)
{
    resonatorMessage.clear();
    if (! validPosition (position))
        return false;
    auto m = getFxResonatorModel (position);
    if (note < 0 || note >= usedNotes (m))
        return false;
    // 0 is both sides, 1 left and 2 right, the order sideName uses; other values go to the nearest
    // of these.
    const int s = juce::jlimit (0, 2, side);
    m.notes[(size_t) note].side = s;
    return applyResonatorEdit (position, noteStep (note, juce::String ("SIDE ") + sideName (s)), &m, -1, 0.0f, nullptr);
}
