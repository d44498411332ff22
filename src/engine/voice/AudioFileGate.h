#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

// The one way from outside audio bytes (a file the user picks or drops, a file a state or patch
// names, the embedded sample of a state) to the framework's audio readers.
//
// Those readers trust what a file declares. A metadata chunk's length or count sizes a buffer or
// a loop: a "smpl" chunk declaring 16 million loops builds a map of tens of millions of strings,
// a 4 GB "bext" chunk in a 100-byte file asks for 4 GB at once, an empty "cate" or "labl" entry
// reads the rest of the file, and a sample size no reader decodes can spin the AIFF reader's read
// loop for ever. So before a reader is made, the gate walks the file's container (the RIFF / RF64
// or FORM chunks, FLAC's metadata blocks, the Ogg pages) in time and memory bounded by the file's
// real size and a few kilobytes, refuses a file whose chunks, counts, blocks or pages cannot be
// what they declare, and then shows the reader the file with every metadata chunk renamed, so that
// it reads the format and the audio data and nothing else. The audio decodes exactly as before:
// nothing here reads the metadata (loop points, cue points, broadcast and list text) that the
// readers would have collected.
namespace palix::audiofile
{
enum class Format
{
    wav,  // RIFF or RF64 WAVE (also an Ogg Vorbis stream inside one)
    aiff, // AIFF or AIFF-C
    flac,
    ogg   // Ogg Vorbis
};

enum class Verdict
{
    readable,  // handed to the reader
    notAudio,  // none of the formats read here, or the reader could not open it
    damaged,   // a chunk, count, block or page that cannot be what it declares
    unreadable // a well-formed file in a form the readers cannot decode
};

// Which formats a caller takes.
enum FormatMask : unsigned
{
    anyFormat = 0xfu,
    flacOnly = 1u << static_cast<unsigned> (Format::flac)
};

// The most channels a file may declare to be read (the readers' channel layouts hold no more).
constexpr int maxChannels = 64;
// The most top-level chunks or FLAC metadata blocks walked; no audio file holds that many.
constexpr int maxChunks = 4096;
// The most chained Ogg streams (the Ogg reader recurses once per stream).
constexpr int maxOggStreams = 64;

struct Inspection
{
    Verdict verdict = Verdict::notAudio;
    juce::String reason;     // why the file is refused (lower case, no full stop); empty when readable
    Format format = Format::wav;
    bool compressed = false; // FLAC and Ogg Vorbis: frames are not whole samples of the bytes
    std::vector<int64_t> renamed; // offsets of the metadata chunks the reader is shown as "JUNK"
};

// Walks the container. Reads at most a few kilobytes at a time and allocates nothing that grows
// with the file beyond one entry per metadata chunk; the stream's position is left anywhere.
Inspection inspect (juce::InputStream& in, unsigned accepted = anyFormat);

struct OpenedAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when refused
    Verdict verdict = Verdict::notAudio;
    juce::String reason;
    Format format = Format::wav;
    bool compressed = false;
};

// The gate, then the reader of the one format the file is (never another one tried on its bytes).
// The reader owns the stream. Any thread but the audio thread.
OpenedAudio openReader (std::unique_ptr<juce::InputStream> in, unsigned accepted = anyFormat);

// The same over bytes in memory, which must outlive the reader (a state's embedded sample; the
// audio readers' fuzz target).
OpenedAudio openReader (const void* data, size_t size, unsigned accepted = anyFormat);
} // namespace palix::audiofile
