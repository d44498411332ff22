#pragma once

// The FLAC library the build links, driven directly: the reference that samples and impulse
// responses read from FLAC are compared with, and an encoder of any block size.
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audiotest
{
// A stream as the linked decoder yields it, one frame a step, as the framework's reader runs it.
// The decoder fills a gap in the frame numbers (frames damaged or missing) with silence of its
// own, at most 50 blocks or 5 s, written in the same step as the frame after the gap; the
// framework's reader keeps a step's last write alone. `audio` holds what the reader keeps, the
// frames the decoder really decodes one after the other; `filledSamples` counts the silence it
// wrote besides. The reader reads no further than a length the stream states: `readerLength`.
struct LinkedFlacDecode
{
    bool opened = false;
    int channels = 0;
    uint32_t bitsPerSample = 0;
    double sampleRate = 0.0;
    uint64_t statedLength = 0;
    uint32_t largestBlock = 0; // of the stream information and of the frames decoded
    std::vector<std::vector<float>> audio; // per channel, scaled as the framework's reader scales
    int64_t filledSamples = 0;
    size_t frames = 0;
    // The fewest channels a decoded frame held: a frame of fewer than the stream information's
    // leaves the framework's reader whatever the decoder's buffers held for the others.
    int fewestChannels = 0;

    int64_t length() const noexcept { return audio.empty() ? 0 : (int64_t) audio[0].size(); }
    // The frames decoded, as far as the stated length when the stream states one.
    int64_t readerLength() const noexcept
    {
        return statedLength > 0 ? std::min (length(), (int64_t) std::min<uint64_t> (statedLength, INT64_MAX)) : length();
    }
};

// Decodes the stream to its end, or until more than `beyond` frames are decoded (a few bytes of
// constant frames decode to millions).
inline LinkedFlacDecode decodeWithLinkedFlac (const std::vector<uint8_t>& bytes, int64_t beyond = INT64_MAX)
{
    struct Step
    {
        uint32_t block;
        std::vector<std::vector<FLAC__int32>> samples;
    };
    struct Context
    {
        const std::vector<uint8_t>* bytes;
        size_t pos = 0;
        LinkedFlacDecode* out;
        std::vector<Step> step;
    } ctx { &bytes, 0, nullptr, {} };
    LinkedFlacDecode result;
    ctx.out = &result;

    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* n, void* data)
    {
        auto& c = *static_cast<Context*> (data);
        const size_t k = std::min (*n, c.bytes->size() - c.pos);
        std::memcpy (buffer, c.bytes->data() + c.pos, k);
        c.pos += k;
        *n = k;
        return k > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };
    const auto seek = [] (const FLAC__StreamDecoder*, FLAC__uint64 to, void* data)
    {
        auto& c = *static_cast<Context*> (data);
        if (to > c.bytes->size())
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        c.pos = (size_t) to;
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    };
    const auto tell = [] (const FLAC__StreamDecoder*, FLAC__uint64* at, void* data)
    {
        *at = static_cast<Context*> (data)->pos;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    };
    const auto length = [] (const FLAC__StreamDecoder*, FLAC__uint64* n, void* data)
    {
        *n = static_cast<Context*> (data)->bytes->size();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    };
    const auto eof = [] (const FLAC__StreamDecoder*, void* data) -> FLAC__bool
    {
        const auto& c = *static_cast<Context*> (data);
        return c.pos >= c.bytes->size();
    };
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
    {
        auto& c = *static_cast<Context*> (data);
        Step s { frame->header.blocksize, {} };
        for (uint32_t ch = 0; ch < frame->header.channels; ++ch)
            s.samples.emplace_back (buffer[ch], buffer[ch] + frame->header.blocksize);
        c.step.push_back (std::move (s));
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto metadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data)
    {
        auto& out = *static_cast<Context*> (data)->out;
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        out.channels = (int) m->data.stream_info.channels;
        out.bitsPerSample = m->data.stream_info.bits_per_sample;
        out.sampleRate = (double) m->data.stream_info.sample_rate;
        out.statedLength = m->data.stream_info.total_samples;
        out.largestBlock = m->data.stream_info.max_blocksize;
        out.audio.assign ((size_t) out.channels, {});
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    auto* decoder = FLAC__stream_decoder_new();
    result.opened = FLAC__stream_decoder_init_stream (decoder, read, seek, tell, length, eof, write, metadata, error, &ctx)
                        == FLAC__STREAM_DECODER_INIT_STATUS_OK
                    && FLAC__stream_decoder_process_until_end_of_metadata (decoder) && result.channels > 0;
    while (result.opened)
    {
        ctx.step.clear();
        const bool ok = FLAC__stream_decoder_process_single (decoder);
        // The framework's reader stops at the first step that yields no frame.
        if (ctx.step.empty())
            break;
        for (size_t i = 0; i + 1 < ctx.step.size(); ++i)
            result.filledSamples += ctx.step[i].block;
        const auto& kept = ctx.step.back();
        result.largestBlock = std::max (result.largestBlock, kept.block);
        result.fewestChannels = result.frames == 0 ? (int) kept.samples.size() : std::min (result.fewestChannels, (int) kept.samples.size());
        const int shift = 32 - (int) result.bitsPerSample;
        for (int ch = 0; ch < result.channels; ++ch)
        {
            const auto& from = kept.samples[(size_t) std::min (ch, (int) kept.samples.size() - 1)];
            auto& to = result.audio[(size_t) ch];
            for (auto v : from)
                to.push_back ((float) (v << shift) * (1.0f / (float) 0x7fffffff));
        }
        ++result.frames;
        if (! ok || result.length() > beyond)
            break;
    }
    FLAC__stream_decoder_delete (decoder);
    return result;
}

// `audio` as a FLAC stream of `bits`-bit samples in blocks of `block` samples (the linked
// encoder at its default level otherwise), its stated length as the encoder writes it.
inline std::vector<uint8_t> encodeWithLinkedFlac (const juce::AudioBuffer<float>& audio, uint32_t rate, uint32_t bits,
                                                  uint32_t block)
{
    struct Out
    {
        std::vector<uint8_t> bytes;
        size_t pos = 0;
    } out;
    const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t n, uint32_t, uint32_t, void* data)
    {
        auto& o = *static_cast<Out*> (data);
        if (o.pos + n > o.bytes.size())
            o.bytes.resize (o.pos + n);
        std::memcpy (o.bytes.data() + o.pos, buffer, n);
        o.pos += n;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    const auto seek = [] (const FLAC__StreamEncoder*, FLAC__uint64 to, void* data)
    {
        static_cast<Out*> (data)->pos = (size_t) to;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    };
    const auto tell = [] (const FLAC__StreamEncoder*, FLAC__uint64* at, void* data)
    {
        *at = static_cast<Out*> (data)->pos;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    };

    const int channels = audio.getNumChannels(), frames = audio.getNumSamples();
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, (uint32_t) channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, bits);
    FLAC__stream_encoder_set_sample_rate (encoder, rate);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    FLAC__stream_encoder_set_blocksize (encoder, block);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, (FLAC__uint64) frames);
    bool ok = FLAC__stream_encoder_init_stream (encoder, write, seek, tell, nullptr, &out) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> interleaved ((size_t) channels * (size_t) frames);
    const double scale = (double) ((1 << (bits - 1)) - 1);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[(size_t) i * (size_t) channels + (size_t) c] = (FLAC__int32) std::lround (juce::jlimit (-1.0, 1.0, (double) audio.getSample (c, i)) * scale);
    ok = ok && FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (uint32_t) frames);
    ok = FLAC__stream_encoder_finish (encoder) && ok;
    FLAC__stream_encoder_delete (encoder);
    return ok ? out.bytes : std::vector<uint8_t> {};
}
} // namespace audiotest
