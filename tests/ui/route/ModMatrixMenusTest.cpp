// The MOD MATRIX popups and the short names of destinations.
#include "MatrixFixture.h"

#include "params/FxParameterHelp.h"
#include "ui/osc/KeyMod.h"

namespace
{
using namespace varn::test;
using varn::destinationDisplayName;
} // namespace

// Ids that resolve become a caption for display; an id the function does not know, or does not
// name, must come back unchanged, as "op.A.nosuchkey" and "fx.0.type" do, so that a row never
// shows an empty destination.
TEST_F (MatrixPanel, DestinationNames)
{
    // Slot 1 gets a type so that "fx.1.p0" has a caption to find below; slot 2 stays empty, which
    // makes "fx.2.p0" fall back to its number.
    setFxType (1, 1); // DELAY

    // Slots count from 0 in ids and from 1 in names: "fx.4.mix" reads FX 5 and "p0" reads PARAM 1.
    // "filter.0" and "filter.F1" are two spellings of the same filter, so both give FILTER01.
    const std::pair<const char*, const char*> cases[] = {
        { "master.vol", "MASTER \xc2\xb7 VOL" },
        { "global.masterSemi", "MASTER \xc2\xb7 SEMI" },
        { "arp.swing", "ARP \xc2\xb7 SWING" },
        { "op.A.gpos", "OSC A \xc2\xb7 GRAIN POS" },
        { "op.C.semifine", "OSC C \xc2\xb7 SEMI FINE" },
        { "op.A.nosuchkey", "op.A.nosuchkey" },
        { "out.C", "OUT C" },
        { "mod.A.B", "FM A \xe2\x86\x92 B" },
        { "filter.0.cutoff", "FILTER01 \xc2\xb7 CUTOFF" },
        { "filter.F1.res", "FILTER01 \xc2\xb7 RES" },
        { "filter.1.drive", "FILTER02 \xc2\xb7 DRIVE" },
        { "fx.4.mix", "FX 5 \xc2\xb7 MIX" },
        { "fx.2.p0", "FX 3 \xc2\xb7 PARAM 1" }, // an empty slot has no captions
        { "fx.0.type", "fx.0.type" },
        { "harm.B.17", "HARM B \xc2\xb7 #17" },
        { "something", "something" },
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ (destinationDisplayName (id, &p.parameters), u8 (name)) << id;

    // The caption comes from the type loaded in the slot, so it needs the parameters; with a null
    // pointer the same id still gets a usable numbered name.
    EXPECT_EQ (destinationDisplayName ("fx.1.p0", &p.parameters), u8 ("FX 2 \xc2\xb7 DELAY TIME"));
    EXPECT_EQ (destinationDisplayName ("fx.1.p0", nullptr), u8 ("FX 2 \xc2\xb7 PARAM 1"));
}

TEST_F (MatrixPanel, SourcePopupGreysWhatCannotBeChosen)
{
    // Rows 0 and 1 share a destination and rows 1 and 2 share a source. Only row 1 stands in the
    // way of row 0, since a source and destination pair may exist once; VEL on master.vol does not
    // count against it.
    addRow (0, "op.A.coarse");
    addRow (9, "op.A.coarse");
    addRow (9, "master.vol");

    juce::StringArray ids;
    juce::PopupMenu menu;
    panel->buildSourceMenu (menu, 0, ids);
    const auto entries = menuEntries (menu);
    // One id for each of the 32 sources; menuEntries has already dropped the separators, so the
    // two counts can be compared.
    ASSERT_EQ (entries.size(), 32u);
    EXPECT_EQ (ids.size(), 32);
    // The groups' order: MOD 1-4, WHEEL, BEND, ENV1 A-D ...
    EXPECT_EQ (entries[4].path, "WHEEL");
    EXPECT_EQ (entries[5].path, "BEND");
    EXPECT_EQ (entries[6].path, "ENV1 A");
    EXPECT_EQ (entries.back().path, "M8");

    const auto* own = findEntry (entries, "MOD 1");
    // The row's own source stays enabled although its pair exists, because the pair is this row's.
    EXPECT_TRUE (own->ticked && own->enabled);
    EXPECT_FALSE (findEntry (entries, "VEL")->enabled) << "VEL already drives op.A.coarse";
    EXPECT_TRUE (findEntry (entries, "NOTE")->enabled);
    // The expectation is asked of the key tracking itself instead of being written down: kind 0
    // means the destination cannot follow the key, and KEY must be greyed exactly then.
    const bool coarseFollowsKey = varn::keyTrackMappingOf (p, "op.A.coarse", false).kind != 0;
    EXPECT_EQ (findEntry (entries, "KEY")->enabled, coarseFollowsKey);
    // Ids are the source indices as text.
    EXPECT_EQ (varn::ModMatrixPanel::menuChoice (ids, findEntry (entries, "KEY")->id), "25");

    // A destination that cannot follow the key greys KEY.
    addRow (1, "arp.swing");
    ids.clear();
    juce::PopupMenu swing;
    // Row 3 is the one just added behind rows 0 to 2, and its destination, not row 0's, decides
    // what is grey here.
    panel->buildSourceMenu (swing, 3, ids);
    EXPECT_EQ (findEntry (menuEntries (swing), "KEY")->enabled, varn::keyTrackMappingOf (p, "arp.swing", false).kind != 0);

    // For a new row: every source, none ticked.
    ids.clear();
    juce::PopupMenu fresh;
    // Row -1 stands for a row that does not exist yet: it has no destination, so no pair can
    // collide and KEY cannot be ruled out.
    panel->buildSourceMenu (fresh, -1, ids);
    for (const auto& e : menuEntries (fresh))
        EXPECT_TRUE (e.enabled && ! e.ticked) << e.path;
}

TEST_F (MatrixPanel, DestinationPopupTree)
{
    juce::StringArray ids;
    juce::PopupMenu menu;
    // The third argument is the current destination, which gets the tick; the last one tells
    // whether the row's source is KEY.
    panel->buildDestinationMenu (menu, ids, "filter.1.res", false);
    const auto entries = menuEntries (menu);
    ASSERT_EQ ((int) entries.size(), ids.size() + 1) << "one id per item but NO FX IN THE POOL";

    juce::StringArray roots;
    // This iterator stays on the top level, so only the submenu captions are joined, in the order
    // shown; a separator among them would appear as an empty name.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        roots.add (it.getItem().text);
    EXPECT_EQ (roots.joinIntoString (","), "MASTER,ARP,OSC A,OSC B,OSC C,OSC D,OUT,FM,FILTER01,FILTER02,FX");

    const std::pair<const char*, const char*> items[] = {
        { "MASTER / VOL", "master.vol" },
        { "MASTER / PITCH (SMOOTH)", "global.pitch" },
        { "ARP / OCTAVES", "arp.octaves" },
        { "OSC B / TUNING / SEMI FINE", "op.B.semifine" },
        { "OSC B / TUNING / PITCH (SMOOTH)", "op.B.pitch" },
        { "OSC C / UNISON", "op.C.uni" },
        { "OSC D / GRANULAR / JITTER", "op.D.gjitter" },
        { "OSC A / AUDIO IN / IN GAIN", "op.A.ingain" },
        { "OUT / OUT C", "out.C" },
        { "FM / FM A \xe2\x86\x92 B", "mod.A.B" },
        { "FM / FM D \xe2\x86\x92 C", "mod.D.C" },
        { "FILTER02 / RES", "filter.1.res" },
    };
    for (const auto& [path, id] : items)
    {
        const auto* e = findEntry (entries, u8 (path));
        ASSERT_NE (e, nullptr) << path;
        EXPECT_EQ (varn::ModMatrixPanel::menuChoice (ids, e->id), id) << path;
        EXPECT_EQ (e->ticked, juce::String (id) == "filter.1.res") << path;
    }
    // Four operators with three others each give 4 x 3 = 12 items; an operator modulating itself
    // would push the count to 16.
    int fmItems = 0;
    for (const auto& e : entries)
        fmItems += e.path.startsWith ("FM / ") ? 1 : 0;
    EXPECT_EQ (fmItems, 12);
    const auto firstFm = std::find_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.path.startsWith ("FM / "); });
    EXPECT_EQ (firstFm->path, u8 ("FM / FM A \xe2\x86\x92 B"));

    // Every slot NONE: the FX submenu says so and offers nothing to choose.
    const auto* none = findEntry (entries, "FX / NO FX IN THE POOL");
    ASSERT_NE (none, nullptr);
    EXPECT_FALSE (none->enabled);
    // The placeholder has no entry in the ids, so choosing it has to yield an empty id, not a
    // neighbour's.
    EXPECT_EQ (varn::ModMatrixPanel::menuChoice (ids, none->id), "");

    // A KEY row: destinations that cannot follow the key are greyed.
    ids.clear();
    juce::PopupMenu keyMenu;
    panel->buildDestinationMenu (keyMenu, ids, {}, true);
    // The placeholder is skipped here because item n stands for ids[n - 1], and it has no such
    // entry.
    for (const auto& e : menuEntries (keyMenu))
        if (e.id > 0)
        {
            EXPECT_EQ (e.enabled, varn::keyTrackMappingOf (p, ids[e.id - 1], false).kind != 0) << e.path;
        }
}

TEST_F (MatrixPanel, FxSubmenusFollowTheSlots)
{
    // Slots 1 and 7 are the ones the menu shows as FX 2 and FX 8.
    setFxType (1, 1);  // DELAY
    setFxType (7, 23); // STUTTER
    setPlain ("fx.7.sync", 0.0f);

    // The items and their ids are returned together, since an item's number means something only
    // with the id list of the same build.
    const auto build = [this] (const juce::String& current)
    {
        juce::StringArray ids;
        juce::PopupMenu menu;
        panel->buildDestinationMenu (menu, ids, current, false);
        return std::make_pair (menuEntries (menu), ids);
    };

    {
        // Slot 4 is empty but holds the row's current destination, so it must stay listed or the
        // popup would have nothing to tick.
        const auto [entries, ids] = build ("fx.4.p3");
        // The current destination's slot is listed though it is empty, with its parameter.
        const auto* param = findEntry (entries, u8 ("FX / FX 5 \xc2\xb7 EMPTY / PARAM 4"));
        ASSERT_NE (param, nullptr);
        EXPECT_TRUE (param->ticked);
        EXPECT_NE (findEntry (entries, u8 ("FX / FX 5 \xc2\xb7 EMPTY / MIX")), nullptr);
        EXPECT_EQ (findEntry (entries, "FX / NO FX IN THE POOL"), nullptr);
        EXPECT_NE (findEntry (entries, u8 ("FX / FX 2 \xc2\xb7 DELAY / MIX")), nullptr);
        // Slot 2, shown as FX 3, is neither loaded nor current, so nothing of it may be listed.
        for (const auto& e : entries)
            EXPECT_FALSE (e.path.contains (u8 ("FX 3 \xc2\xb7"))) << "slot 3 is empty: " << e.path;

        // STUTTER running free lists no p6, p8 or p9.
        for (int k : { 6, 8, 9 })
            for (const auto& e : entries)
                if (e.path.startsWith (u8 ("FX / FX 8 \xc2\xb7")))
                {
                    EXPECT_NE (ids[e.id - 1], "fx.7.p" + juce::String (k)) << e.path;
                }
    }

    // With sync on, p8 and p9 are listed exactly when they resolve to a caption, while p6 stays
    // out in both modes.
    setPlain ("fx.7.sync", 1.0f);
    const auto [entries, ids] = build ({});
    for (int k : { 8, 9 })
    {
        const auto id = "fx.7.p" + juce::String (k);
        const bool listed = ids.contains (id);
        EXPECT_EQ (listed, varn::resolveFxParamId (id, &p.parameters).caption.isNotEmpty()) << id;
    }
    EXPECT_FALSE (ids.contains ("fx.7.p6"));
}

TEST_F (MatrixPanel, PopupAnswersEditTheStore)
{
    addRow (0, "filter.0.cutoff");
    addRow (1, "filter.0.cutoff");

    // A new row: the source popup under the rows, then the destination popup.
    const auto slot = panel->getRow (1)->getBounds().translated (0, 30);
    // A row is 27 high with a gap of 3, so moving row 1 down by 30 lands on the first empty slot.
    click (*panel, slot.getCentre().toFloat());
    ASSERT_TRUE (caught.open);
    // The popup hangs on slot 2: 44 + 2 x 30 = 104.
    EXPECT_EQ (caught.area, juce::Rectangle<int> (0, 104, panel->usableWidth(), 27));
    choose ("WHEEL");
    ASSERT_TRUE (caught.open);
    EXPECT_EQ (caught.area, juce::Rectangle<int> (679 / 2, 44, 2, 2));
    choose ("FILTER02 / CUTOFF");
    ASSERT_EQ (store().size(), 3);
    // WHEEL follows MOD 1 to MOD 4, which makes it source 4.
    EXPECT_EQ (store().getRows()[2].modIdx, 4);
    // The two popups together make one undo step; picking the source alone must not leave one
    // behind.
    EXPECT_EQ (undoSteps (p), u8 ("Add WHEEL > FILTER02 \xc2\xb7 CUTOFF"));

    // A row's source: the store refuses a pair that exists and the rows stay.
    p.undoManager.clearUndoHistory();
    // The point is in the row's own coordinates, while the area caught below is in the panel's.
    click (*panel->getRow (0), { 40.0f, 13.0f });
    ASSERT_TRUE (caught.open);
    EXPECT_EQ (caught.area, juce::Rectangle<int> (8, 44, 78, 27));
    choose ("MOD 2");
    // MOD 2 already drives this cutoff through row 1, so the row keeps source 0.
    EXPECT_EQ (store().getRows()[0].modIdx, 0);
    click (*panel->getRow (0), { 40.0f, 13.0f });
    choose ("AT");
    EXPECT_EQ (store().getRows()[0].modIdx, 11);
    // Only the accepted change is in the history; the refused one left no step.
    EXPECT_EQ (undoSteps (p), u8 ("Mod source AT > FILTER01 \xc2\xb7 CUTOFF"));

    // A row's destination.
    p.undoManager.clearUndoHistory();
    const auto* row = panel->getRow (1);
    // The destination field spans from 190 to 62 left of the row's right end, so 150 falls inside
    // it.
    click (*panel->getRow (1), { (float) row->getWidth() - 150.0f, 13.0f });
    ASSERT_TRUE (caught.open);
    EXPECT_EQ (caught.area, juce::Rectangle<int> (row->getWidth() - 190, 74, 128, 27));
    choose ("MASTER / VOL");
    EXPECT_EQ (store().getRows()[1].target, "master.vol");
    EXPECT_EQ (undoSteps (p), u8 ("Mod target MOD 2 > MASTER \xc2\xb7 VOL"));

    // Dismissed, an answer outside the ids, an edit on a row that is gone: nothing changes.
    const auto before = store().serialiseAssignRows();
    click (*panel->getRow (0), { 40.0f, 13.0f });
    // JUCE reports 0 for a menu that was dismissed; 999 lies past the last id.
    caught.answer (0);
    caught.answer (999);
    settle();
    EXPECT_EQ (rowsText (store().serialiseAssignRows()), rowsText (before));
    EXPECT_FALSE (panel->setRowSource (7, 3));
    EXPECT_FALSE (panel->setRowDestination (7, -1, "master.vol"));

    // The popup's row went away while it was open (a state load): the answer finds no row.
    click (*panel->getRow (0), { 40.0f, 13.0f });
    // The answer and the item's number are taken while the popup is still valid, then used after
    // the rows are gone.
    auto answer = caught.answer;
    const int pick = findEntry (caughtEntries(), "VEL")->id;
    loadRows (juce::var (juce::Array<juce::var>()));
    settle();
    answer (pick);
    // A late answer must not turn into a new row either.
    EXPECT_EQ (store().size(), 0);

    // The panel closed while its popup was open: the answer does nothing.
    addRow (0, "master.vol");
    // With one row present, slot 1 begins at 74, and 87 is about its middle.
    click (*panel, { 300.0f, 44.0f + 30.0f + 13.0f });
    ASSERT_TRUE (caught.open);
    answer = caught.answer;
    // The copied answer outlives the panel here, so it has to notice that the panel is gone before
    // touching it.
    panel.reset();
    answer (1);
    EXPECT_EQ (store().size(), 1);
}
