#include "diag/Reporter.h"
#include "processor/PluginProcessor.h"
#include "state/StateChunk.h"

#include <cstring>
#include <optional>

// The host's entry points. Nothing they run may throw into the host, which would end the host
// process with every open project: each catches at its boundary, reports, and keeps the sound
// the host heard before.
namespace
{
juce::String whatOf (const std::exception& e)
{
    return juce::String (e.what());
}
} // namespace

void PALIXAudioProcessor::reportBoundaryException (const juce::String& where, const juce::String& what) noexcept
{
    try
    {
        const auto message = where + ": " + what;
        varn::diag::Reporter::instance().report ("exception", message);

        auto text = "exception: " + message;
        const juce::SpinLock::ScopedLockType lock (modelLock);
        lastPatchReport.swapWith (text);
    }
    catch (...)
    {
        // Reporting itself failed (no memory): the entry point still returns normally.
    }
}

void PALIXAudioProcessor::reportAudioThreadException() noexcept
{
    if (! audioExceptionPending.load (std::memory_order_acquire))
        return;

    std::array<char, 160> text {};
    std::memcpy (text.data(), audioExceptionText.data(), text.size() - 1);
    audioExceptionPending.store (false, std::memory_order_release);
    reportBoundaryException ("audio block", juce::String (juce::CharPointer_UTF8 (text.data())));
}

//==============================================================================
void PALIXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runHostBlock (buffer, midi, false);
}

void PALIXAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runHostBlock (buffer, midi, true);
}

void PALIXAudioProcessor::runHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    hostBypassed = bypassed;
    try
    {
        renderHostBlock (buffer, midi);
        return;
    }
    catch (const std::exception& e)
    {
        // Copied without allocating; the timer reports it.
        if (! audioExceptionPending.load (std::memory_order_acquire))
        {
            std::strncpy (audioExceptionText.data(), e.what(), audioExceptionText.size() - 1);
            audioExceptionPending.store (true, std::memory_order_release);
        }
    }
    catch (...)
    {
        if (! audioExceptionPending.load (std::memory_order_acquire))
        {
            std::strncpy (audioExceptionText.data(), "unknown exception", audioExceptionText.size() - 1);
            audioExceptionPending.store (true, std::memory_order_release);
        }
    }

    // A block that failed plays silence, and the next one starts from a clean engine.
    buffer.clear();
    resetRequested.store (true);
}

void PALIXAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    try
    {
        preparePlayback (sampleRate, samplesPerBlock);
    }
    catch (const std::exception& e)
    {
        reportBoundaryException ("prepare to play", whatOf (e));
    }
    catch (...)
    {
        reportBoundaryException ("prepare to play", "unknown exception");
    }
}

void PALIXAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    try
    {
        writeHostState (dest, palix::StateChunkLimits {});
        return;
    }
    catch (const std::exception& e)
    {
        reportBoundaryException ("state save", whatOf (e));
    }
    catch (...)
    {
        reportBoundaryException ("state save", "unknown exception");
    }

    // An empty state, which a later restore refuses, rather than a part of one.
    dest.reset();
}

void PALIXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

void PALIXAudioProcessor::restoreHostState (const void* data, int sizeInBytes)
{
    const juce::ScopedLock documentLock (stateLock);

    // The sound before, so that a restore that fails half way leaves it playing.
    std::optional<palix::PatchSnapshot> previous;
    juce::String failure;

    try
    {
        // A move the tree has not flushed yet becomes its step first: a restore that fails or is
        // refused gives the sound back with the history that leads to it (one that succeeds
        // replaces the history anyway).
        takeInNewestEdit();
        previous = capturePatchSnapshot();
        restoreState (data, sizeInBytes, false);
        return;
    }
    catch (const std::exception& e)
    {
        failure = whatOf (e);
    }
    catch (...)
    {
        failure = "unknown exception";
    }

    reportBoundaryException ("state restore", failure);

    if (previous.has_value())
    {
        try
        {
            applyPatchSnapshot (*previous);
        }
        catch (...)
        {
            reportBoundaryException ("state restore", "the previous sound could not be restored");
        }
    }
}
