/*
 * Checks the table that ties MIDI controllers to parameters: a primary parameter and up to three
 * further ones per controller, with each parameter on one controller at most. Most changes go
 * through the learn round of arming, capturing a controller message on the audio side and
 * completing it with consumePendingLearn. The resulting table is compared as a map, and the
 * reports meant for the editor are recorded where their order or content matters. The unlearn
 * tests add the undo history, where a whole list of removals is a single step.
 */
#include "LearnTestSupport.h"

using learntest::learn;
using learntest::Map;
using learntest::mapOf;

namespace
{
// One learn round: the controller that is moved, the parameter it becomes primary for, and the
// parameters that join it.
struct LearnStep
{
    int controller;
    juce::String id;
    juce::StringArray further;
};

struct AssignmentCase
{
    const char* name;
    std::vector<LearnStep> steps;
    Map expected;
};
} // namespace

TEST (MidiLearnTable, LearningKeepsEachParameterOnOneController)
{
    // In the first case macro.1 moves from controller 20 to 21. Controller 20 is not left without
    // a primary: macro.2 takes that place and macro.3 stays behind it.
    const std::vector<AssignmentCase> cases {
        { "a learned parameter moves and its old controller promotes its first further one",
          { { 20, "macro.1", { "macro.2", "macro.3" } }, { 21, "macro.1", {} } },
          { { 20, { "macro.2", "macro.3" } }, { 21, { "macro.1" } } } },
        { "a plain learn replaces the controller's whole mapping",
          { { 7, "macro.2", { "macro.3", "macro.4" } }, { 7, "macro.1", {} } },
          { { 7, { "macro.1" } } } },
        { "three further ids fill the controller, a fourth is refused",
          { { 9, "macro.1", { "macro.2", "macro.3", "macro.4", "macro.5" } } },
          { { 9, { "macro.1", "macro.2", "macro.3", "macro.4" } } } },
        { "a further id equal to the learned one is skipped",
          { { 9, "macro.1", { "macro.1", "macro.2" } } },
          { { 9, { "macro.1", "macro.2" } } } },
        { "a further parameter taken from another controller leaves it",
          { { 3, "macro.5", { "macro.6" } }, { 4, "macro.1", { "macro.6" } } },
          { { 3, { "macro.5" } }, { 4, { "macro.1", "macro.6" } } } },
        { "further ids that name no parameter are ignored",
          { { 11, "macro.1", { "no.such", "", "macro.2" } } },
          { { 11, { "macro.1", "macro.2" } } } },
    };

    for (const auto& c : cases)
    {
        // A new processor per case, so no mapping carries over; within a case the steps build on
        // each other.
        PALIXAudioProcessor p;
        for (const auto& s : c.steps)
            learn (p, s.controller, s.id, s.further);
        EXPECT_EQ (mapOf (p), c.expected) << c.name << "\n  got " << learntest::describe (mapOf (p));
    }
}

TEST (MidiLearnTable, ReportsArmingAssignmentAndRefusal)
{
    PALIXAudioProcessor p;
    learntest::LearnReports reports (p);

    learn (p, 9, "macro.1", { "macro.2", "macro.3", "macro.4", "macro.5" });

    // The number is -2 for arming, the controller for an assignment and -1 for a parameter left
    // without one. Arming is reported for the primary alone, and macro.5 is refused because three
    // further places are already taken.
    const std::vector<std::pair<juce::String, int>> expected {
        { "macro.1", -2 }, { "macro.1", 9 }, { "macro.2", 9 }, { "macro.3", 9 }, { "macro.4", 9 }, { "macro.5", -1 },
    };
    EXPECT_EQ (reports.seen, expected);

    // The refused parameter is nowhere in the map.
    EXPECT_FALSE (p.midiMapToVar().hasProperty ("macro.5"));
    EXPECT_EQ ((int) p.midiMapToVar().getProperty ("macro.4", -1), 9);
}

TEST (MidiLearnTable, ArmingStatesAndACapturedLearnIsNeverLost)
{
    PALIXAudioProcessor p;
    learntest::LearnReports reports (p);

    // Arming another parameter replaces the armed one.
    p.armMidiLearn ("macro.1");
    p.armMidiLearn ("macro.2");
    // Only the latest arming may receive this message; the map below has no entry for macro.1.
    auto midi = learntest::ccBuffer (30, 5);
    p.applyMidiMappings (midi);
    EXPECT_EQ (p.learnArmedIndex.load(), -1) << "the audio side takes the armed index";
    p.consumePendingLearn();
    EXPECT_EQ (mapOf (p), (Map { { 30, { "macro.2" } } }));

    // A capture not yet completed by the timer is completed by the next arming.
    p.armMidiLearn ("macro.3");
    // This capture stays pending because consumePendingLearn is not called. Arming macro.4 must
    // complete it first, or macro.3 would lose controller 31.
    midi = learntest::ccBuffer (31, 5);
    p.applyMidiMappings (midi);
    p.armMidiLearn ("macro.4");
    EXPECT_EQ (mapOf (p), (Map { { 30, { "macro.2" } }, { 31, { "macro.3" } } }));
    // Completing the old capture must not use up the new arming: macro.4 is still waiting.
    EXPECT_GE (p.learnArmedIndex.load(), 0);

    // An id that is no parameter disarms without a report; the controller then drives its mapping.
    reports.seen.clear();
    p.armMidiLearn ("no.such.parameter");
    EXPECT_EQ (p.learnArmedIndex.load(), -1);
    EXPECT_TRUE (reports.seen.empty());
    p.armMidiLearn ("");
    EXPECT_EQ (p.learnArmedIndex.load(), -1);

    midi = learntest::ccBuffer (31, 127);
    // Were macro.4 still armed, this message would be captured for it. Instead it drives macro.3
    // to 127 / 127 = 1 and no learn is pending.
    p.applyMidiMappings (midi);
    EXPECT_FLOAT_EQ (learntest::normalised (p, "macro.3"), 1.0f);
    EXPECT_EQ (p.pendingLearn.load(), -1);
}

TEST (MidiLearnTable, ALearningControllerDrivesNothing)
{
    PALIXAudioProcessor p;
    learn (p, 12, "macro.1");
    // Moves macro.1 to a value above 0, so that the 0 sent below would show if it were applied.
    auto midi = learntest::ccBuffer (12, 100);
    p.applyMidiMappings (midi);
    const float before = learntest::normalised (p, "macro.1");

    p.armMidiLearn ("macro.2");
    midi = learntest::ccBuffer (12, 0);
    p.applyMidiMappings (midi);
    EXPECT_FLOAT_EQ (learntest::normalised (p, "macro.1"), before) << "the learned message is not applied";
    p.consumePendingLearn();
    // A plain learn takes the controller over, so macro.1 has lost it.
    EXPECT_EQ (mapOf (p), (Map { { 12, { "macro.2" } } }));
}

TEST (MidiLearnTable, SetCcParametersAndTheListsIgnoreWhatIsOutOfRange)
{
    PALIXAudioProcessor p;
    learn (p, 5, "macro.1");

    // 128 and -1 lie just outside the controllers 0 to 127. The empty list on controller 5 changes
    // nothing either, so it is no way to clear a mapping.
    p.setCcParameters (128, { "macro.2" });
    p.setCcParameters (-1, { "macro.2" });
    p.setCcParameters (5, {});
    EXPECT_EQ (mapOf (p), (Map { { 5, { "macro.1" } } }));

    // Unknown ids are skipped; the first real one becomes the primary.
    p.setCcParameters (5, { "no.such", "macro.3", "macro.4" });
    EXPECT_EQ (mapOf (p), (Map { { 5, { "macro.3", "macro.4" } } }));

    EXPECT_TRUE (p.getCcParameterIds (128).isEmpty());
    EXPECT_TRUE (p.getCcParameterIds (-1).isEmpty());

    // Direct assignment keeps its own limits: controller above 127, empty or unknown id.
    p.assignCcById (200, "macro.6", false);
    p.assignCcById (6, "", false);
    p.assignCcById (6, "no.such", false);
    EXPECT_EQ (mapOf (p), (Map { { 5, { "macro.3", "macro.4" } } }));
}

TEST (MidiLearnTable, MapVarNamesEveryMappedParameter)
{
    PALIXAudioProcessor p;
    learn (p, 0, "macro.1", { "macro.2" });
    learn (p, 127, "master.vol");

    const auto map = p.midiMapToVar();
    auto* object = map.getDynamicObject();
    ASSERT_NE (object, nullptr);
    // The properties are parameter ids and their values are controllers, so two parameters sharing
    // controller 0 count as two. The fallback of -1 keeps a missing id apart from controller 0.
    EXPECT_EQ (object->getProperties().size(), 3);
    EXPECT_EQ ((int) map.getProperty ("macro.1", -1), 0);
    EXPECT_EQ ((int) map.getProperty ("macro.2", -1), 0);
    EXPECT_EQ ((int) map.getProperty ("master.vol", -1), 127);
}

//==============================================================================
TEST (MidiUnlearn, RemovingThePrimaryPromotesAndUndoRestoresTheOrder)
{
    PALIXAudioProcessor p;
    learn (p, 7, "macro.1", { "macro.2", "macro.3" });
    // Attached after the learn, so that only reports from the unlearning are recorded.
    learntest::LearnReports reports (p);

    p.unlearnCcWithUndo ("macro.1");
    EXPECT_EQ (p.undoManager.getUndoDescription(), juce::String ("MIDI: unlearn CC 7"));
    EXPECT_EQ (mapOf (p), (Map { { 7, { "macro.2", "macro.3" } } }));
    ASSERT_FALSE (reports.seen.empty());
    EXPECT_EQ (reports.seen.back(), (std::pair<juce::String, int> { "macro.1", -1 }));

    ASSERT_TRUE (p.undoManager.undoInFxScope());
    // Undo puts macro.1 back in front as the primary; assigning it again as a further parameter
    // would have left it last.
    EXPECT_EQ (mapOf (p), (Map { { 7, { "macro.1", "macro.2", "macro.3" } } }));

    ASSERT_TRUE (p.undoManager.redoInFxScope());
    EXPECT_EQ (mapOf (p), (Map { { 7, { "macro.2", "macro.3" } } }));
}

TEST (MidiUnlearn, StepIsNamedAfterTheController)
{
    // Both ends of the range are included; controller 0 must be named like any other and not be
    // taken for "none".
    for (const int controller : { 0, 1, 64, 127 })
    {
        PALIXAudioProcessor p;
        learn (p, controller, "macro.4");
        p.unlearnCcWithUndo ("macro.4");
        EXPECT_EQ (p.undoManager.getUndoDescription(), "MIDI: unlearn CC " + juce::String (controller));
        EXPECT_TRUE (mapOf (p).empty());
    }
}

TEST (MidiUnlearn, NothingMappedMakesNoStep)
{
    PALIXAudioProcessor p;
    learn (p, 7, "macro.1");

    p.unlearnCcWithUndo ("macro.2");
    p.unlearnCcWithUndo ("");
    p.unlearnParametersWithUndo ({ "macro.3", "no.such", "" });
    // The learn itself leaves no undo step either, so the history is still empty here.
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (mapOf (p), (Map { { 7, { "macro.1" } } }));
}

TEST (MidiUnlearn, SeveralParametersAreOneStepAndUndoTogether)
{
    PALIXAudioProcessor p;
    learn (p, 7, "macro.1", { "macro.2", "macro.3" });
    learn (p, 9, "macro.5");
    const Map before = mapOf (p);

    // The step takes the controller of the first listed id that is mapped.
    p.unlearnParametersWithUndo ({ "macro.8", "macro.2", "macro.5", "macro.1" });
    EXPECT_EQ (p.undoManager.getUndoDescription(), juce::String ("MIDI: unlearn CC 7"));
    // macro.8 is unmapped and skipped, and macro.2 on controller 7 names the step. Removing
    // macro.5 empties controller 9, and once macro.1 is gone macro.3 is left as the primary of 7.
    EXPECT_EQ (mapOf (p), (Map { { 7, { "macro.3" } } }));

    ASSERT_TRUE (p.undoManager.undoInFxScope());
    EXPECT_EQ (mapOf (p), before) << learntest::describe (mapOf (p));
    EXPECT_FALSE (p.undoManager.canUndo()) << "one step for the whole list";
}
