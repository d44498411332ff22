// The dynamics units on the audio thread: no allocation or free while they run,
// switch between one another, rebuild a DYNAMICS table or follow triggers, and finite
// output for loud input and out-of-range values.

#include "DynamicsRig.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace fxtest;
namespace fxtype = palix::fxtype;

// Plays five unit types with three value sets each, fifteen hand-overs through one rig that is not
// rebuilt in between, so a unit takes over whatever state the one before it left. A freshly
// published curve and four blocks of 1024 samples follow each hand-over. The counts and the finite
// flag add up over the whole run and are checked once at the end.
TEST (DynamicsAudioThread, NoAllocationAndFiniteOutput)
{
    DynamicsRig rig (48000.0);
    rig.slot.rack->setReadouts (true, 0);
    rig.slot.rack->setFeedsWanted (1);
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> loud (-8.0f, 8.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const int types[] = { fxtype::compression, fxtype::gate, fxtype::transient, fxtype::dynamics, fxtype::multiband };
    // Middle values, then the ends of the range, then NaN, infinities and numbers outside 0..1.
    const std::array<float, 10> sets[] = {
        values ({ { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f }, { 6, 0.5f },
                  { 7, 0.5f }, { 8, 0.5f }, { 9, 1.0f } }),
        values ({ { 0, 1.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 1.0f }, { 5, 1.0f }, { 6, 0.0f },
                  { 7, 1.0f }, { 8, 1.0f }, { 9, 0.0f } }),
        values ({ { 0, nan }, { 1, -3.0f }, { 2, inf }, { 3, nan }, { 4, 7.0f }, { 5, -inf }, { 6, nan },
                  { 7, nan }, { 8, nan }, { 9, nan } }),
    };
    const palix::GateEvent events[] = { { 10, 1, 0, 1.0f }, { 300, 0, 0, 1.0f }, { 400, 1, 0, nan }, { 500, 0, 1, 1.0f } };

    size_t allocations = 0, frees = 0;
    bool finite = true;
    int round = 0;
    for (int type : types)
        for (const auto& v : sets)
        {
            rig.slot.handOver (type, v);
            // a new curve for DYNAMICS (published here, as the message thread would)
            auto curve = palix::DynCurve::fromPreset (round++ % 6);
            rig.slot.unit.feeds.dyn.publish (curve);
            for (int b = 0; b < 4; ++b)
            {
                // Allocated before the scope opens, so the test's own buffers stay out of the
                // counts.
                std::vector<float> l (1024), r (1024);
                for (size_t i = 0; i < l.size(); ++i)
                {
                    l[i] = loud (gen);
                    // The last of the four blocks has a silent right channel beside a loud left
                    // one.
                    r[i] = b == 3 ? 0.0f : loud (gen);
                }
                rig.slot.rack->setTriggers (events, 4, b % 2 == 1);
                {
                    varn::test::AllocationScope scope;
                    // The third block runs mono. Its right buffer is not handed over and keeps its
                    // finite noise, so the check below still holds.
                    rig.slot.process (l.data(), b == 2 ? nullptr : r.data(), 1024);
                    allocations += scope.count();
                    frees += scope.frees();
                }
                for (size_t i = 0; i < l.size(); ++i)
                    finite = finite && std::isfinite (l[i]) && std::isfinite (r[i]);
            }
        }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_TRUE (finite);
}
