// Operator samples and user wavetables in the state document: what is written, the round
// trip through another instance, and documents whose embedded data is damaged.
#include "../MediaFixtures.h"
#include "audiofiles/CraftedAudio.h"
#include "../state/StateTestUtil.h"
#include "processor/ModelFiles.h"

#include <cstring>
#include <map>
#include <string>

using namespace statetest;

namespace
{
using Ref = PALIXAudioProcessor::OperatorSampleRef;

// Writes a 16-bit WAV: a ramp on the left, its negative on the right when stereo.
bool writeWav (const juce::File& file, int frames, int channels, double rate)
{
    return mediatest::writeRampWav (file, frames, channels, rate, 0.5f, 200);
}

std::shared_ptr<varn::wttab::WtUser> userTable (int frames, const juce::String& name)
{
    auto t = mediatest::sineUserTable (frames, name);
    // The extremes of the 16-bit form.
    t->frames[0] = 1.0f;
    t->frames[1] = -1.0f;
    return t;
}

// The scratch user folder tree with an embedded and a linked sample in Samples.
class StateMedia : public mediatest::UserFolders
{
protected:
    StateMedia() : UserFolders ("varn-statemedia-") {}

    void SetUp() override
    {
        UserFolders::SetUp();
        if (HasFatalFailure())
            return;

        embedded = samples.getChildFile ("drums/kick.wav");
        linked = samples.getChildFile ("pad.wav");
        ASSERT_TRUE (writeWav (embedded, 3000, 2, 44100.0));
        ASSERT_TRUE (writeWav (linked, 1500, 1, 48000.0));
    }

    // Operator B plays an embedded sample, C a linked one, A and D user wavetables.
    void fillMedia (PALIXAudioProcessor& p)
    {
        ASSERT_TRUE (p.loadOperatorSampleFile (1, embedded).isEmpty());
        auto ref = p.getOperatorSampleRef (1);
        ref.embed = true;
        p.setOperatorSample (1, ref, p.getOperatorSample (1));
        ASSERT_TRUE (p.loadOperatorSampleFile (2, linked).isEmpty());
        p.setOperatorWavetable (0, userTable (1, "ONE"));
        p.setOperatorWavetable (3, userTable (3, "THREE"));
    }

    juce::File embedded, linked;
};

const juce::XmlElement* entryFor (const juce::XmlElement& root, const char* section, int op)
{
    if (auto* s = root.getChildByName (section))
        for (auto* e : s->getChildIterator())
            if (e->getIntAttribute ("op", -1) == op)
                return e;
    return nullptr;
}

bool restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk, bool isPatch = false)
{
    return p.restoreState (chunk.getData(), (int) chunk.getSize(), isPatch);
}
} // namespace

//==============================================================================
TEST_F (StateMedia, DocumentCarriesTheReferencesTheEmbeddedSampleAndTheTables)
{
    PALIXAudioProcessor p;
    fillMedia (p);
    // A sample outside the samples folder, loaded without a relative path.
    const auto outside = root.getChildFile ("outside.wav");
    ASSERT_TRUE (writeWav (outside, 100, 1, 44100.0));
    ASSERT_TRUE (p.loadOperatorSampleFile (3, outside).isEmpty());

    const auto xml = parse (save (p, false));
    ASSERT_NE (xml, nullptr);

    const auto* b = entryFor (*xml, "OpSamples", 1);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (attributeNames (*b), (std::vector<juce::String> { "op", "path", "rel", "size", "embed", "rate", "flac" }));
    EXPECT_EQ (b->getStringAttribute ("path"), embedded.getFullPathName());
    EXPECT_EQ (b->getStringAttribute ("rel"), "drums/kick.wav");
    EXPECT_EQ (b->getStringAttribute ("size"), juce::String (embedded.getSize()));
    EXPECT_EQ (b->getDoubleAttribute ("rate"), 44100.0);

    const auto* c = entryFor (*xml, "OpSamples", 2);
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (attributeNames (*c), (std::vector<juce::String> { "op", "path", "rel", "size" }));

    const auto* d = entryFor (*xml, "OpSamples", 3);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (attributeNames (*d), (std::vector<juce::String> { "op", "path", "size" }));
    EXPECT_EQ (entryFor (*xml, "OpSamples", 0), nullptr);

    const auto* w = entryFor (*xml, "OpWavetables", 3);
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (attributeNames (*w), (std::vector<juce::String> { "op", "name", "nf", "data" }));
    EXPECT_EQ (w->getStringAttribute ("name"), "THREE");
    EXPECT_EQ (w->getIntAttribute ("nf"), 3);

    // Standard Base64 of 16-bit little-endian values: +1 is 32767 (ff 7f), -1 is -32767 (01 80).
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, w->getStringAttribute ("data")));
    ASSERT_EQ (bytes.getDataSize(), (size_t) 3 * 1024);
    const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (raw[0], 0xff);
    EXPECT_EQ (raw[1], 0x7f);
    EXPECT_EQ (raw[2], 0x01);
    EXPECT_EQ (raw[3], 0x80);
    EXPECT_NE (entryFor (*xml, "OpWavetables", 0), nullptr);
    EXPECT_EQ (entryFor (*xml, "OpWavetables", 1), nullptr);
}

TEST_F (StateMedia, RoundTripThroughAnotherInstanceIsByteIdentical)
{
    PALIXAudioProcessor source;
    fillMedia (source);

    for (const bool host : { true, false })
    {
        SCOPED_TRACE (host ? "host document" : "patch document");
        const auto first = save (source, host);

        PALIXAudioProcessor copy;
        ASSERT_TRUE (restore (copy, first, ! host)) << copy.getLastStateRejection();
        EXPECT_EQ (save (copy, host), first);

        // The embedded sample came from the document, not from the file: the same audio.
        const auto original = source.getOperatorSample (1);
        const auto restored = copy.getOperatorSample (1);
        ASSERT_NE (restored, nullptr);
        ASSERT_NE (restored, original);
        EXPECT_EQ (restored->length, original->length);
        EXPECT_EQ (restored->channels, 2);
        EXPECT_EQ (restored->sampleRate, 44100.0);
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < original->length; i += 37)
                ASSERT_EQ (restored->channelData (ch)[i], original->channelData (ch)[i]) << ch << " " << i;

        EXPECT_EQ (copy.getOperatorSampleRef (2).path, linked.getFullPathName());
        ASSERT_NE (copy.getOperatorSample (2), nullptr);
        EXPECT_EQ (copy.getOperatorSample (2)->length, 1500u);

        const auto table = copy.getOperatorWavetable (3);
        ASSERT_NE (table, nullptr);
        EXPECT_EQ (table->name, "THREE");
        EXPECT_EQ (table->frameCount, 3);
        EXPECT_EQ (table->frames[0], 1.0f);
        EXPECT_EQ (table->frames[1], -1.0f);
        EXPECT_NEAR (table->frames[700], source.getOperatorWavetable (3)->frames[700], 1.0f / 32767.0f);
        EXPECT_EQ (copy.getOperatorWavetable (1), nullptr);
    }
}

// A restored sample keeps the text it was decoded from while it plays: the next save, the
// snapshot a whole-sound step or the next host restore takes of the sound, and a restore into the
// instance that plays it, never encode it again. Texts this system would write otherwise (16-bit
// streams) show it: each gives them back as they came, for two operators at once while the other
// two play nothing.
TEST_F (StateMedia, ARestoredSampleKeepsTheTextItCameFrom)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    source.setOperatorWavetable (0, nullptr);
    source.setOperatorWavetable (3, nullptr);
    auto xml = parse (save (source, true));
    ASSERT_NE (xml, nullptr);
    juce::FlacAudioFormat flac;
    std::map<int, juce::String> texts;
    for (const int op : { 1, 2 })
    {
        const auto stream = audiotest::encode (flac, audiotest::tone (2, 3000 + op), 44100.0, 16);
        ASSERT_FALSE (stream.empty());
        texts[op] = juce::MemoryBlock (stream.data(), stream.size()).toBase64Encoding();
    }
    ASSERT_NE (texts[1], source.embeddedSampleText (*source.getOperatorSample (1)));
    for (auto* entry : xml->getChildByName ("OpSamples")->getChildIterator())
    {
        const int op = entry->getIntAttribute ("op");
        entry->setAttribute ("embed", 1);
        entry->setAttribute ("rate", 44100.0);
        entry->setAttribute ("flac", texts[op]);
    }
    const auto project = chunkOf (*xml);

    const auto textsIn = [] (const juce::MemoryBlock& chunk)
    {
        std::map<int, juce::String> found;
        if (const auto doc = parse (chunk))
            for (const int op : { 1, 2 })
                if (const auto* entry = entryFor (*doc, "OpSamples", op))
                    found[op] = entry->getStringAttribute ("flac");
        return found;
    };

    PALIXAudioProcessor p;
    for (int restoreNo = 1; restoreNo <= 2; ++restoreNo)
    {
        SCOPED_TRACE (restoreNo);
        p.setStateInformation (project.getData(), (int) project.getSize());
        ASSERT_NE (p.getOperatorSample (2), nullptr);
        EXPECT_EQ (p.getOperatorSample (2)->length, 3002u);
        EXPECT_EQ (p.getOperatorSample (0), nullptr);
        EXPECT_TRUE (textsIn (save (p, true)) == texts);
        EXPECT_TRUE (textsIn (save (p, false)) == texts);
        EXPECT_TRUE (textsIn (p.capturePatchSnapshot().state) == texts);
    }

    // A new sample for the operator is encoded as this system writes it.
    ASSERT_TRUE (p.loadOperatorSampleFile (1, embedded).isEmpty());
    ASSERT_TRUE (p.setOperatorSampleEmbeddedWithUndo (1, true));
    const auto now = textsIn (save (p, false));
    EXPECT_EQ (now.at (1), source.embeddedSampleText (*source.getOperatorSample (1)));
    EXPECT_EQ (now.at (2), texts[2]);
}

// A restored text that holds more than the sample plays (more than the minute and the frame a
// restore keeps, more than two channels), or that is not the sample it plays (zero bytes after its
// last frame, a stream information that states more samples than its frames hold, an MD5
// signature of other samples), is not kept for later saves: they embed the sample as it plays,
// which restores as the same sample and is kept from then on. A text of the minute and the frame,
// or of two channels, is kept as it came (16-bit streams, which this system would write
// otherwise).
TEST_F (StateMedia, ARestoredTextThatHoldsMoreThanItsSampleIsSavedAsTheSampleItHolds)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    const auto document = parse (save (source, true));
    ASSERT_NE (document, nullptr);

    constexpr int rate = 8000, minuteAndAFrame = rate * 60 + 1;
    enum class Change { none, zerosAfter, statesMore, otherSignature };
    struct Case
    {
        const char* what;
        int channels, frames, bits;
        bool kept;
        Change change = Change::none;
    };
    const Case cases[] = {
        { "90 s", 1, rate * 90, 24, false },
        { "a minute and two frames", 1, minuteAndAFrame + 1, 24, false },
        { "six channels", 6, rate * 2, 24, false },
        { "a minute and a frame", 1, minuteAndAFrame, 16, true },
        { "two channels", 2, rate * 2, 16, true },
        { "zero bytes after the last frame", 2, rate * 2, 16, false, Change::zerosAfter },
        { "states more samples than its frames hold", 2, rate * 2, 16, false, Change::statesMore },
        { "the MD5 signature of other samples", 2, rate * 2, 16, false, Change::otherSignature },
    };
    juce::FlacAudioFormat flac;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto stream = audiotest::encode (flac, audiotest::tone (c.channels, c.frames), rate, c.bits);
        ASSERT_FALSE (stream.empty());
        // The stream information follows "fLaC" and its block header: the sample count ends the
        // 8 bytes at 18, the MD5 signature takes the 16 after them.
        ASSERT_EQ (std::memcmp (stream.data(), "fLaC", 4), 0);
        if (c.change == Change::zerosAfter)
            stream.insert (stream.end(), 64, 0);
        if (c.change == Change::statesMore)
            stream[25] = (uint8_t) (stream[25] + 100);
        if (c.change == Change::otherSignature)
            stream[30] ^= 0x5a;
        const auto text = juce::MemoryBlock (stream.data(), stream.size()).toBase64Encoding();
        auto xml = std::make_unique<juce::XmlElement> (*document);
        auto* entry = const_cast<juce::XmlElement*> (entryFor (*xml, "OpSamples", 1));
        ASSERT_NE (entry, nullptr);
        entry->setAttribute ("rate", (double) rate);
        entry->setAttribute ("flac", text);

        PALIXAudioProcessor p;
        ASSERT_TRUE (restore (p, chunkOf (*xml))) << p.getLastStateRejection();
        const auto held = p.getOperatorSample (1);
        ASSERT_NE (held, nullptr);
        EXPECT_EQ ((int) held->length, std::min (c.frames, minuteAndAFrame));
        EXPECT_EQ (held->channels, std::min (c.channels, 2));

        const auto savedText = [] (PALIXAudioProcessor& q)
        {
            const auto saved = parse (save (q, false));
            const auto* e = saved != nullptr ? entryFor (*saved, "OpSamples", 1) : nullptr;
            return e != nullptr ? e->getStringAttribute ("flac") : juce::String();
        };
        const auto saved = savedText (p);
        if (c.kept)
        {
            EXPECT_EQ (saved, text);
            continue;
        }
        EXPECT_EQ (saved, palix::smp::encodeSampleForState (*held));
        if (c.frames > minuteAndAFrame + 1)
        {
            EXPECT_LT (saved.length(), text.length() * 3 / 4);
        }

        // The text saved restores as the sample, and is kept from then on.
        auto again = std::make_unique<juce::XmlElement> (*document);
        const_cast<juce::XmlElement*> (entryFor (*again, "OpSamples", 1))->setAttribute ("flac", saved);
        const_cast<juce::XmlElement*> (entryFor (*again, "OpSamples", 1))->setAttribute ("rate", (double) rate);
        PALIXAudioProcessor q;
        ASSERT_TRUE (restore (q, chunkOf (*again))) << q.getLastStateRejection();
        const auto back = q.getOperatorSample (1);
        ASSERT_NE (back, nullptr);
        ASSERT_EQ (back->length, held->length);
        ASSERT_EQ (back->channels, held->channels);
        for (int ch = 0; ch < held->channels; ++ch)
            EXPECT_EQ (std::memcmp (back->channelData (ch), held->channelData (ch), sizeof (float) * held->length), 0) << ch;
        EXPECT_EQ (savedText (q), saved);
    }
}

// A document written by another XML library breaks an embedded sample's text into lines of 76
// characters, each line end a character reference in the attribute ("&#13;&#10;" or "&#10;"):
// 20 s of stereo at 48 kHz holds about 120,000 of them. The sound it restores is the one its
// text on one line restores.
TEST_F (StateMedia, AnEmbeddedTextInLinesRestoresTheSampleOfItsOneLineForm)
{
    auto sample = std::make_shared<palix::smp::SampleData>();
    sample->channels = 2;
    sample->sampleRate = 48000.0;
    sample->length = 48000 * 20;
    sample->audio.setSize (2, (int) sample->length + 2 * palix::smp::SampleData::guard);
    sample->audio.clear();
    juce::Random random (1847);
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < sample->length; ++i)
            sample->audio.setSample (c, (int) i + palix::smp::SampleData::guard, 0.003f * (random.nextFloat() - 0.5f));

    PALIXAudioProcessor source;
    Ref ref;
    ref.path = samples.getChildFile ("gone/quiet.wav").getFullPathName();
    ref.embed = true;
    source.setOperatorSample (1, ref, sample);
    const auto oneLine = save (source, true);
    auto xml = parse (oneLine);
    ASSERT_NE (xml, nullptr);
    juce::XmlElement* entry = nullptr;
    for (auto* e : xml->getChildByName ("OpSamples")->getChildIterator())
        if (e->getIntAttribute ("op") == 1)
            entry = e;
    ASSERT_NE (entry, nullptr);
    const auto text = entry->getStringAttribute ("flac").toStdString();
    const auto dot = text.find ('.');
    ASSERT_NE (dot, std::string::npos);

    PALIXAudioProcessor plain;
    plain.setStateInformation (oneLine.getData(), (int) oneLine.getSize());
    const auto expected = plain.getOperatorSample (1);
    ASSERT_NE (expected, nullptr);
    ASSERT_EQ (expected->length, sample->length);

    for (const char* lineEnd : { "\r\n", "\n" })
    {
        SCOPED_TRACE (lineEnd[0] == '\r' ? "CR LF" : "LF");
        // The text is ASCII: its lines are cut in its bytes.
        std::string wrapped = text.substr (0, dot + 1);
        for (size_t i = dot + 1; i < text.size(); i += 76)
            wrapped.append (text, i, 76).append (lineEnd);
        entry->setAttribute ("flac", juce::String (wrapped));
        const auto inLines = chunkOf (*xml);
        const auto document = juce::String::fromUTF8 (static_cast<const char*> (inLines.getData()) + 8, (int) inLines.getSize() - 9);
        ASSERT_GT (document.length(), 100000);
        EXPECT_GT (document.indexOf (lineEnd[0] == '\r' ? "&#13;&#10;" : "&#10;"), 0);

        PALIXAudioProcessor p;
        p.setStateInformation (inLines.getData(), (int) inLines.getSize());
        const auto restored = p.getOperatorSample (1);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->channels, expected->channels);
        EXPECT_EQ (restored->sampleRate, expected->sampleRate);
        ASSERT_EQ (restored->length, expected->length);
        bool same = true;
        for (int c = 0; c < 2 && same; ++c)
            same = std::memcmp (restored->audio.getReadPointer (c), expected->audio.getReadPointer (c),
                                sizeof (float) * (size_t) expected->audio.getNumSamples()) == 0;
        EXPECT_TRUE (same) << "the lines restore other audio than the one line";
    }
}

TEST_F (StateMedia, EmbeddedSamplePlaysWhenItsFileIsGone)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    const auto document = save (source);
    ASSERT_TRUE (embedded.deleteFile());
    ASSERT_TRUE (linked.deleteFile());

    PALIXAudioProcessor copy;
    ASSERT_TRUE (restore (copy, document));

    // The embedded one plays from the document and keeps its reference.
    ASSERT_NE (copy.getOperatorSample (1), nullptr);
    EXPECT_FALSE (copy.isOperatorSampleMissing (1));
    EXPECT_EQ (copy.getOperatorSampleRef (1).path, embedded.getFullPathName());
    EXPECT_EQ (copy.getOperatorSampleRef (1).rel, "drums/kick.wav");
    EXPECT_TRUE (copy.getOperatorSampleRef (1).embed);

    // The linked one is a missing reference, kept for the next save.
    EXPECT_EQ (copy.getOperatorSample (2), nullptr);
    EXPECT_TRUE (copy.isOperatorSampleMissing (2));

    EXPECT_EQ (save (copy), document);
}

TEST_F (StateMedia, DocumentWithoutTheSectionsClearsEveryOperator)
{
    const auto clearedIn = [] (PALIXAudioProcessor& p)
    {
        for (int op = 0; op < 4; ++op)
        {
            if (p.getOperatorSampleRef (op) != Ref {} || p.getOperatorSample (op) != nullptr
                || p.getOperatorWavetable (op) != nullptr)
                return false;
        }
        return true;
    };

    juce::MemoryBlock bare;
    palix::writeStateChunk (juce::XmlElement ("PALIX"), bare);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "document without sections", chunkOf (juce::XmlElement ("PALIXState")) },
        { "bare parameter tree", bare },
    };

    for (const auto& [what, chunk] : cases)
    {
        SCOPED_TRACE (what);
        PALIXAudioProcessor p;
        fillMedia (p);
        ASSERT_FALSE (clearedIn (p));
        ASSERT_TRUE (restore (p, chunk, true));
        EXPECT_TRUE (clearedIn (p));
    }
}

TEST_F (StateMedia, LaterEntryForAnOperatorReplacesTheEarlierOne)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    auto xml = parse (save (source));
    ASSERT_NE (xml, nullptr);

    // A second "W" for operator D, holding operator A's one-frame table.
    auto* tables = xml->getChildByName ("OpWavetables");
    auto* later = new juce::XmlElement (*entryFor (*xml, "OpWavetables", 0));
    later->setAttribute ("op", 3);
    later->setAttribute ("name", "LATER");
    tables->addChildElement (later);

    PALIXAudioProcessor p;
    ASSERT_TRUE (restore (p, chunkOf (*xml)));
    ASSERT_NE (p.getOperatorWavetable (3), nullptr);
    EXPECT_EQ (p.getOperatorWavetable (3)->name, "LATER");
    EXPECT_EQ (p.getOperatorWavetable (3)->frameCount, 1);
}

// Damaged embedded data costs only its own operator's sample or wavetable: the rest of
// the sound is restored, the other operators keep theirs, and the problem names the
// operator and what is wrong.
TEST_F (StateMedia, DamagedEmbeddedDataIsLeftOutAndReported)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    const auto good = save (source);

    juce::MemoryBlock notFlac;
    notFlac.append ("this is not a flac stream at all", 32);
    // A second of silence at 1 MHz.
    const auto silence = audiotest::flacOfSilence (1000000, 1, 1000000);
    const juce::MemoryBlock megahertz (silence.data(), silence.size());
    const auto rateBeyond = [] (int rate) { return "the sample rate is " + juce::String (rate) + " Hz; samples are read from 8000 to 384000 Hz"; };
    const auto sixtyFiveFrames = palix::encodeWavetableData (userTable (65, "BIG")->frames.data(), 65);
    const auto twoFrames = palix::encodeWavetableData (userTable (2, "TWO")->frames.data(), 2);

    struct Case
    {
        const char* section;
        int op;
        const char* attribute;
        juce::String value;
        juce::String reason;
    };
    const Case cases[] = {
        { "OpSamples", 1, "flac", "12.this is not block text!", "embedded sample of operator B is not readable: the embedded sample text is damaged" },
        { "OpSamples", 1, "flac", notFlac.toBase64Encoding(), "embedded sample of operator B is not readable: the embedded sample is not a FLAC stream" },
        { "OpSamples", 1, "rate", "2000000", "embedded sample of operator B has an unusable rate" },
        { "OpSamples", 1, "rate", "1e999", "embedded sample of operator B has an unusable rate" },
        { "OpSamples", 1, "rate", "0.5", "embedded sample of operator B has an unusable rate" },
        { "OpSamples", 1, "rate", "-44100", "embedded sample of operator B has an unusable rate" },
        { "OpSamples", 1, "rate", "1000000", "embedded sample of operator B is not readable: " + rateBeyond (1000000) },
        { "OpSamples", 1, "flac", megahertz.toBase64Encoding(), "embedded sample of operator B is not readable: " + rateBeyond (1000000) },
        { "OpWavetables", 3, "nf", "65", "user wavetable of operator D has 65 frames (1 to 64 are allowed)" },
        { "OpWavetables", 3, "nf", "0", "user wavetable of operator D has 0 frames (1 to 64 are allowed)" },
        { "OpWavetables", 0, "data", sixtyFiveFrames, "user wavetable of operator A does not hold 1 frame of data" },
        { "OpWavetables", 3, "data", twoFrames, "user wavetable of operator D does not hold 3 frames of data" },
        { "OpWavetables", 3, "data", "*** not base64 ***", "user wavetable of operator D does not hold 3 frames of data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.section) + " " + c.attribute + " " + c.value.substring (0, 40));
        auto xml = parse (good);
        ASSERT_NE (xml, nullptr);
        auto* entry = const_cast<juce::XmlElement*> (entryFor (*xml, c.section, c.op));
        ASSERT_NE (entry, nullptr);
        entry->setAttribute (c.attribute, c.value);
        xml->setAttribute ("patchName", "Damaged");

        PALIXAudioProcessor p;
        const auto generation = p.stateLoadGeneration.load();

        ASSERT_TRUE (restore (p, chunkOf (*xml)));
        EXPECT_EQ (p.getLastStateRejection(), "state restored without damaged data: " + c.reason);
        EXPECT_EQ (p.stateLoadGeneration.load(), generation + 1);
        EXPECT_EQ (p.editSuppressDepth.load(), 0);
        EXPECT_TRUE (p.stateRestored.load());
        EXPECT_EQ (p.getPatchName(), "Damaged");

        const bool sampleCase = juce::String (c.section) == "OpSamples";
        if (sampleCase)
        {
            // The reference is kept; its file, still on disk here, is loaded in place of
            // the damaged copy.
            EXPECT_TRUE (p.getOperatorSampleRef (1).path.isNotEmpty());
        }
        else
        {
            EXPECT_EQ (p.getOperatorWavetable (c.op), nullptr);
            EXPECT_NE (p.getOperatorSample (1), nullptr);
        }

        // Everything else of the media is there.
        EXPECT_NE (p.getOperatorSample (2), nullptr);
        if (! sampleCase && c.op != 0)
        {
            EXPECT_NE (p.getOperatorWavetable (0), nullptr);
        }
        if (sampleCase || c.op != 3)
        {
            EXPECT_NE (p.getOperatorWavetable (3), nullptr);
        }
    }
}

// What is not the operators' data, or not asked to be decoded, is no reason to refuse.
TEST_F (StateMedia, EntriesThatAreNotDecodedAreNoReasonToRefuse)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    const auto good = save (source);

    struct Case
    {
        const char* what;
        bool damageEmbeddedText;
        const char* attribute;
        const char* value;
        bool expectSample;
    };
    const Case cases[] = {
        { "damaged data on an operator that does not exist", true, "op", "7", false },
        { "damaged data that is not embedded", true, "embed", "0", true },
        { "an empty embedded text", false, "flac", "", true },
        { "a size that is not a number", false, "size", "many", true },
        { "a rate of 0, which takes the stream's own", false, "rate", "0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto xml = parse (good);
        auto* entry = const_cast<juce::XmlElement*> (entryFor (*xml, "OpSamples", 1));
        ASSERT_NE (entry, nullptr);
        if (c.damageEmbeddedText)
            entry->setAttribute ("flac", "12.damaged!");
        entry->setAttribute (c.attribute, c.value);

        PALIXAudioProcessor p;
        EXPECT_TRUE (restore (p, chunkOf (*xml))) << p.getLastStateRejection();
        // The operator plays the embedded data or, without usable data, the file itself.
        EXPECT_EQ (p.getOperatorSample (1) != nullptr, c.expectSample);
        EXPECT_NE (p.getOperatorSample (2), nullptr);
    }
}

// A missing file's reference is kept as the document names it, and a relative path is only
// ever taken inside the samples folder.
TEST_F (StateMedia, ReferenceOfAMissingFileIsKeptInsideTheSamplesFolder)
{
    PALIXAudioProcessor source;
    fillMedia (source);
    const auto good = save (source);
    ASSERT_TRUE (embedded.deleteFile());

    struct Case
    {
        const char* what;
        bool keepPath;
        const char* rel;
        juce::String expectedPath;
    };
    const Case cases[] = {
        { "absolute path", true, "drums/kick.wav", embedded.getFullPathName() },
        { "relative path only", false, "drums/kick.wav", embedded.getFullPathName() },
        { "relative path climbing out of the folder", false, "../../elsewhere/kick.wav", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto xml = parse (good);
        auto* entry = const_cast<juce::XmlElement*> (entryFor (*xml, "OpSamples", 1));
        ASSERT_NE (entry, nullptr);
        if (! c.keepPath)
            entry->removeAttribute ("path");
        entry->setAttribute ("rel", c.rel);

        PALIXAudioProcessor p;
        ASSERT_TRUE (restore (p, chunkOf (*xml))) << p.getLastStateRejection();
        ASSERT_NE (p.getOperatorSample (1), nullptr); // the embedded data plays
        const auto ref = p.getOperatorSampleRef (1);
        EXPECT_EQ (ref.rel, c.rel);

        if (c.expectedPath.isNotEmpty())
            EXPECT_EQ (ref.path, c.expectedPath);
        else
            EXPECT_FALSE (juce::File::isAbsolutePath (ref.path) && ! juce::File (ref.path).isAChildOf (samples)) << ref.path;
    }
}
