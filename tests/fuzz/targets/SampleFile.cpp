// An audio file loaded as an operator's sample (loadSampleFile): WAV, AIFF, FLAC or Ogg Vorbis,
// whichever of the framework's readers takes it.
//
// Checks: a refusal has a reason and a sample none; a sample has 1 or 2 channels, at most a
// minute of frames, silent guards and finite samples; embedded in a state as the state writer
// embeds it, it restores as it was.
#include "kit/AudioChecks.h"
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"

VARN_FUZZ_TARGET (sample_file)
{
    const auto file = varn::fuzz::freshFolder ("sample").getChildFile ("fuzzed.wav");
    if (! varn::fuzz::writeFile (file, data, size))
        return 0;

    juce::String error;
    const auto sample = palix::smp::loadSampleFile (file, &error);
    VARN_FUZZ_CHECK ((sample == nullptr) != error.isEmpty(), "a sample with a reason, or neither: " + error);
    if (sample == nullptr)
        return 0;

    const auto problem = varn::fuzz::sampleProblem (*sample);
    VARN_FUZZ_CHECK (problem.isEmpty(), "the loaded sample: " + problem);
    if ((juce::int64) sample->length * sample->channels <= (1 << 20))
    {
        const auto embedded = varn::fuzz::embeddingProblem (*sample);
        VARN_FUZZ_CHECK (embedded.isEmpty(), "embedded: " + embedded);
    }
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
