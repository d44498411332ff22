/*
 * Helpers that the tests share for timing calls, building and unpacking state chunks, and writing
 * scratch files. chunkOfText and textOf are inverses: one puts header and end byte around a text,
 * the other strips them.
 */
#pragma once

#include "processor/PluginProcessor.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace juce::detail
{
// Declared by hand to reach a JUCE internal, so the signature must match the framework's
// definition or linking fails.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace harden
{
inline double secondsOf (const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

inline std::string repeat (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The message thread's pending work (posted calls, timers), for a while.
inline void pumpMessages (int ms = 50)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    // Runs at least once, so even a duration of 0 empties the queue.
    do
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

inline juce::MemoryBlock chunkOfText (const std::string& xml)
{
    juce::MemoryBlock mb;
    juce::MemoryOutputStream out (mb, false);
    out.writeInt ((int) palix::stateChunkMagic);
    // The length leaves out the zero byte written after the text.
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    // The stream may grow the block beyond what was written; flushing trims it to the exact size
    // before it is returned.
    out.flush();
    return mb;
}

inline juce::MemoryBlock hostState (PALIXAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    return mb;
}

// The state document's XML text of a chunk.
inline std::string textOf (const juce::MemoryBlock& chunk)
{
    auto* b = static_cast<const char*> (chunk.getData());
    // The chunk must hold at least the header and the end byte, or the unsigned length wraps
    // round.
    return std::string (b + palix::stateChunkHeaderSize, chunk.getSize() - palix::stateChunkHeaderSize - 1);
}

// A folder of its own for files a test writes.
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File file (const char* name) const { return root.getChildFile (name); }
    // Initialised before the constructor's body runs, so the directory created there already has
    // its unique name.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("varn-harden-" + juce::Uuid().toString());
};

inline juce::File writeText (const juce::File& f, const std::string& text)
{
    f.replaceWithData (text.data(), text.size());
    return f;
}
} // namespace harden
