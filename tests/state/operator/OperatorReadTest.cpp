// Reading Operator presets: the refusals with their exact texts (sizes on disk and inflated,
// text, XML, depth, element count, device), and the reading of values (automation, clamps,
// number and boolean rules, the name rule, the older filter numbering).
#include "PresetText.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::PresetText;
namespace refusal = varn::operatorRefusal;

// Passes pointer and length rather than a C string, so a NUL byte inside the text reaches the
// reader. The fallback is the name the reader turns to when the preset gives none; tests that
// don't care about it get "From File".
varn::OperatorReadResult parse (const std::string& bytes, const juce::String& fallback = "From File")
{
    return varn::parseOperatorPreset (bytes.data(), bytes.size(), fallback);
}

// A whole document whose size is exactly `total` bytes: the preset, padded with a comment.
std::string paddedTo (size_t total)
{
    // The total must be at least the length of head and tail together, since the subtraction below
    // is unsigned and would wrap to a huge padding. The Algorithm sits after the comment, so a
    // test that reads 4 back knows the text was taken in to its end.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton><!--";
    const std::string tail = "--><Operator><Globals><Algorithm Value=\"4\"/></Globals></Operator></Ableton>\n";
    return head + std::string (total - head.size() - tail.size(), 'x') + tail;
}

// `depth` nested elements in all (the root is level 1), with the device at the top level.
std::string nestedTo (int depth)
{
    // The root is level 1, the loop opens depth - 2 wrappers and the leaf is the last level: for
    // 256, the wrappers fill levels 2 to 255 and the leaf is level 256. The device stays beside
    // this chain, so its own depth doesn't change. Needs a depth of 2 or more.
    std::string s = "<Ableton><Operator><Globals/></Operator>";
    for (int i = 2; i < depth; ++i)
        s += "<D>";
    s += "<Leaf/>";   // self-closing, and a level of the tree as much as an open one
    for (int i = 2; i < depth; ++i)
        s += "</D>";
    return s + "</Ableton>";
}

// `count` elements in all.
std::string elementsTo (int count)
{
    // Ableton, Operator and Globals are the first three elements, so the loop starts at 3 and adds
    // count - 3 more: 99,997 for a count of 100,000. A count below 3 still gives three.
    std::string s = "<Ableton><Operator><Globals/>";
    for (int i = 3; i < count; ++i)
        s += "<E/>";
    return s + "</Operator></Ableton>";
}

// Gives each test a folder of its own, made before the test body and deleted with its contents
// afterwards, so files of one test can't be met by another.
class TempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random part of the name keeps test runs going on at the same time out of each
        // other's folder.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-op-" + juce::Uuid().toString());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE (dir.createDirectory());
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File write (const juce::String& name, const std::string& bytes)
    {
        auto f = dir.getChildFile (name);
        if (bytes.empty())
            f.create();   // replaceWithData deletes a file for no data
        else
            f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    juce::File dir;
};
} // namespace

//==============================================================================
TEST (OperatorRead, RefusesBuffersWithTheirReasons)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };

    std::string notGzip = "\x1f\x8b";
    notGzip += "this is not deflate data at all";
    // The explicit length is needed because a std::string built from the bare literal would end at
    // the NUL: 9 characters for the opening tag, 1 for the NUL and 10 for the closing tag make 20.
    const std::string withNul = std::string ("<Ableton>\0</Ableton>", 20);

    // Some rows also fix which refusal wins. The oversized buffer holds nothing but blanks, yet
    // must report its size and not the missing XML. Too many elements gives the same text as too
    // many levels. The lone 0x1f is half of the gzip magic and is therefore judged as text.
    const Case cases[] = {
        { "gzip magic without gzip data", notGzip, refusal::notInflated },
        { "gzip magic alone", "\x1f\x8b", refusal::notInflated },
        { "one byte is never gzip", "\x1f", refusal::noXml },
        { "a NUL byte", withNul, refusal::notText },
        { "invalid UTF-8", "<Ableton>\xc3\x28</Ableton>", refusal::notText },
        { "an overlong '<'", "\xc0\xbc" "Ableton>", refusal::notText },
        { "no XML", "Ableton Operator", refusal::noXml },
        { "only blanks", "  \r\n\t ", refusal::noXml },
        { "unclosed element", "<Ableton><Operator><Globals/>", refusal::damaged },
        { "mismatched close", "<Ableton><Operator><Globals/></Ableton></Operator>", refusal::damaged },
        { "a DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><Ableton><Operator><Globals/></Operator></Ableton>",
          "the file declares a DOCTYPE or ENTITY" },
        { "an ENTITY inside", "<Ableton><!ENTITY e \"x\"><Operator><Globals/></Operator></Ableton>", "the file declares a DOCTYPE or ENTITY" },
        { "an entity reference", "<Ableton><Operator><Globals/><UserName Value=\"&e;\"/></Operator></Ableton>", refusal::damaged },
        { "a processing instruction inside", "<Ableton><?pi x?><Operator><Globals/></Operator></Ableton>",
          "the file holds a processing instruction" },
        { "no device", "<Ableton><Simpler><Globals/></Simpler></Ableton>", refusal::noDevice },
        { "an Operator without globals or oscillator", "<Ableton><Operator><Lfo/></Operator></Ableton>", refusal::noDevice },
        { "257 levels", nestedTo (257), refusal::tooDeep },
        { "100,001 elements", elementsTo (100001), refusal::tooDeep },
        { "more than 4 MiB", std::string ((size_t) (4 << 20) + 1, ' '), refusal::tooLarge },
    };

    for (const auto& c : cases)
    {
        const auto r = parse (c.bytes);
        EXPECT_FALSE (r.ok) << c.what;
        EXPECT_EQ (r.error, juce::String (c.error)) << c.what;
        EXPECT_EQ (r.preset.algorithm, 0) << c.what;
    }

    EXPECT_EQ (varn::parseOperatorPreset (nullptr, 0, "x").error, juce::String (refusal::empty));
    // The length decides, not the pointer: with a length of 0 the "<" behind a valid pointer is
    // not looked at.
    EXPECT_EQ (varn::parseOperatorPreset ("<", 0, "x").error, juce::String (refusal::empty));
}

// Counterpart of the refusals above: 256 levels, 100,000 elements and 4 MiB pass, while one more
// of each is refused. A change to a limit, or a slip between "less than" and "at most", breaks one
// of the two tests.
TEST (OperatorRead, AcceptsTheLimitsThemselves)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "256 levels", nestedTo (256) },
        { "100,000 elements", elementsTo (100000) },
        { "a bounded CDATA section and a comment",
          "<Ableton><!-- c --><Operator><Globals><![CDATA[ <x> ]]></Globals></Operator></Ableton>" },
        { "a byte order mark and blank lines", "\xef\xbb\xbf\r\n\n  <Ableton><Operator><Globals/></Operator></Ableton>" },
        { "exactly 4 MiB of plain text", paddedTo ((size_t) 4 << 20) },
    };

    for (const auto& c : cases)
    {
        const auto r = parse (c.bytes);
        EXPECT_TRUE (r.ok) << c.what << ": " << r.error;
    }
}

TEST (OperatorRead, InflatedTextIsBoundedAtTwoMegabytes)
{
    // Inflated text has a lower limit than plain text: 2 MiB here, against the 4 MiB a plain
    // preset may have. Both inputs are well-formed presets, so the single extra byte is the only
    // difference between them.
    const auto exact = PresetText::gzip (paddedTo ((size_t) 2 << 20));
    const auto over = PresetText::gzip (paddedTo (((size_t) 2 << 20) + 1));

    const auto accepted = parse (exact);
    EXPECT_TRUE (accepted.ok) << accepted.error;
    // The Algorithm element follows nearly 2 MiB of padding, so a 4 shows that the inflated text
    // was not cut short at the limit.
    EXPECT_EQ (accepted.preset.algorithm, 4);

    EXPECT_EQ (parse (over).error, juce::String (refusal::inflatesTooLarge));

    // A small file that would inflate without end stops at the bound.
    const auto bomb = PresetText::gzip (std::string ((size_t) 64 << 20, '<'));
    // Makes sure the compressed bytes stay far below the 4 MiB limit on the input itself, so that
    // the refusal checked next can only come from inflating them.
    EXPECT_LT (bomb.size(), (size_t) 1 << 20);
    EXPECT_EQ (parse (bomb).error, juce::String (refusal::inflatesTooLarge));
}

TEST (OperatorRead, CompressedAndPlainPresetsReadAlike)
{
    // Values are picked to lie inside their ranges, so that what comes back is what was written
    // and the plain and compressed readings can be held to the same expectations.
    PresetText preset ("Glass Bell");
    preset.set ("Globals/Algorithm", "6").set ("Operator.1/Tune/Coarse", "3").set ("Operator.1/Tune/Fine", "500");

    const auto plain = parse (preset.bytes());
    const auto zipped = parse (preset.gzipped());
    ASSERT_TRUE (plain.ok && zipped.ok);

    for (const auto* r : { &plain, &zipped })
    {
        EXPECT_EQ (r->preset.name, "Glass Bell");
        // Comes from the Creator attribute that PresetText writes on the root element, not from
        // anything inside the device.
        EXPECT_EQ (r->preset.creator, "Hand Written 1.0");
        EXPECT_EQ (r->preset.algorithm, 6);
        EXPECT_EQ (r->preset.osc[1].coarse, 3);
        EXPECT_FLOAT_EQ (r->preset.osc[1].fine, 500.0f);
        EXPECT_TRUE (r->preset.notes.isEmpty());
    }

    // A stream that breaks off part-way keeps what was inflated, which here no longer parses.
    auto cut = preset.gzipped();
    cut.resize (cut.size() / 2);
    EXPECT_FALSE (parse (cut).ok);
}

TEST_F (TempFolder, FileChecksComeFirst)
{
    EXPECT_EQ (varn::readOperatorPresetFile (dir.getChildFile ("PAD.adv")).error, juce::String (refusal::missing));
    // A folder, and a File without a path, count as missing just like a file that isn't there; an
    // existing file of zero bytes has its own reason.
    EXPECT_EQ (varn::readOperatorPresetFile (dir).error, juce::String (refusal::missing));
    EXPECT_EQ (varn::readOperatorPresetFile (juce::File()).error, juce::String (refusal::missing));
    EXPECT_EQ (varn::readOperatorPresetFile (write ("empty.adv", {})).error, juce::String (refusal::empty));
    EXPECT_EQ (varn::readOperatorPresetFile (write ("big.adv", paddedTo (((size_t) 4 << 20) + 1))).error,
               juce::String (refusal::tooLarge));
    EXPECT_TRUE (varn::readOperatorPresetFile (write ("limit.adv", paddedTo ((size_t) 4 << 20))).ok);

    // Without a user name the file's name stands in.
    const auto r = varn::readOperatorPresetFile (write ("Warm  Keys.adg", PresetText ("").set ("Globals/NumVoices", "3").gzipped()));
    ASSERT_TRUE (r.ok) << r.error;
    // PresetText leaves out the UserName element when its name is empty, so the file name is used:
    // the extension is dropped and the name rule turns the two blanks into one.
    EXPECT_EQ (r.preset.name, "Warm Keys");
    EXPECT_EQ (r.preset.numVoices, 3);
}

//==============================================================================
TEST (OperatorRead, FindsTheDeviceDepthFirst)
{
    // A rack keeps its device further down; an "Operator" element without globals or first
    // oscillator is passed over and its children are searched.
    PresetText rack ("In A Rack");
    // The wrappers are given outermost first, which puts the device at level 7 below the root at
    // level 1.
    rack.set ("Globals/Algorithm", "2").inside ({ "GroupDevicePreset", "Device", "InstrumentGroupDevice", "Branches", "Devices" });
    const auto r = parse (rack.bytes());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.preset.algorithm, 2);

    // The outer OPERATOR holds only a Chain and is passed over. The inner one has no Globals, but
    // its Operator.0 is enough to make it the device. The mixed case shows that tags match
    // whatever their case.
    const auto nested = parse ("<Ableton><OPERATOR><Chain><operator><Operator.0><WaveForm Value=\"7\"/></Operator.0>"
                               "</operator></Chain></OPERATOR></Ableton>");
    ASSERT_TRUE (nested.ok) << nested.error;
    EXPECT_EQ (nested.preset.osc[0].waveForm, 7);
}

TEST (OperatorRead, ValueSources)
{
    // Calls with the same path add to one element, so the manual value and the event list end up
    // side by side in it. PresetText itself matches paths by exact case, while its check for an
    // existing Globals ignores case, so "globals" is written as given and no second one is added.
    PresetText p;
    // The earliest automation event wins over the manual value; equal times keep the first.
    p.set ("Operator.0/Volume", "0.5")
        .raw ("Operator.0/Volume", "<ArrangerAutomation><Events>"
                                   "<FloatEvent Time=\"10\" Value=\"0.75\"/>"
                                   "<FloatEvent Time=\"-63072000\" Value=\"0.25\"/>"
                                   "<FloatEvent Time=\"-63072000\" Value=\"0.125\"/>"
                                   "<FloatEvent Time=\"soon\" Value=\"0.0625\"/>"
                                   "<FloatEvent Value=\"0.03\"/>"
                                   "</Events></ArrangerAutomation>")
        // An event list without a usable event falls back to the manual value.
        .set ("Operator.1/Volume", "0.5")
        .raw ("Operator.1/Volume", "<ArrangerAutomation><Events><FloatEvent Time=\"x\" Value=\"0.9\"/></Events></ArrangerAutomation>")
        // Older files hold the value in the element's own attribute; tags match in any case.
        .attr ("Operator.2/volume", "0.25")
        .attr ("globals/ALGORITHM", "9");

    const auto r = parse (p.bytes());
    ASSERT_TRUE (r.ok) << r.error;
    // Of the three events with a readable time, two share the earliest, -63072000, and the first
    // of them holds 0.25. The events whose time is unreadable or absent don't take part.
    EXPECT_FLOAT_EQ (r.preset.osc[0].volume, 0.25f);
    EXPECT_FLOAT_EQ (r.preset.osc[1].volume, 0.5f);
    EXPECT_FLOAT_EQ (r.preset.osc[2].volume, 0.25f);
    EXPECT_EQ (r.preset.algorithm, 9);
    // Unusable events are passed over in silence; they don't earn the note that an unreadable
    // manual value does.
    EXPECT_TRUE (r.preset.notes.isEmpty());
}

TEST (OperatorRead, ValuesAreClampedAndRounded)
{
    PresetText p;
    p.set ("Operator.0/Tune/Coarse", "100")
        .set ("Operator.0/Tune/Fine", "-3")
        .set ("Operator.1/Tune/Coarse", "2.5")
        .set ("Operator.2/Tune/Coarse", "-0.6")
        .set ("Operator.0/Volume", "5")
        .set ("Globals/NumVoices", "+1e9")
        .set ("Globals/Volume", "1E-9")
        .set ("Globals/Transpose", ".5")
        .set ("PitchEnv/PitchEnv/AttackLevel", "-60")
        .set ("PitchEnv/PitchEnv/EnvelopeAmount", "-0.5")
        .set ("Filter/Envelope/SustainLevel", "2")
        .set ("MidiCtrl/MidiCtrl.2/ModConnections.1/Connection", "18")
        .set ("MidiCtrl/MidiCtrl.2/ModConnections.1/Amount", "-250");

    const auto r = parse (p.bytes());
    ASSERT_TRUE (r.ok) << r.error;
    const auto& x = r.preset;
    // The upper bound for Coarse is 48, so 100 comes down to it.
    EXPECT_EQ (x.osc[0].coarse, 48);
    EXPECT_FLOAT_EQ (x.osc[0].fine, 0.0f);
    // Whole-number parameters round instead of truncating, and a half goes up: 2.5 gives 3. The
    // -0.6 below ends at the lower bound, 0.
    EXPECT_EQ (x.osc[1].coarse, 3);
    EXPECT_EQ (x.osc[2].coarse, 0);
    EXPECT_FLOAT_EQ (x.osc[0].volume, 1.0f);
    EXPECT_EQ (x.numVoices, 13);
    EXPECT_FLOAT_EQ (x.volume, varn::operatorMinGain);
    EXPECT_FLOAT_EQ (x.transpose, 0.5f);
    EXPECT_FLOAT_EQ (x.pitchEnvelope.attackLevel, -48.0f);
    // Inside the range, so the negative sign has to survive; this amount is not held at 0 as Fine
    // is.
    EXPECT_FLOAT_EQ (x.pitchEnvAmount, -0.5f);
    EXPECT_FLOAT_EQ (x.filterEnvelope.sustainLevel, 1.0f);
    // The path's numbers are the indices: MidiCtrl.2 and ModConnections.1 land in ctrlDest[2][1].
    EXPECT_EQ (x.ctrlDest[2][1].connection, 18);
    EXPECT_FLOAT_EQ (x.ctrlDest[2][1].amount, -100.0f);
    // A value brought into its range still counts as read, so clamping and rounding leave no note.
    EXPECT_TRUE (x.notes.isEmpty());
}

TEST (OperatorRead, UnreadableValuesKeepTheirDefaultsWithOneNote)
{
    const struct
    {
        const char* path;
        const char* text;
    } cases[] = {
        { "Operator.1/Volume", "1,5" },
        { "Operator.1/Volume", "0x10" },
        { "Operator.1/Volume", "inf" },
        { "Operator.1/Volume", "0.00000000000000000000000000000000000001" },   // 41 characters
        { "Operator.1/Volume", "" },
        { "Operator.1/Volume", "1e999" },
        { "Operator.1/Volume", "+-1" },
        { "Operator.1/Volume", "1e" },
        { "Operator.1/IsOn", "True" },
        { "Operator.1/IsOn", "1" },
    };

    // A default-constructed preset gives the expected volume, so this test holds even if that
    // default is changed.
    const varn::OperatorPreset defaults;
    for (const auto& c : cases)
    {
        // The second bad value, in another oscillator, makes two failures per preset, yet the note
        // may appear only once. An empty text is still written as Value="", so that row tests an
        // empty value and not an absent one.
        const auto r = parse (PresetText().set (c.path, c.text).set ("Operator.2/Volume", "bad").bytes());
        ASSERT_TRUE (r.ok) << c.text;
        EXPECT_FLOAT_EQ (r.preset.osc[1].volume, defaults.osc[1].volume) << c.text;
        EXPECT_TRUE (r.preset.osc[1].isOn) << c.text;
        EXPECT_EQ (r.preset.notes, juce::StringArray (varn::operatorParseFailureNote)) << c.text;
    }

    // Boolean words are exact; blanks around them are not part of the word.
    const auto r = parse (PresetText().set ("Operator.1/IsOn", " false ").set ("Globals/PortamentoOn", "true").bytes());
    // The default is on, as the loop above shows, so reading false proves that the blanks were
    // trimmed and the word accepted.
    EXPECT_FALSE (r.preset.osc[1].isOn);
    EXPECT_TRUE (r.preset.portamentoOn);
    EXPECT_TRUE (r.preset.notes.isEmpty());
}

TEST (OperatorRead, NameRule)
{
    // The sanitised name collapses white space, drops characters outside ASCII without a
    // substitute and stops at 40 characters. The patch name goes further: slashes, backslashes and
    // colons become "-", and an empty result becomes "Operator".
    const struct
    {
        const char *in, *sanitised, *patchName;   // UTF-8
    } cases[] = {
        { "  Soft   Pad  ", "Soft Pad", "Soft Pad" },
        { "Tab\tand\nline", "Tab and line", "Tab and line" },
        { "Caf\xc3\xa9 Bells", "Caf Bells", "Caf Bells" },
        { "Bass/Lead\\One:Two", "Bass/Lead\\One:Two", "Bass-Lead-One-Two" },
        { "01234567890123456789012345678901234567 9 tail", "01234567890123456789012345678901234567 9", "01234567890123456789012345678901234567 9" },
        { "0123456789012345678901234567890123456789 x", "0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789" },
        { "\x01\x02\x03", "", "Operator" },
    };
    for (const auto& c : cases)
    {
        const auto in = juce::String::fromUTF8 (c.in);
        EXPECT_EQ (varn::sanitiseOperatorName (in), juce::String (c.sanitised)) << c.in;
        EXPECT_EQ (varn::operatorPatchName (in), juce::String (c.patchName)) << c.in;
    }

    // Fifty characters are cut to forty; a name of control characters falls back to the file's
    // name, and an empty file name to "Operator".
    EXPECT_EQ (parse (PresetText (juce::String::repeatedString ("abcde", 10)).bytes()).preset.name,
               juce::String::repeatedString ("abcde", 8));
    // PresetText writes the name unescaped, so the XML reader turns these references into control
    // characters. The name rule drops them, nothing remains, and the fallback is used after going
    // through the same rule.
    EXPECT_EQ (parse (PresetText ("&#1;&#2;").bytes(), "Fallback  Name").preset.name, "Fallback Name");
    EXPECT_EQ (parse (PresetText ("").bytes(), "").preset.name, "Operator");
}

TEST (OperatorRead, OlderFilterNumbering)
{
    // With no Slope beside it, Type 7 is kept in filterLegacyType and filterType stays 0. With a
    // Slope, below, the type goes to filterType and filterLegacyType is -1, the value that also
    // stands when no Type is given.
    const auto legacy = parse (PresetText().set ("Filter/Type", "7").bytes()).preset;
    EXPECT_EQ (legacy.filterLegacyType, 7);
    EXPECT_EQ (legacy.filterType, 0);

    const auto modern = parse (PresetText().set ("Filter/Type", "2").set ("Filter/Slope", "false").bytes()).preset;
    EXPECT_EQ (modern.filterLegacyType, -1);
    EXPECT_EQ (modern.filterType, 2);
    EXPECT_FALSE (modern.filterSlope);

    const auto none = parse (PresetText().set ("Filter/Frequency", "20").bytes()).preset;
    EXPECT_EQ (none.filterLegacyType, -1);
    // The 20 is below the lowest frequency and is raised to 30.
    EXPECT_FLOAT_EQ (none.filterFrequency, 30.0f);
}

TEST (OperatorRead, DefaultsDifferPerEnvelope)
{
    // Only the algorithm is given, so the values checked below are defaults. They differ between
    // parts that share a type: the first oscillator starts at full volume and the fourth at the
    // minimum gain, and the decay is 1000 for an oscillator but 600 for the filter and LFO
    // envelopes.
    const auto p = parse (PresetText().set ("Globals/Algorithm", "0").bytes()).preset;
    EXPECT_FLOAT_EQ (p.osc[0].volume, 1.0f);
    EXPECT_FLOAT_EQ (p.osc[0].envelope.decayTime, 1000.0f);
    EXPECT_FLOAT_EQ (p.osc[0].envelope.sustainLevel, 1.0f);
    EXPECT_FLOAT_EQ (p.osc[3].volume, varn::operatorMinGain);
    EXPECT_FLOAT_EQ (p.osc[3].envelope.sustainLevel, 0.0630957f);
    EXPECT_FLOAT_EQ (p.pitchEnvelope.attackLevel, 12.0f);
    EXPECT_FLOAT_EQ (p.pitchEnvelope.releaseTime, 50.0f);
    EXPECT_FLOAT_EQ (p.filterEnvelope.decayTime, 600.0f);
    EXPECT_FLOAT_EQ (p.filterEnvelope.attackLevel, 0.0f);
    EXPECT_FLOAT_EQ (p.lfoEnvelope.decayTime, 600.0f);
    EXPECT_EQ (p.lfoDestB.connection, 0);
    EXPECT_FLOAT_EQ (p.lfoDestB.amount, 100.0f);
    EXPECT_EQ (p.numVoices, 5);
    EXPECT_FLOAT_EQ (p.volume, 0.1258925f);
}
