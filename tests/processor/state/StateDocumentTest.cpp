/*
 * Saves processors in known states and checks the bytes and the XML that come out. The flag passed
 * to save picks the document: false writes the patch, which holds the sound alone, and true writes
 * the host document, which adds session attributes and the MIDI map. Most tests set values, save,
 * parse and then compare names and values, with lists compared in order, so moving a section or an
 * attribute in the writer breaks them. Optional parts are checked for absence as well as presence.
 */
#include "StateTestUtil.h"

using namespace statetest;

// A chunk is four fixed bytes, a four-byte little-endian text length, the XML text and a closing
// zero. That makes 9 bytes around the text: a chunk of 109 bytes carries a length field of 100.
TEST (StateDocument, ChunkLayout)
{
    PALIXAudioProcessor p;
    const auto chunk = save (p);
    // Stops here on a short chunk, because the sizes are unsigned and subtracting 9 below would
    // wrap to a huge length.
    ASSERT_GT (chunk.getSize(), 9u);

    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    // The length leaves out the closing zero, which was checked separately.
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), chunk.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (StateDocument, DefaultPatchDocumentCarriesTheSoundOnly)
{
    PALIXAudioProcessor p;
    auto xml = parse (save (p, false));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PALIXState");
    EXPECT_EQ (attributeNames (*xml), versionAttributes());
    EXPECT_EQ (xml->getIntAttribute ("fxResV"), 5);
    EXPECT_EQ (xml->getIntAttribute ("schema"), 1);

    const std::vector<juce::String> children { "PALIX", "Harmonics", "ModCurves", "ModAssignments",
                                               "FxIrs", "OpSamples", "OpWavetables" };
    // Vector equality covers order and count too, so an extra section fails as surely as a missing
    // one.
    EXPECT_EQ (childNames (*xml), children);
}

TEST (StateDocument, DefaultHostDocumentAddsTheSessionAttributesAndTheMidiMap)
{
    PALIXAudioProcessor p;
    auto xml = parse (save (p, true));
    ASSERT_NE (xml, nullptr);

    auto expected = versionAttributes();
    // These follow the version attributes in exactly this order in a new instance. Values still at
    // their defaults, such as the MIDI channel or the A/B slots, add no attribute.
    for (const char* name : { "editorW", "editorH", "specMode", "tipDelay", "ezMode", "ezAlg", "patchName", "dirty" })
        expected.push_back (name);
    EXPECT_EQ (attributeNames (*xml), expected);
    EXPECT_EQ (xml->getStringAttribute ("ezMode"), "adv");
    EXPECT_EQ (xml->getStringAttribute ("patchName"), "Init");
    EXPECT_EQ (xml->getStringAttribute ("dirty"), "0");

    const std::vector<juce::String> children { "PALIX", "Harmonics", "ModCurves", "ModAssignments",
                                               "FxIrs", "OpSamples", "OpWavetables", "MidiMap" };
    EXPECT_EQ (childNames (*xml), children);
}

TEST (StateDocument, SoundSectionsOfTheDefaultSound)
{
    PALIXAudioProcessor p;
    auto xml = parse (save (p, false));
    ASSERT_NE (xml, nullptr);

    // Every host parameter, with its plain value.
    const auto* params = xml->getChildByName ("PALIX");
    // A fatal check, since the pointer is dereferenced on the next line.
    ASSERT_NE (params, nullptr);
    EXPECT_EQ (params->getNumChildElements(), p.getParameters().size());
    EXPECT_DOUBLE_EQ (paramInDocument (*xml, "global.a4Hz"), 440.0);

    // Operator A plays a saw (partial n at 1/n), B..D sines.
    const auto* harmonics = xml->getChildByName ("Harmonics");
    ASSERT_NE (harmonics, nullptr);
    ASSERT_EQ (harmonics->getNumChildElements(), 4);
    for (int op = 0; op < 4; ++op)
    {
        const auto* e = harmonics->getChildElement (op);
        // The id equals the element's position, so the operators are written in the order A to D.
        EXPECT_EQ (e->getIntAttribute ("id"), op);
        juce::StringArray amps;
        amps.addTokens (e->getStringAttribute ("amps"), " ", "");
        // The count attribute has to agree with the list: one space-separated amplitude per
        // partial.
        EXPECT_EQ (amps.size(), e->getIntAttribute ("numPartials"));
        EXPECT_EQ (amps[0].getFloatValue(), 1.0f);
        if (op == 0)
        {
            // Partial 2 of the saw is 1/2; token 0 is partial 1, so token 1 is the one to read.
            EXPECT_NEAR (amps[1].getFloatValue(), 0.5f, 1e-5f);
        }
        EXPECT_FALSE (e->getStringAttribute ("amps").endsWithChar (' '));
    }

    const auto* curves = xml->getChildByName ("ModCurves");
    ASSERT_NE (curves, nullptr);
    ASSERT_EQ (curves->getNumChildElements(), 7);
    for (int idx = 0; idx < 7; ++idx)
    {
        const auto* e = curves->getChildElement (idx);
        EXPECT_EQ (e->getIntAttribute ("idx"), idx);
        // A new instance starts with the default curves: the MOD shapes rise to 1 at the
        // middle and fall back, the response curves are the straight rise.
        EXPECT_EQ (e->getStringAttribute ("points"), idx < 4 ? "0,0,0 0.5,1,0 1,0,0" : "0,0,0 1,1,0");
        EXPECT_FALSE (e->hasAttribute ("otherMode"));   // parked mode unset
    }
}

// Sets many session values away from their defaults and leaves specSpeed and randAmount untouched,
// so one document shows both sides of the rule.
TEST (StateDocument, SessionValuesAppearOnlyWhenTheyDifferFromTheirDefaults)
{
    PALIXAudioProcessor p;
    p.settingsCollapsed.store (5);
    p.setSpecFft (3);
    palix::PaneLayout pane { 2, 1, 1, true };
    p.setPaneLayout (pane);
    p.setMidiChannel (3);
    p.setMpeOn (true);
    p.setMpeRange (24);
    p.setFxVisualsMode (2);
    p.setFxVisualsSlotMode (4, 3);
    // The two terms share no bits, so the OR equals their sum: 1920 + 64 = 1984, the number
    // expected in randMask.
    p.randomCategoryMask.store (1920 | 64);
    p.setRandomFxCount (2);
    p.advancedFm.store (false);
    p.setModParkedMode (2, 1);

    auto xml = parse (save (p, true));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getIntAttribute ("settingsCollapsed"), 5);
    EXPECT_EQ (xml->getIntAttribute ("specFft"), 3);
    EXPECT_FALSE (xml->hasAttribute ("specSpeed"));
    EXPECT_EQ (xml->getIntAttribute ("paneL"), 2);
    EXPECT_EQ (xml->getIntAttribute ("paneR"), 1);
    EXPECT_EQ (xml->getIntAttribute ("paneFull"), 1);
    // The last member of the pane layout is a bool and is written as the text 1.
    EXPECT_EQ (xml->getStringAttribute ("paneMatFull"), "1");
    EXPECT_EQ (xml->getIntAttribute ("midiCh"), 3);
    EXPECT_EQ (xml->getStringAttribute ("mpeOn"), "1");
    EXPECT_EQ (xml->getIntAttribute ("mpeRange"), 24);
    EXPECT_EQ (xml->getIntAttribute ("fxVisuals"), 2);
    EXPECT_EQ (xml->getIntAttribute ("randMask"), 1984);
    EXPECT_FALSE (xml->hasAttribute ("randAmount"));
    EXPECT_EQ (xml->getIntAttribute ("randFxCount"), 2);
    // Clearing advancedFm turns the attribute from adv, its value in a new instance, into ez.
    EXPECT_EQ (xml->getStringAttribute ("ezMode"), "ez");

    // The FX visuals overrides come first, before the parameters.
    ASSERT_GT (xml->getNumChildElements(), 1);
    const auto* visuals = xml->getChildElement (0);
    EXPECT_EQ (visuals->getTagName(), "FxVisuals");
    ASSERT_EQ (visuals->getNumChildElements(), 1);
    EXPECT_EQ (visuals->getChildElement (0)->getIntAttribute ("slot"), 4);
    // The document holds the slot mode less one: mode 3 set above is written as 2. Only slot 4 was
    // set, so it is the only child.
    EXPECT_EQ (visuals->getChildElement (0)->getIntAttribute ("m"), 2);

    // The parked mode travels with its curve: index 2 was set to 1, so the attribute sits on curve
    // 2 and not among the session attributes.
    EXPECT_EQ (xml->getChildByName ("ModCurves")->getChildElement (2)->getIntAttribute ("otherMode"), 1);

    // None of it reaches a patch document.
    auto patch = parse (save (p, false));
    // An exact match with the version attributes, so a session attribute that leaked into the
    // patch would fail here.
    EXPECT_EQ (attributeNames (*patch), versionAttributes());
    EXPECT_EQ (patch->getChildByName ("FxVisuals"), nullptr);
}

// abActive appears when B is active or the other slot is filled. The four attributes of the stored
// slot depend on the filled flag alone.
TEST (StateDocument, AbAttributesDescribeTheInactiveSlot)
{
    PALIXAudioProcessor other;
    other.setMacroName (0, "bright");
    // Comes from a second processor with a macro name of its own, so the stored state differs from
    // the state of the processor being saved.
    const auto blob = save (other, false);

    struct Case { int active; bool otherFilled; bool expectActive; bool expectBlob; };
    const Case cases[] = {
        { 0, false, false, false },   // A active, B empty: nothing
        { 1, false, true, false },    // B active, A empty: abActive only
        { 0, true, true, true },
        { 1, true, true, true },
    };

    for (const auto& c : cases)
    {
        PALIXAudioProcessor p;
        {
            const juce::ScopedLock lock (p.abLock);
            p.abSlots.active = c.active;
            // The slot that isn't active: with active 1 this is entry 0, with active 0 entry 1.
            auto& entry = p.abSlots.entries[1 - c.active];
            entry.filled = c.otherFilled;
            // Filled in for every case, even when the flag is false, which shows that the flag
            // decides and not the presence of data.
            entry.snapshot.state = blob;
            entry.snapshot.name = "Other";
            entry.snapshot.dirty = true;
        }

        auto xml = parse (save (p, true));
        ASSERT_NE (xml, nullptr);
        SCOPED_TRACE (juce::String ("active ") + juce::String (c.active) + " filled " + juce::String ((int) c.otherFilled));
        EXPECT_EQ (xml->hasAttribute ("abActive"), c.expectActive);
        if (c.expectActive)
        {
            EXPECT_EQ (xml->getIntAttribute ("abActive"), c.active);
        }
        EXPECT_EQ (xml->hasAttribute ("abBlob"), c.expectBlob);
        EXPECT_EQ (xml->hasAttribute ("abName"), c.expectBlob);
        EXPECT_EQ (xml->hasAttribute ("abFile"), c.expectBlob);
        EXPECT_EQ (xml->hasAttribute ("abDirty"), c.expectBlob);

        if (c.expectBlob)
        {
            juce::MemoryBlock decoded;
            // MemoryBlock uses its own text form, with the size in front, so the text has to be
            // decoded by the same class rather than a standard base64 reader.
            ASSERT_TRUE (decoded.fromBase64Encoding (xml->getStringAttribute ("abBlob")));
            // The slot holds a complete chunk, framing bytes included, and must come back
            // unchanged.
            EXPECT_EQ (decoded, blob);
            EXPECT_EQ (xml->getStringAttribute ("abDirty"), "1");
        }
    }
}

TEST (StateDocument, MacroNamesSectionOnlyWithAName)
{
    PALIXAudioProcessor p;
    EXPECT_EQ (parse (save (p, false))->getChildByName ("MacroNames"), nullptr);

    p.setMacroName (2, "wobble");
    auto xml = parse (save (p, false));
    const auto* names = xml->getChildByName ("MacroNames");
    ASSERT_NE (names, nullptr);
    // Attribute names count from 1, so index 2 becomes m3. Macros without a name add no attribute,
    // and the name is stored in capitals.
    EXPECT_EQ (attributeNames (*names), std::vector<juce::String> { "m3" });
    EXPECT_EQ (names->getStringAttribute ("m3"), "WOBBLE");

    // Written right after the rows.
    const auto order = childNames (*xml);
    // Guards the two index reads below. In the default document FxIrs holds place 4; the names
    // section pushes it back by one.
    ASSERT_GE (order.size(), 5u);
    EXPECT_EQ (order[3], "ModAssignments");
    EXPECT_EQ (order[4], "MacroNames");
}

TEST (StateDocument, PatchNameAndRelativeFileInTheHostDocument)
{
    PALIXAudioProcessor p;
    p.setPatchNameAndFile ("Glass", {});
    p.patchDirty.store (true);
    auto xml = parse (save (p, true));
    EXPECT_EQ (xml->getStringAttribute ("patchName"), "Glass");
    // A patch that has a name but no file writes patchName alone.
    EXPECT_FALSE (xml->hasAttribute ("patchRel"));
    EXPECT_EQ (xml->getStringAttribute ("dirty"), "1");
}
