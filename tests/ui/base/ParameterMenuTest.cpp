// The parameter menu: its items for each state (learned CC, KEY MOD states, destinations
// or not, the source submenus and their groups, pitch modulation, REMOVE per row, FX slot
// header, a full matrix) and what each picked item does, with its undo step or its toast.
#include "ui/base/ParameterMenu.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/Harness.h"
#include "ui/base/Palette.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/osc/KeyMod.h"

#include "StoreHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace varn::parammenu;

// A plain copy of what a menu entry shows. Because nothing in it points back into the menu, a list
// taken from a temporary menu stays valid after that menu is gone.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, separator, header, submenu;
};

// The menu's entries, submenus flattened after their own entry when `deep`.
std::vector<Item> itemsOf (const juce::PopupMenu& menu, bool deep = false)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, deep); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSeparator, i.isSectionHeader, i.subMenu != nullptr });
    }
    return items;
}

// Returns the first entry whose text matches exactly, or null. The result points into `items`, so
// it is valid only while that list lives and is not reassigned.
const Item* find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& i : items)
        if (i.text == text)
            return &i;
    return nullptr;
}
// The pointer would outlive a list that is gone at the end of the statement: name the list.
const Item* find (std::vector<Item>&& items, const juce::String& text) = delete;

// Null means either that no entry has this text or that the first one that does has no submenu.
// The menu owns the result, so it has to outlive every use of the pointer.
const juce::PopupMenu* submenu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Each test gets its own processor, a host with a mod store and a control placed inside that host.
// The feedback layer is attached to the same host, which is where the tests look for toasts. Menus
// are never opened: `build` returns one to inspect, and `perform` runs an item id as if it had
// been picked.
class ParameterMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests count rows from zero, for example size 1 after one add, so the matrix is
        // emptied before the host and its store are built.
        proc().setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host = std::make_unique<varn::test::StoreHost> (proc());
        host->addAndMakeVisible (control);
        control.setBounds (10, 10, 40, 40);
        layer.attachTo (*host);
        // Comes last so that nothing done during set-up counts in `steps()`.
        proc().undoManager.clearUndoHistory();
    }

    // Runs after a failed ASSERT too, so a test that learns CC 74 need not undo that itself.
    void TearDown() override { proc().setCcParameters (74, {}); }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    varn::ModAssignStore& store() { return host->store; }
    juce::String title (const juce::String& id) { return varn::parameterTitle (id, &proc().parameters); }
    int steps() { return proc().undoManager.getUndoDescriptions().size(); }

    // Here `typeValue` only says whether the TYPE VALUE item is offered; in `perform` the argument
    // of that name is the action it runs. The menu is a snapshot, so tests build it again after
    // each change.
    juce::PopupMenu build (const juce::String& id, bool typeValue = false, const varn::ParamMenuExtras& extras = {})
    {
        return varn::buildParameterMenu (control, proc(), id, &store(), typeValue, extras);
    }

    // The id goes straight to the action without asking whether the menu would show or enable that
    // item. This lets tests check that the action itself refuses a duplicate or a full matrix.
    void perform (const juce::String& id, int item, const varn::ParamMenuExtras& extras = {},
                  const varn::TypeValueAction& typeValue = {}, const std::function<void()>& afterReset = {})
    {
        varn::performParameterMenu (proc(), id, proc().parameters.getParameter (id), &store(), typeValue, afterReset,
                                    extras, item, &control);
    }

    // Fills the matrix to 256 rows on other parameters than the one under test.
    void fillMatrix (const juce::String& spare)
    {
        // Eight targets with all 32 sources each make exactly 256 rows. `spare` is left out so
        // that a later add to it is refused because the matrix is full, not because the row is
        // already there.
        juce::StringArray targets;
        // The processor lists its parameters by a base type that has no ID, hence the cast to
        // RangedAudioParameter.
        for (auto* base : proc().getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (base))
                if (const auto pid = p->getParameterID(); palix::modDestinationOf (pid) != -1 && pid != spare
                                                          && targets.size() < 8)
                    targets.add (pid);
        juce::Array<juce::var> rows;
        for (const auto& target : targets)
            for (int source = 0; source < 32; ++source)
            {
                // The var below takes a counted reference to the object, so the plain `new` needs
                // no delete.
                auto* row = new juce::DynamicObject();
                row->setProperty ("modIdx", source);
                row->setProperty ("target", target);
                row->setProperty ("depth", 0.5);
                row->setProperty ("bipolar", false);
                row->setProperty ("mute", false);
                rows.add (juce::var (row));
            }
        proc().setModAssignmentsFromVar (juce::var (rows));
        // The rows were written to the processor directly, so the store has to read them back
        // before its size means anything.
        store().pullFromProcessor();
        ASSERT_EQ (store().size(), 256);
    }

    // Members are destroyed in reverse order: the layer and the control go before the host they
    // are attached to, and the harness with the processor goes last. Keep the harness first.
    varn::test::Harness harness;
    std::unique_ptr<varn::test::StoreHost> host;
    juce::Component control;
    varn::FeedbackLayer layer;
};

TEST_F (ParameterMenuTest, MidiLearnItemsNameTheController)
{
    const juce::String id = "op.A.level";
    auto items = itemsOf (build (id));
    ASSERT_GE (items.size(), 2u);
    EXPECT_EQ (items[0].text, "MIDI LEARN");
    EXPECT_EQ (find (items, "UNLEARN CC74"), nullptr);

    proc().setCcParameters (74, { id });
    items = itemsOf (build (id));
    // UNLEARN appears only while a controller is assigned and is inserted at index 1, which moves
    // RESET TO DEFAULT from index 1 to 2.
    EXPECT_EQ (items[0].text, "MIDI LEARN (currently CC74)");
    EXPECT_EQ (items[1].text, "UNLEARN CC74");
    EXPECT_EQ (items[1].id, unlearn);
    EXPECT_EQ (items[2].text, "RESET TO DEFAULT");
    EXPECT_EQ (varn::learnedCcOf (proc(), id), 74);

    perform (id, unlearn);
    EXPECT_EQ (varn::learnedCcOf (proc(), id), -1);
    // One step in total: unlearning can be undone, and the direct setCcParameters call above added
    // no step of its own.
    EXPECT_EQ (steps(), 1);
}

TEST_F (ParameterMenuTest, TypeValueResetAndExtras)
{
    const juce::String id = "op.A.level";
    const auto entries = itemsOf (build (id));
    // The label holds a character outside ASCII, so it goes through fromUTF8; juce::String's plain
    // char pointer constructor is meant for ASCII text.
    EXPECT_EQ (find (entries, juce::String::fromUTF8 ("TYPE VALUE\xe2\x80\xa6")), nullptr);
    int typed = 0, afterResets = 0;
    std::vector<int> handled;
    varn::ParamMenuExtras extras;
    // A panel adds its items with full menu ids from `extrasBase` up, but `handleItem` receives
    // the offset alone: id `extrasBase + 2` arrives as 2.
    extras.addItems = [] (juce::PopupMenu& m) { m.addItem (extrasBase + 2, "PANEL ITEM"); };
    extras.handleItem = [&] (int i, juce::RangedAudioParameter*, varn::ModAssignStore*) { handled.push_back (i); };
    extras.defaultValue = [] { return 0.25f; };
    const auto items = itemsOf (build (id, true, extras));
    ASSERT_GE (items.size(), 5u);
    // With no controller learned, the order is MIDI LEARN, RESET TO DEFAULT, TYPE VALUE, then the
    // panel's own items.
    EXPECT_EQ (items[2].text, juce::String::fromUTF8 ("TYPE VALUE\xe2\x80\xa6"));
    EXPECT_EQ (items[3].text, "PANEL ITEM") << "the panel's items follow TYPE VALUE";

    perform (id, typeValue, extras, [&] (const juce::String& pid, juce::RangedAudioParameter* p, varn::ModAssignStore* s) {
        EXPECT_EQ (pid, id);
        EXPECT_NE (p, nullptr);
        EXPECT_EQ (s, &store());
        ++typed;
    });
    EXPECT_EQ (typed, 1);
    perform (id, extrasBase + 2, extras);
    EXPECT_EQ (handled, (std::vector<int> { 2 }));

    auto* parameter = proc().parameters.getParameter (id);
    parameter->setValueNotifyingHost (0.9f);
    // The move to 0.9 is committed as its own step and then cleared with the history, so the
    // counts below come from the resets alone.
    palix::commitParameterStep (proc().parameters);
    proc().undoManager.clearUndoHistory();
    perform (id, reset, extras, {}, [&] { ++afterResets; });
    // The panel's `defaultValue` takes precedence over the parameter's own default. It is a
    // normalised value, as getValue returns, and the reset without extras further down falls back
    // to getDefaultValue.
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
    EXPECT_EQ (afterResets, 1);
    EXPECT_EQ (steps(), 1);
    perform (id, reset);
    EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
    EXPECT_EQ (steps(), 2);

    // A missing parameter: the reset does nothing.
    varn::performParameterMenu (proc(), "no.such", nullptr, &store(), {}, [&] { ++afterResets; }, {}, reset, &control);
    // Still 1 from the earlier reset: with a null parameter the after-reset callback is skipped as
    // well.
    EXPECT_EQ (afterResets, 1);
}

TEST_F (ParameterMenuTest, ModulationSectionOnDestinations)
{
    const juce::String id = "op.A.level";
    auto menu = build (id);
    auto items = itemsOf (menu);
    // `add` points into `menu`, which is why the menu is kept in a variable here.
    const auto* add = submenu (menu, "ADD MODULATION");
    ASSERT_NE (add, nullptr);
    const auto sources = itemsOf (*add);
    int separators = 0, entries = 0;
    for (const auto& i : sources)
    {
        separators += i.separator ? 1 : 0;
        entries += i.separator ? 0 : 1;
        EXPECT_NE (i.id, addBase + 25) << "KEY is the KEY MOD item";
    }
    // Separators stand only between groups, so nine groups need eight. The 31 entries are the 32
    // sources without number 25, which has the KEY MOD item instead.
    EXPECT_EQ (separators, 8) << "nine groups";
    EXPECT_EQ (entries, 31);
    EXPECT_EQ (sources[0].text, "MOD 1");
    // An item's id is `addBase` plus the source's index, not its position in the submenu, so
    // regrouping the sources does not change what an id adds.
    EXPECT_EQ (find (sources, "BEND")->id, addBase + 24);
    EXPECT_EQ (submenu (menu, "ADD PITCH MODULATION (SMOOTH)"), nullptr);

    perform (id, addBase + 5);
    ASSERT_EQ (store().size(), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Add ENV1 A > " + title (id));
    menu = build (id);
    const auto after = itemsOf (*submenu (menu, "ADD MODULATION"));
    EXPECT_FALSE (find (after, "ENV1 A")->enabled);
    EXPECT_TRUE (find (after, "ENV1 A")->ticked);
    // The menu now shows this source disabled, so the repeat goes past the menu and reaches the
    // action's own duplicate check. It ends silently, unlike a full matrix, which shows a toast.
    perform (id, addBase + 5);
    EXPECT_EQ (store().size(), 1) << "a duplicate adds nothing";
    EXPECT_FALSE (layer.isToastShown());

    // Macro names from the processor.
    proc().setMacroName (0, "BITE");
    // The temporary menu lives until the end of the full statement, long enough for `itemsOf` to
    // copy the entries out of its submenu.
    const auto named = itemsOf (*submenu (build (id), "ADD MODULATION"));
    EXPECT_NE (find (named, "BITE"), nullptr);
}

TEST_F (ParameterMenuTest, RemoveItemsOnePerRow)
{
    const juce::String id = "op.A.level";
    store().addRow (5, id);
    store().addRow (9, id);
    store().addRow (9, "op.B.level");
    // Mutes the VEL row on this parameter: a muted row still has to get its REMOVE item.
    store().setMuted (1, true, "x");
    const auto items = itemsOf (build (id));
    std::vector<juce::String> removes;
    for (const auto& i : items)
        if (i.id >= removeBase && i.id < removeBase + 100)
            removes.push_back (i.text);
    // The store holds three rows, but the second VEL row targets operator B, so this menu lists
    // only two.
    EXPECT_EQ (removes, (std::vector<juce::String> { "REMOVE ENV1 A", "REMOVE VEL" }));
    proc().undoManager.clearUndoHistory();
    perform (id, removeBase + 1);
    ASSERT_EQ (store().size(), 2);
    // Removing the middle row closes the gap: the ENV1 A row stays at index 0, and the operator B
    // row moves from index 2 to 1.
    EXPECT_EQ (store().getRows()[0].modIdx, 5);
    EXPECT_EQ (store().getRows()[1].target, "op.B.level");
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Remove VEL > " + title (id));
    perform (id, removeBase + 5);
    EXPECT_EQ (store().size(), 2) << "no such row";
}

TEST_F (ParameterMenuTest, NonDestinationsShowNoModulation)
{
    // Looks for a parameter that is no modulation destination and cannot follow the key. FX slot
    // parameters are passed over because their menus may start with a header, which would break
    // the count of two items below.
    juce::String plain;
    for (auto* base : proc().getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (base))
            if (palix::modDestinationOf (p->getParameterID()) == -1 && varn::keyModState (proc(), p->getParameterID()) == 0
                && ! p->getParameterID().startsWith ("fx."))
            {
                plain = p->getParameterID();
                break;
            }
    ASSERT_TRUE (plain.isNotEmpty());
    auto items = itemsOf (build (plain));
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].id, midiLearn);
    EXPECT_EQ (items[1].id, reset);

    // A row on it (from an older sound) gets a separator and its REMOVE item.
    juce::Array<juce::var> rows;
    auto* row = new juce::DynamicObject();
    row->setProperty ("modIdx", 5);
    row->setProperty ("target", plain);
    row->setProperty ("depth", 0.5);
    row->setProperty ("bipolar", false);
    row->setProperty ("mute", true);
    rows.add (juce::var (row));
    proc().setModAssignmentsFromVar (juce::var (rows));
    store().pullFromProcessor();
    // The row may not be kept, as its target is not a destination. The menu is checked only if the
    // row reached the store.
    if (store().size() == 1)
    {
        items = itemsOf (build (plain));
        // The two basic items, a separator and one REMOVE item: an existing row can be taken off,
        // but no ADD MODULATION entry is offered.
        ASSERT_EQ (items.size(), 4u);
        EXPECT_TRUE (items[2].separator);
        EXPECT_EQ (items[3].text, "REMOVE ENV1 A");
    }
}

TEST_F (ParameterMenuTest, PitchModulationForTuningControls)
{
    // The coarse, fine and combined tuning controls of an operator all lead to that operator's
    // single pitch target. Any other id, including one cut short after the operator letter, gives
    // an empty string.
    EXPECT_EQ (varn::pitchGroupOf ("op.B.semi"), "op.B.pitch");
    EXPECT_EQ (varn::pitchGroupOf ("op.A.fine"), "op.A.pitch");
    EXPECT_EQ (varn::pitchGroupOf ("op.C.semifine"), "op.C.pitch");
    EXPECT_EQ (varn::pitchGroupOf ("op.B.level"), "");
    EXPECT_EQ (varn::pitchGroupOf ("op.B."), "");
    EXPECT_EQ (varn::pitchGroupOf ("xx.B.semi"), "");

    const juce::String id = "op.B.semi";
    ASSERT_NE (palix::modDestinationOf (id), -1);
    const auto menu = build (id);
    const auto* pitch = submenu (menu, "ADD PITCH MODULATION (SMOOTH)");
    ASSERT_NE (pitch, nullptr);
    const auto pitchItems = itemsOf (*pitch);
    // The same source index is used as in ADD MODULATION, but counted from `addPitchBase`. The
    // base alone tells the action whether to target the control or its pitch group.
    EXPECT_EQ (find (pitchItems, "ENV1 A")->id, addPitchBase + 5);
    EXPECT_EQ (submenu (build ("op.B.level"), "ADD PITCH MODULATION (SMOOTH)"), nullptr);

    perform (id, addPitchBase + 5);
    ASSERT_EQ (store().size(), 1);
    // The row lands on the operator's pitch, not on the semi control whose menu was used, and the
    // undo text names the pitch target too.
    EXPECT_EQ (store().getRows()[0].target, "op.B.pitch");
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Add ENV1 A > " + title ("op.B.pitch"));
    // The tick comes from rows on the pitch group, so it shows here although no row targets
    // op.B.semi itself.
    const auto ticked = itemsOf (*submenu (build (id), "ADD PITCH MODULATION (SMOOTH)"));
    EXPECT_TRUE (find (ticked, "ENV1 A")->ticked);
}

TEST_F (ParameterMenuTest, FullMatrix)
{
    const juce::String id = "op.A.level";
    fillMatrix (id);
    const auto menu = build (id);
    // When the matrix is full, the submenu gives way to a single disabled entry with a different
    // text, so looking it up by its usual name finds nothing.
    EXPECT_EQ (submenu (menu, "ADD MODULATION"), nullptr);
    const auto items = itemsOf (menu);
    const auto* full = find (items, "ADD MODULATION: MOD MATRIX FULL");
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->id, matrixFull);
    EXPECT_FALSE (full->enabled);
    EXPECT_EQ (submenu (build ("op.B.semi"), "ADD PITCH MODULATION (SMOOTH)"), nullptr);

    // `fillMatrix` left this parameter without rows, so the add is refused for lack of room: the
    // size stays at 256 and the toast says why.
    perform (id, addBase + 5);
    EXPECT_EQ (store().size(), 256);
    EXPECT_TRUE (layer.isToastShown());
    EXPECT_EQ (layer.getToastText(), "MOD MATRIX FULL: REMOVE A ROW FIRST");

    // KEY MOD on a key-trackable parameter reports the full matrix too.
    const juce::String cutoff = "filter.0.cutoff";
    // State 4 means that the parameter could follow the key but there is no row left to do it
    // with.
    EXPECT_EQ (varn::keyModState (proc(), cutoff), 4);
    const auto cutoffItems = itemsOf (build (cutoff));
    const auto* key = find (cutoffItems, "KEY MOD: MOD MATRIX FULL");
    ASSERT_NE (key, nullptr);
    EXPECT_FALSE (key->enabled);
    // The toast text now differs from the one above, so this message has replaced it.
    perform (cutoff, keyMod);
    EXPECT_EQ (layer.getToastText(), "MOD MATRIX FULL: REMOVE A ROW TO USE KEY MOD");
}

TEST_F (ParameterMenuTest, KeyModItemFollowsItsState)
{
    const juce::String cutoff = "filter.0.cutoff";
    // The states met in these tests are 0 for a parameter that cannot follow the key, 1 for off, 3
    // for a muted key row and 4 for a full matrix.
    ASSERT_EQ (varn::keyModState (proc(), cutoff), 1);
    const auto off = itemsOf (build (cutoff));
    auto* key = find (off, "KEY MOD (CHROMATIC)");
    ASSERT_NE (key, nullptr);
    EXPECT_TRUE (key->enabled);
    EXPECT_FALSE (key->ticked);

    perform (cutoff, keyMod);
    ASSERT_EQ (store().size(), 1);
    // KEY MOD is an ordinary matrix row from source 25, bipolar and at depth 1. That is why the
    // menu then also offers REMOVE KEY.
    EXPECT_EQ (store().getRows()[0].modIdx, 25);
    EXPECT_TRUE (store().getRows()[0].bipolar);
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "KEY MOD on: " + title (cutoff));
    const auto on = itemsOf (build (cutoff));
    EXPECT_TRUE (find (on, "KEY MOD (CHROMATIC)")->ticked);
    EXPECT_NE (find (on, "REMOVE KEY"), nullptr);

    store().setMuted (0, true, "x");
    EXPECT_EQ (varn::keyModState (proc(), cutoff), 3);
    // On a muted row the pick only unmutes it and keeps the row. The next pick, with the row
    // active, removes it, so going from muted to off takes two picks.
    perform (cutoff, keyMod);
    EXPECT_FALSE (store().getRows()[0].mute);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "KEY MOD unmute: " + title (cutoff));
    perform (cutoff, keyMod);
    EXPECT_EQ (store().size(), 0);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "KEY MOD off: " + title (cutoff));
    // A single undo brings back the removed row, and the store shows it without a call to
    // pullFromProcessor.
    proc().undoManager.undo();
    EXPECT_EQ (store().size(), 1) << "each toggle is one undo step";

    // A parameter that cannot follow the key shows no KEY MOD item.
    EXPECT_EQ (varn::keyModState (proc(), "op.A.level"), 0);
    for (const auto& i : itemsOf (build ("op.A.level")))
        EXPECT_NE (i.id, keyMod);
}

TEST_F (ParameterMenuTest, FxSlotParameterHeader)
{
    const juce::String id = "fx.0.p0";
    auto* parameter = proc().parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr);
    const auto items = itemsOf (build (id));
    ASSERT_FALSE (items.empty());
    // The header takes index 0 for an FX slot parameter and pushes MIDI LEARN down, so tests that
    // read items by position have to allow for it.
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, parameter->getName (128));
    EXPECT_FALSE (itemsOf (build ("op.A.level"))[0].header);
}

TEST_F (ParameterMenuTest, QuickAssignExtras)
{
    const juce::StringArray targets { "out.A", "out.B" };
    EXPECT_EQ (varn::fmTargetKind ("out.A"), 1);
    EXPECT_EQ (varn::fmTargetKind ("mod.A.B"), 2);
    // An operator routed to itself has kind 0. The next lines show that kind 0 gives extras with
    // no `addItems` callback, so nothing is added to the menu.
    EXPECT_EQ (varn::fmTargetKind ("mod.A.A"), 0);
    const auto none = varn::makeQuickAssignMenuExtras (&store(), targets, 0, "OUT");
    EXPECT_FALSE ((bool) none.addItems);

    const auto extras = varn::makeQuickAssignMenuExtras (&store(), targets, 1, "OUT A+B", &control);
    auto items = itemsOf (build ("out.A", false, extras));
    const auto* velocity = find (items, juce::String::fromUTF8 ("VELOCITY \xe2\x86\x92 LEVEL"));
    ASSERT_NE (velocity, nullptr);
    EXPECT_EQ (velocity->id, extrasBase);
    EXPECT_NE (find (items, "QUICK ASSIGN"), nullptr);

    perform ("out.A", extrasBase + 0, extras);
    // One pick covers every target in the list: two targets give two rows, under one undo text
    // that uses the label passed in.
    EXPECT_EQ (store().size(), 2);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Add VELOCITY > OUT A+B");
    items = itemsOf (build ("out.A", false, extras));
    EXPECT_TRUE (find (items, juce::String::fromUTF8 ("VELOCITY \xe2\x86\x92 LEVEL"))->ticked);
    // The item is a toggle: with its rows present on both targets, the second pick removes both.
    perform ("out.A", extrasBase + 0, extras);
    EXPECT_EQ (store().size(), 0);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Remove VELOCITY > OUT A+B");
}

TEST_F (ParameterMenuTest, Gallery)
{
    // Each state is painted at scales 1 and 2, and the test checks only that the image file was
    // written, not how it looks.
    auto shoot = [] (const juce::PopupMenu& menu, const char* state) {
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (menu, scale), "param-menu", state, scale).existsAsFile());
    };
    const juce::String id = "op.A.level";
    shoot (build (id, true), "destination");
    proc().setCcParameters (74, { id });
    store().addRow (5, id);
    store().addRow (9, id);
    store().setMuted (1, true, "x");
    // Kept in a variable because its submenu is painted two lines down, and the submenu belongs to
    // this menu.
    const auto learned = build (id, true);
    shoot (learned, "learned-with-rows");
    shoot (*submenu (learned, "ADD MODULATION"), "add-modulation");
    shoot (build ("op.B.semi"), "tuning-pitch");
    proc().undoManager.clearUndoHistory();
    perform ("filter.0.cutoff", keyMod);
    shoot (build ("filter.0.cutoff"), "key-mod-on");
    shoot (build ("fx.0.p0"), "fx-header");
    shoot (build ("out.A", false, varn::makeQuickAssignMenuExtras (&store(), { "out.A" }, 1, "OUT A")), "quick-assign");
    // Replaces all the rows set up so far, so the full-matrix pictures have to come after the
    // others.
    fillMatrix (id);
    shoot (build (id), "matrix-full");
    shoot (build ("filter.0.cutoff"), "key-mod-matrix-full");
}

TEST_F (ParameterMenuTest, NoHostNoMenu)
{
    juce::Component loose;
    // A component outside any host gives false and no menu, so callers can pass one that is not
    // attached yet.
    EXPECT_FALSE (varn::showParameterMenu (loose, "op.A.level", nullptr, nullptr, {}, {}, {}));
}
} // namespace
