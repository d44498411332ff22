// A press on a control whose release never arrives, because the editor (or the panel that
// holds the control) goes first: the host still hears the end of every gesture the press
// began, whatever the owner lets go first, and nothing keeps the FX slots' host names waiting.
#include "EditorFixture.h"

#include "support/HeadlessWindow.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/osc/OscSection.h"

#include <functional>
#include <map>
#include <vector>

namespace
{
using varn::NativeEditor;
using varn::test::makeMouseEvent;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

// The open gestures of every host parameter of the processor.
struct GestureLedger : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { open[index] += starting ? 1 : -1; }
    int openOn (const juce::AudioProcessorParameter* p) const
    {
        const auto it = open.find (p->getParameterIndex());
        return it != open.end() ? it->second : 0;
    }
    int openAnywhere() const
    {
        int n = 0;
        for (const auto& [index, count] : open)
            n += count;
        return n;
    }
    std::map<int, int> open;
};

// A press in the middle of the slider and a drag up and to the right, with no release. (The
// value pop-up stays off: without a display it has no monitor to place itself on.)
void pressAndDrag (juce::Slider& slider)
{
    slider.setPopupDisplayEnabled (false, false, nullptr);
    auto& c = static_cast<juce::Component&> (slider);
    const auto at = slider.getLocalBounds().getCentre().toFloat();
    c.mouseDown (makeMouseEvent (slider, { at, left }));
    c.mouseDrag (makeMouseEvent (slider, { at + juce::Point<float> (14.0f, -14.0f), left, at, true }));
}

class ClosingDuringADrag : public varn::test::EditorFixture
{
protected:
    void SetUp() override
    {
        for (auto* p : proc->getParameters())
            p->addListener (&ledger);
        // A unit in slot 0, so that its knobs take presses.
        setFxType (0, 1); // DELAY
    }

    void TearDown() override
    {
        editor.reset();
        for (auto* p : proc->getParameters())
            p->removeListener (&ledger);
    }

    void setFxType (int slot, int type)
    {
        auto* p = proc->parameters.getParameter ("fx." + juce::String (slot) + ".type");
        p->setValueNotifyingHost (p->convertTo0to1 ((float) type));
    }

    GestureLedger ledger;
};

struct Control
{
    const char* name;
    std::function<varn::AttachedSlider&(NativeEditor&)> find;
};

const std::vector<Control>& editorControls()
{
    static const std::vector<Control> controls {
        { "OSC A PAN", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getMainPage().getStrip (0).getPanSlider(); } },
        { "OSC B UNISON", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getMainPage().getStrip (1).getUnisonKnob().getKnob(); } },
        { "MASTER VOLUME", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getHeaderBar().getVolumeKnob(); } },
        { "RING MIX", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getMainPage().getHarmonics().getLinkPanel()->getMixFader(); } },
        { "GLIDE", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getKeyboard().getGlideKnob(); } },
        { "PITCH WHEEL", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getKeyboard().getPitchWheel(); } },
        { "MOD WHEEL", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getKeyboard().getModWheel(); } },
        { "FX 1 MIX", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getFxPage().strip (0).knob (-1); } },
        { "FX 1 TIME", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getFxPage().strip (0).knob (0); } },
        { "FM B > A", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getMainPage().getFmMatrix().getCell (1, 0); } },
        { "MOD RATE", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getModSection().getRateKnob()->getKnob(); } },
        // with the envelopes linked, the same stage of the other three moves with it
        { "ENV1 A DECAY", [] (NativeEditor& e) -> varn::AttachedSlider& { return e.getModSection().getAmpEnvelope (0).knobs()[1]->getKnob(); } },
    };
    return controls;
}
} // namespace

// Each control in a press and a drag when the editor closes: its parameter's gesture, open
// during the drag, is closed when the editor has gone, and no other gesture stays open.
TEST_F (ClosingDuringADrag, ClosingTheEditorEndsTheGestureOfEveryControl)
{
    for (const auto& control : editorControls())
    {
        auto& slider = control.find (open());
        auto* parameter = slider.parameter;
        ASSERT_NE (parameter, nullptr) << control.name;
        pressAndDrag (slider);
        ASSERT_EQ (ledger.openOn (parameter), 1) << control.name << ": the drag opens its gesture";
        editor.reset();
        EXPECT_EQ (ledger.openOn (parameter), 0) << control.name << ": the host heard the gesture end";
        EXPECT_EQ (ledger.openAnywhere(), 0) << control.name;
        EXPECT_EQ (proc->fxGestureWatch.activeGestures.load(), 0) << control.name;
        ledger.open.clear();
    }

    // The pitch wheel springs back as its release would.
    auto& wheel = open().getKeyboard().getPitchWheel();
    auto* bend = wheel.parameter;
    pressAndDrag (wheel);
    ASSERT_GT (bend->getValue(), bend->getDefaultValue());
    editor.reset();
    EXPECT_FLOAT_EQ (bend->getValue(), bend->getDefaultValue());
}

// Every slider of the editor bound to a host parameter, all pressed and dragged at once (the
// hidden pages' too): once the editor is gone, no gesture is open. (The envelope stages are
// left to the table above: a press on one stage takes over the linked gestures of the stage
// pressed before it, as one pointer never leaves two presses open.)
TEST_F (ClosingDuringADrag, NoSliderOfTheEditorLeavesAGestureOpen)
{
    auto& ed = open();
    std::vector<juce::Component::SafePointer<varn::AttachedSlider>> pressed;
    std::vector<juce::Component*> stack { &ed };
    while (! stack.empty())
    {
        auto* c = stack.back();
        stack.pop_back();
        if (auto* slider = dynamic_cast<varn::AttachedSlider*> (c); slider != nullptr && slider->parameter != nullptr
                                                                    && slider->isEnabled() && ! slider->getBounds().isEmpty()
                                                                    && ! slider->parameter->paramID.startsWith ("env.")
                                                                    && ! slider->parameter->paramID.startsWith ("menv."))
            pressed.emplace_back (slider);
        for (auto* child : c->getChildren())
            stack.push_back (child);
    }
    ASSERT_GT (pressed.size(), 60u);
    for (auto& slider : pressed)
        if (slider != nullptr)
            pressAndDrag (*slider);
    EXPECT_GT (ledger.openAnywhere(), 60);
    editor.reset();
    EXPECT_EQ (ledger.openAnywhere(), 0);
    for (const auto& [index, count] : ledger.open)
        EXPECT_EQ (count, 0) << proc->getParameters()[index]->getName (64);
    EXPECT_EQ (proc->fxGestureWatch.activeGestures.load(), 0);
}

// A panel that goes while the editor stays: the link panel of the operator that was selected,
// and a pitch knob of the oscillator strip rebuilt for another tuning mode.
TEST_F (ClosingDuringADrag, APanelGoingEndsItsControlsGestures)
{
    auto& ed = open();
    auto& harmonics = ed.getMainPage().getHarmonics();
    harmonics.setView (2); // SETTINGS: the link panel shows
    harmonics.setSelectedOsc (0);
    auto* ringMix = proc->parameters.getParameter ("op.A.ringmix");
    pressAndDrag (harmonics.getLinkPanel()->getMixFader());
    ASSERT_EQ (ledger.openOn (ringMix), 1);
    harmonics.setSelectedOsc (1); // a new panel for OSC B
    EXPECT_EQ (ledger.openOn (ringMix), 0);

    auto& strip = ed.getMainPage().getStrip (0);
    auto* coarse = proc->parameters.getParameter ("op.A.coarse");
    pressAndDrag (strip.getPitchKnob (0)->getKnob());
    ASSERT_EQ (ledger.openOn (coarse), 1);
    auto* tune = proc->parameters.getParameter ("op.A.tune");
    tune->setValueNotifyingHost (tune->convertTo0to1 (1.0f)); // SEMI: the pair is made anew
    EXPECT_EQ (ledger.openOn (coarse), 0);
    EXPECT_EQ (ledger.openAnywhere(), 0);
}

// The FX slots' host names wait while an FX gesture is open. A drag on an FX knob cut short by
// closing the editor leaves none open, so a type change after it reaches the host within a
// few ticks (not after the 900 ticks that an open gesture may hold them back).
TEST_F (ClosingDuringADrag, TheHostHearsAnFxRenameSoonAfterAClose)
{
    struct Announcements : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.parameterInfoChanged)
                ++count;
        }
        int count = 0;
    } told;
    for (int i = 0; i < 40; ++i) // the names of slot 0's DELAY are out
        proc->timerCallback();

    auto& ed = open();
    pressAndDrag (ed.getFxPage().strip (0).knob (2));
    ASSERT_EQ (proc->fxGestureWatch.activeGestures.load(), 1);
    editor.reset();
    EXPECT_EQ (proc->fxGestureWatch.activeGestures.load(), 0);

    proc->addListener (&told);
    setFxType (0, 2); // REVERB
    int ticks = 0;
    while (told.count == 0 && ticks < 1000)
    {
        proc->timerCallback();
        ++ticks;
    }
    proc->removeListener (&told);
    EXPECT_EQ (told.count, 1);
    EXPECT_LE (ticks, 14) << "ticks of 33 ms before the host heard the new names";
}
