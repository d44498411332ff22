#include "ui/fm/EzAlgorithmModel.h"

#include <cmath>

namespace varn::ez
{
namespace
{
    constexpr float silence = 1.0e-4f;

    bool linked (const AlgorithmDef& alg, int m, int t)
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

namespace
{
    enum { A, B, C, D };
} // namespace

#define VARN_ARROW "\xe2\x86\x92"
#define VARN_DOT " \xc2\xb7 "
const AlgorithmDef algorithmTable[11] = {
    { 1, 1, 4, { { 0, 3 }, { 0, 2 }, { 0, 1 }, { 0, 0 } }, 3, { { D, C }, { C, B }, { B, A }, {} }, 1,
      "D" VARN_ARROW "C" VARN_ARROW "B" VARN_ARROW "A", "1 CARRIER" },
    { 2, 2, 3, { { 0.5f, 2 }, { 0.5f, 1 }, { 0, 0 }, { 1, 0 } }, 3, { { C, B }, { D, B }, { B, A }, {} }, 1,
      "C" VARN_ARROW "B" VARN_DOT "D" VARN_ARROW "B" VARN_DOT "B" VARN_ARROW "A", "1 CARRIER" },
    { 3, 2, 3, { { 0.5f, 2 }, { 0, 1 }, { 0, 0 }, { 1, 1 } }, 3, { { C, B }, { B, A }, { D, A }, {} }, 1,
      "C" VARN_ARROW "B" VARN_ARROW "A" VARN_DOT "D" VARN_ARROW "A", "1 CARRIER" },
    { 4, 2, 3, { { 0.5f, 2 }, { 0, 1 }, { 1, 1 }, { 0.5f, 0 } }, 4, { { D, B }, { D, C }, { B, A }, { C, A } }, 1,
      "D" VARN_ARROW "B" VARN_DOT "D" VARN_ARROW "C" VARN_DOT "B" VARN_ARROW "A" VARN_DOT "C" VARN_ARROW "A", "1 CARRIER" },
    { 5, 2, 3, { { 1, 2 }, { 0, 2 }, { 0.5f, 1 }, { 0.5f, 0 } }, 3, { { D, C }, { C, B }, { C, A }, {} }, 3,
      "D" VARN_ARROW "C" VARN_DOT "C" VARN_ARROW "B" VARN_DOT "C" VARN_ARROW "A", "2 CARRIERS" },
    { 6, 2, 3, { { 0, 2 }, { 1, 2 }, { 1, 1 }, { 1, 0 } }, 2, { { D, C }, { C, B }, {}, {} }, 3,
      "D" VARN_ARROW "C" VARN_ARROW "B" VARN_DOT "A", "2 CARRIERS" },
    { 7, 3, 2, { { 1, 1 }, { 0, 0 }, { 1, 0 }, { 2, 0 } }, 3, { { B, A }, { C, A }, { D, A }, {} }, 1,
      "B" VARN_ARROW "A" VARN_DOT "C" VARN_ARROW "A" VARN_DOT "D" VARN_ARROW "A", "1 CARRIER" },
    { 8, 2, 2, { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 1, 0 } }, 2, { { B, A }, { D, C }, {}, {} }, 5,
      "B" VARN_ARROW "A" VARN_DOT "D" VARN_ARROW "C", "2 CARRIERS" },
    { 9, 3, 2, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 1, 0 } }, 3, { { D, A }, { D, B }, { D, C }, {} }, 7,
      "D" VARN_ARROW "A" VARN_DOT "D" VARN_ARROW "B" VARN_DOT "D" VARN_ARROW "C", "3 CARRIERS" },
    { 10, 3, 2, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 2, 0 } }, 1, { { D, C }, {}, {}, {} }, 7,
      "D" VARN_ARROW "C" VARN_DOT "A" VARN_DOT "B", "3 CARRIERS" },
    { 11, 4, 1, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, 0, { {}, {}, {}, {} }, 15,
      "A" VARN_DOT "B" VARN_DOT "C" VARN_DOT "D", "4 CARRIERS" },
};
#undef VARN_ARROW
#undef VARN_DOT

const AlgorithmDef* algorithmDef (int n) noexcept
{
    return n >= 1 && n <= 11 ? &algorithmTable[n - 1] : nullptr;
}

bool hasLink (int n, int modulator, int target) noexcept
{
    const auto* alg = algorithmDef (n);
    return alg != nullptr && linked (*alg, modulator, target);
}

bool isCarrier (int n, int op) noexcept
{
    const auto* alg = algorithmDef (n);
    return alg != nullptr && op >= 0 && op < 4 && (alg->carrierMask & (1 << op)) != 0;
}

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
    const auto& alg = algorithmTable[n - 1];

    for (int i = 0; i < 4; ++i)
    {
        if (s.out[i] > silence && (alg.carrierMask & (1 << i)) == 0)
            return false;
        for (int j = 0; j < 4; ++j)
            if (j != i && s.amount[i][j] > silence && ! linked (alg, i, j))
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
        const auto& alg = algorithmTable[n - 1];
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
