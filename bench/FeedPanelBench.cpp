// The message thread's cost of thirty live FX pictures. One iteration is one 16 ms feed tick
// for 30 feed panels (280 x 110 px, visuals on): each takes a meter frame, the units that draw
// from scope frames take 1024 new ones (with their spectra), the animations advance, and
// every panel is painted at 100 %: whole (/0, the worst case) or only a 24 x 24 px box (/1,
// about what a moving marker dirties; a tick repaints only what moved), or whole without any
// live state (/2: the unit pictures alone, for comparison).
//
//   BM_FeedPanelsTick/<box>   intake_us, paint_us: per tick for all 30 panels
//                             pct_core: their share of one core at one tick every 16 ms
//
// The panels only read what the audio thread publishes, so they add nothing to its blocks.
#include "engine/fx/FxMappings.h"
#include "ui/fx/visuals/FeedPanel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace varn::fxfeed;
namespace fxt = palix::fxtype;
using Clock = std::chrono::steady_clock;

bool takesScope (int kind, const UnitSnapshot& s)
{
    return (kind >= visual::delay && kind <= visual::utility) || kind == visual::degradeCrush || kind == visual::exciter
           || kind == visual::freqShift || kind == visual::degradeTape || kind == visual::resonator
           || (kind == visual::eq && s.p4 > 0.5f);
}

void BM_FeedPanelsTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int types[] = { fxt::compression, fxt::distortion, fxt::eq, fxt::filter, fxt::delay, fxt::reverb,
                          fxt::utility, fxt::chorus, fxt::phaser, fxt::flanger, fxt::gater, fxt::degrade,
                          fxt::exciter, fxt::pitch, fxt::freqshift, fxt::multiband, fxt::gate, fxt::transient,
                          fxt::dynamics, fxt::stutter, fxt::resonator };
    std::vector<std::unique_ptr<FeedPanel>> panels;
    for (int i = 0; i < 30; ++i)
    {
        auto p = std::make_unique<FeedPanel>();
        p->snapshot.type = types[i % (int) std::size (types)];
        p->snapshot.sampleRate = 48000.0f;
        p->snapshot.p4 = 1.0f; // EQ spectrum on
        p->snapshot.p1 = 0.5f;
        p->snapshot.p9 = (i / (int) std::size (types)) == 1 ? 1.0f : 0.0f; // the second modes of some units
        p->setSize (280, 110);
        panels.push_back (std::move (p));
    }
    juce::Image image (juce::Image::ARGB, 280, 110, true, juce::SoftwareImageType());

    double intake = 0.0, paint = 0.0;
    int tick = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (auto& p : panels)
        {
            if (state.range (0) == 2)
                break;
            SlotFeedFrame f {};
            f.input = f.output = 0.3f;
            f.meanInput = f.meanOutput = 0.3f;
            f.value1 = -6.0f - (float) (tick % 7);
            f.meterKind = 1;
            f.flag = true;
            f.fastInput = 0.5f;
            f.fastOutput = 0.3f;
            f.levelA = 0.2f;
            f.band1 = f.band2 = f.band3 = 0.1f;
            f.lfoPhase = (float) (tick % 60) / 60.0f;
            f.degradeLevel = 0.3f;
            f.transientDisplay = (float) (tick % 10) / 10.0f;
            p->applyFeedFrame (f);
            if (takesScope (p->visualKind(), p->snapshot))
            {
                for (int i = 0; i < FeedPanel::maxScopeFrames; ++i)
                {
                    const float v = 0.4f * std::sin (0.05f * (float) (i + tick * 768));
                    float* frame = p->scopeIncoming.data() + i * 4;
                    frame[0] = frame[2] = v;
                    frame[1] = frame[3] = 0.8f * v;
                }
                p->pushScopeFrames (FeedPanel::maxScopeFrames);
            }
            p->tickAnimations (0.016f);
        }
        const auto t1 = Clock::now();
        for (auto& p : panels)
        {
            juce::Graphics g (image);
            if (state.range (0) == 1)
                g.reduceClipRegion (128, 43, 24, 24);
            p->paintEntireComponent (g, true);
        }
        const auto t2 = Clock::now();
        intake += std::chrono::duration<double> (t1 - t0).count();
        paint += std::chrono::duration<double> (t2 - t1).count();
        ++tick;
    }
    const double n = std::max (1, tick);
    state.counters["intake_us"] = 1e6 * intake / n;
    state.counters["paint_us"] = 1e6 * paint / n;
    state.counters["pct_core"] = 100.0 * (intake + paint) / n / 0.016;
}
} // namespace

BENCHMARK (BM_FeedPanelsTick)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->MinTime (2.0);
