#include "ui/mod/ModPanelFixture.h"

#include "params/ParameterHelp.h"

// The random mode of MOD 1..4 in the curve editor: its switches and SMOOTH amount as undo
// steps, the readout of what it does, and the random line's clock and history.
namespace
{
using varn::ModCurveEditor;
using varn::test::deliverPendingMessages;
using varn::test::ModPanel;
using varn::test::mouseAt;
using varn::test::undoSteps;

const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

class RandomMode : public ModPanel
{
protected:
    RandomMode()
    {
        section.selectSource (1);
        hostSet ("modparam.1.sync", 0.0f);
        hostSet ("modparam.1.rndstep", 0.0f);
        hostSet ("modparam.1.rndsmooth", 1.0f);
        hostSet ("modparam.1.rate", 4.0f);
        p.undoManager.clearUndoHistory();
    }
    ModCurveEditor& editor() { return section.getCurveEditor(); }
    void clickAt (juce::Point<float> at)
    {
        editor().mouseDown (mouseAt (editor(), at));
        editor().mouseUp (mouseAt (editor(), at));
    }
};
} // namespace

TEST_F (RandomMode, SwitchesAndReadsOutWhatItDoes)
{
    clickAt ({ 60.0f, 10.0f });
    ASSERT_TRUE (editor().isRandomOn());
    EXPECT_EQ (undoSteps (p), "MOD02: RANDOM");
    EXPECT_TRUE (editor().getSmoothBox().isVisible());
    EXPECT_EQ (editor().getSmoothBox().getBounds(), juce::Rectangle<int> (91, 222, 84, 16));
    EXPECT_EQ (editor().getHistory().size(), 2u);
    EXPECT_EQ (editor().getReadout(), "SMOOTH 100 %" + dot + "NEW VALUE EVERY 250 MS");
    EXPECT_EQ (editor().smoothValueText(), "100 %");
    gallery ("mod02-random");

    // STEP is one named step; clicking it again records nothing; the SMOOTH box greys out.
    p.undoManager.clearUndoHistory();
    const juce::Point<float> stepChip { 20.0f, 230.0f };
    clickAt (stepChip);
    EXPECT_TRUE (editor().isStepMode());
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: STEP");
    clickAt (stepChip);
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: STEP");
    EXPECT_EQ (editor().smoothValueText(), juce::String::fromUTF8 ("\xe2\x80\x93"));
    EXPECT_FALSE (editor().commitTypedSmooth ("50"));
    EXPECT_EQ (editor().getReadout(), "STEP" + dot + "NEW VALUE EVERY 250 MS");
    hostSet ("modparam.1.rate", 0.0f);
    editor().refreshRandomState();
    EXPECT_EQ (editor().getReadout(), "STEP" + dot + "STOPPED AT 0 HZ");

    struct Period
    {
        double seconds;
        const char* text;
    };
    const Period periods[] = { { 0.25, "250 MS" }, { 2.0, "2.00 S" }, { 12.5, "12.5 S" }, { 0.01, "10.0 MS" }, { 600.0, "600 S" } };
    for (const auto& c : periods)
        EXPECT_EQ (ModCurveEditor::formatPickPeriod (c.seconds), c.text);

    // The drawn curve comes back unchanged with SHAPE.
    const auto pointsBefore = editor().getPoints();
    clickAt ({ 20.0f, 10.0f });
    EXPECT_FALSE (editor().isRandomOn());
    EXPECT_FALSE (editor().getSmoothBox().isVisible());
    EXPECT_EQ (editor().getPoints(), pointsBefore);
}

TEST_F (RandomMode, SmoothAmountStepsAreOneUndoStepPerBurst)
{
    clickAt ({ 60.0f, 10.0f });
    hostSet ("modparam.1.rndsmooth", 0.5f);
    editor().refreshRandomState();
    auto& box = editor().getSmoothBox();
    for (int i = 0; i < 4; ++i)
        box.onStep (1);
    EXPECT_TRUE (box.gestureOpen);
    EXPECT_TRUE (box.isTimerRunning());
    box.timerCallback(); // 350 ms after the last wheel step
    EXPECT_FALSE (box.gestureOpen);
    EXPECT_NEAR (plain ("modparam.1.rndsmooth"), 0.7f, 1.0e-4f);
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: SMOOTH");

    p.undoManager.clearUndoHistory();
    EXPECT_TRUE (editor().commitTypedSmooth ("150"));
    EXPECT_FLOAT_EQ (plain ("modparam.1.rndsmooth"), 1.0f);
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: SMOOTH 100 %");
    EXPECT_FALSE (editor().commitTypedSmooth ("lots"));

    // A drag whose release never arrived (the window lost the mouse) is a step of its own at
    // the next press.
    p.undoManager.clearUndoHistory();
    hostSet ("modparam.1.rndsmooth", 0.5f);
    editor().refreshRandomState();
    juce::Component& c = box;
    const juce::Point<float> at { 40.0f, 8.0f };
    c.mouseDown (mouseAt (c, at));
    c.mouseDrag (mouseAt (c, at.translated (0.0f, -9.0f), {}, at));
    c.mouseDown (mouseAt (c, at));
    EXPECT_FALSE (box.gestureOpen);
    c.mouseDrag (mouseAt (c, at.translated (0.0f, -9.0f), {}, at));
    c.mouseUp (mouseAt (c, at.translated (0.0f, -9.0f), {}, at));
    EXPECT_NEAR (plain ("modparam.1.rndsmooth"), 0.6f, 1.0e-4f);
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: SMOOTH | MOD02 RANDOM: SMOOTH");
}

// A burst of SMOOTH steps still open (its closing timer not yet run) when the editor goes
// from the screen or is destroyed: its gesture ends there as one step.
TEST_F (RandomMode, ASmoothBurstEndsWhenTheEditorIsHiddenOrDestroyed)
{
    clickAt ({ 60.0f, 10.0f });
    hostSet ("modparam.1.rndsmooth", 0.5f);
    editor().refreshRandomState();
    varn::test::HostEar ear (p);
    editor().getSmoothBox().onStep (1);
    ASSERT_EQ (ear.openGestures, 1);
    section.setVisible (false);
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_FALSE (editor().getSmoothBox().gestureOpen);
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: SMOOTH");

    section.setVisible (true);
    p.undoManager.clearUndoHistory();
    {
        varn::ModSection other { p };
        host.addAndMakeVisible (other);
        other.selectSource (1);
        auto& e = other.getCurveEditor();
        e.refreshRandomState();
        e.getSmoothBox().onStep (1);
        ASSERT_EQ (ear.openGestures, 1);
    }
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_EQ (undoSteps (p), "MOD02 RANDOM: SMOOTH");
}

TEST_F (RandomMode, TheLineAdvancesOnlyWhileRunningAndForgetsWhatScrolledOff)
{
    clickAt ({ 60.0f, 10.0f });
    editor().appendRandomSample (0.5, 0.3f, 0, false);
    EXPECT_EQ (editor().getHistory().size(), 2u); // stands still while not running
    editor().appendRandomSample (0.5, 0.3f, 7, true);
    ASSERT_EQ (editor().getHistory().size(), 3u);
    EXPECT_EQ (editor().getPickMarks().size(), 1u);
    for (int i = 0; i < 40; ++i)
        editor().appendRandomSample (0.25, i % 2 == 0 ? 0.8f : 0.2f, 7 + i, true);
    const auto& history = editor().getHistory();
    EXPECT_NEAR (history.back().time, 10.5, 1.0e-9);
    // 52 px per second over a 449 px view: nothing older than about 8.4 s stays, but one.
    EXPECT_GT (history[1].time, 10.5 - 8.5);
    EXPECT_FALSE (editor().getPickMarks().empty());
    EXPECT_GT (editor().getPickMarks().front().time, 10.5 - 8.5);
    gallery ("mod02-random-line");
}
