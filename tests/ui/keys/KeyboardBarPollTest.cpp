// The keyboard bar's 16 ms poll reads its parameters through addresses it found once: each
// parameter the poll watches, changed by the host between two ticks, shows on the next tick.
#include "BarFixture.h"

#include "ui/keys/ArpPicker.h"
#include "ui/keys/TilePicker.h"

#include <functional>

namespace
{
using varn::KeyboardBar;

// An empty subclass gives these tests their own suite name while the fixture's bar and setPlain
// stay in reach.
class BarPoll : public varn::test::BarFixture
{
};

// One row of the table: the writes, how to read the control, and its text before and after the
// tick.
struct WatchedCase
{
    const char* what;
    // Plain values, written in this order. The split rows also set global.bendSplit, since the
    // steppers show the shared range without it.
    std::vector<std::pair<const char*, float>> values;
    // Takes the bar as an argument because the loop replaces it; a captured reference would dangle
    // from the first row on.
    std::function<juce::String (KeyboardBar&)> shown;
    juce::String before, after;
};
} // namespace

TEST_F (BarPoll, EachWatchedParameterShowsOnTheNextTick)
{
    // The inner lambda copies the flag, so it stays valid after this helper has returned.
    const auto stepperText = [] (bool up) { return [up] (KeyboardBar& b) { return b.getBendStepper (up).valueText(); }; };
    // A member function pointer lets one helper read either LED.
    const auto ledText = [] (KeyboardBar::LedToggle& (KeyboardBar::*led)())
    { return [led] (KeyboardBar& b) { return juce::String ((b.*led)().isOn() ? "on" : "off"); }; };

    // In each row "after" differs from the default, so a tick that picks up nothing fails the row.
    const std::vector<WatchedCase> cases {
        { "voice count", { { "voice.count", 5.0f } },
          [] (KeyboardBar& b) { return juce::String (b.getPolyStepper().getValue()); }, "16", "5" },
        { "mono", { { "voice.mode", 0.0f } }, ledText (&KeyboardBar::getMonoLed), "off", "on" },
        { "legato", { { "voice.retrigger", 1.0f } }, ledText (&KeyboardBar::getLegatoLed), "on", "off" },
        { "shared bend range", { { "global.bendRange", 7.0f } }, stepperText (true), "+2", "+7" },
        { "split bend up", { { "global.bendSplit", 1.0f }, { "global.bendUp", 3.0f } }, stepperText (true), "+2", "+3" },
        { "split bend down", { { "global.bendSplit", 1.0f }, { "global.bendDown", 0.0f } }, stepperText (false), "-2", "OFF" },
        { "scale root", { { "scale.root", 2.0f } }, [] (KeyboardBar& b) { return b.getRootChip().text; },
          varn::noteNameOf (0), varn::noteNameOf (2) },
        { "scale on", { { "scale.on", 1.0f } },
          [] (KeyboardBar& b) { return juce::String (b.getScaleChip().lit ? "lit" : "dark"); }, "dark", "lit" },
        { "chord intervals", { { "chord.iv0", 4.0f }, { "chord.iv1", 7.0f } },
          [] (KeyboardBar& b) { return b.getChordReadout().text; }, varn::chordDisplayName ({}, {}),
          varn::chordDisplayName ({ 4, 7, 0, 0, 0, 0 }, {}) },
        { "arp mode", { { "arp.mode", 6.0f } }, [] (KeyboardBar& b) { return b.getArpModeChip().text; },
          varn::arpModeName (0), varn::arpModeName (6) },
        { "arp on", { { "arp.on", 1.0f } },
          [] (KeyboardBar& b) { return juce::String (b.getArpModeChip().lit ? "lit" : "dark"); }, "dark", "lit" },
        { "chain order", { { "arp.order", 3.0f } },
          [] (KeyboardBar& b) { return juce::String (b.getSectionDrag().order); }, "0", "3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh processor and bar for each case, so that the defaults are the "before".
        TearDown();
        // GoogleTest has already run SetUp once before the body, hence TearDown first; its own
        // final TearDown matches the last SetUp here.
        SetUp();
        ASSERT_EQ (c.shown (*bar), c.before);
        for (const auto& [id, v] : c.values)
            setPlain (id, v);
        // Called directly, so the test waits for no timer.
        bar->timerCallback();
        EXPECT_EQ (c.shown (*bar), c.after);
    }
}
