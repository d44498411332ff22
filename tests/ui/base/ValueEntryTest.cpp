// Typed value entry: the box's place and look, applying and discarding typed text (one undo
// step, or none), one open box per editor (two editors never close each other's), the
// parent taking the box with it, the typed forms the parameters read, and the alt-click
// reset of wired sliders. The box and its slider go to the gallery.
#include "ui/base/ValueEntry.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "support/Gallery.h"
#include "support/Harness.h"
#include "support/HeadlessWindow.h"
#include "ui/base/AttachedSlider.h"
#include "ui/base/Fonts.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"

#include "StoreHost.h"

#include <gtest/gtest.h>

namespace juce::detail
{
// JUCE's Linux run loop step; the tests have no application loop of their own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using Box = varn::valuegest::Box;
using varn::test::makeMouseEvent;

// Drains the message queue by hand. Passing true makes each step return false once nothing is
// pending, which ends the loop, and the cap of 1000 steps stops a message that keeps reposting
// itself from hanging the test.
void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// One editor: a window holding the host that owns the store, and a wired slider in it.
struct Editor
{
    // The processor is only borrowed, so it must outlive the editor; in the tests the fixture or
    // an earlier local holds it. Passing another id wires the same slider to a different
    // parameter.
    explicit Editor (PALIXAudioProcessor& p, const juce::String& id = "op.A.level") : host (p)
    {
        window.addAndMakeVisible (host);
        host.setBounds (window.getLocalBounds());
        parameter = p.parameters.getParameter (id);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.parameter = parameter;
        host.addAndMakeVisible (slider);
        slider.setBounds (100, 100, 60, 40);
        varn::wireSliderGestures (slider, parameter);
    }

    Box* doubleClick() { return doubleClickOn (slider); }
    // Static, so a test can also open a box on a slider it added to the host itself. The call goes
    // through juce::Component, where the handler is public, and virtual dispatch still reaches the
    // slider's override. The result is whatever box the slider's editor has open afterwards, null
    // if there is none.
    static Box* doubleClickOn (varn::AttachedSlider& s)
    {
        static_cast<juce::Component&> (s).mouseDoubleClick (makeMouseEvent (s, { { 10, 10 } }));
        return varn::valuegest::currentBox (s);
    }

    // Members are destroyed in reverse order, so the slider goes first, then the host, then the
    // window that holds them.
    varn::test::HeadlessWindow window { 400, 300 };
    varn::test::StoreHost host;
    varn::AttachedSlider slider;
    juce::RangedAudioParameter* parameter = nullptr;
};

// GoogleTest builds a new fixture for each test, so parameter values and undo steps don't carry
// over from one test to the next.
class ValueEntryTest : public ::testing::Test
{
protected:
    // Drops whatever building the processor may have recorded, so that steps() counts from zero in
    // the test body.
    void SetUp() override { proc().undoManager.clearUndoHistory(); }
    // Runs after the test body's locals are gone but before the harness is destroyed, so deletions
    // that closed boxes left in the queue still happen while the processor exists.
    void TearDown() override { dispatchPendingMessages(); }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    // Counts the transactions that can still be undone; one that has been undone drops out of the
    // count.
    int steps() { return proc().undoManager.getUndoDescriptions().size(); }

    // Hands the key straight to the box, so the result doesn't depend on which component has the
    // focus. Closing finishes later on the message queue, so callers dispatch before they check
    // that the box is gone.
    static void press (Box& box, const juce::KeyPress& key) { static_cast<juce::Component&> (box).keyPressed (key); }

    varn::test::Harness harness;
};

TEST (ValueEntryBounds, SizeAndPlaceInTheParent)
{
    juce::Component parent;
    parent.setSize (400, 300);
    juce::Component control;
    parent.addAndMakeVisible (control);

    struct Case
    {
        juce::Rectangle<int> control;
        juce::Rectangle<int> box;
    };
    // The box is centred on the control, then pushed inside the 400 x 300 parent. First row: 40 +
    // 14 = 54 is raised to 58, x = 120 - 29 = 91 and y = 110 - 8 = 102. Last row: centring would
    // give x = 395 - 29 = 366 and y = 295 - 8 = 287, but the box must end at 400 and 300, so it
    // moves to 342 and 283.
    const Case cases[] = {
        { { 100, 100, 40, 20 }, { 91, 102, 58, 17 } },  // narrow: the minimum width
        { { 100, 100, 200, 20 }, { 152, 102, 96, 17 } }, // wide: the maximum width
        { { 100, 100, 60, 20 }, { 93, 102, 74, 17 } },   // between: 14 wider than the control
        { { 0, 0, 60, 10 }, { 0, 0, 74, 17 } },          // at the top left corner
        { { 390, 290, 10, 10 }, { 342, 283, 58, 17 } },  // at the bottom right corner
    };
    for (const auto& c : cases)
    {
        control.setBounds (c.control);
        EXPECT_EQ (varn::valueEntryBounds (control, 58, 96), c.box) << c.control.toString();
    }

    parent.setSize (50, 12); // a parent smaller than the box
    control.setBounds (10, 0, 30, 12);
    // The width would be 30 + 14 = 44, raised to 58, and the height 17; both are cut to the
    // parent's 50 x 12.
    EXPECT_EQ (varn::valueEntryBounds (control, 58, 96), juce::Rectangle<int> (0, 0, 50, 12));
    // The minimum wins over a smaller maximum: the width is 58 before the parent cuts it to 50.
    // Had the maximum won, it would be 20.
    EXPECT_EQ (varn::valueEntryBounds (control, 58, 20).getWidth(), 50); // a maximum below the minimum
}

TEST_F (ValueEntryTest, DoubleClickOpensTheBoxOverTheSlider)
{
    Editor editor (proc());
    auto* box = editor.doubleClick();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &editor.host);
    EXPECT_EQ (box->getBounds(), varn::valueEntryBounds (editor.slider, 58, 96));
    EXPECT_EQ (box->getText(), editor.parameter->getCurrentValueAsText());
    EXPECT_TRUE (box->hasKeyboardFocus (false));
    EXPECT_TRUE (varn::flagProperty (*box, varn::varnLcdId()));
    EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), varn::accent);
    EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId), juce::Colour (0x59ff5c00));
    EXPECT_EQ (box->findColour (juce::TextEditor::highlightedTextColourId), varn::brightText);
    EXPECT_EQ (box->getTooltip(), "TYPE A VALUE" + varn::tipSeparator()
                                      + "Return sets it (one undo step), Escape cancels; units work in any case "
                                        "(350ms, 2k, 1/8, 40%)");
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
    // The expected height is read from the cached font, so the check doesn't assume that the font
    // reports exactly the 10.5 asked for.
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), varn::cachedFont (varn::fontKind::tabular, 10.5f, true).getHeight());
}

TEST_F (ValueEntryTest, ReturnAppliesOneStepAndUnchangedTextNone)
{
    Editor editor (proc());
    auto* box = editor.doubleClick();
    ASSERT_NE (box, nullptr);
    const float before = editor.parameter->getValue();
    // A SafePointer turns null when its component is deleted, so the deletion can be checked
    // without touching the raw pointer, which dangles by then.
    const juce::Component::SafePointer<Box> closed (box);
    press (*box, juce::KeyPress (juce::KeyPress::returnKey));
    dispatchPendingMessages(); // the framework hands the key on asynchronously
    EXPECT_EQ (closed.getComponent(), nullptr); // closed, then deleted on the message thread
    EXPECT_EQ (editor.parameter->getValue(), before);
    EXPECT_EQ (steps(), 0);

    box = editor.doubleClick();
    ASSERT_NE (box, nullptr);
    // The spaces around the text are ignored, and 40% becomes 0.4 on a parameter whose plain range
    // matches the slider's 0 to 1.
    box->setText ("  40%  ");
    press (*box, juce::KeyPress (juce::KeyPress::returnKey));
    dispatchPendingMessages();
    EXPECT_NEAR (editor.parameter->getValue(), 0.4f, 1e-6f);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), varn::parameterTitle ("op.A.level", &proc().parameters));
    // A single undo must bring back the value from before the typing, which shows that the whole
    // edit is one transaction.
    proc().undoManager.undo();
    EXPECT_EQ (editor.parameter->getValue(), before);
}

TEST_F (ValueEntryTest, EscapeAndRefusedTextChangeNothing)
{
    Editor editor (proc());
    const float before = editor.parameter->getValue();

    auto* box = editor.doubleClick();
    // This text would be accepted on Return, so only the Escape key can explain why the value
    // stays. The second half is the reverse: Return is pressed, but the text can't be read.
    box->setText ("10%");
    press (*box, juce::KeyPress (juce::KeyPress::escapeKey));
    dispatchPendingMessages();
    EXPECT_EQ (varn::valuegest::currentBox (editor.host), nullptr);

    box = editor.doubleClick();
    box->setText ("banana");
    press (*box, juce::KeyPress (juce::KeyPress::returnKey));
    dispatchPendingMessages();
    EXPECT_EQ (varn::valuegest::currentBox (editor.host), nullptr);

    EXPECT_EQ (editor.parameter->getValue(), before);
    EXPECT_EQ (steps(), 0);
}

TEST_F (ValueEntryTest, FocusLossApplies)
{
    Editor editor (proc());
    juce::TextButton elsewhere;
    // The button must accept keyboard focus, otherwise grabbing it would not take the focus away
    // from the box. No key is sent to the box in this test; losing focus is the only trigger.
    elsewhere.setWantsKeyboardFocus (true);
    editor.host.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 0, 40, 20);

    auto* box = editor.doubleClick();
    box->setText ("25%");
    elsewhere.grabKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_EQ (varn::valuegest::currentBox (editor.host), nullptr);
    EXPECT_NEAR (editor.parameter->getValue(), 0.25f, 1e-6f);
    EXPECT_EQ (steps(), 1);
}

TEST_F (ValueEntryTest, SecondBoxAppliesTheFirst)
{
    Editor editor (proc());
    varn::AttachedSlider other;
    auto* sustain = proc().parameters.getParameter ("env.A.amp.sustain");
    other.setRange (0.0, 1.0);
    editor.host.addAndMakeVisible (other);
    other.setBounds (200, 100, 60, 40);
    varn::wireSliderGestures (other, sustain);

    // No messages are dispatched in this test body, so the first box is closed but not yet deleted
    // when isClosing() is read below. Dispatching before that check would leave the pointer
    // dangling.
    auto* first = editor.doubleClick();
    first->setText ("30%");
    auto* second = Editor::doubleClickOn (other);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first);
    EXPECT_TRUE (first->isClosing());
    EXPECT_NEAR (editor.parameter->getValue(), 0.3f, 1e-6f); // applied before the second opened
    // Asked through the first slider, the lookup still finds the box over the other one: the open
    // box belongs to the editor, not to a slider.
    EXPECT_EQ (varn::valuegest::currentBox (editor.slider), second);
    EXPECT_EQ (steps(), 1);
}

TEST_F (ValueEntryTest, TwoEditorsKeepTheirOwnBoxes)
{
    // A second processor with its own parameters and store. It is declared before the editors, so
    // it outlives the one that uses it.
    varn::test::Harness otherHarness;
    Editor a (proc());
    Editor b (otherHarness.processor());

    auto* boxA = a.doubleClick();
    boxA->setText ("20%");
    auto* boxB = b.doubleClick();
    ASSERT_NE (boxA, nullptr);
    ASSERT_NE (boxB, nullptr);
    EXPECT_FALSE (boxA->isClosing()); // the other editor's box does not close this one
    EXPECT_EQ (varn::valuegest::currentBox (a.host), boxA);
    EXPECT_EQ (varn::valuegest::currentBox (b.host), boxB);

    // Passing true applies the text, false discards it. Only the first editor's parameter may take
    // the 0.2.
    boxA->close (true);
    EXPECT_NEAR (a.parameter->getValue(), 0.2f, 1e-6f);
    EXPECT_NE (b.parameter->getValue(), 0.2f);
}

TEST_F (ValueEntryTest, DeletedParentTakesTheBoxWithoutApplying)
{
    Editor editor (proc());
    // Held by pointer so that the test can delete the parent while the box is open.
    auto panel = std::make_unique<juce::Component>();
    editor.host.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 200, 100);
    int commits = 0;
    auto* box = varn::openValueEntry (*panel, { 10, 10, 60, 17 }, "1", [&] (const juce::String&) { ++commits; return true; });
    box->setText ("2");
    const juce::Component::SafePointer<Box> safe (box);
    // Nothing is dispatched between this and the checks, so the box must go at once with its
    // parent rather than through the queue. The commit callback must not run on the way, because
    // its owner may be going too.
    panel.reset();
    EXPECT_EQ (safe.getComponent(), nullptr);
    EXPECT_EQ (commits, 0);
    EXPECT_EQ (varn::valuegest::currentBox (editor.host), nullptr);
}

TEST_F (ValueEntryTest, ClosingHappensOnce)
{
    Editor editor (proc());
    int commits = 0;
    // The callback receives the text already trimmed: " 2 " arrives as "2".
    auto* box = varn::openValueEntry (editor.host, { 10, 10, 60, 17 }, "1", [&] (const juce::String& t)
    {
        ++commits;
        EXPECT_EQ (t, "2");
        return false; // refused: the box closes anyway
    });
    box->setText (" 2 ");
    box->close (true);
    // The box still exists here because its deletion waits for the message queue. The second call
    // must find it closing and leave the callback alone, so the count stays at 1.
    box->close (true);
    EXPECT_EQ (commits, 1);
    EXPECT_TRUE (box->isClosing());
}

TEST_F (ValueEntryTest, LongTextShrinksTheFontToEightAtMost)
{
    Editor editor (proc());
    const auto height = [] (float h) { return varn::cachedFont (varn::fontKind::tabular, h, true).getHeight(); };
    // Twenty digits can't fit a box 40 wide even at the smallest size, so the font stops at 8
    // instead of shrinking further.
    auto* box = varn::openValueEntry (editor.host, { 10, 10, 40, 17 }, "12345678901234567890", [] (const juce::String&) { return true; });
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), height (8.0f));
    box->close (false);

    // A text too wide at 10.5 but not at 8 gets the largest height, in steps of 0.5, that fits.
    juce::String text = "1";
    const auto width = [] (float h, const juce::String& t)
    { return varn::cachedTextWidth (varn::cachedFont (varn::fontKind::tabular, h, true), t); };
    // The box below is 58 wide and its text gets 52 of that. Zeros are added until the text is
    // just too wide at 10.5; the assertion after the loop makes sure it still fits at 8, so the
    // answer lies between the two.
    while (width (10.5f, text) <= 52.0f)
        text << "0";
    ASSERT_LT (width (8.0f, text), 52.0f);
    box = varn::openValueEntry (editor.host, { 10, 10, 58, 17 }, text, [] (const juce::String&) { return true; });
    float expected = 10.5f;
    // Halves are exact in a float, so five steps lead from 10.5 to exactly 8.0, where the
    // assertion above guarantees a fit and the loop ends at the latest.
    while (width (expected, text) > 52.0f)
        expected -= 0.5f;
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), height (expected));
    EXPECT_LT (expected, 10.5f);
    box->close (false);
}

TEST_F (ValueEntryTest, SliderThatCannotTakeABox)
{
    Editor editor (proc());
    // Each obstacle is removed before the next one is set, so every refusal has a single cause.
    editor.slider.setEnabled (false);
    EXPECT_EQ (varn::openValueEntryForSlider (editor.slider, editor.parameter), nullptr);
    editor.slider.setEnabled (true);
    // The slider's own flag is on again, but a JUCE component counts as enabled only if its
    // parents are too.
    editor.host.setEnabled (false);
    EXPECT_EQ (varn::openValueEntryForSlider (editor.slider, editor.parameter), nullptr);
    editor.host.setEnabled (true);
    // The slider is still marked visible, yet it isn't showing because its parent is hidden.
    editor.host.setVisible (false);
    EXPECT_EQ (varn::openValueEntryForSlider (editor.slider, editor.parameter), nullptr);

    // This slider has no parent, so there is nothing to put a box into.
    varn::AttachedSlider loose;
    EXPECT_EQ (varn::openValueEntryForSlider (loose, editor.parameter), nullptr);
}

TEST_F (ValueEntryTest, HooksAndSlidersWithoutParameter)
{
    Editor editor (proc());
    juce::String received;
    varn::valuegest::Hooks hooks;
    hooks.text = [] { return juce::String ("C4"); };
    hooks.commit = [&] (const juce::String& t) { received = t; return true; };
    hooks.allowedChars = "ABCDEFG#0123456789-";
    // Wires the slider a second time; the constructor already did so without hooks, and the later
    // call decides what the box shows and where its text goes.
    varn::wireSliderGestures (editor.slider, editor.parameter, hooks);
    auto* box = editor.doubleClick();
    EXPECT_EQ (box->getText(), "C4");
    box->setText ("");
    // JUCE applies an input filter to inserted text but not to setText, so the characters go in
    // this way. The lower-case d is dropped because the list holds only capitals, and x isn't in
    // it at all.
    box->insertTextAtCaret ("d#5x");
    EXPECT_EQ (box->getText(), "#5"); // only the allowed characters stay
    box->close (true);
    EXPECT_EQ (received, box->getText());

    varn::AttachedSlider plain;
    plain.setRange (0.0, 10.0, 0.5);
    plain.setValue (2.0, juce::dontSendNotification);
    editor.host.addAndMakeVisible (plain);
    plain.setBounds (10, 200, 60, 30);
    // Without a parameter the box reads its text from the slider and writes the typed value back
    // to it. 7.5 lies on the slider's 0.5 grid, so it arrives unrounded.
    varn::wireSliderGestures (plain, nullptr);
    box = Editor::doubleClickOn (plain);
    EXPECT_EQ (box->getText(), plain.getTextFromValue (2.0));
    box->setText ("7.5");
    box->close (true);
    EXPECT_DOUBLE_EQ (plain.getValue(), 7.5);
}

TEST_F (ValueEntryTest, ParseTypedValueForms)
{
    Editor editor (proc());
    struct Case
    {
        const char* id;
        const char* text;
        double plain; // the value the parameter holds afterwards
    };
    // The negative numbers are not values but markers that choose the check in the loop below. The
    // cutoff rows expect a position on a logarithmic scale: 2k gives log 100 / log 1000, about
    // 0.667, and 200Hz gives a third. Later rows for the same parameter each ask for something
    // other than what the row before left, as in 0.35, 1.5, 0.35, so each one makes a real change
    // to record.
    const Case accepted[] = {
        { "op.A.level", "40%", 0.4 },
        { "op.A.level", "  25 %  ", 0.25 },
        { "env.A.amp.attack", "350ms", 0.35 },
        { "env.A.amp.attack", "1.5S", 1.5 },
        { "env.A.amp.attack", "350MS", 0.35 },
        { "filter.0.cutoff", "2k", std::log (100.0) / std::log (1000.0) },
        { "filter.0.cutoff", "200Hz", std::log (10.0) / std::log (1000.0) },
        { "op.A.src", "pluck", -1.0 },
        { "op.A.src", "audio in", -3.0 },
        { "op.A.src", "PLU", -1.0 },
        { "arp.rate", "1/8", -2.0 },
    };
    for (const auto& c : accepted)
    {
        auto* p = proc().parameters.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // The history grows from row to row, so each row is measured against the count just before
        // it.
        const int before = steps();
        // The slider stays the one wired to op.A.level throughout; the parameter passed in decides
        // how the text is read and what is set.
        EXPECT_TRUE (varn::parseTypedValue (editor.slider, p, c.text)) << c.id << " " << c.text;
        EXPECT_EQ (steps(), before + 1) << c.text;
        // For "audio in" it is only checked that the source is no longer the pluck one set by the
        // row before. The pluck rows compare just the first letters, ignoring case, since "PLU" is
        // accepted as a short form.
        if (c.plain == -3.0)
            EXPECT_FALSE (p->getCurrentValueAsText().startsWithIgnoreCase ("PLU"));
        else if (c.plain == -1.0)
            EXPECT_TRUE (p->getCurrentValueAsText().startsWithIgnoreCase ("PLU")) << p->getCurrentValueAsText();
        else if (c.plain == -2.0)
            EXPECT_EQ (p->getCurrentValueAsText(), "1/8");
        else
            EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), c.plain, 0.002) << c.id << " " << c.text;
    }

    // The zeros only fill the struct; this loop compares with the value held before the call
    // instead.
    const Case refused[] = {
        { "op.A.level", "", 0 }, { "op.A.level", "   ", 0 }, { "op.A.level", "loud", 0 },
        { "op.A.src", "banana", 0 }, { "arp.rate", "slow", 0 },
    };
    for (const auto& c : refused)
    {
        auto* p = proc().parameters.getParameter (c.id);
        const float before = p->getValue();
        const int stepsBefore = steps();
        EXPECT_FALSE (varn::parseTypedValue (editor.slider, p, c.text)) << c.id << " '" << c.text << "'";
        EXPECT_EQ (p->getValue(), before);
        EXPECT_EQ (steps(), stepsBefore);
    }
    EXPECT_FALSE (varn::parseTypedValue (editor.slider, nullptr, "40%"));
}

TEST_F (ValueEntryTest, AltClickResetsAsOneStep)
{
    Editor editor (proc());
    // Moves the value to 0.2 before the reset. Clearing the history afterwards keeps this
    // preparation out of the step count.
    editor.parameter->setValueNotifyingHost (0.2f);
    proc().undoManager.clearUndoHistory();
    const juce::ModifierKeys altLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
    auto& c = static_cast<juce::Component&> (editor.slider);
    c.mouseDown (makeMouseEvent (editor.slider, { { 10, 10 }, altLeft }));
    c.mouseUp (makeMouseEvent (editor.slider, { { 10, 10 }, altLeft }));
    EXPECT_FLOAT_EQ (editor.parameter->getValue(), editor.parameter->getDefaultValue());
    EXPECT_EQ (steps(), 1);

    int after = 0;
    varn::valuegest::Hooks hooks;
    // This hook takes the place of the parameter's own default, so the reset goes to 0.9 and adds
    // the second step.
    hooks.defaultValue = [] (juce::RangedAudioParameter&) { return 0.9f; };
    hooks.afterReset = [&] { ++after; };
    varn::wireSliderGestures (editor.slider, editor.parameter, hooks);
    editor.slider.onAltClick();
    EXPECT_FLOAT_EQ (editor.parameter->getValue(), 0.9f);
    EXPECT_EQ (after, 1);
    EXPECT_EQ (steps(), 2);

    int overridden = 0;
    // An override replaces the whole reset: the value stays at 0.9 and afterReset isn't called
    // again, although both other hooks are still set.
    hooks.resetOverride = [&] { ++overridden; };
    varn::wireSliderGestures (editor.slider, editor.parameter, hooks);
    editor.slider.onAltClick();
    EXPECT_EQ (overridden, 1);
    EXPECT_EQ (after, 1);
    EXPECT_FLOAT_EQ (editor.parameter->getValue(), 0.9f);

    varn::AttachedSlider plain; // no parameter: the slider's own double-click value, when set
    plain.setRange (0.0, 1.0);
    plain.setValue (0.7, juce::dontSendNotification);
    varn::wireSliderGestures (plain, nullptr);
    // No double-click value has been set yet, so the click leaves 0.7 alone.
    plain.onAltClick();
    EXPECT_DOUBLE_EQ (plain.getValue(), 0.7);
    plain.setDoubleClickReturnValue (true, 0.25);
    plain.onAltClick();
    EXPECT_DOUBLE_EQ (plain.getValue(), 0.25);
}

TEST_F (ValueEntryTest, GalleryPictures)
{
    auto lnf = varn::VarnLookAndFeel::getShared();
    Editor editor (proc());
    juce::Component panel;
    panel.setSize (180, 80);
    editor.host.addAndMakeVisible (panel);
    editor.host.removeChildComponent (&editor.slider);
    // The slider moves into a small panel, so the pictures show just the control and the box over
    // it instead of the whole host.
    panel.addAndMakeVisible (editor.slider);
    editor.slider.setBounds (60, 10, 60, 60);

    const auto shoot = [&] (const char* state)
    {
        // Each state is drawn at both scales, so the four states below make eight pictures.
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("value-entry", state, panel, scale, varn::chassis).existsAsFile());
    };
    shoot ("closed");
    auto* box = editor.doubleClick();
    ASSERT_NE (box, nullptr);
    shoot ("open");
    box->setText ("350ms");
    box->moveCaretToEnd();
    shoot ("typed");
    // The slider is 60 wide, so the box is 74, too narrow for this text at full size; the picture
    // shows the reduced font.
    box = varn::openValueEntry (panel, varn::valueEntryBounds (editor.slider, 58, 96), "-12.3456789 dB/oct",
                                [] (const juce::String&) { return true; });
    shoot ("long-text");
    box->close (false);
}
} // namespace
