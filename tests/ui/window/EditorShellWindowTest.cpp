// The editor's window-wide helpers in a real window, where focus and mouse events travel the
// framework's own dispatch: the focus ring that Tab brings and a click takes away, the
// operator a press selects, a marked text field that lets go of the focus, the settings
// sheet that takes the focus and gives it back, a node of the ROUTE page dragged while
// the keys switch the page, and the windows the editor opens of its own (menus, alerts) on an
// X server that no window manager runs on.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/KnobCell.h"
#include "ui/editor/MainPage.h"
#include "ui/editor/NativeEditor.h"
#include "ui/fx/page/FxPage.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/route/RouteNodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

bool haveDisplay();
int xErrorCount (std::string* kinds);

namespace
{
using varn::NativeEditor;

struct EditorShellWindow : ::testing::Test
{
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        made.reset (processor.createEditor());
        editor = dynamic_cast<NativeEditor*> (made.get());
        ASSERT_NE (editor, nullptr);
        editor->setUiScale (1.0f); // design pixels are window pixels
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Focus moves only inside a window that has it, and a loaded X server hands it over late.
        ASSERT_TRUE (varn::test::takeKeyboardFocus (*editor)) << "the X server never gave the window the focus";
        varn::test::deliverPendingMessages();
    }
    void TearDown() override
    {
        made.reset();
        varn::test::deliverPendingMessages();
    }

    // A press and release at a point of a component, as the window system delivers it.
    void clickOn (juce::Component& c, juce::Point<int> local)
    {
        const auto at = editor->getLocalPoint (&c, local).toFloat();
        for (const bool down : { false, true, false })
        {
            time += 20;
            const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                                 juce::MouseInputSource::defaultPressure, 0.0f, time);
        }
        time += 1000;
        varn::test::deliverPendingMessages();
    }
    void clickOn (juce::Component& c) { clickOn (c, c.getLocalBounds().getCentre()); }

    // A press on one component, a drag in steps with the button held and the release over
    // another, as the window system delivers them.
    void dragBetween (juce::Component& from, juce::Point<int> start, juce::Component& to, juce::Point<int> end)
    {
        const auto a = editor->getLocalPoint (&from, start).toFloat();
        const auto b = editor->getLocalPoint (&to, end).toFloat();
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        auto* peer = editor->getPeer();
        const auto send = [&] (juce::Point<float> at, juce::ModifierKeys mods)
        {
            time += 20;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, 0.0f, time);
            varn::test::deliverPendingMessages();
        };
        send (a, {});
        send (a, held);
        for (int i = 1; i <= 12; ++i)
            send (a + (b - a) * ((float) i / 12.0f), held);
        send (b, {});
        time += 1000;
    }

    // Lets the window system answer a resize: messages until the window, its peer and the
    // size kept for the session are `width` x `height`, then for a little longer, so that a
    // window that moves on from there is seen to.
    void settleAt (int width, int height)
    {
        const auto there = [&]
        {
            auto* peer = editor->getPeer();
            return editor->getWidth() == width && editor->getHeight() == height && peer != nullptr
                   && peer->getBounds().getWidth() == width && peer->getBounds().getHeight() == height
                   && processor.editorW.load() == width && processor.editorH.load() == height;
        };
        varn::test::pumpUntil (there);
        for (int i = 0; i < 20; ++i)
        {
            varn::test::deliverPendingMessages();
            juce::Thread::sleep (10);
        }
    }

    // The pointer at a point of a component, the left button held or not.
    void pointerAt (juce::Component& c, juce::Point<float> local, bool held)
    {
        time += 20;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                             editor->getLocalPoint (&c, local),
                                             held ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                  : juce::ModifierKeys(),
                                             juce::MouseInputSource::defaultPressure, 0.0f, time);
        varn::test::deliverPendingMessages();
    }

    // A key as the window hands it on (Tab and Shift+Tab move the focus).
    void key (const juce::KeyPress& k)
    {
        editor->getPeer()->handleKeyPress (k);
        varn::test::deliverPendingMessages();
    }

    // Tab (or Shift+Tab) until the tab has the focus, then Return on it. The walk starts from
    // the FX tab when the window itself has the focus (as after a press on a component that
    // takes no focus of its own).
    void pickTabByKeys (juce::Component& tab, bool backwards)
    {
        if (juce::Component::getCurrentlyFocusedComponent() == editor)
            editor->getLeftTab (1).grabKeyboardFocus();
        const juce::KeyPress step (juce::KeyPress::tabKey,
                                   backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys::noModifiers, 0);
        for (int i = 0; i < 400 && ! tab.hasKeyboardFocus (false); ++i)
            key (step);
        ASSERT_TRUE (tab.hasKeyboardFocus (false));
        key (juce::KeyPress (juce::KeyPress::returnKey));
    }

    PALIXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> made;
    NativeEditor* editor = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (EditorShellWindow, TabBringsTheRingAndAClickTakesItAway)
{
    auto& ring = editor->getFocusRing();
    auto& fxTab = editor->getLeftTab (1);
    fxTab.grabKeyboardFocus();
    ASSERT_TRUE (fxTab.hasKeyboardFocus (false));
    EXPECT_TRUE (ring.ring.isEmpty()); // not armed yet

    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (ring.armed);
    EXPECT_EQ (ring.ring, juce::Rectangle<int> (56, 17, 34, 20));
    // The tab's automatic chamfer on 32 x 18 is 4, and the ring's cut sits a pixel outside.
    EXPECT_NEAR (ring.ringChamfer, 4.0f + 0.58578646f, 1.0e-4f);

    // The ring follows the focus.
    editor->getLeftTab (0).grabKeyboardFocus();
    varn::test::deliverPendingMessages(); // the desktop tells focus changes asynchronously
    EXPECT_EQ (ring.ring, juce::Rectangle<int> (16, 17, 40, 20));
    varn::test::writeGalleryImage (varn::test::paintComponentToImage (editor->getContent(), 4.0f)
                                       .getClippedImage ({ 0, 0, 4 * 200, 4 * 60 }),
                                   "editor", "focus-ring", 4.0f);

    clickOn (editor->getContent(), { 415, 300 });
    EXPECT_FALSE (ring.armed);
    EXPECT_TRUE (ring.ring.isEmpty());

    // A focused component that is neither button, slider nor combo box shows no ring.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    editor->grabKeyboardFocus();
    varn::test::deliverPendingMessages();
    EXPECT_TRUE (ring.armed);
    EXPECT_TRUE (ring.ring.isEmpty());
}

TEST_F (EditorShellWindow, APressSelectsTheOperatorOfItsControl)
{
    auto* knob = editor->getMainPage().getStrip (2).getPitchKnob (0);
    ASSERT_NE (knob, nullptr);
    ASSERT_EQ (editor->getMainPage().getSelectedOperator(), 0);
    clickOn (*knob);
    // Operator C across the panels: the MAIN page, the modulation column's ENV1 tab, the
    // filter panel's row, the FX page's dock and the processor.
    EXPECT_EQ (editor->getMainPage().getSelectedOperator(), 2);
    EXPECT_EQ (editor->getModSection().getEnvelopeOsc(), 2);
    EXPECT_EQ (editor->getFilterSection().getFocusOsc(), 2);
    EXPECT_EQ (editor->getFxPage().dock().selectedOperator, 2);
    EXPECT_EQ (processor.editorOpEnvShown.load(), 2);

    editor->setPanes ({ 2, 0, 0, false }, false);
    clickOn (editor->getFxPage());
    EXPECT_EQ (editor->getMainPage().getSelectedOperator(), 2);
    EXPECT_EQ (editor->getFxPage().dock().selectedOperator, 2);
}

TEST_F (EditorShellWindow, AMarkedFieldLetsGoOfTheFocusOnAClickElsewhere)
{
    juce::TextEditor marked, plain;
    marked.getProperties().set ("releaseFocusOutside", true);
    for (auto* field : { &marked, &plain })
        editor->getContent().addAndMakeVisible (field);
    marked.setBounds (430, 70, 120, 20);
    plain.setBounds (430, 100, 120, 20);
    auto* knob = editor->getMainPage().getStrip (1).getPitchKnob (0);
    ASSERT_NE (knob, nullptr);

    marked.grabKeyboardFocus();
    ASSERT_TRUE (marked.hasKeyboardFocus (true));
    clickOn (marked);
    EXPECT_TRUE (marked.hasKeyboardFocus (true));
    clickOn (*knob);
    EXPECT_FALSE (marked.hasKeyboardFocus (true));

    // (A press on the chassis between the columns: nothing there takes the focus itself.)
    marked.grabKeyboardFocus();
    clickOn (editor->getContent(), { 415, 300 });
    EXPECT_FALSE (marked.hasKeyboardFocus (true));
    plain.grabKeyboardFocus();
    clickOn (editor->getContent(), { 415, 300 });
    EXPECT_TRUE (plain.hasKeyboardFocus (true));
    for (auto* field : { &marked, &plain })
        editor->getContent().removeChildComponent (field);
}

TEST_F (EditorShellWindow, TheSheetTakesTheFocusAndGivesItBack)
{
    auto& chip = editor->getHeaderBar().settingsChip;
    clickOn (chip);
    ASSERT_TRUE (editor->isSettingsOpen());
    EXPECT_TRUE (editor->getSettingsOverlay().hasKeyboardFocus (false));
    EXPECT_TRUE (editor->getSystemPage().isShowing());
    varn::test::writeGallery ("editor", "settings-window", *editor, 1.0f);
    clickOn (editor->getContent(), { 10, 400 }); // the dimmed area
    EXPECT_FALSE (editor->isSettingsOpen());
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    // A click on the chip passes the overlay and closes the sheet through the chip.
    editor->setSettingsOpen (true);
    clickOn (chip);
    EXPECT_FALSE (editor->isSettingsOpen());
    EXPECT_FALSE (chip.getToggleState());

    // The sheet's CLOSE SETTINGS key.
    editor->setSettingsOpen (true);
    clickOn (editor->getSystemPage().getCloseKey());
    EXPECT_FALSE (editor->isSettingsOpen());
}

// Tab through the open sheet: the ring shows above the dimming layer.
TEST_F (EditorShellWindow, TheRingShowsOnTheSheet)
{
    editor->setSettingsOpen (true);
    auto& content = editor->getContent();
    auto& ring = editor->getFocusRing();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
    auto& close = editor->getSystemPage().getCloseKey();
    close.grabKeyboardFocus();
    varn::test::deliverPendingMessages();
    ASSERT_TRUE (ring.armed);
    EXPECT_EQ (ring.ring, content.getLocalArea (&close, close.getLocalBounds()).expanded (1));
    EXPECT_GT (content.getIndexOfChildComponent (&ring), content.getIndexOfChildComponent (&editor->getSettingsOverlay()));
    varn::test::writeGalleryImage (varn::test::paintComponentToImage (content, 2.0f)
                                       .getClippedImage ({ 2 * 1000, 0, 2 * 129, 2 * 90 }),
                                   "editor", "settings-focus", 2.0f);
}

// A modulation source dragged from the keyboard bar onto a knob of strip C: the row lands on
// the knob's parameter and C becomes the selected operator everywhere.
TEST_F (EditorShellWindow, ASourceDroppedOnAKnobSelectsItsOperator)
{
    auto* knob = editor->getMainPage().getStrip (2).getPitchKnob (0);
    ASSERT_NE (knob, nullptr);
    auto& chip = editor->getKeyboard().getModChip();
    ASSERT_EQ (editor->getMainPage().getSelectedOperator(), 0);

    const auto rowsBefore = editor->getModAssignStore().getRows().size();
    dragBetween (chip, { 30, 10 }, *knob, knob->getLocalBounds().getCentre());
    const auto& rows = editor->getModAssignStore().getRows();
    ASSERT_EQ (rows.size(), rowsBefore + 1);
    EXPECT_EQ (rows.back().modIdx, chip.sourceIndex);
    EXPECT_EQ (rows.back().target, knob->getParameterId());
    EXPECT_EQ (editor->getMainPage().getSelectedOperator(), 2);
    EXPECT_EQ (editor->getMainPage().getFmMatrix().getSelectedOp(), 2);
    EXPECT_EQ (editor->getModSection().getEnvelopeOsc(), 2);
    EXPECT_EQ (processor.editorOpEnvShown.load(), 2);
}

// A drag and drop still held at the undo key is called off, as Escape calls it off: nothing of
// the drag had reached the sound, so the key undoes the step before it, and letting go over the
// target drops nothing there. The same drag let go without the key drops.
TEST_F (EditorShellWindow, TheUndoKeyCallsOffADragAndDrop)
{
    struct Drop
    {
        const char* name;
        std::function<juce::Component&()> source;
        juce::Point<int> start;
        std::function<juce::Component&()> target;
    };
    const Drop drops[] = {
        { "MOD wheel chip onto OSC C's pitch knob", [&]() -> juce::Component& { return editor->getKeyboard().getModChip(); },
          { 30, 10 }, [&]() -> juce::Component& { return *editor->getMainPage().getStrip (2).getPitchKnob (0); } },
        { "DELAY from the palette onto the first stack",
          [&]() -> juce::Component&
          {
              clickOn (editor->getLeftTab (1));
              for (auto& block : editor->getFxPage().palette().blocks)
                  if (block->type == 1)
                      return *block;
              throw std::runtime_error ("no DELAY block in the palette");
          },
          { 20, 10 }, [&]() -> juce::Component& { return editor->getFxPage().column (0).list; } },
    };
    // The sound and the modulation rows.
    const auto state = [&]
    {
        juce::String s;
        for (auto* p : processor.getParameters())
            if (std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-5f)
                s << p->getName (32) << "=" << juce::String (p->getValue(), 5) << " ";
        return s + juce::JSON::toString (editor->getModAssignStore().serialiseAssignRows(), true);
    };
    for (const auto& d : drops)
    {
        SCOPED_TRACE (d.name);
        // The picture of a drop is deleted by its own timer a moment after the drop.
        ASSERT_TRUE (varn::test::pumpUntil ([&] { return ! editor->isDragAndDropActive(); }));
        auto& from = d.source();
        auto& onto = d.target();
        ASSERT_TRUE (from.isShowing() && onto.isShowing());
        processor.undoManager.clearUndoHistory();
        const auto first = state();
        varn::setParameterInGesture (processor.parameters.getParameter ("op.A.pan"), 0.8f);
        palix::commitParameterStep (processor.parameters);
        const auto stepBefore = processor.undoManager.getUndoDescription();

        const auto start = d.start.toFloat(), end = onto.getLocalBounds().getCentre().toFloat();
        pointerAt (from, start, false);
        pointerAt (from, start, true);
        for (int i = 1; i <= 12; ++i)
            pointerAt (from, start + (from.getLocalPoint (&onto, end) - start) * ((float) i / 12.0f), true);
        ASSERT_TRUE (editor->isDragAndDropActive()) << "the drag runs";

        key (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        EXPECT_FALSE (editor->isDragAndDropActive());
        EXPECT_EQ (processor.undoManager.getRedoDescription(), stepBefore);
        pointerAt (onto, end.translated (2.0f, 1.0f), true);
        pointerAt (onto, end, false);
        time += 1000;
        processor.parameters.copyState();
        editor->getFxPage().timerCallback();
        EXPECT_EQ (state(), first) << "nothing was dropped";
        EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 0);

        dragBetween (from, d.start, onto, end.toInt());
        processor.parameters.copyState();
        EXPECT_NE (state(), first) << "without the key the drag drops";
    }
}

// Each window size the settings sheet offers, and both limits, as the window settles on them:
// the width of the factor and the height of that width at the design's aspect.
TEST_F (EditorShellWindow, EverySizeSettlesAsTheRuleGives)
{
    struct Size
    {
        int width, height;
    };
    const Size sheetSizes[] = { { 931, 600 },   { 1129, 728 },  { 1242, 801 }, { 1366, 881 },
                                { 1552, 1001 }, { 1863, 1201 }, { 2173, 1401 } };
    const auto expectWindow = [this] (Size size)
    {
        EXPECT_EQ (editor->getWidth(), size.width);
        EXPECT_EQ (editor->getHeight(), size.height);
        ASSERT_NE (editor->getPeer(), nullptr);
        EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), size.width);
        EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), size.height);
        EXPECT_EQ (processor.editorW.load(), size.width);
        EXPECT_EQ (processor.editorH.load(), size.height);
        EXPECT_EQ (editor->getContent().getTransform().mat00, (float) size.width / 1129.0f);
    };

    editor->setSettingsOpen (true);
    auto& sheet = editor->getSystemPage();
    auto& selector = sheet.uiScaleSelector();
    ASSERT_EQ (selector.items.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (selector.items[i]);
        int left = 0;
        for (int j = 0; j < i; ++j)
            left += selector.segmentWidth (j);
        clickOn (selector, { left + selector.segmentWidth (i) / 2, selector.getHeight() / 2 });
        settleAt (sheetSizes[i].width, sheetSizes[i].height);
        expectWindow (sheetSizes[i]);
        EXPECT_EQ (selector.selected, i);
        EXPECT_TRUE (editor->isSettingsOpen());
    }

    for (const auto& [scale, size] : { std::pair { 0.1f, Size { 564, 364 } }, std::pair { 5.0f, Size { 2258, 1456 } },
                                       std::pair { 0.55f, Size { 621, 400 } } })
    {
        SCOPED_TRACE (scale);
        editor->setUiScale (scale);
        settleAt (size.width, size.height);
        expectWindow (size);
    }
    // A host that sets the bounds itself gets them as well.
    editor->setBounds (20, 20, 931, 600);
    settleAt (931, 600);
    expectWindow ({ 931, 600 });
}

// The sheet's load readout follows the voices only while the sheet shows.
TEST_F (EditorShellWindow, TheLoadReadoutRunsWhileTheSheetShows)
{
    auto& sheet = editor->getSystemPage();
    editor->setSettingsOpen (true);
    processor.activeVoiceCount.store (3);
    EXPECT_TRUE (varn::test::pumpUntil ([&] { return sheet.shownReadoutText().startsWith ("VOICES 3/16"); }))
        << sheet.shownReadoutText();

    // Closed, it stays as it was for several ticks of the readout.
    editor->setSettingsOpen (false);
    processor.activeVoiceCount.store (5);
    const auto until = juce::Time::getMillisecondCounter() + 600;
    while (juce::Time::getMillisecondCounter() < until)
    {
        varn::test::deliverPendingMessages();
        juce::Thread::sleep (10);
    }
    EXPECT_TRUE (sheet.shownReadoutText().startsWith ("VOICES 3/16")) << sheet.shownReadoutText();
    processor.activeVoiceCount.store (0);
}

// A node of the graph pressed and dragged 40 px, the OSC page and back by the keys (Shift+Tab
// to the OSC tab, Return; Tab to the ROUTE tab, Return), then the release: the node stands
// where it was dragged, and the move is one "Move node" step.
TEST_F (EditorShellWindow, ANodeDragOutlastsASwitchOfThePage)
{
    auto& osc = editor->getLeftTab (0);
    auto& route = editor->getLeftTab (2);
    pickTabByKeys (route, false);
    ASSERT_EQ (editor->getPanes().paneL, 1);
    auto& graph = editor->getRoutePage().graph;
    ASSERT_TRUE (graph.isShowing());
    processor.undoManager.clearUndoHistory();

    const auto from = graph.nodeCentre (varn::routeNodeFx2);
    const auto to = from - juce::Point<float> (40.0f, 0.0f);
    pointerAt (graph, from, false);
    pointerAt (graph, from, true);
    for (int i = 1; i <= 8; ++i)
        pointerAt (graph, from + (to - from) * ((float) i / 8.0f), true);
    ASSERT_EQ (graph.getDraggedNode(), varn::routeNodeFx2);
    const auto dragged = graph.nodeCentre (varn::routeNodeFx2);
    ASSERT_GT (from.getDistanceFrom (dragged), 30.0f);

    pickTabByKeys (osc, true);
    EXPECT_EQ (editor->getPanes().paneL, 0);
    EXPECT_FALSE (graph.isShowing());
    pickTabByKeys (route, false);
    ASSERT_EQ (editor->getPanes().paneL, 1);
    pointerAt (graph, to, true);
    pointerAt (graph, to, false);

    EXPECT_EQ (graph.nodeCentre (varn::routeNodeFx2).toString(), dragged.toString());
    palix::commitParameterStep (processor.parameters);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().joinIntoString (" | "), "Move node FX02");
    varn::RouteLayout stored;
    EXPECT_TRUE (processor.getRouteNodes (stored));
    varn::test::writeGalleryImage (varn::test::paintComponentToImage (graph, 2.0f), "route-graph",
                                   "moved-across-a-page-switch", 2.0f);
}

juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

// The harmonic wave menu (a click on the wave box, then Escape) and an alert, opened and closed
// again and again while the editor is drawn through its OpenGL context, on a server that no
// window manager runs on: none of them draws an X error. (An error that the render thread reads
// off the connection while the message thread holds the display lock stops both for good.)
TEST_F (EditorShellWindow, ItsMenusAndAlertsOpenAndCloseWithoutAnXError)
{
    // The render thread draws its first frames.
    for (int i = 0; i < 40; ++i)
    {
        varn::test::deliverPendingMessages();
        juce::Thread::sleep (10);
    }
    auto& waveBox = editor->getMainPage().getHarmonicSection().getWaveCombo();
    std::unique_ptr<juce::AlertWindow> alert;
    struct Kind
    {
        const char* name;
        int rounds;
        std::function<void()> open;
        std::function<bool()> isOpen;
        std::function<void()> close;
        std::function<bool()> isClosed;
    };
    const Kind kinds[] = {
        { "the wave menu", 60, [&] { clickOn (waveBox); }, [] { return topModal() != nullptr && topModal()->isShowing(); },
          [] {
              if (auto* menu = topModal(); menu != nullptr && menu->getPeer() != nullptr)
                  menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
          },
          // The box takes a click again once the dismissed menu's result has reached it.
          [&] { return topModal() == nullptr && ! waveBox.isPopupActive(); } },
        { "an alert", 15,
          [&] {
              alert = std::make_unique<juce::AlertWindow> ("VARN", "A message", juce::MessageBoxIconType::NoIcon, editor);
              alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
              alert->enterModalState (true);
          },
          [&] { return alert != nullptr && alert->isShowing(); },
          [&] {
              alert->exitModalState (0);
              alert.reset();
          },
          [] { return topModal() == nullptr; } },
    };

    std::string before;
    const int errorsBefore = xErrorCount (&before);
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        int opened = 0, closed = 0;
        for (int round = 0; round < kind.rounds; ++round)
        {
            kind.open();
            opened += varn::test::pumpUntil (kind.isOpen) ? 1 : 0;
            // The editor draws a frame while the window is open.
            editor->repaint();
            varn::test::deliverPendingMessages();
            kind.close();
            closed += varn::test::pumpUntil (kind.isClosed) ? 1 : 0;
        }
        EXPECT_EQ (opened, kind.rounds);
        EXPECT_EQ (closed, kind.rounds);
    }
    std::string after;
    EXPECT_EQ (xErrorCount (&after) - errorsBefore, 0) << "before:\n" << before << "after:\n" << after;
}
} // namespace
