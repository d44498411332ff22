/*
 * Drives a SampleStore from both of its sides: setSlot and purgeRetired stand for the message
 * thread, beginAudioBlock for the audio thread. The earlier tests run both on one thread, so
 * taking over, fading, retiring and freeing can be checked block by block; the last two add a real
 * audio thread. The samples come from a Graveyard, which marks a released sample but keeps its
 * memory, so a stale pointer can still be inspected.
 */
#include "engine/voice/SampleStore.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace palix::smp;

namespace
{
// A sample whose release is recorded instead of performed, so a test can tell
// whether the audio side ever held a pointer the store had already let go.
struct TrackedSample : SampleData
{
    // Atomic because a deleter can set it on one thread while the audio thread reads it through
    // isReleased.
    std::atomic<bool> released { false };
};

class Graveyard
{
public:
    ~Graveyard()
    {
        for (auto* s : dead)
            delete s;
    }

    // The deleter captures this Graveyard, so the Graveyard must outlive each pointer made here.
    // It sets the flag and parks the object; the memory is freed only in the destructor.
    SamplePtr make()
    {
        auto* s = new TrackedSample();
        s->length = 16;
        s->channels = 1;
        s->audio.setSize (1, 24);
        s->audio.clear();
        return SamplePtr (s, [this] (const SampleData* p) {
            auto* t = const_cast<TrackedSample*> (static_cast<const TrackedSample*> (p));
            t->released.store (true);
            const std::lock_guard<std::mutex> g (mutex);
            dead.push_back (t);
        });
    }

    // The cast is valid only for pointers that came from make(). Null, as in an empty slot, counts
    // as not released.
    static bool isReleased (const SampleData* p)
    {
        return p != nullptr && static_cast<const TrackedSample*> (p)->released.load();
    }

private:
    std::mutex mutex;
    std::vector<TrackedSample*> dead;
};

class SampleStoreTest : public ::testing::Test
{
protected:
    // Declared before store so that it is destroyed after it: samples the store still owns at that
    // point run their deleters on a living Graveyard.
    Graveyard graves;
    SampleStore store;

    void blocks (int n, int length = 64)
    {
        for (int i = 0; i < n; ++i)
            store.beginAudioBlock (length);
    }
};
} // namespace

TEST_F (SampleStoreTest, StartsEmptyAndHandsSlotsOut)
{
    EXPECT_EQ (store.currentStamp(), 1u);
    EXPECT_EQ (store.fadeLength, 220);
    for (int op = -1; op <= 4; ++op)
        EXPECT_EQ (store.getSlot (op), nullptr);

    auto a = graves.make();
    store.setSlot (2, a);
    EXPECT_EQ (store.getSlot (2), a);
    EXPECT_EQ (store.getSlot (1), nullptr);
}

TEST_F (SampleStoreTest, OutOfRangeOperatorOnlyDropsTheArgumentAndReinstallingChangesNothing)
{
    auto a = graves.make();
    store.setSlot (4, a);
    store.setSlot (-1, a);
    // Only the local reference is left, so neither out-of-range call kept a copy.
    EXPECT_EQ (a.use_count(), 1);

    store.setSlot (0, a);
    store.setSlot (0, a);
    // Installing the pointer a slot already holds must not retire it, or a sample still in use
    // would queue for release. The two references are the local one and the slot's.
    EXPECT_EQ (store.retiredCount(), 0u);
    EXPECT_EQ (a.use_count(), 2);
}

TEST_F (SampleStoreTest, TheAudioSideTakesANewSampleAtTheNextBlockAndFadesForWholeBlocks)
{
    auto a = graves.make(), b = graves.make(), c = graves.make();
    store.setSlot (1, a);
    EXPECT_EQ (store.current[1], nullptr); // nothing before a block starts

    blocks (1);
    EXPECT_EQ (store.current[1], a.get());
    EXPECT_EQ (store.outgoing[1], nullptr);
    // Fading although outgoing is null: the first sample fades in from nothing, and its position
    // is still 0 after this block.
    EXPECT_TRUE (store.fading[1]);

    // 64-sample blocks: positions 64, 128, 192 still fade, 256 passes 220.
    blocks (3);
    EXPECT_TRUE (store.fading[1]);
    EXPECT_EQ (store.fadePosition[1], 192);
    blocks (1);
    EXPECT_FALSE (store.fading[1]);

    store.setSlot (1, b);
    blocks (1);
    EXPECT_EQ (store.current[1], b.get());
    EXPECT_EQ (store.outgoing[1], a.get());

    // A change during a fade waits for it to end.
    store.setSlot (1, c);
    // The fade to b stands at 0 after its first block, so three more reach 192, still below 220.
    // The fourth reaches 256, ends the fade and takes c within the same block.
    blocks (3);
    EXPECT_EQ (store.current[1], b.get());
    EXPECT_EQ (store.outgoing[1], a.get());
    blocks (1);
    EXPECT_EQ (store.current[1], c.get());
    EXPECT_EQ (store.outgoing[1], b.get());
}

TEST_F (SampleStoreTest, ReplacedSamplesWaitForTheStampAndForThePublishedPointers)
{
    std::weak_ptr<const SampleData> first, second;
    {
        auto a = graves.make(), b = graves.make();
        first = a;
        second = b;
        store.setSlot (0, a);
        blocks (5); // a plays, fade from nothing finished
        store.setSlot (0, b);
        store.setSlot (0, graves.make()); // replaced twice in one block
    }
    // The two replacements retired a and b; the third sample sits in the slot and isn't counted.
    EXPECT_EQ (store.retiredCount(), 2u);
    store.purgeRetired();
    EXPECT_FALSE (first.expired()); // same stamp as now
    EXPECT_FALSE (second.expired());

    blocks (1); // b never played; a becomes the outgoing sample
    EXPECT_EQ (store.outgoing[0], first.lock().get());
    store.purgeRetired();
    EXPECT_FALSE (first.expired()) << "still fading out on the audio side";
    EXPECT_TRUE (second.expired()) << "never published and its stamp has passed";

    blocks (4); // fade over, outgoing cleared and published
    EXPECT_EQ (store.outgoing[0], nullptr);
    store.purgeRetired();
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (store.retiredCount(), 0u);
}

TEST_F (SampleStoreTest, WithAudioStoppedRetiredSamplesStayUntilPlaybackIsPrepared)
{
    std::weak_ptr<const SampleData> w;
    {
        auto a = graves.make();
        w = a;
        store.setSlot (3, a);
        store.setSlot (3, graves.make());
        store.setSlot (3, nullptr);
    }
    // No block has run, so the stamp hasn't moved on and purging again and again can't free
    // anything.
    for (int i = 0; i < 5; ++i)
        store.purgeRetired();
    EXPECT_EQ (store.retiredCount(), 2u);
    EXPECT_FALSE (w.expired());

    store.playbackPrepared();
    EXPECT_TRUE (w.expired());
    EXPECT_EQ (store.retiredCount(), 0u);
}

TEST_F (SampleStoreTest, TheAudioStepNeitherAllocatesNorWaitsForTheLock)
{
    auto a = graves.make(), b = graves.make();
    store.setSlot (0, a);
    store.setSlot (1, b);

    std::atomic<bool> done { false };
    // Starts at 1 so that the check for 0 passes only if the audio thread really stored its count.
    std::size_t allocations = 1;
    {
        const juce::ScopedLock held (store.lock); // the message thread is busy with the store
        std::thread audio ([&] {
            const varn::test::AllocationScope scope;
            // 200 blocks of 32 are 6400 samples, so the take-over, the whole 220-sample fade and
            // its end all fall inside the counted scope.
            for (int i = 0; i < 200; ++i)
                store.beginAudioBlock (32);
            allocations = scope.count();
            done.store (true);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! done.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_TRUE (done.load()) << "the audio step waited for the store's lock";
        audio.join();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (store.current[0], a.get());
    EXPECT_EQ (store.current[1], b.get());
}

TEST_F (SampleStoreTest, UnderConcurrentReplacementTheAudioSideNeverHoldsAReleasedSample)
{
    std::atomic<bool> stop { false };
    std::atomic<int> violations { 0 };
    std::atomic<long> audioBlocks { 0 };

    std::thread audio ([&] {
        while (! stop.load())
        {
            store.beginAudioBlock (16);
            for (int op = 0; op < SampleStore::kNumOperators; ++op)
                if (Graveyard::isReleased (store.current[(size_t) op]) || Graveyard::isReleased (store.outgoing[(size_t) op]))
                    violations.fetch_add (1);
            audioBlocks.fetch_add (1);
        }
    });

    // A fixed seed repeats the sequence of choices; how they interleave with the audio thread
    // still varies from run to run.
    std::mt19937 rng (3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (400);
    int installs = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        const int op = (int) (rng() % 4);
        store.setSlot (op, rng() % 5 == 0 ? nullptr : graves.make());
        if (rng() % 3 == 0)
        {
            const juce::ScopedLock sl (store.lock);
            store.purgeRetired();
        }
        ++installs;
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (violations.load(), 0);
    // Guards against an empty pass: with hardly any blocks or installs, zero violations would
    // prove nothing.
    EXPECT_GT (audioBlocks.load(), 100);
    EXPECT_GT (installs, 100);
}
