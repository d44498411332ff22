#include "HostFixture.h"

// Value texts as a VST3 host reads and types them: the host asks the plug-in's controller
// for the text of a normalised value and for the normalised value of a typed text.

namespace
{
class ValueTexts : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE (session.prepare (48000.0, 256));
    }

    // The parameter with `id` (a test failure, and the first parameter, when there is none).
    juce::AudioProcessorParameter& param (const juce::String& id)
    {
        auto* p = hostparams::expectParameter (*session.instance(), id);
        return p != nullptr ? *p : *session.instance()->getParameters()[0];
    }

    // A host edit reaches the processor with the next block it renders.
    void set (const juce::String& id, float normalised)
    {
        param (id).setValueNotifyingHost (normalised);
        session.render (session.blockSize());
    }

    // Runs the host's message loop until the name reads `expected` or a few seconds passed.
    juce::String waitForName (const juce::String& id, const juce::String& expected)
    {
        const auto end = juce::Time::getMillisecondCounter() + 4000;
        while (param (id).getName (128) != expected && juce::Time::getMillisecondCounter() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);
        return param (id).getName (128);
    }
};
} // namespace

TEST_F (ValueTexts, ValueToTextAcrossFamilies)
{
    struct Case { const char* id; float normalised; const char* text; };
    const Case cases[] = {
        { "master.vol", 0.8f, "-1.9dB" },          // 20·log10(0.8)
        { "voice.glide", 0.5f, "100ms" },          // centre of 0..2 s
        { "global.a4Hz", 0.75f, "450.0HZ" },       // 420..460 Hz
        { "op.A.pan", 0.25f, "L50" },              // -1..1
        { "op.A.coarse", 0.0f, "1/4" },            // -2 of -2..24
        { "filter.0.cutoff", 0.5f, "632HZ" },      // 20·1000^0.5
        { "arp.rate", 28.0f / 41.0f, "1/16" },     // sync-division position 28
        { "chord.iv0", 0.5f, "\xe2\x80\x94" },     // interval 0 of -24..24
        { "global.masterSemi", 19.0f / 24.0f, "+7" },
        { "op.A.vowel", 0.1f, "A-E 40%" },         // 0.4 of 0..4
        { "op.A.crunch", 0.0f, "OFF" },
        { "voice.retrigger", 0.0f, "Off" },
        { "scale.root", 1.0f / 11.0f, "C#" },
        { "modparam.0.random", 1.0f, "RANDOM" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (param (c.id).getText (c.normalised, 128), juce::String::fromUTF8 (c.text)) << c.id;
}

TEST_F (ValueTexts, TypedTextToValueAcrossFamilies)
{
    struct Case { const char* id; const char* typed; float normalised; };
    const Case cases[] = {
        { "global.a4Hz", "450", 0.75f },
        { "scale.root", "Db", 1.0f / 11.0f },                     // the flat spelling
        { "master.vol", "-INF", 0.0f },
        { "voice.glide", "100ms", 0.5f },
        { "op.A.pan", "R100", 1.0f },
        { "op.A.coarse", "1/2", 1.0f / 26.0f },                  // -1 of -2..24
        { "filter.0.cutoff", "20k", 1.0f },
        { "arp.rate", "1/4", 22.0f / 41.0f },
        { "global.masterSemi", "-2.5", 9.0f / 24.0f },           // half away from zero: -3
        { "voice.retrigger", " yes ", 1.0f },
        { "voice.mode", "po", 1.0f },                            // the one item it begins
        { "scale.type", "ionian", 0.0f },                        // the long name of MAJOR
    };

    for (const auto& c : cases)
        EXPECT_NEAR (param (c.id).getValueForText (c.typed), c.normalised, 1.0e-4f) << c.id << " " << c.typed;
}

TEST_F (ValueTexts, LinkedTextsFollowTheParametersTheyRead)
{
    // A Comb filter names its slope options after its own modes; the generic slope names
    // still select them when typed.
    set ("filter.0.type", 10.0f / 17.0f);
    EXPECT_EQ (param ("filter.0.slope").getText (0.5f, 128), "NEG");
    EXPECT_NEAR (param ("filter.0.slope").getValueForText ("24dB"), 0.5f, 1.0e-6f);

    // A synced generator shows divisions, in the feel its feel choice selects.
    const float quarter = 7.0f / 13.0f;
    EXPECT_TRUE (param ("modparam.0.rate").getText (quarter, 128).endsWith ("HZ"));
    set ("modparam.0.sync", 1.0f);
    EXPECT_EQ (param ("modparam.0.rate").getText (quarter, 128), "1/4");
    set ("modparam.0.feel", 1.0f);
    EXPECT_EQ (param ("modparam.0.rate").getText (quarter, 128), "1/4T");
    EXPECT_NEAR (param ("modparam.0.rate").getValueForText ("1/8"), 8.0f / 13.0f, 1.0e-5f);
}

TEST_F (ValueTexts, FxSlotParameterFollowsItsTypeAndTheHostTempo)
{
    EXPECT_EQ (param ("fx.0.p0").getName (128), "FX 1 (UNUSED 1)");

    set ("fx.0.type", 1.0f / 25.0f); // DELAY
    EXPECT_EQ (param ("fx.0.p0").getText (0.5f, 128), "251ms");
    EXPECT_NEAR (param ("fx.0.p0").getValueForText ("251ms"), 0.5f, 1.0e-3f);
    EXPECT_EQ (waitForName ("fx.0.p0", "FX 1 TIME"), "FX 1 TIME");

    // Synced to "2 BAR" at 60 BPM the delay would be 8 s; it plays its longest, 2 s.
    session.setTransport (60.0, 0.0, true);
    set ("fx.0.sync", 1.0f);
    EXPECT_EQ (param ("fx.0.p0").getText (0.0f, 128), juce::String::fromUTF8 ("2 BAR \xe2\x86\x92 2.00s"));
    EXPECT_NEAR (param ("fx.0.p0").getValueForText ("1/4"), 5.5f / 14.0f, 1.0e-6f);
}
