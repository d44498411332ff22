/*
 * Restores a hand-built document with one entry in each of four model sections and checks that the
 * entries return in the next save. The same document then serves two further comparisons: a fresh
 * instance restored from that save must produce an identical chunk, and restoring a default state
 * must remove every trace of the models. modelDocument and expectModelSections hold matching
 * values, so a change in one needs the same change in the other.
 */
#include "HostFixture.h"
#include "HostStateChunk.h"

// The model sections of the state document (modulation rows, curves, EQ band sets, gater
// patterns) through a host's save and restore of the VST3 component state.
namespace
{
using namespace hoststate;

// Finds the first child of a section whose integer attribute equals value, or nullptr if the
// section or the child is absent. The fallback of -1 keeps a child without the attribute from
// matching, as long as callers look for values of 0 or more.
const juce::XmlElement* childWithAttribute (const juce::XmlElement& doc, const char* section, const char* attribute, int value)
{
    if (const auto* e = doc.getChildByName (section))
        for (const auto* c : e->getChildIterator())
            if (c->getIntAttribute (attribute, -1) == value)
                return c;
    return nullptr;
}

// Twelve numbers followed by twenty zeros, 32 in all after the second bar. The saved text is
// compared character for character, so an edit here must keep the form in which the plug-in writes
// it.
const juce::String gaterText = "12|-1|100 40 100 0 100 100 0 100 60 0 100 100 "
                               "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
const juce::String curveText = "0,0,0 0.25,0.8,0.3 1,0.2,0";

// A document with one non-default row, curve, EQ band set and gater pattern.
juce::MemoryBlock modelDocument()
{
    juce::XmlElement root ("PALIXState");
    root.setAttribute ("fxEqV", 1);   // a current EQ section: no conversion of older slots

    auto* a = root.createNewChildElement ("ModAssignments")->createNewChildElement ("A");
    a->setAttribute ("modIdx", 3);
    a->setAttribute ("target", "out.B");
    a->setAttribute ("depth", 0.5);
    a->setAttribute ("bipolar", "1");

    auto* source = root.createNewChildElement ("ModCurves")->createNewChildElement ("Source");
    source->setAttribute ("idx", 1);
    source->setAttribute ("points", curveText);

    auto* e = root.createNewChildElement ("FxEqBands")->createNewChildElement ("E");
    // The slot is the key the check looks up later, so it must match there: 4 for the EQ, 2 for
    // the gater, and idx 1 for the curve.
    e->setAttribute ("slot", 4);
    e->setAttribute ("bands", "3|0,1,0.25,0.5,0.5;1,0,0.375,0.5,0.5;2,1,0.5,0.75,0.5;"
                              "2,0,0.625,0.5,0.5;2,0,0.75,0.5,0.5;5,1,0.875,0.5,0.25");

    auto* g = root.createNewChildElement ("FxGaters")->createNewChildElement ("G");
    g->setAttribute ("slot", 2);
    g->setAttribute ("pat", gaterText);

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);
    return chunk;
}

// The ASSERT macros return from this helper only, so a caller carries on after a fatal failure
// here. The row, curve and gater text are compared exactly, while the EQ set is split into fields
// and sampled.
void expectModelSections (const juce::XmlElement& doc)
{
    const auto* rows = doc.getChildByName ("ModAssignments");
    ASSERT_NE (rows, nullptr);
    ASSERT_EQ (rows->getNumChildElements(), 1);
    const auto* row = rows->getChildElement (0);
    EXPECT_EQ (row->getIntAttribute ("modIdx"), 3);
    EXPECT_EQ (row->getStringAttribute ("target"), "out.B");
    EXPECT_DOUBLE_EQ (row->getDoubleAttribute ("depth"), 0.5);
    EXPECT_EQ (row->getStringAttribute ("bipolar"), "1");

    const auto* curve = childWithAttribute (doc, "ModCurves", "idx", 1);
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->getStringAttribute ("points"), curveText);

    const auto* gater = childWithAttribute (doc, "FxGaters", "slot", 2);
    ASSERT_NE (gater, nullptr);
    EXPECT_EQ (gater->getStringAttribute ("pat"), gaterText);

    const auto* eq = childWithAttribute (doc, "FxEqBands", "slot", 4);
    ASSERT_NE (eq, nullptr);
    const auto bands = eq->getStringAttribute ("bands");
    EXPECT_EQ (bands.upToFirstOccurrenceOf ("|", false, false), "3");
    juce::StringArray entries;
    // Six entries separated by semicolons follow the bar. The third, "2,1,0.5,0.75,0.5", differs
    // from its neighbours in its second and fourth fields, which are the ones checked below.
    entries.addTokens (bands.fromFirstOccurrenceOf ("|", false, false), ";", {});
    ASSERT_EQ (entries.size(), 6);
    juce::StringArray third;
    third.addTokens (entries[2], ",", {});
    ASSERT_EQ (third.size(), 5);
    EXPECT_EQ (third[1], "1");
    EXPECT_FLOAT_EQ (third[3].getFloatValue(), 0.75f);
}
} // namespace

using StateModelsHostTest = HostTest;

TEST_F (StateModelsHostTest, ModelSectionsSurviveAHostSaveAndRestore)
{
    session.restoreState (hostStateFor (modelDocument()));
    const auto first = pluginChunkOf (session.saveState());
    ASSERT_GT (first.getSize(), 9u);
    {
        auto doc = documentOf (first);
        ASSERT_NE (doc, nullptr);
        expectModelSections (*doc);
    }

    varnhost::Session fresh;
    ASSERT_TRUE (fresh.load (bundle()).isEmpty());
    // Passes on the whole saved state, as a host would, so hostStateFor is not needed here.
    fresh.restoreState (session.saveState());
    const auto second = pluginChunkOf (fresh.saveState());
    EXPECT_EQ (second, first);

    // Playing does not change what the restored instance saves.
    ASSERT_TRUE (fresh.prepare (48000.0, 256));
    fresh.render (fresh.blockSize());
    EXPECT_EQ (pluginChunkOf (fresh.saveState()), first);
}

TEST_F (StateModelsHostTest, RestoringTheDefaultStateClearsTheModels)
{
    const auto initial = pluginChunkOf (session.saveState());
    session.restoreState (hostStateFor (modelDocument()));
    // Shows that the models did change the chunk; without this, the final comparison would also
    // pass if the first restore had done nothing.
    ASSERT_NE (pluginChunkOf (session.saveState()), initial);

    varnhost::Session other;
    ASSERT_TRUE (other.load (bundle()).isEmpty());
    // The default state comes from a separate, untouched instance, so nothing left over in this
    // session can leak into it.
    session.restoreState (other.saveState());
    EXPECT_EQ (pluginChunkOf (session.saveState()), initial);
}
