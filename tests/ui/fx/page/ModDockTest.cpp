// The FX page's modulation dock: chips, their counts and tips, the selected operator, drags.
#include "../../base/StoreHost.h"
#include "support/Gallery.h"
#include "ui/fx/page/FxModDock.h"

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;

namespace
{
// JUCE looks for a DragAndDropContainer among the parents of a component that starts a drag, so
// the host has to be one as well as supply the store.
struct DockHost : public StoreHost, public juce::DragAndDropContainer
{
    using StoreHost::StoreHost;
};

struct ModDock : public ::testing::Test
{
    // The order matters: the host is built from the processor, and members are destroyed in
    // reverse, so the dock goes first and the processor last.
    std::unique_ptr<PALIXAudioProcessor> proc = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<DockHost> host = std::make_unique<DockHost> (*proc);
    FxModDock dock;

    void SetUp() override
    {
        host->setSize (1109, 40);
        host->addAndMakeVisible (dock);
        dock.setBounds (0, 0, 1109, 26);
    }
    void TearDown() override { host->removeChildComponent (&dock); }

    FxModDock::Chip& chip (int i) { return *dock.chips[(size_t) i]; }
};

// Only x moves away from the press point (5, 5), so the drag distance is exactly dx.
juce::MouseEvent dragTo (juce::Component& c, float dx)
{
    const auto ms = juce::Desktop::getInstance().getMainMouseSource();
    return { ms, { 5.0f + dx, 5.0f }, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false };
}
} // namespace

TEST_F (ModDock, ChipsSitInOneRowWithGroupGaps)
{
    EXPECT_EQ (chip (0).getBounds(), juce::Rectangle<int> (66, 4, 62, 18));
    // A chip is 62 wide with a 4 px gap, a pitch of 66. Eight pitches and 6 px of extra group gap
    // put chip 8 at 66 + 528 + 6 = 600; the 10 px before chip 12 are the same 4 + 6.
    EXPECT_EQ (chip (8).getX(), 66 + 8 * 66 + 6);
    EXPECT_EQ (chip (12).getX(), chip (11).getRight() + 10);
    EXPECT_EQ (chip (19).getWidth(), 32);
    EXPECT_EQ (chip (4).caption, "MOD01");
    EXPECT_EQ (chip (19).caption, "M8");
    EXPECT_EQ (chip (11).source, modSource::rnd);
    EXPECT_EQ (chip (1).source, modSource::env2);
    EXPECT_TRUE (dock.tooltipAt ({ 10, 10 }).startsWith ("MOD DOCK"));
}

TEST_F (ModDock, CountsAndTipsFollowTheStore)
{
    auto& store = host->store;
    store.addRow (modSource::vel, "fx.0.p0");
    store.addRow (modSource::mod1, "fx.0.p1");
    store.addRow (modSource::mod1, "fx.0.p2");
    store.setMuted (2, true, "mute");
    // The change message is normally delivered later by the message loop. Without this call the
    // chips would still show their old counts.
    store.dispatchPendingMessages(); // the store's change message
    EXPECT_EQ (chip (8).targetCount, 1);
    EXPECT_EQ (chip (4).targetCount, 2); // muted rows count
    EXPECT_TRUE (chip (8).getTooltip().endsWith (": 1 target"));
    EXPECT_TRUE (chip (4).getTooltip().endsWith (": 2 targets"));
    EXPECT_TRUE (chip (9).getTooltip().endsWith (": no targets yet"));
    test::writeGallery ("fx-moddock", "counts", dock, 2.0f);

    proc->setMacroName (0, "BRIGHT");
    // The new name reaches the tip through this call, while the caption stays M1.
    dock.refreshTips();
    EXPECT_TRUE (chip (12).getTooltip().startsWith ("BRIGHT"));
    EXPECT_EQ (chip (12).caption, "M1");
}

TEST_F (ModDock, SelectedOperatorDrivesTheFirstChip)
{
    host->store.addRow (modSource::env1A + 2, "fx.1.p0");
    dock.setSelectedOperator (2);
    // The first chip's source is env1A plus the selected operator, here 5 + 2 = 7. The count is
    // right without dispatching the store's message, since selecting an operator updates the chip
    // itself.
    EXPECT_EQ (chip (0).source, 7);
    EXPECT_EQ (chip (0).colour, modSourceColour (7));
    EXPECT_EQ (chip (0).targetCount, 1);
    EXPECT_TRUE (chip (0).getTooltip().startsWith ("ENV1 AMP C"));
    dock.setSelectedOperator (-1);
    // Operator numbers are clamped to 0 to 3, so out-of-range input selects the nearest end.
    EXPECT_EQ (dock.selectedOperator, 0);
    dock.setSelectedOperator (9);
    EXPECT_EQ (dock.selectedOperator, 3);
}

TEST_F (ModDock, DragStartsPastSixPixelsOnce)
{
    auto& c = *dock.chips[5];
    // The threshold is exclusive: exactly 6 px is still a click, 7 px is a drag. The release
    // clears the flag so that the next press can start a new drag.
    c.mouseDrag (dragTo (c, 6.0f));
    EXPECT_FALSE (c.dragStarted);
    c.mouseDrag (dragTo (c, 7.0f));
    EXPECT_TRUE (c.dragStarted);
    c.mouseUp (dragTo (c, 7.0f));
    EXPECT_FALSE (c.dragStarted);
}
