// The bar's chord and scale tools: CHORD LEARN, the chord readout and its preset steps, the
// SCALE section's chips and steps, the chord, scale and root pickers, and saving USER chords
// and scales by name.
#include "ui/keys/KeyboardBar.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/CallOut.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/keys/TilePicker.h"

#include <algorithm>

namespace varn
{
namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// The cycles the end arrows step through: scale types, and factory chord indexes.
constexpr std::array<int, 12> scaleStepOrder { 0, 1, 2, 3, 9, 10, 4, 5, 6, 7, 8, 11 };
// Sixteen factory chords in the order the arrows and the picker's tiles share; position 2, for
// example, is chord index 5. stepChord() repeats the length as a plain 16, so a longer or shorter
// list must be changed there as well.
constexpr std::array<int, 16> chordStepOrder { 0, 1, 5, 6, 10, 11, 3, 4, 2, 23, 18, 16, 12, 13, 7, 8 };

bool anyInterval (const ChordIntervals& intervals)
{
    // A zero is an empty slot, not a unison, so all zeros means there is no chord.
    for (const int iv : intervals)
        if (iv != 0)
            return true;
    return false;
}

juce::String degreeNames (std::uint16_t mask)
{
    static const char* names[12] = { "R", "b2", "2", "b3", "3", "4", "b5", "5", "b6", "6", "b7", "7" };
    juce::StringArray parts;
    // Bit 0 is the root and bit 11 the major seventh: the mask 0x91 has bits 0, 4 and 7 and gives
    // "R 3 5". Higher bits are ignored and an empty mask gives an empty text.
    for (int i = 0; i < 12; ++i)
        if (((mask >> i) & 1) != 0)
            parts.add (names[i]);
    return parts.joinIntoString (" ");
}

bool sameScaleState (const ScaleState& a, const ScaleState& b)
{
    // refreshScaleChip() returns early on equality, so a field left out here would let the display
    // go stale when that field alone changes.
    return a.on == b.on && a.drop == b.drop && a.mode == b.mode && a.root == b.root && a.type == b.type
           && a.switches == b.switches && a.activeMask == b.activeMask;
}

// Opens a name dialog modally; on SAVE the typed name goes to `save` while the bar still exists.
void runNameDialog (KeyboardBar& bar, juce::AlertWindow* dialog,
                    std::function<void (KeyboardBar&, const juce::String&)> save)
{
    bar.trackDialog (dialog);
    juce::Component::SafePointer<KeyboardBar> safeBar (&bar);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    // The final false leaves the deletion to this callback, which has to read the text field
    // before the dialog goes. The save runs after the deletion, so it can open a message of its
    // own. Result 1 is the SAVE button; anything else drops the text.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeBar, safeDialog, save] (int result)
    {
        juce::String typed;
        if (auto* d = safeDialog.getComponent())
        {
            typed = d->getTextEditorContents ("name");
            delete d;
        }
        if (safeBar != nullptr && result == 1)
            save (*safeBar, typed);
    }), false);
}

juce::AlertWindow* makeNameDialog (juce::Component& owner, const char* title, const char* message, const juce::String& name)
{
    const juce::String text (message);
    // The caller takes over the raw pointer. The field name "name" and the SAVE value 1 are what
    // runNameDialog() looks for, so they have to change together.
    auto* alert = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, &owner);
    styleAlertWindow (*alert, &owner, text);
    alert->addTextEditor ("name", name);
    alert->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return alert;
}

juce::String unusableNameText (const juce::String& typedName)
{
    return "\"" + typedName.trim() + "\" can't be a file name: use letters or numbers.";
}
} // namespace

// ---- chord learn ------------------------------------------------------------------------------
ChordIntervals KeyboardBar::intervalsAboveLowest (const NoteSet& notes)
{
    // Slots that stay unused remain zero. Notes 60, 64 and 67 give 4 and 7; a lone note or an
    // empty set gives no interval at all.
    ChordIntervals out {};
    const int root = lowestNote (notes);
    if (root < 0)
        return out;
    size_t count = 0;
    for (int n = root + 1; n < 128 && count < out.size(); ++n)
    {
        if (! noteSetHas (notes, n))
            continue;
        // The walk goes upwards, so the first note more than two octaves above the lowest ends it:
        // with 60 as the lowest, 84 still counts and 85 does not. When there are more notes than
        // slots, the highest ones are dropped.
        if (n - root > 24)
            break;
        out[count++] = n - root;
    }
    return out;
}

void KeyboardBar::startChordLearn()
{
    chordLearn.learning = true;
    chordLearn.learned = {};
    chordLearn.peak = 0;
    // Presses from before the start are taken here and passed to followAccumulator alone. A note
    // tapped and released earlier is therefore not learned, while one still held comes in through
    // heldSnapshot() in the capture below.
    const auto taken = processor.getMidiInput().takePressedSinceLook();
    followAccumulator = noteSetUnion (followAccumulator, taken);
    learnAccumulator = {};
    captureChordLearn();
    // Esc cancels, so the bar takes the keys while it listens.
    setWantsKeyboardFocus (true);
    // A component that is not on screen cannot take the keyboard focus, so it is asked for only
    // while the bar shows.
    if (isShowing())
        grabKeyboardFocus();
    learnLed.repaint();
    refreshChordReadout();
}

void KeyboardBar::captureChordLearn()
{
    const auto taken = processor.getMidiInput().takePressedSinceLook();
    // The presses taken here go into both accumulators, so that learning does not use up notes the
    // other one collects.
    learnAccumulator = noteSetUnion (learnAccumulator, taken);
    followAccumulator = noteSetUnion (followAccumulator, taken);
    const auto held = processor.getMidiInput().heldSnapshot();
    // The learned set only grows while learning lasts, so the notes need not sound together: C
    // released before E and G are played still gives all three. The accumulator covers notes
    // pressed and released between two captures, which the held snapshot misses.
    chordLearn.learned = noteSetUnion (chordLearn.learned, noteSetUnion (held, learnAccumulator));
    learnAccumulator = {};
    chordLearn.heldCopy = held;
    // The largest number of notes held at once, or pressed between two captures, since learning
    // began.
    chordLearn.peak = juce::jmax (chordLearn.peak, noteSetCount (held), noteSetCount (taken));
}

void KeyboardBar::finishChordLearn (bool commit)
{
    // A second call does nothing, so the callers need not check whether learning has already
    // ended.
    if (! chordLearn.learning)
        return;
    // One last look picks up notes played since the previous capture. On a cancel nothing more is
    // taken.
    if (commit)
        captureChordLearn();
    chordLearn.learning = false;
    setWantsKeyboardFocus (false);
    learnLed.repaint();
    // Fewer than two usable notes give no interval, and then the present chord is left alone
    // instead of being cleared. The learning flag is already off here, so the readout refreshed
    // below shows the chord and not the PLAY prompt.
    if (commit)
        if (const auto intervals = intervalsAboveLowest (chordLearn.learned); anyInterval (intervals))
            applyChord (processor, intervals, "Chord: learn");
    refreshChordReadout();
}

bool KeyboardBar::keyPressed (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    if (chordLearn.learning && key.getKeyCode() == juce::KeyPress::escapeKey && ! m.isShiftDown() && ! m.isCtrlDown()
        && ! m.isAltDown())
    {
        finishChordLearn (false);
        return true;
    }
    // Other keys, and Esc outside learning, are passed on to the parent components.
    return false;
}

// ---- the chord readout and presets ------------------------------------------------------------
void KeyboardBar::refreshChordReadout()
{
    const auto current = readChordIntervals (watched.chord);
    const bool chordOn = chordLed.isOn && chordLed.isOn();
    const bool mono = monoLed.isOn && monoLed.isOn();
    auto& memo = readoutMemo;
    // The memo holds what the text depends on apart from userChords. A new chord list can rename
    // the same intervals, which is why reloadUserChords() has to invalidate it.
    if (memo.valid && memo.intervals == current && memo.chordOn == chordOn && memo.mono == mono
        && memo.learning == chordLearn.learning && memo.learned == chordLearn.learned)
        return;
    memo = { true, current, chordOn, mono, chordLearn.learning, chordLearn.learned };

    if (chordLearn.learning)
        chordReadout.setText (noteSetEmpty (chordLearn.learned)
                                  ? utf8 ("PLAY\xe2\x80\xa6")
                                  : chordDisplayName (intervalsAboveLowest (chordLearn.learned), userChords),
                              true);
    else
        chordReadout.setText (chordDisplayName (current, userChords), chordOn && ! mono);
}

void KeyboardBar::reloadUserChords()
{
    // Only the list and the memo change here; the callers refresh the readout themselves once they
    // are done.
    userChords = loadUserChords();
    readoutMemo.valid = false;
}

void KeyboardBar::applyChordPreset (int presetIndex)
{
    const auto name = chordPresetName (presetIndex, userChords);
    // An empty name means the index has no preset, and then the chord and the remembered preset
    // both stay as they are.
    if (name.isEmpty())
        return;
    applyChord (processor, chordPresetIntervals (presetIndex, userChords), "Chord: " + name);
    lastPresetIndex = presetIndex;
    lastPresetName = name;
}

int KeyboardBar::currentChordPresetIndex (const ChordIntervals& current) const
{
    // The last preset applied wins while it still fits, because two presets may hold the same
    // intervals and matching by notes alone could make the arrows jump back to the other one. The
    // name is compared too, since a reload can put a different chord at the same index. A chord
    // changed by other means falls back to matchChordPreset().
    const int i = lastPresetIndex;
    if (i >= 0 && i < 24 + (int) userChords.size() && anyInterval (current) && chordPresetName (i, userChords) == lastPresetName
        && sameChordIntervals (chordPresetIntervals (i, userChords), current))
        return i;
    return matchChordPreset (current, userChords);
}

void KeyboardBar::stepChord (int direction)
{
    // The folder is read again first, so the positions below count the user chords that exist now.
    reloadUserChords();
    const int p = currentChordPresetIndex (readChordIntervals (processor.parameters));
    const int n = 16 + (int) userChords.size();
    int pos = -1;
    // Preset indexes from 24 up are user chords, which follow the 16 factory positions: index 25
    // is position 17. A factory chord outside the step order, or no match, leaves pos at -1.
    if (p >= 24)
        pos = 16 + (p - 24);
    else if (const auto* it = std::find (chordStepOrder.begin(), chordStepOrder.end(), p); it != chordStepOrder.end())
        pos = (int) (it - chordStepOrder.begin());
    // From an unlisted chord, forward starts at the first position and back at the last. Otherwise
    // the step wraps, and adding n before the second % keeps it from going negative: with n = 18,
    // back from 0 gives 17, and forward from 17 gives 0.
    const int next = pos < 0 ? (direction < 1 ? n - 1 : 0) : ((pos + direction) % n + n) % n;
    if (next >= 0 && next < n)
        applyChordPreset (next < 16 ? chordStepOrder[(size_t) next] : 24 + next - 16);
    refreshChordReadout();
}

juce::String KeyboardBar::chordReadoutTooltip() const
{
    return "CHORD" + tipSeparator() + "the notes each played key adds, in semitones above it ("
           + chordIntervalsText (readChordIntervals (processor.parameters))
           + utf8 (") \xc2\xb7 click = VARN / USER chord presets, SAVE CHORD\xe2\x80\xa6, DELETE, CLEAR \xc2\xb7 the end arrows = previous / next");
}

// ---- saving chords ----------------------------------------------------------------------------
juce::AlertWindow* KeyboardBar::makeSaveChordDialog (const juce::String& proposedName)
{
    return makeNameDialog (*this, "Save chord", "Name for this chord (USER list; the same name replaces it):", proposedName);
}

void KeyboardBar::showSaveChordDialog()
{
    const int idx = currentChordPresetIndex (readChordIntervals (processor.parameters));
    // A user chord offers its own name, so SAVE replaces it. A factory chord or an unmatched one
    // gets a fresh name.
    const auto name = idx < 24 ? nextChordName (userChords) : chordPresetName (idx, userChords);
    runNameDialog (*this, makeSaveChordDialog (name),
                   [] (KeyboardBar& bar, const juce::String& typed) { bar.saveChordAs (typed); });
}

juce::String KeyboardBar::chordSaveFailure (const juce::String& typedName, const ChordIntervals& intervals)
{
    // saveUserChord() reports just a bool, so the reason is worked out afterwards: first the name,
    // then the missing chord, and what is left is put down to writing the file.
    if (safeFileName (typedName).isEmpty())
        return unusableNameText (typedName);
    if (! anyInterval (intervals))
        return "There is no chord to save.";
    return "Couldn't write to " + outsidenames::markControls (chordsFolder().getFullPathName()) + ".";
}

void KeyboardBar::saveChordAs (const juce::String& typedName)
{
    reloadUserChords();
    // Read now and not when the dialog opened, so a change made in between, by automation for
    // instance, is what gets saved.
    const auto intervals = readChordIntervals (processor.parameters);
    const bool ok = saveUserChord (typedName, intervals, userChords);
    reloadUserChords();
    refreshChordReadout();
    if (! ok)
        showMessage ("Chord not saved", chordSaveFailure (typedName, intervals));
}

void KeyboardBar::showMessage (const juce::String& title, const juce::String& text)
{
    auto* alert = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*alert, this, text);
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    trackDialog (alert);
    // This returns at once and the window deletes itself when dismissed, unlike the name dialogs,
    // whose callback still needs their text.
    alert->enterModalState (true, nullptr, true);
}

// ---- the scale section ------------------------------------------------------------------------
void KeyboardBar::refreshScaleChip()
{
    const auto s = readScaleState (watched.scale);
    if (scaleViewValid && sameScaleState (s, scaleView))
        return;
    // Compared with the old view, so this must come before scaleView is replaced below. While the
    // scale is off, a new type or root does not show on the keys; only switching it on or off, or
    // a new mask or root while it is on, repaints them.
    const bool keysNeedRepaint = ! (scaleViewValid && s.on == scaleView.on
                                    && (! s.on || (s.activeMask == scaleView.activeMask && s.root == scaleView.root)));
    const bool ledNeedsRepaint = ! scaleViewValid || s.on != scaleView.on;
    scaleView = s;
    scaleViewValid = true;
    // Copied even when no repaint is asked for, so that the next paint, whatever causes it, uses
    // the current scale.
    keys.scaleView = s;
    if (keysNeedRepaint)
        keys.repaint();
    if (ledNeedsRepaint)
        scaleLed.repaint();
    rootChip.setText (noteNameOf (s.root), s.on);
    if (scaleModeIcon.mode != s.mode || scaleModeIcon.lit != s.on)
    {
        scaleModeIcon.mode = s.mode;
        scaleModeIcon.lit = s.on;
        scaleModeIcon.repaint();
    }
    scaleChip.setText (scaleDisplayName (s, userScales, currentUserScaleName), s.on);
}

void KeyboardBar::reloadUserScales()
{
    userScales = loadUserScales();
    // The chip's name also depends on userScales, which the state comparison does not see; without
    // this the refresh would return early and keep an old name.
    scaleViewValid = false;
    refreshScaleChip();
}

void KeyboardBar::applyScalePick (bool isRootPicker, int id)
{
    // Ids as the scale picker sends them: type + 1 for the built-in scales, 101 to save, 1000 + n
    // to use user scale n and 2000 + n to delete it. The count is checked because the list may
    // have shrunk since the picker was built.
    if (! isRootPicker)
    {
        const int count = (int) userScales.size();
        if (id == 101)
        {
            showSaveScaleDialog();
            return;
        }
        if (id >= 1000 && id < 1000 + count)
        {
            const auto& scale = userScales[(size_t) (id - 1000)];
            currentUserScaleName = scale.name;
            applyUserScale (processor, scale.mask, "Scale: " + scale.name);
            // Another user scale with the same mask can leave the state unchanged although the
            // name is new, so the refresh is forced.
            scaleViewValid = false;
            refreshScaleChip();
            return;
        }
        if (id >= 2000 && id < 2000 + count)
        {
            userScales[(size_t) (id - 2000)].file.deleteFile(); // a file that will not go is left
            reloadUserScales();
            return;
        }
    }
    auto* attachment = isRootPicker ? scaleRootAttachment.get() : scaleTypeAttachment.get();
    // Ids start at 1 and the parameter's choices at 0: scale id 10 sets type 9. A stale user id
    // fails the range test and changes nothing.
    if (attachment != nullptr && id >= 1 && id <= (isRootPicker ? 12 : 15))
    {
        attachment->setValueAsCompleteGesture ((float) (id - 1));
        refreshScaleChip();
    }
}

void KeyboardBar::stepScale (int direction)
{
    // The reload also refreshes scaleView, so the matching below works on the current scale and
    // the current list.
    reloadUserScales();
    const int n = 12 + (int) userScales.size();
    const int u = matchUserScale (scaleView, userScales, currentUserScaleName);
    int pos = -1;
    // User scales are tried first and take the positions from 12 up. Built-in type 3 is position
    // 3, so a step forward reaches position 4, which is type 9 and goes out as id 10. A type
    // missing from the step order leaves pos at -1.
    if (u >= 0)
        pos = 12 + u;
    else if (const auto* it = std::find (scaleStepOrder.begin(), scaleStepOrder.end(), scaleView.type); it != scaleStepOrder.end())
        pos = (int) (it - scaleStepOrder.begin());
    const int dir = direction < 0 ? -1 : 1;
    const int next = pos < 0 ? (dir < 0 ? n - 1 : 0) : ((pos + dir) % n + n) % n;
    if (next < 12)
        applyScalePick (false, scaleStepOrder[(size_t) next] + 1);
    else
        applyScalePick (false, 1000 + next - 12);
}

int KeyboardBar::stepScaleRoot (int direction)
{
    auto* rootParameter = parameter ("scale.root");
    if (rootParameter == nullptr)
        return -1;
    const auto& range = rootParameter->getNormalisableRange();
    const float plainRoot = range.snapToLegalValue (rootParameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, rootParameter->getValue())));
    const int root = juce::jlimit (0, 11, juce::roundToInt (plainRoot));
    // Adding 11 is one step down without a negative remainder: root 0 goes to 11, and upwards 11
    // goes to 0.
    const int next = direction < 0 ? (root + 11) % 12 : (root + 1) % 12;

    auto& tree = processor.parameters;
    // copyState() is called for its side effect, which is to write pending parameter values into
    // the state tree. This first call puts earlier changes there before the named step opens; the
    // second puts the new root there before the step is closed, so that later edits do not join
    // it.
    tree.copyState();
    processor.undoManager.beginNamedTransaction ("SCALE KEY: " + noteNameOf (next));
    setInGesture (rootParameter, rootParameter->convertTo0to1 ((float) next));
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
    refreshScaleChip();
    return next;
}

juce::String KeyboardBar::scaleModeTooltip() const
{
    const int mode = juce::jlimit (0, 2, scaleView.mode);
    juce::String modeName;
    // The name comes from the parameter's own choice list; if the parameter is missing or of
    // another kind, the title goes without a mode name.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter ("scale.mode")))
        modeName = choice->choices[juce::jlimit (0, choice->choices.size() - 1, scaleView.mode)].toUpperCase();
    const char* text = mode == 0 ? "SNAP moves a note outside the scale to the nearest scale note"
                                 : (mode == 1 ? "DROP mutes a note outside the scale" : "SHADE only shows what the scale leaves out: every note plays");
    return joinWithTipSeparator ("SCALE MODE: " + modeName,
                                 juce::String (text) + utf8 (" \xc2\xb7 click = SNAP \xe2\x86\x92 DROP \xe2\x86\x92 SHADE \xe2\x86\x92 SNAP"));
}

// ---- saving scales ----------------------------------------------------------------------------
juce::AlertWindow* KeyboardBar::makeSaveScaleDialog (const juce::String& proposedName)
{
    return makeNameDialog (*this, "Save scale", "Name for this scale (USER list; the same name replaces it):", proposedName);
}

void KeyboardBar::showSaveScaleDialog()
{
    const int u = matchUserScale (scaleView, userScales, currentUserScaleName);
    const auto name = u < 0 ? nextScaleName (userScales) : userScales[(size_t) u].name;
    runNameDialog (*this, makeSaveScaleDialog (name),
                   [] (KeyboardBar& bar, const juce::String& typed) { bar.saveScaleAs (typed); });
}

juce::String KeyboardBar::scaleSaveFailure (const juce::String& typedName)
{
    if (safeFileName (typedName).isEmpty())
        return unusableNameText (typedName);
    return "Couldn't write to " + outsidenames::markControls (scalesFolder().getFullPathName()) + ".";
}

void KeyboardBar::saveScaleAs (const juce::String& typedName)
{
    reloadUserScales();
    // The mask actually in use is saved, taken fresh from the parameters and not from the
    // displayed copy.
    const auto mask = readScaleState (processor.parameters).activeMask;
    if (saveUserScale (typedName, mask, userScales))
    {
        // Set before the reload, which redraws the chip and looks for this name among the user
        // scales. After a failed save the earlier name stays in place.
        currentUserScaleName = typedName.trim();
        reloadUserScales();
        return;
    }
    reloadUserScales();
    showMessage ("Scale not saved", scaleSaveFailure (typedName));
}

// ---- pickers ----------------------------------------------------------------------------------
juce::CallOutBox* KeyboardBar::openCallOutOf (std::unique_ptr<juce::Component> popup, juce::Component& anchor,
                                              juce::Rectangle<int> area, juce::Component* watchedComponent)
{
    return showCallOutInEditor (std::move (popup), anchor, area, watchedComponent, this);
}

void KeyboardBar::showPicker (std::unique_ptr<juce::Component> picker, juce::Component& anchor, juce::Rectangle<int> area)
{
    if (picker == nullptr)
        return;
    // An empty area would give the call-out nothing to point at, so the whole anchor stands in for
    // it.
    if (area.getWidth() < 1 || area.getHeight() < 1)
        area = anchor.getLocalBounds();
    // Taken before the move below, after which picker is null and could not be reached for the
    // focus.
    juce::Component::SafePointer<juce::Component> safePicker (picker.get());
    auto* box = openCallOutOf (std::move (picker), anchor, area, nullptr);
    if (box == nullptr)
        return;
    openCallOut = box;
    // The focus is asked for in a later message, once the call-out has had time to show. The
    // picker may have been closed by then, hence the test.
    juce::MessageManager::callAsync ([safePicker]
    {
        if (safePicker != nullptr && safePicker->isShowing())
            safePicker->grabKeyboardFocus();
    });
}

std::unique_ptr<juce::Component> KeyboardBar::makeChordPicker()
{
    const auto cur = readChordIntervals (processor.parameters);
    const int sel = currentChordPresetIndex (cur);
    const auto glyphFor = [] (ChordIntervals intervals)
    {
        // The intervals are captured by value because the tiles are painted long after this
        // function has returned.
        return [intervals] (juce::Graphics& g, juce::Rectangle<float> area)
        {
            paintChordGlyph (g, { area.getX() + 5.0f, area.getY(), juce::jmax (area.getWidth() - 10.0f, 0.0f), area.getHeight() }, intervals);
        };
    };

    TilePicker::Section factory { "VARN", {}, {} };
    for (const int index : chordStepOrder)
    {
        const auto& chord = factoryChords[(size_t) index];
        // The id is the chord's index plus one, since applyChordPick() ignores 0. The last field
        // is the id sent for a deletion; 0 stands for none on factory tiles.
        factory.tiles.push_back ({ index + 1, chord.name,
                                   juce::String (chord.name) + tipSeparator() + "plays " + chordIntervalsText (chord.intervals) + " above each key",
                                   glyphFor (chord.intervals), true, index == sel, 0 });
    }
    TilePicker::Section user { "USER", {}, utf8 ("NONE SAVED YET \xc2\xb7 SAVE CHORD\xe2\x80\xa6 KEEPS THE CURRENT ONE") };
    for (size_t n = 0; n < userChords.size(); ++n)
    {
        const auto& chord = userChords[n];
        user.tiles.push_back ({ 1000 + (int) n, chord.name,
                                outsidenames::markControls (chord.name) + tipSeparator() + "your chord: " + chordIntervalsText (chord.intervals) + " above each key (X deletes it)",
                                glyphFor (chord.intervals), true, 24 + (int) n == sel, 2000 + (int) n });
    }
    const bool any = anyInterval (cur);
    // SAVE CHORD and CLEAR both depend on there being a chord, so they share one flag.
    std::vector<TilePicker::FooterButton> footer { { 101, utf8 ("SAVE CHORD\xe2\x80\xa6"), any }, { 100, "CLEAR", any } };
    juce::Component::SafePointer<KeyboardBar> safe (this);
    return std::make_unique<TilePicker> ("CHORD", std::vector<TilePicker::Section> { std::move (factory), std::move (user) },
                                         std::move (footer), 4, 98, 34, [safe] (int id)
                                         {
                                             if (safe != nullptr)
                                                 safe->applyChordPick (id);
                                         });
}

void KeyboardBar::applyChordPick (int id)
{
    if (id <= 0)
        return;
    // Counted at the time of the click, because the list may have been reloaded while the picker
    // was open; an id past its end does nothing. Ids 1 to 24 become presets 0 to 23, and 1000 + n
    // becomes 24 + n, so 1003 gives 1003 - 976 = 27.
    const int count = (int) userChords.size();
    if (id == 100)
        applyChord (processor, ChordIntervals {}, "Chord: clear");
    else if (id == 101)
        showSaveChordDialog();
    else if (id >= 1 && id <= 24)
        applyChordPreset (id - 1);
    else if (id >= 1000 && id < 1000 + count)
        applyChordPreset (id - 976);
    else if (id >= 2000 && id < 2000 + count)
    {
        userChords[(size_t) (id - 2000)].file.deleteFile();
        // The list is read again from the folder and not edited in place, so a chord whose file
        // could not be deleted stays listed.
        reloadUserChords();
    }
    refreshChordReadout();
}

std::unique_ptr<juce::Component> KeyboardBar::makeScalePicker()
{
    const auto& state = scaleView;
    // A matching user scale takes the selection. The built-in tiles test u < 0 for that reason,
    // otherwise the underlying type would be marked along with it.
    const int u = matchUserScale (state, userScales, currentUserScaleName);
    const auto glyphFor = [] (std::uint16_t mask)
    {
        return [mask] (juce::Graphics& g, juce::Rectangle<float> area)
        {
            paintScaleGlyph (g, { area.getX() + 7.0f, area.getY(), juce::jmax (area.getWidth() - 14.0f, 0.0f), area.getHeight() }, mask);
        };
    };
    TilePicker::Section types { "SCALE", {}, {} };
    for (const int type : scaleStepOrder)
    {
        const juce::String name = palix::scaleTypeNames[type];
        const auto mask = scaleTypeMasks[(size_t) type];
        types.tiles.push_back ({ type + 1, name,
                                 name + tipSeparator() + "degrees " + degreeNames (mask) + " from the root (" + noteNameOf (state.root)
                                     + " now): the dots show them in one octave, the bar is the root",
                                 glyphFor (mask), true, type == state.type && u < 0, 0 });
    }
    TilePicker::Section user { "USER", {}, utf8 ("NONE SAVED YET \xc2\xb7 SAVE SCALE\xe2\x80\xa6 KEEPS THE CURRENT ONE") };
    for (size_t n = 0; n < userScales.size(); ++n)
    {
        const auto& scale = userScales[n];
        user.tiles.push_back ({ 1000 + (int) n, scale.name,
                                outsidenames::markControls (scale.name) + tipSeparator() + "your scale: degrees " + degreeNames (scale.mask) + " (X deletes it)",
                                glyphFor (scale.mask), true, (int) n == u, 2000 + (int) n });
    }
    // Saving needs at least one of the 12 degrees. The second entry is a hint and not an action:
    // its id of -1 is turned away by the id > 0 test in the callback.
    std::vector<TilePicker::FooterButton> footer { { 101, utf8 ("SAVE SCALE\xe2\x80\xa6"), (state.activeMask & 0x0fff) != 0 },
                                                   { -1, "ALT-CLICK A KEY = EDIT THE SCALE", false } };
    juce::Component::SafePointer<KeyboardBar> safe (this);
    return std::make_unique<TilePicker> ("SCALE", std::vector<TilePicker::Section> { std::move (types), std::move (user) },
                                         std::move (footer), 4, 98, 34, [safe] (int id)
                                         {
                                             if (safe != nullptr && id > 0)
                                                 safe->applyScalePick (false, id);
                                         });
}

std::unique_ptr<juce::Component> KeyboardBar::makeRootPicker()
{
    juce::Component::SafePointer<KeyboardBar> safe (this);
    return std::make_unique<KeyPicker> ("ROOT", scaleView.root, [safe] (int note)
    {
        // The key picker sends the note itself, 0 to 11, and not the one-based ids of
        // applyScalePick(), so it sets the attachment directly. The bar and the attachment are
        // both checked at the click, as either may have gone since the picker opened.
        if (safe == nullptr || note < 0 || note > 11 || safe->scaleRootAttachment == nullptr)
            return;
        safe->scaleRootAttachment->setValueAsCompleteGesture ((float) note);
        safe->refreshScaleChip();
    });
}
} // namespace varn
