// The slot helpers: legacy types played by other units, the default mix of a type,
// LED meter steps, the model feeds each slot starts with, and the rack's trigger list.
#include "engine/fx/FxRack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace palix;

// The mask returned through the third argument has one bit per value the call rewrote. LIMITER
// gives 0x3F, bits 0 to 5, so p6 keeps its 0.3. SATURATOR gives 0x23F, which adds bit 9, and p9
// falls from 0.9 to 0. A type that plays as itself, or as NONE, returns 0 and leaves its values
// alone.
TEST (FxAlias, LegacyTypesPlayOnOtherUnitsWithRewrittenValues)
{
    struct Case
    {
        const char* what;
        int type;
        // Pairs of value index and value. Indices not listed start at 0.
        std::vector<std::pair<int, float>> in;
        int plays;
        uint16_t rewritten;
        std::vector<std::pair<int, float>> out; // values after the call (others unchanged)
    };
    const Case cases[] = {
        { "LIMITER as COMPRESSION", fxtype::limiter, { { 0, 0.2f }, { 1, 0.7f }, { 6, 0.3f } }, fxtype::compression, 0x3F,
          { { 0, 0.6f }, { 1, 1.0f }, { 2, 0.0f }, { 3, 0.7f }, { 4, 0.0f }, { 5, 0.5f }, { 6, 0.3f } } },
        { "SATURATOR as DISTORTION", fxtype::saturator, { { 0, 0.4f }, { 2, 0.3f }, { 3, 0.8f }, { 9, 0.9f } },
          fxtype::distortion, 0x23F,
          { { 0, 0.4f }, { 1, 0.3f }, { 2, 0.78571427f }, { 3, 0.8f }, { 4, 0.0f }, { 5, 1.0f }, { 9, 0.0f } } },
        { "CONVOLUTION as REVERB IR", fxtype::convolution, { { 5, 0.1f } }, fxtype::reverb, 0x20, { { 5, 0.9f } } },
        { "RINGMOD as NONE", fxtype::ringmod, { { 0, 0.4f } }, fxtype::none, 0, { { 0, 0.4f } } },
        { "PITCH with p4 at 0.5 stays PITCH", fxtype::pitch, { { 4, 0.5f } }, fxtype::pitch, 0, { { 4, 0.5f } } },
        { "PITCH with p4 at 0.51 as FREQSHIFT", fxtype::pitch, { { 4, 0.51f } }, fxtype::freqshift, 0, { { 4, 0.51f } } },
        { "DELAY as itself", fxtype::delay, { { 0, 0.3f } }, fxtype::delay, 0, { { 0, 0.3f } } },
        { "an unknown type as itself", 40, { { 5, 0.3f } }, 40, 0, { { 5, 0.3f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Zeroed for each case, so values rewritten by one case can't leak into the next.
        std::array<float, 10> v {};
        for (const auto& [k, x] : c.in)
            v[(size_t) k] = x;
        // Starts with all bits set, so the cases that expect 0 pass only if the call writes the
        // mask.
        uint16_t bits = 0xFFFF;
        EXPECT_EQ (resolveFxAlias (c.type, v.data(), &bits), c.plays);
        EXPECT_EQ (bits, c.rewritten);
        for (const auto& [k, x] : c.out)
            EXPECT_FLOAT_EQ (v[(size_t) k], x) << "p" << k;

        // A second array is filled from the inputs because the first call changed v in place. For
        // PITCH the choice hangs on p4, so resolving already rewritten values would be another
        // test.
        std::array<float, 10> again {};
        for (const auto& [k, x] : c.in)
            again[(size_t) k] = x;
        EXPECT_EQ (resolveFxAlias (c.type, again.data()), c.plays) << "the mask is optional";
    }

    // Only the played type.
    EXPECT_EQ (resolveFxAliasType (fxtype::pitch, 0.7f), fxtype::freqshift);
    // PITCH is the one type here whose played unit depends on the value passed in: 0.2 stays PITCH
    // and 0.7 becomes FREQSHIFT. The switch comes just above 0.5, as the 0.5 and 0.51 cases show.
    EXPECT_EQ (resolveFxAliasType (fxtype::pitch, 0.2f), fxtype::pitch);
    EXPECT_EQ (resolveFxAliasType (fxtype::limiter, 0.9f), fxtype::compression);
    EXPECT_EQ (resolveFxAliasType (fxtype::ringmod, 0.9f), fxtype::none);
    uint16_t bits = 7;
    // A null value pointer still resolves the type, but the mask must be overwritten with 0 in
    // place of the 7 it held.
    EXPECT_EQ (resolveFxAlias (fxtype::limiter, nullptr, &bits), fxtype::compression);
    EXPECT_EQ (bits, 0) << "without values nothing is rewritten";
}

TEST (FxAlias, DefaultMixOfEachType)
{
    // Types that start fully wet. Every other number from -1 to 27 must give 0.5, including the
    // negative one.
    const std::array<int, 16> full { 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24 };
    for (int t = -1; t <= 27; ++t)
    {
        SCOPED_TRACE (t);
        const bool isFull = std::find (full.begin(), full.end(), t) != full.end();
        EXPECT_EQ (defaultFxMix (t), isFull ? 1.0f : 0.5f);
    }
}

TEST (FxLed, LevelToLitSteps)
{
    struct Case
    {
        float level;
        int steps;
    };
    // The expected steps fit 0.6 steps per dB above -60 dB, rounded down and capped at 32. For
    // 0.25, which is -12.04 dB, that is 47.96 * 0.6 = 28.8, so 28. Zero, negative and NaN levels
    // have no usable logarithm and must light nothing.
    for (const auto c : { Case { 1.0f, 32 }, Case { 4.0f, 32 }, Case { 0.5f, 32 }, Case { 0.25f, 28 },
                          Case { 0.1f, 24 }, Case { 0.01f, 12 }, Case { 0.001f, 0 }, Case { 0.0005f, 0 },
                          Case { 0.0f, 0 }, Case { -0.5f, 0 }, Case { std::nanf (""), 0 } })
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (fx::levelToLedSteps (c.level), c.steps);
    }
}

TEST (FxSlotRecord, StartsWithDefaultModelsInItsFeeds)
{
    auto rack = std::make_unique<FxRack>();
    for (int s : { 0, 29 })
    {
        auto& feeds = rack->getSlot (s).feeds;
        EqBandsFeed::Record eq;
        // Starts odd, so the even check below fails unless the read stores a version of its own.
        uint32_t version = 1;
        ASSERT_TRUE (feeds.eq.read (eq, version));
        EXPECT_EQ (version % 2, 0u);
        EXPECT_TRUE (eq.bands.equals (EqBands::defaults()));

        fx::GaterStepRecord steps;

        uint32_t gaterVersion = 0;
        // Overwritten before the read, so the comparison below tests what the feed delivers and
        // not what the record was constructed with.
        steps.steps = 0;
        ASSERT_TRUE (feeds.gater.read (steps, gaterVersion));
        EXPECT_EQ (steps.steps, GaterPattern {}.steps);
        EXPECT_EQ (steps.levels, GaterPattern {}.levels);

        ResonatorModel model;
        ASSERT_TRUE (feeds.resonator.read (model, version));
        EXPECT_TRUE (model.equals (ResonatorModel {}));
    }
}

TEST (FxRackTriggers, KeepsTheBlocksGateEventsAndCountsTime)
{
    auto rack = std::make_unique<FxRack>();
    rack->prepare (48000.0, 256);

    // Each event's position equals its index and its gate is the index's lowest bit, so a kept
    // event shows which one it was.
    std::vector<GateEvent> events (300);
    for (int i = 0; i < 300; ++i)
        events[(size_t) i] = { i, (uint8_t) (i & 1), 0, 0.5f };
    rack->setTriggers (events.data(), 300, true);
    EXPECT_EQ (rack->getTriggerCount(), FxRack::maxTriggers) << "at most 256 are kept";
    EXPECT_TRUE (rack->getTriggerGateBefore());
    // Position 255 in the last place means the first 256 events are kept in order and the last 44
    // are dropped.
    EXPECT_EQ (rack->getTriggers()[255].samplePosition, 255);
    EXPECT_EQ (rack->getTriggers()[1].gate, 1);

    // A negative count and a null pointer both give an empty list. Neither may leave the 256
    // events of the previous call in place.
    rack->setTriggers (events.data(), -3, false);
    EXPECT_EQ (rack->getTriggerCount(), 0);
    rack->setTriggers (nullptr, 5, false);
    EXPECT_EQ (rack->getTriggerCount(), 0);

    juce::AudioBuffer<float> buses (8, 256), out (2, 256);
    buses.clear();
    const int before = rack->getTriggerTimeBase();
    rack->process (buses, out, 256);
    rack->process (buses, out, 100);
    // The time base moves by the samples processed, 256 + 100 = 356, not by the prepared block
    // size.
    EXPECT_EQ (rack->getTriggerTimeBase(), before + 356);

    FxNoteContext notes;
    notes.afterChain.count = 2;
    notes.afterChain.notes[0] = 64;
    notes.scaleRoot = 5;
    rack->setNoteContext (notes);
    EXPECT_EQ (rack->getNoteContext().afterChain.notes[0], 64);
    EXPECT_EQ (rack->getNoteContext().scaleRoot, 5);
    const auto fresh = std::make_unique<FxRack>();
    // 2741 is binary 101010110101, with bits 0, 2, 4, 5, 7, 9 and 11 set: the semitones of a major
    // scale above its root. A new rack is used because the first one's context was overwritten
    // above.
    EXPECT_EQ (fresh->getNoteContext().scaleMask, 2741) << "a major scale until the processor writes one";
    EXPECT_EQ (fresh->getNoteContext().afterChain.lastNote, -1);
}
