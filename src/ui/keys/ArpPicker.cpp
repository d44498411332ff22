/*
 * Draws and runs the arpeggiator picker: a grid of mode tiles, a LEARN tile, six user slots, four
 * knobs and three switches, plus a compact one-knob selector. ArpPicker works from a snapshot:
 * readSettings collects parameters and runner state, rebuildPreviews turns them into cached note
 * layouts and the selected tile, and paint draws from those caches. Its poll compares a fresh
 * snapshot with the stored one and repaints as little as it can. Clicks and keys meet in
 * activateTile, which changes the processor with an undo name or calls onLearn. User tiles index
 * the loaded pattern list, so the two must be rebuilt together.
 */
#include "ui/keys/ArpPicker.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/SyncDivisions.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/DrawKit.h"
#include "ui/base/OutsideNames.h"
#include "ui/keys/ParameterSteps.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace
{
const juce::Colour dimInk { 0xffa59e98 };
const juce::Colour captionInk { 0xffc3bdb8 };

// Needed for literals holding bytes above 127, such as the middle dot "\xc2\xb7": a juce::String
// built straight from a char pointer expects plain ASCII.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Rounds before clamping, so 6.6 reads as 7. The results serve as array indexes, which is why
// callers pass the exact index range of their table.
int roundedClamped (const PALIXAudioProcessor& p, const char* id, int lo, int hi)
{
    return juce::jlimit (lo, hi, (int) std::lround (readRawParameter (p.parameters, id)));
}

bool switchOn (const PALIXAudioProcessor& p, const char* id) { return readRawParameter (p.parameters, id) > 0.5f; }

// Zero or less counts as one octave and anything above 4 as four, so the drawing code gets a value
// from 1 to 4.
int arpOctavesOf (const PALIXAudioProcessor& p)
{
    const int o = (int) std::lround (readRawParameter (p.parameters, "arp.octaves"));
    return o <= 0 ? 1 : juce::jmin (o, 4);
}

// How many notes the previews assume. With the arp off or no key held they show a four-note chord
// instead of nothing; otherwise they follow the held count, up to 16.
int heldNoteCount (const PALIXAudioProcessor& p, bool on)
{
    const int held = p.arpRunner.heldCount.load (std::memory_order_relaxed);
    return on && held > 0 ? juce::jmin (held, 16) : 4;
}

// Text drawn in black one pixel higher, then in the colour.
void embossed (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour colour,
               const juce::Font& font)
{
    drawEmbossedText (g, text, r, juce::Justification::centredLeft, colour, font);
}

// Indexed by mode number, so the order must follow the mode numbering. A shorter list would still
// compile and leave null pointers at its end.
const char* const modeDescriptions[numArpModes] = {
    "low to high", "high to low", "up then back down", "down then back up", "up then down, repeating the ends",
    "down then up, repeating the ends", "outside in, alternating lowest and highest", "inside out from the middle",
    "in then back out", "the top note between every other note, rising", "the top note between every other note, up and down",
    "the lowest note between every other note, rising", "the lowest note between every other note, up and down",
    "the order the keys were pressed", "every held note together on each step", "a random held note each step",
    "random with no repeat until every note has played", "one random order, then repeated",
};

// This order is shared: knobCaptions, the picker's knobs, the value texts in ArpPicker::paint,
// ArpKnobSel's index and the processor's arpModulationView are all addressed by the same position.
// Reordering one means reordering the others.
constexpr std::array<const char*, 4> knobIds { "arp.rate", "arp.octaves", "arp.gate", "arp.swing" };
constexpr std::array<const char*, 4> knobCaptions { "RATE", "OCTAVES", "GATE", "SWING" };
} // namespace

// Gives an empty text for a mode outside the table, the user mode included if it lies past the
// plain modes; arpModeName clamps instead.
juce::String arpModeDescription (int mode)
{
    return mode >= 0 && mode < numArpModes ? juce::String (modeDescriptions[mode]) : juce::String();
}

juce::String arpModeName (int mode)
{
    return palix::arpModeNames[juce::jlimit (0, palix::arpModeNames.size() - 1, mode)];
}

// Picks a mode and switches the arp on as one named undo step. Nothing is written, and no undo
// step made, when both parameters already hold their targets.
void setArpModeOn (PALIXAudioProcessor& processor, int mode, const juce::String& undoName)
{
    auto& tree = processor.parameters;
    auto* modeParameter = tree.getParameter ("arp.mode");
    auto* onParameter = tree.getParameter ("arp.on");
    // Snaps to a legal value before normalising, so the exact comparison with getValue below is
    // like for like. A missing parameter gives 0, which goes unused because its change flag is
    // then false.
    const auto target = [] (juce::RangedAudioParameter* p, float plain)
    {
        return p != nullptr ? p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain)) : 0.0f;
    };
    const float modeTarget = target (modeParameter, (float) mode), onTarget = target (onParameter, 1.0f);
    const bool modeChanges = modeParameter != nullptr && ! juce::exactlyEqual (modeParameter->getValue(), modeTarget);
    const bool onChanges = onParameter != nullptr && ! juce::exactlyEqual (onParameter->getValue(), onTarget);
    if (! modeChanges && ! onChanges)
        return;
    // Called for its side effect: copyState first flushes pending parameter values into the state
    // tree. Edits made before this click are thereby written before the named transaction opens
    // and do not become part of it.
    tree.copyState();
    processor.undoManager.beginNamedTransaction (undoName);
    // The mode goes first, so the arp is not switched on while still set to the old mode. Each
    // parameter gets its own gesture, and one that already has its value is left alone.
    for (auto [p, v, changes] : { std::tuple { modeParameter, modeTarget, modeChanges }, std::tuple { onParameter, onTarget, onChanges } })
        if (changes)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (v);
            p->endChangeGesture();
        }
    // Flushes the two new values into the tree while the named transaction is still open. Without
    // this they could be written later, after the unnamed transaction below has begun, and undo
    // would miss them.
    tree.copyState();
    processor.nameParameterUndoStep();
    processor.undoManager.beginUnnamedTransaction();
}

// Lays out 4 beats, one bar of 4/4. drawArpPreview relies on that length when it scales times by
// 0.25, so the two must change together.
void layoutArpPreview (palix::arp::PreviewLayout& out, int mode, int rate, int octaves, float gate, float swing,
                       const palix::arp::Pattern& pattern, int noteCount)
{
    palix::arp::layoutPreview (mode, rate, octaves, gate, swing, pattern, out, 4.0, noteCount);
}

// Draws a layout as small bars, time running left to right and pitch upwards from note 60.
// playStep is the index of the step to highlight, and -1 highlights none.
void drawArpPreview (juce::Graphics& g, juce::Rectangle<float> r, const palix::arp::PreviewLayout& layout, int octaves,
                     int playStep, bool selected)
{
    const int o = juce::jlimit (1, 4, octaves);
    g.setColour (juce::Colour (0x0bffecd6));
    for (int i = 1; i <= 3; ++i)
        g.fillRect (juce::Rectangle<float> (std::floor (r.getX() + (float) i * r.getWidth() / 4.0f), r.getY(), 1.0f, r.getHeight()));

    // Top note of a stacked chord with n notes, repeating an octave higher every four. For n = 4
    // it is 71; for n = 5 the index wraps to 0 and gives 60 + 12 = 72.
    static constexpr int chordTops[4] = { 60, 64, 67, 71 };
    const int n = juce::jmax (1, layout.noteCount);
    const int top = chordTops[(n - 1) % 4] + 12 * ((n - 1) / 4);
    // Semitones between the bottom and top of the drawing. Four notes over one octave give 71 + 12
    // - 72 = 11, and over two octaves 23. Chords of fewer than four notes use the same scale as
    // four, so the picture does not jump while keys are added.
    const float span = (float) juce::jmax (1, juce::jmax (71, top) + 12 * o - 72);
    // Keeps 2 pixels free at both ends: note 60 lands 2 above the bottom edge, and the note at the
    // full span 2 below the top edge.
    const auto yOf = [&] (int note) { return std::floor (r.getY() + r.getHeight() - 2.0f - (float) (note - 60) / span * (r.getHeight() - 4.0f)); };

    g.setColour (juce::Colour (0x09ffecd6));
    // A faint line at each octave boundary inside the range, so one octave draws none and four
    // draw three.
    for (int i = 1; i < o; ++i)
        g.fillRect (juce::Rectangle<float> (r.getX(), yOf (60 + 12 * i), r.getWidth(), 1.0f));

    const juce::Colour noteColour = selected ? juce::Colour (0xffff7121) : accent;
    for (int i = 0; i < juce::jmin (layout.shown, palix::arp::PreviewLayout::maxShown); ++i)
    {
        const auto& step = layout.steps[i];
        if (step.pitchCount <= 0)
            continue;
        // Start and length are in beats, and 0.25 turns them into a share of the four-beat width:
        // a step at beat 2 starts in the middle.
        const float x = std::floor ((float) step.start * 0.25f * r.getWidth() + r.getX());
        // Taking off 0.6 leaves a gap between neighbouring steps. The 1.6 floor followed by ceil
        // keeps even the shortest note 2 pixels wide.
        const float w = std::ceil (juce::jmax (1.6f, (float) step.length * 0.25f * r.getWidth() - 0.6f));
        const bool playing = i == playStep;
        g.setColour (playing ? juce::Colour (0xfff2f0ee) : noteColour);
        for (int k = 0; k < juce::jmin (step.pitchCount, 4); ++k)
            g.fillRect (juce::Rectangle<float> (x, yOf (step.pitches[k]) - 1.0f, w, playing ? 3.0f : 2.4f));
    }
}

// ---- settings snapshot ------------------------------------------------------------------------
bool ArpPicker::Settings::operator== (const Settings& o) const
{
    // poll returns early when this says equal, so a field added to Settings must be compared here
    // too, or its changes will not reach the screen.
    return mode == o.mode && rate == o.rate && octaves == o.octaves && playStep == o.playStep && learnCount == o.learnCount
           && noteCount == o.noteCount && juce::exactlyEqual (gate, o.gate) && juce::exactlyEqual (swing, o.swing) && on == o.on
           && latch == o.latch && retrigger == o.retrigger && syncBar == o.syncBar && learnState == o.learnState
           && palix::arp::patternEquals (pattern, o.pattern) && patternName == o.patternName;
}

// Takes one snapshot of everything the picker shows. It changes nothing, but the play step is
// checked against the previews of the last rebuildPreviews, so that step can lag behind a settings
// change until the next read.
ArpPicker::Settings ArpPicker::readSettings() const
{
    Settings s;
    const auto& p = processor;
    s.mode = roundedClamped (p, "arp.mode", 0, 18);
    s.rate = roundedClamped (p, "arp.rate", 0, 41);
    s.octaves = arpOctavesOf (p);
    s.gate = readRawParameter (p.parameters, "arp.gate");
    s.swing = readRawParameter (p.parameters, "arp.swing");
    s.on = switchOn (p, "arp.on");
    s.latch = switchOn (p, "arp.latch");
    s.retrigger = switchOn (p, "arp.retrig");
    s.syncBar = switchOn (p, "arp.syncBar");
    s.learnState = processor.getArpLearnState();
    // Outside learn state 1 the count is held at 0, so a count left over from an earlier take
    // cannot make two snapshots differ.
    s.learnCount = s.learnState == 1 ? processor.getArpLearnCount() : 0;
    s.noteCount = heldNoteCount (p, s.on);
    s.pattern = processor.getArpPattern();
    s.patternName = processor.getArpPatternName();

    const int step = processor.arpRunner.lastStepIndex.load (std::memory_order_relaxed);
    const bool running = processor.arpRunner.running.load (std::memory_order_relaxed) != 0;
    // Modes 15 to 17 are the random ones: their drawn order need not be what is sounding, so no
    // step is highlighted for them.
    if (s.on && running && (s.mode <= 14 || s.mode == arpUserMode))
    {
        // A step index beyond the drawn steps leaves playStep at its default. This happens when
        // the runner's step count is longer than what fits in the drawn bar.
        const auto& preview = s.mode == arpUserMode ? currentPreview : modePreviews[(size_t) s.mode];
        if (step >= 0 && step < preview.shown)
            s.playStep = step;
    }
    return s;
}

// ---- the picker -------------------------------------------------------------------------------
ArpPicker::ArpPicker (PALIXAudioProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        knobs[k] = std::make_unique<VarnKnobCell> (processor.parameters, knobIds[k], knobCaptions[k]);
        auto& cell = *knobs[k];
        cell.showCaption = true;
        cell.captionHeight = 8.0f;
        cell.captionGap = 17.0f;
        auto& knob = cell.getKnob();
        // The cell has already installed its own handler, so it is kept and called first;
        // replacing it outright would drop whatever the knob does on a change.
        auto own = knob.onValueChange;
        // The handler may outlive the picker or run while its own call closes it, so the picker is
        // checked again after own() returns.
        juce::Component::SafePointer<ArpPicker> safe (this);
        knob.onValueChange = [own, safe]
        {
            if (own)
                own();
            if (safe == nullptr)
                return;
            // Reads back through the parameters instead of using the knob's value, so the tiles
            // follow a drag at once without waiting for poll. Storing the snapshot also keeps poll
            // from seeing the same change again.
            const auto fresh = safe->readSettings();
            const bool changed = fresh != safe->settings;
            safe->settings = fresh;
            safe->rebuildPreviews();
            if (changed)
                safe->repaint();
        };
        cell.setTooltip (tooltipForParameter (knobIds[k], &processor.parameters));
        addAndMakeVisible (cell);
    }
    rows[0] = std::make_unique<LedRow> (processor, "arp.latch", "LATCH");
    rows[1] = std::make_unique<LedRow> (processor, "arp.retrig", "RETRIGGER");
    rows[2] = std::make_unique<LedRow> (processor, "arp.syncBar", "SYNC TO BAR");
    for (auto& row : rows)
        addAndMakeVisible (*row);

    // The order matters: the previews need the patterns and the settings, and layoutTiles needs
    // the knobs and rows created above. The first rebuild finds no tiles to select; layoutTiles
    // ends with another one that sets the selection.
    userPatterns = loadArpPatterns();
    settings = readSettings();
    rebuildPreviews();
    layoutTiles();
}

ArpPicker::~ArpPicker()
{
    onLearn = nullptr;
    onRename = nullptr;
}

// Places everything at fixed pixel positions and recreates the tile list. Tile kinds are 0 for a
// mode, 1 for LEARN, 2 for a filled user slot and 3 for an empty one; index is the mode or the
// slot number.
void ArpPicker::layoutTiles()
{
    tiles.clear();
    // Six tiles to a row: mode 7 falls in column 1 of row 1, at x = 10 + 96 = 106 and y = 36 + 62
    // = 98.
    for (int i = 0; i < numArpModes; ++i)
        tiles.push_back ({ { 10 + 96 * (i % 6), 36 + 62 * (i / 6), 92, 58 }, 0, i });
    tiles.push_back ({ { 10, 236, 78, 58 }, 1, 0 });
    // Widths of 78 and 79 keep every gap at 4 pixels while the last slot ends at 504 + 78 = 582,
    // flush with the right edge of the mode grid.
    static constexpr int slotX[6] = { 92, 175, 257, 339, 421, 504 };
    static constexpr int slotW[6] = { 79, 78, 78, 78, 79, 78 };
    for (int k = 0; k < 6; ++k)
        tiles.push_back ({ { slotX[k], 236, slotW[k], 58 }, k < (int) userPatterns.size() ? 2 : 3, k });
    for (int k = 0; k < 4; ++k)
    {
        knobs[(size_t) k]->setBounds (16 + 70 * k, 314, 56, 70);
        knobs[(size_t) k]->getKnob().setBounds (9, 1, 38, 38);
    }
    rows[0]->setBounds (316, 322, 120, 16);
    rows[1]->setBounds (316, 344, 120, 16);
    rows[2]->setBounds (316, 366, 120, 16);
    setSize (592, 394);
    // selectedTile is an index into the tiles just replaced, and userPreviews must match the
    // pattern list, so both are worked out again here.
    rebuildPreviews();
}

// Recomputes all cached layouts and the selected tile from settings, userPatterns and tiles. It
// must run after any of those three changes and before the next paint.
void ArpPicker::rebuildPreviews()
{
    const float gate = juce::jlimit (0.05f, 1.0f, settings.gate);
    const palix::arp::Pattern empty {};
    for (int m = 0; m < numArpModes; ++m)
        layoutArpPreview (modePreviews[(size_t) m], m, settings.rate, settings.octaves, gate, settings.swing, empty, settings.noteCount);
    userPreviews.assign (userPatterns.size(), {});
    for (size_t k = 0; k < userPatterns.size(); ++k)
        layoutArpPreview (userPreviews[k], arpUserMode, settings.rate, settings.octaves, gate, settings.swing,
                          userPatterns[k].pattern, settings.noteCount);
    // Laid out from the processor's own pattern, which need not be in the library, for example
    // when its file has been deleted. readSettings checks the play step of the user mode against
    // this layout.
    layoutArpPreview (currentPreview, arpUserMode, settings.rate, settings.octaves, gate, settings.swing, settings.pattern,
                      settings.noteCount);

    // User slots are matched by their steps, not by name. If two slots hold equal patterns the
    // later one wins, and a pattern found in no slot leaves -1.
    selectedTile = -1;
    for (size_t t = 0; t < tiles.size(); ++t)
    {
        const auto& tile = tiles[t];
        if (tile.kind == 0 && tile.index == settings.mode)
            selectedTile = (int) t;
        else if (settings.mode == arpUserMode && tile.kind == 2
                 && palix::arp::patternEquals (userPatterns[(size_t) tile.index].pattern, settings.pattern))
            selectedTile = (int) t;
    }
}

// Called after the picker itself has changed the processor, so the result shows at once and the
// next poll finds nothing new.
void ArpPicker::storeFreshSettings()
{
    settings = readSettings();
    rebuildPreviews();
    repaint();
}

// To be called after any change to the pattern folder. The tiles must be laid out again straight
// after the list is replaced, because a kind 2 tile is painted by indexing userPatterns. hoverTile
// stays in range since the number of tiles is fixed.
void ArpPicker::reloadUserPatterns()
{
    userPatterns = loadArpPatterns();
    layoutTiles();
    storeFreshSettings();
}

// Meant to be called repeatedly. An unchanged snapshot costs no repaint; otherwise the repaint
// grows with what changed, from a single row or tile up to the whole picker.
void ArpPicker::poll()
{
    const auto fresh = readSettings();
    if (fresh == settings)
        return;
    if (fresh.latch != settings.latch)
        rows[0]->repaint();
    if (fresh.retrigger != settings.retrigger)
        rows[1]->repaint();
    if (fresh.syncBar != settings.syncBar)
        rows[2]->repaint();
    // A reference, not a copy: every comparison with the old values has to be made before settings
    // is overwritten below.
    const auto& s = settings;
    // These are the changes that alter note layouts, the selection or the texts. Learn progress
    // and the play step are kept apart because they need no new layouts.
    const bool big = fresh.noteCount != s.noteCount || fresh.mode != s.mode || fresh.rate != s.rate || fresh.octaves != s.octaves
                     || ! juce::exactlyEqual (fresh.gate, s.gate) || ! juce::exactlyEqual (fresh.swing, s.swing)
                     || ! palix::arp::patternEquals (fresh.pattern, s.pattern) || fresh.on != s.on || fresh.patternName != s.patternName;
    const bool learnChanged = fresh.learnState != s.learnState || fresh.learnCount != s.learnCount;
    const bool stepChanged = fresh.playStep != s.playStep;
    settings = fresh;
    if (big)
    {
        rebuildPreviews();
        repaint();
        return;
    }
    if (learnChanged)
        repaint();
    // While the arp runs this is the frequent case, so only the selected tile, the one that shows
    // the moving step, is redrawn.
    if (stepChanged)
    {
        if (selectedTile >= 0)
            repaint (tiles[(size_t) selectedTile].bounds);
        else
            repaint();
    }
    const int tw = titleWidth();
    repaint (tw + 10, 2, getWidth() - tw - 20, 14);
}

// Returns -1 in the gaps between tiles and over the knobs and rows.
int ArpPicker::tileAt (juce::Point<int> point) const
{
    for (size_t t = 0; t < tiles.size(); ++t)
        if (tiles[t].bounds.contains (point))
            return (int) t;
    return -1;
}

// The hovered tile is also the keyboard cursor. Only the old and new tiles are redrawn. The index
// is not checked here: callers pass -1 or a valid tile.
void ArpPicker::setHoverTile (int tile)
{
    if (tile == hoverTile)
        return;
    if (hoverTile >= 0)
        repaint (tiles[(size_t) hoverTile].bounds);
    hoverTile = tile;
    if (hoverTile >= 0)
        repaint (tiles[(size_t) hoverTile].bounds);
}

void ArpPicker::mouseMove (const juce::MouseEvent& e) { setHoverTile (tileAt (e.getPosition())); }

void ArpPicker::mouseExit (const juce::MouseEvent&) { setHoverTile (-1); }

void ArpPicker::mouseDown (const juce::MouseEvent& e)
{
    const int t = tileAt (e.getPosition());
    if (t < 0)
        return;
    // A right click never activates a tile; it opens the menu on a filled user slot and does
    // nothing elsewhere.
    if (e.mods.isRightButtonDown())
    {
        if (tiles[(size_t) t].kind == 2)
            showSlotMenu (tiles[(size_t) t].index);
        return;
    }
    activateTile (t);
}

// Shared by the mouse and the Return key. An empty slot matches no branch, so activating it has no
// effect.
void ArpPicker::activateTile (int t)
{
    if (t < 0 || t >= (int) tiles.size())
        return;
    // A copy on purpose: onLearn runs outside code, and if that reloads the patterns, layoutTiles
    // clears the vector while the bounds are still needed for the repaint.
    const auto tile = tiles[(size_t) t];
    if (tile.kind == 0)
    {
        setArpModeOn (processor, tile.index, "ARP MODE: " + arpModeName (tile.index));
        storeFreshSettings();
    }
    else if (tile.kind == 1)
    {
        if (onLearn)
            onLearn();
        repaint (tile.bounds);
    }
    else if (tile.kind == 2 && tile.index < (int) userPatterns.size())
    {
        const auto& entry = userPatterns[(size_t) tile.index];
        processor.setArpPatternWithUndo (entry.pattern, entry.name, "ARP PATTERN: " + entry.name, true);
        storeFreshSettings();
    }
}

// Arrows move the hover cursor and Return activates it. Returning false for other keys, or when
// Shift, Ctrl or Alt is down, lets JUCE offer the key to the parent components.
bool ArpPicker::keyPressed (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    if (m.isShiftDown() || m.isCtrlDown() || m.isAltDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        if (hoverTile < 0)
            return false;
        activateTile (hoverTile);
        return true;
    }
    // Up and down move by one grid row of six. From mode 12 down reaches tile 18, LEARN; from mode
    // 17 it reaches tile 23, the fifth user slot.
    int delta = 0;
    if (code == juce::KeyPress::rightKey)
        delta = 1;
    else if (code == juce::KeyPress::leftKey)
        delta = -1;
    else if (code == juce::KeyPress::upKey)
        delta = -6;
    else if (code == juce::KeyPress::downKey)
        delta = 6;
    else
        return false;
    // The first arrow press only shows the cursor, on the selected tile or else the first one.
    // Later presses move it and stop at the ends: tile 20 plus 6 is held at 24, the last slot.
    if (hoverTile < 0)
        setHoverTile (selectedTile >= 0 ? selectedTile : 0);
    else
        setHoverTile (juce::jlimit (0, (int) tiles.size() - 1, hoverTile + delta));
    return true;
}

void ArpPicker::showSlotMenu (int slotIndex)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (1, "RENAME");
    menu.addItem (2, "DELETE");
    // The file identifies the pattern while the menu is open, since slot numbers can shift. An
    // index out of range gives an empty File, which slotMenuFinished matches to no entry.
    const auto file = slotIndex >= 0 && slotIndex < (int) userPatterns.size() ? userPatterns[(size_t) slotIndex].file : juce::File();
    // The menu is asynchronous, so the picker may be gone by the time a choice arrives.
    juce::Component::SafePointer<ArpPicker> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe, file] (int result)
    {
        if (safe != nullptr)
            safe->slotMenuFinished (file, result);
    });
}

void ArpPicker::slotMenuFinished (const juce::File& file, int result)
{
    // The menu acts on the pattern it was opened for: the list may be reloaded (a learn lands)
    // while the menu is open, and that pattern's slot changes with it.
    const auto at = std::find_if (userPatterns.begin(), userPatterns.end(),
                                  [&file] (const UserArpPattern& e) { return file != juce::File() && e.file == file; });
    // The pattern left the list while the menu was open, so there is nothing to rename or delete.
    if (at == userPatterns.end())
        return;
    // Passes the slot the pattern has now, which may differ from the one clicked. A dismissed menu
    // reports 0 and falls through both branches.
    if (result == 1 && onRename)
        onRename ((int) std::distance (userPatterns.begin(), at));
    else if (result == 2)
    {
        // `file` refers to the copy held by the menu's callback, not to the list entry, so it
        // stays valid while the list is replaced. Reloading reads the folder again, so the slots
        // show what is really there.
        file.deleteFile();
        reloadUserPatterns();
    }
}

// Rounded up with 3 pixels to spare. The subtitle starts 10 pixels after this width, both in paint
// and in the strip that poll repaints.
int ArpPicker::titleWidth() const
{
    return (int) std::ceil (cachedTextWidth (cachedFont (fontKind::barlow, 8.0f, true, 0.14f), "ARP")) + 3;
}

juce::String ArpPicker::subtitleText() const
{
    // The clamp keeps the index inside the 42 rates that readSettings allows, whatever the
    // snapshot holds.
    const auto& division = palix::syncDivisionTable()[(size_t) juce::jlimit (0, 41, settings.rate)];
    const auto rateName = palix::syncDivisionName ((double) division.length / 13.0, division.feel);
    return utf8 ("\xc2\xb7 18 MODES + LEARN \xc2\xb7 shown at ") + rateName + ", " + juce::String (settings.octaves) + " OCT, GATE "
           + juce::String ((int) std::lround (settings.gate * 100.0f)) + "%";
}

juce::String ArpPicker::tooltipForTile (int t) const
{
    if (t < 0 || t >= (int) tiles.size())
        return {};
    const auto& tile = tiles[(size_t) t];
    switch (tile.kind)
    {
        case 0:
            return arpModeName (tile.index) + tipSeparator() + "the order the held notes are played in: " + arpModeDescription (tile.index)
                   + utf8 (" \xc2\xb7 the drawing is one bar at the current rate / octaves / gate / swing \xc2\xb7 click = pick (turns ARP on)");
        case 1:
            return "ARP LEARN" + tipSeparator()
                   + "click, then play a pattern (MIDI or the keys; a sustain-pedal tap is a rest, up to 32 steps): click LEARN again or stop for 2 seconds to store it. It maps onto whatever chord you hold later (ranks wrap up an octave when fewer notes are held). Kept as a USER pattern (six slots) and in the preset";
        case 2:
            // The name comes from a file on disk, so it passes through markControls before being
            // shown, as it does in paintTile.
            return outsidenames::markControls (userPatterns[(size_t) tile.index].name) + tipSeparator()
                   + utf8 ("your learned pattern, drawn at the current settings \xc2\xb7 click = use it (USER mode) \xc2\xb7 right-click = RENAME / DELETE");
        default:
            return "EMPTY SLOT" + tipSeparator() + "a free USER slot: LEARN a pattern to fill it";
    }
}

// Worked out from the mouse position, not from hoverTile, which the arrow keys may have moved
// elsewhere.
juce::String ArpPicker::getTooltip() { return tooltipForTile (tileAt (getMouseXYRelative())); }

// Paints from the stored snapshot and cached layouts without reading the processor, so all texts
// and tiles in one frame agree. The knobs and switch rows are child components and paint
// themselves.
void ArpPicker::paint (juce::Graphics& g)
{
    const int tw = titleWidth();
    const auto titleFont = cachedFont (fontKind::barlow, 8.0f, true, 0.14f);
    g.setFont (titleFont);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
    g.drawText ("ARP", juce::Rectangle<float> (10.0f, 1.0f, (float) tw, 14.0f), juce::Justification::centredLeft, false);
    g.setColour (accent);
    g.drawText ("ARP", juce::Rectangle<float> (10.0f, 2.0f, (float) tw, 14.0f), juce::Justification::centredLeft, false);
    const auto subtitle = subtitleText();
    embossed (g, subtitle, { (float) tw + 10.0f, 2.0f, (float) (getWidth() - tw - 20), 14.0f }, accent, titleFont);

    const auto labelFont = cachedFont (fontKind::barlow, 8.0f, true, 0.12f);
    embossed (g, "MODE", { 10.0f, 24.0f, 200.0f, 12.0f }, dimInk, labelFont);
    embossed (g, "SETTINGS", { 10.0f, 300.0f, 200.0f, 12.0f }, dimInk, labelFont);
    const auto userLabel = utf8 ("USER \xc2\xb7 play a pattern to learn it");
    embossed (g, userLabel, { 10.0f, 224.0f, 300.0f, 12.0f }, dimInk, labelFont);

    for (size_t t = 0; t < tiles.size(); ++t)
        paintTile (g, tiles[t], (int) t);

    const auto valueFont = cachedFont (fontKind::tabular, 9.0f, true);
    const auto& division = palix::syncDivisionTable()[(size_t) juce::jlimit (0, 41, settings.rate)];
    // In the order of knobIds, because the loop below puts value k under knob k. Gate and swing
    // are fractions shown as percentages: 0.5 becomes 50%.
    const juce::String values[4] = { palix::syncDivisionName ((double) division.length / 13.0, division.feel), juce::String (settings.octaves),
                                     juce::String ((int) std::lround (settings.gate * 100.0f)) + "%",
                                     juce::String ((int) std::lround (settings.swing * 100.0f)) + "%" };
    g.setFont (valueFont);
    for (int k = 0; k < 4; ++k)
    {
        const auto cell = knobs[(size_t) k]->getBounds().toFloat();
        const juce::Rectangle<float> area (cell.getX(), cell.getY() + 42.0f, cell.getWidth(), 11.0f);
        // Two faint copies half a pixel to either side thicken the digits into a soft glow before
        // the solid text goes on top.
        g.setColour (accent.withAlpha ((juce::uint8) 56));
        g.drawText (values[k], area.translated (-0.5f, 0.0f), juce::Justification::centred, false);
        g.drawText (values[k], area.translated (0.5f, 0.0f), juce::Justification::centred, false);
        g.setColour (accent);
        g.drawText (values[k], area, juce::Justification::centred, false);
    }
}

// Draws one tile by its kind; empty slots and LEARN return early, so the code after them deals
// only with modes and filled slots.
void ArpPicker::paintTile (juce::Graphics& g, const Tile& tile, int tileIndex)
{
    const auto b = tile.bounds.toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // For a 58-pixel tile the name takes 11, rest is 50 - 11 = 39 and the gap s is 3, which leaves
    // 39 - 3 - 1 = 35 for the drawing. The max calls keep sizes from going negative in smaller
    // tiles.
    const float nh = juce::jmin (11.0f, juce::jmax (0.0f, h - 8.0f));
    const juce::Rectangle<float> nameArea (x + 6.0f, y + 4.0f, juce::jmax (0.0f, w - 12.0f), nh);
    const float rest = juce::jmax (0.0f, h - 8.0f) - nh, s = juce::jmin (3.0f, rest);
    const bool hovered = tileIndex == hoverTile, selected = tileIndex == selectedTile;
    const auto nameFont = cachedFont (fontKind::tabular, 9.0f, true);

    if (tile.kind == 3)
    {
        paintWell (g, b, cellTop, cellBot);
        embossed (g, "EMPTY", nameArea, dimInk, nameFont);
        return;
    }
    if (tile.kind == 1)
    {
        // Any nonzero learn state counts as listening, but readSettings supplies a step count only
        // for state 1; in other states the hint shows 0.
        const bool listening = settings.learnState != 0;
        g.setColour (accent.withAlpha ((juce::uint8) (listening ? 41 : 18)));
        g.fillRect (b);
        if (hovered)
        {
            g.setColour (juce::Colour (0x0fffecd6));
            g.fillRect (b.reduced (1.0f));
        }
        juce::Path outline, dashed;
        outline.addRectangle (b.reduced (0.5f));
        const float dashes[] = { 3.0f, 2.5f };
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (accent);
        g.fillPath (dashed);
        paintLed (g, { x + 10.0f, y + 4.0f + nh / 2.0f }, 5.0f, listening, 1.5f);
        drawSoftBoldText (g, listening ? "LISTENING" : "LEARN", { x + 18.0f, y + 4.0f, juce::jmax (0.0f, w - 24.0f), nh },
                          juce::Justification::centredLeft, accent, nameFont);
        const auto hint = listening ? juce::String (settings.learnCount) + " / 32 STEPS\nclick again to store"
                                    : juce::String ("hold a chord, then play its notes in any order");
        g.setFont (cachedFont (fontKind::barlow, 8.0f, false, 0.02f));
        g.setColour (dimInk);
        g.drawFittedText (hint, juce::Rectangle<float> (x + 6.0f, y + 4.0f + nh + s, juce::jmax (0.0f, w - 12.0f), rest - s).toNearestInt(),
                          juce::Justification::topLeft, 4, 0.9f);
        return;
    }

    paintWell (g, b, cellTop, cellBot);
    if (hovered)
    {
        g.setColour (juce::Colour (0x12ffecd6));
        g.fillRect (b.reduced (1.0f));
    }
    if (selected)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 51));
        g.fillRect (b.reduced (1.0f));
        g.setColour (accent);
        g.drawRect (b, 1.2f);
    }
    const auto name = tile.kind == 0 ? arpModeName (tile.index) : outsidenames::markControls (userPatterns[(size_t) tile.index].name);
    if (selected)
        drawSoftBoldText (g, name, nameArea, juce::Justification::centredLeft, accent, nameFont);
    else
        embossed (g, name, nameArea, ink, nameFont);
    const auto& layout = tile.kind == 0 ? modePreviews[(size_t) tile.index] : userPreviews[(size_t) tile.index];
    // Keeps bars that were widened to their minimum size, or that run past the bar's end, inside
    // the tile frame. The saved state restores the clip for the next tile.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (b.reduced (1.0f).toNearestInt());
    // The play step belongs to the selected tile's layout, so the others get -1. For a user
    // pattern the step was checked against currentPreview, which has the same steps as the
    // selected slot.
    drawArpPreview (g, { x + 6.0f, y + 4.0f + nh + s, juce::jmax (0.0f, w - 12.0f), juce::jmax (0.0f, rest - s - 1.0f) }, layout,
                    settings.octaves, selected ? settings.playStep : -1, selected);
}

// ---- switch rows ------------------------------------------------------------------------------
ArpPicker::LedRow::LedRow (PALIXAudioProcessor& p, juce::String id, juce::String text)
    : processor (p), parameterId (std::move (id)), caption (std::move (text))
{
}

// Reads the live parameter, not the picker's snapshot, so the row is correct whenever it is
// repainted; poll triggers that when the value changes from elsewhere.
bool ArpPicker::LedRow::isOn() const { return readRawParameter (processor.parameters, parameterId) > 0.5f; }

void ArpPicker::LedRow::paint (juce::Graphics& g)
{
    const bool on = isOn();
    paintLedButton (g, { 0.0f, 0.0f, 15.0f, 15.0f }, on, on);
    drawEmbossedText (g, caption, { 21.0f, 0.0f, (float) getWidth() - 21.0f, 15.0f }, juce::Justification::centredLeft, captionInk,
                      cachedFont (fontKind::barlow, 9.0f, true, 0.07f));
}

void ArpPicker::LedRow::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    auto* p = processor.parameters.getParameter (parameterId);
    if (p == nullptr)
        return;
    // Flips the normalised value around 0.5, inside a gesture so that a host can record it. The
    // parameter step is committed only after the gesture has ended.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->getValue() < 0.5f ? 1.0f : 0.0f);
    p->endChangeGesture();
    palix::commitParameterStep (processor.parameters);
    repaint();
}

void ArpPicker::LedRow::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), caption, tooltipForParameter (parameterId, &processor.parameters));
}

// ---- the bar's arp knob -----------------------------------------------------------------------
ArpKnobSel::ArpKnobSel (PALIXAudioProcessor& p) : processor (p) { makeKnob(); }

ArpKnobSel::~ArpKnobSel() = default;

// Everything right of the knob. Rounding outwards makes sure a repaint covers partly filled edge
// pixels.
juce::Rectangle<int> ArpKnobSel::displayArea() const
{
    return juce::Rectangle<float> (30.0f, 0.0f, (float) getWidth() - 31.0f, (float) getHeight() - 1.0f).getSmallestIntegerContainer();
}

// Builds a new cell for the current index, as a cell is tied to one parameter for life. The cell
// has no bounds yet, so step calls resized afterwards.
void ArpKnobSel::makeKnob()
{
    auto fresh = std::make_unique<VarnKnobCell> (processor.parameters, knobIds[(size_t) index], knobCaptions[(size_t) index]);
    juce::Component::SafePointer<ArpKnobSel> safe (this);
    auto* cell = fresh.get();
    auto own = cell->getKnob().onValueChange;
    // The raw cell pointer is held by a callback stored inside that same cell, while the selector
    // itself is guarded by the SafePointer.
    cell->getKnob().onValueChange = [own, safe, cell]
    {
        if (own)
            own();
        if (safe == nullptr)
            return;
        cell->repaint();
        safe->repaint (safe->displayArea());
    };
    // Replacing the pointer destroys the previous cell, and a JUCE component removes itself from
    // its parent when destroyed.
    knob = std::move (fresh);
    addAndMakeVisible (*knob);
    // An empty text makes paint ask for the value directly and makes the next update refresh the
    // display, even if the new value reads the same as the old one.
    shownText.clear();
}

void ArpKnobSel::step (int direction)
{
    // Wraps in both directions. C++ keeps the sign in %, so from 0 a step of -1 gives -1, then -1
    // + 4 = 3; from 3 a step of 1 gives 4 % 4 = 0.
    const int next = juce::jlimit (0, 3, ((index + direction) % 4 + 4) % 4);
    if (next == index && knob != nullptr)
        return;
    index = next;
    makeKnob();
    resized();
    repaint();
}

juce::String ArpKnobSel::valueText() const
{
    return knob != nullptr ? knob->textForValue (knob->getKnob().getValue()) : juce::String();
}

// Meant for repeated calls: the modulation value is passed on each time, but the display is
// redrawn only when its text or lit state differs from what was last stored.
void ArpKnobSel::update (bool isLit)
{
    if (knob != nullptr)
        knob->setLiveValue (processor.arpModulationView[(size_t) index].load (std::memory_order_relaxed));
    const auto text = valueText();
    if (text != shownText || isLit != lit)
    {
        shownText = text;
        lit = isLit;
        repaint (displayArea());
    }
}

void ArpKnobSel::resized()
{
    if (knob == nullptr)
        return;
    knob->setBounds (0, 0, 28, juce::jmin (28, getHeight()));
    knob->getKnob().setBounds (knob->getLocalBounds());
}

void ArpKnobSel::mouseDown (const juce::MouseEvent& e)
{
    // Only the upper half reacts, at the two arrow zones: x from 30 to 42 and from w - 14 to w -
    // 2. visitRegions describes nearly the same areas, so move them together with the triangles in
    // paint.
    if (e.mods.isRightButtonDown() || e.position.y >= (float) getHeight() / 2.0f)
        return;
    const float x = e.position.x, w = (float) getWidth();
    if (x >= 30.0f && x <= 42.0f)
        step (-1);
    else if (x >= w - 14.0f && x <= w - 2.0f)
        step (1);
}

void ArpKnobSel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> wellBox (30.0f, 0.0f, w - 31.0f, h - 1.0f);
    paintChamferedWellFill (g, wellBox, chamferSize (wellBox, 7.0f), cellTop, cellBot);
    // The inner window sits 2 pixels inside the well. At a width of 100, iw is 65 and the right
    // arrow's tip is at 65 + 29 = 94, within its click zone of 86 to 98.
    const float iw = juce::jmax (0.0f, w - 35.0f), ih = juce::jmax (0.0f, h - 5.0f);
    const juce::Rectangle<float> window (32.0f, 2.0f, iw, ih);
    paintChamferedWellFill (g, window, chamferSize (window, 7.0f), lcdTop, glass);
    juce::Path arrows;
    arrows.addTriangle (35.0f, 8.0f, 38.0f, 5.0f, 38.0f, 11.0f);
    arrows.addTriangle (iw + 29.0f, 8.0f, iw + 26.0f, 5.0f, iw + 26.0f, 11.0f);
    g.setColour (dimInk);
    g.fillPath (arrows);
    g.setColour (captionInk);
    g.setFont (cachedFont (fontKind::barlow, 8.0f, true, 0.06f));
    g.drawText (knobCaptions[(size_t) index], juce::Rectangle<float> (40.0f, 3.0f, iw - 16.0f, 10.0f), juce::Justification::centred, false);
    drawSoftBoldText (g, shownText.isNotEmpty() ? shownText : valueText(), { 33.0f, 12.0f, iw - 2.0f, ih - 11.0f },
                      juce::Justification::centred, lit ? accent : dimInk, cachedFont (fontKind::tabular, 9.0f, true));
}

void ArpKnobSel::visitRegions (const Visitor& visit)
{
    const int w = getWidth(), h = getHeight();
    // One sentence serves both arrows, with %s replaced by "back" or "on".
    const auto help = juce::String ("the knob steps %s through RATE, OCTAVES, GATE and SWING (wraps); drag a mod source onto the knob to modulate whichever one it shows");
    visit ({ 30, 0, 13, h / 2 }, "<", "PREVIOUS ARP KNOB" + tipSeparator() + help.replace ("%s", "back"));
    visit ({ w - 14, 0, 13, h / 2 }, ">", "NEXT ARP KNOB" + tipSeparator() + help.replace ("%s", "on"));
    visit ({ 30, 0, w - 31, h - 1 }, knobCaptions[(size_t) index],
           tooltipForParameter (knobIds[(size_t) index], &processor.parameters) + utf8 (" \xc2\xb7 the < > ends pick which arp value the knob drives"));
}
} // namespace varn
