// The two-tab mode switches drawn over a unit's live visual and what a click on them does:
// the trigger source of TRANSIENT, STUTTER and DYNAMICS, DEGRADE's engine, GATER's mode and
// PITCH's mode, each one named undo step that brings its lanes and modulation rows along.
#include "ui/fx/strip/FxSlotStrip.h"

#include "engine/fx/FxMappings.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
const char* const triggerAudioHelp = "the detector listens to the audio going through the unit, as before: the default, "
                                     "and what saved sessions use. One undo step per click";
const char* const transientMidiHelp = "every note you play fires the detector like a sidechain, so ATTACK and SUSTAIN "
                                      "shape the audio in time with the notes whatever it is: velocity sets how hard, "
                                      "SPEED sets how long each hit lasts. One undo step per click";
const char* const dynamicsMidiHelp = "every note you play fires the detector like a sidechain, so the curve and GATE pump "
                                     "or shape in time with the notes whatever the audio is: velocity sets how hard, "
                                     "ATTACK / HOLD / RELEASE shape the swell, INPUT sets the sensitivity. One undo step "
                                     "per click";
// STUTTER has two pairs of texts, one for the free-running loop and one for the tempo grid;
// refreshTriggerTabs picks the pair by isTempoSynced().
const char* const stutterFreeAlways = "the loop runs all the time, whether or not you play: a slice is captured, "
                                      "repeated, and captured again every REFRESH. The default for a new unit. One undo "
                                      "step per click";
const char* const stutterFreeMidi = "the loop only runs while a key is held: it starts on the note itself, a new note "
                                    "starts it over with a fresh slice, the last key-up ends it. Needs notes in (play the "
                                    "keyboard, or a clip). One undo step per click";
const char* const stutterSyncAlways = "the grid runs all the time: a burst fires on the host's beat grid (RATE, OFFSET, "
                                      "LENGTH, CHANCE) whether or not you play, and follows the host's position while it "
                                      "plays. With the transport stopped the grid runs on at the host tempo (120 BPM "
                                      "when there is none). The default for a new unit. One undo step per click";
const char* const stutterSyncMidi = "the same grid, but a burst only fires while a key is held: a key pressed inside a "
                                    "window (OFFSET .. LENGTH) starts the burst at once, a key held before it waits for "
                                    "the window to open; a note-on during a burst restarts the capture, the last key-up "
                                    "ends it. Needs notes in (play the keyboard, or a clip). One undo step per click";
const char* const degradeCrushHelp = "the digital engine: BITS, RATE, NOISE and the AM. The default; saved sessions open "
                                     "here, sounding as before";
const char* const degradeTapeHelp = "the worn-tape engine: WOW, FLUTTER, SATURATION, HISS, AGE and DROPOUTS. The other "
                                    "tab's settings are kept for the lanes it does not share. One undo step per click";
const char* const gaterStepsHelp = "the step gate: a pattern of up to 32 steps, each a level. STEP sets how long a step "
                                   "lasts (synced to the tempo with SYNC), SWING pushes every second step later, SMOOTH "
                                   "rounds the edges, DEPTH sets how far the quiet steps drop, OFFSET shifts the right "
                                   "channel along the pattern. Draw the bars on the display. The default tab of a new "
                                   "GATER. One undo step per click";
const char* const gaterLfoHelp = "the LFO tremolo (the old TREMOLO): RATE, SHAPE, TILT, DEPTH and PHASE. Saved sessions "
                                 "open here, sounding exactly as before. The pattern and the STEPS settings are kept. One "
                                 "undo step per click";
const char* const pitchPitchHelp = "the grain shifter: SEMITONES and FINE move every note by a musical interval, WINDOW "
                                   "sets the grain length, FEEDBACK re-shifts the output (stepping cascades). The display "
                                   "is the keyboard. Saved sessions open on the tab they played. One undo step per click";
const char* const pitchFreqHelp = "the frequency shifter (the old FREQSHIFT): SHIFT and FINE add the same HZ to every "
                                  "partial (inharmonic, metallic), FEEDBACK steps it again, STEREO shifts the right "
                                  "channel the other way. FINE, FEEDBACK and MIX keep their knobs; SHIFT / FEEDBACK / "
                                  "STEREO swap with the PITCH tab's SEMITONES / WINDOW / FEEDBACK, which wait for you in "
                                  "the other tab. One undo step per click";

// The texts of the trigger tabs, made once: the feed tick refreshes the tabs of every shown
// unit and must build no string while nothing changes.
struct TriggerTexts
{
    // The words, titles and help texts are ready-made strings, so refreshTriggerTabs can compare
    // them with what the tabs hold and pass them on without building new ones.
    juce::String audio { "AUDIO" }, always { "ALWAYS" }, midi { "MIDI" };
    juce::String transientTitle = juce::String ("TRANSIENT") + " TRIGGER";
    juce::String stutterTitle = juce::String ("STUTTER") + " TRIGGER";
    juce::String dynamicsTitle = juce::String ("DYNAMICS") + " TRIGGER";
    juce::String audioHelp { triggerAudioHelp }, transientMidi { transientMidiHelp }, dynamicsMidi { dynamicsMidiHelp };
    juce::String freeAlways { stutterFreeAlways }, freeMidi { stutterFreeMidi };
    juce::String syncAlways { stutterSyncAlways }, syncMidi { stutterSyncMidi };
    // The TRANSIENT picture's widest sustain labels and its speed labels, between which the
    // tabs sit.
    std::array<juce::String, 3> sustainLabels { "S " + palix::formatDecibels (-12.0), "S " + palix::formatDecibels (12.0),
                                                "S " + palix::formatDecibels (0.0) };
    // Fixed sample values instead of the current setting, so the tabs do not shift sideways while
    // SPEED or SUSTAIN is turned.
    std::array<juce::String, 3> speedLabels { "SPEED x" + juce::String (0.25, 2), "SPEED x" + juce::String (1.0, 2),
                                              "SPEED x" + juce::String (4.0, 2) };
};

const TriggerTexts& triggerTexts()
{
    // Built on the first call and shared by all strips from then on.
    static const TriggerTexts texts;
    return texts;
}
} // namespace

//==============================================================================
FxSlotStrip::DegOverlay::DegOverlay()
{
    leftHelp = degradeCrushHelp;
    rightHelp = degradeTapeHelp;
}

// Only stores the texts and does not repaint. Title and help are read by visitRegions alone, so a
// caller needs to repaint only when one of the two words has changed.
void FxSlotStrip::DegOverlay::setTabs (const juce::String& left, const juce::String& right, const juce::String& newTitle,
                                       const juce::String& helpLeft, const juce::String& helpRight)
{
    leftWord = left;
    rightWord = right;
    title = newTitle;
    leftHelp = helpLeft;
    rightHelp = helpRight;
}

// The origin is the top left corner of the left tab, in the overlay's own coordinates. It is set
// on every refresh of the trigger tabs, hence the early return when nothing moved.
void FxSlotStrip::DegOverlay::setTabsOrigin (float x, float y)
{
    if (juce::approximatelyEqual (x, originX) && juce::approximatelyEqual (y, originY))
        return;
    originX = x;
    originY = y;
    repaint();
}

int FxSlotStrip::DegOverlay::tabAt (juce::Point<float> p) const
{
    for (int i = 0; i < 2; ++i)
    {
        const float e = originX + (float) i * tabWidth - 1.0f;
        if (p.x >= e && p.x < e + std::max (tabWidth + 2.0f, 0.0f) && p.y >= originY - 1.0f && p.y < originY - 1.0f + 14.0f)
            return i;
    }
    return -1;
}

// The overlay covers the whole visual but takes the mouse only on the tabs; anywhere else the
// event goes to the component below.
bool FxSlotStrip::DegOverlay::hitTest (int x, int y) { return tabAt ({ (float) x, (float) y }) >= 0; }

juce::MouseCursor FxSlotStrip::DegOverlay::getMouseCursor()
{
    return hoverTab >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

void FxSlotStrip::DegOverlay::mouseMove (const juce::MouseEvent& e)
{
    const int t = tabAt (e.position);
    // Mouse moves come in quickly, so only a change of tab repaints.
    if (t != hoverTab)
    {
        hoverTab = t;
        repaint();
    }
}

void FxSlotStrip::DegOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoverTab != -1)
    {
        hoverTab = -1;
        repaint();
    }
}

void FxSlotStrip::DegOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A right-button press stores -1, which makes the following mouseUp do nothing.
    pressedTab = e.mods.isRightButtonDown() ? -1 : tabAt (e.position);
}

void FxSlotStrip::DegOverlay::mouseUp (const juce::MouseEvent& e)
{
    // The pressed tab is copied and cleared before the callback runs, since the callback switches
    // the mode and refreshes these same tabs.
    const int pressed = pressedTab;
    pressedTab = -1;
    // A click counts only if it is released on the tab where it began; sliding off before letting
    // go cancels it.
    if (pressed >= 0 && tabAt (e.position) == pressed && onTabClicked)
        onTabClicked (pressed);
}

void FxSlotStrip::DegOverlay::visitRegions (const Visitor& visit)
{
    for (int i = 0; i < 2; ++i)
    {
        const auto& word = i == 0 ? leftWord : rightWord;
        // The same box as in tabAt, so the help text appears exactly where a click would land.
        // Keep the two in step.
        const juce::Rectangle<float> box (originX + (float) i * tabWidth - 1.0f, originY - 1.0f, tabWidth + 2.0f, 14.0f);
        // The text reads title, word, separator, help, for example TRANSIENT TRIGGER MIDI followed
        // by the MIDI help.
        visit (box.getSmallestIntegerContainer(), word,
               title + " " + word + tipSeparator() + (i == 0 ? leftHelp : rightHelp));
    }
}

void FxSlotStrip::DegOverlay::paint (juce::Graphics& g)
{
    paintWell (g, { originX, originY, 2.0f * tabWidth, 12.0f }, wellTop, wellBot);
    // The active tab is marked by a translucent accent fill inside a full-strength outline. The
    // max calls keep a very small tabWidth from giving a negative size.
    const float ax = originX + (float) activeTab * tabWidth;
    g.setColour (withAlphaByte (accent, 0x33));
    g.fillRect (juce::Rectangle<float> (ax + 1.0f, originY + 1.0f, std::max (tabWidth - 2.0f, 0.0f), 10.0f));
    g.setColour (accent);
    g.drawRect (juce::Rectangle<float> (ax + 0.5f, originY + 0.5f, std::max (tabWidth - 1.0f, 0.0f), 11.0f), 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        const auto& word = i == 0 ? leftWord : rightWord;
        g.setFont (fontForText (cachedFont (1, 7.5f, true, 0.06f), word));
        // Active is tested before hover, so the active tab keeps its colour under the mouse.
        g.setColour (i == activeTab ? accentText : i == hoverTab ? highlight : softText);
        g.drawText (word, juce::Rectangle<float> (originX + (float) i * tabWidth, originY, tabWidth, 12.0f),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
// Mode readers

bool FxSlotStrip::triggerIsMidi() const
{
    return laneNow (listedType() == fxt::stutter ? 6 : 9) >= 0.5;
}

bool FxSlotStrip::degradeIsTape() const
{
    const double v = laneNow (9);
    // A value that is not finite reads as CRUSH.
    return std::isfinite (v) && v >= 0.5;
}

//==============================================================================
void FxSlotStrip::initModeTabs()
{
    triggerTabs.setTabs ("AUDIO", "MIDI", "TRIGGER", triggerAudioHelp, transientMidiHelp);
    triggerTabs.tabWidth = 30.0f;
    triggerTabs.onTabClicked = [this] (int tab) { setTriggerMode (tab); };
    pitchTabs.setTabs ("PITCH", "FREQ", "PITCH", pitchPitchHelp, pitchFreqHelp);
    pitchTabs.onTabClicked = [this] (int tab) { setPitchMode (tab); };
    degradeTabs.onTabClicked = [this] (int tab) { setDegradeEngine (tab); };
    gaterTabs.setTabs ("STEPS", "LFO", "GATER", gaterStepsHelp, gaterLfoHelp);
    gaterTabs.onTabClicked = [this] (int tab) { setGaterMode (tab); };
    gaterCopy = processor.getFxGaterPattern (slot);
    initGaterStepEditor();
    for (auto* tabs : { &triggerTabs, &degradeTabs, &gaterTabs, &pitchTabs })
        addChildComponent (*tabs);

    // A mode changed by undo, automation or a preset shows at once.
    const auto watch = [this] (int lane, std::function<void()> onChange)
    {
        // A lane without a parameter gets no watcher. The attachment reports changes on the
        // message thread, so the callbacks may touch components directly.
        if (auto* p = values[(size_t) lane])
            modeAttachments.push_back (std::make_unique<juce::ParameterAttachment> (
                *p, [onChange] (float) { onChange(); }, nullptr));
    };
    // Lane 9 is the engine of DEGRADE, the mode of GATER and the trigger of TRANSIENT and
    // DYNAMICS, so all those tabs are refreshed. Only DEGRADE and GATER change their knobs with it
    // and need a new layout.
    watch (9, [this]
    {
        const int t = listedType();
        if (t == fxt::degrade || t == fxt::gater)
            relayoutKnobs();
        refreshDegradeTabs();
        refreshGaterOverlay();
        refreshTriggerTabs();
        syncFromModel();
    });
    // Lane 6 is the trigger of STUTTER.
    watch (6, [this]
    {
        refreshTriggerTabs();
        syncFromModel();
    });
    watch (4, [this]
    {
        // Both types are tested because a PITCH unit is listed as FREQSHIFT while it is in FREQ
        // mode.
        if (listedType() == fxt::pitch || listedType() == fxt::freqshift)
            relayoutKnobs();
        refreshPitchTabs();
        syncFromModel();
    });
}

// Passes the lane map on to the modulation rows of this slot; without a host there are no rows to
// reach and nothing happens. The map has one entry per lane.
void FxSlotStrip::remapLaneModRows (const std::array<int, 10>& laneMap, int laneMask)
{
    if (auto* host = findModAssignHost (*this))
        remapFxSlotParamRows (host->getModAssignStore(), prefix, laneMap, laneMask);
}

// Runs a mode change as one named undo step: pending edits are flushed, the step is opened,
// laneWork moves the lanes and rows, the mode parameter is written, and the step is closed.
// modeParam must not be null, which the callers check; modeValue is in the parameter's own units,
// not normalised.
void FxSlotStrip::switchMode (const juce::String& stepName, bool scoped, const std::function<void()>& laneWork,
                              juce::RangedAudioParameter* modeParam, float modeValue, bool relayout)
{
    std::unique_ptr<palix::FxEditScope> scope;
    if (scoped)
        scope = std::make_unique<palix::FxEditScope> (processor);
    // Flushes edits still waiting in the parameters into the transaction before this one.
    // Otherwise they would be undone along with the mode switch.
    tree.copyState();
    processor.undoManager.beginNamedTransaction (stepName);
    if (laneWork)
        laneWork();
    // The value is snapped to a legal one and then normalised, which is the form the parameter
    // setter takes.
    setParameterInGesture (modeParam, modeParam->convertTo0to1 (modeParam->getNormalisableRange().snapToLegalValue (modeValue)));
    // The second flush brings the new values into the named step before it closes; left to the
    // tree's own timer they would land in the next one.
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
    if (relayout)
    {
        relayoutKnobs();
        for (auto& k : unitKnobs)
            k.repaint();
    }
    refreshTriggerTabs();
    refreshDegradeTabs();
    refreshGaterOverlay();
    refreshPitchTabs();
    syncFromModel();
    // The scope, if there is one, stays open until the lanes, the mode and the refreshes are all
    // done.
    if (scope != nullptr)
        scope->close();
}

void FxSlotStrip::setTriggerMode (int tab)
{
    const int t = listedType();
    if (t != fxt::transient && t != fxt::stutter && t != fxt::dynamics)
        return;
    auto* p = values[t == fxt::stutter ? 6u : 9u];
    // A click on the tab that is already active leaves no undo step. The same test guards the
    // other mode setters.
    if (p == nullptr || (tab == 1) == triggerIsMidi())
        return;
    const juce::String unitName = t == fxt::stutter ? "STUTTER" : t == fxt::dynamics ? "DYNAMICS" : "TRANSIENT";
    // The left tab is called ALWAYS on STUTTER and AUDIO on the other two, giving step names such
    // as FX: STUTTER TRIGGER ALWAYS.
    const juce::String word = tab == 1 ? "MIDI" : t == fxt::stutter ? "ALWAYS" : "AUDIO";
    // There is no lane work and no new layout, because the trigger source does not change what the
    // knobs stand for.
    switchMode ("FX: " + unitName + " TRIGGER " + word, true, {}, p, tab == 1 ? 1.0f : 0.0f, false);
}

void FxSlotStrip::setDegradeEngine (int tab)
{
    auto* p9 = values[9];
    if (listedType() != fxt::degrade || p9 == nullptr || (tab == 1) == degradeIsTape())
        return;
    const bool tape = tab == 1;
    // The lane work runs before the engine parameter changes, within the same step, so one undo
    // brings back the engine, both lanes and the rows.
    switchMode (
        tape ? "FX: DEGRADE TAPE" : "FX: DEGRADE CRUSH", true,
        [this, tape]
        {
            auto* p3 = values[3];
            auto* p4 = values[4];
            if (p3 != nullptr && p4 != nullptr)
            {
                // The shared lanes swap their neutral settings between the engines.
                const float from = tape ? 0.5f : 0.0f, to = tape ? 0.0f : 0.5f;
                // Lanes 3 and 4 move only if both sit exactly on the neutral value of the engine
                // being left. Going to TAPE, 0.5 and 0.5 become 0 and 0, while 0.5 and 0.6 stay,
                // because a tuned setting must survive the switch.
                if (juce::exactlyEqual (p3->getValue(), from) && juce::exactlyEqual (p4->getValue(), from))
                {
                    setParameterInGesture (p3, to);
                    setParameterInGesture (p4, to);
                }
            }
            // The map is the identity, so lane numbers stay as they are; the mask 24 has bits 3
            // and 4 set, the two lanes handled above.
            remapLaneModRows ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 24);
        },
        p9, tape ? 1.0f : 0.0f, true);
}

void FxSlotStrip::setGaterMode (int tab)
{
    auto* p9 = values[9];
    if (listedType() != fxt::gater || p9 == nullptr)
        return;
    // The order is the reverse of the other tabs: the left tab, STEPS, is stored as 1 and the
    // right one, LFO, as 0.
    const bool steps = tab == 0;
    if (steps == (laneNow (9) >= 0.5))
        return;
    switchMode (
        steps ? "FX: GATER STEPS" : "FX: GATER LFO", false,
        [this] { remapLaneModRows ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 8); }, p9, steps ? 1.0f : 0.0f, true);
}

// A PITCH unit shows as FREQSHIFT in its FREQ mode; a stored FREQSHIFT unit has no PITCH
// mode (its p4 is not a mode switch), so it gets no tabs.
bool FxSlotStrip::isPitchUnit() const
{
    // The type parameter is asked first because it still says PITCH when the unit is listed as
    // FREQSHIFT.
    if (type != nullptr)
        return type->getIndex() == fxt::pitch;
    return listedType() == fxt::pitch;
}

void FxSlotStrip::setPitchMode (int tab)
{
    auto* p4 = values[4];
    if (! isPitchUnit() || p4 == nullptr)
        return;
    const bool freq = tab == 1;
    // Here the value must be above 0.5, so exactly 0.5 counts as PITCH; refreshPitchTabs tests it
    // the same way and has to keep doing so.
    if (freq == (laneNow (4) > 0.5))
        return;
    switchMode (
        freq ? "FX: PITCH FREQ" : "FX: PITCH PITCH", true,
        [this]
        {
            // The map exchanges lanes 0 and 5, 2 and 6, 3 and 7 and leaves 1, 4, 8 and 9 in place.
            // It names the same pairs as the loop below, so that modulation follows the values; a
            // change to one needs the same change in the other.
            remapLaneModRows ({ 5, 1, 6, 7, 4, 0, 2, 3, 8, 9 }, 0);
            for (const auto& [a, b] : { std::pair { 0, 5 }, std::pair { 2, 6 }, std::pair { 3, 7 } })
            {
                auto* pa = values[(size_t) a];
                auto* pb = values[(size_t) b];
                // A pair with one parameter missing is skipped whole, since half a swap would lose
                // a value.
                if (pa == nullptr || pb == nullptr)
                    continue;
                // Both values are read before either is written. They are exchanged in normalised
                // form, and as the swap is its own inverse, going to FREQ and back returns every
                // lane to its old value.
                const float va = pa->getValue(), vb = pb->getValue();
                setParameterInGesture (pa, vb);
                setParameterInGesture (pb, va);
            }
        },
        p4, freq ? 1.0f : 0.0f, true);
}

// Flips lane 6 of a GATER as one named step. On any other unit it does nothing, as lane 6 has
// another use there, such as the trigger of STUTTER.
void FxSlotStrip::togglePingPong()
{
    auto* p6 = values[6];
    if (listedType() != fxt::gater || p6 == nullptr)
        return;
    const bool on = laneNow (6) > 0.5;
    setLaneInOneStep (6, on ? 0.0f : 1.0f, on ? "GATER: PING-PONG OFF" : "GATER: PING-PONG ON");
    refreshGaterOverlay();
}

//==============================================================================
// Tab refreshes

namespace
{
// Shows the tabs only while both the unit and its visual are shown, lays them over the whole
// visual and raises them above the other overlays. The false keeps toFront from taking the
// keyboard focus.
void showTabs (FxSlotStrip::DegOverlay& tabs, const fxfeed::FeedPanel& visual, bool unitShown)
{
    const bool show = unitShown && visual.isVisible();
    tabs.setVisible (show);
    if (show)
    {
        tabs.setBounds (visual.getBounds());
        tabs.toFront (false);
    }
}

// Repaints only on a change, because the refreshes run far more often than the mode changes.
void setActive (FxSlotStrip::DegOverlay& tabs, int tab)
{
    if (tabs.activeTab != tab)
    {
        tabs.activeTab = tab;
        tabs.repaint();
    }
}
} // namespace

// Fits the one pair of trigger tabs to whichever of the three units is shown: words, help, width,
// position and active tab.
void FxSlotStrip::refreshTriggerTabs()
{
    const int t = listedType();
    showTabs (triggerTabs, visual, t == fxt::transient || t == fxt::stutter || t == fxt::dynamics);
    if (! triggerTabs.isVisible())
        return;
    const auto& texts = triggerTexts();
    const bool stutter = t == fxt::stutter;
    const auto& title = stutter ? texts.stutterTitle : t == fxt::dynamics ? texts.dynamicsTitle : texts.transientTitle;
    const auto& left = stutter ? texts.always : texts.audio;
    const bool synced = isTempoSynced();
    const auto& leftHelp = stutter ? (synced ? texts.syncAlways : texts.freeAlways) : texts.audioHelp;
    const auto& rightHelp = stutter ? (synced ? texts.syncMidi : texts.freeMidi)
                            : t == fxt::dynamics ? texts.dynamicsMidi
                                                 : texts.transientMidi;
    auto& tabs = triggerTabs;
    // Only a changed word alters the picture. A new title or help text is stored without a
    // repaint.
    const bool newWords = tabs.leftWord != left || tabs.rightWord != texts.midi;
    if (newWords || tabs.title != title || tabs.leftHelp != leftHelp || tabs.rightHelp != rightHelp)
        tabs.setTabs (left, texts.midi, title, leftHelp, rightHelp);
    if (newWords)
        tabs.repaint();
    // ALWAYS gets wider tabs than AUDIO. The width changes only together with the left word, so
    // the repaint requested above covers it.
    triggerTabs.tabWidth = stutter ? 34.0f : 30.0f;

    const float w = (float) triggerTabs.getWidth(), h = (float) triggerTabs.getHeight();
    if (stutter)
        triggerTabs.setTabsOrigin (4.0f, h - 15.0f);
    else if (t == fxt::dynamics)
        triggerTabs.setTabsOrigin (4.0f + std::min (std::max (w - 26.0f, 0.0f), 30.0f), 5.5f + std::max (h - 22.0f, 0.0f));
    else
    {
        // TRANSIENT: between the sustain label and the speed label of its picture.
        float l = 0.0f, r = w;
        for (const auto& label : texts.sustainLabels)
        {
            const auto box = visual.labelBounds (1, label);
            if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
                l = std::max (l, box.getRight());
        }
        for (const auto& label : texts.speedLabels)
        {
            const auto box = visual.labelBounds (2, label);
            if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
                r = std::min (r, box.getX());
        }
        if (0.0f < l && l < r)
            triggerTabs.setTabsOrigin ((float) std::lround ((l + r) / 2.0f - triggerTabs.tabWidth), 7.0f);
        else
            triggerTabs.setTabsOrigin (162.0f, 7.0f);
    }
    setActive (triggerTabs, triggerIsMidi() ? 1 : 0);
}

void FxSlotStrip::refreshDegradeTabs()
{
    showTabs (degradeTabs, visual, listedType() == fxt::degrade);
    if (degradeTabs.isVisible())
        setActive (degradeTabs, degradeIsTape() ? 1 : 0);
}

void FxSlotStrip::refreshGaterOverlay()
{
    refreshGaterStepEditor(); // under the tabs
    showTabs (gaterTabs, visual, listedType() == fxt::gater);
    // Lane 9 below 0.5 is the LFO, the right-hand tab, matching the reversed order in
    // setGaterMode.
    if (gaterTabs.isVisible())
        setActive (gaterTabs, laneNow (9) < 0.5 ? 1 : 0);
}

void FxSlotStrip::refreshPitchTabs()
{
    const int t = listedType();
    // Either listed type will do, as a PITCH unit changes its listing with the mode; isPitchUnit
    // keeps out a unit stored as FREQSHIFT.
    showTabs (pitchTabs, visual, isPitchUnit() && (t == fxt::pitch || t == fxt::freqshift));
    if (pitchTabs.isVisible())
        setActive (pitchTabs, laneNow (4) > 0.5 ? 1 : 0);
}
} // namespace varn

namespace varn
{
//==============================================================================
// Edit shapes of the unit controls

void FxSlotStrip::dragParameter (ParameterDrag& drag, int control, int lane, float value, const juce::String& stepName)
{
    auto* p = juce::isPositiveAndBelow (lane, 10) ? values[(size_t) lane] : nullptr;
    if (p == nullptr)
        return;
    if (! drag.open)
    {
        drag = { true, control, p };
        // Earlier edits are flushed first, so they stay out of the drag's step.
        tree.copyState();
        processor.undoManager.beginNamedTransaction (stepName);
        p->beginChangeGesture();
    }
    // Writes to the parameter the drag was opened on, even if a later call names another lane, so
    // that the gesture begins and ends on the same one.
    drag.parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    syncFromModel();
}

void FxSlotStrip::endParameterDrag (ParameterDrag& drag)
{
    if (! drag.open)
        return;
    // Cleared first, so a second end call finds nothing open and cannot end the gesture twice.
    drag.open = false;
    if (drag.parameter != nullptr)
        drag.parameter->endChangeGesture();
    // The last values have to reach the tree before the step is closed, or they would fall into
    // the next one.
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
}

// Sets one lane as a complete undo step. The value is normalised and, unlike in dragParameter, not
// clamped, so the caller must pass 0..1. Returns false, without a step, if the lane has no
// parameter or already holds exactly this value.
bool FxSlotStrip::setLaneInOneStep (int lane, float value, const juce::String& stepName)
{
    auto* p = juce::isPositiveAndBelow (lane, 10) ? values[(size_t) lane] : nullptr;
    if (p == nullptr || juce::exactlyEqual (p->getValue(), value))
        return false;
    tree.copyState();
    processor.undoManager.beginNamedTransaction (stepName);
    setParameterInGesture (p, value);
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
    syncFromModel();
    return true;
}

namespace
{
// Shape 3: one named step holding the model action, or a preview stored without a step.
template <typename Action, typename Record, typename Store>
void commitModelRecord (PALIXAudioProcessor& p, juce::AudioProcessorValueTreeState& tree, int slot, const Record& before,
                        const Record& after, bool same, const juce::String& stepName, bool commit, Store store)
{
    // Previews during a gesture go straight to the model and leave no undo step. The final commit
    // therefore needs the record from before the first preview as its before, or undo would only
    // go back to the last preview.
    if (! commit)
    {
        store (after);
        return;
    }
    if (same)
        return;
    // Open parameter edits are closed off first so they do not merge with this record.
    palix::commitParameterStep (tree);
    p.undoManager.beginNamedTransaction (stepName);
    // The undo manager takes ownership of the new action and performs it at once, which is what
    // applies the after record.
    p.undoManager.perform (new Action (p, slot, before, after));
    p.undoManager.beginUnnamedTransaction();
}
} // namespace

void FxSlotStrip::commitGaterPattern (int unitType, const palix::GaterPattern& before, const palix::GaterPattern& after,
                                      const juce::String& stepName, bool commit)
{
    // unitType is the unit the edit was made for; if the slot now shows another one, the edit is
    // dropped.
    if (listedType() != unitType)
        return;
    const bool same = before.steps == after.steps && before.preset == after.preset && before.levels == after.levels;
    // Only a commit is skipped when nothing changed. A preview equal to the start is still stored,
    // because a drag that returns to its starting point has to overwrite the preview before it.
    if (commit && same)
        return;
    commitModelRecord<FxGaterAction> (processor, tree, slot, before, after, same, stepName, commit,
                                      [this] (const palix::GaterPattern& g) { processor.setFxGaterPattern (slot, g); });
    // The strip's own copy follows previews and commits alike, so the display keeps up during the
    // gesture.
    gaterCopy = after;
    syncFromModel();
}

// The counterpart of commitGaterPattern for the dynamics curve, with the same rules: a changed
// unit type drops the edit, and an unchanged curve is stored as a preview but never committed.
void FxSlotStrip::commitDynCurve (int unitType, const palix::DynCurve& before, const palix::DynCurve& after,
                                  const juce::String& stepName, bool commit)
{
    if (listedType() != unitType || (commit && before == after))
        return;
    commitModelRecord<FxDynCurveAction> (processor, tree, slot, before, after, before == after, stepName, commit,
                                         [this] (const palix::DynCurve& c) { processor.setFxDynCurve (slot, c); });
    dynCurveCopy = after;
    syncFromModel();
}
} // namespace varn
