#include "ui/filter/FilterResponse.h"

#include <benchmark/benchmark.h>

namespace
{
// One repaint of the filter response view at its design width: 274 points for each of two
// filters and four band-end ghost curves, with the filter type given by the argument.
void BM_ResponseViewRepaint (benchmark::State& state)
{
    varn::fresp::FilterState s;
    s.on = true;
    s.type = (int) state.range (0);
    s.slope = 2;
    s.cutoff = 0.55f;
    s.res = 0.6f;
    s.special = 0.4f;
    s.mix = 0.8f;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int curve = 0; curve < 6; ++curve)
        {
            s.cutoff = 0.3f + 0.08f * (float) curve;
            for (int i = 0; i < 274; ++i)
                sum += varn::fresp::responseDb (s, (float) i / 273.0f);
        }
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * 6 * 274);
}
} // namespace

// Lowpass 48, Ladder, Comb, Phaser 8, Scream, Formant, Vowel Morph, Sample & Hold.
BENCHMARK (BM_ResponseViewRepaint)->Arg (0)->Arg (8)->Arg (10)->Arg (11)->Arg (13)->Arg (16)->Arg (17)->Arg (15);
