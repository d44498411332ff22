#include "processor/StealableSynth.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using varn::test::Event;

constexpr double rate = 48000.0;
constexpr int sixteenthAt120 = 6000; // 0.125 s at 48 kHz

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// The frequency of the strongest partial within ±6 Hz of `around` (Hann window, 0.05 Hz
// steps), so that several voices can be told apart in one mix.
double peakNear (const juce::AudioBuffer<float>& b, int start, int length, double around)
{
    double best = around, bestPower = -1.0;
    for (double f = around - 6.0; f <= around + 6.0; f += 0.05)
    {
        double re = 0.0, im = 0.0;
        const double w = juce::MathConstants<double>::twoPi * f / rate;
        for (int i = 0; i < length; ++i)
        {
            const double win = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
            const double x = b.getSample (0, start + i) * win;
            re += x * std::cos (w * i);
            im -= x * std::sin (w * i);
        }
        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

// A host transport the test moves along with the rendered frames.
struct TestPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0, ppq = 0.0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }
};

struct NoteEvent
{
    long long at = 0;
    int note = 0;
    bool on = false;
    bool operator== (const NoteEvent& o) const { return at == o.at && note == o.note && on == o.on; }
};

std::ostream& operator<< (std::ostream& os, const NoteEvent& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " @" << e.at;
}

// The processor played in-process, with a host transport and a tap on the notes that
// reach the voices.
struct Rig
{
    explicit Rig (int preparedBlock = 512) : h (rate, preparedBlock) {}
    ~Rig() { p().onMidiProcessed = nullptr; }

    void set (const juce::String& id, float plain)
    {
        auto* param = p().parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    PALIXAudioProcessor& p() { return h.processor(); }

    // Notes of the voices that sound and are not released, lowest first.
    std::vector<int> keysDown()
    {
        std::vector<int> down;
        for (int i = 0; i < 16; ++i)
            if (auto* v = p().getSynth().voice (i); v->isVoiceActive() && v->released == 0)
                down.push_back (v->getCurrentlyPlayingNote());
        std::sort (down.begin(), down.end());
        return down;
    }

    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += p().getSynth().voice (i)->isVoiceActive() ? 1 : 0;
        return n;
    }

    void useTransport() { p().setPlayHead (&head); }

    // Renders with the transport following the frames; events are placed from the start
    // of the call. Host blocks of `block` frames.
    juce::AudioBuffer<float> play (int frames, const std::vector<Event>& events = {}, int block = 500)
    {
        juce::AudioBuffer<float> out (2, frames);
        for (int pos = 0; pos < frames; pos += block)
        {
            const int n = std::min (block, frames - pos);
            std::vector<Event> inBlock;
            for (const auto& e : events)
                if (e.sample >= pos && e.sample < pos + n)
                    inBlock.push_back ({ e.sample - pos, e.message });
            blockStart = rendered;
            auto part = h.render (n, inBlock, n);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, part, ch, 0, n);
            rendered += n;
            head.ppq += n * head.bpm / (60.0 * rate);
        }
        return out;
    }

    // Collects the notes the voices receive, in frames since the first render.
    void tapFinalMidi()
    {
        notes.reserve (4096);
        p().onMidiProcessed = [this] (const juce::MidiBuffer& midi)
        {
            for (const auto m : midi)
            {
                const auto msg = m.getMessage();
                if (msg.isNoteOnOrOff() && notes.size() < notes.capacity())
                    notes.push_back ({ blockStart + p().getSubBlockOffset() + m.samplePosition, msg.getNoteNumber(),
                                       msg.isNoteOn() });
            }
        };
    }

    std::vector<NoteEvent> onsets() const
    {
        std::vector<NoteEvent> r;
        for (const auto& e : notes)
            if (e.on)
                r.push_back (e);
        return r;
    }

    void arpOver (float octaves, float gate)
    {
        set ("arp.on", 1.0f);
        set ("arp.mode", 0.0f); // UP
        set ("arp.octaves", octaves);
        set ("arp.gate", gate);
    }

    varn::test::Harness h;
    TestPlayHead head;
    long long rendered = 0, blockStart = 0;
    std::vector<NoteEvent> notes;
};

class NoteChainDriving : public ::testing::Test, public Rig
{
};
} // namespace

TEST_F (NoteChainDriving, ScaleSnapDropAndSharedNotes)
{
    set ("scale.on", 1.0f);
    set ("scale.type", 0.0f); // MAJOR
    set ("scale.root", 0.0f); // C

    // SNAP: the out-of-scale key 61 sounds its lower neighbour.
    auto out = h.render (24000, { { 0, on (61) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 60 });
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, rate, 4000, 8192), noteHz (60), 1.0);

    // A second key snapping onto the same note adds no voice; the note lasts until the
    // last of the two keys is up.
    h.render (2400, { { 0, on (60) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 60 });
    EXPECT_EQ (activeVoices(), 1);
    h.render (2400, { { 0, off (61) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 60 });
    h.render (2400, { { 0, off (60) } });
    EXPECT_TRUE (keysDown().empty());
    h.render (9600);
    EXPECT_EQ (activeVoices(), 0);

    // DROP: the key is silent, and so is its note-off.
    set ("scale.mode", 1.0f);
    out = h.render (9600, { { 0, on (61) }, { 4800, off (61) } });
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (varn::test::peak (out), 0.0f);
    out = h.render (9600, { { 0, on (62) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 62 }) << "in-scale keys still play";

    // SHADE only marks the scale: every key plays as struck.
    h.render (2400, { { 0, off (62) } });
    set ("scale.mode", 2.0f);
    h.render (2400, { { 0, on (61) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 61 });
}

TEST_F (NoteChainDriving, ChordAddsItsIntervals)
{
    set ("chord.on", 1.0f);
    set ("chord.iv0", 4.0f);
    set ("chord.iv1", 7.0f);

    const auto out = h.render (24000, { { 0, on (60) } });
    EXPECT_EQ (keysDown(), (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (activeVoices(), 3);
    for (const double hz : { 261.626, 329.628, 391.995 })
        EXPECT_NEAR (peakNear (out, 4800, 16384, hz), hz, 0.3) << hz;
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    // Releasing the key ends the chord's added notes with it.
    h.render (512, { { 0, off (60) } });
    EXPECT_TRUE (keysDown().empty());

    // In MONO the chord tool passes the key through.
    h.render (9600);
    set ("voice.mode", 0.0f);
    h.render (2400, { { 0, on (62) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 62 });

    // With per-note channels (MPE) every key is its own note: no chords.
    set ("voice.mode", 1.0f);
    p().setMpeOn (true);
    h.render (2400);
    h.render (2400, { { 0, juce::MidiMessage::noteOn (2, 65, (juce::uint8) 100) } });
    EXPECT_EQ (keysDown(), std::vector<int> { 65 });
}

TEST_F (NoteChainDriving, EachOrderShapesTheNotes)
{
    // Key 61 (outside C major, SNAP) with a chord of +3, through an arpeggiator going UP
    // in sixteenths. Which stage sees which note decides what sounds in each step:
    // ARP first repeats 61 and the chord and scale shape every step; the chord before the
    // ARP gives it two notes to alternate; the chord keeps its added note in the scale
    // only when the scale came first (63 snaps to 62, 64 stays).
    struct Case
    {
        int order;
        std::vector<std::vector<int>> steps;
    };
    const Case cases[] = {
        { 0, { { 60, 64 }, { 60, 64 }, { 60, 64 }, { 60, 64 } } },
        { 1, { { 60, 62 }, { 60, 62 }, { 60, 62 }, { 60, 62 } } },
        { 2, { { 60 }, { 64 }, { 60 }, { 64 } } },
        { 3, { { 60 }, { 64 }, { 60 }, { 64 } } },
        { 4, { { 60, 62 }, { 60, 62 }, { 60, 62 }, { 60, 62 } } },
        { 5, { { 60 }, { 62 }, { 60 }, { 62 } } },
    };
    for (const auto& c : cases)
    {
        Rig run;
        run.set ("arp.order", (float) c.order);
        run.set ("scale.on", 1.0f);
        run.set ("chord.on", 1.0f);
        run.set ("chord.iv0", 3.0f);
        run.arpOver (1.0f, 0.5f);
        run.useTransport();

        std::vector<std::vector<int>> heard;
        run.play (1500, { { 0, on (61) } });
        for (int step = 0; step < 4; ++step)
        {
            heard.push_back (run.keysDown());
            run.play (sixteenthAt120);
        }
        EXPECT_EQ (heard, c.steps) << "order " << c.order;
    }
}

TEST_F (NoteChainDriving, NewOrderReleasesTheVoicesWithTheirTails)
{
    set ("chord.on", 1.0f);
    set ("chord.iv0", 4.0f);
    set ("chord.iv1", 7.0f);
    h.render (4800, { { 0, on (60) } });
    ASSERT_EQ (keysDown(), (std::vector<int> { 60, 64, 67 }));

    set ("arp.order", 3.0f);
    auto out = h.render (256);
    EXPECT_TRUE (keysDown().empty()) << "every voice released at the change";
    EXPECT_EQ (activeVoices(), 3) << "released with their tails, not cut";
    EXPECT_GT (varn::test::rms (out, 0, 128, 128), 0.01f);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    h.render (9600);
    EXPECT_EQ (activeVoices(), 0);

    // The chord tool forgot the old key: its late note-off ends nothing, and the new
    // order plays on.
    h.render (2400, { { 0, off (60) }, { 100, on (62) } });
    EXPECT_EQ (keysDown(), (std::vector<int> { 62, 66, 69 }));

    // Setting the same order again changes nothing.
    set ("arp.order", 3.0f);
    h.render (512);
    EXPECT_EQ (keysDown(), (std::vector<int> { 62, 66, 69 }));

    // Notes the sustain pedal holds after their keys went up are released as well, and
    // the key gate starts over.
    h.render (512, { { 0, juce::MidiMessage::controllerEvent (1, 64, 127) }, { 10, off (62) } });
    ASSERT_EQ (keysDown(), (std::vector<int> { 62, 66, 69 }));
    set ("arp.order", 0.0f);
    h.render (256);
    EXPECT_TRUE (keysDown().empty());
    EXPECT_EQ (activeVoices(), 3);
    ASSERT_GE (p().getFxNoteInput().count, 1);
    EXPECT_EQ (p().getFxNoteInput().events[0].reset, 1);
}

TEST_F (NoteChainDriving, ArpUpOnTheSongGrid)
{
    tapFinalMidi();
    arpOver (2.0f, 0.5f);
    useTransport();

    // C E G pressed together on the first beat, held for two octaves' worth of steps.
    play (sixteenthAt120 * 6 + 100, { { 0, on (67) }, { 0, on (60) }, { 0, on (64) } });

    auto got = onsets();
    const int pitches[] = { 60, 64, 67, 72, 76, 79 };
    ASSERT_GE (got.size(), 6u);
    got.resize (6);
    for (size_t k = 0; k < 6; ++k)
    {
        EXPECT_EQ (got[k].note, pitches[k]) << k;
        EXPECT_EQ (got[k].at, (long long) k * sixteenthAt120) << k;
    }
    // Gate 0.5: each note ends half a step (62.5 ms) after it began.
    for (const auto& start : got)
    {
        const auto end = std::find_if (notes.begin(), notes.end(), [&] (const NoteEvent& e)
                                       { return ! e.on && e.note == start.note && e.at > start.at; });
        ASSERT_NE (end, notes.end()) << start;
        EXPECT_EQ (end->at - start.at, 3000) << start;
    }
}

TEST (NoteChainDrivingSubBlocks, EachSubBlockSeesItsOwnPosition)
{
    // Host blocks of 2048 frames split into sub-blocks of 512: each must see the song
    // position of its first frame (512 frames are 0.021 beats, which would look like a
    // jump if every sub-block saw the block's start).
    Rig rig (256);
    rig.tapFinalMidi();
    rig.arpOver (1.0f, 0.5f);
    rig.useTransport();
    rig.play (sixteenthAt120 * 5, { { 0, on (60) }, { 0, on (64) } }, 2048);

    const auto got = rig.onsets();
    ASSERT_GE (got.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (got[k].at, (long long) k * sixteenthAt120) << k;
        EXPECT_EQ (got[k].note, k % 2 == 0 ? 60 : 64) << k;
    }
}

TEST_F (NoteChainDriving, HostJumpCutsTheSoundingNotesAtTheBlockStart)
{
    tapFinalMidi();
    arpOver (1.0f, 0.9f);
    useTransport();
    play (sixteenthAt120 + 1000, { { 0, on (60) } });
    ASSERT_EQ (keysDown(), std::vector<int> { 60 });

    // The host moves to bar 3 plus a little: the note stops at the first frame of the
    // block, and the arpeggio resumes on the new position's grid.
    notes.clear();
    head.ppq = 8.03;
    const long long jumpAt = rendered;
    play (500);
    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes.front(), (NoteEvent { jumpAt, 60, false }));
    EXPECT_TRUE (keysDown().empty());

    play (sixteenthAt120 * 2);
    const auto got = onsets();
    ASSERT_FALSE (got.empty());
    // The next sixteenth after 8.03 beats is 8.25: 0.22 beats = 5280 frames later.
    EXPECT_EQ (got.front().at, jumpAt + 5280);

    // A small drift (0.01 beats) is no jump.
    notes.clear();
    play (1500);
    ASSERT_EQ (keysDown(), std::vector<int> { 60 });
    head.ppq += 0.01;
    play (500);
    EXPECT_EQ (keysDown(), std::vector<int> { 60 });
}

TEST_F (NoteChainDriving, LatchPlaysOnAfterTheKeysAreUp)
{
    tapFinalMidi();
    arpOver (1.0f, 0.5f);
    set ("arp.latch", 1.0f);
    useTransport();
    play (sixteenthAt120 * 3, { { 0, on (60) }, { 0, on (67) }, { 9000, off (60) }, { 9000, off (67) } });
    notes.clear();
    play (sixteenthAt120 * 4);
    const auto got = onsets();
    ASSERT_EQ (got.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (got[k].note, k % 2 == 0 ? 67 : 60) << "the latched notes go on: " << k;

    // Without latch the arpeggio ends with the keys.
    set ("arp.latch", 0.0f);
    play (sixteenthAt120, { { 0, on (62) }, { 100, off (62) } });
    notes.clear();
    play (sixteenthAt120 * 3);
    EXPECT_TRUE (onsets().empty());
}

TEST_F (NoteChainDriving, UserPatternComesFromTheMessageThreadFeed)
{
    tapFinalMidi();
    arpOver (1.0f, 0.5f);
    set ("arp.mode", 18.0f); // USER
    const int played[] = { 67, 60, 64 }; // ranks 2, 0, 1 among three notes
    const auto pattern = palix::arp::Pattern::fromPlayedNotes (played, 3);
    p().arpPatternAudio.write (pattern);
    useTransport();

    play (sixteenthAt120 * 5, { { 0, on (60) }, { 0, on (64) }, { 0, on (67) } });
    const auto got = onsets();
    ASSERT_GE (got.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (got[k].note, played[k % 3]) << k;
    EXPECT_TRUE (palix::arp::patternEquals (p().noteChain.userPattern(), pattern));
}

TEST_F (NoteChainDriving, EngineResetClearsTheChainAndTheKeyTrackers)
{
    set ("chord.on", 1.0f);
    set ("chord.iv0", 7.0f);
    set ("scale.on", 1.0f);
    h.render (2400, { { 0, on (61) } });
    ASSERT_EQ (keysDown(), (std::vector<int> { 60, 67 }));
    EXPECT_GT (p().heldKeysPlayed.list.count, 0);
    EXPECT_EQ (p().getFxNoteInput().afterChain.count, 2);

    p().reset();
    h.render (512);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (p().noteChain.chords.keys, 0);
    EXPECT_EQ (p().noteChain.remap.mapped, 0);
    EXPECT_EQ (p().heldKeysPlayed.list.lastNote, -1);
    EXPECT_EQ (p().heldKeysFinal.list.lastNote, -1);
    // The key gate starts clean: its first run after the reset leads with a reset event.
    const auto& gate = p().getFxNoteInput();
    ASSERT_GE (gate.count, 1);
    EXPECT_EQ (gate.events[0].reset, 1);
    EXPECT_EQ (gate.events[0].gate, 0);
    EXPECT_FALSE (gate.heldBefore);
}

TEST_F (NoteChainDriving, KeyGateFiresOnEveryNoteOn)
{
    h.render (512);
    h.render (512, { { 10, on (60) }, { 20, on (64) }, { 300, off (60) } });
    const auto& gate = p().getFxNoteInput();
    ASSERT_EQ (gate.count, 2) << "two gate-ons, no gate-off while a key is held";
    EXPECT_EQ (gate.events[0].samplePosition, 10);
    EXPECT_EQ (gate.events[1].samplePosition, 20);
    EXPECT_EQ (gate.events[1].gate, 1);
    EXPECT_NEAR (gate.events[1].level, 100.0f / 127.0f, 1e-6f);

    h.render (512, { { 5, on (67) } });
    EXPECT_EQ (gate.count, 1);
    EXPECT_TRUE (gate.heldBefore);
    h.render (512, { { 7, off (64) }, { 9, off (67) } });
    ASSERT_EQ (gate.count, 1);
    EXPECT_EQ (gate.events[0].gate, 0);
    EXPECT_EQ (gate.events[0].samplePosition, 9);
}

TEST_F (NoteChainDriving, WholeChainRendersWithoutAllocating)
{
    set ("scale.on", 1.0f);
    set ("chord.on", 1.0f);
    set ("chord.iv0", 3.0f);
    set ("chord.iv1", 7.0f);
    arpOver (3.0f, 0.7f);
    set ("arp.mode", 18.0f);
    const int played[] = { 60, -1, 64, 67 };
    p().arpPatternAudio.write (palix::arp::Pattern::fromPlayedNotes (played, 4));
    useTransport();
    h.render (512);
    for (int order = 0; order < 6; ++order)
    {
        set ("arp.order", (float) order);
        h.render (12000, { { 0, on (61) }, { 100, on (65) }, { 7000, off (61) } }, 500);
        EXPECT_EQ (h.allocationsInLastRender(), 0u) << "order " << order;
        head.ppq += 1.0;
    }
}
