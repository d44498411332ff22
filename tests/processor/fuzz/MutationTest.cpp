/*
 * Feeds randomly damaged state chunks, patch files, audio files and MIDI to the plug-in's readers
 * and checks what each reader reports against what it did. The first three tests make valid seeds,
 * pass them through a Mutator and hand over the result; the MIDI test alters single bytes with a
 * random source of its own. The state and patch tests take a snapshot of the state document before
 * each input, and a refused input must leave it identical. The random sources start from fixed
 * numbers, but they and the processors carry on from round to round, so repeating a failing round
 * means running those before it too.
 */
#include "processor/PluginProcessor.h"
#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/SampleStore.h"
#include "engine/voice/WavetableFile.h"
#include "state/PatchFile.h"
#include "state/StateChunk.h"
#include "support/AllocCounter.h"
#include "support/Sanitizers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

// Every input surface, fed the plug-in's own output mutated (bytes flipped, inserted and cut,
// truncated, numbers made huge or negative, nesting made deep): each input is refused or
// accepted cleanly, never crashes, hangs or throws, and what is refused changes nothing. The
// ordinary run makes a bounded number of rounds; the sanitizer builds (and VARN_FUZZ_ROUNDS)
// make many more.
namespace
{
// Gives the number of rounds for a loop. The environment variable is the count itself, not a
// factor: with 500, loops that ordinarily make 60 or 300 rounds both make 500. Text that is not a
// number reads as 0 and is raised to 1.
int rounds (int ordinary)
{
    if (const char* r = std::getenv ("VARN_FUZZ_ROUNDS"))
        return std::max (1, std::atoi (r));
#if VARN_SANITIZED_BUILD
    // An ordinary 60 rounds become 600 here.
    return ordinary * 10;
#else
    return ordinary;
#endif
}

// The mutations, each a function of the bytes and the random source.
class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : random (seed) {}

    // Applies one to four random steps in a row, each working on the result of the one before. The
    // seed is left unchanged, and the result may be empty.
    juce::MemoryBlock mutate (const juce::MemoryBlock& seedBytes)
    {
        // The length is passed explicitly because the seeds are binary and may contain zero bytes.
        std::string s (static_cast<const char*> (seedBytes.getData()), seedBytes.getSize());
        const int steps = 1 + random.nextInt (4);
        for (int i = 0; i < steps; ++i)
            step (s);
        return juce::MemoryBlock (s.data(), s.size());
    }

    juce::Random random;

private:
    // A random index inside the string, or 0 when it is empty. Inserting and resizing accept 0 on
    // an empty string but indexing does not, hence the empty checks in the cases that index.
    size_t at (const std::string& s) { return s.empty() ? 0 : (size_t) random.nextInt ((int) s.size()); }

    void step (std::string& s)
    {
        switch (random.nextInt (9))
        {
            case 0: // flip bits
                if (! s.empty())
                    s[at (s)] ^= (char) (1 << random.nextInt (8));
                break;
            case 1: // a random byte
                if (! s.empty())
                    s[at (s)] = (char) random.nextInt (256);
                break;
            case 2: // insert bytes
                // Inserts a single random value repeated one to eight times.
                s.insert (at (s), (size_t) (1 + random.nextInt (8)), (char) random.nextInt (256));
                break;
            case 3: // cut a run
                if (! s.empty())
                {
                    const auto a = at (s);
                    // The run is 0 to 63 bytes long, and erase stops at the end of the string by
                    // itself.
                    s.erase (a, (size_t) random.nextInt (64));
                }
                break;
            case 4: // truncate
                // The new length is below the old one, so at least one byte goes unless the string
                // was already empty.
                s.resize (at (s));
                break;
            case 5: // a number made huge, negative or endless
            {
                // Searches from a random place to the end without wrapping round; when no digit
                // follows, this step changes nothing.
                const auto a = s.find_first_of ("0123456789", at (s));
                if (a != std::string::npos)
                {
                    static const char* const numbers[] = { "99999999999", "-1", "2147483647", "1e9999999999", "nan", "-0", "4294967295" };
                    auto b = s.find_first_not_of ("0123456789", a);
                    // Replaces the digits from the found position on. If the search starts at the
                    // third digit of "48000", the result is "48" followed by the new text, for
                    // example "48-1".
                    s.replace (a, (b == std::string::npos ? s.size() : b) - a, numbers[random.nextInt (7)]);
                }
                break;
            }
            case 6: // a slice repeated
                if (s.size() > 4)
                {
                    const auto a = at (s);
                    // Keeps the slice inside the string; it may be empty and is at most 255 bytes.
                    const auto n = std::min<size_t> ((size_t) random.nextInt (256), s.size() - a);
                    // Copied out before the insertion, which puts it in front of itself: "abcdef"
                    // with the slice "bc" becomes "abcbcdef".
                    const auto slice = s.substr (a, n);
                    s.insert (a, slice);
                }
                break;
            case 7: // deep nesting
            {
                // Between 16 and 131072 levels, in powers of two.
                const int depth = 1 << (4 + random.nextInt (14));
                const bool json = random.nextBool();
                std::string open, close;
                for (int i = 0; i < depth; ++i)
                {
                    open += json ? "[" : "<a>";
                    close += json ? "]" : "</a>";
                }
                // As many closers as openers, so a parser that accepts the opening part has to go
                // the full depth and back.
                s.insert (at (s), open + close);
                break;
            }
            default: // markup the parsers know
            {
                static const char* const bits[] = { "<?pi?>", "<!DOCTYPE x [<!ENTITY e \"e\">]>", "&e;", "\"", "'", "<", ">",
                                                    "-]", "\\u0000", "\xe0\x80\xbc", "]]>", "<![CDATA[", "/>", "=" };
                // The 14 is the number of entries in the list above and must change with it, as
                // must the 7 for the numbers in case 5.
                s.insert (at (s), bits[random.nextInt (14)]);
                break;
            }
        }
    }
};

// The snapshot used to tell whether an input changed the processor: equal blocks mean equal state
// documents.
juce::MemoryBlock patchDocument (PALIXAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.writeState (mb, false);
    return mb;
}

juce::AudioBuffer<float> tone (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    // A sine that decays to about 0.05 after 3000 frames. Each channel starts 7 frames further
    // along, so the channels differ.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, std::pow (0.999f, (float) i) * std::sin (0.03f * (float) (i + 7 * c)));
    return b;
}

// Encodes a short tone in the given format. A format that cannot write this combination gives an
// empty block, which the caller checks for.
juce::MemoryBlock encodeAudio (juce::AudioFormat& format, int channels, int bits)
{
    juce::MemoryBlock bytes;
    {
        // A raw pointer because ownership depends on the outcome: a writer that was created owns
        // and deletes the stream, while after a failure it is still ours to delete.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 48000.0, (unsigned) channels, bits, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        auto audio = tone (channels, 3000);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // The writer and its stream ended with the scope above, so the finished header and the last
    // data are in the block by now.
    return bytes;
}

bool rendersFinite (PALIXAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // The note starts at the first sample, so the check covers a playing voice and not just
    // silence.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// A processor with something in every section, as a seed.
void fillSound (PALIXAudioProcessor& p)
{
    p.setParameterPlain ("fx.0.type", 2.0f);
    p.setParameterPlain ("fx.1.type", 16.0f);
    p.setParameterPlain ("op.A.coarse", 7.0f);
    p.setMacroName (0, "Bright");
    p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, 0.5f, 1.0f, 0.2f, 0.0f }, true);
    p.setRouteNodes (varn::RouteLayout {});
    auto sample = std::make_shared<palix::smp::SampleData>();
    sample->channels = 1;
    sample->length = 2000;
    sample->sampleRate = 48000.0;
    // The audio sits between two runs of guard frames, so the buffer is longer than the sample by
    // twice the guard and frame 0 is stored at index guard.
    sample->audio.setSize (1, 2000 + 2 * palix::smp::SampleData::guard);
    // setSize does not clear by default; without this the guard frames would hold undefined
    // values.
    sample->audio.clear();
    for (int i = 0; i < 2000; ++i)
        sample->audio.setSample (0, palix::smp::SampleData::guard + i, std::sin (0.02f * (float) i));
    p.setOperatorSample (1, { "/nowhere/embedded.wav", {}, 0, true }, sample);
}

//==============================================================================
TEST (Mutation, StateChunks)
{
    PALIXAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    fillSound (p);
    juce::MemoryBlock seed;
    p.getStateInformation (seed);
    // A restore may bring the sound into a slightly different form, so the baseline is taken after
    // one; the comparison at the end is then between two restored states.
    p.setStateInformation (seed.getData(), (int) seed.getSize()); // the sound as a restore gives it
    const auto baseline = patchDocument (p);
    ASSERT_TRUE (PALIXAudioProcessor::isOwnStateChunk (seed.getData(), (int) seed.getSize()));

    Mutator m (0x5eed01);
    const int n = rounds (60);
    for (int round = 0; round < n; ++round)
    {
        // The mutation starts from the full seed each round, so damage does not build up in the
        // input, though the processor does keep what it accepted.
        const auto input = m.mutate (seed);
        const auto before = patchDocument (p);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_NO_THROW (p.setStateInformation (input.getData(), (int) input.getSize())) << round;
        // Catches an input that takes far too long but still returns.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0) << round;
        // Reads the chunk separately to decide whether it had to be refused: no XML at all, or a
        // root tag other than the two accepted ones. The verdict therefore does not rest on the
        // processor's own report.
        const auto read = palix::readStateChunk (input.getData(), input.getSize());
        const bool refused = read.xml == nullptr || (read.xml->getTagName() != "PALIXState" && read.xml->getTagName() != "PALIX");
        if (refused)
        {
            EXPECT_EQ (patchDocument (p), before) << round << ": " << p.getLastStateRejection();
        }
        if (round % 8 == 0)
        {
            // Rendering runs in every eighth round, to show that the state reached so far still
            // gives finite audio.
            ASSERT_TRUE (rendersFinite (p)) << round;
        }

        // Back to the seed now and then, so mutations keep landing on a full sound.
        if (round % 4 == 3)
            p.setStateInformation (seed.getData(), (int) seed.getSize());
    }
    // Accepted mutations may have changed the sound, so the seed is restored once more; the result
    // must match the baseline, which shows that they left nothing a restore does not replace.
    p.setStateInformation (seed.getData(), (int) seed.getSize());
    const auto last = patchDocument (p);
    EXPECT_EQ (last, baseline);
}

TEST (Mutation, PatchFiles)
{
    // The random name keeps runs at the same time from sharing a folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-fuzz-" + juce::Uuid().toString());
    folder.createDirectory();
    PALIXAudioProcessor p;
    fillSound (p);
    const auto v2 = folder.getChildFile ("Seed.varn");
    ASSERT_TRUE (p.savePatch ("Seed", "Fuzz", { "a", "b" }, "User", v2));

    // The same sound in the older form: the state document as XML text.
    auto xml = palix::readStateChunk (patchDocument (p).getData(), patchDocument (p).getSize()).xml;
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership of the object, so it is not deleted by hand.
    juce::var root (object);
    object->setProperty ("name", "Old");
    object->setProperty ("state", xml->toString (juce::XmlElement::TextFormat().singleLine()));
    const auto v1 = folder.getChildFile ("Old.varn");
    ASSERT_TRUE (v1.replaceWithText (juce::JSON::toString (root)));

    juce::MemoryBlock seeds[2];
    ASSERT_TRUE (v2.loadFileAsData (seeds[0]));
    ASSERT_TRUE (v1.loadFileAsData (seeds[1]));
    // The older form must load undamaged first. If it did not, its mutations would be refused for
    // a reason that has nothing to do with the mutation.
    ASSERT_FALSE (p.loadPresetFile (v1, {}).isVoid());

    Mutator m (0x5eed02);
    const auto file = folder.getChildFile ("Mutated.varn");
    const int n = rounds (60);
    for (int round = 0; round < n; ++round)
    {
        // Even rounds mutate the current form and odd rounds the older one.
        const auto input = m.mutate (seeds[round % 2]);
        file.replaceWithData (input.getData(), input.getSize());
        // Taken anew each round, because a mutation that loads successfully changes the sound and
        // this test does not go back to the seed.
        const auto before = patchDocument (p);
        juce::var loaded;
        EXPECT_NO_THROW (loaded = p.loadPresetFile (file, {})) << round;
        if (loaded.isVoid())
        {
            EXPECT_EQ (patchDocument (p), before) << round << ": " << p.getLastPatchReport();
        }
        // Runs for refused files as well: reading a patch's information must not throw on them
        // either.
        EXPECT_NO_THROW (p.readPatchInfo (file)) << round;
        if (round % 8 == 0)
        {
            ASSERT_TRUE (rendersFinite (p)) << round;
        }
    }
    folder.deleteRecursively();
}

TEST (Mutation, WavetableSampleAndImpulseResponseFiles)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-fuzz-" + juce::Uuid().toString());
    folder.createDirectory();

    std::vector<float> frames (4 * 2048);
    // Four frames of 2048 samples, each with a higher frequency factor (1 to 4), so the frames
    // differ from one another.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = std::sin (0.003f * (float) i * (float) (1 + i / 2048));
    const auto wavetable = varn::wtio::writeWavetableWav (frames);
    ASSERT_FALSE (wavetable.isEmpty());

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    // These seeds are taken in turn by round number, so each of the five gets an equal share of
    // the rounds, give or take one.
    const juce::MemoryBlock audioSeeds[] = { encodeAudio (wav, 2, 24), encodeAudio (wav, 1, 32), encodeAudio (aiff, 2, 16),
                                             encodeAudio (flac, 2, 16), wavetable };
    for (const auto& s : audioSeeds)
        ASSERT_FALSE (s.isEmpty());

    Mutator m (0x5eed03);
    // The name ends in .wav whatever the file holds, so for the AIFF and FLAC seeds the name and
    // the contents disagree.
    const auto file = folder.getChildFile ("mutated.wav");
    const int n = rounds (300);
    for (int round = 0; round < n; ++round)
    {
        const auto input = m.mutate (audioSeeds[(size_t) round % std::size (audioSeeds)]);
        file.replaceWithData (input.getData(), input.getSize());

        const auto table = varn::wtio::parseWav (input.getData(), input.getSize(), "fuzz");
        // Either there is an error, or the sample count fits the frames exactly: four frames of
        // 2048 need 8192 samples.
        EXPECT_TRUE (table.error.isNotEmpty() || (table.frameCount > 0 && table.samples.size() == (size_t) table.frameCount * (size_t) table.frameSize)) << round;
        for (float x : table.samples)
            ASSERT_TRUE (std::isfinite (x)) << round;

        juce::String error;
        const auto sample = palix::smp::loadSampleFile (file, &error);
        // Exactly one of the two must be there, a sample or an error text. A failure without a
        // message breaks this, and so does a sample that comes with one.
        EXPECT_TRUE ((sample == nullptr) != error.isEmpty()) << round << ": " << error;
        if (sample != nullptr)
        {
            for (int i = 0; i < (int) sample->length; ++i)
                ASSERT_TRUE (std::isfinite (sample->channelData (0)[i])) << round;
        }

        const auto ir = palix::readImpulseResponseFile (file);
        // A result counts as ok exactly when it holds audio, so an empty response must report an
        // error.
        EXPECT_TRUE (ir.ok() == (ir.buffer.getNumSamples() > 0)) << round << ": " << ir.error;
    }

    // The embedded form of a sample inside a state, mutated as text.
    auto s = std::make_shared<palix::smp::SampleData>();
    s->channels = 2;
    s->length = 3000;
    s->sampleRate = 48000.0;
    // The guard frames at both ends are filled as well, since the tone covers the whole buffer.
    s->audio = tone (2, 3000 + 2 * palix::smp::SampleData::guard);
    const auto text = palix::smp::encodeSampleForState (*s);
    ASSERT_TRUE (text.isNotEmpty());
    const juce::MemoryBlock textSeed (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The same Mutator goes on from the loop above, so a different number of rounds there also
    // changes the mutations made here.
    for (int round = 0; round < rounds (60); ++round)
    {
        const auto input = m.mutate (textSeed);
        juce::String error;
        const auto decoded = palix::smp::decodeSampleFromState (
            juce::String::fromUTF8 (static_cast<const char*> (input.getData()), (int) input.getSize()), 0.0, "fuzz", 0, &error);
        // The same rule as for sample files: a decoded sample or an error, not both and not
        // neither.
        EXPECT_TRUE ((decoded == nullptr) != error.isEmpty()) << round;
    }
    folder.deleteRecursively();
}

TEST (Mutation, Midi)
{
    PALIXAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    fillSound (p);

    // A seed the plug-in's own note chain could have made: notes, controllers, bend, pressure.
    std::vector<std::array<juce::uint8, 3>> seed;
    // Each pass adds a note on, a controller, a pitch bend and a note off, 96 messages in all.
    // Notes run from 36 to 59 and velocities from 20 to 112; all channels occur, with the bends on
    // the first.
    for (int i = 0; i < 24; ++i)
    {
        seed.push_back ({ (juce::uint8) (0x90 | (i % 16)), (juce::uint8) (36 + i), (juce::uint8) (20 + 4 * i) });
        seed.push_back ({ (juce::uint8) (0xB0 | (i % 16)), (juce::uint8) (i * 5), (juce::uint8) (i * 3) });
        seed.push_back ({ 0xE0, (juce::uint8) (i * 5), (juce::uint8) (i * 4) });
        seed.push_back ({ (juce::uint8) (0x80 | (i % 16)), (juce::uint8) (36 + i), 0 });
    }

    juce::Random random (0x5eed04);
    juce::AudioBuffer<float> buffer (2, 512);
    const int n = rounds (200);
    for (int round = 0; round < n; ++round)
    {
        juce::MidiBuffer midi;
        for (const auto& e : seed)
        {
            auto bytes = e;
            // About one message in four gets one byte replaced by any value, so a status byte may
            // turn into data and a data byte may exceed 127.
            if (random.nextInt (4) == 0)
                bytes[(size_t) random.nextInt (3)] = (juce::uint8) random.nextInt (256);
            // One to three bytes are handed over, so even an unaltered message may be cut short.
            const int size = 1 + random.nextInt (3);
            // Positions are random, so a note off can land before its note on.
            midi.addEvent (bytes.data(), size, random.nextInt (512));
        }
        buffer.clear();
        // Opened after the MIDI buffer has been filled, so that the allocations made for the input
        // are not counted.
        varn::test::AllocationScope scope;
        EXPECT_NO_THROW (p.processBlock (buffer, midi)) << round;
        // The first block is exempt from the count; from the second on, processBlock must not
        // allocate, whatever the MIDI holds.
        if (round > 0)
        {
            EXPECT_EQ (scope.count(), 0u) << round;
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << round;
    }
}
} // namespace
