// Undo and redo put the values a step recorded back into the parameter tree. A skewed or stepped
// range does not always give a value back as it was set (a GLIDE of 1.04528219e-09 reads back as
// 1.04528619e-09), and the tree must still hold what the parameter holds afterwards: its next
// flush records nothing, the redo list stays and redo redoes.
#include "UndoTestSupport.h"

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

using varn::test::UndoFixture;

namespace
{
using RecordedValues = UndoFixture;

// GLIDE and MOD03 RATE, then one parameter of every other skewed or stepped range.
std::vector<juce::RangedAudioParameter*> parametersOfEveryUnevenRange (PALIXAudioProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> chosen { p.parameters.getParameter ("voice.glide"),
                                                      p.parameters.getParameter ("modparam.2.rate") };
    std::set<std::tuple<float, float, float, float, bool>> ranges;
    const auto take = [&] (juce::RangedAudioParameter& ranged)
    {
        const auto& r = ranged.getNormalisableRange();
        return (r.skew != 1.0f || r.interval != 0.0f) && ranges.emplace (r.start, r.end, r.interval, r.skew, r.symmetricSkew).second;
    };
    for (auto* named : chosen)
        take (*named);
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && take (*ranged))
            chosen.push_back (ranged);
    return chosen;
}

TEST_F (RecordedValues, UndoAndRedoOfKnobStepsLeaveNothingForTheTreesNextFlush)
{
    const auto chosen = parametersOfEveryUnevenRange (*proc);

    int failures = 0;
    for (auto* p : chosen)
    {
        const auto id = p->getParameterID();
        SCOPED_TRACE (id);
        juce::Random random (5);
        for (int i = 0; i < 200; ++i)
        {
            // Knob values all over the range, and crowded where a skew packs small values.
            const float n = i % 2 == 0 ? random.nextFloat() : std::pow (random.nextFloat(), 4.0f);
            proc->undoManager.clearUndoHistory();
            drag (id, { p->convertFrom0to1 (n) });
            commit();
            if (! proc->undoManager.canUndo())
                continue; // the knob was there already

            const auto recordedName = proc->undoManager.getUndoDescription();
            ASSERT_TRUE (proc->undoManager.undoInFxScope());
            proc->parameters.copyState();
            const bool undoKept = ! proc->undoManager.canUndo() && proc->undoManager.canRedo();
            EXPECT_TRUE (undoKept) << n << ": " << steps();

            ASSERT_TRUE (proc->undoManager.redoInFxScope() || ! undoKept) << n;
            proc->parameters.copyState();
            const bool redoKept = proc->undoManager.getUndoDescriptions() == juce::StringArray (recordedName)
                                  && ! proc->undoManager.canRedo();
            EXPECT_TRUE (redoKept) << n << ": " << steps();
            failures += undoKept && redoKept ? 0 : 1;
            if (failures > 20)
                return;
        }
    }
}
} // namespace

