// Files whose few bytes would cost the host its stack or gigabytes: an Ogg Vorbis WAV with
// thousands of chained streams after its data chunk (the Ogg reader recurses once per stream, and
// a host may restore its state on a thread with a small stack), and samples that claim a rate far
// beyond any recording (a minute at 1 MHz is half a gigabyte). The chained streams are never read;
// a rate outside 8 to 384 kHz is refused with its reason, also for a state's embedded sample, and
// the samples of one sound keep to their budget.
#include "CraftedAudio.h"
#include "Cost.h"

#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/SampleStore.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace audiotest;

namespace
{
// Runs fn on a thread of its own with a stack of 512 kB, as some hosts restore a state.
void onSmallStack (std::function<void()> fn)
{
    struct Runner final : juce::Thread
    {
        explicit Runner (std::function<void()> f) : juce::Thread ("small stack", 512 * 1024), job (std::move (f)) {}
        void run() override { job(); }
        std::function<void()> job;
    };
    Runner runner (std::move (fn));
    ASSERT_TRUE (runner.startThread());
    ASSERT_TRUE (runner.waitForThreadToExit (120000));
}

// An Ogg Vorbis WAV: one stream of 64 frames in its data chunk, `after` more streams (each of
// its own serial number) after the RIFF chunk.
std::vector<uint8_t> oggWavWithStreamsAfter (int after)
{
    juce::OggVorbisAudioFormat ogg;
    const auto stream = encode (ogg, tone (1, 64), 8000.0, 16, {}, 0);
    Image b;
    b.id ("RIFF").le32 (0).id ("WAVE");
    b.id ("fmt ").le32 (16).le16 (0x674f).le16 (1).le32 (8000).le32 (16000).le16 (2).le16 (16);
    b.id ("data").le32 ((uint32_t) stream.size()).bytes (stream);
    b.fixRiff();
    for (int i = 0; i < after; ++i)
        b.bytes (withOggSerial (stream, 1000u + (uint32_t) i));
    return b.v;
}

// A WAV header at any rate over `frames` frames of 16-bit mono audio.
std::vector<uint8_t> wavAtRate (uint32_t rate, int frames)
{
    Image b;
    b.id ("RIFF").le32 (0).id ("WAVE");
    b.id ("fmt ").le32 (16).le16 (1).le16 (1).le32 (rate).le32 (rate * 2).le16 (2).le16 (16);
    b.id ("data").le32 ((uint32_t) frames * 2);
    for (int i = 0; i < frames; ++i)
        b.le16 ((uint32_t) (int16_t) (90 * i));
    return b.fixRiff().v;
}

// An Ogg Vorbis file whose identification header claims `rate` (its page's check sum made good).
std::vector<uint8_t> oggClaimingRate (uint32_t rate)
{
    juce::OggVorbisAudioFormat ogg;
    auto v = encode (ogg, tone (2, 4000), 44100.0, 16, {}, 0);
    const size_t body = 27 + v[26];
    for (int i = 0; i < 4; ++i)
    {
        v[body + 12 + (size_t) i] = (uint8_t) (rate >> (8 * i));
        v[22 + (size_t) i] = 0;
    }
    const auto crc = oggCrc (v.data(), body + 30);
    for (int i = 0; i < 4; ++i)
        v[22 + (size_t) i] = (uint8_t) (crc >> (8 * i));
    return v;
}

struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File root = juce::File::createTempFile ("varn-bounds");
};

void expectHeldBelow (const Cost& c, size_t bytes, const std::string& what)
{
    if (varn::test::HeapMeter::available())
    {
        EXPECT_LT (c.peakBytes, bytes) << what << ": " << c;
    }
}

const juce::String rateReason = "the sample rate is 1000000 Hz; samples are read from 8000 to 384000 Hz";
} // namespace

//==============================================================================
TEST (ChainedOggStreams, AfterTheDataChunkAreNeverReadOnASmallStack)
{
    // 11 MB: on a stack of 512 kB the Ogg reader's recursion through 4000 streams overflows it.
    const auto bytes = oggWavWithStreamsAfter (4000);
    TempFolder folder;
    const auto file = folder.root.getChildFile ("chained.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    juce::String error;
    palix::smp::SamplePtr sample;
    palix::IrFileContents ir;
    onSmallStack ([&] {
        sample = palix::smp::loadSampleFile (file, &error);
        ir = palix::readImpulseResponseFile (file);
    });
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ ((int) sample->length, 64); // the data chunk's stream alone
    ASSERT_TRUE (ir.ok()) << ir.error;
    EXPECT_EQ (ir.buffer.getNumSamples(), 64);

    // Named by a host state as operator A's sample and a slot's response, restored on such a
    // thread.
    juce::MemoryBlock state;
    {
        PALIXAudioProcessor maker;
        const auto good = encode (*std::make_unique<juce::WavAudioFormat>(), tone (1, 400), 48000.0, 16);
        ASSERT_TRUE (file.replaceWithData (good.data(), good.size()));
        maker.setFxIr (1, file.getFullPathName(), {});
        ASSERT_TRUE (maker.setOperatorSample (0, { file.getFullPathName(), {}, 0, false }, nullptr).isEmpty());
        maker.getStateInformation (state);
    }
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    PALIXAudioProcessor p;
    onSmallStack ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
    EXPECT_FALSE (p.isOperatorSampleMissing (0));
    ASSERT_NE (p.getOperatorSample (0), nullptr);
    EXPECT_EQ ((int) p.getOperatorSample (0)->length, 64);
    EXPECT_FALSE (p.isFxIrMissing (1)) << p.fxRack.getImpulseResponseError (1);
}

//==============================================================================
TEST (SampleRates, OutsideEightTo384KilohertzAreRefusedWithTheirRate)
{
    struct Case
    {
        uint32_t rate;
        const char* reason; // null: loads
    };
    const Case cases[] = {
        { 7999, "the sample rate is 7999 Hz; samples are read from 8000 to 384000 Hz" },
        { 8000, nullptr },
        { 44100, nullptr },
        { 384000, nullptr },
        { 384001, "the sample rate is 384001 Hz; samples are read from 8000 to 384000 Hz" },
        { 1000000, "the sample rate is 1000000 Hz; samples are read from 8000 to 384000 Hz" },
    };
    for (const auto& c : cases)
    {
        const auto bytes = wavAtRate (c.rate, 500);
        juce::String error;
        const auto sample = palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error);
        if (c.reason == nullptr)
        {
            ASSERT_NE (sample, nullptr) << c.rate << ": " << error;
            EXPECT_EQ (sample->sampleRate, (double) c.rate);
        }
        else
        {
            EXPECT_EQ (sample, nullptr) << c.rate;
            EXPECT_EQ (error, c.reason);
        }
    }
}

TEST (SampleRates, AMinuteAtAMegahertzInAFewKilobytesCostsNothing)
{
    // 60 s of stereo silence at 1 MHz in 15 kB of FLAC (480 MB as a sample), an Ogg Vorbis
    // file whose header claims 10 MHz, and the same FLAC as a state embeds a sample.
    const auto flac = flacOfSilence (1000000, 2, 60000000);
    ASSERT_LT (flac.size(), 16000u);
    const auto ogg = oggClaimingRate (10000000);

    for (const auto& [what, bytes, reason] : { std::tuple { "flac", flac, rateReason },
                                               std::tuple { "ogg", ogg, juce::String ("the sample rate is 10000000 Hz; samples are read from 8000 to 384000 Hz") } })
    {
        juce::String error;
        palix::smp::SamplePtr sample;
        // (A structured binding is captured through an init-capture: clang before 16 captures none.)
        const auto cost = costOf ([&, &bytes = bytes] { sample = palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error); });
        EXPECT_EQ (sample, nullptr) << what;
        EXPECT_EQ (error, reason) << what;
        // What the reader needs to open, no more.
        expectHeldBelow (cost, (size_t) 4 << 20, what);
    }

    // Embedded in a state: the stream's own rate and the rate stated beside it.
    const auto text = juce::MemoryBlock (flac.data(), flac.size()).toBase64Encoding();
    juce::String error;
    palix::smp::SamplePtr sample;
    const auto cost = costOf ([&] { sample = palix::smp::decodeSampleFromState (text, 0.0, "x", 0, &error); });
    EXPECT_EQ (sample, nullptr);
    EXPECT_EQ (error, rateReason);
    expectHeldBelow (cost, (size_t) 4 << 20, "embedded");

    palix::smp::SampleData good;
    good.audio.setSize (1, 108);
    good.audio.clear();
    good.channels = 1;
    good.length = 100;
    good.sampleRate = 48000.0;
    const auto goodText = palix::smp::encodeSampleForState (good);
    EXPECT_EQ (palix::smp::decodeSampleFromState (goodText, 1000000.0, "x", 0, &error), nullptr);
    EXPECT_EQ (error, rateReason);
    EXPECT_NE (palix::smp::decodeSampleFromState (goodText, 384000.0, "x", 0, &error), nullptr) << error;
}

// An impulse response past the 20 s it may last says how long it is with the digits that tell
// the two apart.
TEST (SampleRates, AnImpulseResponseJustPastItsLimitSaysByHowMuch)
{
    const struct
    {
        int frames;
        const char* error; // null: loads
    } cases[] = {
        { 8000 * 20, nullptr },
        { 8000 * 20 + 1, "The impulse response is 20.0001 s long; at most 20 s can be loaded." },
        { 8000 * 20 + 400, "The impulse response is 20.1 s long; at most 20 s can be loaded." },
        { 8000 * 21, "The impulse response is 21.0 s long; at most 20 s can be loaded." },
    };
    for (const auto& c : cases)
    {
        const auto bytes = wavAtRate (8000, c.frames);
        const auto ir = palix::readImpulseResponseBytes (bytes.data(), bytes.size(), "long");
        if (c.error == nullptr)
        {
            EXPECT_TRUE (ir.ok()) << ir.error;
        }
        else
        {
            EXPECT_EQ (ir.error, c.error) << c.frames;
        }
    }
}

//==============================================================================
TEST (SampleBudget, FitsFourOfTheLargestSamplesAndRefusesBeforeAllocating)
{
    // Four operators, each a minute (and one frame) of stereo at 384 kHz.
    EXPECT_EQ (palix::smp::kMaxSampleBytes, 2u * (23040001u + 8u) * 4u);
    EXPECT_EQ (palix::smp::kSoundSampleBudget, 4 * palix::smp::kMaxSampleBytes);

    // A sample of 2 x 3000 frames needs 24,064 bytes.
    const auto bytes = encode (*std::make_unique<juce::WavAudioFormat>(), tone (2, 3000), 44100.0, 16);
    const auto needed = palix::smp::sampleBytes (2, 3000);
    ASSERT_EQ (needed, 24064u);
    juce::String error;
    EXPECT_NE (palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error, needed), nullptr) << error;

    palix::smp::SamplePtr sample;
    const auto cost = costOf ([&] { sample = palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error, needed - 1); });
    EXPECT_EQ (sample, nullptr);
    EXPECT_EQ (error, "the sample would take 23.5 kB; the samples of a sound may take 703.1 MB and 23.5 kB of that are left");
    expectCheap (cost, "a sample beyond its room");

    // The room of an operator: what the other three hold, a shared sample counted once.
    palix::smp::SampleStore store;
    const auto one = palix::smp::loadSampleBytes (bytes.data(), bytes.size());
    ASSERT_NE (one, nullptr);
    EXPECT_EQ (store.roomBesides (0), palix::smp::kSoundSampleBudget);
    store.setSlot (1, one);
    store.setSlot (2, one);
    EXPECT_EQ (store.roomBesides (0), palix::smp::kSoundSampleBudget - needed);
    EXPECT_EQ (store.roomBesides (1), palix::smp::kSoundSampleBudget - needed);
    store.setSlot (3, palix::smp::loadSampleBytes (bytes.data(), bytes.size()));
    EXPECT_EQ (store.roomBesides (0), palix::smp::kSoundSampleBudget - 2 * needed);
    EXPECT_EQ (store.roomBesides (3), palix::smp::kSoundSampleBudget - needed);
}

TEST (SampleBudget, AStateEmbeddingAMegahertzSampleOnFourOperatorsRestoresTheRestAtOnce)
{
    TempFolder folder;
    const auto file = folder.root.getChildFile ("kick.wav");
    const auto good = encode (*std::make_unique<juce::WavAudioFormat>(), tone (2, 2000), 44100.0, 16);
    ASSERT_TRUE (file.replaceWithData (good.data(), good.size()));

    juce::MemoryBlock state;
    {
        PALIXAudioProcessor maker;
        for (int op = 0; op < 4; ++op)
            ASSERT_TRUE (maker.setOperatorSample (op, { file.getFullPathName(), {}, 0, true }, nullptr).isEmpty());
        maker.setPatchName ("Megahertz");
        maker.getStateInformation (state);
    }
    ASSERT_TRUE (file.deleteFile());

    // Operators A to C embed 60 s of stereo at 1 MHz; D keeps its own sample.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    const auto flac = flacOfSilence (1000000, 2, 60000000);
    const auto text = juce::MemoryBlock (flac.data(), flac.size()).toBase64Encoding();
    auto* samples = xml->getChildByName ("OpSamples");
    ASSERT_NE (samples, nullptr);
    for (auto* entry : samples->getChildIterator())
        if (entry->getIntAttribute ("op") < 3)
        {
            entry->setAttribute ("flac", text);
            entry->setAttribute ("rate", 1000000.0);
        }
    juce::MemoryBlock crafted;
    juce::AudioProcessor::copyXmlToBinary (*xml, crafted);

    PALIXAudioProcessor p;
    const auto cost = costOf ([&] { p.setStateInformation (crafted.getData(), (int) crafted.getSize()); });
    EXPECT_EQ (p.getPatchName(), "Megahertz");
    for (int op = 0; op < 3; ++op)
    {
        EXPECT_TRUE (p.isOperatorSampleMissing (op)) << op;
        EXPECT_TRUE (p.getLastStateRejection().contains ("embedded sample of operator " + juce::String::charToString ((juce::juce_wchar) ('A' + op))
                                                         + " is not readable: " + rateReason))
            << p.getLastStateRejection();
    }
    ASSERT_NE (p.getOperatorSample (3), nullptr);
    EXPECT_EQ ((int) p.getOperatorSample (3)->length, 2000);
    expectHeldBelow (cost, (size_t) 64 << 20, "the restore");
    EXPECT_LT (cost.seconds, 2.0) << cost;
}
