/*
 * Answers which of eleven fixed four-operator wirings explains a set of FM amounts and output
 * levels, and converts between such a routing and one level per operator. Lookups go through
 * algorithmRow, whose null result for an unknown number makes the callers fall back to their
 * custom or empty case. Switching algorithms runs algorithmLevels on the old routing and feeds the
 * result to buildAlgorithmState. The functions share only the constant table, so they can be
 * called in any order.
 */
#include "ui/fm/EzAlgorithmModel.h"

#include <algorithm>
#include <cmath>

namespace varn::ez
{
namespace
{
    // Operator indexes 0 to 3, used both as array positions and as bit numbers in carrierMask. The
    // wiring strings below are broken after each arrow because the letters A to D are also hex
    // digits, which a \x escape would swallow.
    enum { A, B, C, D };
}

// "\xe2\x86\x92" is the arrow, "\xc2\xb7" the middle dot that separates groups.
const AlgorithmRow algorithmTable[numAlgorithms] = {
    { 1, 1, 4, { { 0, 3 }, { 0, 2 }, { 0, 1 }, { 0, 0 } }, 3, { { D, C }, { C, B }, { B, A } }, 0b0001u,
      "D\xe2\x86\x92" "C\xe2\x86\x92" "B\xe2\x86\x92" "A", "1 CARRIER" },
    { 2, 2, 3, { { 0.5f, 2 }, { 0.5f, 1 }, { 0, 0 }, { 1, 0 } }, 3, { { C, B }, { D, B }, { B, A } }, 0b0001u,
      "C\xe2\x86\x92" "B \xc2\xb7 D\xe2\x86\x92" "B \xc2\xb7 B\xe2\x86\x92" "A", "1 CARRIER" },
    { 3, 2, 3, { { 0.5f, 2 }, { 0, 1 }, { 0, 0 }, { 1, 1 } }, 3, { { C, B }, { B, A }, { D, A } }, 0b0001u,
      "C\xe2\x86\x92" "B\xe2\x86\x92" "A \xc2\xb7 D\xe2\x86\x92" "A", "1 CARRIER" },
    { 4, 2, 3, { { 0.5f, 2 }, { 0, 1 }, { 1, 1 }, { 0.5f, 0 } }, 4, { { D, B }, { D, C }, { B, A }, { C, A } }, 0b0001u,
      "D\xe2\x86\x92" "B \xc2\xb7 D\xe2\x86\x92" "C \xc2\xb7 B\xe2\x86\x92" "A \xc2\xb7 C\xe2\x86\x92" "A", "1 CARRIER" },
    { 5, 2, 3, { { 1, 2 }, { 0, 2 }, { 0.5f, 1 }, { 0.5f, 0 } }, 3, { { D, C }, { C, B }, { C, A } }, 0b0011u,
      "D\xe2\x86\x92" "C \xc2\xb7 C\xe2\x86\x92" "B \xc2\xb7 C\xe2\x86\x92" "A", "2 CARRIERS" },
    { 6, 2, 3, { { 0, 2 }, { 1, 2 }, { 1, 1 }, { 1, 0 } }, 2, { { D, C }, { C, B } }, 0b0011u,
      "D\xe2\x86\x92" "C\xe2\x86\x92" "B \xc2\xb7 A", "2 CARRIERS" },
    { 7, 3, 2, { { 1, 1 }, { 0, 0 }, { 1, 0 }, { 2, 0 } }, 3, { { B, A }, { C, A }, { D, A } }, 0b0001u,
      "B\xe2\x86\x92" "A \xc2\xb7 C\xe2\x86\x92" "A \xc2\xb7 D\xe2\x86\x92" "A", "1 CARRIER" },
    { 8, 2, 2, { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 1, 0 } }, 2, { { B, A }, { D, C } }, 0b0101u,
      "B\xe2\x86\x92" "A \xc2\xb7 D\xe2\x86\x92" "C", "2 CARRIERS" },
    { 9, 3, 2, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 1, 0 } }, 3, { { D, A }, { D, B }, { D, C } }, 0b0111u,
      "D\xe2\x86\x92" "A \xc2\xb7 D\xe2\x86\x92" "B \xc2\xb7 D\xe2\x86\x92" "C", "3 CARRIERS" },
    { 10, 3, 2, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 2, 0 } }, 1, { { D, C } }, 0b0111u,
      "D\xe2\x86\x92" "C \xc2\xb7 A \xc2\xb7 B", "3 CARRIERS" },
    { 11, 4, 1, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, 0, {}, 0b1111u,
      "A \xc2\xb7 B \xc2\xb7 C \xc2\xb7 D", "4 CARRIERS" },
};

namespace
{
    // The comparison is strict, so a value exactly at the threshold is silent, and so is NaN.
    bool present (float v) noexcept { return v > silentLevel; }

    // The range test comes first because shifting by a negative or too large op is undefined. A
    // mask of 0b0101, as in algorithm 8, makes operators 0 and 2 carriers.
    bool carrierOf (const AlgorithmRow& alg, int op) noexcept
    {
        return op >= 0 && op < 4 && (alg.carrierMask & (1u << op)) != 0;
    }

    bool linkOf (const AlgorithmRow& alg, int m, int t) noexcept
    {
        // Stop at linkCount: the unused slots of links are zero-filled and would otherwise read as
        // a link from A to A.
        for (int k = 0; k < alg.linkCount; ++k)
            if (alg.links[k].modulator == m && alg.links[k].target == t)
                return true;
        return false;
    }

    // Bit t set for every link op -> t of the algorithm.
    int sendMaskOf (const AlgorithmRow& alg, int op) noexcept
    {
        int mask = 0;
        // In algorithm 4, D drives B and C, so op 3 gives (1 << 1) | (1 << 2) = 6. A carrier gives
        // 0, since no carrier in the table is also a modulator.
        for (int k = 0; k < alg.linkCount; ++k)
            if (alg.links[k].modulator == op)
                mask |= 1 << alg.links[k].target;
        return mask;
    }

    // Counts links the algorithm offers but the routing leaves unused; bestAlgorithm takes a lower
    // count as a closer fit.
    int silentLinks (const AlgorithmRow& alg, const FmState& s) noexcept
    {
        int silent = 0;
        for (int k = 0; k < alg.linkCount; ++k)
            silent += present (s.amount[alg.links[k].modulator][alg.links[k].target]) ? 0 : 1;
        return silent;
    }

    bool validOp (int op) noexcept { return op >= 0 && op < 4; }
} // namespace

const AlgorithmRow* algorithmRow (int n) noexcept
{
    // Returns a pointer into the static table, so callers neither free it nor need to worry about
    // its lifetime.
    return n >= 1 && n <= numAlgorithms ? &algorithmTable[n - 1] : nullptr;
}

bool isCarrier (int n, int op) noexcept
{
    const auto* alg = algorithmRow (n);
    return alg != nullptr && carrierOf (*alg, op);
}

bool hasLink (int n, int modulator, int target) noexcept
{
    const auto* alg = algorithmRow (n);
    return alg != nullptr && linkOf (*alg, modulator, target);
}

bool matchesAlgorithm (int n, const FmState& s) noexcept
{
    const auto* alg = algorithmRow (n);
    if (alg == nullptr)
        return false;

    // Only sound that the algorithm lacks rules it out here. Its own carriers and links may be
    // silent, so an all-silent routing fits every algorithm.
    for (int i = 0; i < 4; ++i)
    {
        if (present (s.out[i]) && ! carrierOf (*alg, i))
            return false;
        for (int j = 0; j < 4; ++j)
            if (j != i && present (s.amount[i][j]) && ! linkOf (*alg, i, j))
                return false;
    }

    // One operator level drives every send of a modulator, so its sends must agree.
    for (int k = 0; k < alg->linkCount; ++k)
        for (int l = k + 1; l < alg->linkCount; ++l)
        {
            // Silent sends are compared too. With C to B at 0.5 and C to A at 0, algorithm 5 is
            // rejected although both links exist, because one level could not reproduce that
            // difference.
            const auto m = alg->links[k].modulator;
            if (alg->links[l].modulator == m
                && std::abs (s.amount[m][alg->links[k].target] - s.amount[m][alg->links[l].target]) > equalSendTolerance)
                return false;
        }
    return true;
}

int bestAlgorithm (int preferred, const FmState& s) noexcept
{
    // A fitting preferred number wins even when another algorithm has fewer silent links, so the
    // displayed algorithm does not jump while a level passes through zero.
    if (matchesAlgorithm (preferred, s))
        return preferred;

    // The starting count exceeds any possible link count, so the first match is always taken.
    int best = 0, bestSilent = 1 << 30;
    for (int n = 1; n <= numAlgorithms; ++n)
    {
        if (! matchesAlgorithm (n, s))
            continue;
        const int silent = silentLinks (algorithmTable[n - 1], s);
        // Strictly less keeps the lowest number on ties. With only D to C present and C heard,
        // algorithm 8 fits with one silent link, algorithm 10 with none, so the result is 10.
        if (silent < bestSilent)
        {
            best = n;
            bestSilent = silent;
        }
    }
    return best;
}

std::array<float, 4> algorithmLevels (const FmState& s, int n) noexcept
{
    const auto* alg = algorithmRow (n);
    std::array<float, 4> levels {};
    for (int i = 0; i < 4; ++i)
    {
        if (alg != nullptr && carrierOf (*alg, i))
        {
            levels[(size_t) i] = s.out[i];
            continue;
        }
        // A mask of 0 leads to the custom branch below. In the table each operator that is not a
        // carrier has at least one link, so only an unknown n gets there.
        const int mask = alg != nullptr ? sendMaskOf (*alg, i) : 0;
        if (mask != 0)
        {
            // Sends of a matching routing may still differ within the tolerance; the largest
            // stands for all of them.
            float level = 0.0f;
            for (int t = 0; t < 4; ++t)
                if ((mask & (1 << t)) != 0)
                    level = std::max (level, s.amount[i][t]);
            levels[(size_t) i] = level;
            continue;
        }
        // With an output level of 0.3 and sends of 0.8 and 0.1, the custom level is 0.8.
        float level = s.out[i];
        for (int j = 0; j < 4; ++j)
            if (j != i)
                level = std::max (level, s.amount[i][j]);
        levels[(size_t) i] = level;
    }
    return levels;
}

// Expects four readable levels and does not clamp them. For algorithm 5 and levels 0.8, 0.6, 0.4,
// 0.2, the outputs of A and B become 0.8 and 0.6, D to C gets 0.2, and both sends of C get 0.4,
// which meets the equal-send rule.
FmState buildAlgorithmState (int n, const float levels[4]) noexcept
{
    FmState s;
    const auto* alg = algorithmRow (n);
    if (alg == nullptr)
        return s;
    for (int i = 0; i < 4; ++i)
        s.out[i] = carrierOf (*alg, i) ? levels[i] : 0.0f;
    for (int k = 0; k < alg->linkCount; ++k)
        s.amount[alg->links[k].modulator][alg->links[k].target] = levels[alg->links[k].modulator];
    return s;
}

OpRole opRole (int n, const FmState& s, int op) noexcept
{
    OpRole role;
    if (! validOp (op))
        return role;
    // Under an algorithm the role comes from the table and ignores the values, so a silent link
    // stays in the mask and can be raised again from 0.
    if (const auto* alg = algorithmRow (n))
    {
        if (carrierOf (*alg, op))
            role.heard = true;
        else
            role.sendMask = sendMaskOf (*alg, op);
        return role;
    }
    // Without an algorithm only present values count, so a role here can change as soon as a level
    // falls silent.
    role.heard = present (s.out[op]);
    for (int j = 0; j < 4; ++j)
        if (j != op && present (s.amount[op][j]))
            role.sendMask |= 1 << j;
    return role;
}

int cardRole (int n, const FmState& s, int op) noexcept
{
    // An algorithm yields only the carrier or modulator card; the mixed and no-send cards belong
    // to custom routings.
    if (algorithmRow (n) != nullptr)
        return isCarrier (n, op) ? cardCarrier : cardMod;
    const auto role = opRole (n, s, op);
    const bool sends = role.sendMask != 0;
    if (role.heard)
        return sends ? cardMix : cardCarrier;
    return sends ? cardMod : cardNoSend;
}

FmState withOpLevel (int n, const FmState& s, int op, float level) noexcept
{
    // NaN compares false both ways; it counts as 0 like any level below the range.
    const float v = level > 0.0f ? std::min (level, 1.0f) : 0.0f;
    FmState result = s;
    if (! validOp (op))
        return result;
    const auto role = opRole (n, s, op);
    const auto sendsTo = [&] (int t) { return (role.sendMask & (1 << t)) != 0; };

    // Here the level is absolute: it is written to the output or to every send, whatever they held
    // before.
    if (algorithmRow (n) != nullptr)
    {
        if (role.heard)
            result.out[op] = v;
        for (int t = 0; t < 4; ++t)
            if (sendsTo (t))
                result.amount[op][t] = v;
        return result;
    }

    // The operator's current level is its largest present value, the same measure algorithmLevels
    // shows for a custom routing.
    float cur = role.heard ? s.out[op] : 0.0f;
    for (int t = 0; t < 4; ++t)
        if (sendsTo (t))
            cur = std::max (cur, s.amount[op][t]);
    // Nothing to scale, and this return also keeps the division below away from zero.
    if (! present (cur))
        return result;

    // One factor keeps the proportions. With an output of 0.4, a send of 0.8 and a new level of
    // 0.4, k is 0.5 and they become 0.2 and 0.4. A level of 0 loses the proportions, so a later
    // call on that result cannot bring them back.
    const float k = v / cur;
    if (role.heard)
        result.out[op] = std::min (1.0f, k * s.out[op]);
    for (int t = 0; t < 4; ++t)
        if (sendsTo (t))
            result.amount[op][t] = std::min (1.0f, k * s.amount[op][t]);
    return result;
}

juce::String operatorLetter (int op)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + op));
}

juce::String algorithmLabel (int n, bool replacesCustom)
{
    const auto* alg = algorithmRow (n);
    if (alg == nullptr)
        return {};
    // The explicit UTF-8 pointer is needed because a juce::String built from a plain char pointer
    // expects ASCII.
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    auto label = "ALG " + juce::String (n) + dot + juce::String (juce::CharPointer_UTF8 (alg->wiring)) + dot + "OUT";
    for (int i = 0; i < 4; ++i)
        if (carrierOf (*alg, i))
            label << " " << operatorLetter (i);
    if (replacesCustom)
        label << dot << "replaces custom routing, keeps levels";
    return label;
}

float parameterValue (const juce::RangedAudioParameter* p)
{
    if (p == nullptr)
        return 0.0f;
    // getValue is normalised to 0..1; the range turns it into the real value that FmState holds.
    const auto& range = p->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
}

FmState readFmState (const juce::AudioProcessorValueTreeState& tree)
{
    FmState state;
    for (int i = 0; i < 4; ++i)
    {
        state.out[i] = parameterValue (tree.getParameter ("out." + operatorLetter (i)));
        // Builds identifiers such as "mod.D.C". The diagonal is never looked up and keeps its
        // initial 0.
        for (int j = 0; j < 4; ++j)
            if (j != i)
                state.amount[i][j] = parameterValue (tree.getParameter ("mod." + operatorLetter (i) + "." + operatorLetter (j)));
    }
    return state;
}
} // namespace varn::ez
