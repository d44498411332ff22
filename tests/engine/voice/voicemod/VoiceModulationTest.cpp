// The voice and the modulation engine together: rows published into a route bank
// reach the rendered operators through the voice's own sources every block.

#include "../core/Analysis.h"
#include "../core/VoiceRig.h"
#include "ModRig.h"

#include "engine/voice/ModMatrix.h"
#include "engine/voice/Voicing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using palix::ModRow;
namespace slot = palix::slot;
namespace modsrc = palix::modsrc;
using voicetest::ModRig;

namespace
{

std::vector<float> slice (const std::vector<float>& x, double fromSeconds, double toSeconds, double sr)
{
    const auto a = (size_t) (fromSeconds * sr), b = std::min (x.size(), (size_t) (toSeconds * sr));
    return std::vector<float> (x.begin() + (long) a, x.begin() + (long) b);
}

// Instantaneous frequency from successive rising zero crossings: (time, Hz) pairs.
std::vector<std::pair<double, double>> frequencyTrack (const std::vector<float>& x, double sr)
{
    std::vector<std::pair<double, double>> track;
    double last = -1.0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (! (x[i - 1] < 0.0f && x[i] >= 0.0f))
            continue;
        const double t = ((double) i - 1.0 + x[i - 1] / (x[i - 1] - x[i])) / sr;
        if (last >= 0.0)
            track.emplace_back (0.5 * (t + last), 1.0 / (t - last));
        last = t;
    }
    return track;
}

// The lag in seconds (searched in [minLag, maxLag]) at which the frequency track,
// resampled every millisecond, best matches itself.
double modulationPeriod (const std::vector<std::pair<double, double>>& track, double minLag, double maxLag)
{
    std::vector<double> grid;
    size_t j = 0;
    for (double t = track.front().first; t < track.back().first; t += 0.001)
    {
        while (j + 1 < track.size() && track[j + 1].first < t)
            ++j;
        const auto& a = track[j];
        const auto& b = track[std::min (j + 1, track.size() - 1)];
        const double u = b.first > a.first ? (t - a.first) / (b.first - a.first) : 0.0;
        grid.push_back (a.second + (b.second - a.second) * std::clamp (u, 0.0, 1.0));
    }
    double mean = 0.0;
    for (double v : grid)
        mean += v;
    mean /= (double) grid.size();

    double bestLag = 0.0, best = -1.0e30;
    for (int lag = (int) (minLag * 1000.0); lag <= (int) (maxLag * 1000.0); ++lag)
    {
        double acc = 0.0;
        for (size_t i = 0; i + (size_t) lag < grid.size(); ++i)
            acc += (grid[i] - mean) * (grid[i + (size_t) lag] - mean);
        acc /= (double) (grid.size() - (size_t) lag);
        if (acc > best)
        {
            best = acc;
            bestLag = lag / 1000.0;
        }
    }
    return bestLag;
}

double centsToRatio (double cents) { return std::pow (2.0, cents / 1200.0); }

} // namespace

//==============================================================================
// KEY onto a fixed-frequency operator's frequency tracks the played key.
TEST (VoiceModulation, KeyRowOnFixedFrequencyFollowsTheKey)
{
    for (const int note : { 60, 72, 48, 67 })
    {
        SCOPED_TRACE (note);
        ModRig m;
        m.soloOperator (1);
        m.rig.set (slot::tune + 1, 2.0f);  // HZ
        m.rig.set (slot::freq + 1, 300.0f);
        m.rig.set (slot::multi + 1, 4.0f); // x1
        m.route ({ ModRig::row (modsrc::key, "op.B.freq", 1.0f) });

        m.rig.noteOn (note, 100);
        const auto out = m.rig.render (22050);
        const double expected = 300.0 * std::pow (2.0, (note - 60) / 12.0);
        EXPECT_NEAR (voicetest::zeroCrossingFrequency (slice (out[2], 0.05, 0.5, 44100.0), 44100.0), expected,
                     expected * 2.0e-4);
        EXPECT_FLOAT_EQ (m.rig.voice->keyTrack.amounts[1], (float) (note - 60));
        EXPECT_EQ (m.rig.voice->modValues[34], 0.0f); // op.B.freq itself is untouched
    }
}

//==============================================================================
// MOD 1 in LOOP, tempo-synced, onto the operator pitch: the vibrato's period is the
// generator's cycle. The processor advances the shared instance before each block.
TEST (VoiceModulation, SyncedLoopGeneratorGivesVibratoOfItsCycle)
{
    struct Case
    {
        float feel;
        double period;
    };
    for (const auto c : { Case { 1.0f, 0.5 }, Case { 1.5f, 0.75 } })
    {
        SCOPED_TRACE (c.feel);
        ModRig m;
        auto& g = m.generators[0];
        g.mode = palix::BreakpointLfo::loop;
        g.sync = true;
        g.tempo = 120.0f;
        g.divisionPosition = 0.5f;
        g.feelFactor = c.feel;
        const palix::CurvePoint triangle[3] = { { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
        g.setPoints (triangle, 3);
        m.rig.beforeBlock = [&g] (int n) { g.advanceBlock (n, true); };
        m.route ({ ModRig::row (modsrc::mod1, "op.A.pitch", 1.0f / 48.0f) }); // one semitone at the peak

        m.rig.noteOn (69, 100);
        const auto out = m.rig.render (3 * 44100, 64);
        const auto track = frequencyTrack (slice (out[0], 0.1, 3.0, 44100.0), 44100.0);
        ASSERT_GT (track.size(), 100u);
        EXPECT_NEAR (modulationPeriod (track, 0.3, 1.0), c.period, 0.01);

        double lo = 1.0e9, hi = 0.0;
        for (const auto& p : track)
        {
            lo = std::min (lo, p.second);
            hi = std::max (hi, p.second);
        }
        EXPECT_NEAR (lo, 440.0, 1.0);
        EXPECT_NEAR (hi, 440.0 * std::pow (2.0, 1.0 / 12.0), 1.0);
    }
}

// A 1SHOT shape runs on the voice's own phase from each note start and then holds
// its last point.
TEST (VoiceModulation, OneShotGeneratorRunsPerNoteAndHolds)
{
    ModRig m;
    auto& g = m.generators[0];
    g.mode = palix::BreakpointLfo::oneShot;
    g.freeRate = 2.0f; // 0.5 s
    const palix::CurvePoint rise[2] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    g.setPoints (rise, 2);
    m.rig.beforeBlock = [&g] (int n) { g.advanceBlock (n, true); };
    m.route ({ ModRig::row (modsrc::mod1, "op.A.pitch", 0.25f) }); // an octave at the end

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        m.rig.noteOn (69, 100);
        const auto out = m.rig.render (44100, 64);
        const auto early = frequencyTrack (slice (out[0], 0.0, 0.05, 44100.0), 44100.0);
        ASSERT_FALSE (early.empty());
        EXPECT_LT (early.front().second, 445.0);
        // Half way the pitch is half an octave up, from 0.5 s on a full octave.
        const auto mid = frequencyTrack (slice (out[0], 0.245, 0.255, 44100.0), 44100.0);
        ASSERT_FALSE (mid.empty());
        EXPECT_NEAR (mid.front().second, 440.0 * std::sqrt (2.0), 8.0);
        EXPECT_NEAR (voicetest::zeroCrossingFrequency (slice (out[0], 0.55, 1.0, 44100.0), 44100.0), 880.0, 0.5);
        m.rig.noteOff (69);
        m.rig.render (4410);
    }
}

//==============================================================================
// VEL passes through the velocity curve, then into the "src.vel" range.
TEST (VoiceModulation, VelocityThroughItsCurveAndRange)
{
    struct Case
    {
        bool curve;
        float min, max;
        float expected;
    };
    const Case cases[] = {
        { true, -1.0f, -1.0f, 0.75f }, // (0, 0, 0.5), (1, 1, 0) at 0.5
        { true, 0.2f, 0.6f, 0.5f },    // 0.2 + 0.4 * 0.75
        { false, -1.0f, -1.0f, 0.5f }, // no curves: the velocity itself
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        ModRig m;
        if (c.curve)
        {
            const palix::CurvePoint bend[2] = { { 0.0f, 0.0f, 0.5f }, { 1.0f, 1.0f, 0.0f } };
            m.curves[0].setPoints (bend, 2);
            m.curves[0].takeLatest();
        }
        else
            m.rig.links.curves = nullptr;
        if (c.min >= 0.0f)
        {
            m.rig.set (slot::velMin, c.min);
            m.rig.set (slot::velMax, c.max);
        }
        m.rig.set (slot::velSens, 0.0f); // unit note gain, so the level shows the row alone
        m.rig.set (slot::out + 0, 0.0f);
        m.route ({ ModRig::row (modsrc::vel, "out.A", 1.0f) });

        m.rig.synth.noteOn (1, 69, 0.5f);
        const auto out = m.rig.render (8820);
        EXPECT_NEAR (m.rig.voice->modValues[45], c.expected, 1.0e-4f);
        EXPECT_NEAR (voicetest::amplitudeAt (slice (out[0], 0.05, 0.2, 44100.0), 440.0, 44100.0), c.expected, 2.0e-3);
    }
}

//==============================================================================
// Each source group reaches the matrix with the value the voice gathers for it.
TEST (VoiceModulation, SourceGroupsReachTheRows)
{
    struct Case
    {
        const char* name;
        int source;
        bool bipolar;
        std::vector<std::pair<int, float>> params;
        float expected;
    };
    const Case cases[] = {
        { "wheel routed", modsrc::wheel, false, { { slot::modWheelRoute, 1.0f }, { slot::modWheel, 0.3f } }, 0.3f },
        { "wheel not routed", modsrc::wheel, false, { { slot::modWheel, 0.3f } }, 0.0f },
        { "macro 3", modsrc::macro1 + 2, false, { { slot::macros + 2, 0.8f } }, 0.8f },
        { "macro 3 bipolar", modsrc::macro1 + 2, true, { { slot::macros + 2, 0.8f } }, 0.6f },
        { "macro clamped", modsrc::macro1, false, { { slot::macros, 1.7f } }, 1.0f },
        { "bend", modsrc::bend, false, { { slot::bendSource, 0.25f } }, 0.25f },
        { "bend absent", modsrc::bend, false, {}, 0.5f },
        { "ENV1 A sustained", modsrc::env1A, false, { { slot::ampDecay, 0.01f }, { slot::ampSustain, 0.7f } }, 0.7f },
        { "note, range 2 octaves", modsrc::note, false, { { slot::noteRange, 2.0f } }, 0.75f },
        { "note, centre 54", modsrc::note, false, { { slot::noteCentre, 54.0f }, { slot::noteRange, 1.0f } }, 1.0f },
        { "voice lane off", modsrc::voiceA, false, {}, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModRig m;
        for (const auto& [index, value] : c.params)
            m.rig.set (index, value);
        m.route ({ ModRig::row (c.source, "out.B", 1.0f, c.bipolar) });
        m.rig.noteOn (66, 100);
        m.rig.render (4410);
        EXPECT_NEAR (m.rig.voice->modValues[46], c.expected, 1.0e-5f);
    }
}

// ENV2 is read as the previous block left it, and moves only while the processor
// says a modulation envelope is needed.
TEST (VoiceModulation, ModulationEnvelopeAsSource)
{
    for (const bool needed : { true, false })
    {
        SCOPED_TRACE (needed);
        ModRig m;
        std::atomic<bool> flag { needed };
        m.rig.links.modEnvelopesNeeded = &flag;
        m.rig.set (slot::modAttack, 0.005f);
        m.rig.set (slot::modDecay, 0.01f);
        m.rig.set (slot::modSustain, 0.4f);
        m.route ({ ModRig::row (modsrc::env2, "out.B", 1.0f) });
        m.rig.noteOn (60, 100);
        m.rig.render (256);
        EXPECT_EQ (m.rig.voice->modValues[46], 0.0f); // the first block reads the start level
        m.rig.render (4410);
        EXPECT_NEAR (m.rig.voice->modValues[46], needed ? 0.4f : 0.0f, 1.0e-4f);
    }
}

// A RANDOM line in LOOP runs per voice, seeded by the voice and its note count: the
// same voice and note count give the same line, another voice another.
TEST (VoiceModulation, RandomLoopLineIsPerVoiceAndNote)
{
    auto firstValues = [] (int voiceIndex, int notes)
    {
        ModRig m;
        auto& g = m.generators[0];
        g.random = true;
        g.mode = palix::BreakpointLfo::loop;
        g.freeRate = 3.0f;
        m.rig.voice->voiceIndex = voiceIndex;
        m.route ({ ModRig::row (modsrc::mod1, "out.B", 1.0f) });
        std::vector<float> values;
        for (int i = 0; i < notes; ++i)
        {
            m.rig.noteOn (60, 100);
            m.rig.render (2205);
            values.push_back (m.rig.voice->modValues[46]);
            m.rig.noteOff (60);
            m.rig.render (4410);
        }
        return values;
    };
    const auto a = firstValues (0, 2), again = firstValues (0, 2), other = firstValues (5, 2);
    EXPECT_EQ (a, again);
    EXPECT_NE (a[0], a[1]);
    EXPECT_NE (a[0], other[0]);
    for (float v : a)
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
    }
}

//==============================================================================
// RND: drawn at note start from the shared counter, kept over a legato retrigger
// unless "src.rnd.when" asks for a new one.
TEST (VoiceModulation, NoteRandomFromSharedCounter)
{
    ModRig m;
    m.noteCounter.store (41);
    m.rig.set (slot::rndDist, 0.0f);
    m.route ({ ModRig::row (modsrc::rnd, "out.B", 1.0f) });

    m.rig.noteOn (64, 100);
    m.rig.render (256);
    EXPECT_EQ (m.noteCounter.load(), 42);
    const float first = palix::noteSourceRandom (0, 64, 41);
    EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], first);

    m.rig.voice->retriggerLegato (66, 0.8f);
    m.rig.render (256);
    EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], first);
    EXPECT_EQ (m.noteCounter.load(), 42);

    m.rig.set (slot::rndWhen, 1.0f);
    m.rig.voice->retriggerLegato (67, 0.8f);
    m.rig.render (256);
    EXPECT_EQ (m.noteCounter.load(), 43);
    EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], palix::noteSourceRandom (0, 67, 42));
}

// AT: the larger of channel and poly pressure, smoothed once per block.
TEST (VoiceModulation, PressureTakesTheLargerAndSmooths)
{
    ModRig m;
    m.rig.set (slot::channelPressure, 0.3f);
    m.polyPressure[60].store (0.6f);
    m.polyPressure[61].store (0.9f); // another key's pressure is not this note's
    m.rig.set (slot::atSmooth, 0.1f);
    m.route ({ ModRig::row (modsrc::at, "out.B", 1.0f) });

    m.rig.noteOn (60, 100);
    m.rig.render (256);
    EXPECT_FLOAT_EQ (m.rig.voice->currentPressure(), 0.6f);
    EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], 0.6f); // the first block takes it at once

    m.polyPressure[60].store (0.0f);
    m.rig.set (slot::channelPressure, 0.0f);
    m.rig.render (256);
    EXPECT_NEAR (m.rig.voice->modValues[46], 0.6 * std::exp (-256.0 / (0.1 * 44100.0)), 1.0e-5);
}

// PRESSURE and SLIDE of the note's own MIDI channel: copied on the first block,
// smoothed after, frozen after note off; a channel number outside 2..16 is none.
TEST (VoiceModulation, PerNoteChannelValues)
{
    for (const int channel : { 3, 16, 17 })
    {
        SCOPED_TRACE (channel);
        ModRig m;
        m.rig.set (slot::perNoteChannels, 1.0f);
        const int e = std::min (channel, 16) - 1;
        m.channelPressure[e].store (0.4f);
        m.channelSlide[e].store (0.7f);
        m.route ({ ModRig::row (modsrc::pressure, "out.B", 1.0f), ModRig::row (modsrc::slide, "out.C", 1.0f) });

        m.rig.voice->mpeNoteChannel = channel;
        m.rig.noteOn (60, 100);
        m.rig.render (256);
        const bool valid = channel <= 16;
        EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], valid ? 0.4f : 0.0f);
        EXPECT_FLOAT_EQ (m.rig.voice->modValues[47], valid ? 0.7f : 0.5f);
        if (! valid)
            continue;

        m.channelPressure[e].store (0.8f);
        m.rig.render (256);
        const double a = 1.0 - std::exp (-256.0 / (0.01 * 44100.0));
        EXPECT_NEAR (m.rig.voice->modValues[46], 0.4 + 0.4 * a, 1.0e-5);

        m.rig.noteOff (60);
        const float frozen = m.rig.voice->modValues[46];
        m.channelPressure[e].store (0.0f);
        m.rig.render (256);
        EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], frozen);
    }
}

//==============================================================================
// Voicing detunes each voice's operators by its table entries: voice 0's operator A
// by 0.331 * 30 = 9.93 cents, voice 1's by 0.406 * 30 = 12.18 cents.
TEST (VoiceModulation, VoicingDetunesTheRenderedPitch)
{
    struct Case
    {
        int voiceIndex;
        float on, analog;
        double cents;
    };
    const Case cases[] = {
        { 0, 1.0f, 1.0f, 9.93 },
        { 1, 1.0f, 1.0f, 12.18 },
        { 0, 1.0f, 0.0f, 0.0 }, // analog 0: neutral
        { 0, 0.0f, 1.0f, 0.0 }, // voicing off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voiceIndex * 100 + c.cents);
        ModRig m;
        m.rig.voice->voiceIndex = c.voiceIndex;
        m.rig.set (slot::voicingOn, c.on);
        m.rig.set (slot::voicingAnalog, c.analog);
        m.rig.set (slot::voicingDetune, 1.0f);

        m.rig.noteOn (69, 100);
        const auto out = m.rig.render (44100);
        EXPECT_NEAR (voicetest::zeroCrossingFrequency (slice (out[0], 0.05, 1.0, 44100.0), 44100.0),
                     440.0 * centsToRatio (c.cents), 0.02);
    }
}

// VOICE A-D read the voice's table entries as 0..1 sources.
TEST (VoiceModulation, VoiceLaneSourcesReadTheTable)
{
    ModRig m;
    m.rig.voice->voiceIndex = 2;
    m.rig.set (slot::voicingOn, 1.0f);
    m.rig.set (slot::voicingAnalog, 0.0f);
    m.voicingTable[2 * 4 + 1].store (-0.5f);
    m.route ({ ModRig::row (modsrc::voiceA + 1, "out.B", 1.0f) });
    m.rig.noteOn (60, 100);
    m.rig.render (256);
    EXPECT_FLOAT_EQ (m.rig.voice->modValues[46], 0.25f);
}

// Drift moves the pitch slowly and keeps running across notes (the lane clock is
// not reset by a note).
TEST (VoiceModulation, DriftMovesThePitchOverTime)
{
    ModRig m;
    m.rig.set (slot::voicingOn, 1.0f);
    m.rig.set (slot::voicingAnalog, 1.0f);
    m.rig.set (slot::voicingDrift, 1.0f);
    m.rig.noteOn (69, 100);

    std::vector<double> cents;
    for (int second = 0; second < 9; ++second)
    {
        const auto out = m.rig.render (44100, 512);
        const auto track = frequencyTrack (slice (out[0], 0.0, 0.02, 44100.0), 44100.0);
        ASSERT_FALSE (track.empty());
        cents.push_back (1200.0 * std::log2 (track.front().second / 440.0));
    }
    double lo = 1.0e9, hi = -1.0e9;
    for (double c : cents)
    {
        EXPECT_LE (std::abs (c), 35.5);
        lo = std::min (lo, c);
        hi = std::max (hi, c);
    }
    EXPECT_GT (hi - lo, 1.0);
}

// The tone shelf: a cutoff lane below 0 darkens the voice, above 0 brightens it,
// and the makeup gain keeps the loudness near the unfiltered one.
TEST (VoiceModulation, ToneShelfTiltsTheSpectrum)
{
    // The voices whose lanes with "voicing.cutoff" 1 lie furthest down and up.
    const float on = 1.0f, analog = 1.0f, cutoff = 1.0f;
    palix::VoicingParams vp;
    vp.on = &on;
    vp.analog = &analog;
    vp.cutoff = &cutoff;
    int darkest = 0, brightest = 0;
    for (int v = 0; v < 16; ++v)
    {
        const float lane = palix::computeVoiceLanes (vp, v, 0.0).cutoffLane;
        if (lane < palix::computeVoiceLanes (vp, darkest, 0.0).cutoffLane)
            darkest = v;
        if (lane > palix::computeVoiceLanes (vp, brightest, 0.0).cutoffLane)
            brightest = v;
    }
    ASSERT_LT (palix::computeVoiceLanes (vp, darkest, 0.0).cutoffLane, -6.0f);
    ASSERT_GT (palix::computeVoiceLanes (vp, brightest, 0.0).cutoffLane, 6.0f);

    // Harmonic 16 against the fundamental of a saw at 110 Hz, and the RMS.
    auto measure = [] (int voiceIndex, bool voicing, double& ratio, double& rms)
    {
        ModRig m;
        m.rig.setTable (0, palix::makeSawHarmonicTable());
        m.rig.voice->voiceIndex = voiceIndex;
        m.rig.set (slot::voicingOn, voicing ? 1.0f : 0.0f);
        m.rig.set (slot::voicingAnalog, 1.0f);
        m.rig.set (slot::voicingCutoff, 1.0f);
        m.rig.noteOn (45, 100);
        const auto x = slice (m.rig.render (44100)[0], 0.5, 1.0, 44100.0);
        ratio = voicetest::amplitudeAt (x, 16 * 110.0, 44100.0) / voicetest::amplitudeAt (x, 110.0, 44100.0);
        double sum = 0.0;
        for (float s : x)
            sum += (double) s * s;
        rms = std::sqrt (sum / (double) x.size());
    };
    double plainRatio, plainRms, darkRatio, darkRms, brightRatio, brightRms;
    measure (darkest, false, plainRatio, plainRms);
    measure (darkest, true, darkRatio, darkRms);
    measure (brightest, true, brightRatio, brightRms);
    EXPECT_LT (voicetest::decibels (darkRatio / plainRatio), -6.0);
    EXPECT_GT (voicetest::decibels (brightRatio / plainRatio), 3.0);
    EXPECT_NEAR (voicetest::decibels (darkRms / plainRms), 0.0, 1.5);
    EXPECT_NEAR (voicetest::decibels (brightRms / plainRms), 0.0, 1.5);
}

// A hard-stopped note's tail keeps the voice's tone shelf, state and all: its first
// sample continues the shelved note without a step. (Further on the two drift apart: the
// fade runs before the shelf, whose memory spans a good part of the fade.)
TEST (VoiceModulation, TailOfAStolenNoteKeepsItsToneShelf)
{
    const float on = 1.0f, analog = 1.0f, cutoff = 1.0f;
    palix::VoicingParams vp;
    vp.on = &on;
    vp.analog = &analog;
    vp.cutoff = &cutoff;
    int darkest = 0;
    for (int v = 1; v < 16; ++v)
        if (palix::computeVoiceLanes (vp, v, 0.0).cutoffLane < palix::computeVoiceLanes (vp, darkest, 0.0).cutoffLane)
            darkest = v;

    auto setUp = [darkest] (ModRig& m)
    {
        m.rig.setTable (0, palix::makeSawHarmonicTable());
        m.rig.voice->voiceIndex = darkest;
        m.rig.set (slot::voicingOn, 1.0f);
        m.rig.set (slot::voicingAnalog, 1.0f);
        m.rig.set (slot::voicingCutoff, 1.0f);
        m.rig.noteOn (45, 127);
        m.rig.render (22050);
    };
    ModRig stolen, alone;
    setUp (stolen);
    setUp (alone);

    stolen.rig.set (slot::ampAttack + 0, 10.0f); // the new note hardly sounds yet
    stolen.rig.noteOn (57, 127);
    ASSERT_EQ (stolen.rig.voice->getCurrentlyPlayingNote(), 57);
    const int length = stolen.rig.voice->tailLength;
    ASSERT_GT (stolen.rig.voice->tail.remaining, 0);
    ASSERT_EQ (stolen.rig.voice->tail.tone.active, 1);

    const auto x = stolen.rig.render (length);
    const auto z = alone.rig.render (length);
    const double loudest = voicetest::peakAbs (z[0]);
    EXPECT_GT (loudest, 0.1);
    EXPECT_NEAR (x[0][0], z[0][0], 0.001 * loudest);
}

//==============================================================================
// The operator scope gets one cycle of each rendered operator's enveloped output.
TEST (VoiceModulation, OperatorScopeTracesOneCycle)
{
    ModRig m;
    palix::OpScopeTrace trace;
    palix::OpScopeTrace::reset (trace);
    m.rig.voice->scopeTrace = &trace;
    m.rig.noteOn (69, 100);
    m.rig.render (4410);

    ASSERT_EQ (trace.written, 1);
    // A sine from phase 0 at the note's frequency: bin b holds about sin(2 pi b / 64).
    for (int b = 0; b < 64; b += 8)
        EXPECT_NEAR (trace.lanes[0][(size_t) b], std::sin (2.0 * voicetest::pi * b / 64.0), 0.12) << b;
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ (trace.lanes[(size_t) k][16], 0.0f);
}

//==============================================================================
// Many voices with a full bank of rows, every source group and the voicing lanes
// render without one heap allocation.
#if __has_include("support/AllocCounter.h")
#include "support/AllocCounter.h"

TEST (VoiceModulation, RenderWithAFullBankAllocatesNothing)
{
    ModRig m (4);
    m.rig.set (slot::voicingOn, 1.0f);
    m.rig.set (slot::voicingAnalog, 1.0f);
    m.rig.set (slot::voicingDetune, 1.0f);
    m.rig.set (slot::voicingCutoff, 1.0f);
    m.rig.set (slot::voicingDrift, 1.0f);
    m.rig.set (slot::perNoteChannels, 1.0f);
    m.rig.set (slot::atSmooth, 0.05f);
    m.rig.set (slot::rndSmooth, 0.05f);
    m.generators[1].random = true;
    m.generators[1].freeRate = 5.0f;
    const palix::CurvePoint bend[2] = { { 0.0f, 0.0f, 0.3f }, { 1.0f, 1.0f, 0.0f } };
    for (auto& c : m.curves)
    {
        c.setPoints (bend, 2);
        c.takeLatest();
    }

    static const char* targets[] = { "op.A.level", "op.B.pitch", "out.C", "mod.A.B", "op.D.fine", "op.B.freq",
                                     "op.C.pan", "global.pitch" };
    std::vector<ModRow> rows;
    for (int i = 0; i < palix::ModRouteBank::kMaxRows; ++i)
        rows.push_back (ModRig::row (i % modsrc::count, targets[i % 8], 0.001f * (float) (i % 7), (i & 1) != 0));
    m.route (rows);
    for (int k = 1; k < 4; ++k)
    {
        m.rig.setTable (k, palix::makeSineHarmonicTable());
        m.rig.set (slot::out + k, 0.5f);
    }

    palix::OpScopeTrace trace;
    m.rig.voice->scopeTrace = &trace;
    for (int v = 0; v < 4; ++v)
        m.rig.voices[(size_t) v]->mpeNoteChannel = 2 + v;
    for (int v = 0; v < 4; ++v)
        m.rig.synth.noteOn (1, 48 + 7 * v, 0.7f);

    juce::AudioBuffer<float> buffer (8, 256);
    juce::MidiBuffer none;
    auto block = [&] (int i)
    {
        m.bank.beginBlock();
        for (auto& g : m.generators)
            g.advanceBlock (256, true);
        m.channelBend[1].store (0.01f * (float) (i % 9));
        buffer.clear();
        m.rig.synth.renderNextBlock (buffer, none, 0, 256);
    };
    block (0);

    varn::test::AllocationScope scope;
    for (int i = 1; i < 200; ++i)
        block (i);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 255)));
}
#endif
