// The menus of the FX strips as real popups: a right-click on the GATER step editor's bars
// opens the step menu, the preset box opens the starter list, the keyboard picks an item and
// the pick becomes one named step; a menu answered after its page is gone changes nothing; a
// right-click on a crossover handle opens its parameter menu; the side tab's FX-type popup
// opens on the press and its unit items act as steps; the live visual's menu sets the slot's
// visuals level.
#include "engine/fx/FxMappings.h"
#include "processor/PluginProcessor.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/fx/editors/CrossoverEditor.h"
#include "ui/fx/page/FxPage.h"
#include "ui/fx/editors/GaterStepEditor.h"

#include "../base/StoreHost.h"

#include <gtest/gtest.h>

// Shows an FX page in a desktop window and works its popup menus by key press. Each test opens a
// menu through a mouse handler or a direct call, pumps the message queue so the popup exists, and
// then finds it as the front modal component. Picks go to the menu's own window as down and return
// keys, and their effect is read back from the processor and the strip. The fixture clears the
// undo history last in its setup, so a test that expects no step can simply ask whether anything
// can be undone.
bool haveDisplay();

namespace
{
using varn::test::deliverPendingMessages;
namespace fxt = palix::fxtype;

// Index 0 is the front-most modal component. Null means no menu is open, which the tests also use
// to check that a pick closed it.
juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

// Hands the key straight to the window's peer. False means the component has no peer of its own or
// nothing took the key.
bool typeInto (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

// Takes the value in the parameter's own range and converts it to the 0 to 1 that the host call
// expects. A failed assertion leaves only this helper; the caller carries on.
void setRaw (PALIXAudioProcessor& p, const juce::String& id, float raw)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

class FxEditorMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        proc = std::make_unique<PALIXAudioProcessor>();
        // Empties slots 0 to 29 first, so the two types set below are the only effects, whatever
        // the defaults are.
        for (int s = 0; s < 30; ++s)
            setRaw (*proc, "fx." + juce::String (s) + ".type", (float) fxt::none);
        setRaw (*proc, "fx.0.type", (float) fxt::gater);
        setRaw (*proc, "fx.0.p9", 1.0f);
        setRaw (*proc, "fx.1.type", (float) fxt::multiband);
        setRaw (*proc, "fx.stackBound0", 2.0f);
        setRaw (*proc, "fx.stackBound1", 2.0f);
        host = std::make_unique<varn::test::StoreHost> (*proc);
        host->setLookAndFeel (look.get());
        host->setSize (1109, 760);
        page = std::make_unique<varn::FxPage> (*proc);
        page->multiView = true;
        page->applyStackViewMode();
        page->setBounds (0, 0, 1109, 760);
        host->addAndMakeVisible (*page);
        page->timerCallback();
        host->addToDesktop (0);
        host->setVisible (true);
        ASSERT_TRUE (takeKeyboardFocus (*host)) << "the X server never gave the window the focus";
        proc->undoManager.clearUndoHistory();
    }

    // Also runs after a skipped setup, when the pointers are still null. Menus are dismissed and
    // their answers delivered while the page still exists; then the page goes before its host, and
    // the processor both refer to goes last.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
        page.reset();
        if (host != nullptr)
        {
            host->removeFromDesktop();
            host->setLookAndFeel (nullptr);
        }
        host.reset();
        proc.reset();
    }

    // Valid only while the page lives and slot 0 holds the gater; neither is checked here.
    varn::FxSlotStrip::GaterOverlay& gater() { return *page->strip (0).gaterOverlay; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    // Each down key moves to the next item that can be chosen, skipping headers, so pick (2) takes
    // the second one. The menu reports its result asynchronously, hence the pump after return.
    void pick (int downs)
    {
        auto* menu = topModal();
        ASSERT_NE (menu, nullptr);
        for (int i = 0; i < downs; ++i)
            typeInto (*menu, juce::KeyPress (juce::KeyPress::downKey));
        typeInto (*menu, juce::KeyPress (juce::KeyPress::returnKey, {}, '\r'));
        deliverPendingMessages();
    }

    // Declared first, so it is destroyed after the components that draw with it.
    std::shared_ptr<varn::VarnLookAndFeel> look = varn::VarnLookAndFeel::getShared();
    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::test::StoreHost> host;
    std::unique_ptr<varn::FxPage> page;
};

TEST_F (FxEditorMenus, StepMenuAndPresetListPickAsSteps)
{
    ASSERT_TRUE (gater().isShowing());
    const auto bars = gater().barArea();
    // The middle of the third of 16 equal bars: with a width of 320 this is 50, between the bar's
    // edges at 40 and 60.
    const juce::Point<float> step3 (bars.getX() + bars.getWidth() * 2.5f / 16.0f, bars.getCentreY());
    gater().mouseDown (varn::test::makeMouseEvent (gater(), { step3, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) }));
    deliverPendingMessages();
    // A right press must not start a drawing stroke.
    EXPECT_FALSE (gater().drawing);
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    varn::test::writeGallery ("gater-steps", "step-menu", *menu, 2.0f, varn::chassis);
    pick (2);                                            // the second item: STEP 3 OFF
    EXPECT_EQ (lastStep(), "GATER: STEP OFF");
    // Levels count from 0, so step 3 is index 2.
    EXPECT_EQ (proc->getFxGaterPattern (0).levels[2], 0);
    EXPECT_EQ (topModal(), nullptr);

    const auto preset = gater().headerBoxes()[varn::FxSlotStrip::GaterOverlay::presetItem].getCentre();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    gater().mouseDown (varn::test::makeMouseEvent (gater(), { preset, left }));
    gater().mouseUp (varn::test::makeMouseEvent (gater(), { preset, left }));
    deliverPendingMessages();
    // The earlier menu is gone after its pick, so the pointer has to be fetched again.
    menu = topModal();
    ASSERT_NE (menu, nullptr);
    varn::test::writeGallery ("gater-steps", "preset-menu", *menu, 2.0f, varn::chassis);
    pick (1);                                            // TRANCE over the CUSTOM pattern
    EXPECT_EQ (lastStep(), "GATER: PRESET TRANCE");
    EXPECT_EQ (proc->getFxGaterPattern (0), palix::GaterPattern::fromPreset (0));
}

TEST_F (FxEditorMenus, MenuAnsweredAfterThePageWentChangesNothing)
{
    const auto bars = gater().barArea();
    gater().showStepMenu (4);
    deliverPendingMessages();
    ASSERT_NE (topModal(), nullptr);
    ASSERT_NE (bars.getWidth(), 0.0f);
    // A copy, so it can still be compared once the page is gone.
    const auto before = proc->getFxGaterPattern (0);
    // The page goes while its menu is still open; the dismissal below then delivers an answer with
    // no page left to receive it.
    host->removeChildComponent (page.get());
    page.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    deliverPendingMessages();
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (proc->getFxGaterPattern (0), before);
    EXPECT_FALSE (static_cast<bool> (proc->onGaterChanged)); // the page took its callback away
}

TEST_F (FxEditorMenus, CrossoverHandleOpensItsParameterMenu)
{
    auto& strip = page->strip (1);
    ASSERT_NE (strip.mbOverlay, nullptr);
    auto& o = *strip.mbOverlay;
    ASSERT_TRUE (o.isShowing());
    // Takes x from the handle's current frequency, so the press lands on it whatever the default
    // crossover is.
    const juce::Point<float> handle (o.xForHz (o.high), o.scene.plot.getCentreY());
    o.mouseDown (varn::test::makeMouseEvent (o, { handle, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) }));
    deliverPendingMessages();
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    varn::test::writeGallery ("multiband-crossovers", "handle-menu", *menu, 2.0f, varn::chassis);
    // -1 means no handle is held: the right press opened the menu without starting a drag.
    EXPECT_EQ (o.draggedCrossover, -1);
    pick (3);                                            // TYPE VALUE…: the frequency box
    ASSERT_NE (strip.typeInBox, nullptr);
    EXPECT_EQ (strip.typeInTarget, 101);
    EXPECT_TRUE (strip.typeInBox->getTooltip().startsWith ("TYPE A FREQUENCY"));
    strip.typeInBox->onEscapeKey();
    // Opening the box and leaving it with escape must not record a step.
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (FxEditorMenus, TypePopupOpensOnThePressAndVisualsMenuSetsTheLevel)
{
    auto& strip = page->strip (0);
    auto& tab = strip.typeSelect;
    ASSERT_TRUE (tab.isShowing());
    const juce::Point<float> mid (8.0f, 40.0f);
    tab.mouseDown (varn::test::makeMouseEvent (tab, { mid, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) }));
    deliverPendingMessages();
    auto* menu = topModal(); // open before any release
    ASSERT_NE (menu, nullptr);
    varn::test::writeGallery ("fx-strip", "type-popup", *menu, 2.0f, varn::chassis);
    pick (1); // BYPASS, under the unit's header
    EXPECT_EQ (lastStep(), "FX: BYPASS GATER");
    EXPECT_TRUE (strip.bypassed);
    EXPECT_EQ (topModal(), nullptr);

    strip.showVisualsMenu();
    deliverPendingMessages();
    menu = topModal();
    ASSERT_NE (menu, nullptr);
    varn::test::writeGallery ("fx-strip", "visuals-menu", *menu, 2.0f, varn::chassis);
    pick (4); // OFF
    // The slot's mode and the visual's level use different numbers: OFF reads 3 here and 2 below.
    EXPECT_EQ (proc->getFxVisualsSlotMode (0), 3);
    EXPECT_EQ (strip.visual.getVisualsLevel(), 2);
    EXPECT_EQ (lastStep(), "FX: BYPASS GATER"); // the level is not an undo step
}
} // namespace
