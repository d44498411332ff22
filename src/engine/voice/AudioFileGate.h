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
// readers would have collected. Some readers are shown other than the file: the Ogg reader of a
// WAV that wraps Ogg Vorbis sees the data chunk alone (the pages the gate walked); the FLAC reader
// sees the length the stream's frames count here, as far as the caller keeps them, whenever it
// differs from the stated one (none, as a writer to a pipe leaves it, one taken over from a pipe's
// WAV, one a file cut short no longer holds), so that it never decodes the whole stream to count
// it nor pads a short one with silence; and the readers of an AIFF or RF64 whose sizes a writer to
// a pipe left at 0 see the sizes that run to the end of the sound data: the end of the file, or
// the chunks a writer put after the sound when the rest of the file is exactly those.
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
// A FLAC stream has its frames counted up to what the caller keeps at the stream's rate: this
// much unless the caller says less, the longest any caller keeps. The walk reads no more of the
// stream's bytes than that length can take in frames, and it ends (the stream refused when it took
// none) once it has done the work of eight of the stream's largest frames, and at least 1 MiB,
// since the last frame it took: frames lie no further apart than one of them.
constexpr double maxCountedSeconds = 60.0;

// Bytes the reader is shown in place of the file's own.
struct LaidBytes
{
    int64_t offset = -1; // none
    int length = 0;      // at most 8
    uint8_t bytes[8] {};
};

struct Inspection
{
    Verdict verdict = Verdict::notAudio;
    juce::String reason;     // why the file is refused (lower case, no full stop); empty when readable
    Format format = Format::wav;
    bool compressed = false; // FLAC and Ogg Vorbis: frames are not whole samples of the bytes
    std::vector<int64_t> renamed; // offsets of the metadata chunks the reader is shown as "JUNK"
    // Where the audio data lies in the file, as far as the file holds it: the data chunk of a WAV
    // (the Ogg pages of one that wraps Ogg Vorbis), the sample data of an AIFF's sound chunk, the
    // frames of a FLAC stream, the whole of an Ogg file.
    int64_t audioStart = 0, audioEnd = 0;
    bool oggInWav = false;        // a WAV that wraps Ogg Vorbis: its reader is shown the data chunk alone
    // A FLAC stream: the length the reader is shown (the smaller of the stated and the counted
    // when it states one, at most a block more than the caller keeps); -1 for other formats.
    int64_t countedFrames = -1;
    bool countStopped = false;    // the counting stopped at what the caller keeps: there is more
    // The counting ended at a span of bytes past its last frame in which it found no frame, after
    // the work of several of the stream's largest frames: what may follow is not read.
    bool countEndedInSpan = false;
    // The stream states a length of at most a minute and its frames hold less: a file cut short.
    bool endsEarly = false;
    // A FLAC stream whose bytes after its metadata are frames as a writer lays them, one after the
    // other to its end, and the reader is shown all of them: it reads every frame the stream
    // holds (as far as the caller reads).
    bool framesWhole = false;
    // What the reader is shown in place of the file's own bytes: a FLAC stream's counted length,
    // an AIFF's or RF64's sizes that run to the end of the file.
    std::vector<LaidBytes> laid;
};

// Walks the container. Reads at most a few kilobytes at a time (a FLAC stream's frames in the
// decoder's reads) and allocates nothing that grows with the file beyond one entry per metadata
// chunk and, for a FLAC stream, the decoder's buffers for one frame; the stream's position is
// left anywhere. `keptSeconds` bounds the counting of a FLAC stream's frames: what the caller
// keeps of it.
Inspection inspect (juce::InputStream& in, unsigned accepted = anyFormat, double keptSeconds = maxCountedSeconds);

struct OpenedAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when refused
    Verdict verdict = Verdict::notAudio;
    juce::String reason;
    Format format = Format::wav;
    bool compressed = false;
    // The bytes of audio data the file really holds (from the data's start to the end of its
    // chunk or of the file, whichever comes first): what uncompressed frames can be read from.
    int64_t audioBytes = 0;
    // The reader's length was counted and the counting stopped at `keptSeconds`: the stream
    // holds at least that much.
    bool lengthCut = false;
    // The file holds less audio than its header states (a FLAC stream cut short): the reader's
    // length is what it holds.
    bool endsEarly = false;
    // A FLAC stream of nothing but its metadata and whole frames, all of which the reader reads.
    bool framesWhole = false;
};

// The gate, then the reader of the one format the file is (never another one tried on its bytes).
// The reader owns the stream. Any thread but the audio thread. The caller keeps at most
// `keptSeconds` of the audio (at the file's rate).
OpenedAudio openReader (std::unique_ptr<juce::InputStream> in, unsigned accepted = anyFormat,
                        double keptSeconds = maxCountedSeconds);

// The same over bytes in memory, which must outlive the reader (a state's embedded sample; the
// audio readers' fuzz target).
OpenedAudio openReader (const void* data, size_t size, unsigned accepted = anyFormat, double keptSeconds = maxCountedSeconds);
} // namespace palix::audiofile
