/*
 * Compares state documents after they have passed through the component state a host saves and
 * restores. Each test takes the plug-in's chunk out of a saved state and either parses it to
 * inspect names and values or compares it byte for byte with another chunk. Hand-built chunks go
 * the other way: they are wrapped as a host state before being restored. Parameter edits need a
 * rendered block before the save, or the chunk would not yet hold them.
 */
#include "HostFixture.h"
#include "HostStateChunk.h"
#include "../params/ExpectedInventory.h"
#include "../state/RawStateChunk.h"

#include <vector>

// The state document as a host sees it, through the VST3 component state.
namespace
{
using namespace hoststate;
using hostparams::parameterById;

// Keeps document order, so comparing the result with a list checks the order as well as the names.
std::vector<juce::String> attributeNames (const juce::XmlElement& e)
{
    std::vector<juce::String> names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.push_back (e.getAttributeName (i));
    return names;
}

std::vector<juce::String> childNames (const juce::XmlElement& e)
{
    std::vector<juce::String> names;
    for (auto* c : e.getChildIterator())
        names.push_back (c->getTagName());
    return names;
}

// Returns the value of the first child of PALIX with this id. A missing section or id gives NaN,
// which fails both EXPECT_NEAR and EXPECT_DOUBLE_EQ, so an absent parameter cannot pass as zero.
double paramValue (const juce::XmlElement& doc, const juce::String& id)
{
    if (auto* params = doc.getChildByName ("PALIX"))
        for (auto* c : params->getChildIterator())
            if (c->getStringAttribute ("id") == id)
                return c->getDoubleAttribute ("value");
    return std::nan ("");
}

} // namespace

using StateHostTest = HostTest;

TEST_F (StateHostTest, DefaultSaveIsAHostDocument)
{
    const auto chunk = pluginChunkOf (session.saveState());
    // Nine bytes are the framing alone: four for the tag, four for the length and one for the
    // closing 0. Anything larger holds some XML text.
    ASSERT_GT (chunk.getSize(), 9u);
    auto doc = documentOf (chunk);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "PALIXState");

    // Vector equality makes this an exact list: an added, dropped or reordered attribute fails the
    // test.
    const std::vector<juce::String> attributes { "schema", "phaseRndV", "modLoopV", "fxLaneV", "fxTremTiltV",
                                                 "fxExcDriveV", "fxDistPhaseV", "fxUtilV", "fxMbandV", "fxDegradeV",
                                                 "fxGaterV", "fxEqV", "fxShimV", "fxTrigV", "fxDynTrV", "fxStutV",
                                                 "fxIrV", "fxResV", "fltKeyV", "fltPanV", "editorW", "editorH",
                                                 "specMode", "tipDelay", "ezMode", "ezAlg", "patchName", "dirty" };
    EXPECT_EQ (attributeNames (*doc), attributes);

    const std::vector<juce::String> children { "PALIX", "Harmonics", "ModCurves", "ModAssignments",
                                               "FxIrs", "OpSamples", "OpWavetables", "MidiMap" };
    EXPECT_EQ (childNames (*doc), children);
    EXPECT_EQ ((size_t) doc->getChildByName ("PALIX")->getNumChildElements(), expected::build().params.size());
}

TEST_F (StateHostTest, OlderDocumentIsMigratedOnRestore)
{
    // The root carries no version attributes such as fxResV, and only four parameters are given;
    // this is what makes the document an old one.
    juce::XmlElement root ("PALIXState");
    auto* params = root.createNewChildElement ("PALIX");
    auto add = [params] (const char* id, double v)
    {
        auto* e = params->createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", v);
    };
    add ("fx.0.type", 14);   // LIMITER
    add ("fx.0.p0", 0.2);
    add ("fx.0.p1", 0.7);
    add ("fx.1.type", 13);   // FREQSHIFT
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);

    session.restoreState (hostStateFor (chunk));
    auto doc = documentOf (pluginChunkOf (session.saveState()));
    ASSERT_NE (doc, nullptr);

    // Type 14 comes back as 7 with its controls rearranged: the 0.7 stored in p1 is now in p3, and
    // p0 reads 0.6 where 0.2 was stored. Slot 1 goes from type 13 to 20 and gets p4 at 1.
    EXPECT_DOUBLE_EQ (paramValue (*doc, "fx.0.type"), 7.0);
    const double expected[] = { 0.6, 1.0, 0.0, 0.7, 0.0, 0.5 };
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR (paramValue (*doc, "fx.0.p" + juce::String (k)), expected[k], 1e-6) << "p" << k;
    EXPECT_DOUBLE_EQ (paramValue (*doc, "fx.1.type"), 20.0);
    EXPECT_NEAR (paramValue (*doc, "fx.1.p4"), 1.0, 1e-6);
    // The saved document carries the current version number, although the restored one had none.
    EXPECT_EQ (doc->getIntAttribute ("fxResV"), 5);
}

TEST_F (StateHostTest, SaveRestoreIntoAFreshInstanceSavesTheSameChunk)
{
    auto& plugin = *session.instance();
    for (const auto& [id, normalised] : { std::pair { "out.B", 0.4f }, { "global.a4Hz", 0.75f }, { "fx.3.type", 0.12f } })
    {
        auto* p = parameterById (plugin, id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (normalised);
    }
    // A host edit reaches the processor with the next block it renders.
    ASSERT_TRUE (session.prepare (48000.0, 256));
    session.render (session.blockSize());

    const auto first = pluginChunkOf (session.saveState());
    ASSERT_GT (first.getSize(), 9u);
    // The edit must show in the first chunk; otherwise two default states would compare equal
    // below and prove nothing.
    EXPECT_NEAR (paramValue (*documentOf (first), "out.B"), 0.4, 1e-6);

    varnhost::Session fresh;
    ASSERT_TRUE (fresh.load (bundle()).isEmpty());
    fresh.restoreState (session.saveState());
    const auto second = pluginChunkOf (fresh.saveState());
    EXPECT_EQ (second, first);

    // And the restored instance saves the same again.
    fresh.restoreState (fresh.saveState());
    // A second pass through the same instance catches values that drift a little with each save
    // and restore.
    EXPECT_EQ (pluginChunkOf (fresh.saveState()), first);
}

TEST_F (StateHostTest, RejectedChunksLeaveTheStateAsItWas)
{
    auto* p = parameterById (*session.instance(), "out.C");
    ASSERT_NE (p, nullptr);
    // A value set by the test lets the comparison tell an untouched state from one that was reset
    // to defaults.
    p->setValueNotifyingHost (0.3f);
    ASSERT_TRUE (session.prepare (48000.0, 256));
    session.render (session.blockSize());
    const auto before = pluginChunkOf (session.saveState());

    juce::XmlElement foreign ("SomethingElse");
    juce::MemoryBlock foreignChunk;
    juce::AudioProcessor::copyXmlToBinary (foreign, foreignChunk);

    // The byte 0xC0 never occurs in valid UTF-8, so the root tag is right but the text is not.
    const auto badUtf8 = varn::test::rawStateChunk ("<PALIXState a=\"\xc0\"/>");

    // Three kinds of rejection: well-formed XML with a foreign root, the right root with bad text,
    // and a chunk with the right tag where "garb" stands in place of the length. The size 11
    // leaves out the literal's closing 0.
    for (const auto& chunk : { foreignChunk, badUtf8, juce::MemoryBlock ("VC2!garbage", 11) })
    {
        session.restoreState (hostStateFor (chunk));
        EXPECT_EQ (pluginChunkOf (session.saveState()), before);
    }
}
