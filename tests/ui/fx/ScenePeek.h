#pragma once

// The dynamics, tone and EQ picture tests read scenes back through the unit pictures' test
// kit; here only what they add: snapshots with parameters and a mix, and rectangles
// compared with a message.
#include "VisualsTestKit.h"

#include <initializer_list>
#include <utility>

namespace varn::fxfeed::peek
{
using namespace varn::fxfeed::test;

inline UnitSnapshot unit (int type, std::initializer_list<std::pair<int, float>> params = {}, float mix = 1.0f)
{
    UnitSnapshot s = snapshotOf (type);
    s.mix = mix;
    for (const auto& [index, value] : params)
        s.setParam (index, value);
    return s;
}

inline void expectRect (Rect r, float x, float y, float w, float h, const char* what = "")
{
    EXPECT_NEAR (r.getX(), x, 1e-3) << what;
    EXPECT_NEAR (r.getY(), y, 1e-3) << what;
    EXPECT_NEAR (r.getWidth(), w, 1e-3) << what;
    EXPECT_NEAR (r.getHeight(), h, 1e-3) << what;
}
} // namespace varn::fxfeed::peek
