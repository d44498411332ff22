#include "VoiceBenchRig.h"

#include <array>
#include <atomic>
#include <vector>

// Cost of the voice core per output sample: 16 voices of four audible WAVE operators
// (saw tables, ratios 1..4) rendered into the eight operator buses.
static void BM_SixteenVoicesFourWaveOperators (benchmark::State& state)
{
    const int unison = (int) state.range (0);
    const double sampleRate = (double) state.range (1);
    const int frames = (int) state.range (2);

    voicebench::BenchParams params;

    const auto tables = voicebench::operatorTables (palix::makeSawHarmonicTable(), sampleRate);
    for (int k = 0; k < 4; ++k)
    {
        params.set (palix::slot::out + k, 0.5f);
        params.set (palix::slot::level + k, 0.5f);
        params.set (palix::slot::coarse + k, (float) (k + 1));
        params.set (palix::slot::uni + k, (float) unison);
        params.set (palix::slot::det + k, 0.3f);
    }

    palix::PALIXSound sound;
    const auto voices = voicebench::startSixteenVoices (params, tables.get(), sound, sampleRate);

    juce::AudioBuffer<float> buffer (8, frames);
    for (auto _ : state)
        voicebench::renderBlock (voices, buffer, frames);
    voicebench::setNsPer (state, "ns_per_sample", (double) frames);
}
BENCHMARK (BM_SixteenVoicesFourWaveOperators)
    ->ArgNames ({ "unison", "rate", "block" })
    ->ArgsProduct ({ { 1, 8 }, { 48000, 96000 }, { 32, 512 } });

// The full render: 16 voices of four sine operators with every entry of the FM
// matrix (feedback included) active, ns per output sample. With `ramped` set, a
// level modulation changes every block, so the loop also runs its amplitude ramps.
static void BM_SixteenVoicesFullFmMatrix (benchmark::State& state)
{
    const bool ramped = state.range (0) != 0;
    const double sampleRate = (double) state.range (1);
    const int frames = (int) state.range (2);

    voicebench::BenchParams params;

    const auto tables = voicebench::operatorTables (palix::makeSineHarmonicTable(), sampleRate);
    for (int k = 0; k < 4; ++k)
    {
        params.set (palix::slot::out + k, 0.25f);
        params.set (palix::slot::level + k, 0.8f);
        params.set (palix::slot::coarse + k, (float) (k + 1));
        params.set (palix::slot::fb + k, 0.1f);
        for (int j = 0; j < 4; ++j)
            if (j != k)
                params.set (palix::slot::fmAmount (k, j), 0.15f);
    }

    palix::PALIXSound sound;
    const auto voices = voicebench::startSixteenVoices (params, tables.get(), sound, sampleRate);

    juce::AudioBuffer<float> buffer (8, frames);
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        if (ramped)
            for (auto& voice : voices)
                voice->modValues[17] = 0.05f * (float) (round & 1);
        voicebench::renderBlock (voices, buffer, frames);
    }
    voicebench::setNsPer (state, "ns_per_sample", (double) frames);
    voicebench::setNsPer (state, "ns_per_op_sample", (double) frames * 64.0);
}
BENCHMARK (BM_SixteenVoicesFullFmMatrix)
    ->ArgNames ({ "ramped", "rate", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 48000 }, { 32, 512 } });

// 16 voices of four FM sine operators evaluating a route bank every block: `rows`
// rows (all 32 sources, onto the operator destinations the render reads: level,
// pan, out, fine, pitch, FM amounts, fixed frequency key tracking), the four MOD
// generators advanced by the processor's side; with `voicing` set, voicing lanes
// with drift and the tone shelf on. ns per output sample of the whole sub-block.
static void BM_SixteenVoicesRouteBank (benchmark::State& state)
{
    const int rowCount = (int) state.range (0);
    const int frames = (int) state.range (1);
    const bool voicing = state.range (2) != 0;
    const double sampleRate = 48000.0;

    voicebench::BenchParams params;

    const auto tables = voicebench::operatorTables (palix::makeSineHarmonicTable(), sampleRate);
    for (int k = 0; k < 4; ++k)
    {
        params.set (palix::slot::out + k, 0.25f);
        params.set (palix::slot::level + k, 0.8f);
        params.set (palix::slot::coarse + k, (float) (k + 1));
        for (int j = 0; j < 4; ++j)
            if (j != k)
                params.set (palix::slot::fmAmount (k, j), 0.15f);
    }
    params.set (palix::slot::voicingOn, voicing ? 1.0f : 0.0f);
    params.set (palix::slot::voicingAnalog, 1.0f);
    params.set (palix::slot::voicingDetune, 0.5f);
    params.set (palix::slot::voicingCutoff, 0.5f);
    params.set (palix::slot::voicingDrift, 0.5f);

    std::array<palix::BreakpointLfo, 4> generators;
    const palix::CurvePoint shape[] = { { 0.f, 0.f, 0.2f }, { 0.3f, 1.f, -0.1f }, { 0.7f, 0.2f, 0.f }, { 1.f, 0.f, 0.f } };
    for (int g = 0; g < 4; ++g)
    {
        auto& gen = generators[(size_t) g];
        gen.prepare (sampleRate);
        gen.setPoints (shape, 4);
        gen.number = g;
        gen.freeRate = 0.5f + (float) g;
        gen.random = g == 3;
        gen.mode = g == 1 ? palix::BreakpointLfo::oneShot : palix::BreakpointLfo::loop;
    }
    palix::ModRouteBank bank (generators.data());
    static constexpr int targets[] = { 17, 18, 13, 45, 46, 5, 6, 745, 746, 49, 52, 55, 33 };
    std::vector<palix::ModRow> rows;
    for (int i = 0; i < rowCount; ++i)
    {
        palix::ModRow r;
        r.source = (uint32_t) (i % palix::modsrc::count);
        r.destination = targets[(size_t) i % std::size (targets)];
        r.depth = 0.002f * (float) (1 + i % 5);
        r.bipolar = (uint8_t) (i & 1);
        rows.push_back (r);
    }
    bank.publish (rows);

    std::array<palix::ModCurve, 3> curves;
    std::array<std::atomic<float>, 64> voicingTable {};
    for (int i = 0; i < 64; ++i)
        voicingTable[(size_t) i].store (palix::voicingRandom (i));
    palix::VoiceLinks links;
    links.curves = curves.data();
    links.voicingTable = voicingTable.data();

    palix::PALIXSound sound;
    const auto voices = voicebench::startSixteenVoices (params, tables.get(), sound, sampleRate, &bank, &links);

    juce::AudioBuffer<float> buffer (8, frames);
    for (auto _ : state)
    {
        bank.beginBlock();
        for (auto& gen : generators)
            gen.advanceBlock (frames, true);
        voicebench::renderBlock (voices, buffer, frames);
    }
    voicebench::setNsPer (state, "ns_per_sample", (double) frames);
}
BENCHMARK (BM_SixteenVoicesRouteBank)
    ->ArgNames ({ "rows", "block", "voicing" })
    ->ArgsProduct ({ { 0, 256 }, { 32, 64, 512 }, { 0, 1 } });
