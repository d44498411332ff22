// A sample embedded in a state or patch ("flac" of an "S" element): the text of a FLAC stream in
// the framework's base64 form, decoded by decodeSampleFromState. An input that begins with a
// decimal count and "." and is UTF-8 as the framework writes it (the guards of the state and of
// the patch file refuse any other text before it is parsed) is that text; any other input is the
// stream's bytes, put into the text.
//
// Checks: as for a sample file (a refusal has a reason; a sample is sound; the heap it holds stays
// within the largest sample's), a restored sample embeds and restores again unchanged, white
// space in the text (spaces, tabs, line breaks, which the framework's own reader passes over)
// changes nothing: the text without it restores the same, or is refused the same, and a text
// taken as holding exactly its sample holds no frame or channel more than the linked decoder
// yields of it.
#include "kit/AudioChecks.h"
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"
#include "platform/TextRules.h"

#include <cstring>

namespace
{
bool isBlockText (const std::uint8_t* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && i < 12 && data[i] >= '0' && data[i] <= '9')
        ++i;
    return i > 0 && i < size && data[i] == '.' && palix::platform::isOwnTextUtf8 (data, size);
}
} // namespace

VARN_FUZZ_TARGET (embedded_sample)
{
    juce::String text;
    if (isBlockText (data, size))
        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    else
        text = juce::MemoryBlock (data, size).toBase64Encoding();

    varn::fuzz::withinHeapBudget (varn::fuzz::sampleInputBudget, [&]
    {
        juce::String error;
        bool exact = false;
        const auto sample = palix::smp::decodeSampleFromState (text, 0.0, "fuzzed", 0, &error, palix::smp::kSoundSampleBudget, &exact);
        VARN_FUZZ_CHECK ((sample == nullptr) != error.isEmpty(), "a sample with a reason, or neither: " + error);

        // (Two small samples at once stay within the heap the input may hold.)
        if (text.containsAnyOf (" \t\r\n") && (sample == nullptr || (juce::int64) sample->length * sample->channels <= (1 << 20)))
        {
            // Around the count and anywhere after its dot (inside the count it is damage).
            const juce::String space (" \t\r\n");
            const int dot = text.indexOfChar ('.');
            const auto packed = dot < 0 ? text
                                        : text.substring (0, dot).trimCharactersAtStart (space).trimCharactersAtEnd (space) + "."
                                              + text.substring (dot + 1).removeCharacters (space);
            juce::String packedError;
            const auto again = palix::smp::decodeSampleFromState (packed, 0.0, "fuzzed", 0, &packedError);
            VARN_FUZZ_CHECK ((again == nullptr) == (sample == nullptr) && packedError == error,
                             "white space changed the verdict: \"" + error + "\" against \"" + packedError + "\" without it");
            if (again != nullptr && sample != nullptr)
            {
                bool same = again->length == sample->length && again->channels == sample->channels;
                for (int c = 0; same && c < sample->channels; ++c)
                    same = std::memcmp (again->channelData (c), sample->channelData (c), sizeof (float) * sample->length) == 0;
                VARN_FUZZ_CHECK (same, "white space changed the restored sample");
            }
        }
        if (sample == nullptr)
            return;

        const auto problem = varn::fuzz::sampleProblem (*sample);
        VARN_FUZZ_CHECK (problem.isEmpty(), "the restored sample: " + problem);
        if (exact)
        {
            juce::MemoryBlock stream;
            VARN_FUZZ_CHECK (stream.fromBase64Encoding (text.removeCharacters (" \t\r\n")), "an exact text that does not decode");
            const auto* bytes = static_cast<const std::uint8_t*> (stream.getData());
            const auto whole = audiotest::decodeWithLinkedFlac (std::vector<std::uint8_t> (bytes, bytes + stream.getSize()),
                                                                (juce::int64) sample->length);
            VARN_FUZZ_CHECK (whole.length() <= (juce::int64) sample->length && whole.channels == sample->channels,
                             "a text taken as exact holds " + juce::String (whole.channels) + " x " + juce::String (whole.length())
                                 + " frames for a sample of " + juce::String (sample->channels) + " x "
                                 + juce::String ((juce::int64) sample->length));
        }
        if ((juce::int64) sample->length * sample->channels <= (1 << 20))
        {
            const auto embedded = varn::fuzz::embeddingProblem (*sample);
            VARN_FUZZ_CHECK (embedded.isEmpty(), "embedded again: " + embedded);
        }
    });
    return 0;
}

VARN_FUZZ_SEEDS (embedded_sample)
{
    // The streams the state writer embeds (24-bit FLAC), as bytes.
    std::vector<varn::fuzz::Seed> seeds;
    for (int channels : { 1, 2 })
    {
        auto s = std::make_shared<palix::smp::SampleData>();
        s->channels = channels;
        s->length = 500;
        s->sampleRate = 44100.0;
        s->audio = varn::fuzz::seedTone (channels, 500 + 2 * palix::smp::SampleData::guard);
        for (int c = 0; c < channels; ++c)
        {
            s->audio.clear (c, 0, palix::smp::SampleData::guard);
            s->audio.clear (c, 500 + palix::smp::SampleData::guard, palix::smp::SampleData::guard);
        }
        juce::MemoryBlock stream;
        if (stream.fromBase64Encoding (palix::smp::encodeSampleForState (*s)))
            seeds.push_back ({ "flac-" + juce::String (channels), stream });
    }
    return seeds;
}
