/*
 * Times the modulation path for 16 voices reading 256 rows, with four generators feeding them. A
 * rig owns the bank, the generators, the per-voice states and the output values, and one sub-block
 * function works on them: it advances the generators, sums the global frame, then evaluates the
 * voices one after another. One benchmark varies the sub-block length; the other runs 512 frames
 * either split or whole.
 */
#include "engine/voice/ModGenerator.h"
#include "engine/voice/ModMatrix.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
using namespace palix;

// 256 rows over all sources and a spread of destinations.
std::vector<ModRow> fullRowSet()
{
    std::vector<ModRow> rows;
    for (int i = 0; i < 256; ++i)
    {
        ModRow r;
        // Each of the 32 source numbers appears in eight rows. As 32 is even, i & 1 follows the
        // source number: odd sources are bipolar, even ones are not.
        r.source = (uint32_t) (i % 32);
        r.destination = (i * 37) % kModDestinations;
        r.depth = 0.25f;
        r.bipolar = (uint8_t) (i & 1);
        rows.push_back (r);
    }
    return rows;
}

struct Sources
{
    float mod[4] {}, wheel = 0.3f, env1[4] {}, note[4] {}, menv[3] {}, macros[8] {}, bend = 0.5f, key = 5.0f, ps[2] {}, lanes[4] {};
    // Passes the addresses of the fields, so the Sources object has to outlive the view.
    VoiceModSources view() { return { mod, &wheel, env1, note, menv, macros, &bend, &key, ps, lanes }; }
};

// One sub-block of the modulation path: 16 voices evaluate 256 rows, and the
// processor advances four generators and sums the global frame.
void runSubBlock (ModRouteBank& bank, std::array<BreakpointLfo, 4>& gens, std::array<VoiceGenState, 16 * 4>& voiceGens,
                  std::vector<float>& values, Sources& src, GlobalSourceFrame& frame, int frames)
{
    bank.beginBlock();
    // The generators advance first because sumGlobalSources reads the frame entries written here.
    for (int g = 0; g < 4; ++g)
        frame[GlobalSourceFrame::entryOf (g)] = gens[(size_t) g].advanceBlock (frames, true);
    bank.sumGlobalSources (frame);

    KeyTrackAmounts keys;
    for (int v = 0; v < 16; ++v)
    {
        // One Sources object serves all voices, so mod is overwritten before each evaluation.
        // States lie voice by voice: voice 2, generator 1 is entry 9. Each voice writes to its own
        // stretch of kModDestinations values.
        for (int g = 0; g < 4; ++g)
            src.mod[g] = gens[(size_t) g].voiceValue (voiceGens[(size_t) (v * 4 + g)], frames);
        bank.evaluateVoice (src.view(), values.data() + (size_t) v * kModDestinations, &keys);
    }
}

struct Rig
{
    ModRouteBank bank;
    std::array<BreakpointLfo, 4> gens;
    std::array<VoiceGenState, 64> voiceGens {};
    std::vector<float> values = std::vector<float> (16 * kModDestinations);
    Sources src;
    GlobalSourceFrame frame;

    explicit Rig (float fastRate)
    {
        // The bank points into this rig's own array, so a copied or moved rig would still refer to
        // the old one.
        bank.generators = gens.data();
        const CurvePoint shape[] = { { 0.f, 0.f, 0.2f }, { 0.3f, 1.f, -0.1f }, { 0.7f, 0.2f, 0.f }, { 1.f, 0.f, 0.f } };
        for (int g = 0; g < 4; ++g)
        {
            auto& gen = gens[(size_t) g];
            gen.prepare (48000.0);
            gen.setPoints (shape, 4);
            gen.number = g;
            // Only generator 0 takes the given rate. The others run at 0.5 Hz, a 2 s cycle, so
            // generator 0 sets the shortest cycle at both rates used below.
            gen.freeRate = g == 0 ? fastRate : 0.5f;
            gen.random = g == 3;
            gen.mode = g == 1 ? BreakpointLfo::oneShot : BreakpointLfo::loop;
        }
        // Every pair of voice and generator is seeded from its own indices, before any voiceValue
        // call.
        for (int v = 0; v < 16; ++v)
            for (int g = 0; g < 4; ++g)
                voiceGens[(size_t) (v * 4 + g)].reseedForNote (v, 1, g);
        bank.publish (fullRowSet());
    }
};

// 256 rows for 16 voices (plus the global sums) per sub-block of the given length.
void BM_ModSubBlock (benchmark::State& state)
{
    Rig rig (2.0f);
    const int frames = (int) state.range (0);
    for (auto _ : state)
    {
        runSubBlock (rig.bank, rig.gens, rig.voiceGens, rig.values, rig.src, rig.frame, frames);
        benchmark::DoNotOptimize (rig.values.data());
    }
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (BM_ModSubBlock)->Arg (32)->Arg (64)->Arg (512);

// A 512-frame host block when a fast generator (100 Hz, 10 ms cycle) forces
// 32-frame sub-blocks, against the same block unsplit.
void BM_ModHostBlockFastGenerator (benchmark::State& state)
{
    Rig rig (100.0f);
    runSubBlock (rig.bank, rig.gens, rig.voiceGens, rig.values, rig.src, rig.frame, 0); // takes rows and points
    const int limit = ModRouteBank::subBlockLimitFor (rig.bank.shortestGeneratorCycle(), 48000.0);
    // Argument 0, or a limit of zero, runs the block whole. A limit of 32 gives 16 passes per
    // iteration. The length has to divide 512, because the loop runs only full sub-blocks while
    // the item count assumes exactly 512 frames.
    const int sub = (state.range (0) != 0 && limit > 0) ? limit : 512;
    for (auto _ : state)
    {
        for (int done = 0; done < 512; done += sub)
            runSubBlock (rig.bank, rig.gens, rig.voiceGens, rig.values, rig.src, rig.frame, sub);
        benchmark::DoNotOptimize (rig.values.data());
    }
    state.SetItemsProcessed (state.iterations() * 512);
    // Shows the length really used, so a split case that fell back to 512 can be told apart.
    state.counters["sub_block"] = sub;
}
BENCHMARK (BM_ModHostBlockFastGenerator)->Arg (0)->Arg (1);
} // namespace
