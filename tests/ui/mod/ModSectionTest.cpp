/*
 * Exercises the whole modulation section: where its children sit, what each selection shows, the
 * rate row, the mode rail, the snap boxes and source drags. Selecting a source sets which editor
 * is visible and which source the assignment rail and the store point at, so most tests select
 * first and check those together. Parameter edits are followed through to the host's gestures and
 * the undo history. Host-style sets clear that history, which leaves only the edit under test to
 * be counted.
 */
#include "ui/mod/ModPanelFixture.h"

#include "params/ParameterHelp.h"
#include "params/SyncDivisions.h"
#include "params/ValueFormats.h"

// The modulation column: its layout, source selection, the rate row of the generators and
// the ASSIGNMENTS rail, driven with synthesized input and checked for host gestures, undo
// steps and what the store holds.
namespace
{
using varn::ModSection;
using varn::test::click;
using varn::test::deliverPendingMessages;
using varn::test::dragBy;
using varn::test::ModPanel;
using varn::test::mouseAt;
using varn::test::undoSteps;
using Rect = juce::Rectangle<int>;

// The middle dot as UTF-8 bytes: a juce::String built from a plain char pointer expects ASCII.
const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
} // namespace

TEST_F (ModPanel, StartsOnEnv1OfOperatorAWithItsChildrenInPlace)
{
    // Selection indices run over the generators (0 to 3), the envelopes (4 to 7) and the note
    // sources (8 to 11).
    EXPECT_EQ (section.getSelectedIndex(), 4);
    // The rate row stays bound to a generator even while an envelope is selected.
    EXPECT_EQ (section.getRateIndex(), 0);
    EXPECT_TRUE (section.getTab (4).getToggleState());
    EXPECT_EQ (section.getTab (4).extraText, "A");
    // ENV1 stands for one envelope per operator, so its caption names the operator; the other tabs
    // need only their name.
    EXPECT_EQ (section.getTab (4).dragCaption(), "ENV1 " + dot + " A");
    EXPECT_EQ (section.getRateKnob()->getParameterId(), "modparam.0.rate");
    EXPECT_TRUE (section.getAmpEnvelope (0).isVisible());
    EXPECT_FALSE (section.getCurveEditor().isVisible());
    EXPECT_TRUE (section.showsEnvelopeChrome());

    const char* names[] = { "MOD01", "MOD02", "MOD03", "MOD04", "ENV1", "ENV2", "ENV3", "ENV4" };
    // Source numbers differ from tab indices. ENV1 is 5 for operator A, 7 for C and 8 for D, so
    // ENV2 to ENV4 come later, at 13 to 15, after the note sources at 9 to 12.
    const int sources[] = { 0, 1, 2, 3, 5, 13, 14, 15 };
    // Two blocks of two by two, with the envelopes to the left of the generators although they
    // come later by index.
    const Rect tabPlaces[] = { { 299, 6, 84, 20 }, { 383, 6, 84, 20 }, { 299, 26, 84, 20 }, { 383, 26, 84, 20 },
                               { 123, 6, 84, 20 }, { 207, 6, 84, 20 }, { 123, 26, 84, 20 }, { 207, 26, 84, 20 } };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (section.getTab (i).name, names[i]);
        EXPECT_EQ (section.getTab (i).sourceIndex, sources[i]);
        EXPECT_EQ (section.getTab (i).getBounds(), tabPlaces[i]) << i;
        EXPECT_EQ (section.getTab (i).targetCount, 0);
    }
    EXPECT_EQ (section.getTab (0).dragCaption(), "MOD01");
    EXPECT_TRUE (section.getTab (0).getTooltip().startsWith ("MOD01" + varn::tipSeparator() + "drawable mod source"));
    const char* chipNames[] = { "VEL", "NOTE", "AT", "RND" };
    // The 97 px from 477 to 574 less a gap of 4 leaves 93, hence one column of 46 and one of 47.
    const Rect chipPlaces[] = { { 477, 8, 46, 16 }, { 527, 8, 47, 16 }, { 477, 28, 46, 16 }, { 527, 28, 47, 16 } };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (section.getChip (k).getButtonText(), chipNames[k]);
        EXPECT_EQ (section.getChip (k).sourceIndex, 9 + k);
        EXPECT_EQ (section.getChip (k).getBounds(), chipPlaces[k]);
    }
    // The curve editor, the envelopes and the source panel share one place, so visibility alone
    // decides which of them is seen.
    EXPECT_EQ (section.getCurveEditor().getBounds(), Rect (125, 49, 449, 240));
    EXPECT_EQ (section.getModEnvelope (2).getBounds(), Rect (125, 49, 449, 240));
    EXPECT_EQ (section.getSourcePanel().getBounds(), Rect (125, 49, 449, 240));
    EXPECT_EQ (section.getMacroColumn().getBounds(), Rect (583, 8, 108, 281));
    EXPECT_EQ (section.getSourcePanel().getRail().getBounds(), Rect (8, 8, 108, 150));
    EXPECT_EQ (section.getModeRail().getBounds(), Rect (8, 38, 108, 56));
    EXPECT_EQ (section.getXSnapBox().getBounds(), Rect (29, 13, 30, 14));
    EXPECT_EQ (section.getYSnapBox().getBounds(), Rect (79, 13, 30, 14));
    EXPECT_EQ (section.getRateKnob()->getBounds(), Rect (12, 106, 46, 53));
    EXPECT_EQ (section.getSyncLed().getBounds(), Rect (95, 136, 16, 16));
    EXPECT_EQ (section.getAssignRail().getBounds(), Rect (8, 164, 108, 125));
    EXPECT_EQ (section.getAssignRail().routeButton.getBounds(), Rect (85, 5, 17, 15));

    // The envelope's knobs belong to the section's left column, two rows of two.
    const auto knobs = section.getAmpEnvelope (0).knobs();
    const char* ids[] = { "env.A.amp.attack", "env.A.amp.decay", "env.A.amp.sustain", "env.A.amp.release" };
    const Rect knobPlaces[] = { { 13, 26, 44, 44 }, { 67, 26, 44, 44 }, { 13, 92, 44, 44 }, { 67, 92, 44, 44 } };
    for (size_t n = 0; n < 4; ++n)
    {
        EXPECT_EQ (knobs[n]->getParentComponent(), &section);
        EXPECT_EQ (knobs[n]->getParameterId(), ids[n]);
        EXPECT_EQ (knobs[n]->getBounds(), knobPlaces[n]);
        EXPECT_TRUE (knobs[n]->isVisible());
        // Operator B's knobs must be hidden, or they would compete with A's for the same column.
        EXPECT_FALSE (section.getAmpEnvelope (1).knobs()[n]->isVisible());
    }
    // Index 0 is ENV2, as ENV1 belongs to the operators; index 1 is therefore ENV3, with the
    // parameters of menv.3.
    EXPECT_EQ (section.getModEnvelope (1).knobs()[0]->getParameterId(), "menv.3.attack");
    EXPECT_EQ (section.getModEnvelope (1).getTitle(), "MOD ENVELOPE " + dot + " ENV3");

    // Tooltips by region: the title strip only for an envelope, none for a note source.
    EXPECT_EQ (section.tooltipAt ({ 20, 15 }), "ENV1 " + dot + " ADSR" + varn::tipSeparator()
                                                   + "attack / decay / sustain / release of the open envelope (the graph's "
                                                     "handles move the same four values)");
    section.selectSource (9);
    EXPECT_EQ (section.tooltipAt ({ 20, 15 }), "");
    section.selectSource (0);
    // The same point is asked about under three selections. Here it falls to the left of the X
    // snap box, which starts at x = 29.
    EXPECT_EQ (section.tooltipAt ({ 20, 15 }), "X SNAP" + varn::tipSeparator() + "time grid for the curve points (0 = free)");
    // Right of the knob, which ends at x = 58, so the tip covers the rate row and not just the
    // knob.
    EXPECT_EQ (section.tooltipAt ({ 70, 110 }), varn::tooltipForParameter ("modparam.0.rate", &p.parameters));
}

TEST_F (ModPanel, TabsCountTheirRowsAndEnv1FollowsTheOperator)
{
    addRow (0, "op.A.fb");
    addRow (0, "op.B.fb", 0.5f, false, true); // muted rows count too
    // Source 7 is ENV1 of operator C, so the tab does not count this row while it shows operator
    // A.
    addRow (7, "master.vol");
    addRow (9, "op.A.level"); // chips get no count
    EXPECT_EQ (section.getTab (0).targetCount, 2);
    EXPECT_EQ (section.getTab (4).targetCount, 0);

    // Moves the selection off ENV1, so the operator pick below can be seen to leave it alone.
    section.selectSource (1);
    // Operator 2 is C, which turns the tab into source 5 + 2 = 7, with that source's letter,
    // colour and count.
    section.setEnvelopeOscillator (2);
    auto& env1 = section.getTab (4);
    EXPECT_EQ (env1.sourceIndex, 7);
    EXPECT_EQ (env1.extraText, "C");
    EXPECT_EQ (env1.colour, varn::modSourceColour (7));
    EXPECT_EQ (env1.targetCount, 1);
    EXPECT_EQ (section.getSelectedIndex(), 1); // not selected by the operator pick
    section.selectSource (4);
    EXPECT_TRUE (section.getAmpEnvelope (2).isVisible());
    EXPECT_FALSE (section.getAmpEnvelope (0).isVisible());
    EXPECT_EQ (section.railSource(), 7);
    // Out of range, so it ends at the last operator, D. ENV1 is selected now, and the store
    // follows to source 8 at once.
    section.setEnvelopeOscillator (9);
    EXPECT_EQ (section.getEnvelopeOsc(), 3);
    EXPECT_EQ (store().selectedSource, 8);
    section.selectSource (4);
    gallery ("env1-osc-d");
}

TEST_F (ModPanel, SelectionShowsTheSourceEditorAndRetargetsTheRail)
{
    // One row per selection: the source the rail and store must name, then which group of controls
    // is showing. An index of 40 leaves the section on RND, source 12, just as 11 does.
    struct Case
    {
        int index, railSource;
        bool curve, envelope, panel, generatorControls;
    };
    const Case cases[] = { { 2, 2, true, false, false, true },   { 5, 13, false, true, false, false },
                           { 7, 15, false, true, false, false }, { 8, 9, false, false, true, false },
                           { 11, 12, false, false, true, false }, { 40, 12, false, false, true, false } };
    for (const auto& c : cases)
    {
        section.selectSource (c.index);
        EXPECT_EQ (section.railSource(), c.railSource) << c.index;
        EXPECT_EQ (store().selectedSource, c.railSource);
        EXPECT_EQ (section.getCurveEditor().isVisible(), c.curve);
        EXPECT_EQ (section.getSourcePanel().isVisible(), c.panel);
        EXPECT_EQ (section.getSourcePanel().getRail().isVisible(), c.panel);
        EXPECT_EQ (section.showsEnvelopeChrome(), c.envelope);
        EXPECT_EQ (section.showsSourcePanelChrome(), c.panel);
        EXPECT_EQ (section.getModeRail().isVisible(), c.generatorControls);
        EXPECT_EQ (section.getSyncLed().isVisible(), c.generatorControls);
        EXPECT_EQ (section.getRateKnob()->isVisible(), c.generatorControls);
    }
    // The panel counts its own sources from 0, so index 11 is its source 3.
    EXPECT_EQ (section.getSourcePanel().getSource(), 3);
    EXPECT_TRUE (section.getChip (3).selected);

    // Picking a generator rebinds its rate row; an envelope leaves it on the last one.
    section.selectSource (2);
    EXPECT_EQ (section.getRateKnob()->getParameterId(), "modparam.2.rate");
    EXPECT_EQ (section.getCurveEditor().sourceIndex, 2);
    section.selectSource (6);
    EXPECT_EQ (section.getRateIndex(), 2);

    // A selected macro takes the rail over until a source is picked again.
    auto& macros = section.getMacroColumn();
    // Macro 2 becomes source 18 in both the rail and the store. Picking a source later drops the
    // macro selection to -1, so the two are not selected together.
    macros.selectMacro (2);
    EXPECT_EQ (section.railSource(), 18);
    EXPECT_EQ (store().selectedSource, 18);
    section.selectSource (5);
    EXPECT_EQ (macros.getSelectedMacro(), -1);
    EXPECT_EQ (section.railSource(), 13);
}

TEST_F (ModPanel, SyncedRateWalksTheTableAndNamesItsSteps)
{
    section.selectSource (0);
    auto& knob = section.getRateKnob()->getKnob();
    // hostSet takes plain units, so the normalised 0.5 is converted first.
    hostSet ("modparam.0.rate", p.parameters.getParameter ("modparam.0.rate")->convertFrom0to1 (0.5f));
    hostSet ("modparam.0.feel", 0.0f);
    hostSet ("modparam.0.sync", 1.0f);
    ASSERT_TRUE (section.getSyncLed().getToggleState());

    // Switching SYNC on reads the rate's value as the length: 0.5 -> length 7, the quarter.
    EXPECT_NEAR (normalised ("modparam.0.rate"), 0.5f, 1.0e-6f);
    // There are 14 lengths, 0 to 13: 0.5 * 13 = 6.5 rounds up to 7. The parameter itself stays at
    // 0.5 and is not moved to 7 / 13.
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "1/4");
    // Fourteen lengths in three feels make 42 positions, which are 41 steps apart in total.
    EXPECT_NEAR (knob.getInterval(), 1.0 / 41.0, 1.0e-12);
    // A division without a unit of its own is given BAR as its second part.
    EXPECT_EQ (ModSection::splitRateText ("1/4"), std::make_pair (juce::String ("1/4"), juce::String ("BAR")));

    // The wheel walks the 42 positions in the table's order: one step, named once it has landed.
    varn::test::HostEar ear (p);
    // While synced, the knob's 0 to 1 spans the table, so multiplying by 41 gives the position.
    const int before = (int) std::lround (knob.getValue() * 41.0);
    section.stepRate (1, false);
    deliverPendingMessages();
    const auto next = palix::syncDivisionTable()[(size_t) before + 1];
    // The rate holds the length alone, as length / 13, and the feel is a parameter of its own. One
    // wheel step may move both, yet it must leave a single undo step.
    EXPECT_NEAR (normalised ("modparam.0.rate"), (float) next.length / 13.0f, 1.0e-6f);
    EXPECT_EQ ((int) plain ("modparam.0.feel"), next.feel);
    EXPECT_EQ (ear.ungestured, 0);
    const auto title = varn::parameterTitle ("modparam.0.rate", &p.parameters);
    EXPECT_EQ (undoSteps (p), title.toStdString());
    // Far past the start, so it stops at position 0.
    section.stepRate (-100, false); // the longest division first: 32 bars dotted
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "32 BAR.");
    section.stepRate (1, false);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "32 BAR");
    // The dot or the T of a feel moves up to the number, and so does the K of a kilohertz value,
    // which leaves a bare unit.
    EXPECT_EQ (ModSection::splitRateText ("32 BAR."), std::make_pair (juce::String ("32."), juce::String ("BAR")));
    EXPECT_EQ (ModSection::splitRateText ("32 BAR"), std::make_pair (juce::String ("32"), juce::String ("BAR")));
    EXPECT_EQ (ModSection::splitRateText ("2 BAR T"), std::make_pair (juce::String ("2T"), juce::String ("BAR")));
    EXPECT_EQ (ModSection::splitRateText ("1.50KHZ"), std::make_pair (juce::String ("1.50K"), juce::String ("HZ")));

    // Typing "1/8." sets the length and the dotted feel in one step named after the division.
    deliverPendingMessages();
    // Closes the wheel steps above, so the typed value is the one step in the history and undo
    // returns to 32 BAR.
    palix::commitParameterStep (p.parameters);
    p.undoManager.clearUndoHistory();
    ASSERT_TRUE (section.getRateKnob()->commitTypedValue ("1/8."));
    EXPECT_EQ ((int) plain ("modparam.0.feel"), 1);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "1/8.");
    EXPECT_EQ (undoSteps (p), (title + " 1/8.").toStdString());
    // One undo restores the rate and the feel together.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ ((int) plain ("modparam.0.feel"), 0);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "32 BAR");
    // Text that cannot be read gives back the current rate, so a typing error changes nothing.
    EXPECT_EQ (section.rateFromText ("nonsense"), plain ("modparam.0.rate"));

    // A synced period the engine cannot follow at the host tempo.
    *p.hostTempo = 0.0f;
    // Without a tempo there is no period to compare, so no hint appears.
    EXPECT_EQ (section.rateClampHint(), "");
    *p.hostTempo = 10.0f; // 32 bars = 128 beats at 10 BPM = 768 s
    EXPECT_EQ (section.rateClampHint(), "MAX");
    // From position 1 this overshoots and stops at position 41, the shortest division.
    section.stepRate (41, false); // 1/256 triplet
    *p.hostTempo = 999.0f;
    // A 1/256 triplet is 4 / 256 * 2 / 3 = 1 / 96 of a beat; at 999 BPM that is about 0.63 ms, too
    // short to follow.
    EXPECT_EQ (section.rateClampHint(), "MIN");
    // Back to position 21, the middle of the table, where 120 BPM gives a period within the
    // limits.
    section.stepRate (-20, false);
    *p.hostTempo = 120.0f;
    EXPECT_EQ (section.rateClampHint(), "");
    deliverPendingMessages();
    gallery ("mod01-sync");
}

TEST_F (ModPanel, FreeRateStepsAndGestures)
{
    section.selectSource (1);
    hostSet ("modparam.1.sync", 0.0f);
    auto& knob = section.getRateKnob()->getKnob();
    // An interval of 0 makes the slider continuous; the table's steps apply only while synced.
    EXPECT_EQ (knob.getInterval(), 0.0);
    const float start = normalised ("modparam.1.rate");
    section.stepRate (1, false);
    EXPECT_NEAR (normalised ("modparam.1.rate"), start + 0.01f, 1.0e-5f);
    // The flag selects fine steps of 0.001 instead of 0.01: start + 0.01 - 0.001 leaves start +
    // 0.009.
    section.stepRate (-1, true);
    EXPECT_NEAR (normalised ("modparam.1.rate"), start + 0.009f, 1.0e-5f);
    EXPECT_TRUE (knob.getTextFromValue (knob.getValue()).endsWith ("HZ"));

    // A drag is one gesture on the rate.
    varn::test::HostEar ear (p);
    // The slider's callbacks are run by hand in the order of a real drag. The synchronous
    // notification makes each value arrive before onDragEnd closes the gesture.
    knob.onDragStart();
    knob.setValue (0.25, juce::sendNotificationSync);
    knob.setValue (0.3, juce::sendNotificationSync);
    knob.onDragEnd();
    EXPECT_NEAR (normalised ("modparam.1.rate"), 0.3f, 1.0e-6f);
    EXPECT_EQ (ear.ungestured, 0);
    EXPECT_EQ (ear.maxOpen, 2);
    EXPECT_GE (ear.begins, 1);
    deliverPendingMessages();
    // With SYNC off, typed text is read as a frequency and not as a division.
    EXPECT_EQ (section.rateFromText ("2.5 hz"), palix::parseHz ("2.5 hz"));
    gallery ("mod02-free");
}

TEST_F (ModPanel, ModeRailPicksThroughTheParameter)
{
    section.selectSource (3);
    auto& rail = section.getModeRail();
    // Rows of (56 - 10) / 3 px: the boundaries lie 1 px below each row.
    EXPECT_EQ (rail.rowAt (0.0f), 0);
    // The rail has no dead edges: its first pixel belongs to row 0 and its last, 55 of 56, to row
    // 2.
    EXPECT_EQ (rail.rowAt (19.0f), 0);
    EXPECT_EQ (rail.rowAt (20.0f), 1);
    EXPECT_EQ (rail.rowAt (55.0f), 2);
    EXPECT_EQ (rail.tooltipAt ({ 20, 8 }),
               "1SHOT (ONE-SHOT)" + varn::tipSeparator() + "runs once per note, then holds its end value");

    // Starts on mode 0, so the click in the third row is a real change.
    hostSet ("modparam.3.mode", 0.0f);
    click (rail, { 40.0f, 50.0f });
    EXPECT_EQ (rail.selectedMode, 0); // written back only once the parameter moved
    deliverPendingMessages();
    EXPECT_EQ ((int) plain ("modparam.3.mode"), 2);
    EXPECT_EQ (rail.selectedMode, 2);
    // The curve editor must follow the mode as well, since it is told separately from the rail.
    EXPECT_EQ (section.getCurveEditor().runMode, 2);
    EXPECT_FALSE (undoSteps (p).empty());
    gallery ("mod04-free-mode");
}

TEST_F (ModPanel, SnapBoxesSkipOneAndRefuseOtherText)
{
    auto& x = section.getXSnapBox();
    auto& y = section.getYSnapBox();
    // One step up lands on 2 and one step down from there on 0, so 1 is passed over in both
    // directions. Typing 1 gives 0 too.
    x.onStep (1);
    EXPECT_EQ (section.getXSnapSteps(), 2);
    EXPECT_EQ (section.getCurveEditor().xSnap, 2);
    x.onStep (-1);
    EXPECT_EQ (section.getXSnapSteps(), 0);
    struct Typed
    {
        const char* text;
        bool accepted;
        int value;
    };
    // The order matters, as refused text keeps the value before it: after 12, both 1a and -3 leave
    // 12. A number above the top is cut to 32, and empty text means 0.
    const Typed xs[] = { { "1", true, 0 }, { "40", true, 32 }, { "12", true, 12 }, { "1a", false, 12 },
                         { "-3", false, 12 }, { "", true, 0 } };
    for (const auto& t : xs)
    {
        EXPECT_EQ (x.onTypedValue (t.text), t.accepted) << t.text;
        EXPECT_EQ (section.getXSnapSteps(), t.value) << t.text;
        // The box shows the value in force, even straight after a refusal.
        EXPECT_EQ (x.getText(), juce::String (t.value));
    }
    EXPECT_TRUE (y.onTypedValue ("40"));
    // The Y grid has a lower top than X: 40 is cut to 16 here.
    EXPECT_EQ (section.getYSnapSteps(), 16);
    y.onAltClick (mouseAt (y, { 5.0f, 5.0f }));
    EXPECT_EQ (section.getCurveEditor().ySnap, 0);
}

TEST_F (ModPanel, TabsAndChipsDragTheirSourcePastSixPixels)
{
    auto& tabButton = section.getTab (4);
    // The handlers are called through juce::Component, where they are public whatever the tab
    // declares.
    juce::Component& tab = tabButton;
    tab.mouseDown (mouseAt (tab, { 10.0f, 10.0f }));
    // Exactly 6 px is still a click; the seventh starts the drag.
    tab.mouseDrag (mouseAt (tab, { 16.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_FALSE (tabButton.dragging);
    tab.mouseDrag (mouseAt (tab, { 17.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_TRUE (tabButton.dragging);
    tab.mouseUp (mouseAt (tab, { 17.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_FALSE (tabButton.dragging);

    // A local child of the section: JUCE removes it from its parent in its own destructor, which
    // runs before the section's.
    ModSection::ModTab loose;
    section.addAndMakeVisible (loose);
    static_cast<juce::Component&> (loose).mouseDrag (mouseAt (loose, { 30.0f, 10.0f }, {}, { 0.0f, 10.0f }));
    EXPECT_FALSE (loose.dragging); // a tab without a source never drags

    // A chip press that became a drag does not select its source; a plain click does.
    auto& chipButton = section.getChip (3);
    juce::Component& chip = chipButton;
    chip.mouseDown (mouseAt (chip, { 5.0f, 5.0f }));
    chip.mouseDrag (mouseAt (chip, { 15.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    EXPECT_TRUE (chipButton.dragging);
    // The release follows a drag, so the selection stays on index 4, where it began.
    chip.mouseUp (mouseAt (chip, { 15.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    EXPECT_EQ (section.getSelectedIndex(), 4);
    click (chip, { 5.0f, 5.0f });
    EXPECT_EQ (section.getSelectedIndex(), 11);

    // A drag whose release never arrived (the window lost the mouse) leaves the next click a
    // click, and the next drag a drag.
    auto& velButton = section.getChip (0);
    juce::Component& vel = velButton;
    vel.mouseDown (mouseAt (vel, { 5.0f, 5.0f }));
    vel.mouseDrag (mouseAt (vel, { 15.0f, 5.0f }, {}, { 5.0f, 5.0f }));
    ASSERT_TRUE (velButton.dragging);
    // No release was sent for the drag above. The new press has to forget it, or this click would
    // be taken for the end of a drag and select nothing.
    click (vel, { 5.0f, 5.0f });
    EXPECT_EQ (section.getSelectedIndex(), 8);
    tab.mouseDown (mouseAt (tab, { 10.0f, 10.0f }));
    tab.mouseDrag (mouseAt (tab, { 17.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    ASSERT_TRUE (tabButton.dragging);
    // A second press without a release in between clears the flag by itself.
    tab.mouseDown (mouseAt (tab, { 10.0f, 10.0f }));
    EXPECT_FALSE (tabButton.dragging);
    tab.mouseUp (mouseAt (tab, { 10.0f, 10.0f }));
}

TEST_F (ModPanel, HidingTheSectionStopsTheChildTimers)
{
    section.selectSource (0);
    EXPECT_TRUE (section.getCurveEditor().isTimerRunning());
    // JUCE does not call visibilityChanged on the children of a hidden component, so their timers
    // do not stop just because the parent was hidden.
    section.setVisible (false);
    EXPECT_FALSE (section.getCurveEditor().isTimerRunning());
    EXPECT_FALSE (section.getSourcePanel().live);
    section.setVisible (true);
    EXPECT_TRUE (section.getCurveEditor().isTimerRunning());
    // Index 5 is ENV2, the first modulation envelope. The timer passes from the editor that was
    // left to the one now shown.
    section.selectSource (5);
    EXPECT_FALSE (section.getCurveEditor().isTimerRunning());
    EXPECT_TRUE (section.getModEnvelope (0).isTimerRunning());
}

TEST_F (ModPanel, PicturesOfTheSources)
{
    // One of each kind: a generator, the operator's envelope, a modulation envelope, a note source
    // with a curve, and RND with its histogram.
    for (int i : { 0, 4, 5, 8, 11 })
    {
        section.selectSource (i);
        gallery ("source-" + juce::String (i));
    }
    // The loop ended on index 11, so this draws the same selection again at scale 1 instead of 2.
    gallery ("source-11", 1.0f);
}
