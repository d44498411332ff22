// SAMPLE, GRANULAR and WAVETABLE operators in a voice: pitch and root key, loops,
// grains, scan position and its modulation, swaps in the stores while notes play
// (also for operators that are not rendered and for a stolen note's tail), hard
// sync, finite output at the extremes and a render that allocates nothing.
#include "SampleFixtures.h"

#include "../core/Analysis.h"
#include "../core/VoiceRig.h"
#include "engine/voice/VoiceStoredSources.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using namespace sources2test;
using voicetest::VoiceRig;

namespace
{
constexpr int sourceSample = 5, sourceGranular = 6, sourceWavetable = 7;

std::vector<float> tailOf (const std::vector<float>& x, size_t from) { return { x.begin() + (long) from, x.end() }; }

double noteHz (double note, double a4 = 440.0) { return a4 * std::pow (2.0, (note - 69.0) / 12.0); }

// A rig whose voices reach a sample store and a wavetable store, both advanced
// before every block as the processor does.
struct StoredRig
{
    explicit StoredRig (double sr = 48000.0, int voices = 1) : rig (sr, voices)
    {
        rig.links.samples = &samples;
        rig.links.wavetables = &tables;
        rig.beforeBlock = [this] (int n)
        {
            samples.beginAudioBlock (n);
            tables.blockDone();
        };
    }

    void source (int op, int src) { rig.set (slot::src + op, (float) src); }

    smp::SampleStore samples;
    wt::TableStore tables;
    VoiceRig rig;
};

std::shared_ptr<wt::Data> harmonicTable (const std::vector<int>& harmonics, float phase = 0.0f)
{
    std::vector<wt::SpectrumFrame> frames (harmonics.size());
    for (size_t f = 0; f < harmonics.size(); ++f)
    {
        frames[f].amps[harmonics[f] - 1] = 1.0f;
        frames[f].phases[harmonics[f] - 1] = phase;
    }
    return wt::makeData (frames, 48000.0f, "test");
}

// Two seconds of a sine at `hz` as a 48 kHz sample.
std::shared_ptr<smp::SampleData> sineSample (double hz, float amplitude = 1.0f)
{
    return makeSample (sine (96000, hz, 48000.0, amplitude), {}, 48000.0);
}

// Operator A plays a 440 Hz sample and B a one-harmonic table, both heard; note 60 has
// sounded for 2048 samples.
void playSampleOnATableOnB (StoredRig& s)
{
    s.source (0, sourceSample);
    s.source (1, sourceWavetable);
    s.rig.set (slot::out + 1, 1.0f);
    s.rig.set (slot::level + 1, 1.0f);
    s.samples.setSlot (0, sineSample (440.0));
    s.tables.install (1, harmonicTable ({ 1 }));
    s.rig.noteOn (60, 127);
    s.rig.render (2048);
}

float peakOf (const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max (m, std::abs (v));
    return m;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        m = std::max (m, std::abs (x[i] - x[i - 1]));
    return m;
}
} // namespace

// The file plays at its own pitch on the root key and follows the note from there;
// the root is a4 * 2^((root - 69) / 12).
TEST (VoiceSample, PlaysAtThePitchOfTheNoteAgainstItsRoot)
{
    struct Case
    {
        int note;
        float root, a4;
        double hz;
    };
    const Case cases[] = {
        { 60, 60.0f, 440.0f, 440.0 },
        { 72, 60.0f, 440.0f, 880.0 },
        { 60, 72.0f, 440.0f, 220.0 },
        { 67, 60.0f, 440.0f, 440.0 * std::pow (2.0, 7.0 / 12.0) },
        { 60, 60.0f, 432.0f, 440.0 }, // the note and the root move together with a4
    };
    for (const auto& c : cases)
    {
        StoredRig s (48000.0);
        auto sample = makeSample (sine (88200, 440.0, 44100.0, 0.8f), {}, 44100.0);
        s.samples.setSlot (0, sample);
        s.source (0, sourceSample);
        s.rig.set (slot::sroot + 0, c.root);
        s.rig.set (slot::a4Hz, c.a4);
        s.rig.noteOn (c.note, 127);
        const auto x = tailOf (s.rig.render (24000)[0], 4000);
        EXPECT_NEAR (voicetest::amplitudeAt (x, c.hz, 48000.0), 0.8, 0.02) << "note " << c.note << " root " << c.root;
        EXPECT_LT (voicetest::amplitudeAt (x, c.hz * 1.5, 48000.0), 0.01);
    }
}

// A one-shot falls silent at the file's end; a loop plays on.
TEST (VoiceSample, LoopPlaysOnAfterTheFileEnds)
{
    for (int loop : { 0, 1, 2 })
    {
        StoredRig s (48000.0);
        s.samples.setSlot (0, makeSample (sine (4800, 480.0, 48000.0, 0.5f), {}, 48000.0)); // 0.1 s
        s.source (0, sourceSample);
        s.rig.set (slot::sloop + 0, (float) loop);
        s.rig.noteOn (60, 127);
        const auto x = s.rig.render (48000)[0];
        const float late = peakOf (tailOf (x, 24000));
        if (loop == 0)
            EXPECT_EQ (late, 0.0f) << "one-shot";
        else
            EXPECT_GT (late, 0.3f) << "loop mode " << loop;
    }
}

// Grains carry the note's pitch, whatever their position in the file.
TEST (VoiceGranular, GrainsPlayAtTheNotePitch)
{
    StoredRig s (48000.0);
    s.samples.setSlot (0, makeSample (sine (48000, 400.0, 48000.0), {}, 48000.0));
    s.source (0, sourceGranular);
    s.rig.set (slot::gsize + 0, 0.1f);
    s.rig.set (slot::gdensity + 0, 40.0f);
    s.rig.set (slot::gspray + 0, 0.5f);
    s.rig.noteOn (72, 127); // an octave above the root 60: 800 Hz
    const auto x = tailOf (s.rig.render (48000)[0], 8000);
    const double at800 = voicetest::amplitudeAt (x, 800.0, 48000.0);
    EXPECT_GT (at800, 0.2);
    EXPECT_GT (at800, 20.0 * voicetest::amplitudeAt (x, 400.0, 48000.0));
    EXPECT_GT (s.rig.voice->ops[0].sampler.grainsStarted, 30);
}

// The scan position picks the frame; its modulation moves it.
TEST (VoiceWavetable, ScanPositionAndItsModulationPickTheFrame)
{
    struct Case
    {
        const char* what;
        float position, modulation;
        int harmonic;
    };
    const Case cases[] = {
        { "first frame", 0.0f, 0.0f, 1 },
        { "last frame", 1.0f, 0.0f, 2 },
        { "modulated to the last frame", 0.0f, 1.0f, 2 },
        { "modulation clamped at the first frame", 0.5f, -1.0f, 1 },
    };
    for (const auto& c : cases)
    {
        StoredRig s (48000.0);
        s.tables.install (0, harmonicTable ({ 1, 2 }));
        s.source (0, sourceWavetable);
        s.rig.set (slot::wtpos + 0, c.position);
        s.rig.voice->modValues[storeddest::wtpos + 0] = c.modulation;
        s.rig.noteOn (69, 127);
        const auto x = tailOf (s.rig.render (24000)[0], 4000);
        EXPECT_NEAR (voicetest::amplitudeAt (x, 440.0 * c.harmonic, 48000.0), 1.0, 0.02) << c.what;
        EXPECT_LT (voicetest::amplitudeAt (x, 440.0 * (3 - c.harmonic), 48000.0), 0.01) << c.what;
    }
}

// A table or a sample replaced while a note plays crossfades instead of jumping;
// the replacement here is the same wave inverted.
TEST (VoiceStores, SwapsWhilePlayingCrossfade)
{
    for (int src : { sourceSample, sourceWavetable })
    {
        StoredRig s (48000.0);
        s.source (0, src);
        if (src == sourceSample)
            s.samples.setSlot (0, sineSample (440.0));
        else
            s.tables.install (0, harmonicTable ({ 1 }));
        s.rig.set (slot::sroot + 0, 69.0f);
        s.rig.noteOn (69, 127);
        auto before = s.rig.render (5000, 500)[0]; // 45.8 cycles: the swap comes mid-cycle

        if (src == sourceSample)
            s.samples.setSlot (0, sineSample (440.0, -1.0f));
        else
            s.tables.install (0, harmonicTable ({ 1 }, 0.5f));
        const auto after = s.rig.render (5000, 500)[0];
        before.insert (before.end(), after.begin(), after.end());

        // A 440 Hz sine moves at most 0.058 per sample; the swap adds 2 / fade length.
        EXPECT_LT (largestStep (before, 4500, 7000), 0.075f) << "source " << src;
        // ...and then plays the new wave: the inverted one.
        const auto& op = s.rig.voice->ops[0];
        if (src == sourceSample)
            EXPECT_EQ (op.sampler.cur, s.samples.current[0]);
        else
            EXPECT_EQ (op.wavetable.data, s.tables.live (0));
    }
}

// An operator that is not rendered this block (silent, modulating nothing) still
// follows the stores, so it plays the new sample or table when it comes back.
TEST (VoiceStores, OperatorsNotRenderedFollowTheStores)
{
    StoredRig s (48000.0);
    playSampleOnATableOnB (s);

    s.rig.set (slot::out + 0, 0.0f);
    s.rig.set (slot::out + 1, 0.0f);
    s.rig.render (512);
    auto nextSample = sineSample (300.0);
    auto nextTable = harmonicTable ({ 3 });
    s.samples.setSlot (0, nextSample);
    s.tables.install (1, nextTable);
    s.rig.render (2048);

    const auto& ops = s.rig.voice->ops;
    EXPECT_EQ (ops[0].sampler.cur, nextSample.get());
    EXPECT_EQ (ops[0].sampler.crossfading, 0);
    EXPECT_EQ (ops[1].wavetable.data, nextTable.get());
}

// A table crossfade that an operator leaves unfinished when it stops being rendered
// is ended there: the old table may be freed before the operator sounds again.
TEST (VoiceStores, AnOperatorThatStopsRenderingEndsItsTableCrossfade)
{
    StoredRig s (48000.0);
    s.source (0, sourceWavetable);
    s.tables.install (0, harmonicTable ({ 1 }));
    s.rig.noteOn (60, 127);
    s.rig.render (512, 64);

    auto next = harmonicTable ({ 2 });
    s.tables.install (0, next);
    s.rig.render (64, 64); // 64 of the 144 crossfade samples
    const auto& reader = s.rig.voice->ops[0].wavetable;
    ASSERT_NE (reader.oldData, nullptr);

    s.rig.set (slot::out + 0, 0.0f);
    s.rig.render (64, 64);
    EXPECT_EQ (reader.oldData, nullptr);
    EXPECT_EQ (reader.xfadePos, 1.0f);
    EXPECT_EQ (reader.data, next.get());

    s.rig.set (slot::out + 0, 1.0f);
    const auto x = tailOf (s.rig.render (9600)[0], 1600);
    EXPECT_NEAR (voicetest::amplitudeAt (x, 2.0 * noteHz (60), 48000.0), 1.0, 0.02);
}

// Leaving SAMPLE for another source stops the player.
TEST (VoiceStores, AnotherSourceStopsTheSampler)
{
    StoredRig s (48000.0);
    s.source (0, sourceGranular);
    s.samples.setSlot (0, sineSample (440.0));
    s.rig.noteOn (60, 127);
    s.rig.render (1024);
    EXPECT_EQ (s.rig.voice->ops[0].sampler.mode, 2);
    s.source (0, sourceWavetable);
    s.tables.install (0, harmonicTable ({ 1 }));
    s.rig.render (1024);
    EXPECT_EQ (s.rig.voice->ops[0].sampler.mode, 0);
    EXPECT_EQ (s.rig.voice->ops[0].wavetable.isWavetable, 1);
    s.source (0, 0);
    s.rig.render (1024);
    EXPECT_EQ (s.rig.voice->ops[0].wavetable.isWavetable, 0);
    EXPECT_EQ (s.rig.voice->ops[0].wavetable.data, nullptr);
}

// A stolen note's tail plays on with the sample and table it had, and follows a
// swap in the stores during its fade.
TEST (VoiceStores, TheTailOfAStolenNoteFollowsTheStores)
{
    StoredRig s (48000.0);
    playSampleOnATableOnB (s);

    s.rig.noteOn (64, 127); // one voice: the first note is stolen
    auto& tail = s.rig.voice->tail;
    ASSERT_GT (tail.remaining, 0);
    EXPECT_EQ (tail.ops[0].sampler.mode, 1);

    auto nextSample = sineSample (300.0);
    auto nextTable = harmonicTable ({ 2 });
    s.samples.setSlot (0, nextSample);
    s.tables.install (1, nextTable);
    const auto out = s.rig.render (64, 32);
    EXPECT_EQ (tail.ops[0].sampler.cur, nextSample.get());
    EXPECT_EQ (tail.ops[0].sampler.crossfading, 1); // fading from the note's sample
    EXPECT_EQ (tail.ops[1].wavetable.data, nextTable.get());
    EXPECT_NE (tail.ops[1].wavetable.oldData, nullptr);
    EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float v) { return std::isfinite (v); }));
}

// Hard sync restarts a SAMPLE operator's playheads at every wrap of its master.
TEST (VoiceStores, HardSyncRestartsTheSampleAtTheMastersWraps)
{
    StoredRig s (48000.0);
    // A: 100 Hz sine master, not heard; B: the sample, synced to A.
    s.rig.set (slot::out + 0, 0.0f);
    s.rig.set (slot::tune + 0, 2.0f);
    s.rig.set (slot::freq + 0, 100.0f);
    s.rig.set (slot::multi + 0, 4.0f);
    s.rig.set (slot::sync + 1, 1.0f);
    s.rig.set (slot::out + 1, 1.0f);
    s.rig.set (slot::level + 1, 1.0f);
    s.source (1, sourceSample);
    s.samples.setSlot (1, sineSample (440.0));
    s.rig.set (slot::sroot + 1, 60.0f);
    s.rig.noteOn (60, 127);
    double furthest = 0.0;
    for (int block = 0; block < 100; ++block)
    {
        s.rig.render (48, 48);
        furthest = std::max (furthest, s.rig.voice->ops[1].sampler.heads[0].position);
    }
    // One master period is 480 samples, the sample moves one frame a sample.
    EXPECT_LE (furthest, 481.0);
    EXPECT_GE (furthest, 400.0);
}

// Extreme settings and modulation stay finite on every bus.
TEST (VoiceStores, ExtremeSettingsStayFinite)
{
    struct Case
    {
        const char* what;
        int src;
        std::vector<std::pair<int, float>> settings;
        std::vector<std::pair<int, float>> modulation;
    };
    const Case cases[] = {
        { "dense short grains, full spray and jitter", sourceGranular,
          { { slot::gdensity, 200.0f }, { slot::gsize, 0.005f }, { slot::gspray, 1.0f }, { slot::gjitter, 1200.0f } },
          { { storeddest::gsize, 1.0f }, { storeddest::gdensity, -1.0f } } },
        { "ping loop at the top of the range", sourceSample,
          { { slot::sloop, 2.0f }, { slot::slstart, 0.9f }, { slot::slend, 0.1f }, { slot::coarse, 24.0f }, { slot::uni, 8.0f } },
          { { 1, 1.0f } } },
        { "reverse with full feedback", sourceSample,
          { { slot::srev, 1.0f }, { slot::fb, 1.0f }, { slot::sxfade, 5.0f }, { slot::sloop, 1.0f } },
          { { storeddest::sstart, 1.0f } } },
        { "wavetable, full warp and spread", sourceWavetable,
          { { slot::wtwarp, 1.0f }, { slot::wtspread, 1.0f }, { slot::wtmode, 1.0f }, { slot::uni, 8.0f }, { slot::det, 1.0f } },
          { { storeddest::wtpos, 5.0f }, { storeddest::wtwarp, -3.0f } } },
        { "wavetable, out-of-range mode", sourceWavetable, { { slot::wtmode, 99.0f }, { slot::wtpos, -4.0f } }, {} },
    };
    for (const auto& c : cases)
    {
        StoredRig s (48000.0);
        s.samples.setSlot (0, makeSample (sine (20000, 440.0, 48000.0), sine (20000, 660.0, 48000.0), 96000.0));
        s.tables.install (0, harmonicTable ({ 1, 5, 9, 40 }));
        s.source (0, c.src);
        for (const auto& [slotIndex, value] : c.settings)
            s.rig.set (slotIndex, value);
        for (const auto& [d, value] : c.modulation)
            s.rig.voice->modValues[d] = value;
        s.rig.noteOn (127, 127);
        const auto buses = s.rig.render (48000);
        for (const auto& bus : buses)
            for (float v : bus)
                ASSERT_TRUE (std::isfinite (v)) << c.what;
    }
}

TEST (VoiceStores, RenderAllocatesNothing)
{
    StoredRig s (48000.0, 16);
    s.samples.setSlot (0, makeSample (sine (48000, 440.0, 48000.0)));
    s.samples.setSlot (1, makeSample (sine (48000, 330.0, 48000.0)));
    s.tables.install (2, harmonicTable ({ 1, 2, 3 }));
    s.source (0, sourceSample);
    s.source (1, sourceGranular);
    s.source (2, sourceWavetable);
    for (int k = 0; k < 3; ++k)
    {
        s.rig.set (slot::out + k, 0.1f);
        s.rig.set (slot::level + k, 0.5f);
        s.rig.set (slot::uni + k, 3.0f);
    }
    s.rig.set (slot::sloop + 0, 2.0f);
    s.rig.set (slot::sync + 0, 3.0f);
    s.rig.set (slot::gdensity + 1, 200.0f);
    s.rig.set (slot::wtwarp + 2, 0.5f);
    s.rig.set (slot::fmAmount (2, 0), 0.3f);

    juce::AudioBuffer<float> buffer (8, 512);
    juce::MidiBuffer none;
    s.rig.beforeBlock (512);
    s.rig.synth.renderNextBlock (buffer, none, 0, 512);

    const auto renderRounds = [&s, &buffer, &none] (int from, int to)
    {
        varn::test::AllocationScope scope;
        for (int round = from; round < to; ++round)
        {
            s.rig.synth.noteOn (1, 40 + (round * 7) % 48, 0.8f);
            s.rig.beforeBlock (512);
            s.rig.synth.renderNextBlock (buffer, none, 0, 512);
            if (round % 3 == 0)
                s.rig.synth.noteOff (1, 40 + (round * 5) % 48, 0.0f, round % 2 == 0);
        }
        return scope.count();
    };
    EXPECT_EQ (renderRounds (0, 10), 0u);

    // Installing happens on the message thread; the audio side then adopts the new
    // sample and table (with their crossfades) without allocating.
    s.samples.setSlot (0, makeSample (sine (48000, 550.0, 48000.0)));
    s.tables.install (2, harmonicTable ({ 2, 4 }));
    EXPECT_EQ (renderRounds (10, 40), 0u);
}
