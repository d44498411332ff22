// The oscillator strip: its layout and knob pairs per tuning mode, the value texts and the
// multiplier parser, tab clicks as host gestures and undo steps, following the source and the
// host's tune changes, the SYNC / RING indicators, the tooltips, the pan look, and the
// gallery pictures of its states.
#include "ui/osc/OscSection.h"

#include "params/ParameterHelp.h"
#include "support/Gallery.h"
#include "support/Harness.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"

#include "../base/StoreHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Rect = juce::Rectangle<int>;
using varn::test::makeMouseEvent;
using varn::test::MouseAt;

// Passed with presses and drags; hover moves and releases go without a button.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

// A juce::String built straight from a char literal expects plain ASCII, so texts with fractions,
// dashes or the times sign pass through here.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Counts the gestures a parameter reports.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so the parameter must outlive the counter. The
    // tests keep counters as locals, which go before the fixture's processor does.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Begins and ends are counted apart, so a gesture left open shows as unequal counts.
    void parameterGestureChanged (int, bool starting) override { begins += starting ? 1 : 0; ends += starting ? 0 : 1; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

// Puts one strip at a time inside a host component in a headless window, with real parameters
// behind it. The harness is the first member and therefore the last destroyed, so the processor
// outlives the components that refer to it.
class OscSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        look = varn::VarnLookAndFeel::getShared();
        window.setLookAndFeel (look.get());
        host = std::make_unique<varn::test::StoreHost> (proc());
        window.addAndMakeVisible (*host);
        host->setBounds (window.getLocalBounds());
    }

    // Takes things down from the inside out: the strip before its parent, and the window's look
    // cleared while the look object still exists, since the window holds no ownership of it.
    void TearDown() override
    {
        strip.reset();
        host.reset();
        window.setLookAndFeel (nullptr);
    }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    juce::RangedAudioParameter& param (const juce::String& id) { return *proc().parameters.getParameter (id); }
    // Takes plain units, such as 1 for SEMI on a tune parameter, and converts them to the 0..1
    // form that hosts use. It opens no gesture, so a gesture counter sees only what the strip
    // itself does.
    void setPlain (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
    int steps() { return proc().undoManager.getUndoDescriptions().size(); }

    // Each call replaces the former strip, so a reference returned earlier dangles from then on.
    // The 90 x 131 size is what the pixel positions in the tests rely on.
    varn::OscSection& make (const juce::String& letter = "A")
    {
        strip = std::make_unique<varn::OscSection> (proc().parameters, letter);
        host->addAndMakeVisible (*strip);
        strip->setBounds (5, 173, 90, 131);
        return *strip;
    }

    // Calls through juce::Component, where the mouse handlers are public whatever access the strip
    // gives its overrides. The point is in the strip's own coordinates.
    void press (juce::Point<float> p) { static_cast<juce::Component&> (*strip).mouseDown (makeMouseEvent (*strip, { p, left })); }
    void move (juce::Point<float> p) { static_cast<juce::Component&> (*strip).mouseMove (makeMouseEvent (*strip, { p })); }

    // Asks the strip for its knobs on each call, since a change of tuning mode swaps the pair.
    juce::StringArray pitchIds()
    {
        return { strip->getPitchKnob (0)->getParameterId(), strip->getPitchKnob (1)->getParameterId() };
    }
    juce::StringArray pitchCaptions()
    {
        return { strip->getPitchKnob (0)->getCaption(), strip->getPitchKnob (1)->getCaption() };
    }

    varn::test::Harness harness;
    varn::test::HeadlessWindow window { 400, 400 };
    std::shared_ptr<varn::VarnLookAndFeel> look;
    std::unique_ptr<varn::test::StoreHost> host;
    std::unique_ptr<varn::OscSection> strip;
};

TEST_F (OscSectionTest, LaysOutItsControls)
{
    auto& s = make();
    // Bounds are relative to the strip. The pan slider covers y 28 to 48 and the pitch knobs start
    // at 45, so they overlap by 3 px. The knob pair runs from x -1 to 91, 1 px past the strip on
    // either side.
    EXPECT_EQ (s.getPanSlider().getBounds(), Rect (0, 28, 90, 20));
    EXPECT_EQ (s.getPitchKnob (0)->getBounds(), Rect (-1, 45, 46, 50));
    EXPECT_EQ (s.getPitchKnob (1)->getBounds(), Rect (45, 45, 46, 50));
    // Starts at y 87 while the pitch knobs end at 95, and ends at 137, 6 px below the strip's 131.
    EXPECT_EQ (s.getUnisonKnob().getBounds(), Rect (-1, 87, 46, 50));
    EXPECT_EQ (s.getSyncLed().getBounds(), Rect (60, 0, 14, 11));
    EXPECT_EQ (s.getRingLed().getBounds(), Rect (76, 0, 14, 11));
    EXPECT_EQ (s.getUniStepper().getBounds(), Rect (52, 95, 32, 20));
    // The pan slider lies over the pitch knobs' tops.
    EXPECT_GT (s.getIndexOfChildComponent (&s.getPanSlider()), s.getIndexOfChildComponent (s.getPitchKnob (0)));
    EXPECT_EQ (s.getPanSlider().getParameterId(), "op.A.pan");
    EXPECT_EQ (s.getPanSlider().getSliderStyle(), juce::Slider::LinearHorizontal);
    // The part before the separator is the tooltip's heading.
    EXPECT_EQ (s.getPanSlider().getTooltip().upToFirstOccurrenceOf (varn::tipSeparator(), false, false), "OSC A PAN");

    // The compact style on the pitch pair and the unison knob; the stepper draws no caption.
    for (auto* cell : { s.getPitchKnob (0), s.getPitchKnob (1), &s.getUnisonKnob() })
    {
        EXPECT_TRUE (cell->showCaption);
        EXPECT_FLOAT_EQ (cell->captionHeight, 8.0f);
        EXPECT_FLOAT_EQ (cell->captionGap, -1.0f);
        EXPECT_FLOAT_EQ (cell->captionKerning, 0.08f);
        EXPECT_TRUE ((bool) cell->getKnob().getProperties()["valueInside"]);
    }
    EXPECT_EQ (s.getUnisonKnob().getParameterId(), "op.A.det");
    EXPECT_EQ (s.getUnisonKnob().getCaption(), "Unison");
    EXPECT_EQ (s.getUniStepper().getParameterId(), "op.A.uni");
    EXPECT_TRUE (s.getUniStepper().stepper);
}

TEST_F (OscSectionTest, EachModeHasItsKnobPair)
{
    struct Case
    {
        int mode;
        juce::StringArray ids, captions;
    };
    // Mode 7 is no tuning mode and falls back to the COARSE / FINE pair. It comes after mode 2, so
    // the fallback has to swap the knobs for real and cannot pass on a pair left over.
    const Case cases[] = {
        { 0, { "op.C.coarse", "op.C.fine" }, { "Coarse", "Fine" } },
        { 1, { "op.C.oct", "op.C.semi" }, { "Oct", "Semi" } },
        { 2, { "op.C.multi", "op.C.freq" }, { "Multi", "Freq" } },
        { 7, { "op.C.coarse", "op.C.fine" }, { "Coarse", "Fine" } },
    };
    auto& s = make ("C");
    for (const auto& c : cases)
    {
        s.setPitchModeKnobs (c.mode);
        EXPECT_EQ (pitchIds(), c.ids) << c.mode;
        EXPECT_EQ (pitchCaptions(), c.captions) << c.mode;
        // The bounds are read again after each swap because the knob now shown must take the same
        // slot.
        EXPECT_EQ (s.getPitchKnob (0)->getBounds(), Rect (-1, 45, 46, 50));
    }

    // A strip opened on a SEMI operator starts with that pair.
    setPlain ("op.B.tune", 1.0f);
    // The tune value was set before this strip existed, so no change reaches it and it must read
    // the mode when built. The C strip is destroyed here, and s must not be used below.
    auto& b = make ("B");
    EXPECT_EQ (b.getShownPitchMode(), 1);
    EXPECT_EQ (pitchIds(), juce::StringArray ({ "op.B.oct", "op.B.semi" }));
}

TEST_F (OscSectionTest, ValueTexts)
{
    auto& s = make();
    auto& coarse = *s.getPitchKnob (0);
    auto& fine = *s.getPitchKnob (1);
    // COARSE reads as a ratio: 0 and 1 both give 1, -1 gives a half, -2 a quarter, and 7 stays 7.
    EXPECT_EQ (coarse.textForValue (0.0), "1");
    EXPECT_EQ (coarse.textForValue (1.0), "1");
    EXPECT_EQ (coarse.textForValue (-2.0), utf8 ("\xc2\xbc"));
    EXPECT_EQ (coarse.textForValue (-1.0), utf8 ("\xc2\xbd"));
    EXPECT_EQ (coarse.textForValue (7.0), "7");
    // FINE is shown times 100 and with its sign, even at zero: 0.25 reads +25 and 1.0 reads +100.
    EXPECT_EQ (fine.textForValue (0.0), "+0");
    EXPECT_EQ (fine.textForValue (1.0), "+100");
    // The knob draws the cell's text, not the parameter's own.
    EXPECT_EQ (fine.getKnob().getTextFromValue (0.25), "+25");
    EXPECT_EQ (s.getUnisonKnob().textForValue (0.5), "50");
    EXPECT_EQ (s.getPanSlider().getTextFromValue (0.0), "C");
    EXPECT_EQ (s.getPanSlider().getTextFromValue (-0.5), "L50");

    s.setPitchModeKnobs (1);
    EXPECT_EQ (s.getPitchKnob (0)->textForValue (3.0), "+3");
    EXPECT_EQ (s.getPitchKnob (1)->textForValue (-3.0), "-3");
    s.setPitchModeKnobs (2);
    // MULTI holds an index into a list of multipliers, so 3 reads 0.1. Out of range it clamps: 9
    // shows the last entry, 10, and -1 the first, 0. The literal is split after \x97 because a hex
    // escape would otherwise swallow the digits that follow.
    EXPECT_EQ (s.getPitchKnob (0)->textForValue (3.0), utf8 ("\xc3\x97" "0.1"));
    EXPECT_EQ (s.getPitchKnob (0)->textForValue (9.0), utf8 ("\xc3\x97" "10"));
    EXPECT_EQ (s.getPitchKnob (0)->textForValue (-1.0), utf8 ("\xc3\x97" "0"));
}

TEST_F (OscSectionTest, MultiplierParser)
{
    // The indices 0 to 5 stand for 0, 0.001, 0.01, 0.1, 1 and 10, and the nearest on a log scale
    // wins: 0.05 has log10 of about -1.3, closer to -1 than to -2, so it gives 3. Zero and
    // negatives give 0, while a tiny positive number still gives 1. Text without a number gives 4,
    // which is times 1, and a decimal comma is accepted.
    const std::pair<const char*, int> cases[] = {
        { "x0.1", 3 }, { "\xc3\x97" "0.1", 3 }, { "0.1", 3 }, { " X0.1 ", 3 }, { "0.05", 3 }, { "0", 0 },
        { "-3", 0 },   { "x0", 0 },             { "abc", 4 }, { "", 4 },        { "10", 5 },  { "500", 5 },
        { "0.001", 1 }, { "0.0001", 1 },        { "x1", 4 },  { "2", 4 },       { "0,01", 2 },
        // Halfway on the log scale between 0.01 and 0.1: the lower multiplier.
        { "0.0316227766", 2 },
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ (varn::parseMultiplierText (utf8 (text)), index) << text;

    // Typed into the MULTI knob, the three spellings land on the same value, as one step each.
    auto& s = make();
    s.setPitchModeKnobs (2);
    for (const char* text : { "x0.1", "\xc3\x97" "0.1", "0.1" })
    {
        // Back to times 1 before each spelling, or the second and third would already find 0.1 in
        // place and prove nothing.
        setPlain ("op.A.multi", 4.0f);
        ASSERT_TRUE (s.getPitchKnob (0)->commitTypedValue (utf8 (text))) << text;
        EXPECT_EQ (param ("op.A.multi").getCurrentValueAsText(), utf8 ("\xc3\x97" "0.1")) << text;
    }
}

TEST_F (OscSectionTest, TabClicksAreOneGestureAndOneUndoStep)
{
    auto& s = make();
    auto& tune = param ("op.A.tune");
    GestureCounter gestures (tune);
    // Empties the history so that steps() counts just the clicks below.
    proc().undoManager.clearUndoHistory();

    // A click on the tab already lit must not open a gesture, or the host would see an edit
    // without a change.
    press ({ 10.0f, 20.0f }); // RATIO, the lit tab
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (steps(), 0);

    press ({ 45.0f, 20.0f }); // SEMI
    // One begin and one matching end: the click opens and closes its gesture within the press.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (s.currentMode(), 1);
    EXPECT_EQ (pitchIds(), juce::StringArray ({ "op.A.oct", "op.A.semi" }));

    press ({ 89.0f, 26.0f }); // HZ, at the band's last row
    EXPECT_EQ (s.currentMode(), 2);
    EXPECT_EQ (pitchIds(), juce::StringArray ({ "op.A.multi", "op.A.freq" }));
    // Rows 27 and 13 both miss the band, whose last row, 26, was hit just above. The x of 45
    // belongs to SEMI, so a press wrongly accepted would move the mode away from HZ.
    press ({ 45.0f, 27.0f }); // below the band
    press ({ 45.0f, 13.0f }); // above it
    EXPECT_EQ (s.currentMode(), 2);
    // Two in total, for SEMI and HZ; the presses outside the band added none.
    EXPECT_EQ (gestures.begins, 2);

    // Undo brings the mode and its pair back.
    proc().undoManager.undo();
    // Undo removes the HZ click alone, which leads back to SEMI, not to RATIO. The mode and the
    // knob pair on show are checked separately, since the pair is swapped in response to the
    // parameter.
    EXPECT_EQ (s.currentMode(), 1);
    EXPECT_EQ (s.getShownPitchMode(), 1);
}

TEST_F (OscSectionTest, HostTuneChangesSwapThePair)
{
    auto& s = make();
    setPlain ("op.A.tune", 2.0f);
    // A change made on the message thread swaps the pair before the call returns, so no messages
    // are pumped here.
    EXPECT_EQ (pitchIds(), juce::StringArray ({ "op.A.multi", "op.A.freq" }));

    // From another thread the change arrives on the message thread.
    std::thread ([this] { setPlain ("op.A.tune", 1.0f); }).join();
    // The join ensures that the parameter is already written, yet the pair still shows HZ:
    // components may only be changed on the message thread, so the swap waits for a message.
    EXPECT_EQ (s.getShownPitchMode(), 2);
    varn::test::deliverPendingMessages();
    EXPECT_EQ (s.getShownPitchMode(), 1);
}

TEST_F (OscSectionTest, NoiseAndAudioInFadeThePitchControls)
{
    struct Case
    {
        float source;
        bool noise, audioIn;
        float pitchAlpha, unisonAlpha;
        int kind;
    };
    // NOISE dims the pitch pair to 0.45 and the unison controls to 0.3, AUDIO IN dims them all to
    // 0.3. Sources 5 and 7 keep full opacity and return their own number as the kind; the first
    // three report 0.
    const Case cases[] = {
        { 0.0f, false, false, 1.0f, 1.0f, 0 }, { 1.0f, true, false, 0.45f, 0.3f, 0 },
        { 2.0f, false, true, 0.3f, 0.3f, 0 },  { 5.0f, false, false, 1.0f, 1.0f, 5 },
        { 7.0f, false, false, 1.0f, 1.0f, 7 },
    };
    auto& s = make();
    for (const auto& c : cases)
    {
        setPlain ("op.A.src", c.source);
        EXPECT_EQ (s.isNoiseSource(), c.noise) << c.source;
        EXPECT_EQ (s.isAudioInSource(), c.audioIn) << c.source;
        EXPECT_EQ (s.getPitchedKind(), c.kind) << c.source;
        // A component stores its alpha in 8 bits, so 0.45 comes back as 115 / 255, about 0.451.
        // The tolerance allows for that rounding.
        EXPECT_NEAR (s.getPitchKnob (0)->getAlpha(), c.pitchAlpha, 0.005f) << c.source;
        EXPECT_NEAR (s.getPitchKnob (1)->getAlpha(), c.pitchAlpha, 0.005f) << c.source;
        EXPECT_NEAR (s.getUnisonKnob().getAlpha(), c.unisonAlpha, 0.005f) << c.source;
        EXPECT_NEAR (s.getUniStepper().getAlpha(), c.unisonAlpha, 0.005f) << c.source;
        // The fade is only a look: the pitch knobs stay enabled under every source in the table.
        EXPECT_TRUE (s.getPitchKnob (0)->isEnabled());
    }

    // Hover lights a tab under a wave source, and a change to NOISE clears it.
    setPlain ("op.A.src", 0.0f);
    move ({ 80.0f, 20.0f });
    EXPECT_EQ (s.getHoveredTab(), 2);
    // The mouse has not moved, so the source change itself must drop the highlight. The same move
    // afterwards must not light it again.
    setPlain ("op.A.src", 1.0f);
    EXPECT_EQ (s.getHoveredTab(), -1);
    move ({ 80.0f, 20.0f });
    EXPECT_EQ (s.getHoveredTab(), -1);

    // Under NOISE a tab click does nothing; the pitch pair still fades after a mode change.
    proc().undoManager.clearUndoHistory();
    // This spot chose SEMI under a wave source; under NOISE the mode stays RATIO and nothing is
    // recorded.
    press ({ 45.0f, 20.0f });
    EXPECT_EQ (s.currentMode(), 0);
    EXPECT_EQ (steps(), 0);
    // Only the click is blocked, so the host can still change the tuning. The swap puts OCT and
    // SEMI on show, and these must take on the NOISE fade as well.
    setPlain ("op.A.tune", 1.0f);
    EXPECT_NEAR (s.getPitchKnob (0)->getAlpha(), 0.45f, 0.005f);
}

TEST_F (OscSectionTest, LinkIndicators)
{
    make ("B");
    auto& sync = strip->getSyncLed();
    auto& ring = strip->getRingLed();
    // -1 stands for no link.
    EXPECT_EQ (sync.getLinkedOsc(), -1);
    EXPECT_EQ (sync.getTooltip(), utf8 ("SYNC (OSC B) \xe2\x80\x94 off \xc2\xb7 click: open the LINK view to set it"));

    // The parameter counts operators from 1 while the indicator counts from 0, so 1 gives index 0
    // (A) and the 4 set on RING below gives 3 (D).
    setPlain ("op.B.sync", 1.0f); // A
    EXPECT_EQ (sync.getLinkedOsc(), 0);
    EXPECT_EQ (sync.getTooltip(),
               utf8 ("SYNC (OSC B) \xe2\x80\x94 hard-synced to OSC A \xc2\xb7 click: open the LINK view to change it"));
    setPlain ("op.B.sync", 2.0f); // its own operator reads as off
    EXPECT_EQ (sync.getLinkedOsc(), -1);
    EXPECT_TRUE (sync.getTooltip().contains ("off"));

    setPlain ("op.B.ring", 4.0f);
    EXPECT_EQ (ring.getLinkedOsc(), 3);
    EXPECT_EQ (ring.getTooltip(),
               utf8 ("RING MOD (OSC B) \xe2\x80\x94 ring-modulated with OSC D \xc2\xb7 click: open the LINK view to change it"));

    // A click opens the link view, however long the button was held; a press that moved
    // before its release (2 px, too little for the framework to call it dragged) does not.
    std::vector<bool> opened;
    // The flag tells the two indicators apart: false from SYNC, true from RING.
    strip->onOpenLink = [&opened] (bool isRing) { opened.push_back (isRing); };
    // The second event is released at (5, 5) after a press at (5, 3). The hold times run against
    // the outcome: the still press lasts 400 ms and counts as a click, the moved one lasts only
    // 100 ms and does not.
    varn::test::MouseAt still { { 5, 5 } }, moved { { 5, 5 }, {}, { 5, 3 } };
    still.heldMs = 400;
    moved.heldMs = 100;
    static_cast<juce::Component&> (sync).mouseUp (makeMouseEvent (sync, still));
    static_cast<juce::Component&> (ring).mouseUp (makeMouseEvent (ring, still));
    static_cast<juce::Component&> (ring).mouseUp (makeMouseEvent (ring, moved));
    // Three releases but two entries, since the moved one on RING opened nothing.
    EXPECT_EQ (opened, (std::vector<bool> { false, true }));

    // Dragged out and back to the press point: no click either; the next still press is one.
    auto& led = static_cast<juce::Component&> (sync);
    varn::test::MouseAt away { { 5, 25 }, {}, { 5, 5 }, true };
    led.mouseDown (makeMouseEvent (sync, { { 5, 5 } }));
    led.mouseDrag (makeMouseEvent (sync, away));
    led.mouseDrag (makeMouseEvent (sync, { { 5, 5 }, {}, { 5, 5 }, true }));
    // This release lies on the press point and carries no drag mark, so by itself it looks like a
    // click. The indicator must remember the drag it saw in between.
    led.mouseUp (makeMouseEvent (sync, still));
    EXPECT_EQ (opened, (std::vector<bool> { false, true }));
    // A new press has to clear that memory, or no click would work after the first drag.
    led.mouseDown (makeMouseEvent (sync, { { 5, 5 } }));
    led.mouseUp (makeMouseEvent (sync, still));
    EXPECT_EQ (opened, (std::vector<bool> { false, true, false }));
}

TEST_F (OscSectionTest, Tooltips)
{
    auto& s = make ("C");
    const auto& sep = varn::tipSeparator();
    EXPECT_EQ (s.tooltipAt ({ 5, 5 }), "OSC C" + sep + "operator C: its power LED and FM routes live on the matrix below");
    // This point lies right of the unison knob, which ends at x 45, and below the stepper, which
    // ends at y 115. The strip itself answers there with the tip of the unison count.
    EXPECT_EQ (s.tooltipAt ({ 50, 125 }), varn::tooltipForParameter ("op.C.uni", &proc().parameters));
    EXPECT_EQ (s.tooltipAt ({ 45, 20 }), "SEMI TUNING (OSC C)" + sep + "pitch = the played note + OCT octaves + SEMI semitones");
    EXPECT_EQ (s.tooltipAt ({ 85, 20 }), "HZ TUNING (OSC C)" + sep + utf8 ("fixed pitch: MULTI \xc3\x97 FREQ in HZ, ignores the key"));

    setPlain ("op.C.src", 5.0f);
    // A sample source adds its name to the heading and a sentence on the ROOT note to the usual
    // RATIO text.
    EXPECT_EQ (s.tooltipAt ({ 10, 20 }), utf8 ("RATIO TUNING (OSC C \xc2\xb7 SAMPLE)") + sep
                                            + utf8 ("pitch = the played note \xc3\x97 COARSE + FINE \xc2\xb7 the file plays at "
                                                    "this pitch against its ROOT note"));
    setPlain ("op.C.src", 1.0f);
    // The point that gave the SEMI tip above now describes the source, as the tabs have no effect
    // under NOISE. Only the start of the text is compared, here and for AUDIO IN.
    EXPECT_TRUE (s.tooltipAt ({ 45, 20 }).startsWith ("NOISE (OSC C)" + sep + "this osc plays noise"));
    setPlain ("op.C.src", 2.0f);
    EXPECT_TRUE (s.tooltipAt ({ 45, 20 }).startsWith ("AUDIO IN (OSC C)" + sep + "this osc plays the SIDECHAIN input"));
}

TEST_F (OscSectionTest, PanLook)
{
    auto& s = make();
    auto& pan = s.getPanSlider();
    // Paints the slider afresh on each call, at scale 1 so that image pixels match slider
    // coordinates. It tests one pixel in row 8 for strong red, limited green and little blue,
    // which tells the fill from the plate behind it.
    const auto accentAt = [&pan] (int x)
    {
        const auto image = varn::test::paintComponentToImage (pan, 1.0f, varn::plate);
        const auto c = image.getPixelAt (x, 8);
        return c.getRed() > 150 && c.getGreen() < 140 && c.getBlue() < 60;
    };
    // The slider is 90 px wide with its centre at 45, so 30 and 60 probe 15 px to either side. At
    // zero neither is filled; at 1.0 only the right one is, which shows that the fill starts at
    // the centre and not at the left end.
    pan.setValue (0.0);
    EXPECT_FALSE (accentAt (30)) << "no fill span at the centre";
    EXPECT_FALSE (accentAt (60));
    pan.setValue (1.0);
    EXPECT_TRUE (accentAt (60));
    EXPECT_FALSE (accentAt (30));
    pan.setValue (-1.0);
    EXPECT_TRUE (accentAt (30));
}

TEST_F (OscSectionTest, PanDragIsOneHostGesture)
{
    auto& s = make();
    auto& pan = s.getPanSlider();
    GestureCounter gestures (param ("op.A.pan"));
    auto& c = static_cast<juce::Component&> (pan);
    // Starts on the centre and ends 35 px to its right. The drag and release events also carry the
    // press point and the dragged flag, which a real mouse source would supply.
    const juce::Point<float> from (45.0f, 8.0f), to (80.0f, 8.0f);
    c.mouseDown (makeMouseEvent (pan, { from, left }));
    c.mouseDrag (makeMouseEvent (pan, { to, left, from, true }));
    c.mouseUp (makeMouseEvent (pan, { to, {}, from, true }));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // Converted back to plain units, where the centre is 0, because getValue returns the host's
    // 0..1 form.
    EXPECT_GT (param ("op.A.pan").convertFrom0to1 (param ("op.A.pan").getValue()), 0.5f);
}

TEST_F (OscSectionTest, MissingParametersLeaveTheWaveLook)
{
    // No operator E: nothing is attached, the mode reads RATIO and tab clicks set nothing.
    auto& s = make ("E");
    EXPECT_EQ (s.currentMode(), 0);
    EXPECT_FALSE (s.isNoiseSource());
    // On the other strips this press selects SEMI. Here there is no tune parameter to write, so
    // the strip has to ignore it and keep reading RATIO.
    press ({ 45.0f, 20.0f });
    EXPECT_EQ (s.currentMode(), 0);
    EXPECT_EQ (s.getSyncLed().getLinkedOsc(), -1);
    // Painting must also cope with the parameters that are not there.
    EXPECT_TRUE (varn::test::paintComponentToImage (s, 1.0f).isValid());
}

TEST_F (OscSectionTest, Gallery)
{
    struct State
    {
        const char* name;
        // Runs once the strip exists, so each state is reached by live changes, and the hover
        // state has a component to receive its mouse move.
        std::function<void()> set;
    };
    // In semi-hover the lit tab and the hovered one differ: tune 1 lights SEMI while x 80 lies on
    // HZ, so the picture shows both looks at once.
    const State states[] = {
        { "ratio", [] {} },
        { "semi-hover", [this] { setPlain ("op.A.tune", 1.0f); move ({ 80.0f, 20.0f }); } },
        { "hz-pan-right", [this] { setPlain ("op.A.tune", 2.0f); setPlain ("op.A.pan", 0.6f); } },
        { "pluck-synced", [this] { setPlain ("op.A.src", 3.0f); setPlain ("op.A.sync", 3.0f); setPlain ("op.A.ring", 4.0f); } },
        { "noise", [this] { setPlain ("op.A.src", 1.0f); setPlain ("op.A.ncolour", 2.0f); } },
        { "audio-in", [this] { setPlain ("op.A.src", 2.0f); } },
    };
    for (const auto& state : states)
    {
        make();
        state.set();
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("osc-strip", state.name, *strip, scale, varn::well).existsAsFile());
        // The strip goes before the parameters are reset, so it does not react to these changes.
        strip.reset();
        // Returns each parameter that a state may touch to its default; otherwise the noise
        // picture would still carry the SYNC and RING links of pluck-synced. getDefaultValue is
        // already in 0..1 form and needs no conversion.
        for (auto id : { "op.A.tune", "op.A.src", "op.A.pan", "op.A.sync", "op.A.ring", "op.A.ncolour" })
            param (id).setValueNotifyingHost (param (id).getDefaultValue());
    }
}
} // namespace
