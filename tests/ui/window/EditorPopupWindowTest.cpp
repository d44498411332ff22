// The windows the open editor brings up of its own, opened and closed again and again in a real
// window on an X server that no window manager runs on, while the editor is drawn through its
// OpenGL context: the harmonic wave menu (a click on the wave box, then Escape) and an alert.
// None of them draws an X error: an error that the render thread reads off the connection while
// the message thread holds the display lock stops both threads for good.
#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"
#include "ui/editor/MainPage.h"
#include "ui/editor/NativeEditor.h"
#include "ui/harmonics/HarmonicSection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

bool haveDisplay();
int xErrorCount (std::string* kinds);

namespace
{
using varn::NativeEditor;

juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

// Delivers messages until `done` holds, for `ms` at the most.
bool pumpUntil (const std::function<bool()>& done, int ms = 3000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done() && juce::Time::getMillisecondCounter() < until)
    {
        varn::test::deliverPendingMessages();
        juce::Thread::sleep (2);
    }
    return done();
}

struct EditorPopupWindows : ::testing::Test
{
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        made.reset (processor.createEditor());
        editor = dynamic_cast<NativeEditor*> (made.get());
        ASSERT_NE (editor, nullptr);
        editor->setUiScale (1.0f);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // A menu closes itself while no window of the process has the keyboard focus.
        ASSERT_TRUE (varn::test::takeKeyboardFocus (*editor)) << "the X server never gave the window the focus";
        // The render thread draws its first frames.
        pumpUntil ([] { return false; }, 300);
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        varn::test::deliverPendingMessages();
        made.reset();
        varn::test::deliverPendingMessages();
    }

    // A press and release at the middle of a component, as the window system delivers it.
    void clickOn (juce::Component& c)
    {
        const auto at = editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        for (const bool down : { false, true, false })
        {
            time += 20;
            const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                                 juce::MouseInputSource::defaultPressure, 0.0f, time);
        }
        time += 1000;
    }

    PALIXAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> made;
    NativeEditor* editor = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (EditorPopupWindows, OpenAndCloseAgainAndAgainWithoutAnXError)
{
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
            opened += pumpUntil (kind.isOpen) ? 1 : 0;
            // The editor draws a frame while the window is open.
            editor->repaint();
            varn::test::deliverPendingMessages();
            kind.close();
            closed += pumpUntil (kind.isClosed) ? 1 : 0;
        }
        EXPECT_EQ (opened, kind.rounds);
        EXPECT_EQ (closed, kind.rounds);
    }
    std::string after;
    EXPECT_EQ (xErrorCount (&after) - errorsBefore, 0) << "before:\n" << before << "after:\n" << after;
}
} // namespace
