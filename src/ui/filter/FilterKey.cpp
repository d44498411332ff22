/*
 * Turns key tracking of a filter's cutoff on and off and moves an older keytrack amount into a
 * NOTE row of the mod matrix. The free functions read the rows as a list of vars, build a changed
 * list and hand both to one undoable action, then zero the old parameter. A left click goes
 * through toggleKey to setFilterKeyTracking; a right click opens a menu that can lead to
 * convertFilterKeyToNoteMod. The KEY light shows the state that keyActive derives from the old
 * amount and the unmuted rows.
 */
#include "ui/filter/FilterSection.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/osc/KeyMod.h"

namespace varn
{
namespace
{
constexpr int noteSource = 10;
constexpr float oldKeyThreshold = 0.0005f;
constexpr int maxRows = 256;

juce::String cutoffIdOf (int n)
{
    return "filter." + juce::String (n) + ".cutoff";
}

// Copying the array copies the vars, but a var that holds a DynamicObject shares it by reference.
// Code that edits a row must therefore clone its object first, or the "before" list changes too.
// Without an array the result is an empty list.
juce::Array<juce::var> currentRows (PALIXAudioProcessor& processor)
{
    const auto rows = processor.modAssignmentsToVar();
    if (auto* list = rows.getArray())
        return *list;
    return {};
}

bool isMuted (const juce::var& row)
{
    return (bool) row.getProperty ("mute", false);
}

// The NOTE source's range (1..10 octaves), which scales a NOTE row's depth.
float noteRange (PALIXAudioProcessor& processor)
{
    auto* range = processor.parameters.getRawParameterValue ("src.note.range");
    // A missing parameter falls back to the full 10 octaves, so depths can still be worked out.
    return range != nullptr ? juce::jlimit (1.0f, 10.0f, range->load()) : 10.0f;
}

juce::var noteRow (int n, float depth)
{
    auto* row = new juce::DynamicObject();
    row->setProperty ("modIdx", noteSource);
    row->setProperty ("target", cutoffIdOf (n));
    row->setProperty ("depth", depth);
    row->setProperty ("bipolar", true);
    return juce::var (row);
}

// An amount already at 0 returns early, so the host sees no empty gesture. The value goes through
// convertTo0to1 because setValueNotifyingHost takes a normalised value.
void zeroKeytrack (PALIXAudioProcessor& processor, int n)
{
    auto* track = processor.parameters.getParameter ("filter." + juce::String (n) + ".keytrack");
    if (track == nullptr || processor.keytrackValue (n) == 0.0f)
        return;
    track->beginChangeGesture();
    track->setValueNotifyingHost (track->convertTo0to1 (0.0f));
    track->endChangeGesture();
}

// The parameter step is committed before the named transaction opens. Callers commit again after
// zeroKeytrack, so the row change and the parameter reset fall between the two commits.
void beginStep (PALIXAudioProcessor& processor, const juce::String& name)
{
    palix::commitParameterStep (processor.parameters);
    processor.undoManager.beginNamedTransaction (name);
}

void performRows (PALIXAudioProcessor& processor, const juce::String& name, const juce::Array<juce::var>& before,
                  const juce::Array<juce::var>& after)
{
    beginStep (processor, name);
    processor.undoManager.perform (new AssignListAction (processor, before, after));
}
} // namespace

// A row without "modIdx" reads as -1, so it does not match the NOTE source. Muted rows match as
// well; callers check the mute flag themselves.
bool isFilterKeyRow (const juce::var& row, int n, int source)
{
    return (int) row.getProperty ("modIdx", -1) == source && row.getProperty ("target", {}).toString() == cutoffIdOf (n);
}

// Returns 0 when KEY is now on or converted, 1 when it was turned off and 2 when the matrix has no
// room. Any unmuted NOTE or KEY row on this cutoff counts as on, so the click then means off.
int setFilterKeyTracking (PALIXAudioProcessor& processor, int n)
{
    const auto before = currentRows (processor);
    const int count = before.size();
    bool active = false, hasNote = false, hasKey = false;
    for (const auto& row : before)
    {
        const bool note = isFilterKeyRow (row, n, noteSource), key = isFilterKeyRow (row, n, keySource);
        hasNote = hasNote || note;
        hasKey = hasKey || key;
        active = active || ((note || key) && ! isMuted (row));
    }
    const float k = processor.keytrackValue (n);

    if (! active && ! (k > oldKeyThreshold))
    {
        const int r = toggleKeyMod (processor, cutoffIdOf (n), "F" + juce::String (n + 1) + " CUTOFF", "Filter KEY: on");
        return r == 3 ? 2 : 0;
    }

    // An old amount becomes a NOTE row when there is one to take it or room for a new one;
    // with a full matrix and no NOTE row the click turns key tracking off.
    const bool convert = ! active && k > oldKeyThreshold && (hasNote || count < maxRows);
    // With k = 1 and a range of 10 octaves this gives 1 * 10 * 12 / 240 = 0.5; a range of 1 gives
    // 0.05.
    const float depth = k * noteRange (processor) * 12.0f / 240.0f;
    juce::Array<juce::var> after;
    for (const auto& row : before)
    {
        if (isFilterKeyRow (row, n, keySource))
        {
            // Converting happens only when no row is active, so a KEY row kept here is a muted one
            // and stays muted.
            if (convert)
                after.add (row);
            continue;
        }
        if (isFilterKeyRow (row, n, noteSource))
        {
            if (convert)
            {
                // The clone leaves the row in "before" untouched for undo. The old depth is
                // replaced, not added to, because the row was muted and contributed nothing.
                auto* copy = new juce::DynamicObject (*row.getDynamicObject());
                copy->setProperty ("mute", false);
                copy->setProperty ("depth", depth);
                copy->setProperty ("bipolar", true);
                after.add (juce::var (copy));
            }
            continue; // turning KEY off removes the cut-off's NOTE rows, muted or not
        }
        after.add (row);
    }
    if (convert && ! hasNote)
        after.add (noteRow (n, depth));

    const juce::String name = convert ? "Filter KEY: to NOTE mod" : "Filter KEY: off";
    if (convert || hasNote || hasKey)
        performRows (processor, name, before, after);
    else
        beginStep (processor, name); // only the old amount goes
    // Tests against 0, not the threshold, so a tiny leftover such as 0.0003 is cleared too when
    // rows are turned off.
    if (k > 0.0f)
        zeroKeytrack (processor, n);
    palix::commitParameterStep (processor.parameters);
    return convert ? 0 : 1;
}

// Returns 0 when conversion can go ahead, otherwise 1 to 3, which makeKeyMenu uses as an index
// into its reasons. The first NOTE row decides before the row count is looked at, since an
// existing row needs no new slot.
int canConvertFilterKey (PALIXAudioProcessor& processor, int n)
{
    if (processor.parameters.getParameter ("filter." + juce::String (n) + ".keytrack") == nullptr
        || processor.keytrackValue (n) < oldKeyThreshold)
        return 1;
    const auto rows = currentRows (processor);
    for (const auto& row : rows)
        if (isFilterKeyRow (row, n, noteSource))
            return (bool) row.getProperty ("bipolar", false) && ! isMuted (row) ? 0 : 2;
    return rows.size() >= maxRows ? 3 : 0;
}

bool convertFilterKeyToNoteMod (PALIXAudioProcessor& processor, int n)
{
    if (canConvertFilterKey (processor, n) != 0)
        return false;
    // Must be read before zeroKeytrack runs, or the new depth would be 0.
    const float h = processor.keytrackValue (n) * noteRange (processor) * 12.0f / 240.0f;
    const auto before = currentRows (processor);
    juce::Array<juce::var> after;
    bool found = false;
    for (const auto& row : before)
    {
        auto* copy = new juce::DynamicObject (*row.getDynamicObject());
        if (! found && isFilterKeyRow (row, n, noteSource))
        {
            found = true;
            // This row is unmuted and bipolar, so its depth already acts and the old amount adds
            // to it: 0.2 + 0.5 gives 0.7, while 0.8 + 0.5 is held at 1.
            copy->setProperty ("depth", juce::jlimit (-1.0f, 1.0f, (float) row.getProperty ("depth", 0.0f) + h));
        }
        after.add (juce::var (copy));
    }
    if (! found)
        after.add (noteRow (n, h));
    performRows (processor, "Convert KEY to NOTE mod", before, after);
    zeroKeytrack (processor, n);
    palix::commitParameterStep (processor.parameters);
    return true;
}

//==============================================================================
bool FilterSection::keyActive() const
{
    const int n = selectedFilter;
    if (auto* track = bindings[(size_t) n].keytrack; track != nullptr && track->load() > oldKeyThreshold)
        return true;
    auto* store = linkedStore();
    if (store == nullptr)
        return false;
    for (const auto& row : store->getRows())
        if (! row.mute && row.target == cutoffIds[(size_t) n] && (row.modIdx == noteSource || row.modIdx == keySource))
            return true;
    return false;
}

void FilterSection::toggleKey()
{
    if (setFilterKeyTracking (processor, selectedFilter) == 2)
        showToast (*this, "MOD MATRIX FULL: REMOVE A ROW TO USE KEY");
    // The light is repainted only when the state flips; the response view is redrawn after every
    // click.
    if (const bool now = keyActive(); now != keyState)
    {
        keyState = now;
        keyToggle.repaint();
    }
    responseView.repaint();
}

juce::PopupMenu FilterSection::makeKeyMenu (int reason)
{
    static const char* const reasons[] = {
        "THIS PRESET'S OLD KEY VALUE > THE SAME DEPTH AS A NOTE > CUTOFF ROW (NEWEST SOUNDING NOTE, NOT LAST PLAYED)",
        "NO OLD KEY VALUE TO CONVERT: CLICK KEY FOR THE KEY MOD ROW",
        "A NOTE > CUTOFF ROW EXISTS (UNIPOLAR / MUTED)",
        "THE MOD MATRIX IS FULL",
    };
    juce::PopupMenu menu;
    menu.addItem (1, "CONVERT KEY TO MOD", reason == 0);
    menu.addItem (2, reasons[juce::jlimit (0, 3, reason)], false);
    return menu;
}

// A dismissed menu gives 0 and does nothing. The conversion checks its conditions again, as the
// rows may have changed while the menu was open.
void FilterSection::applyKeyMenuResult (int result, int filter)
{
    if (result == 1)
        convertFilterKeyToNoteMod (processor, filter);
}

void FilterSection::showKeyMenu()
{
    const int n = selectedFilter;
    auto menu = makeKeyMenu (canConvertFilterKey (processor, n));
    menu.setLookAndFeel (&keyToggle.getLookAndFeel());
    // The menu is asynchronous, so the section may be gone when it closes; the weak reference then
    // yields null. Capturing n keeps the filter that was selected at opening, even if the
    // selection changes meanwhile.
    juce::WeakReference<FilterSection> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&keyToggle), [weak, n] (int result)
    {
        if (auto* section = weak.get())
            section->applyKeyMenuResult (result, n);
    });
}

//==============================================================================
void FilterSection::KeyToggle::mouseDown (const juce::MouseEvent& e)
{
    // A right click without a handler does nothing; it does not fall through to onClick.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
    }
    else if (onClick)
        onClick();
}

void FilterSection::KeyToggle::paint (juce::Graphics& g)
{
    // An unset isOn callback draws the button unlit.
    const bool lit = isOn && isOn();
    paintLedButton (g, { 1.0f, 1.0f, 13.0f, 13.0f }, lit, lit);
    drawEmbossedText (g, "KEY", { 19.0f, 1.0f, 30.0f, 13.0f }, juce::Justification::centredLeft, juce::Colour (0xffc3bdb8),
                      cachedFont (fontKind::barlow, 9.0f, true, 0.13f));
}

void FilterSection::KeyToggle::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), "KEY",
           "FILTER0" + juce::String (filterIndex + 1) + " KEY" + tipSeparator()
               + juce::String::fromUTF8 ("the cutoff follows the played note: click adds a chromatic KEY MOD row (KEY \xe2\x86\x92 "
                                         "CUTOFF, exactly 1 semitone per semitone, newest note) to the mod matrix, click again "
                                         "removes it (and any NOTE \xe2\x86\x92 CUTOFF row) \xc2\xb7 an older KEY value: click or "
                                         "right-click = CONVERT KEY TO MOD (a NOTE row), same depth"));
}
} // namespace varn
