// The processor played as a host plays it: 48 kHz, fixed host blocks, notes held through
// the whole measurement. Figures in plain units: x_realtime (seconds of audio rendered
// per second of one core) and pct_core (the share of one core the plug-in takes at that
// rate), and both again from the median block (med_x_realtime, med_pct_core).
//
//   BM_HostInit16Notes        the Init patch with 16 held notes
//   BM_HostInitOneNote        the Init patch with one held note (middle C)
//   BM_HostHeavyPad16Notes    "Evolving FM Pad" with filter 2 on and a CHORUS added
//   BM_HostIdle               the Init patch, no notes, every tail run out
//   BM_HostIdleAfterNote      the Init patch, one note played and released, 8 s later
//   BM_HostReverbTail         "Evolving FM Pad" after its notes ended, its reverb ringing
//
// Each case runs at host blocks of 64, 256 and 1024 frames (the reverb tail at 256).
// scripts/bench-compare.sh runs these cases of two builds side by side.
#include "processor/PluginProcessor.h"
#include "engine/fx/FxMappings.h"
#include "state/FactorySounds.h"

#include "PrivatePatches.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using varn::bench::usePrivatePatchesFolder;
constexpr double kRate = 48000.0;

using Clock = std::chrono::steady_clock;

// x_realtime and pct_core from the time the measured blocks took; the same from the
// median block (med_x_realtime, med_pct_core), which a loaded machine's preemptions
// move far less than the total.
void setCounters (benchmark::State& state, int frames, Clock::duration spent, std::vector<double>& blockSeconds)
{
    const double audio = (double) frames / kRate * (double) state.iterations();
    const double seconds = std::chrono::duration<double> (spent).count();
    if (audio <= 0.0 || seconds <= 0.0)
        return;
    state.counters["x_realtime"] = audio / seconds;
    state.counters["pct_core"] = 100.0 * seconds / audio;
    if (blockSeconds.empty())
        return;
    auto middle = blockSeconds.begin() + (std::ptrdiff_t) (blockSeconds.size() / 2);
    std::nth_element (blockSeconds.begin(), middle, blockSeconds.end());
    const double blockAudio = (double) frames / kRate;
    if (*middle > 0.0)
    {
        state.counters["med_x_realtime"] = blockAudio / *middle;
        state.counters["med_pct_core"] = 100.0 * *middle / blockAudio;
    }
}

struct Player
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<PALIXAudioProcessor> p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int frames;

    explicit Player (int blockFrames) : frames (blockFrames)
    {
        usePrivatePatchesFolder();
        p = std::make_unique<PALIXAudioProcessor>();
        buffer.setSize (2, frames);
        midi.ensureSize (4096);
    }

    void prepare()
    {
        p->setRateAndBufferSizeDetails (kRate, frames);
        p->prepareToPlay (kRate, frames);
    }

    void heavyPad()
    {
        for (const auto& r : palix::factoryRecipes())
            if (r.name == "Evolving FM Pad")
                p->applyFactoryRecipe (r);
        p->setParameterPlain ("filter.1.on", 1.0f);
        p->setParameterPlain ("fx.2.type", (float) palix::fxtype::chorus);
        p->setParameterPlain ("fx.2.on", 1.0f);
        p->setParameterPlain ("fx.2.mix", 0.5f);
        p->prepareFxSlotResources();
    }

    void block()
    {
        p->processBlock (buffer, midi);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // One block, its time added to `spent` and kept (up to a million blocks).
    void timedBlock()
    {
        const auto t0 = Clock::now();
        block();
        const auto took = Clock::now() - t0;
        spent += took;
        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (std::chrono::duration<double> (took).count());
    }

    Clock::duration spent {};
    std::vector<double> blockSeconds = [] { std::vector<double> v; v.reserve (1 << 20); return v; }();

    void finish (benchmark::State& state) { setCounters (state, frames, spent, blockSeconds); }

    void play (double seconds)
    {
        for (int n = (int) (seconds * kRate / frames); n > 0; --n)
            block();
    }

    // 16 notes over four octaves from C2.
    void holdSixteen()
    {
        for (int k = 0; k < 16; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * k, (juce::uint8) 90), 0);
        block();
        play (1.0); // past the attacks
    }

    void holdOne()
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
        block();
        play (1.0);
    }

    void releaseAll()
    {
        for (int k = 0; k < 16; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + 3 * k), 0);
        block();
    }
};

void BM_HostInit16Notes (benchmark::State& state)
{
    Player player ((int) state.range (0));
    player.prepare();
    player.holdSixteen();
    for (auto _ : state)
        player.timedBlock();
    player.finish (state);
}

void BM_HostInitOneNote (benchmark::State& state)
{
    Player player ((int) state.range (0));
    player.prepare();
    player.holdOne();
    for (auto _ : state)
        player.timedBlock();
    player.finish (state);
}

void BM_HostHeavyPad16Notes (benchmark::State& state)
{
    Player player ((int) state.range (0));
    player.heavyPad();
    player.prepare();
    player.holdSixteen();
    for (auto _ : state)
        player.timedBlock();
    player.finish (state);
}

void BM_HostIdle (benchmark::State& state)
{
    Player player ((int) state.range (0));
    player.prepare();
    player.play (8.0); // every tail and stack settles
    for (auto _ : state)
        player.timedBlock();
    player.finish (state);
}

void BM_HostIdleAfterNote (benchmark::State& state)
{
    Player player ((int) state.range (0));
    player.prepare();
    player.holdOne();
    player.midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    player.block();
    player.play (8.0); // the release and every tail run out
    for (auto _ : state)
        player.timedBlock();
    player.finish (state);
}

void BM_HostReverbTail (benchmark::State& state)
{
    // Notes of 0.3 s, then the measurement runs from 1 s after the release (the voices
    // have ended, the phaser and reverb ring) for 2 s, again and again.
    Player player ((int) state.range (0));
    player.heavyPad();
    player.prepare();
    const int tailBlocks = (int) (2.0 * kRate / player.frames);
    int left = 0;
    for (auto _ : state)
    {
        if (left == 0)
        {
            state.PauseTiming();
            for (int k = 0; k < 4; ++k)
                player.midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 7 * k, (juce::uint8) 90), 0);
            player.play (0.3);
            for (int k = 0; k < 4; ++k)
                player.midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 7 * k), 0);
            player.play (3.0); // the pad's release is 2 s
            left = tailBlocks;
            state.ResumeTiming();
        }
        player.timedBlock();
        --left;
    }
    player.finish (state);
}

// Host block sizes from a small to a large buffer.
void hostBlocks (benchmark::internal::Benchmark* b)
{
    b->ArgName ("block");
    for (const int frames : { 64, 256, 1024 })
        b->Arg (frames);
}
} // namespace

BENCHMARK (BM_HostInit16Notes)->Apply (hostBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostInitOneNote)->Apply (hostBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostHeavyPad16Notes)->Apply (hostBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostIdle)->Apply (hostBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostIdleAfterNote)->Apply (hostBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostReverbTail)->ArgName ("block")->Arg (256)->Unit (benchmark::kMicrosecond);
