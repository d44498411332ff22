#include "ui/fm/EzAlgorithmModel.h"

#include <cmath>

namespace varn::ez
{
namespace
{
    constexpr float silence = 1.0e-4f;

    enum { A, B, C, D };
} // namespace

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
    const AlgorithmRow* rowOf (int n) noexcept
    {
        return n >= 1 && n <= numAlgorithms ? &algorithmTable[n - 1] : nullptr;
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

bool hasLink (int n, int modulator, int target) noexcept
{
    const auto* row = rowOf (n);
    if (row == nullptr)
        return false;
    for (int k = 0; k < row->linkCount; ++k)
        if (row->links[k].modulator == modulator && row->links[k].target == target)
            return true;
    return false;
}

bool isCarrier (int n, int op) noexcept
{
    const auto* row = rowOf (n);
    return row != nullptr && op >= 0 && op < 4 && (row->carrierMask & (1u << op)) != 0;
}

FmState buildAlgorithmState (int n, const float levels[4]) noexcept
{
    FmState state;
    const auto* row = rowOf (n);
    if (row == nullptr)
        return state;

    for (int i = 0; i < 4; ++i)
        if (isCarrier (n, i))
            state.out[i] = levels[i];
    for (int k = 0; k < row->linkCount; ++k)
        state.amount[row->links[k].modulator][row->links[k].target] = levels[row->links[k].modulator];
    return state;
}

bool matchesAlgorithm (int n, const FmState& s)
{
    const auto* row = rowOf (n);
    if (row == nullptr)
        return false;
    const auto& alg = *row;

    for (int i = 0; i < 4; ++i)
    {
        if (s.out[i] > silence && ! isCarrier (n, i))
            return false;
        for (int j = 0; j < 4; ++j)
            if (j != i && s.amount[i][j] > silence && ! hasLink (n, i, j))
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
