// An audio file loaded as a REVERB unit's impulse response (readImpulseResponseFile), with the
// picture and the loop-gain bound the unit computes from it.
//
// Checks: a refusal has a reason and no samples, a response has samples; the response keeps the
// reader's limits (channels, rate, length, total samples) and holds only finite samples; a WAV
// wrapping Ogg Vorbis reads the stream of its data chunk alone; a FLAC stream holds what the linked
// decoder decodes of it, no silence after it; its loop-gain bound is finite and not negative; the
// input never holds more heap than the largest response and its reader.
#include "engine/fx/units/ImpulseResponse.h"
#include "kit/AudioChecks.h"
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"

#include <cmath>

VARN_FUZZ_TARGET (impulse_response)
{
    using palix::IrFileLimits;
    const auto file = varn::fuzz::freshFolder ("ir").getChildFile ("fuzzed.wav");
    if (! varn::fuzz::writeFile (file, data, size))
        return 0;

    // The largest response as floats, the picture and the loop-gain transform.
    constexpr auto budget = (std::size_t) IrFileLimits::maxSamplesTotal * sizeof (float) + varn::fuzz::readerRoom;
    varn::fuzz::withinHeapBudget (budget, [&]
    {
        const auto ir = palix::readImpulseResponseFile (file);
        VARN_FUZZ_CHECK (ir.ok() == (ir.buffer.getNumSamples() > 0 && ir.buffer.getNumChannels() > 0),
                         "a response with a reason, or without samples: " + ir.error);
        if (! ir.ok())
            return;

        const auto channels = ir.buffer.getNumChannels();
        const auto length = (juce::int64) ir.buffer.getNumSamples();
        VARN_FUZZ_CHECK (channels <= IrFileLimits::maxChannels, "channels " + juce::String (channels));
        VARN_FUZZ_CHECK (ir.sampleRate >= IrFileLimits::minRate && ir.sampleRate <= IrFileLimits::maxRate, "rate " + juce::String (ir.sampleRate));
        VARN_FUZZ_CHECK ((double) length <= IrFileLimits::maxSeconds * ir.sampleRate && length * channels <= IrFileLimits::maxSamplesTotal,
                         "length " + juce::String (length));
        const auto ogg = varn::fuzz::oggFramesInsideWav (data, size);
        VARN_FUZZ_CHECK (ogg < 0 || length == ogg, "an Ogg Vorbis WAV read " + juce::String (length) + " frames, its data chunk "
                                                       + juce::String (ogg));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < (int) length; ++i)
                VARN_FUZZ_CHECK (std::isfinite (ir.buffer.getSample (c, i)), "a sample that is not finite");
        if (length * channels <= (1 << 20))
        {
            const auto decoded = varn::fuzz::flacDecodeProblem (data, size, channels, length, ir.sampleRate, IrFileLimits::maxSeconds,
                                                                [&] (int c) { return ir.buffer.getReadPointer (c); });
            VARN_FUZZ_CHECK (decoded.isEmpty(), "the FLAC response: " + decoded);
        }

        palix::makeIrWave (ir.buffer, ir.sampleRate);
        if (length <= 65536)
        {
            const auto gain = palix::irResponsePeakGain (ir.buffer, ir.sampleRate, 48000.0);
            VARN_FUZZ_CHECK (std::isfinite (gain) && gain >= 0.0f, "loop gain " + juce::String (gain));
        }
    });
    return 0;
}

VARN_FUZZ_SEEDS (impulse_response)
{
    return {
        { "wav-24-stereo", varn::fuzz::encodeAudio (".wav", 2, 24, 48000.0, 800) },
        { "wav-float-4ch", varn::fuzz::encodeAudio (".wav", 4, 32, 44100.0, 300) },
        { "aiff-16", varn::fuzz::encodeAudio (".aif", 2, 16, 96000.0, 500) },
        { "flac-16", varn::fuzz::encodeAudio (".flac", 1, 16, 44100.0, 900) },
    };
}
