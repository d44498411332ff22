// Undoable edits of operator samples and user wavetables: each is one named step that
// undo and redo move between exactly two recorded states, and an edit that changes
// nothing (or a file that does not decode) makes no step.
#include "../MediaFixtures.h"
#include "../undo/UndoTestSupport.h"

#include <functional>
#include <memory>
#include <vector>

using varn::test::UndoFixture;

namespace
{
using P = PALIXAudioProcessor;
using Ref = P::OperatorSampleRef;

// Built through fromUTF8 because juce::String's plain char constructor takes ASCII only. The
// expected step names must match byte for byte, separator spaces included.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// The frame count is the only thing callers choose about the audio, so two files written with
// different counts differ in length and in size on disk.
bool writeWav (const juce::File& file, int frames)
{
    return mediatest::writeRampWav (file, frames, 1, 44100.0, 0.2f, 50);
}

using mediatest::sineUserTable;

// Everything an edit may touch on one operator: the reference, which data plays, the
// user wavetable and the two parameters that choose it.
juce::String operatorState (P& p, int op)
{
    const auto ref = p.getOperatorSampleRef (op);
    const auto data = p.getOperatorSample (op);
    const auto wt = p.getOperatorWavetable (op);
    // Picks the operator's letter by index, so op 2 reads the parameters under "op.C.". Only 0 to
    // 3 are valid here; index 4 would be the literal's terminating null.
    const juce::String prefix = juce::String ("op.") + "ABCD"[op] + ".";
    juce::String t;
    // The sample and the wavetable go in by id, with "-" for none, and not by content. Equal
    // strings therefore mean that undo brought back data with the same id, which a fresh decode of
    // the same file need not satisfy.
    t << ref.path << "|" << ref.rel << "|" << ref.size << "|" << (ref.embed ? "embed" : "file") << "|"
      << (data != nullptr ? juce::String ((juce::int64) data->id) : "-") << "|"
      << (wt != nullptr ? juce::String (wt->id) : "-") << "|"
      << p.parameters.getRawParameterValue (prefix + "src")->load() << "|"
      << p.parameters.getRawParameterValue (prefix + "wttable")->load();
    return t;
}

// Keeps the real files that the path-based loads need. Each test gets a folder of its own, named
// by a new Uuid, so runs side by side cannot overwrite each other's kick.wav.
class SampleEdits : public UndoFixture
{
protected:
    SampleEdits()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("varn-sampleundo-" + juce::Uuid().toString());
        folder.createDirectory();
        // The two files have different lengths, so replacing one by the other is a real change of
        // data and of recorded size.
        writeWav (kick(), 1200);
        writeWav (snare(), 700);
    }
    ~SampleEdits() override { folder.deleteRecursively(); }

    juce::File kick() const { return folder.getChildFile ("kick.wav"); }
    juce::File snare() const { return folder.getChildFile ("snare.wav"); }

    int stepCount() const { return proc->undoManager.getUndoDescriptions().size(); }
    // Descriptions come newest first, so index 0 is the step that the next undo would take back.
    juce::String lastStep() const { return proc->undoManager.getUndoDescriptions()[0]; }

    juce::File folder;
};

// One edit that must make exactly one step. The state is compared for operator op only, so edit
// has to act on that same operator. A null prepare means the case starts from a fresh processor.
struct EditCase
{
    const char* what;
    int op;
    std::function<void (P&)> prepare; // sets up without undo
    std::function<void (P&)> edit;
    juce::String step;
};
} // namespace

TEST_F (SampleEdits, EachEditIsOneNamedStepThatUndoAndRedoMoveAcross)
{
    // An empty string is the success result here. The ASSERT leaves only this lambda when it
    // fails, so the case would still run on to its own checks.
    const auto loadFile = [] (P& p, int op, const juce::File& f) { ASSERT_TRUE (p.loadOperatorSampleFile (op, f).isEmpty()); };
    // Passes the sample that already plays back in with a copy of its reference, so the embed flag
    // is all that changes, and no undo step is recorded for it.
    const auto embedded = [] (P& p, int op)
    {
        auto ref = p.getOperatorSampleRef (op);
        ref.embed = true;
        p.setOperatorSample (op, ref, p.getOperatorSample (op));
    };

    const std::vector<EditCase> cases {
        { "load into an empty operator", 0, nullptr,
          [&] (P& p) { EXPECT_TRUE (p.loadOperatorSampleWithUndo (0, kick().getFullPathName())); },
          "Load sample: OSC A" + dot + "kick.wav" },
        { "load over another sample keeps its embed flag", 2,
          [&] (P& p) { loadFile (p, 2, snare()); embedded (p, 2); },
          [&] (P& p)
          {
              EXPECT_TRUE (p.loadOperatorSampleWithUndo (2, kick().getFullPathName()));
              // The flag belongs to what the operator had before: prepare set it on the snare, and
              // the kick must inherit it while path and size come from the new file.
              EXPECT_TRUE (p.getOperatorSampleRef (2).embed);
              EXPECT_EQ (p.getOperatorSampleRef (2).size, kick().getSize());
          },
          "Load sample: OSC C" + dot + "kick.wav" },
        { "embed on", 1, [&] (P& p) { loadFile (p, 1, kick()); },
          [&] (P& p) { EXPECT_TRUE (p.setOperatorSampleEmbeddedWithUndo (1, true)); },
          "Embed sample: OSC B ON" },
        { "embed off", 1, [&] (P& p) { loadFile (p, 1, kick()); embedded (p, 1); },
          [&] (P& p) { EXPECT_TRUE (p.setOperatorSampleEmbeddedWithUndo (1, false)); },
          "Embed sample: OSC B OFF" },
        { "clear", 3, [&] (P& p) { loadFile (p, 3, snare()); },
          [&] (P& p)
          {
              p.clearOperatorSampleWithUndo (3);
              EXPECT_EQ (p.getOperatorSample (3), nullptr);
              EXPECT_TRUE (p.getOperatorSampleRef (3) == Ref {});
          },
          "Clear sample: OSC D" },
        { "wavetable import named after the table", 0, nullptr,
          [&] (P& p) { p.importWavetableWithUndo (0, sineUserTable (2, "Glass"), {}); },
          "Import wavetable: OSC A" + dot + "Glass" },
        { "wavetable import under the caller's name", 2, [&] (P& p) { p.setOperatorWavetable (2, sineUserTable (1, "Old")); },
          [&] (P& p) { p.importWavetableWithUndo (2, sineUserTable (3, "New"), "PASTE WAVETABLE"); },
          "PASTE WAVETABLE" },
        { "wavetable import with the user table already selected", 1,
          [&] (P&)
          {
              // With both parameters already at the values that select the user table, the import
              // has only the table itself to change. It must still count as one step, and undo
              // must leave the two parameters where they are.
              drag ("op.B.src", { 7.0f });
              drag ("op.B.wttable", { 5.0f });
          },
          [&] (P& p) { p.importWavetableWithUndo (1, sineUserTable (1, "Pad"), {}); },
          "Import wavetable: OSC B" + dot + "Pad" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case keeps the history, samples and parameters of earlier cases
        // out of the comparison.
        proc = std::make_unique<P>();
        if (c.prepare)
            c.prepare (*proc);
        // Closes any parameter step that prepare left open, such as the one from drag. Left open,
        // it could be counted as part of the edit or merge with its step, and the check for one
        // more step would mean nothing.
        palix::commitParameterStep (proc->parameters);

        const auto before = operatorState (*proc, c.op);
        const int stepsBefore = stepCount();
        c.edit (*proc);
        const auto after = operatorState (*proc, c.op);

        // If both states were equal, every undo and redo check below would pass without proving
        // anything.
        EXPECT_NE (after, before);
        EXPECT_EQ (stepCount(), stepsBefore + 1);
        EXPECT_EQ (lastStep(), c.step);

        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_EQ (operatorState (*proc, c.op), before);
        ASSERT_TRUE (proc->undoManager.redoInFxScope());
        EXPECT_EQ (operatorState (*proc, c.op), after);
        // The second undo shows that redo did not record a changed "before" state.
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_EQ (operatorState (*proc, c.op), before);
    }
}

TEST_F (SampleEdits, EditsThatChangeNothingOrFailMakeNoStep)
{
    // The file exists and has the right extension, so the load has to fail at decoding and not at
    // finding it.
    const auto garbage = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not a wave file at all"));
    auto shared = sineUserTable (1, "Same");
    auto invalid = sineUserTable (1, "Bad");
    // Only frames is resized after the table was built, which makes this the malformed table of
    // the last case.
    invalid->frames.resize (100);

    // The return values are not a count of steps: loading the same file again returns true because
    // the file plays, yet records nothing, while setting the embed flag to the value it has
    // returns false.
    const std::vector<std::pair<const char*, std::function<void (P&)>>> edits {
        { "embed without a sample", [] (P& p) { EXPECT_FALSE (p.setOperatorSampleEmbeddedWithUndo (0, true)); } },
        { "embed to the flag it has", [] (P& p) { EXPECT_FALSE (p.setOperatorSampleEmbeddedWithUndo (1, false)); } },
        { "clear without a sample", [] (P& p) { p.clearOperatorSampleWithUndo (0); } },
        { "the same file again", [this] (P& p) { EXPECT_TRUE (p.loadOperatorSampleWithUndo (1, kick().getFullPathName())); } },
        { "an undecodable file", [&] (P& p) { EXPECT_FALSE (p.loadOperatorSampleWithUndo (1, garbage.getFullPathName())); } },
        { "a missing file", [this] (P& p) { EXPECT_FALSE (p.loadOperatorSampleWithUndo (1, folder.getChildFile ("none.wav").getFullPathName())); } },
        { "a relative path", [] (P& p) { EXPECT_FALSE (p.loadOperatorSampleWithUndo (1, "kick.wav")); } },
        { "an operator that does not exist", [this] (P& p) { EXPECT_FALSE (p.loadOperatorSampleWithUndo (4, kick().getFullPathName())); } },
        { "the table already playing", [&] (P& p) { p.importWavetableWithUndo (2, shared, {}); } },
        { "no table", [] (P& p) { p.importWavetableWithUndo (0, nullptr, {}); } },
        { "a malformed table", [&] (P& p) { p.importWavetableWithUndo (0, invalid, {}); } },
    };

    // Gives the "same again" cases something to match: operator B plays the kick, and operator C
    // plays the shared table with its parameters already selecting it. Operators A and D stay
    // empty for the cases that need nothing there.
    ASSERT_TRUE (proc->loadOperatorSampleFile (1, kick()).isEmpty());
    drag ("op.C.src", { 7.0f });
    drag ("op.C.wttable", { 5.0f });
    proc->setOperatorWavetable (2, shared);
    palix::commitParameterStep (proc->parameters);

    // Covers all four operators, so an edit that reached the wrong one would show too.
    juce::String state;
    for (int op = 0; op < 4; ++op)
        state << operatorState (*proc, op) << "\n";
    const int steps = stepCount();

    // The edits run one after another on the same processor. That works because each must leave
    // everything as it was, but one that fails to can make later cases fail as well.
    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        edit (*proc);
        EXPECT_EQ (stepCount(), steps);
        juce::String now;
        for (int op = 0; op < 4; ++op)
            now << operatorState (*proc, op) << "\n";
        EXPECT_EQ (now, state);
    }
}

TEST (SampleActions, SizeCountsTheKilobytesOfBothSidesPlus64)
{
    PALIXAudioProcessor p;
    // No audio is allocated: the size has to come from channels times length times 4 bytes, not
    // from the buffer.
    const auto sample = [] (int channels, uint32_t frames)
    {
        auto s = std::make_shared<palix::smp::SampleData>();
        s->channels = channels;
        s->length = frames;
        return palix::smp::SamplePtr (s);
    };

    EXPECT_EQ (varn::OpSampleAction (p, 0, {}, {}, nullptr, nullptr).getSizeInUnits(), 64);
    // 1000 frames mono = 4000 bytes: 3 whole kilobytes.
    EXPECT_EQ (varn::OpSampleAction (p, 0, {}, {}, nullptr, sample (1, 1000)).getSizeInUnits(), 67);
    // 4000 + 2 x 4096 x 4 = 36768 bytes: 35 kilobytes.
    EXPECT_EQ (varn::OpSampleAction (p, 0, {}, {}, sample (1, 1000), sample (2, 4096)).getSizeInUnits(), 99);

    // For the pair below, one frame and two frames make three, at 2 kilobytes each: 64 + 6 = 70.
    EXPECT_EQ (varn::OpWavetableAction (p, 0, nullptr, nullptr).getSizeInUnits(), 64);
    // A frame is 512 floats, 2 kilobytes.
    EXPECT_EQ (varn::OpWavetableAction (p, 0, sineUserTable (1, "a"), sineUserTable (2, "b")).getSizeInUnits(), 70);
}

// The file an operator already plays, loaded again, makes no step also when what plays came back
// from a sound's own embedded copy of it (a whole-sound undo, A/B, a restore) and is not shared
// with the file any more; a file that plays otherwise still makes its step.
TEST_F (SampleEdits, LoadingTheSampleAnOperatorPlaysFromASoundMakesNoStep)
{
    ASSERT_TRUE (proc->loadOperatorSampleWithUndo (1, kick().getFullPathName()));
    ASSERT_TRUE (proc->setOperatorSampleEmbeddedWithUndo (1, true));
    // The embed flag must be on before the capture, so that the sound carries its own copy and
    // applying it replaces the sample that came from the file.
    ASSERT_TRUE (proc->applyPatchSnapshot (proc->capturePatchSnapshot()));
    const auto playing = proc->getOperatorSample (1);
    ASSERT_NE (playing, nullptr);
    const auto state = operatorState (*proc, 1);
    const int steps = stepCount();

    EXPECT_TRUE (proc->loadOperatorSampleWithUndo (1, kick().getFullPathName()));
    EXPECT_EQ (stepCount(), steps) << lastStep();
    EXPECT_EQ (operatorState (*proc, 1), state);
    // Compares the pointers: even an equal sample decoded anew must not take the place of the one
    // playing.
    EXPECT_EQ (proc->getOperatorSample (1), playing);

    // The file changed on disk: the load is an edit.
    ASSERT_TRUE (writeWav (kick(), 900));
    // The path is the same as before but the file now has 900 frames instead of 1200, so a check
    // on the path alone would wrongly skip this load.
    EXPECT_TRUE (proc->loadOperatorSampleWithUndo (1, kick().getFullPathName()));
    EXPECT_EQ (stepCount(), steps + 1);
    EXPECT_EQ (proc->getOperatorSample (1)->length, 900u);
}
