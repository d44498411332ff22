/*
 * Sends controller messages through rendered audio blocks and checks which parameters move, what
 * the host hears and what stays out of the undo history. Most blocks are rendered on a separate
 * thread that is joined before the checks, so the results can be read without further locking. A
 * learn is armed on the test's own thread, captured during a render and completed by the timer
 * callback. The last test changes the table while another thread keeps rendering, and then checks
 * that its rules still hold.
 */
#include "LearnTestSupport.h"
#include "processor/UndoManager.h"

using learntest::cc;
using learntest::learn;
using learntest::normalised;
using learntest::renderOnAudioThread;

TEST (MidiMapping, ControllerValueDrivesThePrimaryAndItsFurtherParameters)
{
    struct Case
    {
        int value;
        float expected;
    };
    // A 7-bit value is divided by 127, so 64 gives about 0.504, not exactly one half.
    const std::vector<Case> cases { { 0, 0.0f }, { 1, 1.0f / 127.0f }, { 64, 64.0f / 127.0f }, { 127, 1.0f } };

    varn::test::Harness h;
    auto& p = h.processor();
    learn (p, 20, "macro.1", { "macro.2", "macro.3", "macro.4" });

    for (const auto& c : cases)
    {
        // Start away from the value so that each case shows a change.
        for (const char* id : { "macro.1", "macro.2", "macro.3", "macro.4", "macro.5" })
            p.parameters.getParameter (id)->setValueNotifyingHost (c.value == 0 ? 0.5f : 0.0f);

        renderOnAudioThread (h, 512, { cc (100, 20, c.value) });
        for (const char* id : { "macro.1", "macro.2", "macro.3", "macro.4" })
        {
            EXPECT_FLOAT_EQ (normalised (p, id), c.expected) << id << " at value " << c.value;
            // The parameter object and the raw value are separate copies; a change that reached
            // only one of them would leave the engine or the editor behind.
            EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue (id)->load(), c.expected) << id << ": the engine's copy";
        }
        EXPECT_FLOAT_EQ (normalised (p, "macro.5"), c.value == 0 ? 0.5f : 0.0f) << "an unmapped parameter stays";
    }
}

TEST (MidiMapping, OnlyControlChangesOnTheirOwnControllerDrive)
{
    varn::test::Harness h;
    auto& p = h.processor();
    learn (p, 20, "macro.1");
    // A value that none of the messages below would set, so any wrong match shows.
    p.parameters.getParameter ("macro.1")->setValueNotifyingHost (0.25f);

    // The note, aftertouch and program messages all carry the number 20, the mapped controller,
    // and must still not match. The only controller message is for 21.
    renderOnAudioThread (h, 512, { cc (0, 21, 127),
                                   { 10, juce::MidiMessage::noteOn (1, 20, (juce::uint8) 127) },
                                   { 20, juce::MidiMessage::aftertouchChange (1, 20, 127) },
                                   { 30, juce::MidiMessage::programChange (1, 20) } });
    EXPECT_FLOAT_EQ (normalised (p, "macro.1"), 0.25f);

    // Any channel drives the mapping; the last value in the block wins.
    renderOnAudioThread (h, 512, { cc (0, 20, 127, 16), cc (200, 20, 0, 3) });
    EXPECT_FLOAT_EQ (normalised (p, "macro.1"), 0.0f);
}

TEST (MidiMapping, ModWheelAlwaysDrivesWheelMod)
{
    struct Case
    {
        const char* why;
        const char* mappedToCc1; // nullptr: no mapping
    };
    // The mod wheel is controller 1. It has to reach wheel.mod with no mapping, next to another
    // mapping, and when the mapping already names wheel.mod.
    const std::vector<Case> cases {
        { "without a mapping", nullptr },
        { "beside a parameter mapped to CC 1", "macro.1" },
        { "when it is itself the parameter mapped to CC 1", "wheel.mod" },
    };

    for (const auto& c : cases)
    {
        varn::test::Harness h;
        auto& p = h.processor();
        if (c.mappedToCc1 != nullptr)
            learn (p, 1, c.mappedToCc1);

        renderOnAudioThread (h, 512, { cc (0, 1, 64) });
        EXPECT_FLOAT_EQ (normalised (p, "wheel.mod"), 64.0f / 127.0f) << c.why;
        if (c.mappedToCc1 != nullptr)
        {
            EXPECT_FLOAT_EQ (normalised (p, c.mappedToCc1), 64.0f / 127.0f) << c.why;
        }

        // Another controller leaves the wheel alone.
        renderOnAudioThread (h, 512, { cc (0, 2, 127) });
        EXPECT_FLOAT_EQ (normalised (p, "wheel.mod"), 64.0f / 127.0f) << c.why;
    }
}

TEST (MidiMapping, LearnThroughTheAudioThreadAndTheTimer)
{
    varn::test::Harness h;
    auto& p = h.processor();
    learntest::LearnReports reports (p);
    p.parameters.getParameter ("macro.2")->setValueNotifyingHost (0.5f);

    p.armMidiLearn ("macro.2");
    // The first message takes the armed learn. The second finds nothing armed and its controller
    // has no mapping, so it has no effect.
    renderOnAudioThread (h, 512, { cc (10, 33, 127), cc (20, 34, 127) });
    EXPECT_FLOAT_EQ (normalised (p, "macro.2"), 0.5f) << "the captured message sets nothing";

    // Called directly instead of waiting for the timer; this is the step that turns the capture
    // into a mapping.
    p.timerCallback();
    EXPECT_EQ (p.getCcParameterIds (33), juce::StringArray ("macro.2"));
    EXPECT_TRUE (p.getCcParameterIds (34).isEmpty()) << "only the first controller message is learned";
    ASSERT_FALSE (reports.seen.empty());
    EXPECT_EQ (reports.seen.back(), (std::pair<juce::String, int> { "macro.2", 33 }));

    // macro.2 is still at 0.5, so a value of 0 shows that the new mapping works.
    renderOnAudioThread (h, 512, { cc (0, 33, 0) });
    EXPECT_FLOAT_EQ (normalised (p, "macro.2"), 0.0f);
}

TEST (MidiMapping, MappedControllersAllocateNothingOnTheAudioThread)
{
    varn::test::Harness h;
    auto& p = h.processor();
    learn (p, 20, "macro.1", { "macro.2", "master.vol" });
    learn (p, 21, "voice.glide");
    renderOnAudioThread (h, 512, {}); // the first block may prepare

    std::vector<varn::test::Event> events;
    // Three controllers at different offsets in each group of 30 samples; the last event is at 63
    // * 30 + 9 = 1899, inside the block of 2048.
    for (int i = 0; i < 64; ++i)
    {
        events.push_back (cc (i * 30, 20, (i * 7) % 128));
        events.push_back (cc (i * 30 + 5, 21, (i * 11) % 128));
        events.push_back (cc (i * 30 + 9, 1, (i * 13) % 128));
    }
    renderOnAudioThread (h, 2048, events);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    // Guards against a count of zero that came from ignoring the events: the last value for
    // controller 20 is 441 % 128 = 57, so 57 / 127 is expected.
    EXPECT_FLOAT_EQ (normalised (p, "macro.1"), (float) ((63 * 7) % 128) / 127.0f);

    // Capturing a learn allocates nothing either.
    p.armMidiLearn ("macro.3");
    // The first message is captured for macro.3 while the second drives an existing mapping, so
    // both paths run in one block.
    renderOnAudioThread (h, 1024, { cc (100, 40, 1), cc (200, 20, 5) });
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

namespace
{
// Keeps the last value heard per parameter index. It is filled during the render, and the test
// reads it after the rendering thread has been joined.
struct HostEar : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::map<int, float> heard;
};
} // namespace

TEST (MidiMapping, ControllerMovesReachTheHostButNotTheUndoHistory)
{
    varn::test::Harness h;
    auto& p = h.processor();
    learn (p, 20, "voice.glide", { "macro.1" });
    HostEar host;
    p.addListener (&host);

    renderOnAudioThread (h, 512, { cc (0, 20, 127) });
    // Removed before any check, because a failed ASSERT leaves the test early and the listener is
    // a local object.
    p.removeListener (&host);

    for (const char* id : { "voice.glide", "macro.1" })
    {
        const int index = p.parameters.getParameter (id)->getParameterIndex();
        ASSERT_EQ (host.heard.count (index), 1u) << id;
        EXPECT_FLOAT_EQ (host.heard[index], 1.0f) << id;
    }
    // Listeners hear the normalised value 1.0, while the raw value is in the parameter's own
    // range, whose upper end is 2.0 here.
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("voice.glide")->load(), 2.0f);

    palix::commitParameterStep (p.parameters);
    // copyState writes pending parameter values into the state tree, a point where they could
    // still enter the undo history.
    p.parameters.copyState();
    EXPECT_FALSE (p.undoManager.canUndo()) << "a controller's value is not an edit to undo";
}

TEST (MidiMapping, TableChangesWhileControllersPlay)
{
    varn::test::Harness h;
    auto& p = h.processor();
    renderOnAudioThread (h, 512, {});

    std::vector<varn::test::Event> events;
    // Spreads 256 messages over the block, 8 samples apart, in turn on controllers 20 to 23, the
    // same four the loop below remaps.
    for (int i = 0; i < 256; ++i)
        events.push_back (cc (i * 8, 20 + i % 4, i % 128));

    std::atomic<bool> stop { false };
    // The thread uses the harness, the events and the flag by reference, so all of them must stay
    // alive and the events unchanged until the join.
    std::thread audio ([&]
    {
        while (! stop.load())
            h.render (2048, events);
    });

    const juce::StringArray ids { "macro.1", "macro.2", "macro.3", "macro.4", "macro.5", "macro.6" };
    for (int round = 0; round < 300; ++round)
    {
        const auto& id = ids[round % ids.size()];
        const int controller = 20 + round % 4;
        // The controller and the operation both follow round % 4, so each operation keeps to its
        // own controller, while the ids cycle by six. The pattern repeats every 12 rounds, 25
        // times in all, and parameters keep moving between controllers.
        switch (round % 4)
        {
            case 0: p.assignCcById (controller, id, false); break;
            case 1: p.assignCcById (controller, id, true); break;
            case 2: p.unlearnParameter (id); break;
            default: p.setCcParameters (controller, { ids[(round + 1) % ids.size()], id }); break;
        }
    }
    stop.store (true);
    // The table is inspected only after the join, when nothing renders or changes it any more.
    audio.join();

    // Every parameter is held once at most, and further parameters only beside a primary.
    int listed = 0;
    for (int c = 0; c < 128; ++c)
    {
        listed += p.getCcParameterIds (c).size();
        if (p.ccPrimary[(size_t) c].load() == nullptr)
        {
            for (const auto& slot : p.ccExtras[(size_t) c])
                EXPECT_EQ (slot.load(), nullptr) << "controller " << c;
        }
    }
    // The map has one property per parameter id, so a parameter held by two controllers would be
    // listed twice but appear here once, and the two numbers would differ.
    EXPECT_EQ (p.midiMapToVar().getDynamicObject()->getProperties().size(), listed);
}
