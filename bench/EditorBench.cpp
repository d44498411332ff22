// The cost of an open editor. An audio thread plays the processor at the pace of a host (48 kHz,
// 512-frame blocks, one block per block period) while the message thread dispatches its
// messages for two seconds; the benchmark measures the message thread's own CPU time and the
// time of each audio block, with and without the editor, at rest and with 16 notes held.
//
//   BM_EditorThreads/<editor>/<notes>   msg_pct_core: the message thread's share of one core
//                                       audio_us_block: mean time of one audio block
//   BM_EditorPaint/<cold>                one paint of the whole window at 100 % (cold: the
//                                       static chrome rendered again first)
#include "processor/PluginProcessor.h"
#include "ui/editor/NativeEditor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void usePrivatePatchesFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-bench-patches");
        f.createDirectory();
        f.getChildFile (".factory-installed").replaceWithText ("1");
        return f;
    }();
    setenv ("VARN_PATCHES_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

// CPU time of the calling thread.
double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}

// The host's audio thread: one block per block period, its time recorded.
struct PacedAudio
{
    PALIXAudioProcessor& p;
    bool notes;
    std::atomic<bool> running { true };
    std::atomic<long long> blocks { 0 }, nanos { 0 };
    std::thread thread;

    PacedAudio (PALIXAudioProcessor& processor, bool withNotes) : p (processor), notes (withNotes)
    {
        thread = std::thread ([this] { run(); });
    }
    ~PacedAudio()
    {
        running = false;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        if (notes)
            for (int k = 0; k < 16; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * k, (juce::uint8) 90), 0);
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (kBlock / kRate));
        auto next = Clock::now();
        while (running)
        {
            const auto t0 = Clock::now();
            p.processBlock (buffer, midi);
            midi.clear();
            const auto spent = Clock::now() - t0;
            blocks += 1;
            nanos += std::chrono::duration_cast<std::chrono::nanoseconds> (spent).count();
            next += period;
            std::this_thread::sleep_until (next);
        }
    }
};

struct Rig
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<PALIXAudioProcessor> p;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    explicit Rig (bool withEditor)
    {
        usePrivatePatchesFolder();
        p = std::make_unique<PALIXAudioProcessor>();
        p->setRateAndBufferSizeDetails (kRate, kBlock);
        p->prepareToPlay (kRate, kBlock);
        if (withEditor)
            editor.reset (p->createEditor());
    }
    ~Rig()
    {
        editor.reset();
        p->releaseResources();
        p.reset();
    }

    // Runs the message loop for the time; the message thread's CPU seconds.
    static double pumpFor (double seconds)
    {
        const double cpu0 = threadCpuSeconds();
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
        while (Clock::now() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return threadCpuSeconds() - cpu0;
    }
};

void BM_EditorThreads (benchmark::State& state)
{
    const bool withEditor = state.range (0) != 0;
    const bool withNotes = state.range (1) != 0;
    Rig rig (withEditor);
    constexpr double seconds = 2.0;
    double cpu = 0.0, wall = 0.0;
    long long blocks = 0, nanos = 0;
    for (auto _ : state)
    {
        PacedAudio audio (*rig.p, withNotes);
        Rig::pumpFor (0.5); // past the attacks and the first housekeeping
        const long long b0 = audio.blocks, n0 = audio.nanos;
        cpu += Rig::pumpFor (seconds);
        wall += seconds;
        blocks += audio.blocks - b0;
        nanos += audio.nanos - n0;
    }
    state.counters["msg_pct_core"] = 100.0 * cpu / wall;
    state.counters["audio_us_block"] = blocks > 0 ? (double) nanos / (double) blocks / 1000.0 : 0.0;
    state.counters["audio_pct_core"] = blocks > 0 ? 100.0 * ((double) nanos * 1e-9) / ((double) blocks * kBlock / kRate) : 0.0;
}
BENCHMARK (BM_EditorThreads)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EditorPaint (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    Rig rig (true);
    auto& native = dynamic_cast<varn::NativeEditor&> (*rig.editor);
    juce::Image image (juce::Image::ARGB, native.getWidth(), native.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        if (cold)
            native.getContent().getChromeHost().invalidate();
        juce::Graphics g (image);
        native.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_EditorPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
