/*
 * Passes played notes and sustain-pedal presses from the audio thread to the message thread, which
 * turns them into a step pattern. The capturing flag is the gate: start() empties the queue before
 * opening it, poll() collects entries while it is open, and finish() closes it and builds the
 * pattern. take() hands that pattern out once and returns to idle.
 */
#include "processor/ArpLearn.h"

namespace palix
{
void ArpLearn::capture (const juce::MidiBuffer& midi) noexcept
{
    if (! capturing.load (std::memory_order_acquire))
        return;

    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        if (meta.numBytes < 3 || d[0] < 0x80 || d[0] > 0xEF)
            continue;

        const int kind = d[0] & 0xF0;
        // A note-on with velocity 0 is a note-off in MIDI, so it adds no step.
        if (kind == 0x90 && d[2] > 0)
        {
            push ((int16_t) (d[1] & 0x7F));
        }
        else if (kind == 0xB0 && d[1] == 64)
        {
            const bool down = d[2] >= 64;
            // Only the move from up to down counts: values 70, 90, 127 in a row give one rest.
            if (down && ! pedalDown)
                push (-1);
            pedalDown = down;
        }
    }
}

void ArpLearn::push (int16_t entry) noexcept
{
    if (queue.getFreeSpace() < 1)
        return;

    int start1, size1, start2, size2;
    queue.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return;
    queued[(size_t) (size1 > 0 ? start1 : start2)] = entry;
    queue.finishedWrite (1);
}

bool ArpLearn::drain() noexcept
{
    int start1, size1, start2, size2;
    queue.prepareToRead (queue.getNumReady(), start1, size1, start2, size2);

    auto take = [this] (int start, int size)
    {
        // Entries past the limit are still consumed: with 30 captured and 5 waiting, 2 are kept
        // and 3 dropped.
        for (int i = 0; i < size; ++i)
            if (capturedCount < maxCaptures)
                captured[(size_t) capturedCount++] = queued[(size_t) (start + i)];
    };
    take (start1, size1);
    take (start2, size2);

    const int n = size1 + size2;
    queue.finishedRead (n);
    return n > 0;
}

juce::uint32 ArpLearn::start (juce::uint32 nowMs) noexcept
{
    queue.finishedRead (queue.getNumReady());
    capturedCount = 0;
    ready = false;
    countCopy.store (0);
    lastCaptureMs = nowMs;
    learnState.store (learning);
    capturing.store (true, std::memory_order_release);
    return nowMs;
}

int ArpLearn::poll (juce::uint32 nowMs) noexcept
{
    if (learnState.load() != learning)
        return learnState.load();

    if (drain())
    {
        lastCaptureMs = nowMs;
        countCopy.store (capturedCount);
    }

    // Rests alone never end the learn by silence, so pedal presses before the first note can wait.
    bool anyNote = false;
    for (int i = 0; i < capturedCount; ++i)
        anyNote = anyNote || captured[(size_t) i] >= 0;

    // Unsigned difference: the millisecond counter may wrap.
    const bool quiet = (juce::uint32) (nowMs - lastCaptureMs) >= quietMs;
    if (capturedCount >= maxCaptures || (anyNote && quiet))
        finish();

    return learnState.load();
}

void ArpLearn::finish() noexcept
{
    // A capture already past its check may still push after the last drain; start() discards such
    // an entry.
    capturing.store (false, std::memory_order_release);
    drain();
    countCopy.store (capturedCount);
    learned = arp::Pattern::fromPlayedNotes (captured.data(), capturedCount);
    ready = learned.stepCount > 0;
    learnState.store (ready ? patternReady : idle);
}

bool ArpLearn::take (arp::Pattern& out) noexcept
{
    if (learnState.load() == learning)
        finish();

    const bool copied = ready;
    if (copied)
        out = learned;

    ready = false;
    capturedCount = 0;
    countCopy.store (0);
    learnState.store (idle);
    return copied;
}
} // namespace palix
