/*
 * Keeps the editor's list of modulation rows and turns changes to it into undoable work for the
 * processor. An edit checks its arguments, serialises the rows as they were, changes the list and
 * passes the old rows to a commit method, which pairs them with the new ones in one action.
 * Between beginAssignGesture and endAssignGesture the commits open no step: changes reach the
 * processor through a throttle, and the end makes one action of the whole drag. pullFromProcessor
 * refills the list, so pointers and indices into the rows must not be kept across an edit or a
 * pull.
 */
#include "ui/base/ModAssignStore.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"

#include <algorithm>

namespace varn
{
namespace
{
const juce::Colour unknownSourceColour { 0xff6a6a6a };

const char* const letters[] = { "A", "B", "C", "D" };

juce::var rowToVar (const ModAssign& row)
{
    // The var returned below takes a counted reference to this object, so it needs no delete.
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", row.modIdx);
    o->setProperty ("target", row.target);
    o->setProperty ("depth", (double) row.depth);
    o->setProperty ("bipolar", row.bipolar);
    // Written only when set. rowFromObject reads a missing "mute" as false, so the round trip
    // loses nothing.
    if (row.mute)
        o->setProperty ("mute", true);
    return juce::var (o);
}

// A missing property reads as a void var and gives 0, an empty string or false. The member
// defaults of ModAssign do not apply here: a row without "depth" gets 0, not 0.5.
ModAssign rowFromObject (const juce::DynamicObject& o)
{
    ModAssign row;
    row.modIdx = (int) o.getProperty ("modIdx");
    row.target = o.getProperty ("target").toString();
    row.depth = (float) (double) o.getProperty ("depth");
    row.bipolar = (bool) o.getProperty ("bipolar");
    row.mute = (bool) o.getProperty ("mute");
    return row;
}

juce::Array<juce::var> asArray (const juce::var& list)
{
    if (const auto* a = list.getArray())
        return *a;
    // Anything that is not an array counts as an empty list of rows.
    return {};
}

// Below zero against zero or above: the two halves of NOTE's range.
bool sameSign (float a, float b) noexcept
{
    // Zero belongs to the upper half: 0 and 0.5 match, -0.2 and 0 do not.
    return (a < 0.0f) == (b < 0.0f);
}
} // namespace

//==============================================================================
juce::String modSourceName (int source)
{
    if (source >= 0 && source <= 3)
        return "MOD " + juce::String (source + 1);
    if (source == modSource::wheel)
        return "WHEEL";
    // 5 gives "ENV1 A" and 8 gives "ENV1 D".
    if (source >= 5 && source <= 8)
        return juce::String ("ENV1 ") + letters[source - 5];
    switch (source)
    {
        case 9: return "VEL";
        case 10: return "NOTE";
        case 11: return "AT";
        case 12: return "RND";
        case 24: return "BEND";
        case 25: return "KEY";
        case 26: return "PRESSURE";
        case 27: return "SLIDE";
        default: break;
    }
    // The first envelope has the four ENV1 entries above, so counting goes on at two: 13 - 11
    // gives "ENV2", 15 - 11 gives "ENV4".
    if (source >= 13 && source <= 15)
        return "ENV" + juce::String (source - 11);
    if (source >= 16 && source <= 23)
        return "M" + juce::String (source - 15);
    if (source >= 28 && source <= 31)
        return juce::String ("VOICE ") + letters[source - 28];
    return "?";
}

juce::Colour modSourceColour (int source)
{
    // Built once, on the first call. The loops and the wheel line together fill all 32 entries; a
    // new source needs an entry here, or it keeps the default colour of juce::Colour.
    static const std::array<juce::Colour, numModSources> table = []
    {
        std::array<juce::Colour, numModSources> t;
        for (int i = 0; i < 4; ++i)
        {
            t[(size_t) i] = modGeneratorPalette[(size_t) i];
            t[(size_t) (5 + i)] = operatorColour (i);
            t[(size_t) (9 + i)] = performancePalette[(size_t) i];
            t[(size_t) (24 + i)] = expressionPalette[(size_t) i];
            t[(size_t) (28 + i)] = operatorColour (i);
        }
        t[(size_t) modSource::wheel] = wheelColour;
        for (int i = 0; i < 3; ++i)
            t[(size_t) (13 + i)] = envelopePalette[(size_t) i];
        for (int i = 0; i < 8; ++i)
            t[(size_t) (16 + i)] = macroPalette[(size_t) i];
        return t;
    }();
    // The range check comes before the cast, since a negative index would turn into a huge size_t.
    return source >= 0 && source < numModSources ? table[(size_t) source] : unknownSourceColour;
}

bool isBipolarByDefault (int source) noexcept
{
    // The last range covers the four voice sources, 28 to 31, so it grows with numModSources.
    return source == modSource::note || source == modSource::rnd || source == modSource::bend || source == modSource::key
           || source == modSource::slide || (source >= modSource::voiceA && source < numModSources);
}

ModAssign defaultModAssign (int source, const juce::String& target)
{
    ModAssign row;
    row.modIdx = source;
    row.target = target;
    row.depth = source == modSource::key ? 1.0f : 0.5f;
    row.bipolar = isBipolarByDefault (source);
    row.mute = false;
    return row;
}

ModAssignHost* findModAssignHost (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* host = dynamic_cast<ModAssignHost*> (c))
            return host;
    return nullptr;
}

//==============================================================================
ModAssignStore::ModAssignStore (PALIXAudioProcessor& p) : processor (p) {}

ModAssignStore::~ModAssignStore()
{
    // Closing the gesture needs the rows and the processor, so it runs while the store is still
    // whole. It returns early when no gesture is open, hence the separate stop of the timer.
    endAssignGesture();
    stopTimer();
}

// The first match in list order, muted rows included. The pointer goes into the vector and dies
// with the next change of the rows.
const ModAssign* ModAssignStore::findRowForTarget (const juce::String& id) const
{
    for (const auto& row : rows)
        if (row.target == id)
            return &row;
    return nullptr;
}

bool ModAssignStore::hasActiveRowFor (const juce::String& id) const
{
    return std::any_of (rows.begin(), rows.end(), [&] (const ModAssign& r) { return ! r.mute && r.target == id; });
}

// Returns copies, muted rows included, so the result stays valid while the caller edits the store.
std::vector<ModAssign> ModAssignStore::rowsForTarget (const juce::String& id) const
{
    std::vector<ModAssign> out;
    for (const auto& row : rows)
        if (row.target == id)
            out.push_back (row);
    return out;
}

int ModAssignStore::indexOfSelectedSourceRow (const juce::String& id) const
{
    if (selectedSource < 0)
        return -1;
    // The test for mute makes a muted row look absent here, while findPair still finds it.
    for (size_t i = 0; i < rows.size(); ++i)
        if (! rows[i].mute && rows[i].modIdx == selectedSource && rows[i].target == id)
            return (int) i;
    return -1;
}

const ModAssign* ModAssignStore::findSelectedSourceRow (const juce::String& id) const
{
    const int i = indexOfSelectedSourceRow (id);
    return i >= 0 ? &rows[(size_t) i] : nullptr;
}

int ModAssignStore::indexOfRowForKnob (const juce::String& id) const
{
    // A selected source decides alone: if it has no unmuted row on the id, the answer is -1 even
    // when other sources do.
    if (selectedSource >= 0)
        return indexOfSelectedSourceRow (id);
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].mute || rows[i].target != id)
            continue;
        // A second unmuted row makes the choice ambiguous, so no row is picked. With WHEEL and MOD
        // 2 both on the id the result is -1 until one of them is selected.
        if (found >= 0)
            return -1;
        found = (int) i;
    }
    return found;
}

juce::String ModAssignStore::modulatedByText (const juce::String& id) const
{
    juce::StringArray names;
    for (const auto& row : rows)
    {
        if (row.mute || row.target != id)
            continue;
        // Macros show the processor's display name instead of "M1" to "M8"; source 18 asks for
        // macro index 2.
        if (row.modIdx >= modSource::macro1 && row.modIdx < modSource::macro1 + 8)
            names.add (outsidenames::markControls (processor.getMacroDisplayName (row.modIdx - modSource::macro1)));
        else
            names.add (modSourceName (row.modIdx));
    }
    return names.isEmpty() ? juce::String() : "MODULATED BY " + names.joinIntoString (", ");
}

// Builds a new object for each row, so a snapshot taken before an edit does not change with the
// rows and can serve as the undo state.
juce::var ModAssignStore::serialiseAssignRows() const
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) rows.size());
    for (const auto& row : rows)
        list.add (rowToVar (row));
    return list;
}

// Counts muted rows too. The add methods, setSource and setTarget refuse a pair found here, so
// they do not create a second row for the same source and target.
int ModAssignStore::findPair (int source, const juce::String& id) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].modIdx == source && rows[i].target == id)
            return (int) i;
    return -1;
}

// An unmuted row of the pair, and for NOTE one whose depth has the asked sign.
bool ModAssignStore::pairMatchesSign (const ModAssign& row, int source, float depth) const
{
    return ! row.mute && (source != modSource::note || sameSign (row.depth, depth));
}

//==============================================================================
void ModAssignStore::addRow (int source, const juce::String& id)
{
    if (size() >= maxRows || findPair (source, id) >= 0)
        return;
    // The snapshot has to be taken before the list changes: it is what undo restores.
    const auto snapshot = serialiseAssignRows();
    rows.push_back (defaultModAssign (source, id));
    commitAssignRows (snapshot);
}

bool ModAssignStore::addRowNamed (int source, const juce::String& id, const juce::String& label)
{
    // False tells the caller that nothing was added: the list is full, the id is empty or the pair
    // exists, perhaps muted.
    if (size() >= maxRows || id.isEmpty() || findPair (source, id) >= 0)
        return false;
    const auto snapshot = serialiseAssignRows();
    rows.push_back (defaultModAssign (source, id));
    commitAssignRowsNamed (snapshot, "Add " + label);
    return true;
}

void ModAssignStore::addRowsForSource (int source, const juce::StringArray& ids)
{
    // One snapshot for the whole batch makes all the added rows a single undo step.
    const auto snapshot = serialiseAssignRows();
    bool added = false;
    for (const auto& id : ids)
    {
        if (size() >= maxRows)
            break;
        // An id that occurs twice in the list is added once, because findPair already sees the row
        // pushed a moment ago.
        if (id.isEmpty() || findPair (source, id) >= 0)
            continue;
        rows.push_back (defaultModAssign (source, id));
        added = true;
    }
    if (added)
        commitAssignRows (snapshot);
}

int ModAssignStore::replaceRowsOfTarget (const juce::String& id, const std::vector<ModAssign>& newRows)
{
    const auto snapshot = serialiseAssignRows();
    bool changed = false;
    if (id.isNotEmpty())
    {
        // Runs from the back so that an erase does not shift the rows still to be looked at.
        // Erasing first also frees places: with 256 rows, two of them on the id, two new rows fit.
        for (int i = size() - 1; i >= 0; --i)
        {
            if (rows[(size_t) i].target == id)
            {
                rows.erase (rows.begin() + i);
                changed = true;
            }
        }
    }
    int appended = 0;
    for (const auto& row : newRows)
    {
        // The new rows need not be on the id; each is checked by its own target and kept with its
        // own depth and mute. An empty id erases nothing and only appends.
        if (size() >= maxRows || row.target.isEmpty() || findPair (row.modIdx, row.target) >= 0)
            continue;
        rows.push_back (row);
        ++appended;
    }
    // Erasing alone is a change as well, so the method can commit and still return 0.
    if (changed || appended > 0)
        commitAssignRows (snapshot);
    return appended;
}

void ModAssignStore::removeRow (int index)
{
    if (index < 0 || index >= size())
        return;
    const auto snapshot = serialiseAssignRows();
    rows.erase (rows.begin() + index);
    commitAssignRows (snapshot);
}

void ModAssignStore::removeRowNamed (int index, const juce::String& name)
{
    if (index < 0 || index >= size())
        return;
    const auto snapshot = serialiseAssignRows();
    rows.erase (rows.begin() + index);
    commitAssignRowsNamed (snapshot, name);
}

void ModAssignStore::removeRows (std::vector<int>& indices)
{
    // Sorting and dropping duplicates lets the loop erase from the highest index down, so the
    // lower ones stay right. For 5, 2, 5 it erases row 5, then row 2; a repeated 5 would take the
    // row that moved into its place.
    std::sort (indices.begin(), indices.end());
    indices.erase (std::unique (indices.begin(), indices.end()), indices.end());
    const auto snapshot = serialiseAssignRows();
    bool erased = false;
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    {
        if (*it < 0 || *it >= size())
            continue;
        rows.erase (rows.begin() + *it);
        erased = true;
    }
    // The caller's list is emptied because its indices no longer fit the rows.
    indices.clear();
    if (erased)
        commitAssignRows (snapshot);
}

void ModAssignStore::setDepth (int index, float depth)
{
    // NaN must be stopped here: it compares false with both limits and would pass through jlimit.
    if (index < 0 || index >= size() || ! std::isfinite (depth))
        return;
    // During a gesture the undo state is the one held in "before", so the rows are not serialised
    // again for each mouse move.
    const auto snapshot = inGesture ? juce::var() : serialiseAssignRows();
    rows[(size_t) index].depth = juce::jlimit (-1.0f, 1.0f, depth);
    commitAssignRows (snapshot);
}

void ModAssignStore::setMuted (int index, bool muted, const juce::String& label)
{
    // Leaving when the state is already right avoids an undo step that changes nothing.
    if (index < 0 || index >= size() || rows[(size_t) index].mute == muted)
        return;
    const auto snapshot = serialiseAssignRows();
    rows[(size_t) index].mute = muted;
    commitAssignRowsNamed (snapshot, (muted ? "Mute " : "Unmute ") + label);
}

void ModAssignStore::setBipolar (int index, bool bipolar, const juce::String& label)
{
    if (index < 0 || index >= size())
        return;
    const auto snapshot = serialiseAssignRows();
    rows[(size_t) index].bipolar = bipolar;
    // Without a label the step gets the general name that commitAssignRows uses.
    if (label.isNotEmpty())
        commitAssignRowsNamed (snapshot, (bipolar ? "Both ways " : "One way ") + label);
    else
        commitAssignRows (snapshot);
}

bool ModAssignStore::setSource (int index, int source, const juce::String& label)
{
    if (index < 0 || index >= size())
        return false;
    auto& row = rows[(size_t) index];
    // findPair would find this row itself for an unchanged source; both cases leave the list alone
    // and report false.
    if (row.modIdx == source || findPair (source, row.target) >= 0)
        return false;
    const auto snapshot = serialiseAssignRows();
    row.modIdx = source;
    // A source that swings both ways brings its default with it, and KEY its full depth. A change
    // to any other source keeps the row's bipolar flag and depth.
    if (isBipolarByDefault (source))
    {
        row.bipolar = true;
        if (source == modSource::key)
            row.depth = 1.0f;
    }
    // "row" must not be used after this call, since the commit can lead to a pull that refills the
    // vector.
    commitAssignRowsNamed (snapshot, "Mod source " + label);
    return true;
}

bool ModAssignStore::setTarget (int index, const juce::String& id, const juce::String& label)
{
    if (index < 0 || index >= size() || id.isEmpty())
        return false;
    auto& row = rows[(size_t) index];
    if (row.target == id || findPair (row.modIdx, id) >= 0)
        return false;
    const auto snapshot = serialiseAssignRows();
    row.target = id;
    commitAssignRowsNamed (snapshot, "Mod target " + label);
    return true;
}

int ModAssignStore::toggleSourceOnTargets (int source, const juce::StringArray& ids, float depth, bool bipolar,
                                           const juce::String& addName, const juce::String& removeName)
{
    if (ids.isEmpty())
        return 0;

    // A pair counts as present only when it is unmuted and, for NOTE, has the sign of the asked
    // depth. With NOTE at -0.5 and 0.5 asked, the first call turns the row to 0.5 and a second one
    // removes it.
    const bool presentOnAll = std::all_of (ids.begin(), ids.end(), [&] (const juce::String& id)
    {
        const int i = findPair (source, id);
        return i >= 0 && pairMatchesSign (rows[(size_t) i], source, depth);
    });

    const auto snapshot = serialiseAssignRows();
    if (presentOnAll)
    {
        for (int i = size() - 1; i >= 0; --i)
            if (rows[(size_t) i].modIdx == source && ids.contains (rows[(size_t) i].target))
                rows.erase (rows.begin() + i);
        commitAssignRowsNamed (snapshot, removeName);
        return 2;
    }

    bool changed = false, full = false;
    for (const auto& id : ids)
    {
        if (id.isEmpty())
            continue;
        const int i = findPair (source, id);
        if (i >= 0)
        {
            auto& row = rows[(size_t) i];
            if (pairMatchesSign (row, source, depth))
                continue;
            // A muted row is brought back with its old depth and bipolar flag; only NOTE takes the
            // asked depth, because its sign chooses the half of the range.
            row.mute = false;
            if (source == modSource::note)
                row.depth = depth;
            changed = true;
        }
        else if (size() < maxRows)
        {
            rows.push_back ({ source, id, depth, bipolar, false });
            changed = true;
        }
        else
        {
            // The loop goes on when the list is full, since a later id may have a row that just
            // needs unmuting.
            full = true;
        }
    }
    if (changed)
    {
        commitAssignRowsNamed (snapshot, addName);
        return 1;
    }
    // 3 is returned only if nothing changed at all; when some rows fitted and others did not, the
    // result is 1.
    return full ? 3 : 0;
}

//==============================================================================
void ModAssignStore::closeParameterStep()
{
    palix::commitParameterStep (processor.parameters);
}

void ModAssignStore::pushToProcessor()
{
    // Goes past the undo manager, so the pushes of a drag leave no steps behind.
    processor.setModAssignmentsFromVar (serialiseAssignRows());
}

void ModAssignStore::performRowsAction (const juce::var& snapshot)
{
    // The action writes the rows to the processor, whose callback makes the store pull them
    // back: afterwards the store holds exactly what the processor took.
    processor.undoManager.perform (new AssignListAction (processor, asArray (snapshot), asArray (serialiseAssignRows())));
}

void ModAssignStore::noteGestureChange()
{
    dirty = true;
    const auto now = millisecondCounter();
    // Unsigned subtraction stays right when the counter wraps. After a push at 1000, a change at
    // 1040 goes out at once, while one at 1020 arms the timer for 33 ms.
    if (now - lastPushMs > pushIntervalMs)
    {
        lastPushMs = now;
        // The timer may still be running; clearing the flag makes its callback do nothing but
        // stop.
        timerArmed = false;
        pushToProcessor();
    }
    else if (! timerArmed)
    {
        timerArmed = true;
        startTimer ((int) pushIntervalMs + 1);
    }
}

void ModAssignStore::commitAssignRows (const juce::var& snapshot)
{
    // The snapshot is unused on this path, which is why setDepth may pass an empty var.
    if (inGesture)
    {
        noteGestureChange();
    }
    else if (processor.namedEditOpen)
    {
        // A caller's named edit is running: the rows join that step and keep its name.
        processor.undoManager.performWithName (
            new AssignListAction (processor, asArray (snapshot), asArray (serialiseAssignRows())), "Mod matrix");
    }
    else
    {
        // A step of its own: joining whatever transaction happens to run would merge this
        // edit with the knob turned before it, or with the next unnamed edit.
        closeParameterStep();
        processor.undoManager.performWithName (
            new AssignListAction (processor, asArray (snapshot), asArray (serialiseAssignRows())), "Mod matrix");
        // Opened after the action so that the next edit does not join this step.
        processor.undoManager.beginUnnamedTransaction();
    }
    sendChangeMessage();
}

void ModAssignStore::commitAssignRowsNamed (const juce::var& snapshot, const juce::String& name)
{
    // The gesture has already named its transaction, so the name given here is dropped.
    if (inGesture)
    {
        noteGestureChange();
        sendChangeMessage();
        return;
    }
    if (name.isEmpty())
    {
        // commitAssignRows sends the change message itself, hence the return.
        commitAssignRows (snapshot);
        return;
    }
    closeParameterStep();
    processor.undoManager.beginNamedTransaction (name);
    performRowsAction (snapshot);
    processor.undoManager.beginUnnamedTransaction();
    sendChangeMessage();
}

void ModAssignStore::timerCallback()
{
    // Makes the timer a one-shot. The push sends the rows as they are now, so changes made since
    // it was armed go along and the last one before a pause is not held back.
    stopTimer();
    if (timerArmed && inGesture)
    {
        timerArmed = false;
        lastPushMs = millisecondCounter();
        pushToProcessor();
    }
}

void ModAssignStore::beginAssignGesture (const juce::String& name)
{
    // A second begin keeps the first one's name and undo state.
    if (inGesture)
        return;
    inGesture = true;
    dirty = false;
    before = serialiseAssignRows();
    closeParameterStep();
    processor.undoManager.beginNamedTransaction (name);
}

void ModAssignStore::endAssignGesture()
{
    if (! inGesture)
        return;
    // Cleared before the action runs, so that a pull caused by it counts as a plain refresh and
    // not as a change in the middle of a drag.
    inGesture = false;
    stopTimer();
    timerArmed = false;
    // Without a change no action is performed. With one, the action carries the final rows, so a
    // push still waiting for the timer is not lost.
    if (dirty)
        performRowsAction (before);
    processor.undoManager.beginUnnamedTransaction();
    dirty = false;
    before = juce::var();
    sendChangeMessage();
}

void ModAssignStore::pullFromProcessor()
{
    // A pull during a gesture restarts it: the changes so far no longer count, and "before" is
    // taken again from the pulled rows below. The step at the end then covers only what changes
    // afterwards.
    if (inGesture)
    {
        stopTimer();
        dirty = false;
        timerArmed = false;
    }
    rows.clear();
    const auto list = processor.modAssignmentsToVar();
    if (const auto* items = list.getArray())
    {
        rows.reserve ((size_t) items->size());
        for (const auto& item : *items)
            if (const auto* o = item.getDynamicObject())
                rows.push_back (rowFromObject (*o));
    }
    if (inGesture)
        before = serialiseAssignRows();
    sendChangeMessage();
}

//==============================================================================
int remapFxSlotParamRows (ModAssignStore& store, const juce::String& prefix, const std::array<int, 10>& map, int muteMask)
{
    const auto snapshot = store.serialiseAssignRows();
    const auto stem = prefix + "p";
    int changed = 0;
    for (auto& row : store.rows)
    {
        // The target must be the stem and exactly one more character: with prefix "fx1", "fx1p3"
        // passes and "fx1p12" does not.
        if (! row.target.startsWith (stem) || row.target.length() != stem.length() + 1)
            continue;
        const auto digit = row.target.getLastCharacter();
        if (digit < '0' || digit > '9')
            continue;
        const int d = (int) (digit - '0');
        bool rowChanged = false;
        // The mask is read with the old digit, before the row moves.
        if ((muteMask & (1 << d)) != 0 && ! row.mute)
        {
            row.mute = true;
            rowChanged = true;
        }
        const int to = map[(size_t) d];
        // Each row is mapped once from its old digit, so a swap works: with map[3] = 5 and map[5]
        // = 3 the two rows trade places. An entry outside 0 to 9 leaves the target as it is.
        if (to != d && to >= 0 && to <= 9)
        {
            row.target = stem + juce::String (to);
            rowChanged = true;
        }
        changed += rowChanged ? 1 : 0;
    }
    if (changed > 0)
        store.commitAssignRows (snapshot);
    return changed;
}

//==============================================================================
ModAssignHost* connectModStoreClient (ModStoreClient& client, juce::Component& component, juce::ChangeListener& listener)
{
    // Null also means "already linked", so a widget can call this at every change of its parents
    // and do its setup only when a link is made.
    if (client.storeLink != nullptr)
        return nullptr;
    auto* host = findModAssignHost (component);
    if (host == nullptr)
        return nullptr;
    auto& store = host->getModAssignStore();
    client.storeLink = &store;
    client.listener = &listener;
    store.addChangeListener (&listener);
    return host;
}

void disconnectModStoreClient (ModStoreClient& client)
{
    // The weak reference is null once the store is gone; there is then no listener left to remove.
    if (auto* store = client.storeLink.get(); store != nullptr && client.listener != nullptr)
        store->removeChangeListener (client.listener);
    client.storeLink = nullptr;
    client.listener = nullptr;
}
} // namespace varn
