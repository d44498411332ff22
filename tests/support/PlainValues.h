#pragma once

// Sets a parameter by id to a value in its own units, as a host would after converting it.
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
} // namespace varn::test
