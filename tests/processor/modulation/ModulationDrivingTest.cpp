#include "processor/PluginProcessor.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using varn::test::Event;
using varn::test::Harness;

// A host tempo without a running transport: synced generators run at the tempo but
// are not locked to a song position.
struct TempoOnly : juce::AudioPlayHead
{
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (false);
        info.setPpqPosition (0.0);
        return info;
    }
};

void setPlain (PALIXAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

juce::var row (int source, const juce::String& target, double depth, bool bipolar)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", bipolar);
    return juce::var (o);
}

void setRows (PALIXAudioProcessor& p, std::initializer_list<juce::var> rows)
{
    juce::Array<juce::var> list;
    for (const auto& r : rows)
        list.add (r);
    ASSERT_TRUE (p.setModAssignmentsFromVar (juce::var (list)));
}

// MOD 1 as a triangle 0 -> 1 -> 0.
void triangleCurve (PALIXAudioProcessor& p, int generator)
{
    p.setModCurvePoints (generator, { 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f }, false);
}

std::vector<Event> noteOn (int note, int at = 0)
{
    return { Event { at, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) } };
}

// Frequency over time from the rising zero crossings of channel 0, resampled at `rate` Hz.
std::vector<double> frequencyTrack (const juce::AudioBuffer<float>& audio, double sampleRate, int start, double rate)
{
    const float* x = audio.getReadPointer (0);
    std::vector<double> times, freqs;
    double last = -1.0;
    for (int i = start + 1; i < audio.getNumSamples(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / (double) (x[i - 1] - x[i]);
            if (last >= 0.0)
            {
                times.push_back (0.5 * (t + last) / sampleRate);
                freqs.push_back (sampleRate / (t - last));
            }
            last = t;
        }

    std::vector<double> track;
    size_t k = 0;
    for (double t = times.front(); t < times.back(); t += 1.0 / rate)
    {
        while (k + 1 < times.size() && times[k + 1] < t)
            ++k;
        const double a = (t - times[k]) / (times[k + 1] - times[k]);
        track.push_back (freqs[k] + a * (freqs[k + 1] - freqs[k]));
    }
    return track;
}

// The lag in seconds of the strongest autocorrelation between minLag and maxLag.
double strongestPeriod (std::vector<double> track, double rate, double minLag, double maxLag)
{
    double mean = 0.0;
    for (double v : track)
        mean += v;
    mean /= (double) track.size();
    for (double& v : track)
        v -= mean;

    double bestLag = 0.0, best = -1.0e300;
    for (int lag = (int) (minLag * rate); lag <= (int) (maxLag * rate); ++lag)
    {
        double s = 0.0;
        for (size_t i = 0; i + (size_t) lag < track.size(); ++i)
            s += track[i] * track[i + (size_t) lag];
        s /= (double) (track.size() - (size_t) lag);
        if (s > best)
        {
            best = s;
            bestLag = lag / rate;
        }
    }
    return bestLag;
}

// Records the length of every sub-block the callback renders.
std::vector<int> subBlockSizes (PALIXAudioProcessor& p, int frames)
{
    std::vector<int> offsets;
    p.onBlockRendered = [&] { offsets.push_back (p.getSubBlockOffset()); };
    juce::AudioBuffer<float> buffer (2, frames);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    p.onBlockRendered = nullptr;

    std::vector<int> sizes;
    for (size_t i = 0; i < offsets.size(); ++i)
        sizes.push_back ((i + 1 < offsets.size() ? offsets[i + 1] : frames) - offsets[i]);
    return sizes;
}
} // namespace

//==============================================================================
// MOD 1 synced at 120 BPM with its rate at the middle of its range plays one beat per
// cycle: the pitch of a held note swings with a 0.5 s period.
TEST (ModulationDriving, SyncedGeneratorGivesTheVibratoPeriod)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    TempoOnly head;
    p.setPlayHead (&head);

    triangleCurve (p, 0);
    setPlain (p, "modparam.0.mode", 1.0f); // LOOP
    setPlain (p, "modparam.0.sync", 1.0f);
    ASSERT_TRUE (h.setNormalised ("modparam.0.rate", 0.5f));
    setRows (p, { row (0, "global.pitch", 0.02, true) }); // ±0.96 semitones

    const auto audio = h.render (48000 * 3, noteOn (69));
    p.setPlayHead (nullptr);
    ASSERT_TRUE (varn::test::allFinite (audio));
    ASSERT_GT (varn::test::rms (audio, 0, 4800), 0.01f);

    const double rate = 2000.0;
    const auto track = frequencyTrack (audio, 48000.0, 4800, rate);
    EXPECT_NEAR (strongestPeriod (track, rate, 0.3, 0.8), 0.5, 0.01);

    // The swing spans about ±0.96 semitones around the note.
    double lo = 1.0e9, hi = 0.0;
    for (size_t i = (size_t) rate; i < track.size() - (size_t) rate / 10; ++i)
    {
        lo = std::min (lo, track[i]);
        hi = std::max (hi, track[i]);
    }
    EXPECT_NEAR (12.0 * std::log2 (hi / lo), 2.0 * 0.96, 0.15);
}

//==============================================================================
// "wheel.pitch" 0 -> 1 is smoothed with a 4 ms time constant once per sub-block; the
// first value after preparation is taken at once.
TEST (ModulationDriving, PitchWheelIsSmoothedPerSubBlock)
{
    Harness h (48000.0, 64);
    auto& p = h.processor();
    const auto bendValue = [&p] { return 2.0 * (double) p.bendPosition.load() - 1.0; };

    h.render (64);
    EXPECT_EQ (bendValue(), 0.0);

    ASSERT_TRUE (h.setNormalised ("wheel.pitch", 1.0f));
    h.render (64);
    const double afterOne = 1.0 - std::exp (-64.0 / (48000.0 * 0.004));
    EXPECT_NEAR (afterOne, 0.2835, 5.0e-5);
    EXPECT_NEAR (bendValue(), afterOne, 1.0e-5);

    h.render (64);
    EXPECT_NEAR (bendValue(), 1.0 - std::pow (1.0 - afterOne, 2.0), 1.0e-5);

    // It lands exactly on the target within a few dozen sub-blocks.
    h.render (64 * 40);
    EXPECT_EQ (p.bendPosition.load(), 1.0f);

    // After preparation the first value is taken at once.
    ASSERT_TRUE (h.setNormalised ("wheel.pitch", 0.0f)); // -1
    p.prepareToPlay (48000.0, 64);
    h.render (64);
    EXPECT_EQ (p.bendPosition.load(), 0.0f);
}

//==============================================================================
// The fastest generator that modulates something gets at least 32 sub-blocks per
// cycle: the largest power of two P (32 <= P <= 2^20) with 2P > cycle * rate / 32.
TEST (ModulationDriving, FastGeneratorChoosesTheSubBlockSize)
{
    struct Case
    {
        const char* what;
        float rateHz;
        double depth;
        int expectedSize; // 1024 = the whole host block (capacity 2 * 512)
    };
    const Case cases[] = {
        { "0.1 s cycle: 150 frames allowed, 128", 10.0f, 0.1, 128 },
        { "0.025 s cycle: 37.5 frames allowed, 32", 40.0f, 0.1, 32 },
        { "0.01 s cycle still at least 32", 100.0f, 0.1, 32 },
        { "1 s cycle: 1500 allowed, 1024", 1.0f, 0.1, 1024 },
        { "a row of depth 0 asks for nothing", 40.0f, 0.0, 1024 },
    };
    for (const auto& c : cases)
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        triangleCurve (p, 1);
        setPlain (p, "modparam.1.mode", 1.0f);
        setPlain (p, "modparam.1.rate", c.rateHz);
        setRows (p, { row (1, "fx.0.mix", c.depth, false) });

        h.render (1024); // the rows and the generator's settings arrive
        const auto sizes = subBlockSizes (p, 1024);
        ASSERT_FALSE (sizes.empty()) << c.what;
        for (int s : sizes)
            EXPECT_EQ (s, c.expectedSize) << c.what;
        EXPECT_EQ ((int) sizes.size(), 1024 / c.expectedSize) << c.what;
    }
}

//==============================================================================
// A KEY row on an operator in HZ mode tracks the played note: f * 2^((note - 60) / 12).
TEST (ModulationDriving, KeyRowTracksAFixedFrequencyOperator)
{
    for (const int note : { 60, 72, 53 })
    {
        Harness h (48000.0, 512);
        auto& p = h.processor();
        setPlain (p, "out.A", 0.0f);
        setPlain (p, "op.A.level", 0.0f);
        setPlain (p, "out.B", 1.0f);
        setPlain (p, "op.B.level", 1.0f);
        setPlain (p, "op.B.tune", 2.0f);  // HZ
        setPlain (p, "op.B.freq", 200.0f);
        setPlain (p, "op.B.multi", 4.0f); // x1
        setRows (p, { row (25, "op.B.freq", 1.0, false) });

        const auto audio = h.render (48000, noteOn (note));
        const double expected = 200.0 * std::pow (2.0, (note - 60) / 12.0);
        EXPECT_NEAR (varn::test::dominantFrequency (audio, 0, 48000.0, 8192, 32768) / expected, 1.0, 2.0e-3)
            << "note " << note;
    }
}

//==============================================================================
// Moving an FX slot takes its modulation rows along; the slots between shift by one.
TEST (ModulationDriving, RowsFollowAnFxSlotMove)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setRows (p, { row (16, "fx.2.mix", 0.5, false), row (16, "fx.5.p3", 0.25, false), row (16, "op.A.level", 0.1, false) });

    p.moveFxSlotData (2, 7);
    const auto rows = p.modRoutes.copyRows();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].target, "fx.7.mix");
    EXPECT_EQ (rows[0].destination, palix::modDestinationOf ("fx.7.mix"));
    EXPECT_EQ (rows[1].target, "fx.4.p3");
    EXPECT_EQ (rows[1].destination, palix::modDestinationOf ("fx.4.p3"));
    EXPECT_EQ (rows[2].target, "op.A.level");

    // The moved row drives the FX mix of its new position through the global sums.
    setPlain (p, "macro.1", 1.0f);
    h.render (4096);
    EXPECT_NEAR (p.fxModInput.linearAt (palix::modDestinationOf ("fx.7.mix")), 0.5f, 1.0e-6f);
    EXPECT_EQ (p.fxModInput.linearAt (palix::modDestinationOf ("fx.2.mix")), 0.0f);
}

//==============================================================================
// The global sums reach the master volume, the FX input and the fastest-cycle table.
TEST (ModulationDriving, GlobalSumsFeedMasterVolumeAndFxInput)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    triangleCurve (p, 2);
    setPlain (p, "modparam.2.mode", 1.0f);
    setPlain (p, "modparam.2.rate", 4.0f);
    setRows (p, { row (16, "master.vol", -0.25, false), row (2, "fx.3.p1", 0.5, false), row (24, "fx.3.p2", 1.0, true) });
    setPlain (p, "macro.1", 1.0f);
    h.render (4096);

    EXPECT_NEAR (p.getGlobalModulation()[(size_t) palix::moddest::masterVol], -0.25f, 1.0e-6f);
    EXPECT_NEAR (p.fxModInput.cycleAt (palix::modDestinationOf ("fx.3.p1")), 0.25f, 1.0e-6f);
    EXPECT_EQ (p.fxModInput.cycleAt (palix::modDestinationOf ("fx.3.p2")), 0.0f);
    // BEND at rest is the centre: a bipolar row reads 0.
    EXPECT_NEAR (p.fxModInput.linearAt (palix::modDestinationOf ("fx.3.p2")), 0.0f, 1.0e-6f);
    const float mod = p.fxModInput.linearAt (palix::modDestinationOf ("fx.3.p1"));
    EXPECT_GE (mod, 0.0f);
    EXPECT_LE (mod, 0.5f);
}

//==============================================================================
// 256 rows over every kind of source with 16 voices sounding: nothing is allocated.
TEST (ModulationDriving, NoAllocationWithFullRowsAndVoices)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    const char* targets[] = { "global.pitch", "op.A.level", "fx.0.mix", "master.vol", "op.B.freq", "filter.0.cutoff" };
    juce::Array<juce::var> list;
    for (int i = 0; i < 256; ++i)
        list.add (row (i % 32, targets[i % 6], 0.01, (i & 1) != 0));
    ASSERT_TRUE (p.setModAssignmentsFromVar (juce::var (list)));

    std::vector<Event> notes;
    for (int k = 0; k < 16; ++k)
        notes.push_back ({ k * 7, juce::MidiMessage::noteOn (1, 40 + 3 * k, (juce::uint8) 90) });
    h.render (2048, notes);
    const auto audio = h.render (48000);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    EXPECT_TRUE (varn::test::allFinite (audio));
}

//==============================================================================
// The voice scan: key numbers of the voices playing a note, the voicing slots in use,
// one envelope dot per sounding voice, and nothing left once the notes have ended.
TEST (ModulationDriving, VoiceScanFeedsTheEditor)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setPlain (p, "env.A.amp.release", 0.01f);
    h.render (2048, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                      Event { 100, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });

    std::vector<int> keys;
    for (auto& k : p.heldVoiceKeys)
        if (k.load() >= 0)
            keys.push_back (k.load());
    std::sort (keys.begin(), keys.end());
    EXPECT_EQ (keys, (std::vector<int> { 60, 64 }));
    EXPECT_TRUE (p.voiceKeyFlag.load());
    EXPECT_EQ (p.opEnvDotCount.load(), 2);
    EXPECT_EQ (p.modEnvDotCount.load(), 0); // no modulation envelope shown
    EXPECT_EQ (__builtin_popcount (p.voicingSlotMask.load()), 2);
    ASSERT_NE (p.getNewestVoice(), nullptr);
    EXPECT_EQ (p.getNewestVoice()->getCurrentlyPlayingNote(), 64);

    h.render (48000, { Event { 0, juce::MidiMessage::noteOff (1, 60) }, Event { 0, juce::MidiMessage::noteOff (1, 64) } });
    for (auto& k : p.heldVoiceKeys)
        EXPECT_EQ (k.load(), -1);
    EXPECT_FALSE (p.voiceKeyFlag.load());
    EXPECT_EQ (p.opEnvDotCount.load(), 0);
    EXPECT_EQ (p.voicingSlotMask.load(), 0u);
    EXPECT_EQ (p.getNewestVoice(), nullptr);
}

// The envelope dots: a modulation envelope that rows use but the editor does not show
// publishes no dots; the one it shows does. A voice released during its attack says so.
TEST (ModulationDriving, EnvelopeDotsFollowWhatTheEditorShows)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setRows (p, { row (13, "op.A.level", 0.2, false) }); // ENV2 drives a destination
    setPlain (p, "env.A.amp.attack", 2.0f);
    setPlain (p, "env.A.amp.release", 1.0f);
    setPlain (p, "menv.3.attack", 0.001f);
    h.render (4800, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                      Event { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } });
    ASSERT_EQ (p.opEnvDotCount.load(), 2);
    EXPECT_EQ (p.modEnvDotCount.load(), 0) << "no modulation envelope shown";

    p.editorModEnvShown.store (1); // ENV3
    h.render (512);
    ASSERT_EQ (p.modEnvDotCount.load(), 2);
    EXPECT_GT (p.modEnvDots[0].stage.load(), (int) palix::Envelope::stageAttack) << "ENV3's 1 ms attack is over";

    // Released 0.1 s into a 2 s attack: on the attack side; a voice still held is not.
    h.render (512, { Event { 0, juce::MidiMessage::noteOff (1, 60) } });
    int released = 0;
    for (int i = 0; i < p.opEnvDotCount.load(); ++i)
    {
        const auto& d = p.opEnvDots[(size_t) i];
        const bool releasing = d.stage.load() == (int) palix::Envelope::stageRelease;
        EXPECT_EQ (d.releasedInAttack.load(), releasing) << i;
        released += releasing ? 1 : 0;
    }
    EXPECT_EQ (released, 1);

    // Released after its attack: not marked.
    setPlain (p, "env.A.amp.attack", 0.001f);
    setPlain (p, "env.A.amp.release", 0.01f);
    h.render (48000, { Event { 0, juce::MidiMessage::noteOff (1, 67) } });
    ASSERT_EQ (p.opEnvDotCount.load(), 0);
    setPlain (p, "env.A.amp.release", 2.0f);
    h.render (4800, { Event { 0, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100) } });
    h.render (512, { Event { 0, juce::MidiMessage::noteOff (1, 72) } });
    ASSERT_EQ (p.opEnvDotCount.load(), 1);
    EXPECT_EQ (p.opEnvDots[0].stage.load(), (int) palix::Envelope::stageRelease);
    EXPECT_FALSE (p.opEnvDots[0].releasedInAttack.load());

    p.editorModEnvShown.store (-1);
    h.render (512);
    EXPECT_EQ (p.modEnvDotCount.load(), 0);
}

// The operator scope follows the newest voice while the editor wants it; once no voice
// writes it, one cleared copy is published.
TEST (ModulationDriving, OperatorScopeIsPublishedWhole)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    float bins[256];
    EXPECT_FALSE (p.readOperatorScope (bins));

    p.scopeWanted.store (true);
    setPlain (p, "env.A.amp.release", 0.01f);
    h.render (4096, noteOn (57));
    ASSERT_TRUE (p.readOperatorScope (bins));
    float largest = 0.0f;
    for (int b = 0; b < 64; ++b)
        largest = std::max (largest, std::abs (bins[b]));
    EXPECT_GT (largest, 0.1f); // operator A sounds

    h.render (48000, { Event { 0, juce::MidiMessage::noteOff (1, 57) } });
    ASSERT_TRUE (p.readOperatorScope (bins));
    for (float v : bins)
        EXPECT_EQ (v, 0.0f);
}

// With a row from ENV2 and no voice left, the global ENV2 falls linearly to 0 within
// ENV2's release time.
TEST (ModulationDriving, GlobalEnv2FallsAfterTheLastVoice)
{
    Harness h (48000.0, 480);
    auto& p = h.processor();
    setPlain (p, "env.A.amp.release", 0.005f);
    setPlain (p, "menv.2.attack", 0.001f);
    setPlain (p, "menv.2.sustain", 1.0f);
    setPlain (p, "menv.2.release", 0.2f);
    setRows (p, { row (13, "fx.0.mix", 1.0, false) });
    const int dest = palix::modDestinationOf ("fx.0.mix");

    h.render (9600, noteOn (60));
    EXPECT_NEAR (p.fxModInput.linearAt (dest), 1.0f, 1.0e-3f);

    // The voice ends within a few blocks; its ENV2 is then falling from near 1.
    h.render (2400, { Event { 0, juce::MidiMessage::noteOff (1, 60) } });
    ASSERT_EQ (p.getNewestVoice(), nullptr);
    const float a = p.fxModInput.linearAt (dest);
    ASSERT_GT (a, 0.5f);
    h.render (480);
    const float b = p.fxModInput.linearAt (dest);
    h.render (480);
    const float c = p.fxModInput.linearAt (dest);
    EXPECT_LT (b, a);
    EXPECT_NEAR (a - b, b - c, 1.0e-4f); // a straight line
    h.render (9600); // 0.2 s
    EXPECT_EQ (p.fxModInput.linearAt (dest), 0.0f);
}

//==============================================================================
// A note-on restarts LOOP and 1SHOT generators (once, however many notes arrive in the
// sub-block); FREE keeps running; a random line draws one new seed per restart.
TEST (ModulationDriving, NoteOnsRestartTheGenerators)
{
    struct Case
    {
        const char* what;
        float mode;
        bool random;
        bool restarts;
    };
    const Case cases[] = {
        { "LOOP", 1.0f, false, true },
        { "1SHOT", 0.0f, false, true },
        { "FREE", 2.0f, false, false },
        { "random LOOP", 1.0f, true, true },
        { "random FREE", 2.0f, true, false },
    };
    for (const auto& c : cases)
    {
        Harness h (48000.0, 480);
        auto& p = h.processor();
        triangleCurve (p, 0);
        setPlain (p, "modparam.0.mode", c.mode);
        setPlain (p, "modparam.0.rate", 0.5f); // 2 s cycle
        setPlain (p, "modparam.0.random", c.random ? 1.0f : 0.0f);
        h.render (4800);
        const auto& g = p.modGenerators[0];
        const double before = c.random ? g.line.phase : g.phase;
        const int counter = g.retriggerCounter;

        h.render (480, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                         Event { 10, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });
        const double after = c.random ? g.line.phase : g.phase;
        const double oneBlock = 480.0 / (2.0 * 48000.0);
        EXPECT_NEAR (after, c.restarts ? oneBlock : before + oneBlock, 1.0e-6) << c.what;
        EXPECT_EQ (g.retriggerCounter, counter + (c.restarts && c.random ? 1 : 0)) << c.what;
    }
}

// The operator rings read the newest voice's own amounts, and the global sums without one.
TEST (ModulationDriving, OperatorRingsFollowTheNewestVoice)
{
    Harness h (48000.0, 512);
    auto& p = h.processor();
    setPlain (p, "env.A.amp.release", 0.005f);
    // VEL on op.C.vowel (655 + 2, ring index 17 of operator C); M1 on op.B.gpos (659 + 1).
    setRows (p, { row (9, "op.C.vowel", 0.5, false), row (16, "op.B.gpos", 0.25, false) });
    setPlain (p, "macro.1", 1.0f);
    const auto ring = [&p] (int op, int i) { return p.opRingAmounts[(size_t) (op * 21 + i)].load(); };

    h.render (2048);
    EXPECT_EQ (ring (2, 17), 0.0f);              // no voice: VEL rests at 0
    EXPECT_NEAR (ring (1, 16), 0.25f, 1.0e-6f);   // M1 through the global sums

    h.render (2048, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) } });
    EXPECT_NEAR (ring (2, 17), 0.5f, 1.0e-4f); // full velocity (VEL 1) through the voice's own amount
    EXPECT_NEAR (ring (1, 16), 0.25f, 1.0e-6f);
}

// With the rows gone, the newest voice's modulation is all zero, and so are the rings it
// gives (worked out once, then kept while they stay zero); rows back, they follow again.
TEST (ModulationDriving, OperatorRingsFollowTheVoiceBackToZero)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    const auto ring = [&p] { return p.opRingAmounts[(size_t) (2 * 21 + 17)].load(); };
    setRows (p, { row (9, "op.C.vowel", 0.5, false) });
    h.render (2048, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) } });
    ASSERT_NEAR (ring(), 0.5f, 1.0e-4f);

    setRows (p, {});
    h.render (512);
    EXPECT_EQ (ring(), 0.0f);
    h.render (512);
    EXPECT_EQ (ring(), 0.0f);

    setRows (p, { row (9, "op.C.vowel", 0.25, false) });
    h.render (512);
    EXPECT_NEAR (ring(), 0.25f, 1.0e-4f);
}

TEST (ModulationDriving, ArpeggiatorDestinationsReachTheArpeggiator)
{
    EXPECT_EQ (palix::modDestinationOf ("arp.rate"), 749);
    EXPECT_EQ (palix::modDestinationOf ("arp.swing"), 752);

    Harness h (48000.0, 512);
    auto& p = h.processor();
    setRows (p, { row (16, "arp.gate", 0.5, false), row (16, "arp.octaves", 0.25, false) });
    setPlain (p, "macro.1", 1.0f);
    h.render (48000 / 10); // the macro glides in over 20 ms; the chain reads the sums a sub-block late
    EXPECT_NEAR (p.arpModulationView[2].load(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.arpModulationView[1].load(), 0.25f, 1.0e-6f);
    EXPECT_EQ (p.arpModulationView[0].load(), 0.0f);

    const auto s = p.readArpSettings();
    EXPECT_NEAR (s.gate, juce::jlimit (0.0f, 1.0f, 0.6f + 0.5f), 1.0e-6f) << "default gate 0.6 plus the modulation";
}

// The modulation panel sees the generator the user hears: the newest voice's own copy when
// the generator runs per note (1SHOT, or a random line restarted by each note), the
// processor's otherwise and whenever no voice sounds.
TEST (ModulationDriving, GeneratorFeedsFollowTheGeneratorThatIsHeard)
{
    struct Case
    {
        const char* what;
        float mode;
        bool random;
        bool voicePhase, voiceRandom;
    };
    const Case cases[] = {
        { "LOOP", 1.0f, false, false, false },
        { "1SHOT", 0.0f, false, true, false },
        { "FREE", 2.0f, false, false, false },
        { "random LOOP", 1.0f, true, true, true },
        { "random FREE", 2.0f, true, false, false },
    };
    for (const auto& c : cases)
    {
        Harness h (48000.0, 480);
        auto& p = h.processor();
        triangleCurve (p, 0);
        setRows (p, { row (0, "op.A.level", 0.5, false) });
        setPlain (p, "modparam.0.mode", c.mode);
        setPlain (p, "modparam.0.rate", 0.5f);
        setPlain (p, "modparam.0.random", c.random ? 1.0f : 0.0f);
        h.render (4800);

        const auto& g = p.modGenerators[0];
        const auto& feed = p.modGeneratorFeeds[0];
        EXPECT_FLOAT_EQ (feed.phase.load(), (float) g.phase) << c.what << " without a voice";
        EXPECT_FLOAT_EQ (feed.randomValue.load(), g.line.output) << c.what;

        h.render (24000, { Event { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        auto* v = const_cast<palix::PALIXVoice*> (p.getNewestVoice());
        ASSERT_NE (v, nullptr) << c.what;
        // Marked values in the voice's own copy show which generator the feed reads.
        auto& own = v->modState[0];
        own.phase = 0.123;
        own.line.output = 0.77f;
        own.line.stepCounter = 999;
        p.publishModGeneratorFeeds();
        EXPECT_FLOAT_EQ (feed.phase.load(), (float) (c.voicePhase ? own.phase : g.phase)) << c.what;
        EXPECT_FLOAT_EQ (feed.randomValue.load(), c.voiceRandom ? own.line.output : g.line.output) << c.what;
        EXPECT_EQ (feed.pickCounter.load(), c.voiceRandom ? own.line.stepCounter : g.line.stepCounter) << c.what;
        EXPECT_TRUE (std::isfinite (feed.value.load())) << c.what;
    }
}

//==============================================================================
// What the VEL, NOTE and AT response curves are given, as the modulation panel's markers
// read it: the newest voice's velocity, key in the NOTE range and pressure, before the
// curves; without a voice AT follows the channel's aftertouch while VEL and NOTE hold.
TEST (ModulationDriving, ResponseInputsFollowTheNewestVoice)
{
    Harness h (48000.0, 256);
    auto& p = h.processor();
    const auto input = [&p] (int k) { return p.responseSourceInputs[(size_t) k].load(); };
    setPlain (p, "src.note.range", 2.0f); // two octaves around C4: a key is (note - 60) / 24 + 0.5
    setPlain (p, "env.A.amp.release", 0.01f);
    // Curves that bend all three sources: the published values stay those before them.
    for (int c = 4; c < 7; ++c)
        p.setModCurvePoints (c, { 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f }, false);

    h.render (1024, { Event { 0, juce::MidiMessage::noteOn (1, 66, (juce::uint8) 127) },
                      Event { 0, juce::MidiMessage::channelPressureChange (1, 32) } });
    EXPECT_FLOAT_EQ (input (0), 1.0f);
    EXPECT_FLOAT_EQ (input (1), 0.75f);
    EXPECT_NEAR (input (2), 32.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    // A later note takes over; poly pressure on its key lifts its AT above the channel's.
    h.render (1024, { Event { 0, juce::MidiMessage::noteOn (1, 54, (juce::uint8) 51) },
                      Event { 512, juce::MidiMessage::aftertouchChange (1, 54, 100) } });
    EXPECT_NEAR (input (0), 51.0f / 127.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (input (1), 0.25f);
    EXPECT_NEAR (input (2), 100.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    // Keys outside the range clip at its ends.
    h.render (512, { Event { 0, juce::MidiMessage::noteOn (1, 100, (juce::uint8) 64) } });
    EXPECT_FLOAT_EQ (input (1), 1.0f);

    // All notes over: AT follows the channel pressure, VEL and NOTE keep the last note's.
    h.render (48000, { Event { 0, juce::MidiMessage::allNotesOff (1) } });
    ASSERT_EQ (p.getNewestVoice(), nullptr);
    h.render (1024, { Event { 0, juce::MidiMessage::channelPressureChange (1, 0) } });
    EXPECT_NEAR (input (0), 64.0f / 127.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (input (1), 1.0f);
    EXPECT_FLOAT_EQ (input (2), 0.0f);
    h.render (1024, { Event { 0, juce::MidiMessage::channelPressureChange (1, 127) } });
    EXPECT_FLOAT_EQ (input (2), 1.0f);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

//==============================================================================
// A generator that no row reads runs on unseen; the block a row starts reading it in
// gets the value it would have had all along.
TEST (ModulationDriving, AGeneratorNoRowReadIsCurrentWhenARowArrives)
{
    struct Case
    {
        const char* what;
        float mode;
        bool random;
    };
    const Case cases[] = {
        { "LOOP", 1.0f, false },
        { "FREE", 2.0f, false },
        { "1SHOT", 0.0f, false },
        { "random LOOP", 1.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness read (48000.0, 256), unread (48000.0, 256);
        for (auto* h : { &read, &unread })
        {
            auto& p = h->processor();
            triangleCurve (p, 0);
            setPlain (p, "modparam.0.mode", c.mode);
            setPlain (p, "modparam.0.rate", 0.7f);
            setPlain (p, "modparam.0.random", c.random ? 1.0f : 0.0f);
        }
        setRows (read.processor(), { row (0, "master.vol", -0.5, false) });
        read.render (7000, noteOn (60));
        unread.render (7000, noteOn (60));

        setRows (unread.processor(), { row (0, "master.vol", -0.5, false) });
        for (int block = 0; block < 3; ++block)
        {
            read.render (256);
            unread.render (256);
            const auto& a = read.processor();
            const auto& b = unread.processor();
            EXPECT_EQ (a.modGenerators[0].phase, b.modGenerators[0].phase) << block;
            EXPECT_EQ (a.getGlobalModulation()[(size_t) palix::moddest::masterVol],
                       b.getGlobalModulation()[(size_t) palix::moddest::masterVol])
                << block;
        }
        EXPECT_NE (read.processor().getGlobalModulation()[(size_t) palix::moddest::masterVol], 0.0f);
    }
}
