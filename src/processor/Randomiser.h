#pragma once

// The randomiser's engine records: the sixteen sound categories the dice can touch, the
// context of one run (its amount and its coin tosses), the scope that makes a rule write
// exact values, and the small helpers the category rules share. The rules themselves are
// operations of the processor (Randomiser*.cpp); everything here runs on the message thread.

#include <juce_core/juce_core.h>

#include <array>

namespace palix
{
// One category of the randomiser. A category with a switch parameter is lit by that "rand."
// parameter; the others by bit `index` of the processor's category mask.
struct RandomiseCategory
{
    const char* title;
    const char* help;
    const char* switchId; // nullptr: the category lives in the mask
    bool defaultOn;
};

constexpr int numRandomiseCategories = 16;

inline constexpr std::array<RandomiseCategory, numRandomiseCategories> randomiseCategories { {
    { "OSC TUNING", "ratios, fine tune, start phase", "rand.tune", true },
    { "UNISON", "unison voices, detune, phase spread", "rand.uni", true },
    { "WAVES", "the wavetables (and each source's own sound)", "rand.harm", true },
    { "ENVELOPES", "amp envelopes and ENV2..4", "rand.env", true },
    { "FM MATRIX", "FM cables, osc feedback, OUT levels", "rand.matrix", true },
    { "FILTERS", "FILTER01 (and sometimes a gentle FILTER02)", "rand.filter", true },
    { "OSC TYPE",
      "OSC A may become a WAVETABLE, B-D NOISE / PLUCK / FORMANT / WAVETABLE (a loaded file: GRANULAR / SAMPLE)",
      nullptr, false },
    { "MOD MATRIX", "LFO / envelope / velocity assignments and the LFO shapes", nullptr, true },
    { "MACROS", "what the 8 macros drive, their names and positions", nullptr, true },
    { "FX CHAIN", "which FX, in which order, and their settings", nullptr, true },
    { "ROUTING", "the ROUTE graph: how oscs reach the filters and FX stacks", nullptr, true },
    { "SCALE", "scale filter on / root / type", nullptr, false },
    { "VOICE", "MONO / POLY and glide", nullptr, false },
    { "CHORD", "chord mode on / off and a musical chord shape", nullptr, false },
    { "ARP", "arpeggiator on / off, mode, rate, octaves, gate and swing", nullptr, false },
    { "VOICING", "analog voicing on / off, the knobs, a new seed and a fresh detune grid", nullptr, false },
} };

// The row of a category; the index is held to 0..15.
constexpr const RandomiseCategory& randomiseCategory (int index) noexcept
{
    return randomiseCategories[(size_t) (index < 0 ? 0 : (index >= numRandomiseCategories ? numRandomiseCategories - 1 : index))];
}

// The bits of the category mask that can be used: categories without a switch parameter.
constexpr int randomiseMaskBits() noexcept
{
    int mask = 0;
    for (int i = 0; i < numRandomiseCategories; ++i)
        if (randomiseCategories[(size_t) i].switchId == nullptr)
            mask |= 1 << i;
    return mask;
}

// The mask of a fresh instance: the default-on categories that have no switch parameter.
constexpr int defaultRandomiseMask() noexcept
{
    int mask = 0;
    for (int i = 0; i < numRandomiseCategories; ++i)
        if (randomiseCategories[(size_t) i].switchId == nullptr && randomiseCategories[(size_t) i].defaultOn)
            mask |= 1 << i;
    return mask;
}

static_assert (randomiseMaskBits() == 0xFFC0);
static_assert (defaultRandomiseMask() == 0x780);

// The mask bits of the categories the run order names.
namespace randbit
{
constexpr int oscType = 6, modMatrix = 7, macros = 8, fxChain = 9, routing = 10, scale = 11, voice = 12, chord = 13,
              arp = 14, voicing = 15;
}

// One run of the randomiser: the amount (0.01 to 1 while a run is going) and the generator
// of every coin toss the amount asks for.
struct RandomiseContext
{
    float amount = 1.0f;
    juce::Random chance; // seeded randomly on construction
    // While set, the processor's amount-aware setter writes values as drawn.
    bool exactValues = false;
};

// Makes the run write exact values while it lives and restores what it found when it ends;
// scopes nest. On no context it does nothing.
class RandomiseExactScope
{
public:
    explicit RandomiseExactScope (RandomiseContext* c) noexcept : context (c)
    {
        if (context != nullptr)
        {
            previous = context->exactValues;
            context->exactValues = true;
        }
    }

    ~RandomiseExactScope()
    {
        if (context != nullptr)
            context->exactValues = previous;
    }

private:
    RandomiseContext* context;
    bool previous = false;

    JUCE_DECLARE_NON_COPYABLE (RandomiseExactScope)
};

// lo + (hi - lo) x the generator's next float: a value in [lo, hi).
inline float uniformBetween (juce::Random& g, float lo, float hi) noexcept
{
    return lo + (hi - lo) * g.nextFloat();
}

// "RANDOM " + an adjective + " " + a noun, two draws of the generator; the words never repeat.
juce::String makeRandomPatchName (juce::Random& g);

// A new modulation row in the form the processor's row list uses: "modIdx", "target",
// "depth" and "bipolar", in that order.
juce::var makeModRow (int source, const juce::String& target, float depth, bool bipolar);
} // namespace palix
