/*
 * Checks the feeds that hand a whole model from publishing threads to a reader without tearing it.
 * publish() replaces the content and moves the sequence on by 2; read() copies into the caller's
 * object, reports the version and returns false if it got no whole copy. An accepted version is
 * therefore even. A feed can be read before anything has been published and then gives a default
 * model.
 */
#include "engine/fx/models/DynCurve.h"
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/ResonatorModel.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace palix;

TEST (ModelFeeds, StartWithTheirDefaults)
{
    {
        const EqBandsFeed feed;
        EqBandsFeed::Record r;
        // The outputs start with values that a fresh feed cannot give, so a read that leaves them
        // untouched is noticed.
        r.stamp = 99;
        uint32_t version = 12345;
        ASSERT_TRUE (feed.read (r, version));
        EXPECT_TRUE (r.bands.equals (EqBands {}));
        EXPECT_EQ (r.stamp, 0);
        EXPECT_EQ (version % 2, 0u);
    }
    {
        const DynCurveFeed feed;
        DynCurve c = DynCurve::fromPreset (4);
        uint32_t version = 0;
        ASSERT_TRUE (feed.read (c, version));
        auto comp = DynCurve::fromPreset (0);
        comp.preset = -1; // the preset is not carried
        EXPECT_EQ (c, comp);
        // A new feed already stands at 2, the distance of one publication.
        EXPECT_EQ (version, 2u);
    }
    {
        const ResonatorFeed feed;
        ResonatorModel m;
        m.count = 1;
        uint32_t version = 0;
        ASSERT_TRUE (feed.read (m, version));
        EXPECT_TRUE (m.equals (ResonatorModel {}));
    }
}

TEST (ModelFeeds, PublishAndReadWithoutAllocating)
{
    EqBandsFeed eqFeed;
    DynCurveFeed dynFeed;
    ResonatorFeed resFeed;

    auto bands = EqBands::defaults();
    bands.bands[4].on = true;
    const auto curve = DynCurve::fromPreset (5);
    ResonatorModel model;
    model.applyShape (0);

    // Sequences are noted before publishing, so the later check does not depend on where a feed
    // starts counting.
    const auto eqBefore = eqFeed.sequence();
    const auto dynBefore = dynFeed.sequence();
    const auto resBefore = resFeed.sequence();
    eqFeed.publish (bands, 41);
    dynFeed.publish (curve);
    resFeed.publish (model);

    EqBandsFeed::Record r;
    DynCurve c;
    ResonatorModel m;
    uint32_t v1 = 0, v2 = 0, v3 = 0;
    {
        varn::test::AllocationScope scope;
        ASSERT_TRUE (eqFeed.read (r, v1));
        ASSERT_TRUE (dynFeed.read (c, v2));
        ASSERT_TRUE (resFeed.read (m, v3));
        EXPECT_EQ (scope.count(), 0u);
    }

    EXPECT_TRUE (r.bands.equals (bands));
    EXPECT_EQ (r.stamp, 41);
    // The curve is compared by its parts, because the preset it was made from does not travel
    // through the feed.
    EXPECT_EQ (c.count, curve.count);
    EXPECT_EQ (c.x, curve.x);
    EXPECT_EQ (c.y, curve.y);
    EXPECT_EQ (c.bend, curve.bend);
    EXPECT_TRUE (m.equals (model));

    // Each publication moves the version on by one complete write.
    EXPECT_EQ (v1, eqBefore + 2);
    EXPECT_EQ (v2, dynBefore + 2);
    EXPECT_EQ (v3, resBefore + 2);
}

// Two writers publish two different band sets while the reader copies: every copy it
// accepts is one whole publication, never a mixture.
TEST (ModelFeeds, ReaderNeverAcceptsAMixture)
{
    EqBandsFeed feed;

    EqBands a;
    // The sets differ in the gain of every band, 0.5 against 0.75, and in the stamp. A copy with
    // even one band or the stamp from the other set therefore equals neither.
    EqBands b = EqBands::defaults();
    for (auto& band : b.bands)
        band.gain = 0.75f;
    // Published before the threads start: an early read would otherwise accept the initial content
    // with stamp 0, which matches neither set and would count as a mixture.
    feed.publish (a, 1);

    std::atomic<bool> stop { false };
    const auto writer = [&] (const EqBands& bands, int32_t stamp)
    {
        // Yielding between publications leaves the reader clean windows even on a
        // loaded machine; the writes still overlap the reads constantly.
        while (! stop.load())
        {
            feed.publish (bands, stamp);
            std::this_thread::yield();
        }
    };
    // std::thread copies its arguments, so the sets are passed by reference wrapper. They must
    // outlive both threads, which the joins below ensure.
    std::thread w1 (writer, std::cref (a), 1);
    std::thread w2 (writer, std::cref (b), 2);

    int accepted = 0, mixed = 0;
    for (int i = 0; i < 200000; ++i)
    {
        EqBandsFeed::Record r;
        uint32_t version = 0;
        // A refused read is no error, as a write may be under way; only accepted copies are
        // judged.
        if (! feed.read (r, version))
            continue;
        ++accepted;
        const bool isA = r.stamp == 1 && r.bands.equals (a);
        const bool isB = r.stamp == 2 && r.bands.equals (b);
        if (! (isA || isB) || (version & 1u) != 0)
            ++mixed;
    }
    // The flag must be set before joining, or the writer loops would never end.
    stop = true;
    w1.join();
    w2.join();

    // With the writers gone the next read is whole.
    EqBandsFeed::Record last;
    uint32_t lastVersion = 0;
    ASSERT_TRUE (feed.read (last, lastVersion));
    // Either writer may have been the last, so both sets are allowed. This read also keeps the
    // count above zero if every read in the loop was refused.
    accepted += (last.stamp == 1 && last.bands.equals (a)) || (last.stamp == 2 && last.bands.equals (b)) ? 1 : 0;

    EXPECT_GT (accepted, 0);
    EXPECT_EQ (mixed, 0);
}
