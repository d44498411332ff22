#include "HostFixture.h"

#include <cmath>
#include <vector>

// The note chain as a host plays it: the arpeggiator follows the host's transport.
namespace
{
constexpr double rate = 48000.0;
constexpr int sixteenth = 6000; // 0.125 s at 120 BPM
constexpr float silence = 1.0e-6f;

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

bool audible (const juce::AudioBuffer<float>& b, int i) { return std::abs (b.getSample (0, i)) > silence; }

// A sounding stretch of the output: first and last audible frames.
struct Span
{
    int start = 0, end = 0;
};

// The stretches of sound separated by at least `gap` silent frames.
std::vector<Span> soundSpans (const juce::AudioBuffer<float>& b, int gap = 480)
{
    std::vector<Span> spans;
    int quiet = gap;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        if (audible (b, i))
        {
            if (quiet >= gap || spans.empty())
                spans.push_back ({ i, i });
            spans.back().end = i;
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return spans;
}

// Frequency from the upward zero crossings of a stretch (interpolated between frames).
double frequencyOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = start + 1; i < start + length; ++i)
    {
        const float x0 = b.getSample (0, i - 1), x1 = b.getSample (0, i);
        if (x0 < 0.0f && x1 >= 0.0f)
        {
            const double t = (i - 1) + (double) (-x0 / (x1 - x0));
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

class NoteChainHost : public HostTest
{
protected:
    // Sets a parameter by its id, the way the host addresses it (the hash of the id).
    static void setParam (varnhost::Session& hostSession, const juce::String& id, float normalised)
    {
        hostparams::setParameter (*hostSession.instance(), id, normalised);
    }

    // The arpeggiator going UP in sixteenths; the amp release of the only sounding
    // operator at its shortest (1 ms), so each note's length shows in the audio.
    static void arpUp (varnhost::Session& hostSession, int octaves, float gate)
    {
        ASSERT_TRUE (hostSession.prepare (rate, 512));
        setParam (hostSession, "env.A.amp.release", 0.0f);
        setParam (hostSession, "arp.on", 1.0f);
        setParam (hostSession, "arp.mode", 0.0f);
        setParam (hostSession, "arp.octaves", (float) (octaves - 1) / 3.0f);
        setParam (hostSession, "arp.gate", gate);
    }

    // A second instance, for runs that compare two settings from the same start.
    static void fresh (varnhost::Session& s) { ASSERT_TRUE (s.load (bundle()).isEmpty()); }
};
} // namespace

TEST_F (NoteChainHost, ArpUpFollowsTheSongGrid)
{
    arpUp (session, 2, 0.5f);
    // The song starts 0.1 beats in: the first sixteenth of the grid is 0.15 beats
    // (3600 frames) away.
    session.setTransport (120.0, 0.1, true);
    const auto audio = session.render (512 * 90, { { 0, on (60) }, { 0, on (64) }, { 0, on (67) } });

    const auto spans = soundSpans (audio);
    ASSERT_GE (spans.size(), 7u);
    const int pitches[] = { 60, 64, 67, 72, 76, 79, 60 };
    for (size_t k = 0; k < 7; ++k)
    {
        SCOPED_TRACE ("step " + std::to_string (k));
        const int grid = 3600 + (int) k * sixteenth;
        EXPECT_LE (std::abs (spans[k].start - grid), 1) << spans[k].start;
        // Gate 0.5: 62.5 ms (3000 frames) of note, then the 1 ms release.
        const int length = spans[k].end - spans[k].start;
        EXPECT_GE (length, 3000 - 2);
        EXPECT_LE (length, 3000 + 96);
        EXPECT_NEAR (frequencyOf (audio, spans[k].start + 200, 2400), noteHz (pitches[k]), noteHz (pitches[k]) * 0.01);
    }
}

TEST_F (NoteChainHost, HostJumpCutsTheSoundingNoteAtTheBlockStart)
{
    for (const bool jump : { false, true })
    {
        SCOPED_TRACE (jump ? "jump" : "steady");
        varnhost::Session run;
        fresh (run);
        arpUp (run, 1, 0.9f);
        run.setTransport (120.0, 0.0, true);
        // Steps at 0 and 6000 frames; the second lasts 5400 frames, past this render.
        run.render (512 * 14, { { 0, on (60) } });

        // 7168 frames in: 3.584 beats. A jump to 8.03 beats is a new song position.
        if (jump)
            run.setTransport (120.0, 8.03, true);
        const auto audio = run.render (512 * 12);
        if (jump)
        {
            EXPECT_GT (std::abs (audio.getSample (0, 0)) + std::abs (audio.getSample (0, 1)), 0.0f) << "the note was sounding";
            for (int i = 200; i < 5279; ++i)
                ASSERT_FALSE (audible (audio, i)) << "cut at the block start, still sounding at " << i;
            // The next sixteenth after 8.03 beats is 8.25: 0.22 beats = 5280 frames on.
            const auto spans = soundSpans (audio);
            ASSERT_GE (spans.size(), 2u);
            EXPECT_LE (std::abs (spans[1].start - 5280), 1);
        }
        else
        {
            EXPECT_GT (audio.getRMSLevel (0, 200, 4000), 0.01f) << "without a jump the note plays on";
        }
    }
}

TEST_F (NoteChainHost, LatchKeepsPlayingAfterRelease)
{
    for (const bool latch : { true, false })
    {
        SCOPED_TRACE (latch ? "latch" : "no latch");
        varnhost::Session run;
        fresh (run);
        arpUp (run, 1, 0.5f);
        setParam (run, "arp.latch", latch ? 1.0f : 0.0f);
        run.setTransport (120.0, 0.0, true);
        const auto audio = run.render (512 * 60, { { 0, on (60) }, { 0, on (67) }, { 1000, off (60) }, { 1000, off (67) } });

        const auto spans = soundSpans (audio);
        if (latch)
        {
            ASSERT_GE (spans.size(), 5u);
            for (size_t k = 0; k < 5; ++k)
            {
                EXPECT_LE (std::abs (spans[k].start - (int) k * sixteenth), 1) << k;
                const int note = k % 2 == 0 ? 60 : 67;
                EXPECT_NEAR (frequencyOf (audio, spans[k].start + 200, 2400), noteHz (note), noteHz (note) * 0.01) << k;
            }
        }
        else
        {
            // The step under way keeps its gate (3000 frames), then the arpeggio ends.
            ASSERT_EQ (spans.size(), 1u) << "the release ends the arpeggio";
            EXPECT_LT (spans[0].end, 3000 + 96);
        }
    }
}
