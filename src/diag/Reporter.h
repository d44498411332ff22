#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace palix
{
// Late audio blocks of every processor in the process: a block whose processing took
// at least its own real-time length adds 1. Written by audio threads, never reset.
extern std::atomic<juce::uint32> lateBlockCount;
} // namespace palix

namespace varn::diag
{
// The process-wide diagnostics reporter: the per-computer opt-in, the host context of
// the first processor, and the overload watch's armed state. Sending events (and the
// periodic overload check, which runs on the request hub) is not part of this build.
class Reporter
{
public:
    static Reporter& instance();

    // Reads the opt-in file again, remembers and returns the result.
    bool isEnabled();

    // The opt-in rule on one file: a regular file under 64 bytes whose content, trimmed,
    // is exactly "on".
    static bool readOptIn (const juce::File& file);

    // "diagnostics.txt" in the per-user application data folder.
    static juce::File optInFile();

    // Stores the host name (at most 64 characters) and the plug-in format (at most 16)
    // the first time each is given; later calls change nothing.
    void setHostContext (const juce::String& hostName, const juce::String& pluginFormat);
    juce::String hostName() const;
    juce::String pluginFormat() const;

    // Arms the overload watch while opted in (disarms otherwise).
    void arm();
    bool isArmed() const noexcept { return armed.load(); }

private:
    Reporter();

    std::atomic<bool> optedIn { false }, armed { false };
    mutable std::mutex lock;
    juce::String host, format;
};
} // namespace varn::diag
