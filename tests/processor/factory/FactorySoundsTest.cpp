// The 44 factory sounds: the list itself, what each applies, and that each one sounds.
#include "FactoryFixture.h"
#include "state/FactorySounds.h"
#include "support/Harness.h"
#include "ui/harmonics/Shapes.h"

#include <set>

namespace
{
// One row of what a recipe must contain, compared with the list by position. For Saw Lead, the 8
// rows are three ordinary ones plus five driven by its three macros.
struct Expected
{
    const char* name;
    const char* category;
    const char* tags;
    // The MIDI note stored with the recipe, which the playing test below also uses to trigger the
    // sound.
    int note;
    // The plain value of master.vol, which must be the recipe's last parameter.
    float volume;
    int fxSlots;
    // How many macros are set, counted from the first without gaps.
    int macros;
    int rows;   // modulation rows, macro rows included
};

// The order here is the library's order. A sound added, moved or retuned in the recipes needs the
// same change at the same position here, or the rows after it are compared with the wrong sound.
const Expected expectedSounds[] = {
        { "Fat Bass", "Bass", "saw ladder mono", 36, 0.499f, 0, 3, 5 },
        { "Sub Sine", "Bass", "sub sine clean", 36, 0.271f, 1, 3, 3 },
        { "FM Growl", "Bass", "fm growl mono", 36, 0.284f, 0, 3, 5 },
        { "Detune Drone", "Bass", "saw detune dark", 36, 0.64f, 1, 3, 5 },
        { "Acid Squelch", "Bass", "acid squelch mono", 36, 0.846f, 0, 3, 5 },
        { "Pluck Bass", "Bass", "fm pluck short", 36, 0.47f, 0, 2, 3 },
        { "Saw Lead", "Lead", "saw unison mono", 60, 0.685f, 2, 3, 8 },
        { "Square Lead", "Lead", "square chorus soft", 60, 0.388f, 2, 3, 6 },
        { "FM Squeal", "Lead", "fm bell mono", 60, 0.415f, 1, 3, 5 },
        { "Sync Lead", "Lead", "sync sweep mono", 60, 0.481f, 1, 3, 5 },
        { "Ring Lead", "Lead", "ring metallic", 60, 0.761f, 1, 3, 3 },
        { "Init Sine", "Lead", "basic sine", 60, 0.252f, 0, 2, 2 },
        { "Wide Pad", "Pad", "lush stereo analog", 48, 0.587f, 2, 3, 5 },
        { "Glass Pad", "Pad", "fm glass shimmer", 48, 0.515f, 2, 3, 5 },
        { "Warm Strings", "Pad", "strings ensemble warm", 48, 0.552f, 2, 3, 5 },
        { "Evolving FM Pad", "Pad", "fm evolving motion", 48, 0.404f, 2, 3, 6 },
        { "Dark Drone", "Pad", "drone dark slow", 48, 0.25f, 1, 3, 5 },
        { "Bell Pluck", "Pluck", "bell short fm", 60, 0.363f, 2, 3, 3 },
        { "Kalimba", "Pluck", "pluck thumb piano", 60, 0.771f, 1, 3, 3 },
        { "Harp Pluck", "Pluck", "pluck harp string", 60, 0.725f, 1, 3, 3 },
        { "Nylon Guitar", "Pluck", "pluck guitar nylon", 55, 0.28f, 1, 3, 3 },
        { "FM Pizz", "Pluck", "fm pizzicato short", 55, 0.346f, 1, 3, 4 },
        { "FM Tine Piano", "Keys", "fm electric piano", 48, 0.594f, 3, 3, 5 },
        { "Bark Piano", "Keys", "electric piano growl", 48, 0.447f, 3, 3, 4 },
        { "Funk Keys", "Keys", "keys funk pulse", 48, 0.629f, 1, 3, 5 },
        { "Drawbar Organ", "Keys", "organ drawbar rotary", 48, 0.48f, 2, 3, 4 },
        { "Glass Bell", "Bells", "bell glass fm", 60, 0.453f, 1, 3, 4 },
        { "Tubular Bell", "Bells", "bell tubular inharmonic", 60, 0.403f, 1, 3, 4 },
        { "Music Box", "Bells", "bell toy delay", 72, 0.739f, 2, 3, 3 },
        { "FM Chime", "Bells", "chime fm digital", 60, 0.359f, 1, 3, 4 },
        { "Ring Bell", "Bells", "bell ring metal", 60, 0.617f, 1, 3, 3 },
        { "Choir Ah", "Vocal", "choir formant pad", 48, 0.599f, 2, 3, 8 },
        { "Vowel Lead", "Vocal", "formant lead mono", 60, 0.467f, 2, 3, 8 },
        { "Morph Choir", "Vocal", "formant morph evolving", 48, 0.729f, 2, 3, 7 },
        { "Whisper Voices", "Vocal", "breath formant airy", 48, 0.636f, 1, 3, 6 },
        { "Wind Rise", "Texture", "noise wind sweep", 48, 0.336f, 2, 3, 5 },
        { "Shimmer Drone", "Texture", "drone shimmer harmonic", 48, 0.6f, 3, 3, 6 },
        { "Metal Rain", "Texture", "metal random pings", 60, 0.377f, 2, 3, 5 },
        { "Digital Dust", "Texture", "noise crunch glitch", 60, 0.86f, 2, 3, 4 },
        { "Kick Deep", "Perc", "kick sub drum", 36, 0.27f, 0, 3, 4 },
        { "Snare Tight", "Perc", "snare noise tight", 48, 0.613f, 1, 3, 4 },
        { "Hat Closed", "Perc", "hat noise metallic", 60, 0.793f, 0, 2, 3 },
        { "Hat Open", "Perc", "hat open noise", 60, 0.765f, 1, 3, 4 },
        { "Tom Low", "Perc", "tom drum sine", 41, 0.333f, 1, 3, 4 },
};

// The pointer goes into the list that factoryRecipes builds once, so it stays valid after the
// call. An unknown name gives null, which callers must check before use.
const palix::PatchRecipe* findRecipe (const juce::String& name)
{
    for (const auto& r : palix::factoryRecipes())
        if (r.name == name)
            return &r;
    return nullptr;
}

class FactorySounds : public varn::test::FactoryFolder
{
protected:
    void SetUp() override
    {
        // The base class must set up the folder first, because the marker is written into it.
        FactoryFolder::SetUp();
        markInstalled();   // the processors here install nothing
    }
};
} // namespace

// A plain TEST without the folder fixture is enough, since it reads the recipes and builds no
// processor.
TEST (FactoryList, HoldsTheSoundsInLibraryOrderBuiltOnce)
{
    const auto& list = palix::factoryRecipes();
    // Comparing addresses shows that both calls return the same list rather than equal copies.
    EXPECT_EQ (&list, &palix::factoryRecipes());
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ (list.size(), std::size (expectedSounds));

    std::set<juce::String> names;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& r = list[i];
        const auto& e = expectedSounds[i];
        SCOPED_TRACE (e.name);
        names.insert (r.name);
        EXPECT_EQ (r.name, e.name);
        EXPECT_EQ (r.category, e.category);
        // Splits at spaces with no quote characters, so "saw ladder mono" becomes three tags in
        // that order.
        EXPECT_EQ (r.tags, juce::StringArray::fromTokens (e.tags, " ", ""));
        EXPECT_EQ (r.note, e.note);
        EXPECT_EQ (r.fxSlotCount, e.fxSlots);
        EXPECT_EQ ((int) std::count (r.macroSet.begin(), r.macroSet.end(), true), e.macros);
        EXPECT_EQ ((int) r.routes.size(), e.rows);

        // The volume comes last.
        ASSERT_FALSE (r.params.empty());
        EXPECT_EQ (r.params.back().id, "master.vol");
        EXPECT_FLOAT_EQ (r.params.back().value, e.volume);

        // Macros 1 to n, and their rows after all other rows, in macro order.
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ (r.macroSet[(size_t) j], j < e.macros) << j;
        // Lower than any macro source, so the first macro row always passes the order check.
        int lastSource = -1;
        bool inMacros = false;
        for (const auto& row : r.routes)
        {
            // Sources 16 to 23 stand for macros 1 to 8. Saw Lead's rows run 0, 0, 9, 16, 17, 17,
            // 18, 18, which passes: ordinary rows first, then macros in rising order.
            const bool isMacro = row.source >= 16 && row.source <= 23;
            // Fails for an ordinary row that follows a macro row. The flag is updated at the end
            // of the loop body, so it speaks of the rows before this one.
            EXPECT_FALSE (inMacros && ! isMacro) << row.target;
            if (isMacro)
            {
                // Equal sources are allowed because one macro may drive several rows.
                EXPECT_GE (row.source, lastSource) << row.target;
                lastSource = row.source;
            }
            inMacros = inMacros || isMacro;
        }

        // No id is written twice.
        std::set<juce::String> ids;
        // Parameters and choices share one set, so an id may not appear once in each list either.
        // insert reports false in its second member for an id already there.
        for (const auto& p : r.params)
            EXPECT_TRUE (ids.insert (p.id).second) << p.id;
        for (const auto& c : r.choices)
            EXPECT_TRUE (ids.insert (c.id).second) << c.id;

        // FX go into slots 0, 1, 2 in order; no sound writes phase randomisation.
        int nextSlot = 0;
        // nextSlot rises with each type found, so the first must be fx.0.type and the second
        // fx.1.type; a gap or a swapped pair fails.
        for (const auto& c : r.choices)
            if (c.id.startsWith ("fx.") && c.id.endsWith (".type"))
            {
                EXPECT_EQ (c.id, "fx." + juce::String (nextSlot++) + ".type");
            }
        // Phase randomisation is worked out from the unison count when a sound is applied, so a
        // recipe must not carry a value of its own.
        EXPECT_EQ (ids.count ("op.A.phaserand") + ids.count ("op.B.phaserand") + ids.count ("op.C.phaserand")
                       + ids.count ("op.D.phaserand"), 0u);
    }
    // The set drops repeated names, so equal sizes mean that each name is unique.
    EXPECT_EQ (names.size(), list.size());
}

TEST (FactoryList, SawLeadHoldsWhatItsChainAppends)
{
    const auto* r = findRecipe ("Saw Lead");
    ASSERT_NE (r, nullptr);

    // The sizes are asserted before the entries are indexed, here and for the lists below.
    ASSERT_EQ (r->waveOps.size(), 2u);
    for (int op = 0; op < 2; ++op)
    {
        EXPECT_EQ (r->waveOps[(size_t) op].op, op);
        EXPECT_EQ (r->waveOps[(size_t) op].preset, "Sawtooth");
    }

    // The entries are compared by position, so the order in which the recipe's chain appends them
    // is fixed here as well as the values. op.A.phaserand is absent although op.A.uni is 4, as it
    // is set on applying.
    const std::vector<std::pair<const char*, float>> values {
        { "out.A", 0.55f }, { "op.A.uni", 4 }, { "op.A.det", 0.4f }, { "op.B.oct", 1 }, { "out.B", 0.25f },
        { "op.B.uni", 3 }, { "op.B.det", 0.25f }, { "env.A.amp.attack", 0.004f }, { "env.A.amp.decay", 0.3f },
        { "env.A.amp.sustain", 0.85f }, { "env.A.amp.release", 0.18f }, { "env.B.amp.attack", 0.004f },
        { "env.B.amp.decay", 0.3f }, { "env.B.amp.sustain", 0.85f }, { "env.B.amp.release", 0.18f },
        { "filter.0.on", 1 }, { "filter.0.cutoff", 0.74f }, { "filter.0.res", 0.12f }, { "filter.0.keytrack", 0.6f },
        { "modparam.0.rate", 5.3f }, { "voice.glide", 0.06f }, { "voice.retrigger", 0 },
        { "fx.0.on", 1 }, { "fx.0.mix", 0 }, { "fx.0.p0", 0.572f }, { "fx.0.p1", 0.3f }, { "fx.0.p2", 0.5f }, { "fx.0.p3", 0.5f },
        { "fx.1.on", 1 }, { "fx.1.mix", 0 }, { "fx.1.p0", 0.4f }, { "fx.1.p1", 0.4f }, { "fx.1.p2", 0.5f }, { "fx.1.p3", 1 },
        { "fx.1.p4", 0.02f }, { "fx.1.p5", 0.1f }, { "master.vol", 0.685f },
    };
    ASSERT_EQ (r->params.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ (r->params[i].id, values[i].first) << i;
        EXPECT_FLOAT_EQ (r->params[i].value, values[i].second) << values[i].first;
    }

    // Choices hold the option's text rather than its number, and live in a list apart from the
    // numeric parameters.
    const std::vector<std::pair<const char*, const char*>> choices {
        { "op.A.tune", "SEMI" }, { "op.B.tune", "SEMI" }, { "filter.0.type", "Lowpass" }, { "modparam.0.mode", "LOOP" },
        { "voice.mode", "MONO" }, { "fx.0.type", "DELAY" }, { "fx.1.type", "REVERB" },
    };
    ASSERT_EQ (r->choices.size(), choices.size());
    for (size_t i = 0; i < choices.size(); ++i)
    {
        EXPECT_EQ (r->choices[i].id, choices[i].first);
        EXPECT_EQ (r->choices[i].text, choices[i].second);
    }

    std::vector<int> sources;
    for (const auto& row : r->routes)
        sources.push_back (row.source);
    // Three ordinary rows come first; then macro 1 drives one row and macros 2 and 3 drive two
    // each, which gives the eight rows expected in the table.
    EXPECT_EQ (sources, (std::vector<int> { 0, 0, 9, 16, 17, 17, 18, 18 }));

    ASSERT_EQ (r->curves.size(), 1u);
    // The curve belongs to modulator index 0, the same index as the modparam.0 settings above.
    EXPECT_EQ (r->curves[0].index, 0);
    EXPECT_EQ (r->curves[0].points, varn::lfoShapePoints (1));
    // Gathered into one array so that a single comparison covers all three names in order.
    EXPECT_EQ (juce::StringArray (r->macroNames[0], r->macroNames[1], r->macroNames[2]),
               juce::StringArray ({ "BRIGHT", "WIDTH", "SPACE" }));
    EXPECT_EQ (r->fxSlotCount, 2);
}

TEST_F (FactorySounds, EverySoundAppliesWithoutProblemsAndPlays)
{
    // One processor plays all the sounds in turn, so each recipe is also applied on top of
    // whatever the one before it left.
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();

    for (const auto& recipe : palix::factoryRecipes())
    {
        SCOPED_TRACE (recipe.name);
        // Compared with an empty list instead of calling isEmpty, so a failure prints the problems
        // that were reported.
        EXPECT_EQ (p.applyFactoryRecipe (recipe), juce::StringArray());
        // Comes after the recipe has chosen the FX types and before anything is rendered.
        p.prepareFxSlotResources();

        // At 48 kHz the note is held for half a second and its release is followed for another
        // quarter.
        const int held = 24000, tail = 12000;
        const auto out = h.render (held + tail, { { 0, juce::MidiMessage::noteOn (1, recipe.note, 0.8f) },
                                                   { held, juce::MidiMessage::noteOff (1, recipe.note) } });
        EXPECT_TRUE (varn::test::allFinite (out));
        // The floor separates a sounding patch from silence; it does not check loudness.
        EXPECT_GT (varn::test::rms (out, 0), 5.0e-3f);
        // A loose ceiling, far above full scale at 1.0, that catches a runaway signal rather than
        // a loud one.
        EXPECT_LT (varn::test::peak (out), 8.0f);

        // Let every tail die away before the next sound.
        p.reset();
        // Renders without events and drops the result, so nothing from this sound is measured with
        // the next one.
        h.render (2048);
    }
}

TEST_F (FactorySounds, AppliedSoundsEndWithTheirLinksBoundsAndPhaseRandomisation)
{
    PALIXAudioProcessor p;

    struct Case { const char* name; float bound0, bound1; bool linked; };
    // Fat Bass uses no FX slot, so its bounds are expected to return to the parameter defaults
    // instead of following a slot count.
    const float initBound0 = defaultPlain (p, "fx.stackBound0"), initBound1 = defaultPlain (p, "fx.stackBound1");
    // The bounds follow the FX slots in use: one slot gives 0 and 0, two give 0 and 1, three give
    // 1 and 2. Linked sounds stand before unlinked ones, Shimmer Drone before Fat Bass and Drawbar
    // Organ before Glass Bell, so a link that is not cleared shows up.
    const Case cases[] = {
        { "Saw Lead", 0, 1, false },
        { "FM Tine Piano", 1, 2, false },
        { "Bark Piano", 1, 2, false },
        { "Shimmer Drone", 1, 2, true },
        { "Fat Bass", initBound0, initBound1, false },
        { "Evolving FM Pad", 0, 1, true },
        { "Drawbar Organ", 0, 1, true },
        { "Glass Bell", 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Bounds and links start away from what the sound must leave.
        p.setParameterPlain ("fx.stackBound0", 9);
        p.setParameterPlain ("fx.stackBound1", 9);
        const auto* recipe = findRecipe (c.name);
        // The recipe is dereferenced on the next line, so a missing name has to end the test here.
        ASSERT_NE (recipe, nullptr);
        ASSERT_TRUE (p.applyFactoryRecipe (*recipe).isEmpty());

        EXPECT_EQ (plain (p, "fx.stackBound0"), c.bound0);
        EXPECT_EQ (plain (p, "fx.stackBound1"), c.bound1);
        for (auto l : { "A", "B", "C", "D" })
            EXPECT_EQ (plain (p, "env." + juce::String (l) + ".amp.link"), c.linked ? 1.0f : 0.0f) << l;
    }

    // Every operator with two or more unison voices plays them at random phases.
    for (const auto& recipe : palix::factoryRecipes())
    {
        SCOPED_TRACE (recipe.name);
        ASSERT_TRUE (p.applyFactoryRecipe (recipe).isEmpty());
        for (auto l : { "A", "B", "C", "D" })
        {
            const auto op = juce::String ("op.") + l + ".";
            // Saw Lead has 4 voices on A and 3 on B, so both must read 1; an operator with a
            // single voice must read 0, even if the previous sound had set it to 1.
            EXPECT_EQ (plain (p, op + "phaserand"), plain (p, op + "uni") >= 2.0f ? 1.0f : 0.0f) << l;
        }
    }
}

TEST_F (FactorySounds, FilterKeyTrackingIsFullUnlessTheSoundSetsIt)
{
    PALIXAudioProcessor p;
    const auto* initSine = findRecipe ("Init Sine");   // no filter
    const auto* fatBass = findRecipe ("Fat Bass");     // key tracking 0.5
    // Both pointers are checked together because both are dereferenced below.
    ASSERT_TRUE (initSine != nullptr && fatBass != nullptr);

    // Starts from a value that neither sound gives, so the 1.0 below must come from applying Init
    // Sine. Fat Bass then has to replace that 1.0 with its own 0.5.
    p.setParameterPlain ("filter.0.keytrack", 0.2f);
    ASSERT_TRUE (p.applyFactoryRecipe (*initSine).isEmpty());
    EXPECT_EQ (plain (p, "filter.0.keytrack"), 1.0f);
    ASSERT_TRUE (p.applyFactoryRecipe (*fatBass).isEmpty());
    EXPECT_FLOAT_EQ (plain (p, "filter.0.keytrack"), 0.5f);
}
