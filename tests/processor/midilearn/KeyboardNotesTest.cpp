/*
 * Checks the path of on-screen keyboard notes: the processor turns each call into a message in a
 * queue, and rendering plays it. The first tests empty that queue themselves to see the exact
 * note, velocity byte and on flag; the last one leaves it to the audio side and listens for sound.
 */
#include "LearnTestSupport.h"

#include <limits>

namespace
{
std::vector<palix::UiNoteMessage> drain (PALIXAudioProcessor& p)
{
    std::vector<palix::UiNoteMessage> out;
    p.getMidiInput().uiFifo.drain ([&out] (const palix::UiNoteMessage& m) { out.push_back (m); });
    return out;
}
} // namespace

TEST (KeyboardNotes, NoteOnVelocityBecomesAByteOfAtLeastOne)
{
    struct Case
    {
        float velocity;
        int expectedByte;
    };
    const std::vector<Case> cases {
        { 0.0f, 1 },   { -3.0f, 1 },  { 1.0f, 127 }, { 7.5f, 127 }, { 0.5f, 64 }, // 63.5 rounds away from zero
        { 10.0f / 127.0f, 10 }, { std::numeric_limits<float>::quiet_NaN(), 1 },
        { std::numeric_limits<float>::infinity(), 1 },
    };

    PALIXAudioProcessor p;
    for (const auto& c : cases)
    {
        ASSERT_TRUE (p.keyboardNoteOn (60, c.velocity));
        // Emptying the queue in each round keeps the count at one message per case.
        const auto sent = drain (p);
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].note, 60);
        EXPECT_EQ ((int) sent[0].velocity, c.expectedByte) << "velocity " << c.velocity;
        EXPECT_EQ (sent[0].on, 1);
    }
}

TEST (KeyboardNotes, NotesOutsideTheKeyboardSendNothing)
{
    PALIXAudioProcessor p;
    for (const int note : { -1, 128, 1000 })
    {
        EXPECT_FALSE (p.keyboardNoteOn (note, 0.8f)) << note;
        EXPECT_FALSE (p.keyboardNoteOff (note)) << note;
    }
    EXPECT_TRUE (drain (p).empty());

    // 127 is the highest accepted note, right beside the refused 128.
    ASSERT_TRUE (p.keyboardNoteOff (127));
    const auto sent = drain (p);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].note, 127);
    EXPECT_EQ (sent[0].velocity, 0);
    EXPECT_EQ (sent[0].on, 0);
}

TEST (KeyboardNotes, AKeyboardNotePlays)
{
    varn::test::Harness h;
    auto& p = h.processor();
    // Velocity 0 is sent as byte 1, so the note must still sound rather than act as a note-off.
    ASSERT_TRUE (p.keyboardNoteOn (69, 0.0f));
    const auto out = learntest::renderOnAudioThread (h, 4800, {});
    EXPECT_GT (varn::test::peak (out), 1.0e-4f);
}
