#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

// How the processor tells the host about FX parameter names that changed, and where the
// tempo-synced texts get their tempo from.
namespace
{
struct InfoCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++announcements;
    }
    int announcements = 0;
};

class HostNames : public ::testing::Test
{
protected:
    void SetUp() override { processor.addListener (&counter); }
    void TearDown() override { processor.removeListener (&counter); }

    void setType (int slot, int type)
    {
        auto* p = processor.parameters.getParameter ("fx." + juce::String (slot) + ".type");
        p->setValueNotifyingHost (p->convertTo0to1 ((float) type));
    }

    // Ticks the timer n times; returns how many announcements they made.
    int ticks (int n)
    {
        const int before = counter.announcements;
        for (int i = 0; i < n; ++i)
            processor.timerCallback();
        return counter.announcements - before;
    }

    PALIXAudioProcessor processor;
    InfoCounter counter;
};
} // namespace

TEST_F (HostNames, AFreshInstanceHasNothingToAnnounce)
{
    EXPECT_EQ (ticks (20), 0);
}

TEST_F (HostNames, AnnouncedOnTheSecondTickWithTheSameCaptions)
{
    setType (0, 1); // DELAY
    EXPECT_EQ (ticks (1), 0); // new captions, not yet stable
    EXPECT_EQ (ticks (1), 1); // the same again: told
    EXPECT_EQ (processor.parameters.getParameter ("fx.0.p0")->getName (128), "FX 1 TIME");
    EXPECT_EQ (ticks (20), 0); // nothing new

    // A change taken back before the next tick leaves nothing to announce.
    setType (0, 0);
    setType (0, 1);
    EXPECT_EQ (ticks (3), 0);
}

TEST_F (HostNames, AtMostOnceEveryEightTicks)
{
    setType (0, 1);
    EXPECT_EQ (ticks (2), 1);
    setType (1, 2); // REVERB, right after the announcement
    EXPECT_EQ (ticks (7), 0);
    EXPECT_EQ (ticks (1), 1); // the cooldown of 8 ticks has run out
}

TEST_F (HostNames, AnOpenFxGestureDefersTheAnnouncement)
{
    auto* p0 = processor.parameters.getParameter ("fx.0.p0");
    p0->beginChangeGesture();
    setType (0, 1);
    EXPECT_EQ (ticks (200), 0);
    p0->endChangeGesture();
    EXPECT_EQ (ticks (2), 1);

    // A gesture that is never closed holds names back for 900 ticks at most.
    p0->beginChangeGesture();
    setType (0, 2);
    EXPECT_EQ (ticks (899), 0);
    EXPECT_EQ (ticks (3), 1);
    p0->endChangeGesture();
}

namespace
{
struct FixedPlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }
    bool hasPosition = true;
    std::optional<double> bpm;
};
} // namespace

TEST (HostTempo, ReadFromThePlayHeadEveryBlock)
{
    PALIXAudioProcessor p;
    FixedPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    struct Case { bool hasPosition; std::optional<double> bpm; float expected; };
    const Case cases[] = {
        { true, 60.0, 60.0f },
        { true, 174.5, 174.5f },
        { true, std::nullopt, 0.0f },                                   // a position without a tempo
        { false, std::nullopt, 0.0f },                                  // no position at all
        { true, std::numeric_limits<double>::quiet_NaN(), 0.0f },
        { true, -120.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        head.hasPosition = c.hasPosition;
        head.bpm = c.bpm;
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.hostTempo->load(), c.expected) << (c.bpm.has_value() ? *c.bpm : -1.0);
    }
    p.setPlayHead (nullptr);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.hostTempo->load(), 0.0f);
}
