/*
 * Checks how buildStateTree turns a sound model and an optional session into the XML state
 * document. Each test starts from a model equal to the init sound, changes a few fields, builds
 * the document and looks at which sections, elements and attributes appear. No chunk is written or
 * restored here, so a failure points at the building step alone. Section order and attribute order
 * are part of what is checked, since saves are compared byte for byte elsewhere.
 */
#include "StateTestUtil.h"

using namespace statetest;

namespace
{
using Model = PALIXAudioProcessor::StateSoundModel;

// A model that equals the init sound's, so that a section appears only where a test changes it.
std::unique_ptr<Model> neutralModel()
{
    auto m = std::make_unique<Model>();
    PALIXAudioProcessor p;
    p.gatherStateSoundModel (*m);
    return m;
}

// Without a session the document has no session sections. The parameter tree is an empty PALIX
// node, as these tests look at the sections around it.
std::unique_ptr<juce::XmlElement> documentOf (const Model& m, const PALIXAudioProcessor::StateSession* session = nullptr)
{
    return PALIXAudioProcessor::buildStateTree (m, session, {}, juce::ValueTree ("PALIX")).createXml();
}

// Returns a pointer into root, or null if the section is missing, so the document must outlive it.
const juce::XmlElement* section (const juce::XmlElement& root, const char* name)
{
    return root.getChildByName (name);
}
} // namespace

TEST (StateSections, EveryOptionalSectionInItsOrder)
{
    auto m = neutralModel();
    // The last flag mutes the row. It is set because the mute attribute is left out for rows that
    // are not muted, and the attribute list below expects it.
    m->rows.push_back ({ 3, 0, "out.A", 0.25f, true, true });
    m->macroNames.set (7, "LAST");
    m->arpSteps = "1 . 2";
    m->arpName = "UPS";
    m->voicing[5] = 0.1234f;
    m->irs[2] = { "/irs/hall.wav", "hall.wav" };
    m->gaters[3] = palix::GaterPattern::fromPreset (2);
    // Type 25 goes with the resonator model and type 24 with the dynamics curve; without the
    // matching type those two sections would be missing.
    m->fxTypes[4] = 25;
    m->resonators[4].count = 2;
    m->fxTypes[5] = 24;
    m->dynCurves[5] = palix::DynCurve::fromPreset (1);
    m->eqBands[6].selected = 3;
    m->samples[1].path = "/samples/x.wav";
    // One frame of 512 samples. A count that does not match the frames would leave the table out.
    m->wavetables[2] = { "TABLE", 1, std::vector<float> (512, 0.5f) };

    // Supplies the first and the last section in the order below, FxVisuals and MidiMap; the
    // sections between them come from the model and the parameter tree.
    PALIXAudioProcessor::StateSession session;
    session.fxVisualsOverrides[0] = 1;
    session.midiMap[7].param = "out.A";

    auto xml = documentOf (*m, &session);
    ASSERT_NE (xml, nullptr);
    const std::vector<juce::String> order { "FxVisuals", "PALIX", "Harmonics", "ModCurves", "ModAssignments",
                                            "MacroNames", "ArpPattern", "Voicing", "FxIrs", "FxGaters",
                                            "FxResonators", "FxDynCurves", "FxEqBands", "OpSamples",
                                            "OpWavetables", "MidiMap" };
    EXPECT_EQ (childNames (*xml), order);

    const auto* a = section (*xml, "ModAssignments")->getChildElement (0);
    EXPECT_EQ (attributeNames (*a), (std::vector<juce::String> { "modIdx", "target", "depth", "bipolar", "mute" }));
    EXPECT_EQ (section (*xml, "ArpPattern")->getStringAttribute ("steps"), "1 . 2");

    juce::StringArray grid;
    grid.addTokens (section (*xml, "Voicing")->getStringAttribute ("grid"), " ", "");
    // The grid holds all 64 cells even though one was changed. Cells are whole thousandths, so
    // 0.1234 is written as 123.
    ASSERT_EQ (grid.size(), 64);
    EXPECT_EQ (grid[5], "123");

    EXPECT_EQ (section (*xml, "FxGaters")->getChildElement (0)->getIntAttribute ("slot"), 3);
    EXPECT_EQ (section (*xml, "FxResonators")->getChildElement (0)->getIntAttribute ("slot"), 4);
    EXPECT_EQ (section (*xml, "FxDynCurves")->getChildElement (0)->getStringAttribute ("curve"),
               palix::DynCurve::fromPreset (1).toText());
    EXPECT_EQ (section (*xml, "FxEqBands")->getChildElement (0)->getIntAttribute ("slot"), 6);
    EXPECT_EQ (section (*xml, "OpSamples")->getChildElement (0)->getIntAttribute ("op"), 1);
    EXPECT_EQ (section (*xml, "OpWavetables")->getChildElement (0)->getIntAttribute ("nf"), 1);
}

TEST (StateSections, FxModelsAreWrittenOnlyForTheTypeThatUsesThem)
{
    auto m = neutralModel();
    // Edited resonator and dynamics models in slots of other types, an edited band set in a
    // slot that is no EQ.
    m->fxTypes[1] = 24;
    m->resonators[1].count = 3;
    m->fxTypes[2] = 25;
    m->dynCurves[2] = palix::DynCurve::fromPreset (2);
    m->fxTypes[3] = 1;
    m->eqBands[3].selected = 0;

    auto xml = documentOf (*m);
    EXPECT_EQ (section (*xml, "FxResonators"), nullptr);
    EXPECT_EQ (section (*xml, "FxDynCurves"), nullptr);
    ASSERT_NE (section (*xml, "FxEqBands"), nullptr);
    // EQ bands follow a different rule: an edited set is written whatever the slot's type.
    EXPECT_EQ (section (*xml, "FxEqBands")->getChildElement (0)->getIntAttribute ("slot"), 3);
}

TEST (StateSections, WavetablesNeedExactlyTheirFrames)
{
    struct Case { int numFrames; size_t samples; bool written; };
    // A frame is 512 samples, so 2 frames need exactly 1024. One sample too few and 512 too many
    // are both refused, and 0 frames with 0 samples match in number but hold no table.
    const Case cases[] = { { 2, 1024, true }, { 2, 1023, false }, { 0, 0, false }, { 1, 1024, false } };

    for (const auto& c : cases)
    {
        auto m = neutralModel();
        m->wavetables[0] = { "T", c.numFrames, std::vector<float> (c.samples, 0.0f) };
        auto xml = documentOf (*m);
        // The OpWavetables element itself is there in all four cases; what varies is whether it
        // has a child.
        EXPECT_EQ (section (*xml, "OpWavetables")->getNumChildElements(), c.written ? 1 : 0)
            << c.numFrames << " frames, " << c.samples << " samples";
    }
}

TEST (StateSections, WavetableFullScaleStaysWithinSixteenBitsSymmetrically)
{
    auto m = neutralModel();
    std::vector<float> samples (512, 0.0f);
    samples[0] = -1.0f;
    samples[1] = 1.0f;
    m->wavetables[3] = { "EDGE", 1, samples };

    auto xml = documentOf (*m);
    const auto* w = section (*xml, "OpWavetables")->getChildElement (0);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, w->getStringAttribute ("data")));
    // 512 samples of two bytes each. The data attribute is standard Base64, unlike the MemoryBlock
    // text used for the stored A/B snapshot.
    ASSERT_EQ (bytes.getDataSize(), 1024u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // Low byte first. Full scale is 32767 on both sides: -1.0 is stored as the bytes 01 80, which
    // combine to 32769 and become -32767 in sixteen bits. Scaling by 32768 would push +1.0 out of
    // range.
    EXPECT_EQ ((juce::int16) (b[0] | (b[1] << 8)), -32767);
    EXPECT_EQ ((juce::int16) (b[2] | (b[3] << 8)), 32767);
}

TEST (StateSections, SampleOutsideTheSamplesFolderWithoutRelativePath)
{
    auto m = neutralModel();
    m->samples[0].path = "/elsewhere/kick.wav";
    m->samples[0].size = 1234;
    auto xml = documentOf (*m);
    const auto* s = section (*xml, "OpSamples")->getChildElement (0);
    // There is no attribute for a relative path, because the file lies outside the folder and the
    // model stores none.
    EXPECT_EQ (attributeNames (*s), (std::vector<juce::String> { "op", "path", "size" }));
    EXPECT_EQ (s->getStringAttribute ("size"), "1234");
}

TEST (StateSections, MidiMapWritesExtrasOnlyAfterAPrimaryParameter)
{
    auto m = neutralModel();
    PALIXAudioProcessor::StateSession session;
    session.midiMap[1].extras[0] = "out.B";   // no primary: nothing
    session.midiMap[9].param = "out.A";
    // The gap in extras[0] and extras[1] is intended: unused places must not produce elements.
    session.midiMap[9].extras[2] = "out.C";

    auto xml = documentOf (*m, &session);
    const auto* map = section (*xml, "MidiMap");
    ASSERT_EQ (map->getNumChildElements(), 2);
    EXPECT_EQ (map->getChildElement (0)->getIntAttribute ("cc"), 9);
    EXPECT_FALSE (map->getChildElement (0)->hasAttribute ("fan"));
    // An extra becomes an element of its own after the primary one. Its fan is 1 although it sat
    // at extras[2], so fan is not the array index.
    EXPECT_EQ (map->getChildElement (1)->getStringAttribute ("param"), "out.C");
    EXPECT_EQ (map->getChildElement (1)->getIntAttribute ("fan"), 1);
}

TEST (StateSections, RouteNodesOnlyForACustomLayout)
{
    auto m = neutralModel();
    // An empty layout string stands for the standard routing and must leave no property behind.
    EXPECT_FALSE (PALIXAudioProcessor::buildStateTree (*m, nullptr, {}, juce::ValueTree ("PALIX")).hasProperty ("routeNodes"));

    const auto tree = PALIXAudioProcessor::buildStateTree (*m, nullptr, "0.1000,0.2000", juce::ValueTree ("PALIX"));
    EXPECT_EQ (tree["routeNodes"].toString(), "0.1000,0.2000");
    // After the twenty version attributes.
    EXPECT_EQ (tree.getPropertyName (20).toString(), "routeNodes");
}
