#include "VoiceBenchRig.h"

// Cost of the NOISE, PLUCK and FORMANT sources: 16 voices of four audible operators
// of one source (1 NOISE, 3 PLUCK, 4 FORMANT) with `unison` copies, rendered into the
// eight operator buses; ns per output sample and per operator sample. The noise runs
// pink with tilt and crunch; the strings have stiffness and a pick comb; the formant
// bank blends in breath noise.
static void BM_SixteenVoicesSynthSources (benchmark::State& state)
{
    const int source = (int) state.range (0);
    const int unison = (int) state.range (1);
    const int frames = (int) state.range (2);
    const double sampleRate = 48000.0;

    voicebench::BenchParams params;

    // "op.*.ncolour" 77, "crunch" 81, "tilt" 85, "ppick" 122, "pstretch" 126, "breath" 142.
    const auto tables = voicebench::operatorTables (palix::makeSawHarmonicTable(), sampleRate);
    for (int k = 0; k < 4; ++k)
    {
        params.set (palix::slot::src + k, (float) source);
        params.set (palix::slot::out + k, 0.5f);
        params.set (palix::slot::level + k, 0.5f);
        params.set (palix::slot::coarse + k, (float) (k + 1));
        params.set (palix::slot::uni + k, (float) unison);
        params.set (palix::slot::det + k, 0.3f);
        params.set (77 + k, 1.0f);
        params.set (81 + k, 0.2f);
        params.set (85 + k, 0.4f);
        params.set (122 + k, 0.3f);
        params.set (126 + k, 0.2f);
        params.set (142 + k, 0.3f);
    }

    palix::PALIXSound sound;
    const auto voices = voicebench::startSixteenVoices (params, tables.get(), sound, sampleRate);

    juce::AudioBuffer<float> buffer (8, frames);
    for (auto _ : state)
        voicebench::renderBlock (voices, buffer, frames);
    voicebench::setNsPer (state, "ns_per_sample", (double) frames);
    voicebench::setNsPer (state, "ns_per_op_sample", (double) frames * 64.0);
}
BENCHMARK (BM_SixteenVoicesSynthSources)
    ->ArgNames ({ "source", "unison", "block" })
    ->ArgsProduct ({ { 1, 3, 4 }, { 1, 8 }, { 256 } });
