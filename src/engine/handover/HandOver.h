#pragma once

// The hand-over kit: every value that crosses between the message thread (or any
// other thread) and the audio thread goes through one of these. Nothing here
// allocates, locks or waits on the audio side.
//
//   SeqFeed<T>       one writer publishes a small record; readers copy it and keep the
//                    copy only when the sequence counter was even and unchanged.
//   TripleBuffer<T>  one writer, one reader; the reader always sees a whole record
//                    (never a mixture of two publications), however often the writer
//                    publishes during a read.
//   RetireLater<T>   the message thread publishes shared records; the audio thread
//                    reads a raw pointer; replaced records are freed on the message
//                    thread only after a number of audio blocks and milliseconds.
//   LateRelease<T>   the audio thread parks objects it stopped using; the message
//                    thread frees them later.
//   SpscQueue<T, N>  a bounded single-producer single-consumer queue of small records.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace palix::handover
{

//==============================================================================
template <typename T>
class SeqFeed
{
    static_assert (std::is_trivially_copyable_v<T>, "SeqFeed copies records byte for byte (memcpy)");

public:
    SeqFeed() noexcept { write (T {}); }

    // Writer side (one thread at a time).
    void write (const T& value) noexcept
    {
        const auto s = seq.load (std::memory_order_relaxed);
        seq.store (s + 1, std::memory_order_relaxed); // odd: being written
        std::atomic_thread_fence (std::memory_order_release);
        std::array<Word, kWords> tmp {};
        std::memcpy (tmp.data(), &value, sizeof (T));
        for (size_t i = 0; i < kWords; ++i)
            words[i].store (tmp[i], std::memory_order_relaxed);
        seq.store (s + 2, std::memory_order_release); // even: complete
    }

    // Reader side: true when `out` holds one whole publication.
    bool read (T& out) const noexcept
    {
        const auto before = seq.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            return false;
        std::array<Word, kWords> tmp {};
        for (size_t i = 0; i < kWords; ++i)
            tmp[i] = words[i].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        if (seq.load (std::memory_order_relaxed) != before)
            return false;
        // T may have constructors; being trivially copyable (asserted above) is what the copy needs.
        std::memcpy (static_cast<void*> (&out), tmp.data(), sizeof (T));
        return true;
    }

    // Reads, retrying a few times while a write is under way.
    bool readRetrying (T& out, int attempts = 8) const noexcept
    {
        for (int i = 0; i < attempts; ++i)
            if (read (out))
                return true;
        return false;
    }

    uint32_t sequence() const noexcept { return seq.load (std::memory_order_acquire); }

private:
    using Word = uint32_t;
    static constexpr size_t kWords = (sizeof (T) + sizeof (Word) - 1) / sizeof (Word);
    std::atomic<uint32_t> seq { 0 };
    std::array<std::atomic<Word>, kWords> words {};
};

//==============================================================================
template <typename T>
class TripleBuffer
{
public:
    TripleBuffer() = default;
    explicit TripleBuffer (const T& initial) : slots { initial, initial, initial } {}

    // Writer: fill back(), then publish(). The back buffer keeps its old contents
    // from two publications ago, so write every field.
    T& back() noexcept { return slots[backIndex]; }

    void publish() noexcept
    {
        const auto prev = middle.exchange ((uint8_t) (backIndex | kFresh), std::memory_order_acq_rel);
        backIndex = (uint8_t) (prev & kIndexMask);
    }

    // Writer convenience: copy a whole record and publish it.
    void publish (const T& value)
    {
        back() = value;
        publish();
    }

    // Reader: takes the newest publication if there is one; true when it changed.
    bool update() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & kFresh) == 0)
            return false;
        const auto prev = middle.exchange (frontIndex, std::memory_order_acq_rel);
        frontIndex = (uint8_t) (prev & kIndexMask);
        return true;
    }

    const T& front() const noexcept { return slots[frontIndex]; }

    // Reader: a publication is waiting that update() would take.
    bool hasNews() const noexcept { return (middle.load (std::memory_order_relaxed) & kFresh) != 0; }

private:
    static constexpr uint8_t kFresh = 0x4;
    static constexpr uint8_t kIndexMask = 0x3;
    std::array<T, 3> slots {};
    uint8_t backIndex = 0;               // writer only
    std::atomic<uint8_t> middle { 1 };   // shared
    uint8_t frontIndex = 2;              // reader only
};

//==============================================================================
template <typename T>
class RetireLater
{
public:
    RetireLater (int minBlocks = 64, double minMillis = 2000.0) : blocksToWait (minBlocks), msToWait (minMillis) {}

    ~RetireLater() { current.store (nullptr); }

    // Message thread: makes `next` current; the record it replaces is retired.
    void publish (std::shared_ptr<const T> next, double nowMs)
    {
        std::lock_guard<std::mutex> g (messageSide);
        const T* raw = next.get();
        if (owned != nullptr)
            retired.push_back ({ std::move (owned), blocks.load (std::memory_order_acquire), nowMs });
        owned = std::move (next);
        current.store (raw, std::memory_order_release);
    }

    // Audio thread: the current record (may be null).
    const T* get() const noexcept { return current.load (std::memory_order_acquire); }

    // Audio thread: once per processed block.
    void blockDone() noexcept { blocks.fetch_add (1, std::memory_order_acq_rel); }

    // Message thread: frees retired records that waited long enough. When audio is
    // not running (`audioRunning` false) nothing can still read them.
    void collect (double nowMs, bool audioRunning = true)
    {
        std::lock_guard<std::mutex> g (messageSide);
        const auto b = blocks.load (std::memory_order_acquire);
        for (size_t i = 0; i < retired.size();)
        {
            const auto& r = retired[i];
            const bool due = ! audioRunning
                             || ((b - r.blockStamp) >= (uint64_t) blocksToWait && nowMs - r.timeStamp >= msToWait);
            if (due)
                retired.erase (retired.begin() + (long) i);
            else
                ++i;
        }
    }

    std::shared_ptr<const T> owner() const
    {
        std::lock_guard<std::mutex> g (messageSide);
        return owned;
    }

    size_t retiredCount() const
    {
        std::lock_guard<std::mutex> g (messageSide);
        return retired.size();
    }

private:
    struct Retired
    {
        std::shared_ptr<const T> record;
        uint64_t blockStamp;
        double timeStamp;
    };

    const int blocksToWait;
    const double msToWait;
    std::atomic<const T*> current { nullptr };
    std::atomic<uint64_t> blocks { 0 };
    mutable std::mutex messageSide; // never taken by the audio thread
    std::shared_ptr<const T> owned;
    std::vector<Retired> retired;
};

//==============================================================================
template <typename T, size_t Capacity>
class SpscQueue
{
    static_assert ((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");
    static_assert (std::is_trivially_copyable_v<T>);

public:
    bool push (const T& v) noexcept
    {
        const auto h = head.load (std::memory_order_relaxed);
        const auto t = tail.load (std::memory_order_acquire);
        if (h - t >= Capacity)
            return false;
        items[h & (Capacity - 1)] = v;
        head.store (h + 1, std::memory_order_release);
        return true;
    }

    bool pop (T& out) noexcept
    {
        const auto t = tail.load (std::memory_order_relaxed);
        const auto h = head.load (std::memory_order_acquire);
        if (t == h)
            return false;
        out = items[t & (Capacity - 1)];
        tail.store (t + 1, std::memory_order_release);
        return true;
    }

    // Approximate from either side; exact from the producer for its own reserve rules.
    size_t size() const noexcept
    {
        return (size_t) (head.load (std::memory_order_acquire) - tail.load (std::memory_order_acquire));
    }

    static constexpr size_t capacity() noexcept { return Capacity; }

private:
    std::array<T, Capacity> items {};
    std::atomic<uint64_t> head { 0 }, tail { 0 };
};

//==============================================================================
template <typename T, size_t Capacity = 64>
class LateRelease
{
public:
    ~LateRelease() { releaseParked(); }

    // Audio thread: hands over an object it no longer uses. Returns false when the
    // parking lot is full (the caller keeps the object and tries again next block).
    bool park (T* object) noexcept
    {
        if (object == nullptr)
            return true;
        return queue.push (object);
    }

    // Audio thread: whether `count` more objects can be parked now.
    bool canPark (size_t count = 1) const noexcept { return queue.size() + count <= Capacity; }

    // Message thread: frees everything parked so far.
    int releaseParked()
    {
        int n = 0;
        T* p = nullptr;
        while (queue.pop (p))
        {
            std::default_delete<T>() (p);
            ++n;
        }
        return n;
    }

private:
    SpscQueue<T*, Capacity> queue;
};

} // namespace palix::handover
