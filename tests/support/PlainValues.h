#pragma once

// Sets a parameter by id to a value in its own units, as a host would after converting it,
// and a sound's modulation rows.
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace varn::test
{
inline void setPlain (Harness& h, const juce::String& id, float plain)
{
    auto* p = h.processor().parameters.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// The first two channels of two renders hold the same samples (NaN never matches).
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (! (a.getSample (ch, i) == b.getSample (ch, i)))
                return false;
    return true;
}

// One modulation row from `source` to the global pitch, in place of the sound's rows.
inline void routeToPitch (Harness& h, int source, double depth, bool bipolar)
{
    auto* row = new juce::DynamicObject();
    row->setProperty ("modIdx", source);
    row->setProperty ("target", "global.pitch");
    row->setProperty ("depth", depth);
    row->setProperty ("bipolar", bipolar);
    juce::Array<juce::var> rows;
    rows.add (juce::var (row));
    ASSERT_TRUE (h.processor().setModAssignmentsFromVar (juce::var (rows)));
}
} // namespace varn::test
