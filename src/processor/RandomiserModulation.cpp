/*
 * Builds a new modulation row list in memory and hands it over as one undoable action at the end.
 * It first collects possible targets from the current parameter values and effect slots, then
 * decides which existing rows stay, and finally appends new matrix rows and macro rows to those
 * survivors. Both halves share the slot type snapshot and the growing list, so the old rows must
 * be sorted out before either half adds its own. Values are drawn from the passed generator, while
 * the chance rolls for partial amounts go through the processor.
 */
#include "processor/PluginProcessor.h"
#include "processor/UndoableActions.h"
#include "engine/voice/ModMatrix.h"
#include "state/PatchRecipe.h"
#include "ui/harmonics/Shapes.h"

#include <algorithm>
#include <vector>

// The MOD MATRIX and MACROS categories of the randomiser: new rows from the generators,
// envelopes, velocity, random and note sources to targets the sound uses, running generators
// with fresh shapes, and two to four macros with musical roles that fit the sound.
namespace
{
constexpr int sourceNote = 10, firstMacroSource = 16, lastMacroSource = 23, firstPerVoiceSource = 25;

// A possible target for a matrix row. The depth is drawn between lowest and highest;
// bipolarAllowed only permits a two-way row, as the source and a coin toss decide too.
struct TargetCandidate
{
    juce::String id;
    float lowest, highest;
    bool bipolarAllowed;
};

// A possible macro whose depth is already drawn. The role serves both as the macro's name and as
// the key that keeps two macros from doing the same job.
struct MacroCandidate
{
    juce::String role, target;
    float depth;
    bool bipolar;
    float knob;
};

juce::String letter (int op) { return juce::String::charToString ((juce::juce_wchar) ('A' + op)); }
juce::String cableId (int from, int to) { return "mod." + letter (from) + "." + letter (to); }
// Identifies a row by source and target together, such as 0>filter.0.cutoff, so one target can
// still take rows from several sources.
juce::String rowKey (int source, const juce::String& target) { return juce::String (source) + ">" + target; }

// Takes three floats per point. Testing i + 2 against the size copes with an empty list and drops
// an incomplete tail: seven floats give two points and the last float is ignored.
std::vector<palix::CurvePoint> pointsOf (const std::vector<float>& flat)
{
    std::vector<palix::CurvePoint> points;
    for (size_t i = 0; i + 2 < flat.size(); i += 3)
        points.push_back ({ flat[i], flat[i + 1], flat[i + 2] });
    return points;
}

std::vector<float> floatsOf (const juce::var& list)
{
    std::vector<float> values;
    if (const auto* items = list.getArray())
        for (const auto& v : *items)
            values.push_back ((float) (double) v);
    return values;
}
} // namespace

void PALIXAudioProcessor::randomiseModulation (juce::Random& g, bool mod, bool macros)
{
    // The macros are accepted or dropped as a whole here; the matrix is rolled row by row further
    // down.
    if (macros)
        macros = rollRandomiseAmount();
    if (! mod && ! macros)
        return;

    const bool partial = randomiseContext != nullptr && randomiseContext->amount < 1.0f;
    const auto plain = [this] (const juce::String& id) { return readParameterPlain (id, 0.0f); };

    // Targets the current sound actually uses.
    std::vector<TargetCandidate> targets;
    targets.push_back ({ "filter.0.cutoff", 0.15f, 0.4f, true });
    targets.push_back ({ "filter.0.res", 0.05f, 0.2f, false });
    for (int op = 0; op < 4; ++op)
    {
        if (plain ("out." + letter (op)) > 0.001f)
            targets.push_back ({ "op." + letter (op) + ".pan", 0.2f, 0.5f, true });
        // Feedback has no level check: an operator with its output at zero can still reach the
        // sound through a cable.
        targets.push_back ({ "op." + letter (op) + ".fb", 0.08f, 0.22f, false });
        for (int to = 0; to < 4; ++to)
            if (to != op && plain (cableId (op, to)) > 0.001f)
                targets.push_back ({ cableId (op, to), 0.08f, 0.25f, true });
    }
    std::array<int, numFxSlots> slotTypes {};
    for (int slot = 0; slot < numFxSlots; ++slot)
    {
        // The type is kept even for a unit that is switched off, because the macro roles below
        // choose by type alone.
        slotTypes[(size_t) slot] = getFxSlotType (slot);
        if (slotTypes[(size_t) slot] >= 1 && plain ("fx." + juce::String (slot) + ".on") > 0.5f)
            targets.push_back ({ "fx." + juce::String (slot) + ".mix", 0.1f, 0.25f, false });
    }
    targets.erase (std::remove_if (targets.begin(), targets.end(),
                                   [] (const TargetCandidate& c) { return palix::modDestinationOf (c.id) < 0; }),
                   targets.end());

    // The rows that stay: key tracking and per-voice rows always, macro rows unless the
    // macros are redone, the others unless the matrix is (at a partial amount, by chance).
    juce::Array<juce::var> before, after;
    const auto current = modAssignmentsToVar();
    if (const auto* list = current.getArray())
        before = *list;
    juce::StringArray keys;
    for (const auto& row : before)
    {
        const int source = (int) row["modIdx"];
        const auto target = row["target"].toString();
        bool keep = true;
        const bool keyTracking = source == sourceNote && (bool) row["bipolar"] && target.startsWith ("filter.")
                                 && target.endsWith (".cutoff");
        // This test must come first, or a key tracking row would reach the mod branch and be
        // dropped like the other rows. Source 24 is neither a macro nor per-voice, so it does go
        // to that branch.
        if (keyTracking || source >= firstPerVoiceSource)
            keep = true;
        else if (source >= firstMacroSource && source <= lastMacroSource)
            keep = ! macros;
        else if (mod)
            keep = partial && ! rollRandomiseAmount();
        if (! keep)
            continue;
        after.add (row);
        keys.add (rowKey (source, target));
    }

    if (mod)
    {
        std::array<bool, 4> used {};
        // Two to four attempts, not rows: a pair that is already in the list uses up its attempt
        // without adding anything.
        const int attempts = 2 + g.nextInt (3);
        for (int attempt = 0; attempt < attempts && ! targets.empty(); ++attempt)
        {
            static constexpr int sources[] = { 0, 0, 1, 1, 2, 3, 13, 14, 15, 9, 12, 10 };
            const int source = sources[g.nextInt (12)];
            const auto& candidate = targets[(size_t) g.nextInt ((int) targets.size())];
            const auto key = rowKey (source, candidate.id);
            if (keys.contains (key))
                continue;
            // Stored before the roll below, so a pair that the roll rejects cannot come back on a
            // later attempt.
            keys.add (key);
            // Only the generators swing both ways; envelopes and note sources push one way.
            const bool bipolar = candidate.bipolarAllowed && source <= 3 && g.nextBool();
            const float depth = palix::uniformBetween (g, candidate.lowest, candidate.highest);
            // Rolled after direction and depth are drawn, so a rejected row takes the same draws
            // from g as an accepted one.
            if (partial && ! rollRandomiseAmount())
                continue;
            after.add (palix::makeModRow (source, candidate.id, depth, bipolar));
            if (source <= 3)
                used[(size_t) source] = true;
        }

        for (int n = 0; n < 4; ++n)
        {
            // Only a generator that gained a row in this run is reset; one that merely serves kept
            // rows keeps its rate and curve.
            if (! used[(size_t) n])
                continue;
            const auto prefix = "modparam." + juce::String (n) + ".";
            setRandomisedParameter (prefix + "mode", 1.0f); // LOOP
            setRandomisedParameter (prefix + "sync", 0.0f);
            setRandomisedParameter (prefix + "feel", 0.0f);
            setRandomisedParameter (prefix + "rate", 0.2f + 4.8f * g.nextFloat());
            static constexpr int shapes[] = { 1, 1, 2, 3, 4, 5, 6 }; // never the one-way ramp
            auto shape = pointsOf (varn::lfoShapePoints (shapes[g.nextInt (7)]));
            auto points = pointsOf (floatsOf (modCurveToVar (n)["flat"]));
            // Only the curve change depends on this roll. The shape is already drawn, so the
            // sequence of g is the same either way.
            if (rollRandomiseAmount())
                undoManager.perform (new varn::ModCurveAction (*this, n, std::move (points), std::move (shape)));
        }
    }

    if (macros)
    {
        const palix::RandomiseExactScope exact (randomiseContext);
        std::vector<MacroCandidate> roles;
        // These two roles are added unconditionally, so there are always two different names and
        // the lower limit of two macros can be met.
        roles.push_back ({ "BRIGHT", "filter.0.cutoff", 0.25f + 0.15f * g.nextFloat(), true, 0.5f });
        roles.push_back ({ "RESO", "filter.0.res", 0.15f + 0.15f * g.nextFloat(), false, 0.0f });
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            const int type = slotTypes[(size_t) slot];
            const auto mix = "fx." + juce::String (slot) + ".mix";
            if (type == 1 || type == 2)
                roles.push_back ({ "SPACE", mix, 0.25f + 0.15f * g.nextFloat(), false, 0.0f });
            else if (type >= 3 && type <= 5)
                roles.push_back ({ "MOTION", mix, 0.25f + 0.15f * g.nextFloat(), false, 0.0f });
            else if (type == 6)
                roles.push_back ({ "GRIT", mix, 0.3f + 0.2f * g.nextFloat(), false, 0.0f });
        }
        for (int op = 0; op < 4; ++op)
        {
            if (plain ("out." + letter (op)) > 0.001f)
                roles.push_back ({ "PAN", "op." + letter (op) + ".pan", 0.3f + 0.2f * g.nextFloat(), true, 0.5f });
            for (int to = 0; to < 4; ++to)
                if (to != op && plain (cableId (op, to)) > 0.001f)
                    roles.push_back ({ "FM", cableId (op, to), 0.15f + 0.15f * g.nextFloat(), false, 0.0f });
            if (plain ("op." + letter (op) + ".uni") > 1.5f)
                roles.push_back ({ "DETUNE", "op." + letter (op) + ".det", 0.1f + 0.15f * g.nextFloat(), false, 0.0f });
        }

        // Shuffles from the back, swapping each entry with one at or before it. Walking the list
        // in order afterwards then gives a random choice without repeats.
        for (int i = (int) roles.size() - 1; i >= 1; --i)
            std::swap (roles[(size_t) i], roles[(size_t) g.nextInt (i + 1)]);

        const int wanted = 2 + g.nextInt (3);
        juce::StringArray names;
        std::array<float, 8> knobs {};
        for (const auto& role : roles)
        {
            if (names.size() >= wanted)
                break;
            if (names.contains (role.role))
                continue;
            // At most four names are taken, so m is 0 to 3 and the sources are 16 to 19. The old
            // macro rows were dropped above, so these cannot clash with them.
            const int m = names.size();
            after.add (palix::makeModRow (firstMacroSource + m, role.target, role.depth, role.bipolar));
            names.add (role.role);
            knobs[(size_t) m] = role.knob;
        }

        // Covers all eight macros, so those without a role get knob 0 and an empty name. Parameter
        // ids count from 1, names and sources from 0.
        for (int m = 0; m < 8; ++m)
        {
            setRandomisedParameter ("macro." + juce::String (m + 1), knobs[(size_t) m]);
            auto name = m < names.size() ? palix::sanitiseMacroName (names[m]) : juce::String();
            if (name == palix::defaultMacroName (m))
                name = {};
            const auto old = getMacroName (m);
            if (name != old)
                undoManager.perform (new varn::MacroNameAction (*this, m, old, name));
        }
    }

    undoManager.perform (new varn::AssignListAction (*this, before, after));
}
