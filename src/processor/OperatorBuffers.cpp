// The operators' harmonic tables: three buffers per operator, rotated so that the audio
// thread never reads a buffer that is being rewritten.
#include "processor/PluginProcessor.h"
#include "processor/ScopedLockOrTry.h"

#include <cmath>

namespace
{
    bool validOperator (int op) noexcept { return op >= 0 && op < 4; }
} // namespace

double PALIXAudioProcessor::operatorClockMs() const noexcept
{
    const double offline = offlineClock.load();
    return offline >= 0.0 ? offline : juce::Time::getMillisecondCounterHiRes();
}

double PALIXAudioProcessor::operatorGracePeriodMs() const noexcept
{
    if (! audioRunning.load())
        return 0.0;
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    return juce::jmax (50.0, 2.0 * (double) juce::jmax (0, maxRecentBlock.load()) * 1000.0 / rate);
}

double PALIXAudioProcessor::operatorBufferWaitMs (int op) noexcept
{
    if (! validOperator (op))
        return 0.0;
    const juce::ScopedLock lock (harmonicLock);
    const double grace = operatorGracePeriodMs();
    if (grace <= 0.0)
        return 0.0;
    const int next = (currentOperatorBuffer (op) + 1) % 3;
    const double now = operatorClockMs();
    // A retire time ahead of the clock means the clock source changed (offline rendering
    // began or ended): the buffer is then taken as retired now, so it waits one grace
    // period and not for the distance between the two clocks.
    auto& retired = opTableRetiredAt[(size_t) op][(size_t) next];
    if (retired > now)
        retired = now;
    const double byTime = grace + retired - now;

    // A block that was running when the buffer stopped being current may still read it:
    // wait for that block to end. Should no block end (a stalled host), the buffer counts
    // as free a second after the grace period.
    const bool blockRunning = opTableRetiredInBlock[(size_t) op][(size_t) next]
                              && audioBlocksDone.load (std::memory_order_acquire) <= opTableRetiredBlock[(size_t) op][(size_t) next];
    if (blockRunning && now - retired < grace + 1000.0)
        return juce::jmax (1.0, byTime);
    return byTime;
}

int PALIXAudioProcessor::currentOperatorBuffer (int op) const noexcept
{
    const int idx = opTableBuffers->current[juce::jlimit (0, 3, op)].load (std::memory_order_acquire);
    return idx >= 0 && idx <= 2 ? idx : 0;
}

const palix::HarmonicTable& PALIXAudioProcessor::currentOperatorTable (int op) const noexcept
{
    return *opTableBuffers->currentTable (juce::jlimit (0, 3, op));
}

void PALIXAudioProcessor::waitOrAdvanceClock (double ms)
{
    const double whole = std::isfinite (ms) ? juce::jmax (1.0, std::ceil (ms)) : 1.0;
    const double offline = offlineClock.load();
    if (offline >= 0.0)
    {
        offlineClock.store (offline + whole);
        return;
    }
    juce::Thread::sleep ((int) juce::jmin (whole, 60000.0));
}

void PALIXAudioProcessor::fillNextOperatorBuffer (int op, bool pull, const OperatorTableEdit& edit)
{
    if (! validOperator (op))
        return;
    const juce::ScopedLock lock (harmonicLock);
    const int current = currentOperatorBuffer (op);
    const int next = (current + 1) % 3;
    if (edit)
        edit (opTableBuffers->tables[3 * op + next]);
    opTableBuffers->current[op].store (next, std::memory_order_release);
    std::atomic_thread_fence (std::memory_order_seq_cst);
    opTableRetiredInBlock[(size_t) op][(size_t) current] = audioInBlock.load (std::memory_order_acquire);
    opTableRetiredBlock[(size_t) op][(size_t) current] = audioBlocksDone.load (std::memory_order_acquire);
    opTableRetiredAt[(size_t) op][(size_t) current] = operatorClockMs();
    if (pull)
    {
        pullOperatorSpectrum (op);
        opSpectrumUnpublished[(size_t) op] = false; // superseded by the table just published
    }
}

bool PALIXAudioProcessor::editOperatorBuffer (int op, bool blocking, const OperatorTableEdit& edit)
{
    if (! validOperator (op))
        return false;

    // Holding the lock while waiting keeps other writers from taking the buffer.
    const palix::ScopedLockOrTry hold (harmonicLock, blocking);
    if (! hold.isLocked())
        return false;

    for (;;)
    {
        const double wait = operatorBufferWaitMs (op);
        if (wait <= 0.0)
        {
            fillNextOperatorBuffer (op, true, edit);
            return true;
        }
        if (! blocking)
            return false;
        waitOrAdvanceClock (wait);
    }
}

void PALIXAudioProcessor::waitForOperatorBuffers()
{
    for (;;)
    {
        double longest = 0.0;
        {
            const juce::ScopedLock lock (harmonicLock);
            for (int op = 0; op < 4; ++op)
                longest = juce::jmax (longest, operatorBufferWaitMs (op));
        }
        if (longest <= 0.0)
            return;
        waitOrAdvanceClock (longest);
    }
}

void PALIXAudioProcessor::pullOperatorSpectrum (int op)
{
    if (! validOperator (op))
        return;
    const juce::ScopedLock lock (harmonicLock);
    const auto& table = currentOperatorTable (op);
    auto& spectrum = opSpectra[(size_t) op];
    std::copy (std::begin (table.amps), std::end (table.amps), std::begin (spectrum.amps));
    std::copy (std::begin (table.phases), std::end (table.phases), std::begin (spectrum.phases));
    spectrum.numPartials = juce::jlimit (1, palix::HarmonicTable::maxPartials, (int) table.numPartials);
    opPartialCache[(size_t) op].fill (-1.0f);
}
