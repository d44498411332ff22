// The harmonic section's header row (wave menu, stepping, drag-out handle), its layout, the
// ZOOM box, the edit operations of the bar menu with their undo steps, the factory waves, the
// link panel, and the hand-over of a spectrum that never waits for the audio thread.
#include "HarmonicSectionFixture.h"

#include "ui/harmonics/LinkPanel.h"

#include <cmath>

namespace
{
using varn::HarmonicSection;
using varn::test::menuItems;
using varn::test::subMenu;

// The empty subclass gives the tests a name local to this file. googletest builds a new fixture
// object for each test, so processor, host, section and undo history start afresh and no test
// relies on the one before it.
class HarmonicSectionTest : public varn::test::HarmonicSectionFixture
{
};

// fromUTF8 is needed because juce::String expects plain ASCII from a bare char literal. The three
// bytes form a single character.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

//==============================================================================
TEST_F (HarmonicSectionTest, WaveMenuHasTheFactoryGroupsUserSpecialAndFileItems)
{
    auto& combo = section->getWaveCombo();
    // Without a notification only the shown selection changes and no change callback loads a wave.
    // That is enough here, since the ticks are built from the selection: id 5 is Sawtooth, so it
    // and its group BASIC get the "*".
    combo.setSelectedId (5, juce::dontSendNotification);
    const auto menu = combo.buildMenu();
    const auto top = menuItems (menu);
    // The whole top level is compared as one string, so a changed order, id, tick or enabled state
    // fails as well as a missing item. Submenus appear by name only; their contents are checked
    // separately below.
    EXPECT_EQ (top.joinIntoString ("|"), "[BASIC]*|[CHARACTER]|[HARMONICS]|[FORMANT]|[USER]|[SPECIAL]|---|3001:IMPORT WAV"
                                             + ellipsis + "|3002:EXPORT WAV" + ellipsis
                                             + "|---|#LFO SHAPES|4100:COPY WAVE|4102:SAVE AS SHAPE" + ellipsis);

    EXPECT_EQ (menuItems (*subMenu (menu, "BASIC")).joinIntoString ("|"),
               "1:Sine|2:Parabol|3:Triangle|4:Square|5:Sawtooth*|6:Soft Square|7:Soft Tristate|8:Short Tristate|9:PWM Ramp Mod");
    EXPECT_EQ (menuItems (*subMenu (menu, "FORMANT")).size(), 7);
    // With no wave files in the folder, USER still opens: a disabled placeholder takes the place
    // of the list, and SHOW FOLDER stays usable.
    EXPECT_EQ (menuItems (*subMenu (menu, "USER")).joinIntoString ("|"), "1000:NO PRESETS YET-|---|1001:SHOW FOLDER");

    // The special sources in their menu order; the shown source is ticked, and SPECIAL with it.
    hostSet ("op.A.src", 1.0f); // NOISE
    // A built menu is a snapshot, so a new one is needed after the source changes. Plain value 1
    // of the source parameter belongs to id 3003, as 2 does to 3004 and 5 to 3007.
    const auto withNoise = combo.buildMenu();
    EXPECT_EQ (menuItems (*subMenu (withNoise, "SPECIAL")).joinIntoString ("|"),
               "3007:SAMPLE|3008:GRANULAR|3009:WAVETABLE|3006:FORMANT|3005:PLUCK|3003:NOISE*|3004:AUDIO IN");
    EXPECT_TRUE (menuItems (withNoise).contains ("[SPECIAL]*"));
}

TEST_F (HarmonicSectionTest, UserWavesAreListedAndTickedOnlyByTheirExactName)
{
    // Both files carry the inner name "x", yet the menu shows the file names. The numbers are
    // compared as numbers and case is ignored for the order: "pad 2" comes before "Pad 10", where
    // a plain text sort would put "Pad 10" first.
    put ("Pad 10.varnwt", "{\"name\":\"x\",\"amps\":[1]}");
    put ("pad 2.varnwt", "{\"name\":\"x\",\"amps\":[1]}");
    auto& combo = section->getWaveCombo();
    // This differs from the file's name in case alone, and the expected list below therefore has
    // no "*" at all.
    combo.setText ("PAD 2", juce::dontSendNotification);
    auto user = menuItems (*subMenu (combo.buildMenu(), "USER"));
    EXPECT_EQ (user.joinIntoString ("|"), "2000:pad 2|2001:Pad 10|---|1001:SHOW FOLDER");

    combo.setText ("pad 2", juce::dontSendNotification);
    const auto menu = combo.buildMenu();
    EXPECT_TRUE (menuItems (*subMenu (menu, "USER")).contains ("2000:pad 2*"));
    EXPECT_TRUE (menuItems (menu).contains ("[USER]*"));

    // The ids refer to the waves of the latest refresh, each with its own file.
    juce::String loaded;
    // The callback records the pick instead of loading it. It refers to a local variable, so it
    // must not be called once this test body has ended.
    combo.onUserWave = [&loaded] (const juce::File& file, const juce::String& name) { loaded = name + " @ " + file.getFileName(); };
    // The position in the list is the id minus 2000: 2001 is index 1, "Pad 10". The file has to
    // match the name, which shows that sorting the list moves both together.
    combo.handleMenuResult (2001, juce::sendNotificationSync);
    EXPECT_EQ (loaded, "Pad 10 @ Pad 10.varnwt");
    combo.handleMenuResult (2002, juce::sendNotificationSync); // past the list: ignored
    EXPECT_EQ (loaded, "Pad 10 @ Pad 10.varnwt");
}

TEST_F (HarmonicSectionTest, StepOrderWrapsThroughFactoryUserAndSpecialEntries)
{
    auto& combo = section->getWaveCombo();
    const auto order = section->waveStepOrder();
    // With no user waves there are 33 factory entries and 7 special ones, 33 + 0 + 7 = 40. Index
    // 33 is therefore the first special entry, SAMPLE.
    ASSERT_EQ (order.size(), 40);
    EXPECT_EQ (order[33], 3007);
    EXPECT_EQ (order.getLast(), 3004);

    combo.setSelectedId (33, juce::dontSendNotification);
    // Id 33 sits at index 32, so one step reaches index 33. A special entry is not a wave to load:
    // it changes the source parameter, checked both in the section and in the processor.
    section->stepWave (1); // 33 -> SAMPLE
    EXPECT_EQ (section->sourceType(), 5);
    EXPECT_EQ (juce::roundToInt (plainValue ("op.A.src")), 5);

    // While the source is not WAVE, the step starts from the source's own entry and not from the
    // wave last picked in the combo.
    hostSet ("op.A.src", 2.0f); // AUDIO IN, the last entry
    section->stepWave (1);      // wraps to Sine (and back to WAVE)
    EXPECT_EQ (section->sourceType(), 0);
    EXPECT_EQ (comboText(), "Sine");
    section->stepWave (-1); // PREVIOUS from 1 -> AUDIO IN
    EXPECT_EQ (section->sourceType(), 2);

    // A drawn wave is in no entry: NEXT goes to 1, PREVIOUS to the last entry below 3000.
    hostSet ("op.A.src", 0.0f);
    // The text matches no item, so the combo has no selected id and the step cannot start from a
    // position in the list. PREVIOUS then skips the special entries and lands on the last factory
    // wave, because no user waves exist here.
    combo.setText ("CUSTOM", juce::dontSendNotification);
    section->stepWave (-1);
    EXPECT_EQ (comboText(), "10th Formant");
    combo.setText ("CUSTOM", juce::dontSendNotification);
    section->stepWave (1);
    EXPECT_EQ (comboText(), "Sine");
}

TEST_F (HarmonicSectionTest, ReselectingTheSelectedFactoryWaveDoesNotNotify)
{
    auto& combo = section->getWaveCombo();
    combo.setSelectedId (3, juce::dontSendNotification);
    int reselects = 0, changes = 0;
    combo.onReselect = [&reselects] { ++reselects; };
    combo.onChange = [&changes] { ++changes; };
    // A combo box reports a change only when the id differs, so picking the current wave again
    // would go unnoticed. The separate onReselect callback covers that case, and the two counters
    // show that one pick never fires both.
    combo.handleMenuResult (3, juce::sendNotificationSync);
    EXPECT_EQ (reselects, 1);
    EXPECT_EQ (changes, 0);
    combo.handleMenuResult (4, juce::sendNotificationSync);
    EXPECT_EQ (reselects, 1);
    EXPECT_EQ (changes, 1);
    combo.handleMenuResult (0, juce::sendNotificationSync); // dismissed
    // An id that belongs to no group must leave the selection alone, just like the dismissed menu
    // before it.
    combo.handleMenuResult (3500, juce::sendNotificationSync);
    EXPECT_EQ (combo.getSelectedId(), 4);
}

TEST_F (HarmonicSectionTest, HandleClickOpensTheMenuAndADragOfFourPixelsExportsInstead)
{
    using varn::test::makeMouseEvent;
    auto& combo = section->getWaveCombo();
    juce::File dragged;
    int made = 0;
    // The counter shows when the file is made: not on a press or a click, but once the pointer has
    // moved far enough.
    combo.makeDragFile = [this, &made]
    {
        ++made;
        return put ("drag.wav", "RIFF");
    };
    // Replacing the drag itself keeps the test from starting one in the operating system, and
    // keeps the file that would have been handed over.
    combo.performDrag = [&dragged] (const juce::File& f) { dragged = f; };
    // The calls go through juce::Component, where the mouse handlers are public whatever access
    // the combo gives them.
    auto& c = static_cast<juce::Component&> (combo);

    // A press on the handle can still become a click or a drag, so it merely arms the combo. The
    // menu has to wait for the release.
    c.mouseDown (makeMouseEvent (combo, { { 20.0f, 14.0f } }));
    EXPECT_TRUE (combo.isArmed());
    EXPECT_FALSE (combo.isPopupActive());
    c.mouseUp (makeMouseEvent (combo, { { 20.0f, 14.0f } }));
    EXPECT_TRUE (combo.isPopupActive()); // the click opened the menu like any other
    EXPECT_EQ (made, 0);
    combo.hidePopup();

    // The pointer is at x 24 after a press at x 20, a distance of exactly 4 pixels, which already
    // counts as a drag.
    const varn::test::MouseAt moved { { 24.0f, 14.0f }, {}, { 20.0f, 14.0f }, true };
    c.mouseDown (makeMouseEvent (combo, { { 20.0f, 14.0f } }));
    c.mouseDrag (makeMouseEvent (combo, moved));
    EXPECT_EQ (made, 1);
    EXPECT_EQ (dragged.getFileName(), "drag.wav");
    EXPECT_TRUE (combo.isExternalDragRunning());
    // The release that ends a drag must not be taken for a click: no menu opens, and the running
    // state is cleared so that the next press starts anew.
    c.mouseUp (makeMouseEvent (combo, moved));
    EXPECT_FALSE (combo.isPopupActive());
    EXPECT_FALSE (combo.isExternalDragRunning());

    // A folder starts no drag.
    combo.makeDragFile = [this] { return wavetables(); };
    // Clearing the last result first makes the check below meaningful; otherwise the file from the
    // earlier drag would still be there.
    dragged = juce::File();
    c.mouseDown (makeMouseEvent (combo, { { 20.0f, 14.0f } }));
    c.mouseDrag (makeMouseEvent (combo, moved));
    EXPECT_EQ (dragged, juce::File());
    c.mouseUp (makeMouseEvent (combo, moved));
}

//==============================================================================
TEST_F (HarmonicSectionTest, LayoutAndPanelAreaFollowTheSourceAndHeight)
{
    // The header row fills the width between margins of 8: chip 8 to 38, combo 46 to 320, arrows
    // 327 to 357 and 362 to 392, with 400 - 392 = 8 left over.
    EXPECT_EQ (section->getSaveChip().getBounds(), juce::Rectangle<int> (8, 8, 30, 28));
    EXPECT_EQ (section->getWaveCombo().getBounds(), juce::Rectangle<int> (46, 8, 274, 28));
    EXPECT_EQ (section->getArrow (false).getBounds(), juce::Rectangle<int> (327, 8, 30, 28));
    EXPECT_EQ (section->getArrow (true).getBounds(), juce::Rectangle<int> (362, 8, 30, 28));
    EXPECT_EQ (section->getDrawKey (2).getBounds(), juce::Rectangle<int> (336, 42, 22, 14));
    EXPECT_EQ (section->getZoomBox().getBounds(), juce::Rectangle<int> (366, 42, 26, 14));
    EXPECT_EQ (section->getViewTab (0).getBounds(), juce::Rectangle<int> (10, 42, 27, 14));
    // The panel starts 2 pixels below the tab row (42 + 14 + 2 = 58) and ends at 58 + 91 = 149, 7
    // above the bottom edge.
    EXPECT_EQ (section->panelArea(), juce::Rectangle<int> (8, 58, 384, 91));

    hostSet ("op.A.src", 5.0f); // SAMPLE
    // The sound of a special source also takes the height of the tab row, so its panel starts at
    // 42. The settings view keeps that row and returns to 58.
    EXPECT_EQ (section->panelArea().getY(), 42);
    section->setView (HarmonicSection::viewSettings);
    EXPECT_EQ (section->panelArea().getY(), 58);
    EXPECT_EQ (section->getLinkPanel()->getBounds(), section->panelArea());

    // With the margins above, a height of 100 would leave 100 - 58 - 7 = 35 pixels. The bars are
    // expected to keep 60 and the voicing panel 120 instead of shrinking with the section.
    section->setSize (400, 100);
    EXPECT_EQ (section->barArea().getHeight(), 60);
    EXPECT_EQ (section->getVoicingPanel()->getHeight(), 120);
}

TEST_F (HarmonicSectionTest, ZoomBoxStepsTypesAndResets)
{
    struct Typed
    {
        const char* text;
        bool accepted;
        int zoom;
    };
    // The cases run in order and a refused text must keep the zoom of the case before it. Accepted
    // numbers go to the nearest power of two by plain distance: 100 is 28 from 128 but 36 from 64.
    // 48 is equally far from 32 and 64 and takes the lower. The long number does not fit a 32-bit
    // int, yet still ends at the top of the range, 256.
    for (const auto& t : { Typed { "100", true, 128 }, Typed { "48", true, 32 }, Typed { "12a", false, 32 },
                           Typed { "", false, 32 }, Typed { "999999999999", true, 256 }, Typed { "0", true, 16 } })
    {
        EXPECT_EQ (section->typeZoom (t.text), t.accepted) << t.text;
        EXPECT_EQ (section->getZoom(), t.zoom) << t.text;
    }
    // Stepping doubles or halves the zoom and stops at the ends, 16 and 256, rather than wrapping
    // as the wave steps do.
    section->setZoom (256);
    section->stepZoom (1);
    EXPECT_EQ (section->getZoom(), 256);
    section->setZoom (16);
    section->stepZoom (-1);
    EXPECT_EQ (section->getZoom(), 16);
    section->stepZoom (1);
    EXPECT_EQ (section->getZoomBox().getText(), "32");
    section->getZoomBox().onAltClick (varn::test::makeMouseEvent (section->getZoomBox(), { {} }));
    EXPECT_EQ (section->getZoom(), 16);
}

TEST_F (HarmonicSectionTest, TabsAndCogSwitchViewsAndTheSettingsCaptionMovesWithTheSource)
{
    // The callbacks are called directly instead of through simulated clicks, so the result can be
    // checked in the next line.
    section->getViewTab (2).onClick();
    EXPECT_EQ (section->getView(), HarmonicSection::viewSettings);
    juce::String caption;
    // The section reports its regions one by one, and the caption is picked out by its key. If
    // that key never came, the string would stay empty and the comparison would fail.
    section->visitRegions ([&caption] (juce::Rectangle<int> r, const juce::String& key, const juce::String&)
    {
        if (key == "SELECTED OSC")
            caption = r.toString();
    });
    EXPECT_EQ (caption, juce::Rectangle<int> (170, 42, 158, 14).toString());

    hostSet ("op.A.src", 1.0f); // NOISE: the source switch shows its sound
    EXPECT_EQ (section->getView(), HarmonicSection::viewSound);
    EXPECT_EQ (section->getViewTab (0).getButtonText(), "SOUND");
    section->getViewTab (1).onClick(); // PHASE on a special source opens the sound
    EXPECT_EQ (section->getView(), HarmonicSection::viewSound);
    section->getCog().onClick();
    EXPECT_EQ (section->getView(), HarmonicSection::viewSettings);
    EXPECT_TRUE (section->getCog().getToggleState());
    // The string still holds the position found for WAVE, so the check at x 10 passes only if the
    // region is reported again at its new place.
    section->visitRegions ([&caption] (juce::Rectangle<int> r, const juce::String& key, const juce::String&)
    {
        if (key == "SELECTED OSC")
            caption = r.toString();
    });
    EXPECT_EQ (caption, juce::Rectangle<int> (10, 42, 158, 14).toString());
    EXPECT_TRUE (section->getCog().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The view is checked only after queued messages have run, so closing by Escape may be posted
    // rather than done inside the key handler.
    varn::test::deliverPendingMessages();
    EXPECT_EQ (section->getView(), HarmonicSection::viewSound);
    // Returning false tells JUCE that the key was not used, so it can be offered to other
    // components.
    EXPECT_FALSE (section->getCog().keyPressed (juce::KeyPress ('a')));
}

//==============================================================================
TEST_F (HarmonicSectionTest, FactoryWaveIsOneWaveStepNamedAfterIt)
{
    // Oscillators count from 0, so 2 is C in the step name and in the parameter ids.
    section->setSelectedOsc (2);
    section->getWaveCombo().handleMenuResult (5, juce::sendNotificationSync);
    EXPECT_EQ (undoSteps(), "Wave C: Sawtooth");
    EXPECT_EQ (p->getOperatorWaveName (2), "Sawtooth");
    float amps[256], phases[256];
    palix::fillWavePreset (5, amps, phases);
    const auto spectrum = p->getOperatorSpectrum (2);
    // The expected amplitudes come from the same preset function, so they can be compared exactly,
    // without a tolerance.
    EXPECT_TRUE (std::equal (amps, amps + 256, spectrum.amps));
    EXPECT_EQ (comboText(), "Sawtooth");

    // From NOISE: the source returns to WAVE as a step of its own, the wave as another.
    hostSet ("op.C.src", 1.0f);
    p->undoManager.clearUndoHistory();
    section->getWaveCombo().handleMenuResult (4, juce::sendNotificationSync);
    EXPECT_EQ (juce::roundToInt (plainValue ("op.C.src")), 0);
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 2);
    EXPECT_TRUE (p->undoManager.getUndoDescriptions().contains ("Wave C: Square"));
}

TEST_F (HarmonicSectionTest, MenuOperationsAreNamedStepsThatUndoArraysAndName)
{
    section->getWaveCombo().handleMenuResult (1, juce::sendNotificationSync); // Sine
    p->undoManager.clearUndoHistory();
    // A copy is needed, since getAmplitudes points to the section's own values, which the
    // operations below overwrite.
    const std::vector<float> sine (section->getAmplitudes(), section->getAmplitudes() + 256);

    section->applyEditMenuItem (4207, -1);
    section->applyEditMenuItem (4211, -1);
    // The newest step comes first, so the fade stands before the randomising that was applied
    // earlier.
    EXPECT_EQ (undoSteps(), "Wave A: HARMONICS: PROGRESSIVE FADE | Wave A: HARMONICS: RANDOMISE ALL");
    EXPECT_EQ (p->getOperatorWaveName (0), "CUSTOM");

    // Each undo changes the spectrum in the processor, whose onSpectrumChanged callback makes the
    // section drop a pending push and pull the values back. Without that pull the section would
    // still show the edited bars.
    p->undoManager.undo();
    p->undoManager.undo();
    EXPECT_TRUE (std::equal (sine.begin(), sine.end(), section->getAmplitudes()));
    EXPECT_EQ (p->getOperatorWaveName (0), "Sine");
    EXPECT_EQ (comboText(), "Sine");

    // An operation that changes nothing makes no step: clearing silent amplitudes.
    section->applyEditMenuItem (4200, -1);
    // The first clear does change the sine and may leave a step, so the history is emptied before
    // the repeats. On silent bars a second clear and the fade change nothing, and there is nothing
    // to the left of index 0.
    p->undoManager.clearUndoHistory();
    section->applyEditMenuItem (4200, -1);
    section->applyEditMenuItem (4210, -1);
    section->applyEditMenuItem (4212, 0);
    EXPECT_EQ (undoSteps(), "");

    // Hidden bars (another view) take no operation.
    section->setView (HarmonicSection::viewSettings);
    section->applyEditMenuItem (4207, -1);
    EXPECT_EQ (undoSteps(), "");
}

TEST_F (HarmonicSectionTest, EditOperationsComputeWhatTheirNamesSay)
{
    // The generator is passed in so that a second one with the same seed can predict the result.
    // This works because the randomising is the first use of r and draws one number per partial,
    // in order.
    juce::Random r (7);
    float A[256], P[256];
    const auto fresh = [&] (float a, float ph)
    {
        std::fill (A, A + 256, a);
        std::fill (P, P + 256, ph);
    };

    fresh (0.5f, 0.0f);
    section->applyEditOperation (4207, A, P, r, -1); // RANDOMISE ALL: r^2, faded above 64
    juce::Random check (7);
    for (int k = 0; k < 256; ++k)
    {
        const float x = check.nextFloat();
        // The factor is 1 up to index 63 and then falls smoothly: 1 / (1 + 1/32), about 0.97, at
        // index 64, and 1 / (1 + 32/32) = 0.5 at index 95.
        const float expected = x * x * (k < 64 ? 1.0f : 1.0f / (1.0f + (float) (k - 63) / 32.0f));
        ASSERT_FLOAT_EQ (A[k], expected) << k;
    }

    fresh (0.0f, 0.0f);
    P[0] = 0.5f;
    P[1] = 0.75f;
    // Phases are fractions of a turn and fade towards 0 by the shorter way round. 0.75 counts as
    // -0.25, is halved to -0.125 and wraps to 0.875; the first partial keeps its full phase.
    section->applyEditOperation (4235, A, P, r, -1); // PHASE: PROGRESSIVE FADE
    EXPECT_FLOAT_EQ (P[0], 0.5f);
    EXPECT_FLOAT_EQ (P[1], 0.875f);

    section->setZoom (32);
    fresh (1.0f, 0.3f);
    // A view of 32 covers indices 0 to 31, so index 32 is the first one cleared.
    section->applyEditOperation (4201, A, P, r, -1); // CLEAR ABOVE VIEW
    EXPECT_EQ (A[31], 1.0f);
    EXPECT_EQ (A[32], 0.0f);
    // The last argument is an index, so 3 is partial 4. It works on the arrays left by the
    // previous operation, and the selected partial itself is kept.
    section->applyEditOperation (4212, A, P, r, 3); // CLEAR LEFT OF SELECTED (partial 4)
    EXPECT_EQ (A[2], 0.0f);
    EXPECT_EQ (A[3], 1.0f);
    section->applyEditOperation (4222, A, P, r, -1); // ALTERNATE
    EXPECT_EQ (P[0], 0.0f);
    EXPECT_EQ (P[1], 0.5f);

    fresh (1.0f, 0.0f);
    // Index 1 is partial 2, an even one, and is silenced. Index 40 lies beyond the view of 32 and
    // keeps its value.
    section->applyEditOperation (4209, A, P, r, -1); // RANDOMISE VIEW (HALF): odd partials only
    EXPECT_EQ (A[1], 0.0f);
    EXPECT_EQ (A[40], 1.0f); // outside the view
    section->setZoom (256);
    fresh (1.0f, 0.2f);
    // The first index above this view would be 256, one past the end of the arrays, so both
    // operations must leave the last partial as it was.
    section->applyEditOperation (4201, A, P, r, -1); // nothing above a view of 256
    section->applyEditOperation (4225, A, P, r, -1);
    EXPECT_EQ (A[255], 1.0f);
    EXPECT_FLOAT_EQ (P[255], 0.2f);

    EXPECT_EQ (HarmonicSection::editUndoName (4233), "PHASE: RANDOMISE VIEW (HALF)");
    EXPECT_EQ (HarmonicSection::editUndoName (4215), "");
}

TEST_F (HarmonicSectionTest, BarMenuItemsFollowTheSelectedPartialAndZoom)
{
    // The argument is an index from 0, whereas the item texts count partials from 1. Each call
    // fills a new menu, so no items pile up.
    const auto items = [this] (int s)
    {
        juce::PopupMenu menu;
        section->addEditItems (menu, s);
        return menuItems (menu);
    };
    // At the first partial nothing lies to the left, so that item is disabled and shows no range,
    // while the right side runs from 2 to 256. The last partial below is the mirror case.
    auto first = items (0);
    EXPECT_TRUE (first.contains ("4212:CLEAR LEFT OF SELECTED-"));
    EXPECT_TRUE (first.contains ("4213:CLEAR RIGHT OF SELECTED (2-256)"));
    EXPECT_TRUE (first.contains ("4214:CLEAR SELECTED PARTIAL (1)"));
    EXPECT_TRUE (first.contains ("4208:RANDOMISE VIEW (1-16)"));
    auto last = items (255);
    EXPECT_TRUE (last.contains ("4212:CLEAR LEFT OF SELECTED (1-255)"));
    EXPECT_TRUE (last.contains ("4213:CLEAR RIGHT OF SELECTED-"));
    // -1 stands for no selected partial. The item stays in the menu, disabled and without a
    // number.
    auto beside = items (-1);
    EXPECT_TRUE (beside.contains ("4214:CLEAR SELECTED PARTIAL-"));

    // The same call offers the phase operations, with ids of their own, once the phase view is
    // shown. At 256 nothing is left above the view, so that item is disabled.
    section->setZoom (256);
    section->setView (HarmonicSection::viewPhase);
    auto phase = items (5);
    EXPECT_EQ (phase[0], "#PHASE");
    EXPECT_TRUE (phase.contains ("4225:RESET ABOVE VIEW-"));
    EXPECT_TRUE (phase.contains ("4221:RESET VIEW (1-256)"));
    EXPECT_TRUE (phase.contains ("4222:ALTERNATE (0 / 180" + juce::String::fromUTF8 ("\xc2\xb0") + ")"));

    // REMOVE items for each row on the bin, each removing its own row.
    auto& store = host->store;
    // Both rows aim at index 2, shown as BIN 3, but come from different sources: 0 is listed as
    // MOD 1 and 9 as VEL.
    store.addRow (0, "harm.A.2");
    store.addRow (9, "harm.A.2");
    juce::PopupMenu menu;
    section->buildBarMenu (menu, 2, 2);
    const auto all = menuItems (menu);
    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92");
    EXPECT_EQ (all[0], "1:REMOVE MOD 1 " + arrow + " BIN 3");
    EXPECT_EQ (all[1], "2:REMOVE VEL " + arrow + " BIN 3");
    // Result 2 is the second REMOVE item, VEL. The row that stays must be the one from source 0,
    // which shows that the other row on the same bin was not touched.
    section->handleBarMenuResult (2, 0, 2);
    ASSERT_EQ (store.size(), 1);
    EXPECT_EQ (store.getRows()[0].modIdx, 0);
}

//==============================================================================
TEST_F (HarmonicSectionTest, ForcedHandOverNeverWaitsForRestingBuffers)
{
    // Audio runs: every table buffer rests for a grace period after it stops being current.
    p->prepareToPlay (48000.0, 512);
    // The test thread plays the part of the audio thread: blocks run only where the test calls
    // processBlock, so no table buffer is released behind its back.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // No block and no tick run between the rounds, so the buffers have no chance to come free. A
    // hand-over that waited for one would show up in the time measured below.
    for (int round = 0; round < 4; ++round)
    {
        section->applyEditMenuItem (4207, -1); // each a new random spectrum, each forced
        EXPECT_FALSE (section->isPushPending());
    }
    // The limit covers all four rounds together, and is well below the 120 ms the test later
    // sleeps to let a buffer rest.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 40.0);
    EXPECT_TRUE (p->isOperatorSpectrumUnpublished (0));

    // The model holds the last spectrum at once, and the state writer saves it.
    const auto spectrum = p->getOperatorSpectrum (0);
    EXPECT_TRUE (std::equal (section->getAmplitudes(), section->getAmplitudes() + 256, spectrum.amps));

    // The processor's tick publishes it once the buffer has rested.
    juce::Thread::sleep (120);
    // The order matters: first the time passes, then a block runs, and only then can the tick find
    // a rested buffer and publish.
    p->processBlock (buffer, midi);
    // The tick is called by hand so that the test needs no message loop. The cast reaches it
    // through juce::Timer, where it is public.
    static_cast<juce::Timer&> (*p).timerCallback();
    EXPECT_FALSE (p->isOperatorSpectrumUnpublished (0));
    p->releaseResources();
}

//==============================================================================
TEST_F (HarmonicSectionTest, LinkPanelPickersMirrorTheParametersAndSetThemAsOneStep)
{
    section->setView (HarmonicSection::viewSettings);
    auto* link = section->getLinkPanel();
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->syncStatus(), "OSC A runs free");
    EXPECT_EQ (link->ringStatus(), "no ring mod");
    EXPECT_EQ (link->getRowMode(), 3);

    // The parameter counts 0 as off, 1 as A, 2 as B and so on. The value 1 on oscillator A can be
    // set from the host, so the panel has to show it as no link.
    hostSet ("op.A.sync", 1.0f); // names A itself: no link
    EXPECT_EQ (link->getSyncPicker().getPicked(), -1);
    EXPECT_EQ (link->getSyncPicker().caption(), "SYNC");

    // Menu ids are the parameter value plus 1, since a result of 0 means a dismissed menu. OFF
    // carries the tick although the parameter holds 1, and the own oscillator cannot be picked.
    const auto menu = menuItems (link->getSyncPicker().buildMenu());
    EXPECT_EQ (menu.joinIntoString ("|"), "#HARD SYNC TO|1:OFF*|2:OSC A-|3:OSC B|4:OSC C|5:OSC D");

    p->undoManager.clearUndoHistory();
    link->getSyncPicker().handleMenuResult (3);
    EXPECT_EQ (juce::roundToInt (plainValue ("op.A.sync")), 2);
    EXPECT_EQ (link->syncStatus(), "synced to OSC B");
    EXPECT_EQ (link->getSyncPicker().caption(), "SYNC B");
    // Called for its side effect: it commits the pending parameter change as a step, which is then
    // counted.
    undoSteps();
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 1);
    link->getSyncPicker().handleMenuResult (2); // the own osc: ignored
    EXPECT_EQ (juce::roundToInt (plainValue ("op.A.sync")), 2);

    link->getRingPicker().handleMenuResult (5);
    EXPECT_EQ (link->ringStatus(), "ringed by OSC D");
    EXPECT_EQ (link->getRingPicker().caption(), "RING D");

    // The row mode is limited to 2 and 3: 5 ends at 3, and 0 ends at 2.
    link->setRowMode (5);
    EXPECT_EQ (link->getRowMode(), 3);
    link->setRowMode (0);
    EXPECT_EQ (link->getRowMode(), 2);
    int regions = 0;
    link->visitRegions ([&regions] (juce::Rectangle<int>, const juce::String&, const juce::String&) { ++regions; });
    EXPECT_EQ (regions, 6);

    // RING MIX: alt-click resets to 100 %.
    hostSet ("op.A.ringmix", 0.3f);
    link->getMixFader().onAltClick();
    EXPECT_FLOAT_EQ (plainValue ("op.A.ringmix"), 1.0f);
}

TEST_F (HarmonicSectionTest, UnisonDotsSpreadWithWidthAndDimWhenNearlyMono)
{
    section->setView (HarmonicSection::viewSettings);
    auto* link = section->getLinkPanel();
    ASSERT_NE (link, nullptr);
    const auto dots = [link]
    {
        // Only the dots are painted, into an image of their own, so no other part of the panel can
        // add bright pixels to the count.
        const auto image = varn::test::paintToImage (link->getWidth(), 100, 1.0f, [link] (juce::Graphics& g) { link->paintUnisonDots (g); });
        int bright = 0, dim = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // One pixel row is enough because it runs through the dots. Pixels with an alpha of
            // 100 or less count as neither bright nor dim, so an empty background adds nothing.
            const auto c = data.getPixelColour (x, 79);
            if (c.getRed() > 200 && c.getAlpha() > 200)
                ++bright;
            else if (c.getRed() > 100 && c.getAlpha() > 100)
                ++dim;
        }
        return std::pair<int, int> (bright, dim);
    };
    hostSet ("op.A.uni", 4.0f);
    hostSet ("op.A.width", 1.0f);
    // Four voices with at least two bright pixels each give the lower bound of 8. Antialiasing
    // decides the exact number, so it is not fixed.
    EXPECT_GE (dots().first, 8); // four distinct dots, two or three pixels each
    hostSet ("op.A.sync", 2.0f);
    hostSet ("op.A.ring", 4.0f);
    gallery ("settings-sync-ring-4-voices", 2.0f);

    // A wide strip keeps nearly mono dots apart: below WIDTH 0.02 they are dimmed.
    link->setSize (2000, 91);
    hostSet ("op.A.width", 0.01f);
    // Both numbers are needed: no bright pixel alone would also be true if no dots were drawn at
    // all.
    const auto close = dots();
    EXPECT_EQ (close.first, 0);
    EXPECT_GT (close.second, 0);
    // The limit itself is not dimmed: at exactly 0.02 the dots are bright again.
    hostSet ("op.A.width", 0.02f);
    EXPECT_GT (dots().first, 0);
}
} // namespace
