/*
 * Checks copying an oscillator's sound to another operator, both through the context menu's item
 * ids and through the functions behind them. A copy fills one clipboard object that outlives a
 * single processor, so the fixture empties it after each test. Tests prepare operators with
 * normalised parameter edits, copy, paste or copy an envelope, then compare the parameters,
 * spectrum, sample and undo history. A gesture counter listening to the whole processor shows when
 * a paste left the parameters alone.
 */
#include "ui/osc/OscClipboard.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"

#include <gtest/gtest.h>

namespace
{
// One instance listens to all parameters, so the count is a total and does not tell which
// parameter began a gesture.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { begins += starting ? 1 : 0; }
    int begins = 0;
};

class OscClipboardTest : public ::testing::Test
{
protected:
    OscClipboardTest()
    {
        for (auto* p : proc.getParameters())
            p->addListener (&gestures);
    }
    // The gestures member is destroyed before proc, so the listener has to come off here, or the
    // processor would keep pointers to a dead object.
    ~OscClipboardTest() override
    {
        for (auto* p : proc.getParameters())
            p->removeListener (&gestures);
        // Drops the copied sample and the source operator, so that the next test starts with PASTE
        // greyed out.
        varn::OscClipboard::instance() = {};
    }

    float value (const juce::String& id) { return proc.parameters.getParameter (id)->getValue(); }
    // Takes the normalised 0..1 value, not plain units. The gesture is closed and the step
    // committed before returning, which keeps test setup apart from the undo step of a later
    // paste.
    void set (const juce::String& id, float v)
    {
        auto* p = proc.parameters.getParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (v);
        p->endChangeGesture();
        palix::commitParameterStep (proc.parameters);
    }
    static std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> items;
        // The true flag makes the iterator descend into submenus, so the copy targets appear in
        // the same flat list as the top entries.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            items.push_back (it.getItem());
        return items;
    }

    PALIXAudioProcessor proc;
    GestureCount gestures;
};
} // namespace

TEST_F (OscClipboardTest, IdListHoldsTheSoundAndNotTheRouting)
{
    // Operator indices are clamped: 7 ends at D and -3 below ends at A.
    const auto ids = varn::oscCopyIdList (7);
    // Entries 0 to 50 are the 51 operator ids and 51 to 57 the 7 envelope ids, 58 together. The
    // order is checked at both ends of each group.
    ASSERT_EQ (ids.size(), 58);
    EXPECT_EQ (ids[0], "op.D.coarse");
    EXPECT_EQ (ids[50], "op.D.wttable");
    EXPECT_EQ (ids[51], "env.D.amp.attack");
    EXPECT_EQ (ids[57], "env.D.amp.rcurve");
    EXPECT_EQ (varn::oscCopyIdList (-3)[0], "op.A.coarse");
    for (const char* routing : { "op.D.on", "op.D.solo", "op.D.sync", "op.D.ring", "op.D.velocity", "out.D" })
        EXPECT_FALSE (ids.contains (routing)) << routing;
    // Every id names a real parameter of the processor.
    for (const auto& id : ids)
        EXPECT_NE (proc.parameters.getParameter (id), nullptr) << id;
}

TEST_F (OscClipboardTest, MenuFollowsTheProcessWideClipboard)
{
    juce::PopupMenu menu;
    varn::oscContextMenu (menu, nullptr, 2);
    auto items = itemsOf (menu);
    EXPECT_TRUE (items.front().isSectionHeader);
    EXPECT_EQ (items.front().text, "OSC C");
    std::vector<std::pair<int, juce::String>> got;
    // Section headers and separators carry item id 0 and are left out of the comparison.
    for (const auto& it : items)
        if (it.itemID != 0)
        {
            got.emplace_back (it.itemID, it.text);
            EXPECT_FALSE (it.isTicked);
            // Nothing has been copied yet, so PASTE alone is disabled.
            EXPECT_EQ (it.isEnabled, it.itemID != 30002) << it.itemID;
        }
    // A target's id is 30010 plus its operator index. The menu belongs to C, index 2, so 30012 is
    // absent.
    const std::vector<std::pair<int, juce::String>> expected {
        { 30001, "COPY OSC" }, { 30002, "PASTE OSC (SOUND, NOT ROUTING)" },
        { 30010, "A" }, { 30011, "B" }, { 30013, "D" }, { 30004, "ALL" }
    };
    EXPECT_EQ (got, expected);

    EXPECT_TRUE (varn::performOscMenuItem (proc, 1, 30001));
    EXPECT_EQ (varn::OscClipboard::instance().sourceOsc, 1);
    // Another instance's editor sees the same clipboard.
    PALIXAudioProcessor other;
    juce::PopupMenu again;
    varn::oscContextMenu (again, nullptr, 0);
    for (const auto& it : itemsOf (again))
        if (it.itemID == 30002)
        {
            EXPECT_EQ (it.text, "PASTE OSC B (SOUND, NOT ROUTING)");
            EXPECT_TRUE (it.isEnabled);
        }
    // An id that the menu does not offer returns false, so the caller can tell that it was not
    // handled.
    EXPECT_FALSE (varn::performOscMenuItem (proc, 1, 30003));
    EXPECT_FALSE (varn::performOscMenuItem (proc, 1, 1));
}

TEST_F (OscClipboardTest, PasteIsOneStepThatKeepsRoutingAndUndoesWhole)
{
    set ("op.A.coarse", 0.8f);
    set ("env.A.amp.attack", 0.6f);
    std::vector<float> amps (64, 0.0f), phases (64, 0.0f);
    amps[0] = 1.0f;
    amps[2] = 0.5f;
    phases[2] = 0.25f;
    proc.setOperatorSpectrum (0, amps, phases, true);
    proc.refreshOperatorWaveName (0);
    auto sample = std::make_shared<palix::smp::SampleData>();
    sample->length = 16;
    sample->channels = 1;
    sample->sampleRate = 44100.0;
    sample->audio.setSize (1, 16 + 8);
    // setSize leaves new sample memory undefined unless told otherwise, so it is cleared.
    sample->audio.clear();
    proc.setOperatorSample (0, { "/tmp/osc-a.wav", "osc-a.wav", 64, false }, sample);

    // These four belong to B's routing or to the loop switch, which the copied ids leave out. They
    // are set before the paste so that an overwrite would show.
    set ("out.B", 0.3f);
    set ("op.B.on", 0.0f);
    set ("mod.B.C", 0.4f);
    set ("env.B.amp.loop", 1.0f);
    // B's state before the paste, kept for the comparison after undo.
    const float bCoarse = value ("op.B.coarse"), bAttack = value ("env.B.amp.attack");
    std::vector<float> bAmps, bPhases;
    varn::readOscSpectrum (proc, 1, bAmps, bPhases);
    const auto bName = proc.getOperatorWaveName (1);

    EXPECT_TRUE (varn::performOscMenuItem (proc, 0, 30001));
    EXPECT_TRUE (varn::performOscMenuItem (proc, 1, 30002));
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "Paste OSC B");
    EXPECT_FLOAT_EQ (value ("op.B.coarse"), value ("op.A.coarse"));
    // Without this check the equality above would also hold if A and B had started with the same
    // value.
    EXPECT_NE (value ("op.B.coarse"), bCoarse);
    EXPECT_FLOAT_EQ (value ("env.B.amp.attack"), value ("env.A.amp.attack"));
    std::vector<float> a, ph;
    varn::readOscSpectrum (proc, 1, a, ph);
    EXPECT_EQ (a, varn::OscClipboard::instance().amps);
    // Compares pointers: B shares the very sample object set on A, not a copy of its audio.
    EXPECT_EQ (proc.getOperatorSample (1), sample);
    EXPECT_EQ (proc.getOperatorSampleRef (1).rel, "osc-a.wav");
    // The routing stays with B.
    EXPECT_FLOAT_EQ (value ("out.B"), 0.3f);
    EXPECT_FLOAT_EQ (value ("op.B.on"), 0.0f);
    EXPECT_FLOAT_EQ (value ("mod.B.C"), 0.4f);
    EXPECT_FLOAT_EQ (value ("env.B.amp.loop"), 1.0f);

    // Pasting again changes nothing and makes no gesture.
    gestures.begins = 0;
    const auto before = proc.undoManager.getUndoDescriptions().size();
    varn::pasteOsc (proc, 1, varn::OscClipboard::instance());
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (proc.undoManager.getUndoDescriptions().size(), before);
    // Pasting onto the operator it came from does nothing either.
    varn::pasteOsc (proc, 0, varn::OscClipboard::instance());
    // The counter was not reset since the paste onto B, so zero covers both pastes.
    EXPECT_EQ (gestures.begins, 0);

    // One undo has to bring back parameters, spectrum, wave name and sample together; a paste
    // split into several steps would fail the checks below.
    ASSERT_TRUE (proc.undoManager.undo());
    EXPECT_FLOAT_EQ (value ("op.B.coarse"), bCoarse);
    EXPECT_FLOAT_EQ (value ("env.B.amp.attack"), bAttack);
    varn::readOscSpectrum (proc, 1, a, ph);
    EXPECT_EQ (a, bAmps);
    EXPECT_EQ (ph, bPhases);
    EXPECT_EQ (proc.getOperatorWaveName (1), bName);
    EXPECT_EQ (proc.getOperatorSample (1), nullptr);
    EXPECT_TRUE (proc.getOperatorSampleRef (1).path.isEmpty());
    // The clipboard keeps the sample alive on its own.
    proc.setOperatorSample (0, {}, nullptr);
    EXPECT_EQ (varn::OscClipboard::instance().sampleData, sample);
}

TEST_F (OscClipboardTest, EnvelopeCopyNamesItsTargets)
{
    set ("env.C.amp.decay", 0.9f);
    set ("env.C.amp.rcurve", 0.1f);
    // 30004 copies to the other three operators, so the description lists A B D without C.
    EXPECT_TRUE (varn::performOscMenuItem (proc, 2, 30004));
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "Copy ENV C to A B D");
    for (const char* x : { "A", "B", "D" })
    {
        EXPECT_FLOAT_EQ (value (juce::String ("env.") + x + ".amp.decay"), value ("env.C.amp.decay")) << x;
        EXPECT_FLOAT_EQ (value (juce::String ("env.") + x + ".amp.rcurve"), value ("env.C.amp.rcurve")) << x;
    }
    // All four envelopes got the same decay and rcurve above; this edit gives the next copy
    // something to change.
    set ("env.B.amp.decay", 0.2f);
    // Target 1 is the source, 9 is no operator and the second 2 is a duplicate. What remains is 2
    // and 0, in the order given, and the description follows that order too.
    EXPECT_EQ (varn::copyAmpEnvelope (proc, 1, { 2, 1, 9, 2, 0 }), (std::vector<int> { 2, 0 }));
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "Copy ENV B to C A");
    const auto steps = proc.undoManager.getUndoDescriptions().size();
    // With the source and an invalid index as its only targets, the copy returns an empty list and
    // adds no undo step.
    EXPECT_TRUE (varn::copyAmpEnvelope (proc, 1, { 1, -1 }).empty());
    EXPECT_EQ (proc.undoManager.getUndoDescriptions().size(), steps);
    set ("env.D.amp.sustain", 0.1f);
    EXPECT_TRUE (varn::performOscMenuItem (proc, 3, 30010));
    EXPECT_EQ (proc.undoManager.getUndoDescription(), "Copy ENV D to A");
}
