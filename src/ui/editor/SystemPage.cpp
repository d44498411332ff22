/*
 * Builds the settings sheet and keeps its controls in step with state held elsewhere. Parameters
 * are reached through attachments or wrapped in a change gesture, session settings go through the
 * processor's setters and are read back, and window size, closing and tooltip changes are handed
 * to callbacks that the owner may leave unset. Refresh methods set controls without notification,
 * so that showing a value does not write it again. A timer runs while the page is showing and
 * picks up the load figures and any randomiser switches changed from another place.
 */
#include "ui/editor/SystemPage.h"

#include "ui/editor/AboutPanel.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"
#include "ui/base/Styling.h"
#include "ui/base/ValueEntry.h"

namespace varn
{
namespace
{
// The help texts hold the middle dot as its two UTF-8 bytes. A juce::String built straight from a
// char pointer expects plain ASCII, so such texts have to pass through here.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
juce::String tip (const char* title, const char* help) { return joinWithTipSeparator (title, utf8 (help)); }

// Caption and help of one dice category. Its position in the table is the category number given to
// the processor, so the rows cannot be reordered on their own.
struct CategoryText
{
    const char* caption;
    const char* help;
};
const CategoryText categories[16] = {
    { "OSC TUNING", "ratios, fine tune, start phase" },
    { "UNISON", "unison voices, detune, phase spread" },
    { "WAVES", "the wavetables (and each source's own sound)" },
    { "ENVELOPES", "amp envelopes and ENV2..4" },
    { "FM MATRIX", "FM cables, osc feedback, OUT levels" },
    { "FILTERS", "FILTER01 (and sometimes a gentle FILTER02)" },
    { "OSC TYPE", "OSC A may become a WAVETABLE, B-D NOISE / PLUCK / FORMANT / WAVETABLE (a loaded file: GRANULAR / SAMPLE)" },
    { "MOD MATRIX", "LFO / envelope / velocity assignments and the LFO shapes" },
    { "MACROS", "what the 8 macros drive, their names and positions" },
    { "FX CHAIN", "which FX, in which order, and their settings" },
    { "ROUTING", "the ROUTE graph: how oscs reach the filters and FX stacks" },
    { "SCALE", "scale filter on / root / type" },
    { "VOICE", "MONO / POLY and glide" },
    { "CHORD", "chord mode on / off and a musical chord shape" },
    { "ARP", "arpeggiator on / off, mode, rate, octaves, gate and swing" },
    { "VOICING", "analog voicing on / off, the knobs, a new seed and a fresh detune grid" },
};

// Returns an empty list when the parameter is missing or is not a choice parameter. Taking the
// names from the parameter keeps the selector's rows in the order of its values.
juce::StringArray choiceNamesOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id)))
        return choice->choices;
    return {};
}

// The parameter holds a value from 0 to 1; this converts it to its own units, such as semitones or
// a voice count. The fallback is in those same units.
float plainOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
{
    if (auto* p = tree.getParameter (id))
        return p->convertFrom0to1 (p->getValue());
    return fallback;
}
} // namespace

// Zero, and any negative count, reads "FX AUTO"; 3 reads "FX 3".
juce::String fxCountText (int count) { return count <= 0 ? juce::String ("FX AUTO") : "FX " + juce::String (count); }

// ---- construction -----------------------------------------------------------------------------
SystemPage::SystemPage (PALIXAudioProcessor& p) : processor (p), tree (p.parameters), midiMap (p)
{
    struct KnobText
    {
        const char* id;
        const char* caption;
        juce::String (*format) (double);
    };
    for (const auto& k : { KnobText { "global.a4Hz", "A4", palix::formatHzAdaptive },
                           KnobText { "global.masterOct", "OCT", palix::formatSignedInt },
                           KnobText { "global.masterSemi", "SEMI", palix::formatSignedInt },
                           KnobText { "global.velSens", "V.SENS", palix::formatPercent } })
    {
        auto cell = makeKnobCellTextOnly (tree, k.id, k.caption, k.format);
        cell->centreLabel = true;
        // The page listens so that it can repaint the strip under a knob when its value moves; see
        // sliderValueChanged.
        cell->getKnob().addListener (this);
        addAndMakeVisible (*cell);
        // The plain pointer is taken before the cell is moved into its owner, because cell is null
        // after the move. The pointers in knobs stay valid as long as ownedKnobs keeps the cells.
        knobs.push_back (cell.get());
        ownedKnobs.push_back (std::move (cell));
    }

    velCurve.items = { "LIN", "SOFT", "HARD", "CUSTOM" };
    velCurve.setTooltip (tooltipForParameter ("global.velCurve", &tree));
    if (auto* curve = tree.getParameter ("global.velCurve"))
    {
        velCurveAttachment = std::make_unique<juce::ParameterAttachment> (
            *curve,
            [this] (float v)
            {
                // The parameter is continuous, so a value within 0.06 of a preset curve counts as
                // that curve: 0.47 shows HARD, -0.52 shows SOFT, 0.03 shows LIN. Anything else,
                // such as 0.2, shows CUSTOM.
                const int index = std::abs (v - 0.5f) < 0.06f ? 2 : std::abs (v + 0.5f) < 0.06f ? 1 : std::abs (v) < 0.06f ? 0 : 3;
                velCurve.setSelected (index);
            });
        velCurve.onChange = [this] (int index)
        {
            // In the order of the first three items. CUSTOM, index 3, has no value of its own, so
            // choosing it leaves the parameter alone.
            static constexpr float values[] = { 0.0f, -0.5f, 0.5f };
            if (index >= 0 && index < 3 && velCurveAttachment != nullptr)
                velCurveAttachment->setValueAsCompleteGesture (values[index]);
        };
        // The attachment calls back on later changes; this first call makes the selector show the
        // value the parameter already has.
        velCurveAttachment->sendInitialUpdate();
    }
    addAndMakeVisible (velCurve);

    // These three follow choice parameters directly, so their rows and selection need no handler
    // here.
    for (auto [selector, id] : { std::pair { &steal, "global.stealRule" }, std::pair { &harmonics, "rand.harm" },
                                 std::pair { &sustain, "global.sustainMode" } })
    {
        selector->bindChoiceParameter (tree, id, choiceNamesOf (tree, id));
        selector->setTooltip (tooltipForParameter (id, &tree));
        addAndMakeVisible (*selector);
    }

    tooltips.items = { "INSTANT", "FAST", "MEDIUM", "SLOW", "OFF" };
    tooltips.extraWidth = 12;
    tooltips.selected = processor.getTipDelay();
    tooltips.onChange = [this] (int i) { setTooltipDelayIndex (i); };
    tooltips.setTooltip (tip ("TOOLTIPS", "how long a hover rests before its tip shows: INSTANT / FAST (150 ms) / MEDIUM "
                                          "(0.7 s, default) / SLOW (1.5 s) / OFF = no tooltips at all. Saved with the "
                                          "session, not the preset"));
    addAndMakeVisible (tooltips);

    spectrum.items = { "1024", "2048", "4096", "8192" };
    spectrum.selected = processor.getSpecFft();
    spectrum.onChange = [this] (int i)
    {
        // The selection is read back after the set, so the selector shows what the processor holds
        // rather than what was clicked. The FX VISUALS selector below works the same way.
        processor.setSpecFft (i);
        spectrum.setSelected (processor.getSpecFft());
    };
    spectrum.setTooltip (tip ("SPECTRUM DETAIL",
                              "window size (FFT, in samples) of the filter graph's SPECTRUM / SPECTROGRAM analyser above "
                              "about 600 HZ: small = fast and blurry in frequency, large = sharper but slower to react "
                              "\xc2\xb7 the bass below has its own long window (8192) whatever this says \xc2\xb7 default "
                              "4096 \xc2\xb7 applied live, saved with the session, not the preset"));
    addAndMakeVisible (spectrum);

    fxVisuals.items = { "ON", "REDUCED", "OFF" };
    fxVisuals.extraWidth = 12;
    fxVisuals.selected = processor.getFxVisualsMode();
    fxVisuals.onChange = [this] (int i)
    {
        processor.setFxVisualsMode (i);
        fxVisuals.setSelected (processor.getFxVisualsMode());
    };
    fxVisuals.setTooltip (tip (
        "FX VISUALS",
        "the live parts of the FX displays (the moving signal, scopes, glows, echo lights, meters and dots): ON = "
        "everything \xc2\xb7 REDUCED = the live parts at about 15 HZ, no glows, trails, echo lights or scope traces, the "
        "dots and meters stay \xc2\xb7 OFF = no live audio on any FX display (the drawings still follow the knobs) and no "
        "measuring on the audio thread, so the unit's L / R meters rest too (saves CPU) \xc2\xb7 right-click a display to "
        "set one unit on its own \xc2\xb7 the sound never changes \xc2\xb7 saved with the session, not the preset"));
    addAndMakeVisible (fxVisuals);

    wheelToggle.setTooltip (tooltipForParameter ("global.modWheelRoute", &tree));
    if (auto* route = tree.getParameter ("global.modWheelRoute"))
        wheelAttachment = std::make_unique<juce::ButtonParameterAttachment> (*route, wheelToggle);
    addAndMakeVisible (wheelToggle);

    addAndMakeVisible (midiMap);

    splitToggle.setTooltip (tooltipForParameter ("global.bendSplit", &tree));
    // A plain button attachment would not do here: switching on also has to copy the shared range
    // into both directions, which setBendSplit does before it sets the switch.
    splitToggle.onClick = [this] { setBendSplit (splitToggle.getToggleState()); };
    addAndMakeVisible (splitToggle);
    bindBendChip (bendUpChip, "global.bendUp", false);
    bindBendChip (bendDownChip, "global.bendDown", true);
    // The shared range feeds both chips while the split is off, so its value is kept apart from
    // the up and down values.
    if (auto* range = tree.getParameter ("global.bendRange"))
    {
        bendRangeAttachment = std::make_unique<juce::ParameterAttachment> (
            *range,
            [this] (float v)
            {
                bendRangeShown = juce::roundToInt (v);
                refreshBendChips();
            });
        bendRangeAttachment->sendInitialUpdate();
    }
    if (auto* splitParam = tree.getParameter ("global.bendSplit"))
    {
        bendSplitAttachment = std::make_unique<juce::ParameterAttachment> (
            *splitParam,
            [this] (float v)
            {
                bendSplitShown = v > 0.5f;
                // Set without notification, because a notified change would run onClick and so
                // setBendSplit. A split switched on by the host or a preset would then have its up
                // and down values overwritten by the shared range.
                splitToggle.setToggleState (bendSplitShown, juce::dontSendNotification);
                refreshBendChips();
            });
        bendSplitAttachment->sendInitialUpdate();
    }

    midiChannelChip.setTooltip (tip ("MIDI CHANNEL",
                                     "OMNI = every channel (default) \xc2\xb7 1..16 = only that channel's notes, pitch "
                                     "bend, CCs and pressure reach the synth; the on-screen keyboard is never filtered "
                                     "\xc2\xb7 changing it stops held notes \xc2\xb7 saved with the session, not the preset"));
    midiChannelChip.onClick = [this] { showMidiChannelMenu(); };
    addAndMakeVisible (midiChannelChip);

    mpeToggle.setTooltip (tip (
        "MPE", "off by default \xc2\xb7 on = MIDI Polyphonic Expression, lower zone: channel 1 is the master, channels "
               "2..16 carry one note each; every note then has its own pitch bend (RANGE, default 48 st), pressure (the "
               "PRESSURE mod source) and slide = CC 74 (the SLIDE mod source) \xc2\xb7 the master channel's bend, pedal and "
               "all-notes-off stay zone-wide \xc2\xb7 CHORD is bypassed (one controller note = one voice) \xc2\xb7 MONO keeps "
               "the last note's expression \xc2\xb7 the MIDI CHANNEL filter is ignored \xc2\xb7 saved with the session, not "
               "the preset"));
    // The full chip refresh follows because the MPE range chip is dimmed or lit along with this
    // switch.
    mpeToggle.onClick = [this]
    {
        processor.setMpeOn (mpeToggle.getToggleState());
        refreshChipTexts();
    };
    addAndMakeVisible (mpeToggle);

    mpeRangeChip.setTooltip (tip ("MPE BEND RANGE",
                                  "how far a member channel's full pitch bend moves its note, in semitones (1..96, default "
                                  "48 = the MPE standard; set your controller to the same) \xc2\xb7 the master channel's "
                                  "bend keeps the PITCH BEND range \xc2\xb7 saved with the session, not the preset"));
    mpeRangeChip.onClick = [this] { showMpeRangeMenu(); };
    addAndMakeVisible (mpeRangeChip);

    panicChip.setText (utf8 ("PANIC \xc2\xb7 ALL NOTES OFF"));
    panicChip.showMarker = false;
    panicChip.accentText = true;
    panicChip.setTooltip (tip ("PANIC", "all notes off: hard-stops every voice and clears the FX tails (MIDI CC 123 / "
                                        "120 do the voice part). Changes no parameter, preset or undo state"));
    panicChip.onClick = [this] { processor.reset(); };
    addAndMakeVisible (panicChip);

    for (int i = 0; i < 16; ++i)
    {
        // Slots 0 to 15 are the categories, in table order. Slots 16 and 17 are extra switches
        // stored elsewhere: BIN PHASES is a parameter, TUNING TYPES a flag on the processor.
        dice[static_cast<size_t> (i)] = std::make_unique<ChipToggle> (categories[i].caption);
        auto& t = *dice[static_cast<size_t> (i)];
        t.setTooltip (joinWithTipSeparator (categories[i].caption,
                                            utf8 (categories[i].help)
                                                + utf8 (" \xc2\xb7 lit = the dice randomises it, dark = kept \xc2\xb7 the "
                                                        "header dice's right-click popup sets the same switch")));
        // The index is captured by value, since the loop variable is gone when the click comes.
        t.onClick = [this, i] { processor.setRandomiseCategory (i, dice[static_cast<size_t> (i)]->getToggleState()); };
        addAndMakeVisible (t);
    }
    dice[16] = std::make_unique<ChipToggle> ("BIN PHASES");
    dice[16]->setTooltip (tooltipForParameter ("rand.phase", &tree));
    dice[16]->onClick = [this] { processor.setParameterPlain ("rand.phase", dice[16]->getToggleState() ? 1.0f : 0.0f); };
    addAndMakeVisible (*dice[16]);
    dice[17] = std::make_unique<ChipToggle> ("TUNING TYPES");
    dice[17]->setTooltip (tip ("TUNING TYPES", "when OSC TUNING is randomised, also randomise each oscillator's tuning "
                                               "TYPE (RATIO / SEMI / HZ) with musical values \xc2\xb7 off by default \xc2\xb7 "
                                               "saved with the session, not the preset"));
    dice[17]->onClick = [this] { processor.randomTuneTypes.store (dice[17]->getToggleState()); };
    addAndMakeVisible (*dice[17]);

    for (const auto& entry : { std::pair { &allOnChip, true }, std::pair { &allOffChip, false } })
    {
        auto* chip = entry.first;
        const bool on = entry.second; // a named copy: lambdas below capture it
        chip->setText (on ? "ALL ON" : "ALL OFF");
        chip->showMarker = false;
        chip->setTooltip (on ? tip ("ALL ON", "light every dice category: the dice randomises the whole preset")
                             : tip ("ALL OFF", "darken every dice category: the dice changes nothing until you light one "
                                               "again"));
        chip->onClick = [this, on]
        {
            // Covers the 16 categories; BIN PHASES and TUNING TYPES keep their state. The refresh
            // after the loop lights or darkens the toggles at once instead of at the next timer
            // tick.
            for (int i = 0; i < 16; ++i)
                processor.setRandomiseCategory (i, on);
            refreshRandomiser();
        };
        addAndMakeVisible (*chip);
    }

    amountBar.setSliderStyle (juce::Slider::LinearBar);
    amountBar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountBar.setRange (0.0, 100.0, 1.0);
    // The stored amount is put in before the listener is added and without notification, so
    // building the page does not write it back.
    amountBar.setValue (processor.getRandomAmount(), juce::dontSendNotification);
    amountBar.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    // Without this a press on the bar would jump the value to the mouse position. Now a drag
    // starts from the current value.
    amountBar.setSliderSnapsToMousePosition (false);
    amountBar.dragExtentFromLayout = true;
    amountBar.addListener (this);
    valuegest::Hooks hooks;
    hooks.text = [this] { return juce::String (juce::roundToInt (amountBar.getValue())) + " %"; };
    // Text without a number returns false and changes nothing. Otherwise the number is rounded and
    // then held to 0..100: "33.6" gives 34 and "130" gives 100. The notified set takes the value
    // to the processor through sliderValueChanged.
    hooks.commit = [this] (const juce::String& text)
    {
        const auto parsed = palix::parseValueText (text);
        if (! parsed.found)
            return false;
        amountBar.setValue (juce::jlimit (0, 100, juce::roundToInt (parsed.value)), juce::sendNotificationSync);
        return true;
    };
    // The amount is a processor setting without a parameter attachment here, so its default is
    // spelled out.
    hooks.resetOverride = [this] { amountBar.setValue (100.0, juce::sendNotificationSync); };
    wireSliderGestures (amountBar, nullptr, hooks);
    amountBar.setTooltip (tip (
        "AMOUNT", "how far a RANDOMISE moves the sound: 100 % = a full RANDOMISE (default) \xc2\xb7 lower = every value "
                  "moves that fraction of the way toward the randomised one, and a switch / choice flips with that chance "
                  "(the FX chain, ROUTE graph, macros and chord re-randomise whole or stay) \xc2\xb7 0 % = the dice changes "
                  "nothing \xc2\xb7 drag / wheel (shift = fine) \xc2\xb7 double-click = type a percentage \xc2\xb7 alt-click = "
                  "RESET TO DEFAULT (100 %) \xc2\xb7 saved with the session, not the preset"));
    addAndMakeVisible (amountBar);

    fxCountChip.setText (fxCountText (processor.getRandomFxCount()));
    fxCountChip.setTooltip (tip ("FX COUNT", "how many FX a RANDOMISE puts in the FX chain when FX CHAIN is lit: AUTO = 0 "
                                             "to 3 (default) \xc2\xb7 1..8 = exactly that many \xc2\xb7 saved with the "
                                             "session, not the preset"));
    fxCountChip.onClick = [this] { showFxCountMenu(); };
    addAndMakeVisible (fxCountChip);

    // One item for each row of scaleRows, in the same order, so a selector index can be used as a
    // row index in applyUiScaleIndex.
    for (const auto& row : scaleRows)
        uiScale.items.add (juce::String (row.percent) + "%");
    uiScale.extraWidth = 9;
    uiScale.onChange = [this] (int i) { applyUiScaleIndex (i); };
    uiScale.setTooltip (tip ("UI SCALE", "window size: 75 / 90 / 100 / 110 / 125 / 150 / 175 % (100 % = the default "
                                         "1242 x 801 window; aspect-locked, same as the header's right-click WINDOW SIZE; "
                                         "a new instance opens at 100 %). Remembered with the session"));
    addAndMakeVisible (uiScale);

    defaultPresetChip.setTooltip (tip ("DEFAULT PRESET", "NONE = a new instance opens as before \xc2\xb7 pick a saved preset "
                                                         "and every NEW instance opens with it. Never touches a restored "
                                                         "session or project"));
    defaultPresetChip.onClick = [this] { showDefaultPresetMenu(); };
    addAndMakeVisible (defaultPresetChip);

    showFolderChip.setText ("SHOW PRESETS FOLDER");
    showFolderChip.showMarker = false;
    showFolderChip.setTooltip (tip ("SHOW PRESETS FOLDER", "shows the folder your presets live in (Finder / Explorer): "
                                                           "drop a .varn file there and it appears in the PRESETS menu. "
                                                           "Changes no setting"));
    showFolderChip.onClick = [] { palix::revealPatchFolder(); };
    addAndMakeVisible (showFolderChip);

    closeKey.setTooltip (tip ("CLOSE SETTINGS", "Esc, a click outside the sheet or the header cog also close it. Every "
                                                "change is already applied"));
    closeKey.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeKey);

    addAndMakeVisible (diagChip);

    privacyChip.setText ("PRIVACY");
    licenceChip.setText ("FONT LICENCES");
    privacyChip.setTooltip (tip ("PRIVACY", "what VARN stores, what it sends and when (nothing is sent unless DIAGNOSTICS "
                                            "is ticked)"));
    licenceChip.setTooltip (tip ("FONT LICENCES", "the open fonts bundled in VARN (Barlow Condensed, Space Mono) and "
                                                  "their licence"));
    for (auto* chip : { &privacyChip, &licenceChip })
    {
        chip->showMarker = false;
        addAndMakeVisible (*chip);
    }
    // The number is the page index in the about panel: 0 for privacy, 1 for the font licences.
    privacyChip.onClick = [this] { showAboutPage (0); };
    licenceChip.onClick = [this] { showAboutPage (1); };

    resetSettingsChip.setText ("RESET SETTINGS");
    resetSettingsChip.showMarker = false;
    resetSettingsChip.setTooltip (tip ("RESET SETTINGS", "asks first, then sets every setting on this sheet back to its "
                                                         "default (one undo step for the parameters). The DEFAULT PRESET "
                                                         "choice and the DIAGNOSTICS tick belong to this computer and stay"));
    resetSettingsChip.onClick = [this] { confirmResetSettings(); };
    addAndMakeVisible (resetSettingsChip);

    // The first fill of the chips and dice built above. These methods use the controls without
    // checking them, so they must come after all 18 dice exist.
    refreshChipTexts();
    refreshRandomiser();
    refreshMidiMap();

    // Added last, so that it lies above every other control when shown.
    aboutPanel = std::make_unique<AboutPanel>();
    aboutPanel->onClose = [this] { closeAboutPage(); };
    // Added as a hidden child; showAboutPage gives it its bounds and makes it visible.
    addChildComponent (*aboutPanel);
}

// The map refreshes itself each time, while the sheet around it is repainted just when the number
// of rows has changed. That spares a full repaint when the same number of assignments comes back.
void SystemPage::refreshMidiMap()
{
    midiMap.refresh();
    if (mapRows != (int) midiMap.getRows().size())
    {
        mapRows = (int) midiMap.getRows().size();
        repaint();
    }
}

void SystemPage::showAboutPage (int page)
{
    // A page number outside the panel's range is moved to the nearest valid page.
    aboutPanel->page = juce::jlimit (0, AboutPanel::numPages - 1, page);
    aboutPanel->repaint();
    aboutPanel->setBounds (aboutArea);
    aboutPanel->setVisible (true);
    aboutPanel->toFront (false);
    // Focus comes last, because a component that is not yet showing cannot take the keyboard.
    aboutPanel->grabKeyboardFocus();
}

void SystemPage::closeAboutPage()
{
    aboutPanel->setVisible (false);
    repaint();
}

// The reset question is a component of its own that may still be open when the page goes, so it is
// told to drop its look and is closed with result 0. The pointer is null if it has already gone.
// The listeners are removed here while the sliders still exist, since members are destroyed after
// this body.
SystemPage::~SystemPage()
{
    stopTimer();
    if (auto* alert = resetAlert.getComponent())
    {
        alert->setLookAndFeel (nullptr);
        alert->exitModalState (0);
    }
    for (auto* k : knobs)
        k->getKnob().removeListener (this);
    amountBar.removeListener (this);
}

// Joins one direction's chip to its parameter. A missing parameter leaves the chip visible with
// its menu handler but with no attachment, so its number does not follow anything.
void SystemPage::bindBendChip (ChipButton& chip, const juce::String& id, bool down)
{
    chip.setTooltip (tooltipForParameter (id, &tree));
    juce::Component::SafePointer<ChipButton> safeChip (&chip);
    chip.onClick = [this, down, safeChip]
    {
        // The target is worked out at the click and not at binding, because it changes with the
        // split switch.
        if (safeChip != nullptr)
            showBendMenu (bendTarget (down), *safeChip);
    };
    addAndMakeVisible (chip);
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return;
    auto attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter,
        [this, down] (float v)
        {
            (down ? bendDownShown : bendUpShown) = juce::roundToInt (v);
            refreshBendChips();
        });
    // The first update may run before the attachment is stored, since the callback touches just
    // the shown number and the chips.
    attachment->sendInitialUpdate();
    (down ? bendDownAttachment : bendUpAttachment) = std::move (attachment);
}

// With the split off, the UP chip edits the shared range and the DOWN chip has no target, shown by
// an empty id. With the split on, each chip edits its own direction.
juce::String SystemPage::bendTarget (bool downChip) const
{
    if (! bendSplitShown)
        return downChip ? juce::String() : juce::String ("global.bendRange");
    return downChip ? "global.bendDown" : "global.bendUp";
}

// ---- refreshes --------------------------------------------------------------------------------
void SystemPage::refreshBendChips()
{
    // With the split off and a range of 2 the chips read "UP 2" and "DOWN 2", whatever the
    // separate values are, and DOWN is dimmed to show that it follows. All three numbers and the
    // split state are cached by the attachments' callbacks.
    bendUpChip.setText ("UP " + juce::String (bendSplitShown ? bendUpShown : bendRangeShown));
    bendDownChip.setText ("DOWN " + juce::String (bendSplitShown ? bendDownShown : bendRangeShown));
    bendDownChip.setAlpha (bendSplitShown ? 1.0f : 0.4f);
}

// Takes the value in the parameter's own units and converts it to the 0..1 the host expects. The
// begin and end calls mark it as one complete edit for the host. An unknown id does nothing.
void SystemPage::setGestured (const juce::String& id, float plainValue)
{
    if (auto* p = tree.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        p->endChangeGesture();
    }
}

// Switching on starts both directions from the shared range: with a range of 2, earlier values of
// 7 up and 5 down both become 2. They are written before the switch, so the split does not come on
// with the old pair. Switching off leaves all three values as they are.
void SystemPage::setBendSplit (bool on)
{
    if (on)
    {
        const float range = plainOf (tree, "global.bendRange", 2.0f);
        setGestured ("global.bendUp", range);
        setGestured ("global.bendDown", range);
    }
    setGestured ("global.bendSplit", on ? 1.0f : 0.0f);
}

void SystemPage::refreshChipTexts()
{
    const int channel = processor.getMidiChannel();
    // Channel 0 means every channel; 5 reads "CH 5".
    midiChannelChip.setText (channel == 0 ? juce::String ("OMNI") : "CH " + juce::String (channel));
    mpeToggle.setToggleState (processor.getMpeOn(), juce::dontSendNotification);
    mpeRangeChip.setText ("RANGE " + juce::String (processor.getMpeRange()) + " ST");
    const float alpha = processor.getMpeOn() ? 1.0f : 0.4f;
    if (! juce::exactlyEqual (mpeRangeChip.getAlpha(), alpha))
        mpeRangeChip.setAlpha (alpha);
    const auto path = palix::defaultPatchPath();
    if (path.isEmpty())
        defaultPresetChip.setText ("NONE");
    else
    {
        // Cuts at the last ".varn" for display, so "Bass/Deep.varn" reads "Bass/Deep". A path
        // without it is shown whole.
        const int cut = path.lastIndexOf (".varn");
        defaultPresetChip.setText (cut >= 0 ? path.substring (0, cut) : path);
    }
    refreshUiScaleSelection();
}

// Pulls the randomiser state from the processor into the controls. It runs on every timer tick, so
// each toggle is compared first and touched just when it differs. No notification is sent,
// otherwise a refresh would act like a click and write the state again.
void SystemPage::refreshRandomiser()
{
    if (juce::roundToInt (amountBar.getValue()) != processor.getRandomAmount())
        amountBar.setValue (processor.getRandomAmount(), juce::dontSendNotification);
    fxCountChip.setText (fxCountText (processor.getRandomFxCount()));
    for (int i = 0; i < 16; ++i)
    {
        const bool on = processor.isRandomiseCategoryOn (i);
        if (dice[static_cast<size_t> (i)]->getToggleState() != on)
            dice[static_cast<size_t> (i)]->setToggleState (on, juce::dontSendNotification);
    }
    if (dice[17]->getToggleState() != processor.randomTuneTypes.load())
        dice[17]->setToggleState (processor.randomTuneTypes.load(), juce::dontSendNotification);
    if (auto* phase = tree.getParameter ("rand.phase"))
    {
        // A switch read in its 0..1 form, so above one half counts as on.
        const bool on = phase->getValue() > 0.5f;
        if (dice[16]->getToggleState() != on)
            dice[16]->setToggleState (on, juce::dontSendNotification);
    }
}

// Finds the row whose factor lies within 0.0055 of the current scale: a difference of 0.005 still
// matches, 0.006 does not. If no row fits, the index stays -1. Without a getScale callback the
// scale is taken as 1.
void SystemPage::refreshUiScaleSelection()
{
    const float current = getScale ? getScale() : 1.0f;
    int index = -1;
    for (size_t i = 0; i < scaleRows.size(); ++i)
        if (std::abs (scaleRows[i].factor - current) < 0.0055f)
            index = static_cast<int> (i);
    uiScale.setSelected (index);
}

void SystemPage::refreshTooltipSelection() { tooltips.setSelected (processor.getTipDelay()); }

void SystemPage::applyUiScaleIndex (int index)
{
    // The index is held to 0..6, so -1 uses the first row and 9 the last.
    const auto& row = scaleRows[static_cast<size_t> (juce::jlimit (0, 6, index))];
    if (onScale)
        onScale (uiScaleForPercent (row.percent));
    // Reads the scale again after the callback, so the selector shows the size that getScale now
    // reports, even if it is not the one asked for.
    refreshUiScaleSelection();
}

// Two stores are kept in step: the delay on the processor and the on/off parameter. The delay is
// set first, because the parameter's value follows from what the processor then holds.
void SystemPage::setTooltipDelayIndex (int index)
{
    processor.setTipDelay (index);
    // Index 4 is OFF and gives 0; the four real delays give 1. The parameter is written just when
    // this differs, so going from FAST to SLOW makes no parameter edit.
    const float wanted = processor.getTipDelay() == 4 ? 0.0f : 1.0f;
    if (auto* shown = tree.getParameter ("global.tooltips"); shown != nullptr && ! juce::exactlyEqual (shown->getValue(), wanted))
        setGestured ("global.tooltips", wanted);
    refreshTooltipSelection();
    // Told last, when both the delay and the parameter have their new values.
    if (onTooltipDelayChanged)
        onTooltipDelayChanged();
}

// The load is a fraction: 0.237 reads "24%". The voice limit comes from the parameter, with 16
// used if that is missing.
juce::String SystemPage::loadReadoutText() const
{
    const int voices = juce::roundToInt (plainOf (tree, "voice.count", 16.0f));
    const int load = juce::roundToInt (processor.smoothedLoad.load() * 100.0f);
    return "VOICES " + juce::String (processor.activeVoiceCount.load()) + "/" + juce::String (voices) + "   DSP "
           + juce::String (load) + "%";
}

void SystemPage::refreshLoadReadout()
{
    const auto text = loadReadoutText();
    // An unchanged text stops here, so an idle page does not repaint on each tick. A new text
    // repaints just its own area.
    if (text == readoutText)
        return;
    readoutText = text;
    repaint (readoutArea);
}

// ---- the timer --------------------------------------------------------------------------------
void SystemPage::visibilityChanged()
{
    // The dice may have been changed while the page was hidden and the timer stopped, so they are
    // brought up to date at once.
    refreshRandomiser();
    updateTimer();
}

// A page can stop or start showing by being moved to another parent, without its own visible flag
// changing, so the timer is checked here too.
void SystemPage::parentHierarchyChanged() { updateTimer(); }

void SystemPage::updateTimer()
{
    // isShowing also takes the parents into account, so a visible page inside a hidden one does
    // not keep the timer running.
    if (! isShowing())
    {
        stopTimer();
        return;
    }
    // A running timer is left alone, since starting it again would restart its interval. On a
    // fresh start the readout is updated first, so it does not show old figures until the first
    // tick.
    if (! isTimerRunning())
    {
        refreshLoadReadout();
        startTimer (timerMs);
    }
}

void SystemPage::timerCallback()
{
    refreshLoadReadout();
    refreshRandomiser();
}

void SystemPage::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &amountBar)
    {
        // This is where a drag, a typed amount and a reset all reach the processor. Because it
        // happens straight away, the timer's refreshRandomiser finds equal values and does not
        // pull the bar back during a drag.
        processor.setRandomAmount (juce::roundToInt (amountBar.getValue()));
        repaint (amountTextArea);
        return;
    }
    for (auto* k : knobs)
        if (slider == &k->getKnob())
        {
            const auto b = k->getBounds();
            // The strip directly below the cell, 16 wider on either side and 15 high: a cell at x
            // 100, 40 wide, with its bottom at 80 repaints x 84 to 156, y 80 to 95. The bounds are
            // already in page coordinates, as the cells are direct children.
            repaint (b.getX() - 16, b.getBottom(), b.getWidth() + 32, 15);
            return;
        }
    // Reached for a slider that is neither the amount bar nor one of the knobs; with no known
    // area, the whole page is repainted.
    repaint();
}
} // namespace varn
