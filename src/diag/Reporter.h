#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <set>

namespace palix
{
// Late audio blocks of every processor in the process: a block whose processing took
// at least its own real-time length adds 1. Written by audio threads, never reset.
extern std::atomic<juce::uint32> lateBlockCount;
} // namespace palix

namespace varn::diag
{
// The diagnostics reporter: with the user's per-computer opt-in it sends short anonymous
// events (failed restores and loads, exceptions, sustained audio overloads) as JSON jobs
// on the request hub, at most 20 per process and each distinct event once. The plug-in
// uses the one process-wide object of instance(); other objects serve tests.
class Reporter
{
public:
    static Reporter& instance();

    // Reads the opt-in file. The reporter then reads the file again before every report,
    // before a queued event is posted and at every overload check.
    Reporter();

    // Reads the opt-in file again, remembers and returns the result. Any thread.
    bool isEnabled();

    // Writes ("on" and CR LF, through a temporary file) or deletes the opt-in file, then
    // arms the overload watch again. False when the file could not be written or deleted;
    // the remembered opt-in then stays as it was. Message thread.
    bool setEnabled (bool on);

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

    // The event kinds a report may carry.
    static bool isKnownKind (const juce::String& kind);
    static constexpr int maxEvents = 20;
    static constexpr int maxMessageLength = 500;

    // The event's one-line JSON text: "v", "kind", "message" (redacted, at most 500
    // characters), "app_version", "os", "host" and "format" when set, "build", "session",
    // and "context" (sanitised) when it keeps a member.
    juce::String buildEvent (const juce::String& kind, const juce::String& message,
                             const juce::NamedValueSet& context) const;

    // Queues the event on the live hub; false when it was refused (no service address, an
    // unknown kind, opted out, sent already, 20 sent, or no live hub). Any thread.
    bool report (const juce::String& kind, const juce::String& message, const juce::NamedValueSet& context = {});

    // Starts the overload watch (every 2000 ms on the hub's timer) while opted in, a
    // service address is set, no overload was reported and fewer than 20 events were sent;
    // stops it otherwise. Any thread: off the message thread it is posted there.
    void arm();
    // The watch's tick: three 2000 ms windows in a row with at least 8 new late blocks
    // each make one "audio_overload" event. Message thread.
    void checkOverload();
    // True while the overload watch runs (as the last arming on the message thread left it).
    bool isArmed() const noexcept { return armed.load(); }
    static constexpr int overloadIntervalMs = 2000;
    static constexpr juce::uint32 lateBlocksPerWindow = 8;
    static constexpr int overloadWindows = 3;

    void countRejected();

    // What happened to the events so far.
    struct Statistics
    {
        int sent = 0, duplicates = 0, overCap = 0, rejected = 0;
        bool overloadReported = false;
    };
    Statistics statistics() const;
    juce::String sessionId() const { return session; }

private:
    std::atomic<bool> optedIn { false }, armed { false };

    mutable std::mutex lock; // guards everything below but the overload watch
    int sent = 0, duplicates = 0, overCap = 0, rejected = 0;
    std::set<juce::String> sentKeys;
    juce::String session;
    juce::String host, format;
    bool overloadReported = false;

    // The overload watch: message thread only.
    juce::uint32 lastLateCount = 0;
    int runTotal = 0;
    int overloadedWindows = 0;
};
} // namespace varn::diag
