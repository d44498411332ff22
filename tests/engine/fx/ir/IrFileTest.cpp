// Impulse-response files: reading with its refusals, the picture, and the slot's
// convolution engine through a real rack.
#include "engine/fx/FxMappings.h"
#include "engine/fx/FxRack.h"
#include "engine/fx/units/ImpulseResponse.h"
#include "engine/fx/units/IrEngine.h"
#include "support/AllocCounter.h"

#include "../units/SlotDriver.h"
#include "../units/UnitRender.h"
#include "support/IrFiles.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using fxtest::TestSlot;
using fxtest::values;
using irtest::TempFolder;

namespace
{
namespace fxtype = palix::fxtype;

juce::AudioBuffer<float> makeAudio (int channels, int length, const std::function<float (int, int)>& sample)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, sample (c, i));
    return b;
}

// REVERB in its "IR" algorithm with the shared controls: TONE p6, PREDELAY p7, FEEDBACK p8.
std::array<float, 10> irValues (float tone = 0.5f, float preDelay = 0.0f, float feedback = 0.0f)
{
    return values ({ { 5, 0.9f }, { 6, tone }, { 7, preDelay }, { 8, feedback } });
}

// Runs silent blocks until the slot's engine holds a response of `length` samples and
// its cross-fade from the previous response is over.
bool waitForResponse (TestSlot& slot, int length, int block)
{
    auto* engine = slot.unit.ir.getConvolution();
    if (engine == nullptr)
        return false;
    std::vector<float> l ((size_t) block), r ((size_t) block);
    for (int tries = 0; tries < 400; ++tries)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        slot.process (l.data(), r.data(), block);
        if (engine->getCurrentIRSize() == length)
        {
            for (int i = 0; i < 48000 / block; ++i) // past the engine's 50 ms cross-fade
                slot.process (l.data(), r.data(), block);
            return true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

// The slot's output for a unit click on both channels, in blocks of `block` samples.
fxtest::Stereo clickThrough (TestSlot& slot, int n, int block)
{
    fxtest::Stereo out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int o = 0; o < n; o += block)
    {
        const int count = std::min (block, n - o);
        for (int j = 0; j < count; ++j)
            out.left[(size_t) (o + j)] = out.right[(size_t) (o + j)] = (o + j == 0) ? 1.0f : 0.0f;
        slot.process (out.left.data() + o, out.right.data() + o, count);
    }
    return out;
}

// The framework's loader scales a response so that its loudest channel has an energy of 1/64.
float loaderGain (const juce::AudioBuffer<float>& ir)
{
    double most = 0.0;
    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        double e = 0.0;
        for (int i = 0; i < ir.getNumSamples(); ++i)
            e += (double) ir.getSample (c, i) * ir.getSample (c, i);
        most = std::max (most, e);
    }
    return (float) (0.125 / std::sqrt (most));
}

// A slot playing REVERB "IR" at 48 kHz with the given file loaded.
struct FilePath
{
    explicit FilePath (const juce::File& file, const std::array<float, 10>& v = irValues(), int maxBlock = 512)
        : slot (48000.0, maxBlock)
    {
        slot.handOver (fxtype::reverb, v);
        slot.setUpUnits();
        loaded = slot.rack->loadImpulseResponse (0, file, &error);
        slot.handOver (fxtype::reverb, v);
        slot.settle();
    }
    TestSlot slot;
    bool loaded = false;
    juce::String error;
};
} // namespace

//==============================================================================
TEST (IrFileReading, DamagedAndOutOfBoundsFilesAreRefusedWithAReason)
{
    TempFolder temp;
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        const char* expected;
    };
    const Case cases[] = {
        { "missing file", [] (const juce::File&) { return true; }, "was not found" },
        { "text file", [] (const juce::File& f) { return f.replaceWithText ("not audio at all"); }, "is not an audio file" },
        { "empty file", [] (const juce::File& f) { return f.create().wasOk() && f.getSize() == 0; },
          "is not an audio file" },
        { "no samples",
          [] (const juce::File& f) { auto m = irtest::wavImage (1, 48000, 0, 0); return f.replaceWithData (m.getData(), m.getSize()); },
          "no samples" },
        { "nine channels",
          [] (const juce::File& f) { return irtest::writeWav (f, makeAudio (9, 64, [] (int, int i) { return i == 0 ? 0.5f : 0.0f; }), 48000.0, 16); },
          "at most 8" },
        { "rate too low",
          [] (const juce::File& f) { auto m = irtest::wavImage (1, 4000, 64, 64); return f.replaceWithData (m.getData(), m.getSize()); },
          "outside 8000 to 384000 Hz" },
        { "rate zero",
          [] (const juce::File& f) { auto m = irtest::wavImage (1, 0, 64, 64); return f.replaceWithData (m.getData(), m.getSize()); },
          "" },
        { "longer than 20 s",
          [] (const juce::File& f) { auto m = irtest::wavImage (1, 8000, 8000 * 21, 8000 * 21); return f.replaceWithData (m.getData(), m.getSize()); },
          "at most 20 s" },
    };
    for (const auto& c : cases)
    {
        const auto file = temp.file (juce::String (c.what).replaceCharacter (' ', '_') + ".wav");
        ASSERT_TRUE (c.make (file)) << c.what;
        const auto got = palix::readImpulseResponseFile (file);
        EXPECT_FALSE (got.ok()) << c.what;
        EXPECT_TRUE (got.error.contains (c.expected)) << c.what << ": " << got.error;
        EXPECT_EQ (got.buffer.getNumSamples(), 0) << c.what;
    }
}

TEST (IrFileReading, ReadsEveryChannelAtTheFileRate)
{
    TempFolder temp;
    struct Case { int channels; int bits; double rate; };
    for (auto c : { Case { 1, 16, 44100.0 }, Case { 2, 24, 48000.0 }, Case { 3, 32, 96000.0 } })
    {
        const auto audio = makeAudio (c.channels, 300, [] (int ch, int i) { return 0.5f * std::sin (0.01f * (float) (i + 40 * ch)); });
        const auto file = temp.file ("ok" + juce::String (c.channels) + ".wav");
        ASSERT_TRUE (irtest::writeWav (file, audio, c.rate, c.bits));
        const auto got = palix::readImpulseResponseFile (file);
        ASSERT_TRUE (got.ok()) << got.error;
        EXPECT_EQ (got.buffer.getNumChannels(), c.channels);
        EXPECT_EQ (got.buffer.getNumSamples(), 300);
        EXPECT_EQ (got.sampleRate, c.rate);
        const float tolerance = c.bits == 16 ? 1.0e-4f : 1.0e-6f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 300; i += 17)
                ASSERT_NEAR (got.buffer.getSample (ch, i), audio.getSample (ch, i), tolerance) << ch << " " << i;
    }
}

//==============================================================================
TEST (IrWavePicture, TrimsBelowSixtyDecibelsAndPicturesTwoChannels)
{
    constexpr double rate = 48000.0;

    // mono: 1000 samples below -60 dB, then 512 samples whose odd ones carry the segment peaks
    {
        auto audio = makeAudio (1, 1000 + 512 + 50, [] (int, int i) {
            if (i < 1000)
                return 0.0009f;
            if (i < 1512)
                return ((i - 1000) % 2 == 1) ? 1.0f - (float) ((i - 1000) / 2) / 512.0f : 0.01f;
            return 0.0f;
        });
        auto wave = palix::makeIrWave (audio, rate);
        ASSERT_NE (wave, nullptr);
        EXPECT_EQ (wave->channels, 1);
        // the part above the threshold runs from 1000 to the last odd sample, 1511
        EXPECT_DOUBLE_EQ (wave->seconds, 512.0 / rate);
        for (int j = 0; j < 256; ++j)
            ASSERT_FLOAT_EQ (wave->envelopeLeft[(size_t) j], 1.0f - (float) j / 512.0f) << j;
        EXPECT_EQ (wave->envelopeRight, wave->envelopeLeft);
    }

    // a short response: every one of the 256 segments holds at least one sample
    {
        auto audio = makeAudio (2, 10, [] (int c, int i) { return c == 0 ? 0.1f * (float) (i + 1) : -0.05f; });
        auto wave = palix::makeIrWave (audio, rate);
        ASSERT_NE (wave, nullptr);
        EXPECT_EQ (wave->channels, 2);
        EXPECT_FLOAT_EQ (wave->envelopeLeft[0], 0.1f);
        EXPECT_FLOAT_EQ (wave->envelopeLeft[255], 1.0f);
        EXPECT_FLOAT_EQ (wave->envelopeRight[100], 0.05f);
    }

    // three channels: the first two are pictured, against the peak of all three
    {
        auto audio = makeAudio (3, 256, [] (int c, int i) { return c == 2 ? (i == 5 ? 2.0f : 0.0f) : (i < 200 ? 1.0f : 0.0f); });
        auto wave = palix::makeIrWave (audio, rate);
        ASSERT_NE (wave, nullptr);
        EXPECT_EQ (wave->channels, 2);
        EXPECT_DOUBLE_EQ (wave->seconds, 200.0 / rate);
        EXPECT_FLOAT_EQ (wave->envelopeLeft[0], 0.5f);
        EXPECT_FLOAT_EQ (wave->envelopeRight[255], 0.5f);
    }

    // no picture: silent, no rate, empty
    struct None { const char* what; juce::AudioBuffer<float> audio; double rate; };
    None none[] = { { "silent", makeAudio (1, 100, [] (int, int) { return 1.0e-10f; }), rate },
                    { "no rate", makeAudio (1, 100, [] (int, int) { return 0.5f; }), 0.0 },
                    { "empty", juce::AudioBuffer<float> (), rate } };
    for (auto& c : none)
        EXPECT_EQ (palix::makeIrWave (c.audio, c.rate), nullptr) << c.what;
}

//==============================================================================
TEST (IrFilePath, AClickComesOutAsTheNormalisedResponse)
{
    TempFolder temp;
    constexpr int length = 1000;
    struct Case { const char* what; int channels; float preDelay; int shift; };
    for (auto c : { Case { "stereo", 2, 0.0f, 0 }, Case { "mono", 1, 0.0f, 0 }, Case { "stereo, pre-delayed", 2, 0.1f, 240 } })
    {
        const auto ir = makeAudio (c.channels, length, [] (int ch, int i) {
            return std::pow (0.995f, (float) i) * (ch == 0 ? std::cos (0.05f * (float) i) : std::sin (0.031f * (float) i + 1.0f));
        });
        const auto file = temp.file (juce::String ("click") + c.what + ".wav");
        ASSERT_TRUE (irtest::writeWav (file, ir, 48000.0, 32));

        FilePath path (file, irValues (0.5f, c.preDelay));
        ASSERT_TRUE (path.loaded) << path.error;
        EXPECT_EQ (path.slot.unit.wantedKind, palix::fx::kindReverbIrFile) << c.what;
        ASSERT_TRUE (waitForResponse (path.slot, length, 512)) << c.what;
        EXPECT_EQ (path.slot.unit.runningKind, palix::fx::kindReverbIrFile) << c.what;

        const float k = loaderGain (ir);
        const auto out = clickThrough (path.slot, length + c.shift + 200, 512);
        for (int i = 0; i < length + c.shift + 200; ++i)
        {
            const int j = i - c.shift;
            const bool inside = j >= 0 && j < length;
            const float expectedL = inside ? k * ir.getSample (0, j) : 0.0f;
            const float expectedR = inside ? k * ir.getSample (c.channels - 1, j) : 0.0f;
            ASSERT_NEAR (out.left[(size_t) i], expectedL, 2.0e-5f) << c.what << " " << i;
            ASSERT_NEAR (out.right[(size_t) i], expectedR, 2.0e-5f) << c.what << " " << i;
        }
    }
}

TEST (IrFilePath, FeedbackRepeatsArriveSixtyFourSamplesLaterWhateverTheBlock)
{
    TempFolder temp;
    const auto file = temp.file ("unit.wav");
    // two samples, so that the loaded response is told apart from the engine's initial one
    ASSERT_TRUE (irtest::writeWav (file, makeAudio (1, 2, [] (int, int i) { return i == 0 ? 1.0f : 0.5f; }), 48000.0, 32));
    const float k = 0.125f / std::sqrt (1.25f); // the loader's normalisation

    for (int block : { 32, 100, 512 })
    {
        FilePath path (file, irValues (0.5f, 0.0f, 1.0f));
        ASSERT_TRUE (path.loaded);
        ASSERT_TRUE (waitForResponse (path.slot, 2, block)) << block;
        path.slot.rack->reset(); // a clean loop
        const auto out = clickThrough (path.slot, 200, block);

        palix::fx::IrFeedbackLoop loop;
        loop.rate = 48000.0;
        loop.setup (0.95f, 0.0f);
        const float repeat = k * loop.shape (k, 0);

        EXPECT_NEAR (out.left[0], k, 1.0e-5f) << block;
        EXPECT_NEAR (out.left[1], 0.5f * k, 1.0e-5f) << block;
        for (int i = 2; i < 64; ++i)
            ASSERT_NEAR (out.left[(size_t) i], 0.0f, 1.0e-6f) << block << " " << i;
        EXPECT_NEAR (out.left[64], repeat, 1.0e-5f) << block;
        EXPECT_NEAR (out.right[64], repeat, 1.0e-5f) << block;
        EXPECT_GT (std::abs (out.left[128]), 0.0f) << block;
    }
}

TEST (IrFilePath, AStackFadingOutKeepsItsDrySignalWhileTheFilePlays)
{
    // The stack's fade blends its input with the chain's output; the file path's work
    // buffer must not be the one that holds the stack's input.
    TempFolder temp;
    const auto file = temp.file ("fade.wav");
    ASSERT_TRUE (irtest::writeWav (file, makeAudio (2, 300, [] (int c, int i) { return std::pow (0.98f, (float) i) * (c == 0 ? 1.0f : 0.7f); }), 48000.0, 32));

    FilePath plain (file), fading (file);
    for (auto* path : { &plain, &fading })
    {
        path->slot.rack->setStackSwitches ({ true, true, true });
        ASSERT_TRUE (path->loaded);
        ASSERT_TRUE (waitForResponse (path->slot, 300, 256));
    }
    fading.slot.rack->setStackSwitches ({ true, true, false }); // the slot's stack, FX03, fades out

    std::vector<float> dry (256), l1 (256), r1 (256), l2 (256), r2 (256);
    for (int i = 0; i < 256; ++i)
        dry[(size_t) i] = 0.5f * std::sin (0.05f * (float) i);
    l1 = r1 = l2 = r2 = dry;
    plain.slot.process (l1.data(), r1.data(), 256);
    fading.slot.process (l2.data(), r2.data(), 256);

    const float step = plain.slot.rack->getRampStep();
    for (int i = 0; i < 256; ++i)
    {
        const float fade = std::max (0.0f, 1.0f - step * (float) (i + 1));
        ASSERT_NEAR (l2[(size_t) i], dry[(size_t) i] + (l1[(size_t) i] - dry[(size_t) i]) * fade, 1.0e-5f) << i;
        ASSERT_NEAR (r2[(size_t) i], dry[(size_t) i] + (r1[(size_t) i] - dry[(size_t) i]) * fade, 1.0e-5f) << i;
    }
}

TEST (IrFilePath, RunningTheFileAllocatesNothing)
{
    TempFolder temp;
    const auto file = temp.file ("room.wav");
    const auto ir = makeAudio (2, 4096, [] (int c, int i) { return std::pow (0.999f, (float) i) * (c == 0 ? 1.0f : -1.0f) * std::cos (0.3f * (float) i); });
    ASSERT_TRUE (irtest::writeWav (file, ir, 48000.0, 32));

    for (auto v : { irValues(), irValues (0.9f, 0.3f, 0.6f) })
    {
        FilePath path (file, v);
        ASSERT_TRUE (waitForResponse (path.slot, 4096, 512));
        std::vector<float> l (512), r (512);
        varn::test::AllocationScope scope;
        for (int b = 0; b < 40; ++b)
        {
            for (int i = 0; i < 512; ++i)
                l[(size_t) i] = r[(size_t) i] = std::sin (0.01f * (float) (i + 512 * b));
            path.slot.process (l.data(), r.data(), 512);
        }
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_EQ (scope.frees(), 0u);
        for (float x : l)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (IrFilePath, HandingTheResponseToTheEngineAllocatesNothingOnTheAudioThread)
{
    TempFolder temp;
    const auto file = temp.file ("hand.wav");
    ASSERT_TRUE (irtest::writeWav (file, makeAudio (2, 2048, [] (int, int i) { return 0.5f + 0.2f * std::sin (0.01f * (float) i); }), 44100.0, 32));

    // The first engine plays at once; the next waits for the audio thread, which takes it,
    // cross-fades and lets the old one go without allocating or freeing anything.
    FilePath path (file);
    ASSERT_TRUE (path.loaded);
    EXPECT_FALSE (path.slot.unit.ir.hasPending());
    auto* first = path.slot.unit.ir.getConvolution();
    ASSERT_NE (first, nullptr);
    // resampled from 44.1 kHz by the engine's loader, before the audio thread sees it
    EXPECT_EQ (first->getCurrentIRSize(), (int) std::lround (2048 * 48000.0 / 44100.0));

    ASSERT_TRUE (path.slot.rack->loadImpulseResponse (0, file));
    ASSERT_TRUE (path.slot.unit.ir.hasPending());
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    {
        varn::test::AllocationScope scope;
        for (int b = 0; b < 10; ++b) // takes the pending engine and fades over 50 ms
            path.slot.process (l.data(), r.data(), 512);
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_EQ (scope.frees(), 0u);
    }
    EXPECT_FALSE (path.slot.unit.ir.hasPending());
    EXPECT_NE (path.slot.unit.ir.getConvolution(), first);
    ASSERT_TRUE (waitForResponse (path.slot, (int) std::lround (2048 * 48000.0 / 44100.0), 512));
}

TEST (IrFilePath, AFailedLoadFallsBackToTheCharacterEngineAndKeepsTheEngine)
{
    TempFolder temp;
    const auto good = temp.file ("good.wav");
    ASSERT_TRUE (irtest::writeWav (good, makeAudio (2, 500, [] (int, int i) { return std::pow (0.99f, (float) i); }), 48000.0, 24));
    const auto bad = temp.file ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("RIFF but not really"));

    FilePath path (good);
    ASSERT_TRUE (path.loaded);
    auto* engine = path.slot.unit.ir.getConvolution();
    ASSERT_NE (engine, nullptr);
    ASSERT_NE (path.slot.unit.getIrWave(), nullptr);
    EXPECT_TRUE (path.slot.rack->getImpulseResponseError (0).isEmpty());

    juce::String error;
    EXPECT_FALSE (path.slot.rack->loadImpulseResponse (0, bad, &error));
    EXPECT_TRUE (error.contains ("not an audio file")) << error;
    EXPECT_EQ (path.slot.rack->getImpulseResponseError (0), error);
    EXPECT_EQ (path.slot.unit.ir.getConvolution(), engine);
    EXPECT_FALSE (path.slot.unit.ir.playsFile());
    EXPECT_EQ (path.slot.unit.getIrWave(), nullptr);

    // the next hand-over asks for the character engine, which the slot plays after its fade
    path.slot.handOver (fxtype::reverb, irValues());
    EXPECT_EQ (path.slot.unit.wantedKind, palix::fx::kindReverbIrEngine);
    std::vector<float> l (2048, 0.0f), r (2048, 0.0f);
    path.slot.process (l.data(), r.data(), 512);
    path.slot.process (l.data(), r.data(), 512);
    EXPECT_EQ (path.slot.unit.runningKind, palix::fx::kindReverbIrEngine);

    // slots outside the rack
    for (int slot : { -1, 30, 99 })
        EXPECT_FALSE (path.slot.rack->loadImpulseResponse (slot, good)) << slot;
}

TEST (IrFilePath, ALoadBeforeTheRackIsPreparedWaitsForThePrepare)
{
    TempFolder temp;
    const auto file = temp.file ("early.wav");
    ASSERT_TRUE (irtest::writeWav (file, makeAudio (1, 100, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; }), 48000.0, 24));

    palix::FxRack rack;
    ASSERT_TRUE (rack.loadImpulseResponse (3, file));
    const auto& ir = rack.getSlot (3).ir;
    ASSERT_NE (ir.getConvolution(), nullptr);
    ASSERT_NE (ir.getChain(), nullptr);
    EXPECT_FALSE (ir.isEnginePrepared());
    EXPECT_TRUE (ir.playsFile());

    rack.prepare (96000.0, 256);
    EXPECT_TRUE (ir.isEnginePrepared());
    EXPECT_EQ (ir.getChain()->sampleRate, 96000.0);
    EXPECT_EQ (ir.getChain()->preLength, 8 + 48000);
}

//==============================================================================
TEST (IrEngineUnit, MadeForReverbAndConvolutionAndRetiredWhenNoLongerWanted)
{
    TestSlot slot (48000.0, 512);
    struct Case { int type; bool reverbRooms; };
    for (auto c : { Case { fxtype::reverb, true }, Case { fxtype::convolution, false } })
    {
        TestSlot s (48000.0, 512);
        s.handOver (c.type, irValues());
        s.setUpUnits();
        EXPECT_NE (s.unit.units.irEngine(), nullptr) << c.type;
        EXPECT_EQ (s.unit.units.reverb() != nullptr, c.reverbRooms) << c.type;
    }

    // REVERB "IR" plays the engine; after a change to DELAY the set-up passes and blocks
    // retire it (asked for once the slot runs DELAY, parked by the audio thread, then
    // freed) and it never comes back while DELAY plays
    const auto v = values ({ { 3, 0.8f }, { 5, 0.9f } }); // EARLY up: the reflections come at once
    slot.handOver (fxtype::reverb, v);
    slot.setUpUnits();
    slot.handOver (fxtype::reverb, v);
    slot.settle();
    EXPECT_EQ (slot.unit.runningKind, palix::fx::kindReverbIrEngine);
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    l[0] = r[0] = 1.0f;
    slot.process (l.data(), r.data(), 512);
    float level = 0.0f;
    for (float x : l)
        level = std::max (level, std::abs (x));
    EXPECT_GT (level, 0.0f);

    slot.handOver (fxtype::delay, values ({}));
    std::fill (l.begin(), l.end(), 0.0f);
    for (int pass = 0; pass < 4; ++pass)
    {
        slot.setUpUnits();
        slot.process (l.data(), r.data(), 512);
    }
    slot.setUpUnits();
    EXPECT_EQ (slot.unit.runningKind, fxtype::delay);
    EXPECT_EQ (slot.unit.units.irEngine(), nullptr);
    EXPECT_NE (slot.unit.units.delay(), nullptr);
}

TEST (IrFilePath, ManyLoadsBeforeTheAudioThreadRunsFreeNothingOnIt)
{
    // Loads pile up while the audio thread does not run; it takes only the newest, and what it
    // lets go of is freed on the message thread, never by it.
    TempFolder temp;
    const auto file = temp.file ("many.wav");
    ASSERT_TRUE (irtest::writeWav (file, makeAudio (2, 1500, [] (int c, int i) { return std::pow (0.99f, (float) i) * (c == 0 ? 1.0f : 0.5f); }), 48000.0, 32));

    FilePath path (file);
    ASSERT_TRUE (path.loaded);
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE (path.slot.rack->loadImpulseResponse (0, file)) << i;

        std::vector<float> l (512), r (512);
        varn::test::AllocationScope scope;
        for (int b = 0; b < 20; ++b)
        {
            for (int i = 0; i < 512; ++i)
                l[(size_t) i] = r[(size_t) i] = std::sin (0.02f * (float) (i + 512 * b));
            path.slot.process (l.data(), r.data(), 512);
            for (float x : l)
                ASSERT_TRUE (std::isfinite (x));
        }
        EXPECT_EQ (scope.count(), 0u) << round;
        EXPECT_EQ (scope.frees(), 0u) << round;
        EXPECT_FALSE (path.slot.unit.ir.hasPending());
        path.slot.rack->prepareSlotUnits ({}); // the message thread's housekeeping frees what was let go
    }
}

TEST (IrFilePath, ASwappedResponseCrossFadesWithoutAJump)
{
    TempFolder temp;
    const auto loud = temp.file ("loud.wav");
    const auto soft = temp.file ("soft.wav");
    ASSERT_TRUE (irtest::writeWav (loud, makeAudio (2, 64, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; }), 48000.0, 32));
    ASSERT_TRUE (irtest::writeWav (soft, makeAudio (2, 64, [] (int, int i) { return i == 0 ? -1.0f : 0.0f; }), 48000.0, 32));

    FilePath path (loud);
    ASSERT_TRUE (path.loaded);
    ASSERT_NE (path.slot.unit.ir.getConvolution(), nullptr); // the first plays at once

    // A steady tone, then the swap to the inverted response: the output never leaps by more
    // than the tone itself does, where a cut would jump by twice the wet signal.
    float previous = 0.0f, largestStep = 0.0f;
    std::vector<float> l (256), r (256);
    for (int b = 0; b < 60; ++b)
    {
        if (b == 20)
        {
            ASSERT_TRUE (path.slot.rack->loadImpulseResponse (0, soft));
        }
        for (int i = 0; i < 256; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.9f * std::sin (0.01f * (float) (i + 256 * b));
        path.slot.process (l.data(), r.data(), 256);
        for (float x : l)
        {
            if (b > 10)
                largestStep = std::max (largestStep, std::abs (x - previous));
            previous = x;
        }
    }
    EXPECT_LT (largestStep, 0.02f);
}

// A resonant response rings far above the loader's normalised level at its pitch; at full
// FEEDBACK its loop still settles: the tail of a loud burst dies away instead of holding.
// (The response starts on a non-zero sample: the convolution engine trims leading silence,
// and the wait below looks for the response's whole length.)
TEST (IrFilePath, FullFeedbackThroughAResonantResponseDiesAway)
{
    TempFolder temp;
    const auto file = temp.file ("ringing.wav");
    ASSERT_TRUE (irtest::writeWav (file, makeAudio (1, 24000, [] (int, int i)
    {
        return (float) (std::cos (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0) * std::exp (-i / 12000.0));
    }), 48000.0, 32));

    for (float tone : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (tone);
        FilePath path (file, irValues (tone, 0.0f, 1.0f));
        ASSERT_TRUE (path.loaded);
        ASSERT_TRUE (waitForResponse (path.slot, 24000, 512));
        std::vector<float> l (512), r (512);
        uint32_t x = 0x2468aceu;
        float burst = 0.0f, late = 0.0f;
        for (int b = 0; b < 12 * 48000 / 512; ++b)
        {
            const bool input = b < 48000 / 512;
            for (int i = 0; i < 512; ++i)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                l[(size_t) i] = r[(size_t) i] = input ? 0.5f * ((float) (x >> 8) / 8388608.0f - 1.0f) : 0.0f;
            }
            path.slot.process (l.data(), r.data(), 512);
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (l[(size_t) i]));
                if (input)
                    burst = std::max (burst, std::abs (l[(size_t) i]));
                else if (b >= 11 * 48000 / 512)
                    late = std::max (late, std::abs (l[(size_t) i]));
            }
        }
        EXPECT_GT (burst, 0.01f);
        EXPECT_LT (late, 0.001f) << "ten seconds after the burst";
    }
}

// The response's largest gain as the engine plays it: a click is flat at the loader's
// level; a tone of n samples rises to about sqrt (n / 2) times that at its pitch; the same
// response played at twice its rate is sqrt (2) times louder against its normalised energy.
TEST (IrFilePath, PeakGainOfAResponse)
{
    const auto click = makeAudio (2, 1, [] (int, int) { return 1.0f; });
    EXPECT_NEAR (palix::irResponsePeakGain (click, 48000.0, 48000.0), 0.125f * 1.09f * 1.1f, 1.0e-4f);
    const auto tone = makeAudio (1, 4800, [] (int, int i) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 48.0); });
    const float toneGain = palix::irResponsePeakGain (tone, 48000.0, 48000.0);
    EXPECT_GT (toneGain, 0.125f * std::sqrt (2400.0f));
    EXPECT_LT (toneGain, 0.125f * std::sqrt (2400.0f) * 1.25f);
    EXPECT_NEAR (palix::irResponsePeakGain (tone, 48000.0, 96000.0), toneGain * std::sqrt (2.0f), 1.0e-3f * toneGain);
    juce::AudioBuffer<float> silent (2, 100);
    silent.clear();
    EXPECT_EQ (palix::irResponsePeakGain (silent, 48000.0, 48000.0), 0.0f);
}
