#include "processor/PluginProcessor.h"

#include <cstring>

PALIXAudioProcessor::SamplePlayheads::SamplePlayheads() noexcept
{
    for (auto& op : values)
        for (auto& v : op)
            v = -1.0f;
}

bool PALIXAudioProcessor::readSamplePlayheads (SamplePlayheads& out) const noexcept
{
    return samplePlayheadFeed.readRetrying (out);
}

void PALIXAudioProcessor::publishSamplePlayheads (const palix::PALIXVoice* voice) noexcept
{
    // Without a voice the frame shows nothing: when the feed already holds that, there is
    // nothing to fill or compare.
    if (voice == nullptr && samplePlayheadsEverWritten && samplePlayheadsWrittenEmpty)
        return;
    SamplePlayheads frame;
    if (voice != nullptr)
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto& player = voice->ops[k].sampler;
            // A voice still on a sample the operator no longer has shows nothing:
            // its positions would not fit the file the panel draws.
            const auto* current = sampleStore.current[(size_t) k];
            if (! player.playing() || current == nullptr || player.cur != current)
                continue;
            auto* row = frame.values[k];
            row[0] = player.headFraction();
            for (int g = 0; g < palix::SamplePlayer::kGrains; ++g)
                row[1 + g] = player.grainFraction (g);
        }
    }
    // Unchanged (no voice plays a sample, as when idle), the feed is not written again.
    if (samplePlayheadsEverWritten && std::memcmp (&frame, &samplePlayheadsWritten, sizeof frame) == 0)
    {
        samplePlayheadsWrittenEmpty = samplePlayheadsWrittenEmpty || voice == nullptr;
        return;
    }
    samplePlayheadsWritten = frame;
    samplePlayheadsEverWritten = true;
    samplePlayheadsWrittenEmpty = voice == nullptr;
    samplePlayheadFeed.write (frame);
}
