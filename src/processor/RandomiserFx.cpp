#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "engine/voice/ModMatrix.h"

#include <algorithm>
#include <vector>

// The FX CHAIN and ROUTING categories of the randomiser: a few units from a short list in a
// musical order with settings in ranges that suit each, and one of four signal layouts.
namespace
{
enum FxType
{
    delay = 1, reverb = 2, chorus = 3, phaser = 4, flanger = 5, distortion = 6, compression = 7, eq = 11,
    utility = 15, gater = 16, exciter = 21, dynamics = 24
};

struct FxKind
{
    int type;
    int orderKey; // units are placed in ascending key: tone shaping first, space last
};

constexpr FxKind fxKinds[] = { { eq, 0 },      { distortion, 1 }, { compression, 2 }, { exciter, 3 },
                               { chorus, 4 },  { flanger, 4 },    { phaser, 4 },      { gater, 5 },
                               { utility, 6 }, { delay, 7 },      { reverb, 8 } };
constexpr int numFxKinds = (int) std::size (fxKinds);

constexpr int numRouteSources = 9, numRouteDestinations = 6;
enum RouteSource { oscA, oscB, oscC, oscD, filter1Out, filter2Out, stack1Out, stack2Out, stack3Out };
enum RouteDestination { toFilter1, toFilter2, toStack1, toStack2, toStack3, toOut };

struct Cell
{
    int source, destination;
};

// The four layouts' lit cells.
const std::vector<Cell>& routingLayout (int layout)
{
    static const std::vector<Cell> layouts[4] = {
        // Everything through both filters in series, then the three stacks in series.
        { { oscA, toFilter1 }, { oscB, toFilter1 }, { oscC, toFilter1 }, { oscD, toFilter1 },
          { filter1Out, toFilter2 }, { filter2Out, toStack1 }, { stack1Out, toStack2 }, { stack2Out, toStack3 },
          { stack3Out, toOut } },
        // Parallel filters that join in the stacks.
        { { oscA, toFilter1 }, { oscB, toFilter1 }, { oscC, toFilter2 }, { oscD, toFilter2 },
          { filter1Out, toStack1 }, { filter2Out, toStack1 }, { stack1Out, toStack2 }, { stack2Out, toStack3 },
          { stack3Out, toOut } },
        // Two separate lanes; STACK 3 gets no input.
        { { oscA, toFilter1 }, { oscB, toFilter1 }, { oscC, toFilter2 }, { oscD, toFilter2 },
          { filter1Out, toStack1 }, { filter2Out, toStack2 }, { stack1Out, toOut }, { stack2Out, toOut } },
        // A and B through both filters, C and D straight into the stacks.
        { { oscA, toFilter1 }, { oscB, toFilter1 }, { oscC, toStack1 }, { oscD, toStack1 },
          { filter1Out, toFilter2 }, { filter2Out, toStack1 }, { stack1Out, toStack2 }, { stack2Out, toStack3 },
          { stack3Out, toOut } },
    };
    return layouts[juce::jlimit (0, 3, layout)];
}

// One placed unit's values; a DYNAMICS unit also carries its starter curve.
struct UnitValues
{
    float mix = 0.0f;
    std::array<float, 10> p { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
    int dynPreset = 0;
};

UnitValues unitRecipe (int type, juce::Random& g)
{
    const auto u = [&g] (float lo, float hi) { return palix::uniformBetween (g, lo, hi); };
    UnitValues v;
    v.mix = u (0.2f, 0.5f);
    auto& p = v.p;
    switch (type)
    {
        case delay:
            p[0] = u (0.3f, 0.7f);
            p[1] = u (0.2f, 0.5f);
            p[2] = u (0.4f, 0.9f);
            p[3] = g.nextBool() ? 0.0f : u (0.3f, 0.8f);
            v.mix = u (0.15f, 0.4f);
            if (g.nextFloat() < 0.35f)
                p[9] = u (0.2f, 0.55f);
            break;
        case reverb:
        {
            static constexpr float algorithms[] = { 0.1f, 0.3f, 0.5f, 0.7f }; // HALL, PLATE, ROOM, SPRING
            p[0] = u (0.3f, 0.8f);
            p[1] = u (0.3f, 0.7f);
            p[2] = u (0.3f, 0.8f);
            p[3] = u (0.5f, 1.0f);
            p[4] = u (0.0f, 0.25f);
            p[5] = algorithms[g.nextInt (4)];
            p[7] = 0.0f;
            p[8] = 0.0f;
            v.mix = u (0.12f, 0.35f);
            break;
        }
        case chorus:
            p[0] = u (0.2f, 0.55f);
            p[1] = u (0.3f, 0.7f);
            p[2] = u (0.0f, 0.4f);
            p[3] = u (0.5f, 1.0f);
            p[4] = u (0.3f, 0.7f);
            v.mix = u (0.3f, 0.5f);
            break;
        case phaser:
            p[0] = u (0.15f, 0.55f);
            p[1] = u (0.3f, 0.8f);
            p[2] = u (0.1f, 0.5f);
            p[3] = u (0.0f, 1.0f);
            p[4] = u (0.3f, 0.7f);
            v.mix = u (0.3f, 0.55f);
            break;
        case flanger:
            p[0] = u (0.1f, 0.5f);
            p[1] = u (0.3f, 0.7f);
            p[2] = u (0.15f, 0.5f);
            p[3] = u (0.2f, 0.6f);
            p[4] = u (0.3f, 0.7f);
            v.mix = u (0.3f, 0.5f);
            break;
        case distortion:
        {
            static constexpr int shapes[] = { 0, 0, 4, 5, 6, 2 }; // TANH twice, SINE, TUBE, PHASE, CUBE
            p[0] = u (0.15f, 0.5f);
            p[1] = u (0.3f, 0.7f);
            p[2] = ((float) shapes[g.nextInt (6)] + 0.5f) / 7.0f;
            p[3] = u (0.4f, 0.5f);
            p[4] = u (0.0f, 0.15f);
            p[5] = u (0.75f, 1.0f);
            v.mix = u (0.25f, 0.6f);
            break;
        }
        case eq:
        {
            float draws[8];
            for (int i = 0; i < 8; ++i)
                draws[i] = (i % 2 == 0) ? u (0.38f, 0.62f) : u (0.35f, 0.65f);
            const auto defaults = palix::EqBands::defaults();
            const auto& selected = defaults.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, defaults.selected)];
            p[0] = juce::jlimit (0.0f, 1.0f, selected.frequency + (draws[3] - 0.5f) / 3.0f);
            p[1] = juce::jlimit (0.0f, 1.0f, selected.gain + draws[2] - 0.5f);
            p[2] = selected.q;
            p[3] = 0.5f;
            p[4] = 1.0f;
            p[5] = 0.5f;
            v.mix = 1.0f;
            break;
        }
        case utility:
            p[0] = u (0.5f, 0.85f);
            p[1] = u (0.3f, 0.7f);
            p[2] = u (0.4f, 0.6f);
            v.mix = u (0.6f, 1.0f);
            break;
        case gater:
            p[0] = u (0.2f, 0.6f);
            p[1] = u (0.15f, 0.55f);
            p[2] = u (0.0f, 0.6f);
            p[3] = u (0.0f, 0.5f);
            v.mix = u (0.5f, 1.0f);
            break;
        case exciter:
            p[0] = u (0.15f, 0.5f);
            p[1] = u (0.3f, 0.8f);
            p[2] = u (0.3f, 0.7f);
            v.mix = u (0.2f, 0.5f);
            break;
        case dynamics:
        {
            // The starter curves but the gate.
            static constexpr int presets[] = { 0, 1, 3, 4, 5 };
            v.dynPreset = presets[juce::jlimit (0, 4, (int) (5.0f * g.nextFloat()))];
            (void) g.nextFloat(); // a draw the recipe makes and does not use
            p[0] = 0.0f;
            p[1] = u (0.1f, 0.5f);
            p[2] = u (0.3f, 0.7f);
            p[3] = 0.5f;
            p[5] = 0.5f;
            p[6] = 0.5f;
            p[7] = 1.0f;
            p[8] = 0.0f;
            p[4] = u (0.3f, 0.7f);
            v.mix = u (0.5f, 1.0f);
            break;
        }
        default:
            break;
    }
    return v;
}

juce::String slotId (int slot, const char* suffix) { return "fx." + juce::String (slot) + "." + suffix; }

// The stack bounds for k placed units: the two-lane layout splits them between STACK 1 and
// STACK 2; the serial layouts put the last unit into STACK 3.
std::pair<int, int> stackBounds (int k, int layout)
{
    if (layout == 2)
        return { (k + 1) / 2, k };
    const int j = juce::jmax (0, k - 1);
    return { j / 2, j };
}
} // namespace

//==============================================================================
void PALIXAudioProcessor::randomiseFxChain (juce::Random& g, bool fxChain, bool routing)
{
    if (routing)
        routing = rollRandomiseAmount();
    if (fxChain)
        fxChain = rollRandomiseAmount();
    if (! routing && ! fxChain)
        return;

    const palix::RandomiseExactScope exact (randomiseContext);
    palix::FxEditScope fxEdit (*this);
    // The coming type changes are a layout change: no resources per change, no compaction.
    fxSlotMoveActive.exchange (true);
    int layout = -1;

    if (routing)
    {
        const int r = g.nextInt (100);
        layout = r < 40 ? 0 : (r < 60 ? 1 : (r < 80 ? 2 : 3));
        std::array<std::array<bool, numRouteDestinations>, numRouteSources> lit {};
        for (const auto& cell : routingLayout (layout))
            lit[(size_t) cell.source][(size_t) cell.destination] = true;
        for (int s = 0; s < numRouteSources; ++s)
            for (int d = 0; d < numRouteDestinations; ++d)
                setRandomisedParameter ("fx.g" + juce::String (s) + juce::String (d), lit[(size_t) s][(size_t) d] ? 1.0f : 0.0f);
    }

    std::array<int, numFxSlots> typesBefore {};
    for (int slot = 0; slot < numFxSlots; ++slot)
        typesBefore[(size_t) slot] = getFxSlotType (slot);

    if (fxChain)
    {
        const int r = g.nextInt (100);
        const int fxCount = getRandomFxCount();
        const int n = fxCount == 0 ? (r < 20 ? 0 : (r < 50 ? 1 : (r < 78 ? 2 : 3))) : juce::jmin (fxCount, numFxKinds);

        std::vector<int> picked;
        std::array<bool, numFxKinds> taken {};
        while ((int) picked.size() < n)
        {
            const int k = g.nextInt (numFxKinds);
            if (taken[(size_t) k])
                continue;
            taken[(size_t) k] = true;
            picked.push_back (k);
        }
        std::stable_sort (picked.begin(), picked.end(),
                          [] (int a, int b) { return fxKinds[a].orderKey < fxKinds[b].orderKey; });

        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            if (slot >= n)
            {
                // Only the type: the slot's other values stay for the user to find again.
                setRandomisedParameter (slotId (slot, "type"), 0.0f);
                continue;
            }

            int type = fxKinds[picked[(size_t) slot]].type;
            if (type == compression)
                type = dynamics;
            const auto values = unitRecipe (type, g);
            setRandomisedParameter (slotId (slot, "on"), 1.0f);
            setRandomisedParameter (slotId (slot, "sync"), 0.0f);
            setRandomisedParameter (slotId (slot, "mix"), values.mix);
            for (int k = 0; k < 10; ++k)
                setRandomisedParameter ("fx." + juce::String (slot) + ".p" + juce::String (k), values.p[(size_t) k]);
            setRandomisedParameter (slotId (slot, "type"), (float) type);

            if (type == eq)
            {
                const auto stored = getFxEqBands (slot);
                const auto fresh = palix::EqBands::defaults();
                if (! stored.equals (fresh))
                    undoManager.perform (new varn::FxEqBandsAction (*this, slot, stored, fresh));
            }
            else if (type == dynamics)
            {
                const auto stored = getFxDynCurve (slot);
                const auto fresh = palix::DynCurve::fromPreset (values.dynPreset);
                if (! (stored == fresh))
                    undoManager.perform (new varn::FxDynCurveAction (*this, slot, stored, fresh));
            }
        }

        const auto [bound0, bound1] = stackBounds (n, layout);
        setRandomisedParameter ("fx.stackBound0", (float) bound0);
        setRandomisedParameter ("fx.stackBound1", (float) bound1);

        // Rows on the parameters of a unit that was replaced would now move something else;
        // a row on the mix still means the same when the slot holds a unit.
        const auto rows = modAssignmentsToVar();
        juce::Array<juce::var> before, kept;
        if (const auto* list = rows.getArray())
            before = *list;
        for (const auto& row : before)
        {
            int slot = -1, parameter = -1;
            const auto target = row["target"].toString().toStdString();
            if (palix::parseFxParamId (target, slot, parameter) && slot >= 0 && slot < numFxSlots)
            {
                const int now = getFxSlotType (slot);
                if (now != typesBefore[(size_t) slot] && ! (parameter == 0 && now != 0))
                    continue;
            }
            kept.add (row);
        }
        if (kept.size() != before.size())
            undoManager.perform (new varn::AssignListAction (*this, before, kept));
    }

    // The slot values reach the tree while the edit is still marked as running.
    parameters.copyState();
    if (onFxLayoutChanged)
        onFxLayoutChanged();
    fxSlotMoveActive.store (false);
    fxEdit.close();
}
