// What the host keeps must load again: a host document holds every section at its largest
// within the state reader's bounds, and a host save that would not fit them leaves out first the
// inactive A/B slot, then the embedded sample data, never the sound.
#include "../MediaFixtures.h"
#include "../state/StateTestUtil.h"
#include "state/XmlGuard.h"

using namespace statetest;

namespace
{
using Model = PALIXAudioProcessor::StateSoundModel;

int elementsOf (const juce::XmlElement& e, int depth, int& deepest)
{
    deepest = std::max (deepest, depth);
    int n = 1;
    for (auto* child : e.getChildIterator())
        n += elementsOf (*child, depth + 1, deepest);
    return n;
}

// Every section as full as the sound and the instance can make it.
TEST (HostStateBounds, AFullHostDocumentFitsTheReadersBounds)
{
    PALIXAudioProcessor p;
    auto m = std::make_unique<Model>();
    p.gatherStateSoundModel (*m);

    for (int i = 0; i < 256; ++i)
        m->rows.push_back ({ i % 32, 0, "out.A", 0.5f, true, true });
    for (int i = 0; i < 8; ++i)
        m->macroNames.set (i, "M" + juce::String (i));
    m->arpSteps = "1 . 2";
    m->arpName = "UP";
    m->voicing[0] = 0.5f;
    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        m->irs[(size_t) slot] = { "/irs/hall.wav", "hall.wav" };
        m->gaters[(size_t) slot] = palix::GaterPattern::fromPreset (2);
        m->fxTypes[(size_t) slot] = slot % 2 == 0 ? 25 : 24;   // a resonator or a dynamics model each
        m->resonators[(size_t) slot].count = 2;
        m->dynCurves[(size_t) slot] = palix::DynCurve::fromPreset (1);
        m->eqBands[(size_t) slot].selected = 3;
    }
    // An embedded sample of the size a minute of stereo at 96 kHz takes (its text only: the
    // bounds are about the document, not the audio).
    m->samples[0].embed = true;
    m->samples[0].rate = 96000.0;
    m->samples[0].flac = juce::String::repeatedString ("A", 20 << 20);
    for (int op = 0; op < 4; ++op)
    {
        m->samples[(size_t) op].path = "/samples/x.wav";
        m->wavetables[(size_t) op] = { "T", varn::wttab::kMaxUserFrames,
                                       std::vector<float> ((size_t) varn::wttab::kMaxUserFrames * 512, 0.5f) };
    }

    auto session = std::make_unique<PALIXAudioProcessor::StateSession>();
    for (auto& mode : session->fxVisualsOverrides)
        mode = 1;
    for (auto& entry : session->midiMap)
        entry = { "out.A", { "out.B", "out.C", "out.D" } };

    // The inactive A/B slot holds the same full sound (one attribute of the document, here of
    // more than 24 MiB, which the reader once dropped).
    juce::MemoryBlock patchDocument;
    palix::writeStateChunk (PALIXAudioProcessor::buildStateTree (*m, nullptr, {}, p.parameterTreeSnapshot()), patchDocument);
    session->attributes.abOtherFilled = true;
    session->attributes.abBlob = patchDocument;

    const auto tree = PALIXAudioProcessor::buildStateTree (*m, session.get(), {}, p.parameterTreeSnapshot());
    juce::MemoryBlock host;
    palix::writeStateChunk (tree, host);

    const palix::StateChunkLimits limits;
    EXPECT_EQ (palix::checkStateChunk (host.getData(), host.getSize(), limits), "");

    int depth = 0;
    const int elements = elementsOf (*tree.createXml(), 1, depth);
    EXPECT_LE (elements, limits.maxElements);
    EXPECT_LE (depth, limits.maxDepth);

    // Restored whole (the made-up sample text is the one damaged part), the slot included.
    PALIXAudioProcessor other;
    EXPECT_TRUE (other.restoreState (host.getData(), (int) host.getSize(), false));
    EXPECT_TRUE (other.getAbSlots().entries[1].filled);
}

class HostStateFallback : public mediatest::UserFolders
{
protected:
    HostStateFallback() : UserFolders ("varn-hostbounds-") {}
};

// The stated text length of a chunk, which the reader compares with its limit.
size_t textBytes (const juce::MemoryBlock& chunk) { return chunk.getSize() - 9; }

TEST_F (HostStateFallback, ASaveBeyondTheBoundsLeavesOutTheSlotThenTheEmbeddedData)
{
    const auto kick = samples.getChildFile ("kick.wav");
    ASSERT_TRUE (mediatest::writeRampWav (kick, 20000, 2, 44100.0, 0.5f, 200));

    PALIXAudioProcessor p;
    ASSERT_TRUE (p.loadOperatorSampleFile (1, kick).isEmpty());
    auto ref = p.getOperatorSampleRef (1);
    ref.embed = true;
    p.setOperatorSample (1, ref, p.getOperatorSample (1));
    p.setParameterPlain ("out.B", 0.3f);
    p.copyAbSlot (0, 1);   // B holds the same sound, embedded sample and all

    juce::MemoryBlock whole, withoutSlot, bare;
    p.writeState (whole, true);
    p.writeState (withoutSlot, true, { false, true });
    p.writeState (bare, true, { false, false });
    ASSERT_LT (textBytes (withoutSlot), textBytes (whole));
    ASSERT_LT (textBytes (bare), textBytes (withoutSlot));

    struct Case { const char* what; size_t limit; const juce::MemoryBlock& expected; };
    const Case cases[] = {
        { "whole at the limit", textBytes (whole), whole },
        { "one byte over", textBytes (whole) - 1, withoutSlot },
        { "without the slot, one byte over", textBytes (withoutSlot) - 1, bare },
        { "nothing fits", 1000, bare },
    };

    for (const auto& c : cases)
    {
        palix::StateChunkLimits limits;
        limits.maxBytes = c.limit;
        juce::MemoryBlock saved;
        p.writeHostState (saved, limits);
        EXPECT_EQ (saved, c.expected) << c.what;
    }

    // What is left out is only what the limit took: the sound, its sample reference and the
    // embed flag stay, and the sample plays again from its file.
    auto xml = parse (bare);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("abBlob"));
    const auto* entry = xml->getChildByName ("OpSamples")->getChildElement (0);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getStringAttribute ("path"), kick.getFullPathName());
    EXPECT_EQ (entry->getIntAttribute ("embed"), 1);
    EXPECT_FALSE (entry->hasAttribute ("flac"));

    PALIXAudioProcessor other;
    other.setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_EQ (other.getLastStateRejection(), "");
    EXPECT_NE (other.getOperatorSample (1), nullptr);
    EXPECT_TRUE (other.getOperatorSampleRef (1).embed);
    EXPECT_FLOAT_EQ (plain (other, "out.B"), 0.3f);

    // Within the bounds the host gets the whole document.
    juce::MemoryBlock host;
    p.getStateInformation (host);
    EXPECT_EQ (host, whole);
}
} // namespace
