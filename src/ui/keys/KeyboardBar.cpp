/*
 * Builds and runs the bar around the on-screen keys: the wheels, bend ranges, voice controls and
 * the ARP, CHORD and SCALE sections that can be dragged into another order. installControls wires
 * the controls with lambdas, and a timer then polls the parameters, compares them with remembered
 * values and repaints what changed. Notes clicked on the keys travel through the keyboard state's
 * listener to the processor, while sounding voices are written back into the same state under the
 * timerLighting flag so that they are not played again. A section drag runs from press through
 * drag to release, and gives way when the chain order changes elsewhere meanwhile.
 */
#include "ui/keys/KeyboardBar.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/CallOut.h"
#include "ui/base/DrawKit.h"
#include "ui/base/ValueEntry.h"
#include "ui/keys/MidiChainOrder.h"
#include "ui/keys/ParameterSteps.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::Colour captionText { 0xffc3bdb8 };
const juce::Colour greyedText { 0xff4a453f };
const juce::Colour barWell { 0xff141212 };

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

const juce::String& headerTipTail()
{
    static const juce::String tail = utf8 (" \xc2\xb7 right-click = MIDI learn \xc2\xb7 drag the header = reorder ARP / CHORD / SCALE (the same chain as ROUTE)");
    return tail;
}

juce::Font captionFont (float kerning) { return cachedFont (fontKind::barlow, 9.0f, true, kerning); }

// Half the section's width: where its centre lies from its left edge.
int sectionCentreOffset (int stage) noexcept { return KeyboardBar::sectionWidth (stage) / 2; }
} // namespace

// ---- construction -----------------------------------------------------------------------------
KeyboardBar::Watched::Watched (const juce::AudioProcessorValueTreeState& tree)
    : voiceCount (tree, "voice.count"), voiceMode (tree, "voice.mode"), retrigger (tree, "voice.retrigger"),
      glideCurve (tree, "voice.glideCurve"), bendSplit (tree, "global.bendSplit"), bendUp (tree, "global.bendUp"),
      bendDown (tree, "global.bendDown"), bendRange (tree, "global.bendRange"), arpOn (tree, "arp.on"),
      arpMode (tree, "arp.mode"), arpRate (tree, "arp.rate"), arpOctaves (tree, "arp.octaves"),
      arpOrder (findArpOrder (tree)), chord (tree), scale (tree)
{
}

// The order matters: the controls are wired before anything reads them, and the section order is
// known before the first tick compares against it. `watched` looks its parameters up once here, so
// the poll does no search by name.
KeyboardBar::KeyboardBar (PALIXAudioProcessor& p) : processor (p), watched (p.parameters)
{
    keyboardState.addListener (this);

    // Without this the component would play notes from the computer keyboard; the two focus
    // settings below also keep a click on the keys from taking the keyboard focus.
    keys.clearKeyMappings();
    keys.setWantsKeyboardFocus (false);
    keys.setMouseClickGrabsKeyboardFocus (false);
    keys.setComponentID ("varnAuditionKeys");
    keys.setAvailableRange (12, 72);
    // 12 to 72 is five octaves and a top C, 36 white keys; at 191 / 12 = 15.92 pixels each they
    // take 573 of the 574 pixels that resized gives them.
    keys.setKeyWidth (191.0f / 12.0f);
    keys.setBlackNoteLengthProportion (44.0f / 71.0f);
    keys.setBlackNoteWidthProportion (63.0f / 104.0f);
    keys.setScrollButtonsVisible (false);
    keys.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xff101010));
    keys.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::transparentBlack);
    keys.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (keys);

    installControls();

    // Notes played before the editor opened are not news; notes held now are shown.
    processor.getMidiInput().takePressedSinceLook();
    // Taken after the pile of earlier presses is emptied above, so notes that are down right now
    // still choose the starting range. The last argument below is empty because no recent hits
    // have been recorded yet.
    const auto held = processor.getMidiInput().heldSnapshot();
    if (! noteSetEmpty (held) && ! allNotesInView (held))
        setKeysStart (chooseKeysStart (keysStart, held, {}));

    // Set before the first tick, which then sees no difference and does not lay the sections out a
    // second time.
    sectionDrag.order = readArpOrder (watched.arpOrder);
    sectionDrag.previewOrder = sectionDrag.order;
    // Started last, since a tick reads nearly everything set up above. The direct call fills the
    // memos and the displays at once, without waiting one interval.
    startTimer (timerIntervalMs);
    timerCallback();
}

// Wires each control once. The lambdas capture `this` and read live state when called, so they
// stay right as parameters change; the controls are members, which keeps the captured bar valid
// for as long as they can call it. Missing parameters are tolerated throughout by null checks.
void KeyboardBar::installControls()
{
    auto& tree = processor.parameters;

    setUpWheel (pitchWheel, "wheel.pitch", pitchAttachment);
    setUpWheel (modWheel, "wheel.mod", modAttachment);
    pitchWheel.setTooltip (tooltipForParameter ("wheel.pitch", &tree) + utf8 (" \xc2\xb7 right-click = MIDI learn"));
    modWheel.setTooltip (tooltipForParameter ("wheel.mod", &tree));
    pitchWheel.springBack = true;

    addAndMakeVisible (modChip);
    pitchChip.sourceIndex = 24;
    pitchChip.isModChip = false;
    pitchChip.hitLeft = 0;
    pitchChip.title = "PITCH (BEND SOURCE)";
    pitchChip.help = "drag the dots onto any knob to modulate it with the pitch wheel (bipolar: bend down / up)";
    addAndMakeVisible (pitchChip);

    // POLY: the voice count, greyed while MONO plays one note at a time.
    polyStepper.tip = polyTooltip (false);
    // monoLed gets its isOn function further down, so it is tested before the call; until then the
    // stepper counts as not greyed.
    polyStepper.getTip = [this] { return polyTooltip (monoLed.isOn && monoLed.isOn()); };
    polyStepper.isGreyed = [this] { return monoLed.isOn && monoLed.isOn(); };
    // 8 stands in when the parameter does not exist.
    polyStepper.getValue = [this] { return (int) std::lround (watched.voiceCount.raw (8.0f)); };
    polyStepper.step = [this] (int d)
    {
        auto* count = parameter ("voice.count");
        if (count == nullptr)
            return;
        const auto& range = count->getNormalisableRange();
        // The limits come from the parameter's own range, so a step past either end writes the end
        // value again.
        const int n = juce::jlimit ((int) range.start, (int) range.end, polyStepper.getValue() + d);
        setInGesture (count, count->convertTo0to1 ((float) n));
    };
    polyStepper.reset = [this]
    {
        if (auto* count = parameter ("voice.count"))
            setParameterWithUndoStep (polyStepper, count, count->getDefaultValue());
    };
    polyStepper.typeValue = [this]
    {
        auto* count = parameter ("voice.count");
        if (count == nullptr)
            return;
        // The entry box can call back after the bar has gone. The pointer is checked before
        // `count` or the stepper is touched, and false tells the box that the text was not taken.
        juce::Component::SafePointer<KeyboardBar> safe (this);
        openValueEntry (*this, valueEntryBounds (polyStepper, 58, 96), count->getCurrentValueAsText(),
                        [safe, count] (const juce::String& text)
                        {
                            if (safe == nullptr)
                                return false;
                            const bool taken = parseTypedValue (safe->polyStepper, count, text);
                            safe->polyStepper.repaint();
                            return taken;
                        });
    };
    addAndMakeVisible (polyStepper);

    // UP and DOWN: one range for both until the first edit of either splits it.
    for (auto* stepper : { &upStepper, &downStepper })
    {
        // Copied into the lambdas below, as the loop variables are gone by the time they run.
        const bool up = stepper->isUp;
        const juce::String word = up ? "UP" : "DOWN";
        const char* help = up ? "how far the pitch wheel (and MIDI pitch bend) raises the pitch at full up"
                              : "how far the pitch wheel (and MIDI pitch bend) lowers the pitch at full down";
        stepper->tip = "PITCH BEND " + word + " RANGE (semitones)" + tipSeparator() + help
                       + utf8 (" \xc2\xb7 drag up / down or click the top / bottom half to change, SHIFT = fine, right-click to type, alt-click = reset to default")
                       + utf8 (" \xc2\xb7 UP and DOWN are separate: the first edit turns SPLIT on (both start at the current range), 0 = that direction off");
        // The parameter is chosen on each call because a split changes which one this stepper
        // stands for. nearbyint takes a half to the even number in the default rounding mode, so
        // 2.5 shows as 2.
        stepper->getValue = [this, up] { return (int) std::nearbyint (bendParameter (up).raw()); };
        stepper->clampValue = [] (int v) { return juce::jlimit (0, 24, v); };
        // Both steppers take their default from the common range, not from their own split
        // parameters; 2 is used when that parameter is missing.
        stepper->defaultValue = [this]
        {
            auto* range = parameter ("global.bendRange");
            if (range == nullptr)
                return 2;
            const float v = range->convertFrom0to1 (range->getDefaultValue());
            return juce::roundToInt (range->getNormalisableRange().snapToLegalValue (v));
        };
        // Closes the step that was open, so that the coming edit does not join it, and clears
        // bendEdit, whose empty parameter marks that no value has been set in this press.
        stepper->beginEdit = [this]
        {
            palix::commitParameterStep (processor.parameters);
            bendEdit = {};
        };
        // The first value of a press does the splitting and opens the gesture; later ones just
        // write. A press that changes nothing therefore neither splits nor touches the host. With
        // a common range of 2, dragging UP to 5 first sets both directions to 2, then moves UP
        // alone.
        stepper->setValue = [this, up, word] (int v)
        {
            if (bendEdit.parameter == nullptr)
            {
                if (! isBendSplit())
                {
                    splitBendRange();
                    bendEdit.splitTurnedOn = true;
                }
                // Looked up after the split: before it, bendParameter would give the common range
                // and the edit would go to the wrong parameter. The pointer is then kept for the
                // whole press, so begin and end reach the same parameter.
                bendEdit.parameter = bendParameter (up).parameter;
                bendEdit.word = word;
                if (bendEdit.parameter != nullptr)
                    bendEdit.parameter->beginChangeGesture();
            }
            if (auto* target = bendEdit.parameter)
                target->setValueNotifyingHost (
                    target->convertTo0to1 (target->getNormalisableRange().snapToLegalValue ((float) v)));
        };
        stepper->endEdit = [this] { endBendEdit(); };
        addAndMakeVisible (*stepper);
    }

    // MONO and LEGATO.
    const auto toggleRaw = [this] (const char* id)
    {
        // Flips between the normalised ends: for "voice.mode" choice 0 is MONO, so a raw 0 becomes
        // 1, the last choice.
        if (auto* target = parameter (id))
            setInGesture (target, raw (id) < 0.5f ? 1.0f : 0.0f);
    };
    monoLed.caption = "MONO";
    // The label follows the parameter's own first choice; the word above stays when the parameter
    // is missing or not a choice.
    if (auto* mode = dynamic_cast<juce::AudioParameterChoice*> (parameter ("voice.mode")))
        monoLed.caption = mode->choices[0];
    monoLed.tip = monoLed.caption + tipSeparator() + "one note at a time (voice mode MONO); off = POLY";
    // A missing parameter reads as 0, which would light the LED without the exists() test.
    monoLed.isOn = [this] { return watched.voiceMode.exists() && watched.voiceMode.raw() < 0.5f; };
    monoLed.onClick = [toggleRaw] { toggleRaw ("voice.mode"); };
    addAndMakeVisible (monoLed);
    legatoLed.caption = "LEGATO";
    legatoLed.tip = legatoLed.caption + tipSeparator()
                    + "mono: overlapping notes glide without restarting the envelopes (= RETRIGGER off)";
    // Lit when the parameter is off, because LEGATO is the reverse of RETRIGGER.
    legatoLed.isOn = [this] { return watched.retrigger.exists() && watched.retrigger.raw() < 0.5f; };
    legatoLed.onClick = [toggleRaw] { toggleRaw ("voice.retrigger"); };
    addAndMakeVisible (legatoLed);

    // GLIDE.
    glideKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    glideKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top, so the knob turns from 225 to 495 degrees: 270 degrees of
    // travel with the middle pointing straight up.
    glideKnob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    glideKnob.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    glideKnob.setVelocityBasedMode (false);
    // Velocity dragging is off by default; holding SHIFT swaps it in, and the low sensitivity
    // makes that the fine adjustment.
    glideKnob.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    glideKnob.setPopupDisplayEnabled (true, true, this, 2000);
    if (auto* glide = parameter ("voice.glide"))
    {
        glideAttachment = std::make_unique<SliderBinding> (*glide, glideKnob, nullptr);
        glideKnob.parameter = glide;
    }
    glideKnob.textFromValueFunction = [] (double v) { return palix::formatGlideTime (v); };
    glideKnob.setTooltip (tooltipForParameter ("voice.glide", &tree));
    wireSliderGestures (glideKnob, glideKnob.parameter);
    addAndMakeVisible (glideKnob);

    // CHORD.
    chordLed.caption = "CHORD";
    chordOnParameter = parameter ("chord.on");
    if (chordOnParameter != nullptr)
    {
        // The attachment does two jobs: it repaints the LED when the value changes from elsewhere
        // and lets toggleStage write a complete gesture. The LED itself reads the parameter
        // directly, so this state needs no memo in the poll.
        chordOnAttachment = std::make_unique<juce::ParameterAttachment> (*chordOnParameter, [this] (float) { chordLed.repaint(); });
        chordOnAttachment->sendInitialUpdate();
    }
    chordLed.getTip = [this]
    {
        auto text = tooltipForParameter ("chord.on", &processor.parameters) + headerTipTail();
        if (monoLed.isOn && monoLed.isOn())
            text << utf8 (" \xc2\xb7 chord needs POLY: MONO plays the key alone");
        return text;
    };
    chordLed.isOn = [this] { return chordOnParameter != nullptr && chordOnParameter->getValue() >= 0.5f; };
    chordLed.isGreyed = [this] { return monoLed.isOn && monoLed.isOn(); };
    chordLed.onClick = [this] { toggleStage (chordOnAttachment.get(), chordOnParameter); };
    chordLed.onRightClick = [this] { showLearnMenu ("chord.on", chordLed); };
    installSectionHeader (chordLed, chainStageChord);
    addAndMakeVisible (chordLed);

    learnLed.caption = "LEARN";
    learnLed.tip = "CHORD LEARN" + tipSeparator()
                   + "click, then play the chord (MIDI or these keys): the notes above the lowest become the chord when you let go of it, or when you click LEARN again (single clicked keys add up). Esc or a click with fewer than two notes cancels";
    learnLed.isOn = [this] { return chordLearn.learning; };
    learnLed.onClick = [this]
    {
        // The click finishes the same way as the timer does when the played chord is let go, so
        // both ends of a learn go through finishChordLearn.
        if (chordLearn.learning)
            finishChordLearn (true);
        else
            startChordLearn();
    };
    addAndMakeVisible (learnLed);

    chordReadout.getTip = [this] { return chordReadoutTooltip(); };
    chordReadout.onClick = [this]
    {
        // The list is read again before the picker is built, so chord files added or removed on
        // disk since the last look are taken into account.
        reloadUserChords();
        showPicker (makeChordPicker(), chordReadout, {});
    };
    chordReadout.onStep = [this] (int d) { stepChord (d); };
    addAndMakeVisible (chordReadout);
    // Loaded once up front too, so that the step arrows have a list before the picker has ever
    // been opened.
    reloadUserChords();

    // ARP.
    arpLed.caption = "ARP";
    arpOnParameter = parameter ("arp.on");
    if (arpOnParameter != nullptr)
    {
        arpOnAttachment = std::make_unique<juce::ParameterAttachment> (*arpOnParameter, [this] (float) { arpLed.repaint(); });
        arpOnAttachment->sendInitialUpdate();
    }
    arpLed.getTip = [this] { return tooltipForParameter ("arp.on", &processor.parameters) + headerTipTail(); };
    arpLed.isOn = [this] { return arpOnParameter != nullptr && arpOnParameter->getValue() >= 0.5f; };
    arpLed.onClick = [this] { toggleStage (arpOnAttachment.get(), arpOnParameter); };
    arpLed.onRightClick = [this] { showLearnMenu ("arp.on", arpLed); };
    installSectionHeader (arpLed, chainStageArp);
    addAndMakeVisible (arpLed);
    addAndMakeVisible (arpKnobs);
    arpModeChip.getTip = [this]
    {
        return joinWithTipSeparator ("ARP MODE: " + arpModeChip.text,
                                     utf8 ("the order the held notes are played in; the glyph is the first 8 steps and the playing step lights \xc2\xb7 click = the ARP picker (18 modes, your learned USER patterns, rate, octaves, gate, swing, latch, retrigger, sync to bar) \xc2\xb7 the end arrows = previous / next mode"));
    };
    arpModeChip.onClick = [this] { showArpPicker (nullptr, {}); };
    arpModeChip.onStep = [this] (int d) { stepArpMode (d); };
    addAndMakeVisible (arpModeChip);
    refreshArp();

    // SCALE.
    const auto scaleAttachment = [this] (const char* id) -> std::unique_ptr<juce::ParameterAttachment>
    {
        // These attachments listen to nothing: their callback is empty and they serve to write a
        // complete gesture. The display comes from refreshScaleChip. The result is null for a
        // missing parameter, so users test it first.
        if (auto* target = parameter (id))
            return std::make_unique<juce::ParameterAttachment> (*target, [] (float) {});
        return {};
    };
    scaleOnAttachment = scaleAttachment ("scale.on");
    scaleRootAttachment = scaleAttachment ("scale.root");
    scaleTypeAttachment = scaleAttachment ("scale.type");
    scaleModeAttachment = scaleAttachment ("scale.mode");
    scaleLed.caption = "SCALE";
    scaleLed.getTip = [this] { return tooltipForParameter ("scale.on", &processor.parameters) + headerTipTail(); };
    scaleLed.isOn = [this] { return scaleView.on; };
    scaleLed.onClick = [this]
    {
        // The new state is the reverse of the cached view, not of the parameter. Refreshing
        // straight after the write keeps that cache current, so a second click before the next
        // tick switches back as expected.
        if (scaleOnAttachment != nullptr)
            scaleOnAttachment->setValueAsCompleteGesture (scaleView.on ? 0.0f : 1.0f);
        refreshScaleChip();
    };
    scaleLed.onRightClick = [this] { showLearnMenu ("scale.on", scaleLed); };
    installSectionHeader (scaleLed, chainStageScale);
    addAndMakeVisible (scaleLed);

    rootChip.getTip = [this] { return tooltipForParameter ("scale.root", &processor.parameters) + utf8 (" \xc2\xb7 click = pick the root \xc2\xb7 the end arrows = previous / next key"); };
    rootChip.getPrevTip = [] { return "PREVIOUS KEY" + tipSeparator() + utf8 ("step the scale's key down a semitone: C, B, A#, \xe2\x80\xa6 (wraps)"); };
    rootChip.getNextTip = [] { return "NEXT KEY" + tipSeparator() + utf8 ("step the scale's key up a semitone: C, C#, D, \xe2\x80\xa6 (wraps)"); };
    rootChip.onClick = [this] { showPicker (makeRootPicker(), rootChip, {}); };
    rootChip.onStep = [this] (int d) { stepScaleRoot (d); };
    addAndMakeVisible (rootChip);

    scaleModeIcon.getTip = [this] { return scaleModeTooltip(); };
    scaleModeIcon.onClick = [this]
    {
        // Cycles 0, 1, 2 and back to 0. The clamp comes first so that a value outside the three
        // modes also lands on one of them: 5 counts as 2 and moves on to 0.
        if (scaleModeAttachment != nullptr)
            scaleModeAttachment->setValueAsCompleteGesture ((float) ((juce::jlimit (0, 2, scaleView.mode) + 1) % 3));
        refreshScaleChip();
    };
    addAndMakeVisible (scaleModeIcon);

    scaleChip.getTip = [this] { return tooltipForParameter ("scale.type", &processor.parameters) + utf8 (" \xc2\xb7 click = pick the scale, a USER scale, SAVE SCALE\xe2\x80\xa6 \xc2\xb7 the end arrows = previous / next \xc2\xb7 alt-click a key (SCALE on) = add / remove it"); };
    scaleChip.getPrevTip = [] { return "PREVIOUS SCALE" + tipSeparator() + "step back through the scales, then your USER scales (wraps)"; };
    scaleChip.getNextTip = [] { return "NEXT SCALE" + tipSeparator() + "step on through the scales, then your USER scales (wraps)"; };
    scaleChip.onClick = [this]
    {
        reloadUserScales();
        showPicker (makeScalePicker(), scaleChip, {});
    };
    scaleChip.onStep = [this] (int d) { stepScale (d); };
    addAndMakeVisible (scaleChip);

    // The keys: alt-click edits the scale while it is on.
    keys.altClickHandler = [this] (int note)
    {
        // With SCALE off, false hands the click back unused; true reports it as dealt with.
        if (! scaleView.on)
            return false;
        toggleScaleNote (processor, note);
        refreshScaleChip();
        return true;
    };
    keys.getKeysTip = [this] { return keysTooltip(); };

    userScales = loadUserScales();
    refreshScaleChip();
}

// The look set here is a member of the bar, so the destructor has to take it off again. `id` is
// captured by copy because callers pass a temporary string, the wheel by reference because it is a
// member. Without a parameter the wheel is still shown but its attachment slot stays empty.
void KeyboardBar::setUpWheel (WheelSlider& wheel, const juce::String& id,
                              std::unique_ptr<SliderBinding>& attachmentSlot)
{
    wheel.setSliderStyle (juce::Slider::LinearVertical);
    wheel.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    if (&wheel.getLookAndFeel() != &wheelLook)
        wheel.setLookAndFeel (&wheelLook);
    wheel.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    addAndMakeVisible (wheel);
    wheel.parameter = parameter (id);
    if (wheel.parameter != nullptr)
        attachmentSlot = std::make_unique<SliderBinding> (*wheel.parameter, wheel, nullptr);
    wheel.onRightClick = [this, id, &wheel] { showLearnMenu (id, wheel); };
}

void KeyboardBar::installSectionHeader (LedToggle& led, int stage)
{
    // The stage is handed over at the press alone and remembered in sectionDrag.pendingStage, so
    // the drag and release handlers need not be told which header they belong to.
    led.onPress = [this, stage] (int x) { pressSectionHeader (stage, x); };
    led.onDrag = [this] (int x) { dragSectionTo (x); };
    led.onRelease = [this] { releaseSectionHeader(); };
}

// Decides from the parameter's current value, so it does not depend on a repaint or a tick having
// happened since the last change.
void KeyboardBar::toggleStage (juce::ParameterAttachment* attachment, juce::RangedAudioParameter* p)
{
    if (attachment == nullptr || p == nullptr)
        return;
    attachment->setValueAsCompleteGesture (p->getValue() >= 0.5f ? 0.0f : 1.0f);
}

// Remembers a dialog so that the destructor can close it. Entries whose dialog has since gone have
// become null and are dropped here, which keeps the list from growing. Null may be passed: it
// clears openDialog and leaves the dialogs still listed to be closed later.
void KeyboardBar::trackDialog (juce::Component* dialog)
{
    std::erase_if (openDialogs, [] (const auto& open) { return open == nullptr; });
    openDialog = dialog;
    if (dialog != nullptr)
        openDialogs.emplace_back (dialog);
}

KeyboardBar::~KeyboardBar()
{
    // Stopped first, so no tick can run over controls that are being taken apart below.
    stopTimer();
    // A bend edit cut short by the bar going ends its gestures while the bar is whole.
    upStepper.endOpenPress();
    downStepper.endOpenPress();
    // An open picker or popup goes with the bar, and its box is closed: nothing of it may
    // wait for the message loop while the processor it reads may be gone.
    closeCallOutsOf (*this);
    // No name dialog or message may call back into a bar that is gone, nor use its look.
    for (auto& open : openDialogs)
        if (auto* dialog = open.getComponent())
        {
            dialog->setLookAndFeel (nullptr);
            dialog->exitModalState (0);
        }
    openDialogs.clear();
    // Let go here because two of these callbacks repaint LEDs of the bar; after this a parameter
    // change can no longer reach them.
    chordOnAttachment.reset();
    arpOnAttachment.reset();
    scaleOnAttachment.reset();
    scaleRootAttachment.reset();
    scaleTypeAttachment.reset();
    scaleModeAttachment.reset();
    // A key still held with the mouse must not keep sounding once the keys are gone.
    releaseKeysHeldByMouse();
    // Must follow the release above: it is handleNoteOff, called as a listener, that passes the
    // note-offs on to the processor.
    keyboardState.removeListener (this);
    // The sliders must not keep pointing at wheelLook when both are destroyed as members.
    pitchWheel.setLookAndFeel (nullptr);
    modWheel.setLookAndFeel (nullptr);
}

// Mouse notes sit on channel 1 and the lit voices on channel 2, so this ends the clicked ones
// alone. The flag is forced to false for the call, as otherwise handleNoteOff would take the
// releases for lighting and the processor would keep the notes sounding.
void KeyboardBar::releaseKeysHeldByMouse()
{
    const juce::ScopedValueSetter<bool> notLighting (timerLighting, false);
    keyboardState.allNotesOff (1);
}

// ---- parameters -------------------------------------------------------------------------------
juce::RangedAudioParameter* KeyboardBar::parameter (const juce::String& id) const
{
    return processor.parameters.getParameter (id);
}

// Searches by name on each call, which suits occasional reads; values needed on each tick are read
// through `watched`.
float KeyboardBar::raw (const juce::String& id, float fallback) const
{
    return readRawParameter (processor.parameters, id, fallback);
}

// Begin and end frame a single write, so the host sees one finished change. For a drag with many
// values use a gesture that stays open, as the bend steppers do.
void KeyboardBar::setInGesture (juce::RangedAudioParameter* p, float normalised)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

// Whatever is neither ARP nor CHORD is answered with the SCALE header, so a stage number outside
// the three is not noticed here.
KeyboardBar::LedToggle& KeyboardBar::getSectionLed (int stage) noexcept
{
    return stage == chainStageArp ? arpLed : (stage == chainStageChord ? chordLed : scaleLed);
}

// ---- bend range -------------------------------------------------------------------------------
bool KeyboardBar::isBendSplit() const
{
    return watched.bendSplit.exists() && watched.bendSplit.raw() > 0.5f;
}

juce::String KeyboardBar::bendParameterId (bool up) const
{
    if (isBendSplit())
        return up ? "global.bendUp" : "global.bendDown";
    return "global.bendRange";
}

// The reference points into `watched` and stays valid, but which parameter it names changes with
// the split. Ask again after a split instead of keeping it.
const ParameterRef& KeyboardBar::bendParameter (bool up) const
{
    if (isBendSplit())
        return up ? watched.bendUp : watched.bendDown;
    return watched.bendRange;
}

// Copies the common range into both directions before the switch goes on, so the bend does not
// jump at that moment: a range of 7 becomes UP 7 and DOWN 7, then the split takes effect. Each
// write is a gesture of its own.
void KeyboardBar::splitBendRange()
{
    const float range = raw ("global.bendRange");
    for (const char* id : { "global.bendUp", "global.bendDown" })
        if (auto* p = parameter (id))
            setInGesture (p, p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (range)));
    if (auto* split = parameter ("global.bendSplit"))
        setInGesture (split, split->convertTo0to1 (1.0f));
}

// Ends whatever setValue opened. Works on a copy and clears bendEdit last, so a second call finds
// nothing to end; the destructor relies on this when it ends an open press. A press without a
// value has neither flag nor parameter and commits nothing.
void KeyboardBar::endBendEdit()
{
    const auto edit = bendEdit;
    if (edit.parameter != nullptr)
        edit.parameter->endChangeGesture();
    if (edit.splitTurnedOn)
    {
        // Called for its side effect: it flushes waiting parameter values into the state tree, so
        // that the undo manager holds their actions before the count below is read and the step is
        // named.
        processor.parameters.copyState();
        auto& undo = processor.undoManager;
        // With no action recorded there is no step to name. An edit of UP that also split is
        // called "Bend range: split + UP".
        if (undo.getNumActionsInCurrentTransaction() > 0)
            undo.setCurrentTransactionName ("Bend range: split + " + edit.word);
    }
    if (edit.parameter != nullptr || edit.splitTurnedOn)
        palix::commitParameterStep (processor.parameters);
    bendEdit = {};
}

// ---- tooltips ---------------------------------------------------------------------------------
juce::String KeyboardBar::polyTooltip (bool greyed) const
{
    return tooltipForParameter ("voice.count", &processor.parameters)
           + (greyed ? utf8 (" \xc2\xb7 greyed: MONO plays one note at a time, so the voice count is not used (it is kept for POLY)")
                     : utf8 (" \xc2\xb7 click top / bottom or drag to change \xc2\xb7 right-click to type \xc2\xb7 alt-click = reset to default"));
}

juce::String KeyboardBar::keysTooltip() const
{
    juce::String text;
    if (scaleView.on)
        text = "SCALE KEYS" + tipSeparator()
               + utf8 ("dim keys are outside the scale (SNAP moves them to the nearest scale note, DROP mutes them, SHADE only shows them); the orange bar marks the root \xc2\xb7 alt-click a key = add / remove it (switches to CUSTOM)");
    else
        text = "KEYS" + tipSeparator() + utf8 ("click / drag to play \xc2\xb7 with SCALE on they show the scale and alt-click edits it");
    return text + utf8 (" \xc2\xb7 the view follows the notes you play: a key outside it moves the keys an octave or more so you can see it");
}

// Gives tips to the painted words and the CURVE key, which are not components of their own. The
// rectangles repeat positions used in paintChrome and mouseDown, so they have to be moved together
// with those.
void KeyboardBar::visitRegions (const Visitor& visit)
{
    auto& tree = processor.parameters;
    visit ({ 1053, 43, 44, 26 }, "CURVE", tooltipForParameter ("voice.glideCurve", &tree) + utf8 (" \xc2\xb7 click to edit"));
    visit ({ 38, 58, 30, 10 }, "PITCH", tooltipForParameter ("wheel.pitch", &tree));
    visit ({ 1001, 8, 38, 15 }, "POLY", polyTooltip (monoLed.isOn && monoLed.isOn()));
    visit ({ 1053, 32, 44, 10 }, "GLIDE", tooltipForParameter ("voice.glide", &tree));
}

// ---- layout and painting ----------------------------------------------------------------------
void KeyboardBar::resized()
{
    // Positions are fixed pixels of a bar with a fixed layout; the painted wells, captions and tip
    // regions use the same numbers. The three chain sections are placed separately because their
    // order can change.
    upStepper.setBounds (12, 13, 26, 21);
    downStepper.setBounds (12, 46, 26, 21);
    pitchWheel.setBounds (49, 3, 22, 52);
    modWheel.setBounds (80, 3, 22, 52);
    pitchChip.setBounds (38, 57, 44, 21);
    modChip.setBounds (69, 57, 44, 21);
    keys.setBounds (379, 5, 574, 71);
    keys.setKeyWidth (191.0f / 12.0f);
    polyStepper.setBounds (969, 8, 29, 16);
    monoLed.setBounds (970, 32, 70, 16);
    legatoLed.setBounds (970, 56, 70, 16);
    glideKnob.setBounds (1060, 3, 30, 30);
    layoutSections();
}

// Draws the part that paint takes from a cache. It depends on the MONO state and the section
// order, so whoever changes either of them must call invalidateChrome, or the old picture stays.
void KeyboardBar::paintChrome (juce::Graphics& g)
{
    paintWell (g, { 49.0f, 3.0f, 22.0f, 52.0f }, lcdTop, lcdTop);
    paintWell (g, { 80.0f, 3.0f, 22.0f, 52.0f }, lcdTop, lcdTop);
    drawEmbossedText (g, "PITCH", { 38.0f, 58.0f, 44.0f, 10.0f }, juce::Justification::centred, captionText,
                      captionFont (0.04f));
    const juce::Colour keysBed { 0xff101010 };
    paintWell (g, { 376.0f, 2.0f, 579.0f, 76.0f }, keysBed, keysBed);

    const bool mono = monoLed.isOn && monoLed.isOn();
    drawEmbossedText (g, "POLY", { 1001.0f, 8.0f, 38.0f, 15.0f }, juce::Justification::centredLeft,
                      mono ? greyedText : captionText, captionFont (0.07f));
    drawEmbossedText (g, "GLIDE", { 1053.0f, 32.0f, 44.0f, 10.0f }, juce::Justification::centred, captionText,
                      captionFont (0.07f));
    drawEmbossedText (g, "CURVE", { 1053.0f, 59.0f, 44.0f, 10.0f }, juce::Justification::centred, captionText,
                      captionFont (0.07f));

    // During a drag the separators stand where they would be after a drop, which opens the gap for
    // the section.
    const int order = sectionDrag.draggedStage >= 0 ? sectionDrag.previewOrder : sectionDrag.order;
    const auto& stages = arpOrderStages[(size_t) juce::jlimit (0, 5, order)];
    const int w1 = sectionWidth (stages[0]), w2 = sectionWidth (stages[1]), w3 = sectionWidth (stages[2]);
    // The first four lines bound the sections, 14 pixels apart beyond the widths. For ARP, CHORD,
    // SCALE (90, 64, 61) they fall at 112, 216, 294 and 369; the fourth is 369 in any order
    // because the widths add up to 215. The last two never move.
    for (const int x : { 112, w1 + 126, w1 + w2 + 140, w1 + w2 + w3 + 154, 962, 1046 })
    {
        const float xf = (float) x;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
        g.fillRect (juce::Rectangle<float> (xf - 1.0f, 8.0f, 1.0f, 64.0f));
        g.setColour (juce::Colour (0xff26201d));
        g.fillRect (juce::Rectangle<float> (xf, 8.0f, 2.0f, 64.0f));
        g.setColour (juce::Colour (0x1affecd6));
        g.fillRect (juce::Rectangle<float> (xf + 2.0f, 8.0f, 1.0f, 64.0f));
    }
}

void KeyboardBar::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);

    if (sectionDrag.draggedStage >= 0)
    {
        // The box under a dragged section reaches 3 pixels past it on both sides. The shadow is
        // drawn first, slightly right and lower, so that the box covers most of it. The header LED
        // is a child component and appears on top.
        const float s = (float) sectionDrag.dragX;
        const float w = (float) (sectionWidth (sectionDrag.draggedStage) + 6);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
        g.fillRect (juce::Rectangle<float> (s - 1.5f, 5.0f, w, 74.0f));
        g.setColour (barWell.withAlpha ((juce::uint8) 217));
        g.fillRect (juce::Rectangle<float> (s - 3.0f, 3.0f, w, 74.0f));
        g.setColour (accent);
        g.drawRect (juce::Rectangle<float> (s - 3.0f, 3.0f, w, 74.0f), 1.0f);
    }

    paintKeyCap (g, glideKeyArea(), glideKeyDown, false);

    const float m = raw ("voice.glideCurve");
    juce::Path glyph;
    // 17 points, both ends included, draw the curve in a 10 by 10 pixel square; y is subtracted
    // because screen coordinates grow downwards.
    for (int i = 0; i <= 16; ++i)
    {
        const float t = (float) i / 16.0f;
        // Both exponentials are 1 when the curve value is 0 and the quotient would be 0 / 0, so a
        // straight line is used close to it. Halfway along, a value of 1 gives about 0.08, a late
        // rise, and -1 gives about 0.92, an early one.
        const float y = (m > -0.0001f && m < 0.0001f) ? t : (std::exp (5.0f * m * t) - 1.0f) / (std::exp (5.0f * m) - 1.0f);
        const juce::Point<float> pt (1070.0f + 10.0f * t, 55.5f - 10.0f * y);
        if (i == 0)
            glyph.startNewSubPath (pt);
        else
            glyph.lineTo (pt);
    }
    strokePathEmbossed (g, glyph, 1.5f, accent);
}

// ---- mouse and keys ---------------------------------------------------------------------------
void KeyboardBar::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    // The area covers the key cap and the word CURVE below it, the same 44 by 26 pixels as the tip
    // region. Right and bottom edges are excluded.
    if (! (pos.x >= 1053.0f && pos.x < 1097.0f && pos.y >= 43.0f && pos.y < 69.0f))
        return;
    glideKeyDown = true;
    // Repaints the key cap with a small margin, enough to show it pressed; mouseUp uses the same
    // rectangle.
    repaint (1061, 39, 28, 23);
    if (auto* curve = parameter ("voice.glideCurve"))
        openCallOutOf (std::make_unique<GlideCurvePopup> (curve), *this, glideKeyArea().toNearestInt(), nullptr);
}

void KeyboardBar::mouseUp (const juce::MouseEvent&)
{
    // The release is reported for presses elsewhere on the bar too, so nothing is repainted unless
    // the key was down.
    if (! glideKeyDown)
        return;
    glideKeyDown = false;
    repaint (1061, 39, 28, 23);
}

// ---- the keys' notes --------------------------------------------------------------------------
void KeyboardBar::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    // While lightSoundingNotes writes into the state, the notes come from voices that already
    // sound; passing them on would play them a second time.
    if (! timerLighting && note >= 0 && note < 128)
        processor.keyboardNoteOn (note, velocity); // a full queue drops the note (the processor counts it)
    // The state calls its listeners on whichever thread changed it, and components may be
    // repainted on the message thread alone.
    if (juce::MessageManager::existsAndIsCurrentThread())
        keys.repaintKey (note);
}

void KeyboardBar::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    // The same guard as for note-on: a light going out must not release a voice.
    if (! timerLighting && note >= 0 && note < 128)
        processor.keyboardNoteOff (note);
    if (juce::MessageManager::existsAndIsCurrentThread())
        keys.repaintKey (note);
}

// Mirrors the processor's held voices onto the keys. It writes to channel 2, so a key the mouse
// holds on channel 1 is not released when a voice of the same note ends.
void KeyboardBar::lightSoundingNotes()
{
    std::array<bool, 128> sounding {};
    for (const auto& entry : processor.heldVoiceKeys)
    {
        // A relaxed read is enough because each entry stands alone and the next tick corrects a
        // late one. Values outside 0..127 light nothing.
        const int note = entry.load (std::memory_order_relaxed);
        if (note >= 0 && note < 128)
            sounding[(size_t) note] = true;
    }
    // Restored when the function ends, so mouse notes after it reach the processor again.
    const juce::ScopedValueSetter<bool> lighting (timerLighting, true);
    for (int n = 0; n < 128; ++n)
    {
        // Acts on differences alone: a note sounding in both ticks is left untouched, one that has
        // ended gets a single note-off.
        if (sounding[(size_t) n] == litKeys[(size_t) n])
            continue;
        if (sounding[(size_t) n])
            keyboardState.noteOn (2, n, 0.8f);
        else
            keyboardState.noteOff (2, n, 0.0f);
        keys.repaintKey (n);
    }
    litKeys = sounding;
}

// ---- the poll ---------------------------------------------------------------------------------
void KeyboardBar::timerCallback()
{
    // Everything is read before anything is compared, and the memos are stored after the
    // comparisons, so each change is noticed in one tick. The isOn and getValue tests allow for
    // controls without a function.
    const int voiceCount = polyStepper.getValue ? polyStepper.getValue() : 0;
    const bool mono = monoLed.isOn && monoLed.isOn();
    const bool legato = legatoLed.isOn && legatoLed.isOn();
    const float curve = watched.glideCurve.raw();
    // The memo holds no real values yet on the first tick, so the controls are repainted without
    // regard to it.
    const bool first = ! timerMemo.firstTickDone;

    if (first || voiceCount != timerMemo.voiceCount)
        polyStepper.repaint();
    // MONO reaches beyond its own LED: it greys CHORD and the voice count, and the word POLY in
    // the cached chrome, which is why the cache is dropped on a change.
    if (first || mono != timerMemo.mono)
    {
        monoLed.repaint();
        chordLed.repaint();
        polyStepper.repaint();
        if (first)
            legatoLed.repaint();
        else
            invalidateChrome (*this);
    }
    if (! first && legato != timerMemo.legato)
        legatoLed.repaint();
    if (first || ! juce::exactlyEqual (curve, timerMemo.glideCurve))
        repaint (1063, 41, 24, 19);

    // The split state is compared along with the numbers, since turning it on changes which
    // parameter a stepper stands for even when both show the same value.
    const int up = upStepper.getValue(), down = downStepper.getValue();
    const int split = isBendSplit() ? 1 : 0;
    if (up != bendMemo.up || split != bendMemo.split)
        upStepper.repaint();
    if (down != bendMemo.down || split != bendMemo.split)
        downStepper.repaint();

    timerMemo = { voiceCount, mono, legato, true, curve };
    bendMemo = { up, down, split };

    // Learning ends by itself when heldCopy is empty and peak has passed 1. With a peak of 1 or
    // less an empty heldCopy does not end it, which lets single clicked keys add up until LEARN is
    // clicked again.
    if (chordLearn.learning)
    {
        captureChordLearn();
        if (chordLearn.peak > 1 && noteSetEmpty (chordLearn.heldCopy))
            finishChordLearn (true);
    }
    refreshChordReadout();
    refreshScaleChip();
    refreshArp();

    // Follows an order changed elsewhere, such as by undo or the host. It is left alone during a
    // drag, because dragSectionTo and releaseSectionHeader make this check themselves and cancel.
    if (sectionDrag.draggedStage < 0)
    {
        const int order = readArpOrder (watched.arpOrder);
        if (order != sectionDrag.order)
        {
            sectionDrag.order = order;
            layoutSections();
            invalidateChrome (*this);
            repaintSections();
        }
    }

    followPlayedNotes();
    lightSoundingNotes();
}

// ---- keys follow ------------------------------------------------------------------------------
void KeyboardBar::setKeysStart (int start)
{
    // Returning early spares the repaint of all keys when the range stays where it is.
    if (start == keysStart)
        return;
    keysStart = start;
    keys.setAvailableRange (start, start + keysSpan);
    keys.repaint();
}

// Notes hit within the last 60 ticks: one hit at tick 100 counts up to tick 159. A stored 0 means
// the note was never hit.
NoteSet KeyboardBar::recentNotesMask() const
{
    NoteSet recent {};
    for (int n = 0; n < 128; ++n)
        if (lastHit[(size_t) n] > 0 && tick - lastHit[(size_t) n] < 60)
            noteSetAdd (recent, n);
    return recent;
}

bool KeyboardBar::allNotesInView (const NoteSet& notes) const
{
    // Tested first because an empty set has no lowest or highest note. For the rest the two
    // extremes decide, and both ends of the range count as visible.
    if (noteSetEmpty (notes))
        return true;
    return lowestNote (notes) >= keysStart && highestNote (notes) <= keysStart + keysSpan;
}

// Moves the visible range towards notes that were played outside it. It works in ticks, not in
// time, so the waits of 30 and 60 scale with the timer interval. New notes are gathered, stamped
// and then either shown at once or kept in `pending`.
void KeyboardBar::followPlayedNotes()
{
    ++tick;
    // Taking the presses empties them, so this one call feeds both users: learnAccumulator for the
    // chord learn and followAccumulator for the view. A second call elsewhere would steal notes
    // from both.
    const auto taken = processor.getMidiInput().takePressedSinceLook();
    learnAccumulator = noteSetUnion (learnAccumulator, taken);
    followAccumulator = noteSetUnion (followAccumulator, taken);
    const auto held = processor.getMidiInput().heldSnapshot();

    // Cleared even when the notes are then thrown away, so notes that arrive during a mouse press
    // do not move the keys after it ends.
    NoteSet fresh = followAccumulator;
    followAccumulator = {};
    // Notes clicked on the keys never move the range.
    if (keys.isMouseButtonDown())
        fresh = {};
    // The stamps are set before a range is chosen, so the new notes already count as recent in
    // recentNotesMask.
    for (int n = 0; n < 128; ++n)
        if (noteSetHas (fresh, n))
            lastHit[(size_t) n] = tick;

    const auto moveTo = [this] (int start)
    {
        const int dir = start > keysStart ? 1 : -1;
        setKeysStart (start);
        lastShiftTick = tick;
        lastShiftDirection = dir;
    };

    // Retries a postponed move once 30 ticks have passed since the last shift. The notes are
    // checked against the range again, because it may have moved over them in the meantime.
    if (! noteSetEmpty (pending) && tick - lastShiftTick >= 30)
    {
        const auto waiting = pending;
        // Emptied before the decision, so a wait is settled once, whether or not the keys move.
        pending = {};
        if (lowestNote (waiting) < keysStart || highestNote (waiting) > keysStart + keysSpan)
            if (const int c = chooseKeysStart (keysStart, waiting, noteSetUnion (recentNotesMask(), held)); c != keysStart)
                moveTo (c);
    }

    if (noteSetEmpty (fresh) || allNotesInView (fresh))
        return;
    const int c = chooseKeysStart (keysStart, fresh, noteSetUnion (recentNotesMask(), held));
    // The choice may be to stay even though a note lies outside; then no shift is recorded and the
    // waiting times are not restarted.
    if (c == keysStart)
        return;
    const int dir = c > keysStart ? 1 : -1;
    // A reversal soon after a move waits, so that the keys do not jump back and forth.
    if (lastShiftDirection != 0 && lastShiftDirection != dir && tick - lastShiftTick < 30)
    {
        // Several postponed notes are collected into one move. After a shift up at tick 100, a low
        // note at tick 110 waits here and is looked at again at tick 130 if no other shift comes
        // between.
        pending = noteSetUnion (pending, fresh);
        return;
    }
    moveTo (c);
}

// ---- the chain sections -----------------------------------------------------------------------
int KeyboardBar::sectionWidth (int stage) noexcept
{
    // The widths are shared by the headers, the separators and the drag limits, so a change here
    // moves all of them; the fixed sizes in layoutSections have to follow by hand.
    return stage == chainStageArp ? 90 : (stage == chainStageChord ? 64 : 61);
}

// The result is indexed by stage, not by place. For the order CHORD, ARP, SCALE, CHORD is at
// sectionLeft, ARP 64 + 14 = 78 pixels further and SCALE 64 + 90 + 28 = 182 pixels further. An
// order outside 0..5 is clamped.
std::array<int, 3> KeyboardBar::sectionPositions (int order) noexcept
{
    const auto& s = arpOrderStages[(size_t) juce::jlimit (0, 5, order)];
    std::array<int, 3> x {};
    x[(size_t) s[0]] = sectionLeft;
    x[(size_t) s[1]] = sectionLeft + sectionWidth (s[0]) + 14;
    x[(size_t) s[2]] = sectionLeft + sectionWidth (s[0]) + sectionWidth (s[1]) + 28;
    return x;
}

// The controls below a header, which are hidden while their section is dragged. The pointers are
// to members of the bar and must not be deleted by the caller.
std::vector<juce::Component*> KeyboardBar::sectionBody (int stage)
{
    if (stage == chainStageChord)
        return { &learnLed, &chordReadout };
    if (stage == chainStageScale)
        return { &rootChip, &scaleModeIcon, &scaleChip };
    return { &arpKnobs, &arpModeChip };
}

void KeyboardBar::setSectionBodyVisible (int stage, bool visible)
{
    for (auto* c : sectionBody (stage))
        c->setVisible (visible);
}

// Places the headers and bodies for the current order. During a drag the other sections take the
// places of the preview while the dragged header follows dragX.
void KeyboardBar::layoutSections()
{
    const bool dragging = sectionDrag.draggedStage >= 0;
    auto x = sectionPositions (dragging ? sectionDrag.previewOrder : sectionDrag.order);
    if (dragging)
        x[(size_t) sectionDrag.draggedStage] = sectionDrag.dragX;
    for (int stage = 0; stage < numChainStages; ++stage)
        getSectionLed (stage).setBounds (x[(size_t) stage], 8, sectionWidth (stage), 16);
    // The dragged section's body is hidden and keeps its old bounds, so another call after the
    // drag is needed to put it under its header again.
    const auto placeBody = [this] (int stage) { return ! (sectionDrag.draggedStage == stage); };
    if (placeBody (chainStageArp))
    {
        const int ax = x[(size_t) chainStageArp];
        arpKnobs.setBounds (ax, 26, 90, 28);
        arpModeChip.setBounds (ax, 56, 90, 16);
    }
    if (placeBody (chainStageChord))
    {
        const int cx = x[(size_t) chainStageChord];
        learnLed.setBounds (cx, 32, 64, 16);
        chordReadout.setBounds (cx, 56, 64, 16);
    }
    if (placeBody (chainStageScale))
    {
        // Root, a gap of 2 and the mode icon fill the section: 41 + 2 + 18 = 61.
        const int sx = x[(size_t) chainStageScale];
        rootChip.setBounds (sx, 32, 41, 16);
        scaleModeIcon.setBounds (sx + 43, 32, 18, 16);
        scaleChip.setBounds (sx, 56, 61, 16);
    }
}

// The strip from 105 to 376 holds all three sections at any order and the margin of a dragged box.
void KeyboardBar::repaintSections() { repaint (105, 0, 271, 80); }

void KeyboardBar::pressSectionHeader (int stage, int x)
{
    // A header drag whose release never arrived (the window lost the mouse) is let go: its
    // section shows again where it was and nothing is reordered.
    if (sectionDrag.draggedStage >= 0)
        cancelSectionDrag();
    // A press merely arms the drag; draggedStage stays -1 until the first movement, so a plain
    // click hides and moves nothing. The offset keeps the grabbed point of the header under the
    // mouse.
    sectionDrag.draggedStage = -1;
    sectionDrag.pendingStage = stage;
    sectionDrag.grabOffset = x - sectionPositions (sectionDrag.order)[(size_t) stage];
}

void KeyboardBar::dragSectionTo (int x)
{
    auto& d = sectionDrag;
    if (d.pendingStage < 0)
        return;
    // The order was changed elsewhere during the drag, so the resting positions it was measured
    // against no longer hold; the drag is given up and the new order shown.
    if (readArpOrder (processor.parameters) != d.order)
    {
        cancelSectionDrag();
        return;
    }
    // Measured against the saved order and not the preview. Otherwise each change of the preview
    // would shift the centres being compared, and the sections could flip back and forth under a
    // still mouse.
    const auto p = sectionPositions (d.order);
    const int e = d.pendingStage;
    const int maxX = sectionsEnd - sectionWidth (e);
    const int h = juce::jlimit (sectionLeft, maxX, x - d.grabOffset);

    const bool starting = d.draggedStage < 0;
    const int previousPreview = starting ? d.order : d.previewOrder;
    // Set before layoutSections runs, which reads it to tell a drag from the resting layout.
    d.draggedStage = e;
    if (starting)
        setSectionBodyVisible (e, false);
    d.dragX = h;

    // The rank is the number of other sections whose centre lies left of the dragged one's. With
    // ARP first and CHORD second, CHORD's centre is 136 pixels after sectionLeft, so ARP has to
    // move by 92 before 92 + 45 passes it.
    const int centre = h + sectionCentreOffset (e);
    int rank = 0;
    for (int t = 0; t < numChainStages; ++t)
        if (t != e && p[(size_t) t] + sectionCentreOffset (t) < centre)
            ++rank;
    // The ends are forced because centres alone may not reach them. A wide ARP pushed fully left
    // has its centre at 45, still right of the 32 of a CHORD in first place, and would get rank 1.
    const int slotIndex = h <= sectionLeft ? 0 : (h >= maxX ? 2 : rank);
    d.previewOrder = reorderedArpOrder (d.order, e, slotIndex);

    layoutSections();
    // The separators depend on the preview order, so the cached chrome is redrawn when that
    // changes and not on each mouse movement.
    if (d.previewOrder != previousPreview)
        invalidateChrome (*this);
    repaintSections();
}

void KeyboardBar::releaseSectionHeader()
{
    auto& d = sectionDrag;
    const int s = d.pendingStage;
    // Cleared before anything else, so later drag events without a new press are ignored. The
    // return below covers a click that never became a drag.
    d.pendingStage = -1;
    if (s < 0 || d.draggedStage < 0)
        return;
    // Checked while draggedStage is still set, because cancelSectionDrag needs it to show the
    // hidden body again.
    if (readArpOrder (processor.parameters) != d.order)
    {
        cancelSectionDrag();
        return;
    }
    // Reset before layoutSections, which would otherwise still leave out the body of this section.
    d.draggedStage = -1;
    setSectionBodyVisible (s, true);
    // Dropping a section back in its own place writes nothing.
    if (d.previewOrder != d.order)
        setArpOrder (processor.parameters, d.previewOrder, {});
    // Read back instead of taking the preview for granted, so the bar shows the order the
    // parameters really hold.
    d.order = readArpOrder (processor.parameters);
    d.previewOrder = d.order;
    layoutSections();
    invalidateChrome (*this);
    repaintSections();
}

// Ends a drag without writing the order, and takes over what the parameters hold now. It may also
// be called for a press that has not begun to move; then there is no hidden body to bring back,
// and the layout is simply refreshed.
void KeyboardBar::cancelSectionDrag()
{
    auto& d = sectionDrag;
    const int s = d.draggedStage;
    d.draggedStage = -1;
    d.pendingStage = -1;
    if (s >= 0)
        setSectionBodyVisible (s, true);
    d.order = readArpOrder (processor.parameters);
    d.previewOrder = d.order;
    layoutSections();
    invalidateChrome (*this);
    repaintSections();
}
} // namespace varn
