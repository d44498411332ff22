/*
 * Builds the parameter layout inside a bare processor and checks what a host sees of it: order,
 * ids, names, ranges, defaults, kinds, version hints, and the conversion of values to text and
 * back. Every test gets its own host, so a value set in one cannot reach another. The tests read
 * fresh defaults, except the FX slot one, which also sets parameters and writes the tempo because
 * those texts depend on the state of the slot. Indices are host positions and ids are tree keys;
 * both lead to the same parameter objects.
 */
#include "ExpectedInventory.h"
#include "BareProcessor.h"
#include "params/ParameterLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// A bare processor that owns a parameter tree built from the layout.
struct LayoutHost : public BareProcessor
{
    LayoutHost() : tempo (std::make_shared<std::atomic<float>> (0.0f)),
                   tree (*this, nullptr, "PALIX", palix::createParameterLayout (tempo)) {}

    juce::RangedAudioParameter& at (int index) const
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (getParameters()[index]);
    }
    // The id must exist in the tree: getParameter returns null for an unknown one.
    juce::RangedAudioParameter& byId (const juce::String& id) const { return *tree.getParameter (id); }

    // Declared before tree because members are initialised in declaration order and the layout is
    // built from this pointer. The FX slot test later writes the tempo through it, and the delay
    // time text follows.
    std::shared_ptr<std::atomic<float>> tempo;
    juce::AudioProcessorValueTreeState tree;
};

class Layout : public ::testing::Test
{
protected:
    LayoutHost host;
};
} // namespace

TEST_F (Layout, EveryParameterMatchesTheInventory)
{
    const auto inventory = expected::build();
    // A wrong count stops the test here, so the loop does not index past the end of the list.
    ASSERT_EQ ((int) inventory.params.size(), palix::numHostParameters);
    ASSERT_EQ (host.getParameters().size(), palix::numHostParameters);

    for (const auto& e : inventory.params)
    {
        SCOPED_TRACE ("index " + juce::String (e.index).toStdString() + " " + e.id.toStdString());
        auto& p = host.at (e.index);
        EXPECT_EQ (p.getParameterIndex(), e.index);
        EXPECT_EQ (p.getParameterID(), e.id);
        EXPECT_EQ (p.getName (128), e.title);
        EXPECT_EQ (p.getName (8), e.shortTitle);
        EXPECT_EQ (p.isAutomatable(), e.automatable);
        EXPECT_EQ (p.getVersionHint(), e.hint);
        EXPECT_NEAR (p.getDefaultValue(), e.defaultNormalised, 1e-6);
        EXPECT_NEAR (p.getNormalisableRange().start, e.start, 1e-6);
        EXPECT_NEAR (p.getNormalisableRange().end, e.end, 1e-6);
        // A fresh host should sit at its defaults, so the current value is converted and compared.
        // The tolerance grows with the value: a default of 440 allows 0.044, and anything up to 1
        // allows 0.0001.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), e.defaultPlain, 1e-4 * juce::jmax (1.0f, std::abs (e.defaultPlain)));

        switch (e.kind)
        {
            case expected::Kind::Float:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&p), nullptr);
                EXPECT_FALSE (p.isDiscrete());
                break;
            case expected::Kind::Int:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (&p), nullptr);
                EXPECT_EQ (p.getNumSteps(), e.numSteps);
                break;
            case expected::Kind::Bool:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&p), nullptr);
                EXPECT_EQ (p.getNumSteps(), 2);
                break;
            case expected::Kind::Choice:
                if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
                    EXPECT_EQ (c->choices.size(), e.numItems);
                else
                    ADD_FAILURE() << "not a choice";
                EXPECT_EQ (p.getNumSteps(), e.numSteps);
                break;
        }
    }
}

TEST_F (Layout, IdsAndTheirHostHashesAreUnique)
{
    std::set<juce::String> ids;
    std::set<juce::uint32> hashes;
    for (auto* p : host.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        ids.insert (id);
        // Clearing the top bit leaves 31 bits, so ids hashing to 0x80000001 and 0x00000001 would
        // both become 1 and count as a collision although the full hashes differ.
        hashes.insert ((juce::uint32) id.hashCode() & 0x7fffffffu);
    }
    EXPECT_EQ ((int) ids.size(), palix::numHostParameters);
    EXPECT_EQ ((int) hashes.size(), palix::numHostParameters);
}

TEST_F (Layout, KindsHintsAndAutomationAddUp)
{
    std::map<juce::String, int> kinds;
    std::map<int, int> hints;
    int fixed = 0;
    for (auto* raw : host.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (raw);
        // The live classes are tried first because each also passes the cast to its JUCE base. In
        // the other order a live float would be counted as a plain float.
        const char* kind = dynamic_cast<palix::LiveFloat*> (p)    ? "live float"
                         : dynamic_cast<palix::LiveBool*> (p)     ? "live bool"
                         : dynamic_cast<palix::LiveChoice*> (p)   ? "live choice"
                         : dynamic_cast<juce::AudioParameterFloat*> (p)  ? "float"
                         : dynamic_cast<juce::AudioParameterInt*> (p)    ? "int"
                         : dynamic_cast<juce::AudioParameterBool*> (p)   ? "bool"
                         : dynamic_cast<juce::AudioParameterChoice*> (p) ? "choice" : "other";
        ++kinds[kind];
        ++hints[p->getVersionHint()];
        fixed += p->isAutomatable() ? 0 : 1;
    }
    // The seven kinds add up to 933, as do the hint counts below, which agrees with the last
    // landmark index of 932.
    EXPECT_EQ (kinds["float"], 262);
    EXPECT_EQ (kinds["live float"], 344);
    EXPECT_EQ (kinds["int"], 39);
    EXPECT_EQ (kinds["bool"], 150);
    EXPECT_EQ (kinds["live bool"], 32);
    EXPECT_EQ (kinds["choice"], 98);
    EXPECT_EQ (kinds["live choice"], 8);
    EXPECT_EQ (kinds["other"], 0);
    EXPECT_EQ (fixed, 99);

    const std::map<int, int> hintCounts { { 1, 660 }, { 2, 4 }, { 3, 1 }, { 4, 4 }, { 5, 20 },
                                          { 6, 210 }, { 7, 10 }, { 8, 9 }, { 9, 3 }, { 10, 12 } };
    // Comparing whole maps also catches a hint value that is missing from the list.
    EXPECT_EQ (hints, hintCounts);
}

TEST_F (Layout, LandmarkIndices)
{
    const std::pair<int, const char*> marks[] = {
        { 0, "voice.mode" }, { 74, "op.C.level" }, { 107, "mod.D.C" }, { 200, "fx.0.on" }, { 410, "fx.stackBound0" },
        { 414, "fx.g02" }, { 465, "fx.g85" }, { 655, "op.D.gshape" }, { 689, "fx.15.on" }, { 898, "fx.29.p9" },
        { 932, "modparam.3.rndsmooth" } };
    for (auto [index, id] : marks)
        EXPECT_EQ (host.at (index).getParameterID(), id) << index;
    EXPECT_EQ (host.at (107).getName (128), "FM D -> C");
    EXPECT_EQ (host.at (465).getName (128), "Route STACK 3 -> OUT");
}

TEST_F (Layout, CentredRangesPutTheCentreMidway)
{
    const std::pair<const char*, float> centres[] = { { "voice.glide", 0.1f }, { "op.B.freq", 220.0f },
                                                      { "modparam.0.rate", 6.0f }, { "op.A.gjitter", 50.0f },
                                                      { "env.C.amp.speed", 1.0f } };
    // Normalised 0.5 must land on the centre within one part in ten thousand, so 220 allows an
    // error of 0.022.
    for (auto [id, centre] : centres)
        EXPECT_NEAR (host.byId (id).convertFrom0to1 (0.5f), centre, centre * 1e-4) << id;

    // Whole degrees only.
    EXPECT_FLOAT_EQ (host.byId ("op.A.phase").convertFrom0to1 (0.5012f), 180.0f);
    EXPECT_FLOAT_EQ (host.byId ("op.A.phase").convertFrom0to1 (0.5028f), 181.0f);
}

TEST_F (Layout, RoutingDefaultsChainTheGraph)
{
    int on = 0;
    // The routing switches lie row by row, nine sources by six destinations, from index 412.
    // Source 0 with destination 2 gives 414, and source 8 with destination 5 gives 412 + 48 + 5 =
    // 465.
    for (int s = 0; s < 9; ++s)
        for (int d = 0; d < 6; ++d)
            on += host.at (412 + 6 * s + d).getValue() > 0.5f ? 1 : 0;
    EXPECT_EQ (on, 9);
    EXPECT_GT (host.at (465).getValue(), 0.5f); // STACK 3 -> OUT
    EXPECT_LT (host.at (414).getValue(), 0.5f); // OSC A -> STACK 1
}

TEST_F (Layout, BoolAndChoiceTexts)
{
    auto& retrigger = host.byId ("voice.retrigger");
    EXPECT_EQ (retrigger.getText (1.0f, 0), "On");
    EXPECT_EQ (retrigger.getText (0.0f, 0), "Off");
    EXPECT_EQ (retrigger.getText (0.0f, 2), "Of");

    struct Case { const char* text; bool on; };
    // Parsing trims spaces and ignores case, reads a number as on when it is high enough (0.7 but
    // not 0.2), and takes empty or unknown text as off.
    const Case cases[] = { { "Yes", true }, { "  ENABLED  ", true }, { "0.7", true }, { "on", true }, { "TRUE", true },
                           { "Off", false }, { "0.2", false }, { "", false }, { "maybe", false }, { "disabled", false } };
    for (auto c : cases)
        EXPECT_EQ (retrigger.getValueForText (c.text) > 0.5f, c.on) << c.text;

    auto& random = host.byId ("modparam.1.random");
    EXPECT_EQ (random.getText (1.0f, 0), "RANDOM");
    EXPECT_EQ (random.getText (0.0f, 0), "SHAPE");
    EXPECT_GT (random.getValueForText ("rnd"), 0.5f);
    EXPECT_GT (random.getValueForText (" 1 "), 0.5f);
    EXPECT_LT (random.getValueForText ("shape"), 0.5f);
    // This switch has its own words: "yes" turns retrigger on but means nothing here.
    EXPECT_LT (random.getValueForText ("yes"), 0.5f);

    auto& arpMode = host.byId ("arp.mode");
    EXPECT_EQ (arpMode.getText (arpMode.convertTo0to1 (14.0f), 0), "CHORD TRIGGER");
    EXPECT_EQ (arpMode.getText (arpMode.convertTo0to1 (14.0f), 3), "CHO");

    auto& multi = host.byId ("op.A.multi");
    // The literal is split in two so that the digit 1 is not taken as part of the hex escape
    // before it.
    EXPECT_EQ (multi.getText (multi.getDefaultValue(), 0), juce::String::fromUTF8 ("\xc3\x97" "1"));

    auto& tune = host.byId ("op.A.tune");
    EXPECT_EQ (juce::roundToInt (tune.convertFrom0to1 (tune.getValueForText ("fixed"))), 2);
    auto& sync = host.byId ("op.C.sync");
    EXPECT_EQ (juce::roundToInt (sync.convertFrom0to1 (sync.getValueForText ("A"))), 1);
    auto& root = host.byId ("scale.root");
    EXPECT_EQ (juce::roundToInt (root.convertFrom0to1 (root.getValueForText ("Db"))), 1);
    auto& when = host.byId ("src.rnd.when");
    EXPECT_EQ (juce::roundToInt (when.convertFrom0to1 (when.getValueForText ("PER RETRIGGER"))), 1);
}

TEST_F (Layout, FxSlotTextsReadTheirSlotAndTheTempo)
{
    auto& type = host.byId ("fx.7.type");
    auto& p2 = host.byId ("fx.7.p2");
    auto& p9 = host.byId ("fx.7.p9");

    // The type is set first because the name and text of p2 follow the type of its slot.
    type.setValueNotifyingHost (type.convertTo0to1 (6.0f)); // DISTORTION
    p2.setValueNotifyingHost (0.3f);
    EXPECT_EQ (p2.getName (128), "FX 8 DIST TYPE");
    EXPECT_EQ (p2.getCurrentValueAsText(), "CUBE"); // floor(7 * 0.3)

    // The PHASE type is the slot's p9 switch; typing it into the type leaves the type as it is
    // instead of selecting a neighbouring type.
    EXPECT_FLOAT_EQ (p2.getValueForText ("PHASE"), 0.3f);
    // Typed text lands in the middle of its step: item 3 of 7 gives 3.5 / 7 = 0.5, and floor(7 *
    // 0.5) is 3 again, well away from the step edges.
    EXPECT_NEAR (p2.getValueForText ("fold"), 3.5f / 7.0f, 1.0e-6f);
    p9.setValueNotifyingHost (1.0f);
    // p2 still stores 0.3, but the p9 switch takes over its text.
    EXPECT_EQ (p2.getCurrentValueAsText(), "PHASE");

    // A synced DELAY time at the processor's tempo: "2 BAR" plays the longest time, 2 s.
    type.setValueNotifyingHost (type.convertTo0to1 (1.0f));
    host.byId ("fx.7.sync").setValueNotifyingHost (1.0f);
    auto& p0 = host.byId ("fx.7.p0");
    EXPECT_EQ (p0.getText (0.0f, 0), "2 BAR");              // no tempo known yet
    host.tempo->store (60.0f);
    // At 60 BPM two bars of four beats last 8 s, over the 2 s limit, so the time really played is
    // appended.
    EXPECT_EQ (p0.getText (0.0f, 0), juce::String::fromUTF8 ("2 BAR \xe2\x86\x92 2.00s"));
    host.tempo->store (120.0f);
    // 5.5 / 14 is the middle of step 5 of 14. A quarter note at 120 BPM lasts 0.5 s, so no second
    // time is appended.
    EXPECT_EQ (p0.getText (5.5f / 14.0f, 0), "1/4");        // 0.5 s fits
}

TEST_F (Layout, FloatAndIntFormatsAreAttached)
{
    struct Case { const char* id; float plain; const char* text; };
    // Plain values and the text they must show. An attack of 0.25 s reads as 250ms, note 61 as C#4
    // (which puts C4 at 60), and a density of 12.4 is rounded to 12/s.
    const Case cases[] = {
        { "menv.2.attack", 0.25f, "250ms" },
        { "op.B.fine", 0.0f, "+0%" },
        { "op.C.semifine", 0.5f, "+25ct" },
        { "op.D.phase", 90.0f, "90\xc2\xb0" },
        { "src.note.centre", 61.0f, "C#4" },
        { "src.note.range", 3.0f, "3oct" },
        { "op.A.gdensity", 12.4f, "12/s" },
        { "op.A.fshift", 1.5f, "+1.5st" },
        { "op.A.tilt", 0.0f, "FLAT" },
        { "voice.glideCurve", 0.5f, "+0.50" },
        { "global.velCurve", -0.25f, "LOG -0.25" },
        { "filter.1.special", 0.5f, "50%" },
        { "modparam.2.rate", 2.5f, "2.50HZ" },
    };
    for (const auto& c : cases)
    {
        auto& p = host.byId (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 0), juce::String::fromUTF8 (c.text)) << c.id;
    }
}
