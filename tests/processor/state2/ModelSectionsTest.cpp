/*
 * Checks that the model data of a sound survives saving, restoring and resetting. fillSound puts
 * recognisable data into a processor and fillOtherSound puts different data mostly into other
 * places, so that both lost and leftover data become visible. The tests then look at the saved
 * document, restore it into other instances, load hand-built documents with faulty entries, and
 * reset to the init sound. Some also read the gater steps from the FX unit's feed, because the
 * model and the unit are updated separately and either could be stale.
 */
#include "../../state/RawStateChunk.h"
#include "../state/StateTestUtil.h"
#include "processor/ModelFiles.h"

#include <cmath>

// The model sections of the state document against the processor's own model data: rows,
// curves, spectra, voicing, impulse responses and the FX slots' unit models.
using namespace statetest;

namespace
{
// The slots differ from each other so that a model written to the wrong slot is noticed.
// storedEqSlot holds EQ bands without being given the EQ type.
constexpr int gaterSlot = 2, resonatorSlot = 3, dynamicsSlot = 4, eqSlot = 5, storedEqSlot = 6, irSlot = 7;

// Has the property names that setModAssignmentsFromVar takes. The destination goes in as its text
// id, not as its index.
juce::var row (int source, int destination, double depth, bool bipolar, bool mute)
{
    auto item = juce::var (new juce::DynamicObject());
    auto* o = item.getDynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", juce::String (palix::modDestinationId (destination)));
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", bipolar);
    o->setProperty ("mute", mute);
    return item;
}

juce::var rows (std::initializer_list<juce::var> items)
{
    juce::Array<juce::var> list;
    for (const auto& item : items)
        list.add (item);
    return list;
}

palix::GaterPattern gaterPattern (int steps, uint8_t level)
{
    auto pattern = palix::GaterPattern::fromPreset (3);
    // The pattern is edited below and no longer equals preset 3, so it must not claim to be a
    // preset.
    pattern.preset = -1;
    pattern.steps = steps;
    pattern.levels[1] = level;
    return pattern;
}

palix::EqBands eqBands (int selected, float gain)
{
    auto bands = palix::EqBands::defaults();
    bands.selected = selected;
    // The edit is made on band 4 whatever band is selected. With selected 4 the edited band is the
    // live one; with 0 it is just stored.
    bands.bands[4].on = true;
    bands.bands[4].gain = gain;
    return bands;
}

palix::ResonatorModel resonatorModel (int count)
{
    palix::ResonatorModel model;
    model.count = count;
    // Note 1 is present in both sizes the tests use, 2 and 3.
    model.notes[1].fine = 20;
    model.cleanUp();
    return model;
}

palix::DynCurve dynCurve (int preset)
{
    auto curve = palix::DynCurve::fromPreset (preset);
    // The points stay those of the preset, but the curve is marked as a custom one.
    curve.preset = -1;
    return curve;
}

// The sound a save is taken of.
void fillSound (PALIXAudioProcessor& p)
{
    // The types decide what a save contains: resonator and dynamics models are written only for
    // types 25 and 24, and type 11 makes the EQ slot's selected band follow the slot's parameters.
    p.setParameterPlain ("fx." + juce::String (resonatorSlot) + ".type", 25.0f);
    p.setParameterPlain ("fx." + juce::String (dynamicsSlot) + ".type", 24.0f);
    p.setParameterPlain ("fx." + juce::String (eqSlot) + ".type", 11.0f);

    // A failed ASSERT returns from this helper and not from the calling test, which then goes on
    // with a partly filled sound.
    ASSERT_TRUE (p.setModAssignmentsFromVar (rows ({ row (3, 0, 0.5, true, false), row (7, 1, -0.25, false, true) })));
    // Points are flat triples of x, y and bend: nine numbers make three points. The middle bend of
    // 0.3 checks that bends are kept too.
    p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 0.25f, 0.8f, 0.3f, 1.0f, 0.2f, 0.0f }, true);
    p.setModCurvePoints (5, { 0.0f, 0.1f, 0.0f, 1.0f, 0.9f, -0.5f }, true);
    ASSERT_TRUE (p.setOperatorSpectrum (1, { 1.0f, 0.25f, 0.125f }, { 0.0f, 0.5f, 0.0f }, true));
    p.setVoicingValue (3, 2, 0.25f);

    p.setFxGaterPattern (gaterSlot, gaterPattern (12, 40));
    p.setFxResonatorModel (resonatorSlot, resonatorModel (3), false);
    p.setFxDynCurve (dynamicsSlot, dynCurve (2));
    p.setFxEqBands (eqSlot, eqBands (4, 0.8f));
    p.setFxEqBands (storedEqSlot, eqBands (0, 0.3f));
    // The file does not exist on purpose. The path has to be kept and saved even though nothing
    // can be loaded from it.
    p.setFxIr (irSlot, "/nonexistent-varn-test/rooms/hall.wav", "rooms/hall.wav");
}

// Other model data in other places, which a restore must not leave behind.
void fillOtherSound (PALIXAudioProcessor& p)
{
    // Three rows against the two in fillSound, so a restore that appended or overwrote row by row
    // would leave a wrong count.
    ASSERT_TRUE (p.setModAssignmentsFromVar (rows ({ row (1, 2, 0.9, false, false), row (2, 3, 0.1, true, false),
                                                      row (4, 0, 0.2, false, false) })));
    p.setModCurvePoints (2, { 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f }, true);
    p.setModCurvePoints (6, { 0.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f }, true);
    ASSERT_TRUE (p.setOperatorSpectrum (3, { 0.5f, 0.5f }, { 0.25f, 0.0f }, true));
    p.setVoicingValue (10, 0, -0.5f);

    p.setFxGaterPattern (12, gaterPattern (5, 90));
    p.setFxResonatorModel (resonatorSlot + 10, resonatorModel (2), false);
    // This uses the same slot as fillSound with another curve, and so tests overwriting. The
    // gater, resonator, EQ and IR entries sit in slots that fillSound leaves empty, and so test
    // clearing.
    p.setFxDynCurve (dynamicsSlot, dynCurve (4));
    p.setFxEqBands (20, eqBands (2, 0.1f));
    p.setFxIr (21, "/nonexistent-varn-test/plate.wav", {});
}

bool restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk, bool isPatch = false)
{
    return p.restoreState (chunk.getData(), (int) chunk.getSize(), isPatch);
}

// A section that is missing and one that is empty both give an empty list. An element without a
// slot shows as -1.
std::vector<int> slotsOf (const juce::XmlElement& doc, const char* section)
{
    std::vector<int> slots;
    if (const auto* e = doc.getChildByName (section))
        for (const auto* c : e->getChildIterator())
            slots.push_back (c->getIntAttribute ("slot", -1));
    return slots;
}

std::vector<palix::CurvePoint> curvePoints (const PALIXAudioProcessor& p, int curve)
{
    palix::CurvePoint points[palix::ModCurve::kMaxPoints];
    const int n = p.getModCurvePoints (curve, points);
    // Copies just the n points that were filled in; the rest of the buffer is uninitialised or
    // default data.
    return { points, points + n };
}

void expectCurve (const PALIXAudioProcessor& p, int curve, const std::vector<palix::CurvePoint>& expected)
{
    const auto actual = curvePoints (p, curve);
    // Must stop here on a mismatch, because the loop indexes both lists by the expected size.
    ASSERT_EQ (actual.size(), expected.size()) << "curve " << curve;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ (actual[i].x, expected[i].x) << "curve " << curve << " point " << i;
        EXPECT_FLOAT_EQ (actual[i].y, expected[i].y) << "curve " << curve << " point " << i;
        EXPECT_FLOAT_EQ (actual[i].curve, expected[i].curve) << "curve " << curve << " point " << i;
    }
}

// The default of curves 0 to 3; straightRise is the default of curves 4 to 6.
const std::vector<palix::CurvePoint> riseAndFall { { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
const std::vector<palix::CurvePoint> straightRise { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };

void expectDefaultFxModels (const PALIXAudioProcessor& p)
{
    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        SCOPED_TRACE ("slot " + std::to_string (slot));
        EXPECT_EQ (p.getFxGaterPattern (slot), palix::GaterPattern::fromPreset (0));
        EXPECT_TRUE (p.getFxResonatorModel (slot).equals (palix::ResonatorModel {}));
        EXPECT_EQ (p.getFxDynCurve (slot), palix::DynCurve::fromPreset (0));
        EXPECT_TRUE (p.getFxEqBands (slot).equals (palix::EqBands::defaults()));
        EXPECT_TRUE (p.getFxIrPath (slot).path.isEmpty());
    }
}
} // namespace

TEST (StateModelSections, SaveCarriesTheModelData)
{
    PALIXAudioProcessor p;
    fillSound (p);
    // Saved as a patch, since the model sections do not depend on session data.
    const auto doc = parse (save (p, false));
    ASSERT_NE (doc, nullptr);

    const auto* assignments = doc->getChildByName ("ModAssignments");
    ASSERT_NE (assignments, nullptr);
    ASSERT_EQ (assignments->getNumChildElements(), 2);
    const auto* second = assignments->getChildElement (1);
    EXPECT_EQ (second->getIntAttribute ("modIdx"), 7);
    EXPECT_EQ (second->getStringAttribute ("target"), juce::String (palix::modDestinationId (1)));
    EXPECT_DOUBLE_EQ (second->getDoubleAttribute ("depth"), -0.25);
    // bipolar is written as 0 when it is off, while mute is left out altogether when it is off, as
    // the first row shows below.
    EXPECT_EQ (second->getStringAttribute ("bipolar"), "0");
    EXPECT_EQ (second->getStringAttribute ("mute"), "1");
    EXPECT_FALSE (assignments->getChildElement (0)->hasAttribute ("mute"));

    EXPECT_EQ (doc->getChildByName ("ModCurves")->getChildElement (0)->getStringAttribute ("points"),
               "0,0,0 0.25,0.8,0.3 1,0.2,0");
    // Child 5 is curve 5 although curves 1 to 4 were not touched, so unchanged curves are written
    // too and the position matches the index.
    EXPECT_EQ (doc->getChildByName ("ModCurves")->getChildElement (5)->getStringAttribute ("points"),
               "0,0.1,0 1,0.9,-0.5");

    // Voice slot 3, lane 2 is cell 14 of the voice-major grid.
    const auto* voicing = doc->getChildByName ("Voicing");
    ASSERT_NE (voicing, nullptr);
    juce::StringArray grid;
    grid.addTokens (voicing->getStringAttribute ("grid"), " ", {});
    ASSERT_EQ (grid.size(), 64);
    // Four lanes for each voice: 3 * 4 + 2 = 14. The value 0.25 is written in thousandths.
    EXPECT_EQ (grid[14], "250");

    EXPECT_EQ (slotsOf (*doc, "FxGaters"), std::vector<int> { gaterSlot });
    EXPECT_EQ (slotsOf (*doc, "FxResonators"), std::vector<int> { resonatorSlot });
    EXPECT_EQ (slotsOf (*doc, "FxDynCurves"), std::vector<int> { dynamicsSlot });
    // Both EQ slots appear, in slot order, although the second is not of the EQ type.
    EXPECT_EQ (slotsOf (*doc, "FxEqBands"), (std::vector<int> { eqSlot, storedEqSlot }));
    EXPECT_EQ (doc->getChildByName ("FxGaters")->getChildElement (0)->getStringAttribute ("pat"),
               gaterPattern (12, 40).toText());

    const auto* irs = doc->getChildByName ("FxIrs");
    ASSERT_EQ (irs->getNumChildElements(), 1);
    EXPECT_EQ (irs->getChildElement (0)->getIntAttribute ("slot"), irSlot);
    EXPECT_EQ (irs->getChildElement (0)->getStringAttribute ("path"), "/nonexistent-varn-test/rooms/hall.wav");
    // Outside the IRs folder, so the stored relative path is written.
    EXPECT_EQ (irs->getChildElement (0)->getStringAttribute ("rel"), "rooms/hall.wav");
}

TEST (StateModelSections, EqSlotIsSavedWithItsLiveBand)
{
    // The selected band of an EQ slot follows the slot's p0..p2; a stored set on another
    // type of slot is written as stored.
    PALIXAudioProcessor p;
    fillSound (p);
    // Band 4 is the selected one in eqSlot, so this p1 replaces its gain of 0.8 in the save. The
    // same change in storedEqSlot must leave its 0.3 alone.
    p.setParameterPlain ("fx." + juce::String (eqSlot) + ".p1", 0.125f);
    p.setParameterPlain ("fx." + juce::String (storedEqSlot) + ".p1", 0.125f);

    const auto doc = parse (save (p, false));
    ASSERT_NE (doc, nullptr);
    const auto* eq = doc->getChildByName ("FxEqBands");
    ASSERT_NE (eq, nullptr);
    ASSERT_EQ (eq->getNumChildElements(), 2);

    const auto live = palix::EqBands::fromText (eq->getChildElement (0)->getStringAttribute ("bands"));
    EXPECT_NEAR (live.bands[4].gain, 0.125f, 1e-6f);
    const auto stored = palix::EqBands::fromText (eq->getChildElement (1)->getStringAttribute ("bands"));
    // Compares the whole set, so the selected band and the bands that were not edited must be
    // unchanged as well.
    EXPECT_TRUE (stored.equals (eqBands (0, 0.3f)));
}

TEST (StateModelSections, RestoreIntoAnotherInstanceSavesTheSameChunk)
{
    PALIXAudioProcessor p;
    fillSound (p);

    // Runs four combinations: host and patch document, each into a fresh instance and into one
    // that already holds other data.
    for (bool withSession : { true, false })
    {
        SCOPED_TRACE (withSession ? "host document" : "patch document");
        const auto first = save (p, withSession);

        for (bool heldOtherData : { false, true })
        {
            SCOPED_TRACE (heldOtherData ? "instance with other model data" : "fresh instance");
            PALIXAudioProcessor q;
            if (heldOtherData)
                fillOtherSound (q);

            // A chunk saved without a session is loaded as a patch, and one with a session as a
            // host state.
            ASSERT_TRUE (restore (q, first, ! withSession));
            EXPECT_EQ (save (q, withSession), first);

            // Nothing of the other sound is left in the places the document leaves empty.
            EXPECT_EQ (q.getFxGaterPattern (12), palix::GaterPattern::fromPreset (0));
            EXPECT_TRUE (q.getFxResonatorModel (resonatorSlot + 10).equals (palix::ResonatorModel {}));
            EXPECT_TRUE (q.getFxEqBands (20).equals (palix::EqBands::defaults()));
            EXPECT_TRUE (q.getFxIrPath (21).path.isEmpty());
            // Two rows, not five: the document replaces the rows the instance had.
            EXPECT_EQ (q.modAssignmentsToVar().size(), 2);
            expectCurve (q, 0, { { 0.0f, 0.0f, 0.0f }, { 0.25f, 0.8f, 0.3f }, { 1.0f, 0.2f, 0.0f } });
            // p never set these two values, so they stand for the defaults. Without a reset q
            // would still hold -0.5 here and 0.5 in the spectrum below.
            EXPECT_FLOAT_EQ (q.getVoicingValue (10, 0), p.getVoicingValue (10, 0));
            EXPECT_FLOAT_EQ (q.getOperatorSpectrum (3).amps[0], p.getOperatorSpectrum (3).amps[0]);

            // The restored models reached the FX units too.
            PALIXAudioProcessor::GaterSteps steps;
            uint32_t gaterVersion = 0;
            // The feeds belong to units, not slots, so fxSlotOrder has to translate the slot
            // first.
            ASSERT_TRUE (q.getFxUnitFeeds (q.fxSlotOrder[gaterSlot].load()).gater.read (steps, gaterVersion));
            EXPECT_EQ (steps.steps, 12);
            EXPECT_EQ (steps.levels[1], 40);
        }
    }
}

TEST (StateModelSections, DocumentRulesForModelSections)
{
    PALIXAudioProcessor p;
    // Filled beforehand so that the default values checked at the end must come from the restore
    // and not from a fresh processor.
    fillSound (p);

    juce::XmlElement root ("PALIXState");
    auto* assignments = root.createNewChildElement ("ModAssignments");
    auto addRow = [assignments] (const juce::String& target, int source, double depth)
    {
        auto* a = assignments->createNewChildElement ("A");
        // A negative source leaves the attribute out, which tests a row without modIdx; it is read
        // as source 0.
        if (source >= 0)
            a->setAttribute ("modIdx", source);
        a->setAttribute ("target", target);
        a->setAttribute ("depth", depth);
        a->setAttribute ("bipolar", "1");
    };
    const auto destination = juce::String (palix::modDestinationId (0));
    addRow ("no.such.parameter", 2, 0.5);    // not a modulation destination: dropped
    addRow (destination, 40, 0.5);           // no such source: dropped
    addRow (destination, -1, 40.0);          // source 0, depth limited to 16
    addRow (destination, 5, -0.5);

    auto* curves = root.createNewChildElement ("ModCurves");
    auto* source = curves->createNewChildElement ("Source");
    source->setAttribute ("idx", 3);
    source->setAttribute ("points", "0,0.5,0 0.5 1,0.25,0.1");   // "0.5" lacks y and bend
    // Index 9 lies beyond the seven curves and the element has no points; it must be ignored
    // without disturbing the others.
    curves->createNewChildElement ("Source")->setAttribute ("idx", 9);

    auto* gaters = root.createNewChildElement ("FxGaters");
    auto* g = gaters->createNewChildElement ("G");
    g->setAttribute ("slot", 1);
    // Four steps with one level each. The 150 is above the limit and comes back as 100.
    g->setAttribute ("pat", "4|-1|150 0 50 100");
    auto* outside = gaters->createNewChildElement ("G");
    // Slot 30 has no counterpart in the processor. The loop below would notice if the pattern
    // landed in another slot instead, since just slot 1 may differ from the default.
    outside->setAttribute ("slot", 30);
    outside->setAttribute ("pat", "4|-1|10 10 10 10");

    auto* irs = root.createNewChildElement ("FxIrs");
    auto* ir = irs->createNewChildElement ("IR");
    ir->setAttribute ("slot", 31);
    ir->setAttribute ("path", "/nonexistent-varn-test/x.wav");

    // A relative path without an absolute one must not lead out of the IRs folder.
    auto* escaping = irs->createNewChildElement ("IR");
    escaping->setAttribute ("slot", 8);
    escaping->setAttribute ("rel", "../../outside-varn-test.wav");

    juce::MemoryBlock chunk;
    palix::writeStateChunk (root, chunk);
    // Must succeed: bad entries are dropped or limited one by one and do not reject the document.
    ASSERT_TRUE (restore (p, chunk, true));

    const auto kept = p.getFxIrPath (8).path;
    // Both outcomes are allowed, no path at all or one inside the folder; the test just rules out
    // a path that leads elsewhere.
    EXPECT_TRUE (kept.isEmpty() || juce::File (kept).isAChildOf (palix::irFolder())) << kept;

    const auto restored = p.modAssignmentsToVar();
    const auto* restoredRows = restored.getArray();
    ASSERT_NE (restoredRows, nullptr);
    // Two of four rows remain, and they close up, so the row with source 5 is now at index 1.
    ASSERT_EQ (restoredRows->size(), 2);
    EXPECT_EQ ((int) (*restoredRows)[0]["modIdx"], 0);
    EXPECT_DOUBLE_EQ ((double) (*restoredRows)[0]["depth"], 16.0);
    EXPECT_EQ ((int) (*restoredRows)[1]["modIdx"], 5);

    // The incomplete middle token is skipped on its own; the points before and after it are kept.
    expectCurve (p, 3, { { 0.0f, 0.5f, 0.0f }, { 1.0f, 0.25f, 0.1f } });
    // The ModCurves section is present but does not mention these curves. They still return to
    // their defaults, among them curves 0 and 5, which fillSound had changed.
    for (int c : { 0, 1, 2 })
        expectCurve (p, c, riseAndFall);
    for (int c : { 4, 5, 6 })
        expectCurve (p, c, straightRise);

    const auto gater = p.getFxGaterPattern (1);
    EXPECT_EQ (gater.steps, 4);
    EXPECT_EQ (gater.levels[0], 100);
    EXPECT_EQ (gater.levels[2], 50);

    // Sections the document lacks are back at their defaults.
    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        // Slot 1 is the one the document gives a pattern. Slot 8 is left out of the IR check below
        // because its outcome was tested above.
        if (slot != 1)
        {
            EXPECT_EQ (p.getFxGaterPattern (slot), palix::GaterPattern::fromPreset (0)) << slot;
        }
        EXPECT_TRUE (p.getFxEqBands (slot).equals (palix::EqBands::defaults())) << slot;
        EXPECT_TRUE (p.getFxResonatorModel (slot).equals (palix::ResonatorModel {})) << slot;
        EXPECT_EQ (p.getFxDynCurve (slot), palix::DynCurve::fromPreset (0)) << slot;
        if (slot != 8)
        {
            EXPECT_TRUE (p.getFxIrPath (slot).path.isEmpty()) << slot;
        }
    }
    float voicing[palix::voicingTableSize], defaults[palix::voicingTableSize];
    // The document has no Voicing section, so the cell set by fillSound must be back at its
    // default.
    p.getVoicingTable (voicing);
    palix::makeDefaultVoicingTable (defaults);
    EXPECT_TRUE (palix::voicingTablesEqual (voicing, defaults));
}

TEST (StateModelSections, BareParameterTreeResetsTheModels)
{
    PALIXAudioProcessor p;
    fillSound (p);

    // A bare tree has no place for model sections, so it counts as a document in which all of them
    // are missing.
    juce::XmlElement bare ("PALIX");
    juce::MemoryBlock chunk;
    palix::writeStateChunk (bare, chunk);
    ASSERT_TRUE (restore (p, chunk, true));

    expectDefaultFxModels (p);
    EXPECT_EQ (p.modAssignmentsToVar().size(), 0);
    expectCurve (p, 0, riseAndFall);
    expectCurve (p, 5, straightRise);
}

TEST (StateModelSections, RejectedChunksReportFalseAndChangeNothing)
{
    PALIXAudioProcessor p;
    fillSound (p);
    const auto before = save (p);

    // The raw helper is needed because an XmlElement written through writeStateChunk would give
    // well-formed text.
    const auto badUtf8 = varn::test::rawStateChunk ("<PALIXState a=\"\xc0\"/>");
    juce::MemoryBlock foreign;
    palix::writeStateChunk (juce::XmlElement ("SomethingElse"), foreign);

    // Sizes are given explicitly: 4 bytes are too few for magic and length, which take 8, and the
    // 21 bytes are 13 of text and 8 of filler, long enough to reach the magic check.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "too short", juce::MemoryBlock ("VC2!", 4) },
        { "no magic", juce::MemoryBlock ("<PALIXState/>........", 21) },
        { "not UTF-8", badUtf8 },
        { "foreign root", foreign },
    };

    // The same processor goes through all cases, so damage done by one of them would also show in
    // the next.
    for (const auto& [name, chunk] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (restore (p, chunk));
        EXPECT_FALSE (p.getLastStateRejection().isEmpty());
        EXPECT_EQ (save (p), before);
    }

    // A valid chunk is still accepted after the rejections.
    EXPECT_TRUE (restore (p, before));
    EXPECT_EQ (save (p), before);
}

TEST (StateModelSections, ResetToInitRestoresTheModelDefaults)
{
    PALIXAudioProcessor p;
    fillSound (p);
    // Both sounds are applied, one over the other, so that more curves, slots and operators differ
    // from the defaults before the reset.
    fillOtherSound (p);

    // Operator media and the arpeggiator pattern go back to their neutral values too.
    ASSERT_TRUE (p.setOperatorSpectrum (0, { 1.0f }, { 0.0f }, true));
    auto table = std::make_shared<varn::wttab::WtUser>();
    table->name = "USER";
    table->frameCount = 1;
    // assign sets the size to one frame of 512 samples, so it has to come before the single sample
    // is written.
    table->frames.assign (512, 0.0f);
    table->frames[1] = 1.0f;
    p.setOperatorWavetable (2, table);
    palix::arp::Pattern pattern;
    pattern.stepCount = 2;
    pattern.noteCount = 1;
    p.setArpPattern (pattern, "UP");
    // Makes sure that the table was taken; otherwise the null check after the reset would prove
    // nothing.
    ASSERT_NE (p.getOperatorWavetable (2), nullptr);

    p.resetToInit();

    const auto a = p.getOperatorSpectrum (0);
    EXPECT_EQ (a.numPartials, 256) << "operator A is a saw again";
    // The amplitude of a saw's partial n is 1/n, so the second partial, at index 1, has 0.5.
    EXPECT_NEAR (a.amps[1], 0.5f, 1.0e-6f);
    // The other three operators start as sines: the first partial alone. Operators 1 and 3 were
    // changed above, so they test the reset itself.
    for (int op = 1; op < 4; ++op)
    {
        const auto sine = p.getOperatorSpectrum (op);
        EXPECT_FLOAT_EQ (sine.amps[0], 1.0f) << op;
        EXPECT_EQ (sine.amps[1], 0.0f) << op;
    }
    for (int op = 0; op < 4; ++op)
    {
        EXPECT_EQ (p.getOperatorWavetable (op), nullptr) << op;
        EXPECT_EQ (p.getOperatorSample (op), nullptr) << op;
    }
    EXPECT_EQ (p.getArpPattern().stepCount, 0);
    EXPECT_TRUE (p.getArpPatternName().isEmpty());

    EXPECT_EQ (p.modAssignmentsToVar().size(), 0);
    for (int c = 0; c < 4; ++c)
        expectCurve (p, c, riseAndFall);
    for (int c = 4; c < 7; ++c)
        expectCurve (p, c, straightRise);
    expectDefaultFxModels (p);

    float voicing[palix::voicingTableSize], defaults[palix::voicingTableSize];
    p.getVoicingTable (voicing);
    palix::makeDefaultVoicingTable (defaults);
    EXPECT_TRUE (palix::voicingTablesEqual (voicing, defaults));

    // The defaults reached the units as well.
    const auto preset0 = palix::GaterPattern::fromPreset (0);
    PALIXAudioProcessor::GaterSteps steps;
    uint32_t gaterVersion = 0;
    // The reset has to pass its defaults on to the unit; otherwise the unit would keep playing the
    // 12 steps of fillSound.
    ASSERT_TRUE (p.getFxUnitFeeds (p.fxSlotOrder[gaterSlot].load()).gater.read (steps, gaterVersion));
    EXPECT_EQ (steps.steps, preset0.steps);
    EXPECT_EQ (steps.levels, preset0.levels);

    // A save of the init sound carries none of the optional model sections.
    const auto doc = parse (save (p, false));
    ASSERT_NE (doc, nullptr);
    for (const char* section : { "Voicing", "FxGaters", "FxResonators", "FxDynCurves", "FxEqBands" })
        EXPECT_EQ (doc->getChildByName (section), nullptr) << section;
    // These two elements are written even when there is nothing to store, so they are checked for
    // having no children rather than for being absent.
    EXPECT_EQ (doc->getChildByName ("FxIrs")->getNumChildElements(), 0);
    EXPECT_EQ (doc->getChildByName ("ModAssignments")->getNumChildElements(), 0);
}
