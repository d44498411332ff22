#include "ui/fm/EzAlgorithmModel.h"

#include <cmath>

namespace varn::ez
{
namespace
{
    constexpr float silence = 1.0e-4f;

    struct Link
    {
        int modulator, target;
    };

    struct Algorithm
    {
        int linkCount;
        Link links[4];
        int carrierMask;
    };

    enum { A, B, C, D };

    // Row n - 1 is algorithm n.
    constexpr Algorithm algorithms[11] = {
        { 3, { { D, C }, { C, B }, { B, A } }, 1 },
        { 3, { { C, B }, { D, B }, { B, A } }, 1 },
        { 3, { { C, B }, { B, A }, { D, A } }, 1 },
        { 4, { { D, B }, { D, C }, { B, A }, { C, A } }, 1 },
        { 3, { { D, C }, { C, B }, { C, A } }, 3 },
        { 2, { { D, C }, { C, B } }, 3 },
        { 3, { { B, A }, { C, A }, { D, A } }, 1 },
        { 2, { { B, A }, { D, C } }, 5 },
        { 3, { { D, A }, { D, B }, { D, C } }, 7 },
        { 1, { { D, C } }, 7 },
        { 0, {}, 15 },
    };

    bool hasLink (const Algorithm& alg, int m, int t)
    {
        for (int k = 0; k < alg.linkCount; ++k)
            if (alg.links[k].modulator == m && alg.links[k].target == t)
                return true;
        return false;
    }

    float readValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    {
        auto* p = tree.getParameter (id);
        if (p == nullptr)
            return 0.0f;
        const auto& range = p->getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
    }
} // namespace

FmState readFmState (const juce::AudioProcessorValueTreeState& tree)
{
    FmState state;
    for (int i = 0; i < 4; ++i)
    {
        const auto from = juce::String::charToString ((juce::juce_wchar) ('A' + i));
        state.out[i] = readValue (tree, "out." + from);
        for (int j = 0; j < 4; ++j)
            if (j != i)
                state.amount[i][j] = readValue (tree, "mod." + from + "." + juce::String::charToString ((juce::juce_wchar) ('A' + j)));
    }
    return state;
}

bool matchesAlgorithm (int n, const FmState& s)
{
    if (n < 1 || n > 11)
        return false;
    const auto& alg = algorithms[n - 1];

    for (int i = 0; i < 4; ++i)
    {
        if (s.out[i] > silence && (alg.carrierMask & (1 << i)) == 0)
            return false;
        for (int j = 0; j < 4; ++j)
            if (j != i && s.amount[i][j] > silence && ! hasLink (alg, i, j))
                return false;
    }

    for (int k = 0; k < alg.linkCount; ++k)
        for (int l = k + 1; l < alg.linkCount; ++l)
        {
            const auto m = alg.links[k].modulator;
            if (alg.links[l].modulator == m
                && std::abs (s.amount[m][alg.links[k].target] - s.amount[m][alg.links[l].target]) > 0.001f)
                return false;
        }
    return true;
}

int bestAlgorithm (int preferred, const FmState& s)
{
    if (matchesAlgorithm (preferred, s))
        return preferred;

    int best = 0, bestSilent = 1 << 30;
    for (int n = 1; n <= 11; ++n)
    {
        if (! matchesAlgorithm (n, s))
            continue;
        const auto& alg = algorithms[n - 1];
        int silent = 0;
        for (int k = 0; k < alg.linkCount; ++k)
            silent += s.amount[alg.links[k].modulator][alg.links[k].target] > silence ? 0 : 1;
        if (silent < bestSilent)
        {
            best = n;
            bestSilent = silent;
        }
    }
    return best;
}
} // namespace varn::ez
