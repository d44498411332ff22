// The MOD generators' live values for the modulation panel.
#include "processor/PluginProcessor.h"

void PALIXAudioProcessor::publishModGeneratorFeeds() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        const auto& g = modGenerators[(size_t) i];
        auto& feed = modGeneratorFeeds[(size_t) i];

        // A one-shot generator and one whose random line restarts with each note run in
        // every voice; the newest sounding voice's copy is the one the user hears.
        const bool perNoteRandom = g.random && g.mode != palix::BreakpointLfo::freeRun;
        const bool voicePhase = newestVoice != nullptr && (g.mode == palix::BreakpointLfo::oneShot || perNoteRandom);
        const bool voiceRandom = newestVoice != nullptr && perNoteRandom;

        const auto* own = newestVoice != nullptr ? &newestVoice->modState[i] : nullptr;
        const double phase = voicePhase ? own->phase : g.phase;
        const auto& line = voiceRandom ? own->line : g.line;

        feed.phase.store (std::isfinite (phase) ? (float) juce::jlimit (0.0, 1.0, phase) : 0.0f, std::memory_order_relaxed);
        feed.randomValue.store (std::isfinite (line.output) ? juce::jlimit (0.0f, 1.0f, line.output) : 0.5f,
                                std::memory_order_relaxed);
        feed.pickCounter.store (line.stepCounter, std::memory_order_relaxed);
    }
}
