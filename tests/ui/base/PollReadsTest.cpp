// The polls' shared read of live modulation: the offsets of many destinations from one copy of
// the published table.
#include "ui/base/PollReads.h"

#include "support/Harness.h"

#include <gtest/gtest.h>


TEST (PollReads, LiveOffsetsComeFromOnePublishedTable)
{
    varn::test::Harness harness;
    auto* processor = &harness.processor();
    const int last = palix::kModDestinations - 1;

    // Nothing published yet: every offset reads as 0.
    const std::array<int, 5> destinations { -1, 0, 17, last, palix::kModDestinations };
    for (const float v : varn::readLiveOffsets (*processor, destinations))
        EXPECT_EQ (v, 0.0f);

    PALIXAudioProcessor::LiveModTable table;
    table.offsets[0] = 0.25f;
    table.offsets[17] = -0.5f;
    table.offsets[(size_t) last] = 1.0f;
    table.semitones[17] = 12.0f; // the semitone shifts are not offsets
    processor->liveModOffsets.write (table);

    const auto live = varn::readLiveOffsets (*processor, destinations);
    // No destination (-1) and one past the table read as 0.
    EXPECT_EQ (live, (std::array<float, 5> { 0.0f, 0.25f, -0.5f, 1.0f, 0.0f }));

    // The same index twice reads the same value.
    EXPECT_EQ (varn::readLiveOffsets (*processor, std::array<int, 2> { 17, 17 }), (std::array<float, 2> { -0.5f, -0.5f }));
}
