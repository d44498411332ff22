// The operator samples and user wavetables of the state document: gathered for a save,
// and read and decoded for a restore before anything of the sound changes. Damaged
// embedded data costs only its own operator's sample or wavetable: the rest of the sound
// is restored, and the problem is reported.
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"

#include <algorithm>
#include <cstring>


namespace
{
constexpr const char* operatorLetters[4] = { "A", "B", "C", "D" };

// The rates an embedded sample may state: 0 takes the stream's own rate; otherwise 1 Hz up
// to the highest rate a FLAC stream can state. A document that claims any other was not
// written here, and such a rate would only give endless or stuck playback positions.
constexpr double minEmbeddedSampleRate = 1.0, maxEmbeddedSampleRate = 1048575.0;

bool usableEmbeddedRate (double rate) noexcept
{
    return rate == 0.0 || (rate >= minEmbeddedSampleRate && rate <= maxEmbeddedSampleRate);
}

// The decoded sample's name: the file name of the reference without its extension.
juce::String sampleNameFrom (const juce::String& rel, const juce::String& path)
{
    const auto& source = rel.isNotEmpty() ? rel : path;
    const int sep = juce::jmax (source.lastIndexOfChar ('/'), source.lastIndexOfChar ('\\'));
    const auto file = source.substring (sep + 1);
    const int dot = file.lastIndexOfChar ('.');
    return dot >= 0 ? file.substring (0, dot) : file;
}

// A decoder's message as part of a lower-case reason: first letter lowered, no full stop.
juce::String asReasonTail (juce::String message)
{
    message = message.trim();
    if (message.endsWithChar ('.'))
        message = message.dropLastCharacters (1);
    if (message.isEmpty())
        return "unknown error";
    return message.substring (0, 1).toLowerCase() + message.substring (1);
}

// The text as the writer writes it, one run of characters: a reader that passes over white
// space (line breaks a mail program or an editor put in) may take a text that older readers
// refuse, and a save of the sound gives it back without.
juce::String asWritten (const juce::String& text)
{
    const auto isWhiteSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const char* const bytes = text.toRawUTF8();
    if (! std::any_of (bytes, bytes + std::strlen (bytes), isWhiteSpace))
        return text; // shares the document's text
    return text.removeCharacters (" \t\r\n");
}

juce::int64 sizeAttribute (const juce::ValueTree& entry)
{
    // Leading decimal digits; anything else (or a negative size) means unknown.
    return juce::jmax<juce::int64> (0, entry.getProperty ("size").toString().trim().getLargeIntValue());
}

// Where a sample reference points when its file was not found: the stored path, else the
// samples folder's file at the relative path (never outside that folder).
juce::String keptSamplePath (const juce::String& path, const juce::String& rel)
{
    if (path.isNotEmpty())
        return path;
    if (rel.isEmpty())
        return {};

    const auto folder = palix::samplesFolder();
    if (folder == juce::File())
        return {};
    const auto file = palix::resolveInsideRoot (folder, rel);
    return file == juce::File() ? juce::String() : file.getFullPathName();
}
} // namespace

//==============================================================================
void PALIXAudioProcessor::readStateOperatorMedia (const juce::ValueTree& root, StateOperatorMedia& out)
{
    out = {};

    for (const auto& entry : root.getChildWithName ("OpSamples"))
    {
        const int op = (int) entry.getProperty ("op", -1);
        if (op < 0 || op > 3)
            continue;

        const auto path = entry.getProperty ("path").toString();
        const auto rel = entry.getProperty ("rel").toString();
        const auto size = sizeAttribute (entry);
        const bool embed = (int) entry.getProperty ("embed", 0) != 0;

        palix::StateSampleEntry ref;
        ref.op = op;
        ref.size = size;
        ref.embed = embed;

        const auto located = palix::locateSampleFile (path, rel, size);
        if (located.isNotEmpty())
        {
            ref.path = located;
        }
        else
        {
            ref.path = keptSamplePath (path, rel);
            ref.rel = rel;
        }

        palix::smp::SamplePtr decoded;
        juce::String refusal;
        const auto flac = entry.getProperty ("flac").toString();

        if (embed && flac.isNotEmpty())
        {
            const auto where = juce::String ("embedded sample of operator ") + operatorLetters[op];
            const double rate = palix::numberOf (entry.getProperty ("rate"), 0.0);

            const auto name = sampleNameFrom (rel, path);

            if (! usableEmbeddedRate (rate))
            {
                out.problems.add (where + " has an unusable rate");
                refusal = "The embedded sample states a rate it cannot be played at.";
            }
            else
            {
                // The sound's budget less what the document's other samples decoded so far hold.
                juce::String error;
                bool exact = false;
                decoded = palix::smp::decodeSampleFromState (flac, rate, name, (juce::uint64) size, &error,
                                                             palix::smp::roomBesides (out.samples, op), &exact);

                // The text is kept for later saves only while it holds the sample and nothing
                // more; one of more than a minute or more than two channels is embedded anew as
                // the sample it holds.
                if (decoded != nullptr)
                    out.texts[(size_t) op] = exact ? asWritten (flac) : juce::String();
                else
                {
                    out.problems.add (where + " is not readable: " + asReasonTail (error));
                    refusal = error.startsWithIgnoreCase ("the embedded sample")
                                  ? error
                                  : "The embedded sample was refused: " + asReasonTail (error) + ".";
                }
            }

            // Without its data the reference is kept as a missing sample, so the operator
            // still names what it played.
            if (ref.path.isEmpty())
                ref.path = name;
        }

        // A later entry for the same operator replaces an earlier one.
        out.refs[(size_t) op] = ref;
        if (decoded == nullptr)
            out.texts[(size_t) op] = {};
        out.samples[(size_t) op] = std::move (decoded);
        out.refusals[(size_t) op] = refusal;
    }

    for (const auto& entry : root.getChildWithName ("OpWavetables"))
    {
        const int op = (int) entry.getProperty ("op", -1);
        if (op < 0 || op > 3)
            continue;

        const auto where = juce::String ("user wavetable of operator ") + operatorLetters[op];
        const int frames = (int) entry.getProperty ("nf", 0);

        if (frames < 1 || frames > varn::wttab::kMaxUserFrames)
        {
            out.problems.add (where + " has " + juce::String (frames) + " frames (1 to "
                              + juce::String (varn::wttab::kMaxUserFrames) + " are allowed)");
            out.wavetables[(size_t) op] = nullptr;
            continue;
        }

        auto table = varn::wttab::decodeWtUser (entry.getProperty ("data").toString(), frames,
                                                entry.getProperty ("name").toString());
        if (table == nullptr)
            out.problems.add (where + " does not hold " + juce::String (frames) + (frames == 1 ? " frame" : " frames") + " of data");

        out.wavetables[(size_t) op] = std::move (table);
    }
}

void PALIXAudioProcessor::applyStateOperatorMedia (const StateOperatorMedia& media)
{
    for (int op = 0; op < 4; ++op)
    {
        const auto& e = media.refs[(size_t) op];
        OperatorSampleRef ref;
        ref.path = e.path;
        ref.rel = e.rel;
        ref.size = e.size;
        ref.embed = e.embed;
        // The embedded data's refusal, the reason the operator shows when its file cannot
        // stand in for it either.
        EmbeddedRefusal refused { ref, media.refusals[(size_t) op] };
        {
            const juce::SpinLock::ScopedLockType lock (modelLock);
            std::swap (opEmbeddedRefusals[(size_t) op], refused);
        }
        // Without embedded data the file is loaded; one that cannot be had is kept as a
        // missing reference, so a later save still names it.
        const auto& sample = media.samples[(size_t) op];
        setOperatorSample (op, ref, sample);
        // The text stays with the data it was decoded from while the operator plays it: the
        // next save, or the snapshot the next restore takes of this sound, does not encode it.
        if (sample != nullptr && getOperatorSample (op) == sample)
            keepEmbeddedSampleText (*sample, media.texts[(size_t) op]);
    }

    for (int op = 0; op < 4; ++op)
        setOperatorWavetable (op, media.wavetables[(size_t) op]);

    rebuildOperatorWavetables();
}

void PALIXAudioProcessor::gatherStateOperatorMedia (StateSoundModel& out)
{
    for (int op = 0; op < 4; ++op)
    {
        auto& e = out.samples[(size_t) op];
        e = {};
        const auto ref = getOperatorSampleRef (op);

        if (ref.path.isEmpty())
            continue;

        e.op = op;
        e.path = ref.path;
        // The relative path is taken afresh when the file lies inside the samples folder.
        const auto rel = palix::relativeSamplePath (ref.path);
        e.rel = rel.isNotEmpty() ? rel : ref.rel;
        e.size = ref.size;
        e.embed = ref.embed;

        if (ref.embed)
        {
            if (const auto sample = getOperatorSample (op))
            {
                e.flac = embeddedSampleText (*sample);
                e.rate = sample->sampleRate;
            }
        }
    }

    for (int op = 0; op < 4; ++op)
    {
        auto& w = out.wavetables[(size_t) op];
        w = {};

        if (const auto table = getOperatorWavetable (op))
        {
            w.name = table->name;
            w.numFrames = table->frameCount;
            w.samples = table->frames;
        }
    }
}
