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
    // A voice still on a sample the operator no longer has shows nothing: its positions
    // would not fit the file the panel draws.
    const auto shows = [this, voice] (int k) noexcept
    {
        const auto& player = voice->ops[k].sampler;
        const auto* current = sampleStore.current[(size_t) k];
        return player.playing() && current != nullptr && player.cur == current;
    };
    const bool anyShown = voice != nullptr && (shows (0) || shows (1) || shows (2) || shows (3));

    // Without a voice that plays a sample the frame shows nothing: when the feed already
    // holds that, there is nothing to fill or compare.
    if (! anyShown && samplePlayheadsEverWritten && samplePlayheadsWrittenEmpty)
        return;
    SamplePlayheads frame;
    if (anyShown)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (! shows (k))
                continue;
            const auto& player = voice->ops[k].sampler;
            auto* row = frame.values[k];
            row[0] = player.headFraction();
            for (int g = 0; g < palix::SamplePlayer::kGrains; ++g)
                row[1 + g] = player.grainFraction (g);
        }
    }
    // Unchanged (no voice plays a sample, as when idle), the feed is not written again.
    if (samplePlayheadsEverWritten && std::memcmp (&frame, &samplePlayheadsWritten, sizeof frame) == 0)
    {
        samplePlayheadsWrittenEmpty = samplePlayheadsWrittenEmpty || ! anyShown;
        return;
    }
    samplePlayheadsWritten = frame;
    samplePlayheadsEverWritten = true;
    samplePlayheadsWrittenEmpty = ! anyShown;
    samplePlayheadFeed.write (frame);
}
