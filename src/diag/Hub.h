#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The plug-in's only network traffic: JSON posted over HTTPS, one request at a time, on
// the worker thread "VARN net" of a hub that every plug-in instance in the process shares.
namespace varn::net
{
// The result of one request: the HTTP status (0 when there was no response at all) and
// the response text.
struct Response
{
    int status = 0;
    juce::String body;
};

// How a job sends its request. Each job gets a transport of its own.
class Transport
{
public:
    virtual ~Transport() = default;
    virtual Response post (const juce::String& url, const juce::String& body, int timeoutMs) = 0;
    // Any thread: makes a request in flight return early and refuses every later one.
    virtual void cancel() = 0;
};

// Posts over the framework's web stream. A URL that is not "https://" (any letter case)
// is refused without touching the network; no redirect is followed; the body read is
// capped near 16 KiB. Every failure gives status 0 and an empty body.
class HttpsTransport : public Transport
{
public:
    Response post (const juce::String& url, const juce::String& body, int timeoutMs) override;
    void cancel() override;

private:
    std::mutex lock;
    juce::WebInputStream* inFlight = nullptr; // the request being sent, under lock
    bool cancelled = false;                   // under lock; once set it stays set
};

// The service address is a setting of the build or of the machine, never of a patch or a
// state: the environment variable "VARN_DIAG_URL", else the first line of the file
// "diagnostics-url.txt" in the per-user application data folder's "VARN" folder, else the
// build's CMake option VARN_DIAG_URL (empty unless given). Read afresh on every call.
juce::String configuredServiceBaseUrl();
juce::File serviceAddressFile();

// The trimmed service address without trailing slashes, or empty when it does not begin
// with "https://" (any letter case). The configured address, read the first time it is asked
// for, unless setServiceBaseUrl chose another. Any thread.
juce::String serviceBaseUrl();
// Replaces the process-wide address (an empty text sets none).
void setServiceBaseUrl (const juce::String& text);

// The process-wide request hub. It lives while some owner (each processor) holds it; its
// worker starts with the first job and stops when the hub goes.
class Hub : private juce::AsyncUpdater,
            private juce::Timer
{
public:
    // Runs once on the worker thread, with the transport made for it.
    using Job = std::function<void (Hub&, Transport&)>;
    using TransportFactory = std::function<std::shared_ptr<Transport>()>;

    // The live hub, or a new one (without a worker yet) when none lives. Any thread.
    static std::shared_ptr<Hub> getOrCreate();
    // The live hub or null; never creates one. Any thread.
    static std::shared_ptr<Hub> current();
    // Queues the job at the back of the live hub's queue; false (the job is dropped) when
    // no hub lives. The caller need not own the hub. Any thread.
    static bool enqueueOnLiveHub (Job job);

    ~Hub() override;

    // Any thread. Front jobs run before every normal job, in the order they were queued.
    // A hub that is shutting down drops the job unrun.
    void enqueue (Job job, bool front = false);
    // Any thread: runs the callback on the message thread (the way a job hands a result
    // back). Dropped unrun while the hub shuts down.
    void postCompletion (std::function<void()> callback);
    // Message thread: replaces the periodic task and runs it every intervalMs; an empty
    // task or an interval of 0 or less stops it.
    void setPeriodicTask (std::function<void()> task, int intervalMs);
    bool isPeriodicTaskRunning() const noexcept { return isTimerRunning(); }

    // Where the worker gets the transport of each job (an HttpsTransport by default).
    void setTransportFactory (TransportFactory factory);

    // The worker waits this long for a job before it looks at the queue again.
    static constexpr int idleWaitMs = 500;
    // How long the destructor waits for a busy worker before it is stopped by force.
    static constexpr int stopTimeoutMs = 13000;

private:
    Hub() = default;
    class Worker;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void runWorker (juce::Thread& thread);
    std::shared_ptr<Transport> makeTransport();

    std::mutex lock;
    std::deque<Job> jobs;                          // under lock
    std::vector<std::function<void()>> completions; // under lock
    std::shared_ptr<Transport> running;            // under lock: the transport of the job being run
    std::unique_ptr<Worker> worker;                // under lock
    juce::WaitableEvent wakeUp;
    bool shuttingDown = false;                     // under lock
    juce::uint64 frontCount = 0;                   // under lock
    TransportFactory transportFactory;             // under lock
    std::function<void()> periodicTask;            // message thread only
};
} // namespace varn::net
