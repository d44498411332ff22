// An audio file loaded as an operator's sample (loadSampleFile): WAV, AIFF, FLAC or Ogg Vorbis,
// whichever of the framework's readers takes it.
//
// Checks: a refusal has a reason and a sample none; a sample has 1 or 2 channels, at most a
// minute of frames at a rate of 8 to 384 kHz, silent guards and finite samples; a WAV wrapping
// Ogg Vorbis decodes the stream of its data chunk alone; a FLAC stream holds what the linked
// decoder decodes of it, no silence after it; embedded in a state as the state writer embeds it,
// it restores as it was; the input never holds more heap than the largest sample and its reader.
#include "kit/AudioChecks.h"
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"

#include <cmath>

VARN_FUZZ_TARGET (sample_file)
{
    const auto file = varn::fuzz::freshFolder ("sample").getChildFile ("fuzzed.wav");
    if (! varn::fuzz::writeFile (file, data, size))
        return 0;

    varn::fuzz::withinHeapBudget (varn::fuzz::sampleInputBudget, [&]
    {
        juce::String error;
        const auto sample = palix::smp::loadSampleFile (file, &error);
        VARN_FUZZ_CHECK ((sample == nullptr) != error.isEmpty(), "a sample with a reason, or neither: " + error);
        if (sample == nullptr)
            return;

        const auto problem = varn::fuzz::sampleProblem (*sample);
        VARN_FUZZ_CHECK (problem.isEmpty(), "the loaded sample: " + problem);
        VARN_FUZZ_CHECK (sample->sampleRate >= palix::smp::kMinSampleRate && sample->sampleRate <= palix::smp::kMaxSampleRate,
                         "rate " + juce::String (sample->sampleRate));
        const auto ogg = varn::fuzz::oggFramesInsideWav (data, size);
        VARN_FUZZ_CHECK (ogg < 0 || (juce::int64) sample->length == std::min<juce::int64> (ogg, (juce::int64) std::floor (sample->sampleRate * palix::smp::kMaxSeconds)),
                         "an Ogg Vorbis WAV decoded " + juce::String ((juce::int64) sample->length) + " frames, its data chunk "
                             + juce::String (ogg));
        if ((juce::int64) sample->length * sample->channels <= (1 << 20))
        {
            const auto decoded = varn::fuzz::flacDecodeProblem (data, size, sample->channels, (juce::int64) sample->length, sample->sampleRate,
                                                                palix::smp::kMaxSeconds, [&] (int c) { return sample->channelData (c); });
            VARN_FUZZ_CHECK (decoded.isEmpty(), "the FLAC sample: " + decoded);
            const auto embedded = varn::fuzz::embeddingProblem (*sample);
            VARN_FUZZ_CHECK (embedded.isEmpty(), "embedded: " + embedded);
        }
    });
    return 0;
}

VARN_FUZZ_SEEDS (sample_file)
{
    return {
        { "wav-16-stereo", varn::fuzz::encodeAudio (".wav", 2, 16, 44100.0, 600) },
        { "wav-24-mono", varn::fuzz::encodeAudio (".wav", 1, 24, 48000.0, 500) },
        { "wav-float", varn::fuzz::encodeAudio (".wav", 2, 32, 96000.0, 400) },
        { "aiff-16", varn::fuzz::encodeAudio (".aif", 1, 16, 22050.0, 500) },
        { "flac-24", varn::fuzz::encodeAudio (".flac", 2, 24, 48000.0, 700) },
        { "ogg", varn::fuzz::encodeAudio (".ogg", 2, 16, 44100.0, 2000) },
    };
}
