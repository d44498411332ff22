#include "processor/PluginProcessor.h"
#include "support/AllocCounter.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
void setPlain (PALIXAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Records the length of every sub-block the callback renders, host block by host block.
struct SubBlockLog
{
    explicit SubBlockLog (PALIXAudioProcessor& proc) : p (proc)
    {
        p.onBlockRendered = [this] { offsets.push_back (p.getSubBlockOffset()); };
    }
    ~SubBlockLog() { p.onBlockRendered = nullptr; }

    std::vector<int> run (int frames)
    {
        offsets.clear();
        juce::AudioBuffer<float> buffer (2, frames);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        std::vector<int> sizes;
        for (size_t i = 0; i < offsets.size(); ++i)
            sizes.push_back ((i + 1 < offsets.size() ? offsets[i + 1] : frames) - offsets[i]);
        return sizes;
    }

    PALIXAudioProcessor& p;
    std::vector<int> offsets;
};

juce::MidiMessage on (int note, int channel = 1, int velocity = 100) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
} // namespace

TEST (AudioCallback, AnyRateAndBlockSizeStaysFiniteWithoutAllocating)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int prepared[] = { 1, 64, 512, 4096 };
    const int blocks[] = { 0, 1, 7, 512, 1500, 8192 };
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3.0f };

    for (const double rate : rates)
        for (const int maxBlock : prepared)
        {
            PALIXAudioProcessor p;
            ASSERT_TRUE (p.enableAllBuses());
            p.setRateAndBufferSizeDetails (rate, maxBlock);
            p.prepareToPlay (rate, maxBlock);
            juce::AudioBuffer<float> buffer (2, 8192);
            juce::MidiBuffer midi;
            midi.ensureSize (1024);
            bool first = true;
            for (int round = 0; round < 2; ++round)
                for (const int n : blocks)
                {
                    buffer.setSize (2, n, false, false, true);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < n; ++i)
                            buffer.setSample (ch, i, poison[(size_t) (i + ch) % 4]);
                    midi.clear();
                    if (n > 0)
                        midi.addEvent (on (48 + (n % 24)), n / 2);
                    varn::test::AllocationScope scope;
                    p.processBlock (buffer, midi);
                    if (! first)
                    {
                        EXPECT_EQ (scope.count(), 0u) << rate << " Hz, prepared " << maxBlock << ", block " << n;
                    }
                    first = false;
                    EXPECT_TRUE (varn::test::allFinite (buffer)) << rate << " Hz, prepared " << maxBlock << ", block " << n;
                    EXPECT_LE (varn::test::peak (buffer), 1.0f);
                }
        }
}

TEST (AudioCallback, PlayedNoteIsAudibleAndAllocationFree)
{
    varn::test::Harness h (48000.0, 512);
    auto out = h.render (48000, { { 0, on (69) } });
    EXPECT_GT (varn::test::rms (out, 0, 4800, 9600), 0.01f);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

TEST (AudioCallback, LongHostBlocksSplitIntoTheCapacity)
{
    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    ASSERT_EQ (p.getSubBlockCapacity(), 1024);
    SubBlockLog log (p);
    log.run (512);
    EXPECT_EQ (log.run (1500), (std::vector<int> { 1024, 476 }));
    EXPECT_EQ (log.run (1024), (std::vector<int> { 1024 }));
    EXPECT_EQ (log.run (2048), (std::vector<int> { 1024, 1024 }));
    EXPECT_EQ (log.run (0), (std::vector<int> { 0 })); // the pipeline runs once with no frames
}

TEST (AudioCallback, MovingMacroRendersInShortSubBlocksFor20ms)
{
    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    SubBlockLog log (p);

    // After preparation the macros jump: even a macro away from 0 keeps the block whole.
    setPlain (p, "macro.3", 0.5f);
    EXPECT_EQ (log.run (512), (std::vector<int> { 512 }));
    EXPECT_FLOAT_EQ (p.macroValues[2].load(), 0.5f);

    setPlain (p, "macro.1", 1.0f);
    // 20 ms at 48 kHz are 960 frames: thirty 32-frame steps.
    const std::vector<int> short16 (16, 32);
    EXPECT_EQ (log.run (512), short16);
    EXPECT_NEAR (p.macroValues[0].load(), 16.0f * 32.0f / 960.0f, 1.0e-4f);
    EXPECT_EQ (log.run (512), short16);
    EXPECT_FLOAT_EQ (p.macroValues[0].load(), 1.0f);
    EXPECT_EQ (log.run (512), (std::vector<int> { 512 }));

    // A block shorter than 32 frames is not split.
    setPlain (p, "macro.1", 0.0f);
    EXPECT_EQ (log.run (20), (std::vector<int> { 20 }));
}

TEST (AudioCallback, SoftClipperAndClipFlags)
{
    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    setPlain (p, "master.vol", 1.0f);

    juce::AudioBuffer<float> b (2, 4);
    const float left[] = { 1.2f, 0.8f, -1.2f, 0.5f };
    for (int i = 0; i < 4; ++i)
    {
        b.setSample (0, i, left[i]);
        b.setSample (1, i, 0.9f);
    }
    p.applyMasterGain (b, 4);
    const float clipped = 0.8f + 0.2f * std::tanh (2.0f);
    EXPECT_NEAR (b.getSample (0, 0), clipped, 1.0e-5f);
    EXPECT_NEAR (b.getSample (0, 0), 0.99281f, 1.0e-5f);
    EXPECT_EQ (b.getSample (0, 1), 0.8f);
    EXPECT_NEAR (b.getSample (0, 2), -clipped, 1.0e-5f);
    EXPECT_EQ (b.getSample (0, 3), 0.5f);
    EXPECT_NEAR (b.getSample (1, 0), 0.8f + 0.2f * std::tanh (0.5f), 1.0e-5f);
    EXPECT_EQ (p.outputMeters[0].clip.exchange (0), 1);
    EXPECT_EQ (p.outputMeters[1].clip.exchange (0), 0); // 0.9 is below full scale

    // The master volume applies before the clipper, as a step.
    setPlain (p, "master.vol", 0.5f);
    b.clear();
    b.setSample (0, 0, 1.0f);
    p.applyMasterGain (b, 4);
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.5f);
    EXPECT_EQ (p.outputMeters[0].clip.load(), 0);
}

namespace
{
// The clipper's formula in double precision, with the knee and h as floats.
double clipReference (float x)
{
    const double knee = 0.8f, h = 1.0f - 0.8f, a = std::abs ((double) x);
    return a > knee ? std::copysign (knee + h * std::tanh ((a - knee) / h), (double) x) : (double) x;
}

// Runs `in` through the master gain stage, both channels, in a buffer of `length`.
struct ClipRig
{
    ClipRig()
    {
        p.setRateAndBufferSizeDetails (48000.0, 4096);
        p.prepareToPlay (48000.0, 4096);
        setPlain (p, "master.vol", 1.0f);
    }

    // Largest distance from the formula; samples at or below the knee (and NaN) must come
    // out bit for bit as they went in.
    double run (const std::vector<float>& in, int length)
    {
        double worst = 0.0;
        juce::AudioBuffer<float> b (2, length);
        for (size_t start = 0; start < in.size(); start += (size_t) length)
        {
            const int n = (int) std::min ((size_t) length, in.size() - start);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    b.setSample (ch, i, ch == 0 ? in[start + (size_t) i] : -in[start + (size_t) i]);
            juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, 0, n);
            p.applyMasterGain (view, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float x = ch == 0 ? in[start + (size_t) i] : -in[start + (size_t) i];
                    const float got = b.getSample (ch, i);
                    if (! (std::abs (x) > 0.8f))
                    {
                        EXPECT_EQ (std::memcmp (&got, &x, sizeof x), 0) << "x " << x;
                        continue;
                    }
                    EXPECT_EQ (std::signbit (got), std::signbit (x)) << "x " << x;
                    worst = std::max (worst, std::abs ((double) got - clipReference (x)));
                }
            p.outputMeters[0].clip.store (0);
            p.outputMeters[1].clip.store (0);
        }
        return worst;
    }

    PALIXAudioProcessor p;
};
} // namespace

TEST (AudioCallback, SoftClipperIsWithinAFloatsLastPlaceOfItsFormula)
{
    // Every float from just below the knee to 2.6 (where the output has reached 1), in
    // blocks of an odd length so that the four-at-a-time pass and its tail both see them:
    // within 6e-8 of the formula (the last place of a float just below 1 is 6e-8).
    ClipRig rig;
    std::vector<float> in;
    for (float x = std::nextafter (0.8f, 0.0f); x <= 2.6f; x = std::nextafter (x, 3.0f))
        in.push_back (x);
    EXPECT_LT (rig.run (in, 4093), 6.0e-8);

    // Past that, up to the largest float and infinity, the output is 1 with x's sign
    // exactly; NaN passes through. Mixed with quiet samples in groups of four.
    in.clear();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float x = 2.6f; x < 3.0e38f; x *= 1.0001f)
        in.push_back (x);
    for (const float x : { std::numeric_limits<float>::max(), inf, nan, 0.8f, -0.0f, 0.25f, inf, 1.0e-40f })
        in.push_back (x);
    juce::AudioBuffer<float> b (2, (int) in.size());
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        b.setSample (0, i, in[(size_t) i]);
        b.setSample (1, i, -in[(size_t) i]);
    }
    rig.p.applyMasterGain (b, b.getNumSamples());
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float x = in[(size_t) i];
        if (std::isnan (x))
            EXPECT_TRUE (std::isnan (b.getSample (0, i)) && std::isnan (b.getSample (1, i)));
        else if (x >= 2.6f)
        {
            ASSERT_EQ (b.getSample (0, i), 1.0f) << x;
            ASSERT_EQ (b.getSample (1, i), -1.0f) << x;
        }
        else
            EXPECT_EQ (b.getSample (0, i), x);
    }
}

TEST (AudioCallback, SoftClipperMixedGroupsAndTails)
{
    // Random samples from -30 to 30 where each group of four mixes samples below the knee,
    // over it and far over it, in lengths whose tail holds 0 to 3 samples.
    ClipRig rig;
    juce::Random random (5);
    for (const int length : { 1023, 1024, 7, 3, 1 })
    {
        std::vector<float> in;
        for (int i = 0; i < length * 40; ++i)
        {
            const float scale = i % 3 == 0 ? 30.0f : (i % 3 == 1 ? 3.0f : 1.0f);
            in.push_back ((random.nextFloat() * 2.0f - 1.0f) * scale);
        }
        EXPECT_LT (rig.run (in, length), 6.0e-8) << length;
    }
}

TEST (AudioCallback, ClipFlagFollowsTheLargestSampleBeforeTheClipper)
{
    // The flag sets from |x| = 1 on (before the clipper brings it below 1), in a group of
    // four or in the tail; NaN counts for nothing.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> left;
        int want;
    };
    const Case cases[] = {
        { { 0.5f, 0.5f, 0.5f, 1.0f }, 1 },
        { { 0.5f, 0.5f, 0.5f, 0.5f, -1.0f }, 1 },
        { { 0.5f, std::nextafter (1.0f, 0.0f), 0.5f, 0.5f, 0.9f }, 0 },
        { { nan, 0.5f, nan }, 0 },
        { { nan, nan, nan, nan, nan, -inf }, 1 },
        { { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f }, 1 },
    };
    ClipRig rig;
    for (const auto& c : cases)
    {
        const int n = (int) c.left.size();
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        for (int i = 0; i < n; ++i)
            b.setSample (0, i, c.left[(size_t) i]);
        rig.p.applyMasterGain (b, n);
        EXPECT_EQ (rig.p.outputMeters[0].clip.exchange (0), c.want) << "case of " << n;
        EXPECT_EQ (rig.p.outputMeters[1].clip.exchange (0), 0);
    }
}

TEST (AudioCallback, OutputMetersReadTheSubBlockAfterTheClipper)
{
    // The meters take a sub-block's peak after the clipper (from the clipper's own pass):
    // what leaves the processor, not what entered the clipper. A second processor meters a
    // copy of the same output, which it has to measure itself: both agree exactly.
    ClipRig a, b;
    for (const float x : { 0.5f, 0.9f, 1.1f, -40.0f, 0.0f })
    {
        juce::AudioBuffer<float> in (2, 37);
        for (int i = 0; i < 37; ++i)
        {
            in.setSample (0, i, x * (float) (i + 1) / 37.0f);
            in.setSample (1, i, -0.5f * x * (float) (37 - i) / 37.0f);
        }
        auto outA = in, outB = in;
        a.p.applyMasterGain (outA, 37);
        a.p.updateOutputMeters (outA, 37);
        b.p.applyMasterGain (outB, 37);
        const auto copy = outB;
        b.p.updateOutputMeters (copy, 37);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (a.p.outputMeters[ch].level.load(), b.p.outputMeters[ch].level.load()) << x;
            EXPECT_EQ (a.p.outputMeters[ch].peak.load(), b.p.outputMeters[ch].peak.load()) << x;
        }
        if (x == 1.1f)
        {
            EXPECT_EQ (a.p.outputMeters[0].peak.load(), PALIXAudioProcessor::meterValueFromLevel (outA.getMagnitude (0, 0, 37)));
        }
    }
}

TEST (AudioCallback, MeterScaleHoldAndFall)
{
    EXPECT_EQ (PALIXAudioProcessor::meterValueFromLevel (0.0f), 0.0f);
    EXPECT_EQ (PALIXAudioProcessor::meterValueFromLevel (1.0e-7f), 0.0f);
    EXPECT_NEAR (PALIXAudioProcessor::meterValueFromLevel (0.1f), 40.0f / 60.0f, 1.0e-6f);
    EXPECT_EQ (PALIXAudioProcessor::meterValueFromLevel (2.0f), 1.0f);
    EXPECT_EQ (PALIXAudioProcessor::meterValueFromLevel (std::nanf ("")), 0.0f);

    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 480);
    p.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> b (2, 480);
    b.clear();
    b.setSample (0, 10, 1.0f);
    p.updateOutputMeters (b, 480); // 10 ms
    EXPECT_EQ (p.outputMeters[0].peak.load(), 1.0f);
    EXPECT_GT (p.outputMeters[0].level.load(), 0.8f); // 5 ms rise time constant
    EXPECT_EQ (p.outputMeters[1].peak.load(), 0.0f);

    b.clear();
    for (int i = 0; i < 90; ++i)
        p.updateOutputMeters (b, 480);
    EXPECT_EQ (p.outputMeters[0].peak.load(), 1.0f); // held for 1 s
    for (int i = 0; i < 160; ++i)
        p.updateOutputMeters (b, 480);
    // 2.5 s after the peak: 1 s hold, then 1.5 s falling at a third of the scale a second.
    EXPECT_NEAR (p.outputMeters[0].peak.load(), 0.5f, 2.0e-3f);
    // The level falls with 300 ms and snaps to 0 below 1e-4 (about 2.76 s).
    EXPECT_NEAR (p.outputMeters[0].level.load(), (1.0f - std::exp (-2.0f)) * std::exp (-2.5f / 0.3f), 1.0e-5f);
    for (int i = 0; i < 30; ++i)
        p.updateOutputMeters (b, 480);
    EXPECT_EQ (p.outputMeters[0].level.load(), 0.0f);
}

TEST (AudioCallback, SidechainCaptureReplacesBadSamples)
{
    PALIXAudioProcessor p;
    ASSERT_TRUE (p.enableAllBuses());
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    ASSERT_EQ (p.sidechainChannelCount (juce::AudioBuffer<float> (2, 1)), 2);

    juce::AudioBuffer<float> in (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        in.setSample (0, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f);
        in.setSample (1, i, i % 3 == 0 ? std::numeric_limits<float>::infinity() : -0.25f);
    }
    p.captureSidechain (in, 2, 0, 64);
    const auto& cap = p.getSidechainCapture();
    ASSERT_EQ (cap.numFrames, 64);
    ASSERT_EQ (cap.numChannels, 2);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (cap.channels[0][i], i % 2 == 0 ? 0.0f : 0.5f);
        EXPECT_EQ (cap.channels[1][i], i % 3 == 0 ? 0.0f : -0.25f);
        EXPECT_TRUE (std::isfinite (cap.channels[2][i]));
    }
    // The envelope rises toward 0.5 with the 3 ms attack.
    const float a = 1.0f - std::exp (-1.0f / 144.0f);
    EXPECT_NEAR (cap.channels[2][0], 0.0f, 1.0e-7f);       // frame 0: both samples replaced by 0
    EXPECT_NEAR (cap.channels[2][1], 0.5f * a, 1.0e-6f);
    EXPECT_GT (p.sidechainMeter.load(), 0.0f);

    // Mono capture plays channel 0 on both sides.
    p.captureSidechain (in, 1, 1, 4);
    EXPECT_EQ (p.getSidechainCapture().channels[1][0], 0.5f);

    // The disabled bus gives no capture.
    p.clearSidechainCapture();
    EXPECT_EQ (p.getSidechainCapture().numFrames, 0);
}

TEST (AudioCallback, SidechainIsNotPlayedThrough)
{
    PALIXAudioProcessor p;
    ASSERT_TRUE (p.enableAllBuses());
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    for (const int n : { 256, 700 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.7f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_EQ (varn::test::peak (buffer), 0.0f) << n; // no note: silence, not the input
        EXPECT_GT (p.getSidechainCapture().numFrames, 0);
    }
}
