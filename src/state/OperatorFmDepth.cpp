#include "state/OperatorConverter.h"

#include <cmath>

// FM depths beyond this synthesiser's range. An FM amount of 1 is 5.5 radians, but a loud
// Operator modulator reaches about 2.9 times that. Operators that the preset leaves silent
// make up the rest as phase-locked copies of the over-driven modulator: the same wave, tuning,
// envelope and feedback, sending the excess into the same targets, not heard at the output.
// A copy is only ever made from a silent operator, so it never overwrites a sound that is heard.
namespace varn
{
using detail::importSilence;

namespace
{
bool isFmId (const juce::String& id) { return id.length() == 7 && id.startsWith ("mod.") && id[5] == '.'; }
} // namespace

bool paramBelongsToOperator (const juce::String& id, char letter)
{
    const auto L = juce::String::charToString ((juce::juce_wchar) letter);
    if (id.startsWith ("op." + L + ".") || id.startsWith ("env." + L + ".") || id == "out." + L)
        return true;
    return isFmId (id) && (id[4] == (juce::juce_wchar) letter || id[6] == (juce::juce_wchar) letter);
}

juce::String remapOperatorParamId (const juce::String& id, char from, char to)
{
    const auto F = juce::String::charToString ((juce::juce_wchar) from);
    const auto T = juce::String::charToString ((juce::juce_wchar) to);
    for (const char* family : { "op.", "env." })
    {
        const auto prefix = family + F + ".";
        if (id.startsWith (prefix))
            return family + T + "." + id.substring (prefix.length());
    }
    return {};
}

void copyOperatorInRecipe (OperatorImportRecipe& recipe, int a, int b, float x)
{
    const char A = (char) ('A' + a), B = (char) ('A' + b);

    // What the recipe already sends into a, and what a sends; later entries win.
    float in[4] {}, out[4] {};
    for (const auto& p : recipe.params)
    {
        if (! isFmId (p.id))
            continue;
        const int P = (int) (p.id[4] - 'A'), Q = (int) (p.id[6] - 'A');
        if (P < 0 || P > 3 || Q < 0 || Q > 3)
            continue;
        if (Q == a)
            in[P] = p.value;
        if (P == a)
            out[Q] = p.value;
    }

    const auto params = recipe.params;
    const auto choices = recipe.choices;
    const auto routes = recipe.routes;
    const auto waveOps = recipe.waveOps;
    const int env1OfA = detail::importSource::env1 + a, env1OfB = detail::importSource::env1 + b;

    // Everything of b goes, the order of the rest stays.
    std::erase_if (recipe.params, [B] (const auto& p) { return paramBelongsToOperator (p.id, B); });
    std::erase_if (recipe.choices, [B] (const auto& c) { return paramBelongsToOperator (c.id, B); });
    std::erase_if (recipe.routes, [B, env1OfB] (const auto& r) { return paramBelongsToOperator (r.target, B) || r.source == env1OfB; });
    std::erase_if (recipe.waveOps, [b] (const auto& w) { return w.op == b; });

    // a's own entries under b's letter.
    for (const auto& p : params)
        if (const auto moved = remapOperatorParamId (p.id, A, B); moved.isNotEmpty())
            recipe.param (moved, p.value);
    for (const auto& c : choices)
        if (const auto moved = remapOperatorParamId (c.id, A, B); moved.isNotEmpty())
            recipe.choice (moved, c.text);
    for (const auto& r : routes)
        if (const auto moved = remapOperatorParamId (r.target, A, B); moved.isNotEmpty())
            recipe.route (r.source == env1OfA ? env1OfB : r.source, moved, r.depth, r.bipolar);
    for (const auto& w : waveOps)
        if (w.op == a)
            recipe.waveOps.push_back ({ b, w.preset, w.amplitudes });

    // b hears what a hears, but a itself, and sends the excess to a's targets.
    for (int i = 0; i < 4; ++i)
    {
        if (i == b)
            continue;
        const char I = (char) ('A' + i);
        recipe.fm (I, B, i == a ? 0.0f : in[i]);
        recipe.fm (B, I, i != a && out[i] > 0.0f ? x : 0.0f);
    }

    recipe.level (B, 0.0f);
    recipe.param (palix::opParamId (B, "on"), 1.0f);
}

namespace detail
{
void OperatorConverter::fmDepthBeyondRange()
{
    for (int s = 0; s < 4; ++s)
    {
        const float index = ops[s].fmIndex;
        if (index <= 1.0001f)
            continue;

        const auto& source = preset.osc[(size_t) s];
        std::vector<int> chosen;

        // A free-running phase would drift apart from its copy, and noise has no phase to lock.
        if (tuning.phaseLockedCopies && source.retrigger && source.waveForm != 20 && source.waveForm != 21)
        {
            const int wanted = (int) std::ceil (index - 1.0001f);
            for (int c = 0; c < 4 && (int) chosen.size() < wanted; ++c)
            {
                const auto& o = preset.osc[(size_t) c];
                if (c != s && ! ops[c].copy && ops[c].fmIndex <= 1.0001f && (! o.isOn || o.volume <= importSilence))
                    chosen.push_back (c);
            }
        }

        float remaining = index - 1.0f;
        juce::String list;
        for (int c : chosen)
        {
            const float x = std::min (remaining, 1.0f);
            copyOperatorInRecipe (recipe, s, c, x);
            recipe.waveNames[(size_t) c] = recipe.waveNames[(size_t) s];
            ops[c].copy = true;
            list << (list.isEmpty() ? "" : " + ") << oscName (c);
            remaining -= x;
        }

        if (! chosen.empty())
            note (importNoteKind::approximated, oscName (s) + " FM depth " + formatOneDecimal (index * 5.5) + " rad: unused " + list
                                                    + " plays a phase-locked copy (the EZ view no longer matches the algorithm)");
        if (remaining > 1.0e-4f)
            note (importNoteKind::clipped, oscName (s) + " FM depth limited"
                                               + (chosen.empty() ? juce::String() : " (" + formatOneDecimal (remaining * 5.5) + " rad short)"));
    }
}
} // namespace detail
} // namespace varn
