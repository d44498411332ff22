// QUICK ASSIGN on the NOTE source: KEY and KEY FALL differ only in the sign of their depth.
#include "ui/osc/KeyMod.h"

#include "processor/PluginProcessor.h"

#include "../base/StoreHost.h"

#include <gtest/gtest.h>

namespace
{
bool ticked (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return it.getItem().isTicked;
    ADD_FAILURE() << "no item " << id;
    return false;
}

TEST (QuickAssign, KeyFallTicksOnlyOnFallingRowsAndKeyTurnsThemAround)
{
    PALIXAudioProcessor proc;
    varn::test::StoreHost host (proc);
    auto& store = host.store;
    const juce::StringArray targets { "out.A", "mod.B.A" };

    EXPECT_EQ (varn::applyQuickAssign (store, targets, 2, "A"), 1);
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "Add KEY FALL > A");
    ASSERT_EQ (store.size(), 2);
    for (const auto& row : store.getRows())
    {
        EXPECT_EQ (row.modIdx, 10);
        EXPECT_FLOAT_EQ (row.depth, -0.3f);
    }
    juce::PopupMenu menu;
    varn::addQuickAssignItems (menu, store, targets, 3);
    EXPECT_TRUE (ticked (menu, 402));
    EXPECT_FALSE (ticked (menu, 401));

    // KEY on falling rows keeps the rows and turns their depth to rising.
    EXPECT_EQ (varn::applyQuickAssign (store, targets, 1, "A"), 1);
    ASSERT_EQ (store.size(), 2);
    for (const auto& row : store.getRows())
        EXPECT_FLOAT_EQ (row.depth, 0.3f);
    // Once every target has it, KEY removes it as one step.
    EXPECT_EQ (varn::applyQuickAssign (store, targets, 1, "A"), 2);
    EXPECT_EQ (store.size(), 0);
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "Remove KEY > A");
}
} // namespace
