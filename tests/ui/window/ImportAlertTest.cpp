// The Operator import's alerts as real windows: one styled alert per owner that Return, Escape or
// its owner closes without a modal loop, a second alert replacing the first, an owner that closes
// its alerts as it goes (its look with it), and the import's outcome routed into them.
#include "ui/editor/ImportAlert.h"

#include "processor/PluginProcessor.h"
#include "state/ScratchPatchesFolder.h"
#include "state/operator/PresetText.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"

#include <gtest/gtest.h>

bool haveDisplay();

namespace
{
using varn::test::deliverPendingMessages;
using Safe = juce::Component::SafePointer<juce::AlertWindow>;

// The topmost alert shown now.
juce::AlertWindow* topAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

juce::String messageOf (const juce::AlertWindow& alert)
{
    return alert.getProperties()[varn::props::varnMessage].toString();
}

void press (juce::AlertWindow& alert, int keyCode)
{
    static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (keyCode));
    deliverPendingMessages();
}

// An owner that closes its alerts as it goes, the way the header bar and the editor do.
struct Owner : juce::Component
{
    ~Owner() override { varn::dismissAlertsOwnedBy (*this); }
};

class ImportAlerts : public varn::test::ScratchPatchesFolder
{
protected:
    ImportAlerts() : ScratchPatchesFolder ("varn-import-alert-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        ScratchPatchesFolder::SetUp();
        owner.setLookAndFeel (&lnf);
    }

    void TearDown() override
    {
        varn::dismissAlertsOwnedBy (owner);
        varn::dismissAlertsOwnedBy (other);
        deliverPendingMessages();
        EXPECT_EQ (varn::openImportAlerts(), 0);
        owner.setLookAndFeel (nullptr);
        if (! patches.getFullPathName().isEmpty())
            ScratchPatchesFolder::TearDown();
    }

    varn::VarnLookAndFeel lnf;
    Owner owner, other;
};
} // namespace

TEST_F (ImportAlerts, OneStyledAlertThatReturnOrEscapeCloses)
{
    varn::showImportAlert (owner, "Imported Bell", "APPROXIMATED:\n  FM DEPTH\n  RATE\n");
    Safe alert (topAlert());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Imported Bell");
    EXPECT_EQ (messageOf (*alert), "APPROXIMATED:\n  FM DEPTH\n  RATE\n");
    EXPECT_EQ (varn::intProperty (*alert, varn::props::varnMaxLines), 5);
    EXPECT_EQ (&alert->getLookAndFeel(), &lnf);
    EXPECT_TRUE (alert->isAlwaysOnTop());
    EXPECT_TRUE (alert->isCurrentlyModal (false));
    ASSERT_EQ (alert->getNumButtons(), 1);
    EXPECT_EQ (alert->getButton (0)->getButtonText(), "OK");
    EXPECT_EQ (varn::openImportAlerts (&owner), 1);
    varn::test::writeGallery ("importalert", "report", *alert, 2.0f, varn::chassis);

    press (*alert, juce::KeyPress::returnKey);
    EXPECT_EQ (alert, nullptr); // deleted by its own callback once its modal state ended
    EXPECT_EQ (varn::openImportAlerts(), 0);

    // A one-line message still gets three lines; Escape closes it too.
    varn::showImportAlert (owner, "Import failed", "PAD.adv: the file does not exist. The current sound is unchanged.");
    Safe failed (topAlert());
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (varn::intProperty (*failed, varn::props::varnMaxLines), 3);
    varn::test::writeGallery ("importalert", "failed", *failed, 2.0f, varn::chassis);
    press (*failed, juce::KeyPress::escapeKey);
    EXPECT_EQ (failed, nullptr);

    // Closed alerts are forgotten; dismissing then finds nothing to do.
    varn::dismissAlertsOwnedBy (owner);
    EXPECT_EQ (varn::openImportAlerts(), 0);
}

TEST_F (ImportAlerts, SecondAlertOfAnOwnerReplacesTheFirstAndLeavesOthers)
{
    varn::showImportAlert (other, "Other", "Kept");
    Safe kept (topAlert());
    varn::showImportAlert (owner, "First", "One");
    Safe first (topAlert());
    varn::showImportAlert (owner, "Second", "Two");
    Safe second (topAlert());
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    // The first one left its modal state and the owner's look at once; it goes with the next message.
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->isCurrentlyModal (false));
    EXPECT_EQ (&first->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    deliverPendingMessages();
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (second->getName(), "Second");
    EXPECT_EQ (varn::openImportAlerts (&owner), 1);
    EXPECT_EQ (varn::openImportAlerts (&other), 1);
    EXPECT_EQ (varn::openImportAlerts(), 2);

    varn::dismissAlertsOwnedBy (other);
    deliverPendingMessages();
    EXPECT_EQ (kept, nullptr);
    EXPECT_NE (second, nullptr);
}

TEST_F (ImportAlerts, AnOwnerThatGoesTakesItsAlertsAndItsLookAlong)
{
    auto look = std::make_unique<varn::VarnLookAndFeel>();
    auto header = std::make_unique<Owner>();
    header->setLookAndFeel (look.get());
    varn::showImportAlert (*header, "Imported Pad", "CLIPPED:\n  VOICES 32 -> 16\n");
    Safe alert (topAlert());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (&alert->getLookAndFeel(), look.get());

    header->setLookAndFeel (nullptr);
    header.reset();
    ASSERT_NE (alert, nullptr); // deleted by the next message, no longer using the owner's look
    EXPECT_EQ (&alert->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    look.reset();
    deliverPendingMessages();
    EXPECT_EQ (alert, nullptr);
    EXPECT_EQ (varn::openImportAlerts(), 0);

    // A presenter whose owner has gone shows nothing.
    auto gone = std::make_unique<Owner>();
    varn::ImportAlertPresenter presenter (*gone);
    gone.reset();
    presenter.showImportAlert ("Imported X", "Y");
    EXPECT_EQ (topAlert(), nullptr);
}

TEST_F (ImportAlerts, ImportOutcomeComesAsTheOwnersAlert)
{
    PALIXAudioProcessor processor;
    EXPECT_FALSE (varn::runOperatorImport (processor, owner, temp.getChildFile ("PAD.adv")));
    Safe failed (topAlert());
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->getName(), "Import failed");
    EXPECT_EQ (messageOf (*failed), "PAD.adv: the file does not exist. The current sound is unchanged.");
    EXPECT_EQ (varn::openImportAlerts (&owner), 1);

    // Nothing to tell: no alert, and the earlier one stays until it is closed.
    const auto plain = temp.getChildFile ("Plain.adv");
    const auto bytes = varn::test::PresetText ("Plain").set ("Globals/Algorithm", "0").gzipped();
    ASSERT_TRUE (plain.replaceWithData (bytes.data(), bytes.size()));
    EXPECT_TRUE (varn::runOperatorImport (processor, owner, plain));
    EXPECT_EQ (processor.getPatchName(), "Plain");
    EXPECT_EQ (topAlert(), failed.getComponent());

    // Something to tell: the report replaces it.
    const auto busy = temp.getChildFile ("Busy.adv");
    const auto voices = varn::test::PresetText ("Busy").set ("Globals/NumVoices", "13").gzipped();
    ASSERT_TRUE (busy.replaceWithData (voices.data(), voices.size()));
    EXPECT_TRUE (varn::runOperatorImport (processor, owner, busy));
    deliverPendingMessages();
    EXPECT_EQ (failed, nullptr);
    auto* report = topAlert();
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getName(), "Imported Busy");
    EXPECT_TRUE (messageOf (*report).contains ("VOICES 32 -> 16")) << messageOf (*report);
}
