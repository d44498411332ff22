/*
 * Checks five types that hand data or objects from one thread to another. SeqFeed and TripleBuffer
 * run against a real writer thread, while the other three are driven from a single thread so that
 * their counts are exact. Each Record is filled with one number throughout, so a mix of two writes
 * shows up as fields that disagree.
 */
#include "engine/handover/HandOver.h"
#include <gtest/gtest.h>

#include <thread>

using namespace palix::handover;

namespace
{
struct Record
{
    int a, b, c, d;
    float f[13];
};

bool consistent (const Record& r)
{
    // Exact comparison is sound because make() converts the same int in the same way.
    for (float v : r.f)
        if (v != (float) r.a)
            return false;
    return r.b == r.a && r.c == r.a && r.d == r.a;
}

Record make (int n)
{
    Record r { n, n, n, n, {} };
    for (auto& v : r.f)
        v = (float) n;
    return r;
}
} // namespace

TEST (HandOver, SeqFeedNeverHandsOutATornRecord)
{
    SeqFeed<Record> feed;
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        for (int i = 1; ! stop.load(); ++i)
        {
            feed.write (make (i));
            std::this_thread::yield(); // leaves the reader clean windows on a loaded machine
        }
    });
    int good = 0;
    for (int i = 0; i < 200000; ++i)
    {
        Record r {};
        if (feed.read (r))
        {
            ASSERT_TRUE (consistent (r));
            ++good;
        }
    }
    // The writer loops until it sees this flag, so it must be set before the join.
    stop = true;
    writer.join();
    Record last {};
    ASSERT_TRUE (feed.read (last)) << "with the writer gone every read is whole";
    EXPECT_TRUE (consistent (last));
    ++good;
    EXPECT_GT (good, 0);
}

TEST (HandOver, TripleBufferReaderSeesWholePublicationsInOrder)
{
    TripleBuffer<Record> tb (make (0));
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 1; i <= 100000; ++i)
            tb.publish (make (i));
        done = true;
    });
    int lastSeen = 0;
    // Once done is set, the update() here takes any publication still waiting, and the body then
    // checks it.
    while (! done.load() || tb.update())
    {
        tb.update();
        const auto& r = tb.front();
        ASSERT_TRUE (consistent (r));
        // Equal values are allowed, since front() keeps its record when nothing new has arrived.
        ASSERT_GE (r.a, lastSeen);
        lastSeen = r.a;
    }
    writer.join();
    tb.update();
    EXPECT_EQ (tb.front().a, 100000);
    EXPECT_FALSE (tb.update()); // nothing new
}

TEST (HandOver, RetireLaterWaitsForBlocksAndTime)
{
    RetireLater<int> r (64, 2000.0);
    r.publish (std::make_shared<const int> (1), 0.0);
    r.publish (std::make_shared<const int> (2), 0.0);
    EXPECT_EQ (*r.get(), 2);
    EXPECT_EQ (r.retiredCount(), 1u);

    for (int i = 0; i < 63; ++i)
        r.blockDone();
    // Far more than 2000 ms have passed, so only the missing 64th block holds the record back.
    r.collect (5000.0);
    EXPECT_EQ (r.retiredCount(), 1u) << "63 blocks are not enough";
    r.blockDone();
    r.collect (1999.0);
    EXPECT_EQ (r.retiredCount(), 1u) << "1999 ms are not enough";
    r.collect (2000.0);
    EXPECT_EQ (r.retiredCount(), 0u);

    r.publish (std::make_shared<const int> (3), 0.0);
    r.collect (0.0, false); // audio stopped: nothing can read the old record
    EXPECT_EQ (r.retiredCount(), 0u);
}

TEST (HandOver, LateReleaseFreesOnTheOtherSide)
{
    // Static, because a local struct cannot use an automatic variable of the enclosing function.
    static int alive = 0;
    struct Unit
    {
        Unit() { ++alive; }
        ~Unit() { --alive; }
    };
    LateRelease<Unit, 4> parking;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (parking.park (new Unit()));
    auto* extra = new Unit();
    EXPECT_FALSE (parking.park (extra)) << "a full lot refuses and the caller keeps the object";
    EXPECT_EQ (parking.releaseParked(), 4);
    // Four units were freed and the refused one is still the caller's to delete.
    EXPECT_EQ (alive, 1);
    delete extra;
}

TEST (HandOver, SpscQueueIsBoundedAndOrdered)
{
    SpscQueue<int, 8> q;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (q.push (i));
    EXPECT_FALSE (q.push (99));
    int v = -1;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (q.pop (v));
        EXPECT_EQ (v, i);
    }
    EXPECT_FALSE (q.pop (v));
}
