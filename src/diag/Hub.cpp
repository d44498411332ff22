/*
 * Runs queued jobs one after another on a background thread and gives them a transport for posting
 * over HTTPS. A job enters through enqueue or enqueueOnLiveHub, is popped by runWorker, and can
 * hand a callback to postCompletion, which handleAsyncUpdate later calls on the message thread.
 * The registry mutex guards which hub is live and the hub's own lock guards its queue state; where
 * both are held, the registry's is taken first. Jobs, callbacks and transport cancellation run
 * without the hub's lock, so they may call back into the hub.
 */
#include "diag/Hub.h"
#include "platform/FileAccess.h"
#include "platform/UserFolders.h"

namespace varn::net
{
namespace
{
    bool isHttps (const juce::String& url) { return url.startsWithIgnoreCase ("https://"); }

    // The one process-wide record of the live hub. The raw pointer lets a caller holding
    // the mutex queue a job without owning the hub; the hub clears it first thing when it
    // is destroyed.
    struct Registry
    {
        std::mutex lock;
        std::weak_ptr<Hub> live;
        Hub* raw = nullptr;
    };

    Registry& registry()
    {
        static Registry r;
        return r;
    }

    // The address in use: the machine's or the build's, read once, unless a caller set one.
    struct BaseUrlSetting
    {
        std::mutex lock;
        bool chosen = false;   // text holds the address (set, or read from the configuration)
        juce::String text;
    };

    BaseUrlSetting& baseUrlSetting()
    {
        static BaseUrlSetting s;
        return s;
    }

    constexpr int maxBodyBytes = 16384;
} // namespace

//==============================================================================
Response HttpsTransport::post (const juce::String& url, const juce::String& body, int timeoutMs)
{
    if (! isHttps (url))
        return {};

    try
    {
        juce::MemoryBlock data (body.toRawUTF8(), body.getNumBytesAsUTF8());
        juce::WebInputStream stream (juce::URL (url).withPOSTData (data), true);
        // With no redirects followed, the https check above covers the one address this request is
        // sent to.
        stream.withExtraHeaders ("Content-Type: application/json\r\nAccept: application/json")
              .withConnectionTimeout (timeoutMs)
              .withNumRedirectsToFollow (0);

        {
            // The flag test and the publishing of the stream share one lock, so a cancel() on
            // another thread either comes first and stops the request here, or comes later and
            // finds the stream. The lock is released before connecting, or cancel() would have to
            // wait for the request to end.
            const std::lock_guard<std::mutex> guard (lock);
            if (cancelled)
                return {};
            inFlight = &stream;
        }

        Response result;
        if (stream.connect (nullptr))
        {
            result.status = stream.getStatusCode();
            juce::MemoryBlock received;
            received.ensureSize (256);
            size_t collected = 0;
            char chunk[1024];
            // The cap is tested before each read of up to 1024 bytes, so the total can pass it:
            // with 16000 bytes collected another read is made, and 17407 (16383 + 1024) is the
            // most that can be read.
            while (! stream.isExhausted() && collected < (size_t) maxBodyBytes)
            {
                const int n = stream.read (chunk, (int) sizeof (chunk));
                if (n < 1)
                    break;
                received.append (chunk, (size_t) n);
                collected += (size_t) n;
            }
            result.body = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) collected);
        }

        // Waits for a cancel() in progress, then withdraws the pointer while the stream still
        // exists; the stream ends with the try block, after this lock is released.
        const std::lock_guard<std::mutex> guard (lock);
        inFlight = nullptr;
        return result;
    }
    catch (...)
    {
        const std::lock_guard<std::mutex> guard (lock);
        inFlight = nullptr;
        return {};
    }
}

void HttpsTransport::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;
    if (inFlight != nullptr)
        inFlight->cancel();
}

//==============================================================================
juce::File serviceAddressFile()
{
    const auto folder = palix::platform::userSettingsFolder();
    if (folder == juce::File())
        return {};
    return folder.getChildFile ("VARN").getChildFile ("diagnostics-url.txt");
}

juce::String configuredServiceBaseUrl()
{
    // The machine first: the environment, then the settings file; then the build's option.
    const auto fromEnvironment = palix::platform::environmentText ("VARN_DIAG_URL").trim();
    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

    const auto file = serviceAddressFile();
    if (file != juce::File() && file.existsAsFile())
    {
        // The trim also removes the carriage return of a Windows line ending. A blank first line
        // counts as no setting and falls through to the build's option.
        const auto line = palix::platform::readRegularFileText (file, 4096).upToFirstOccurrenceOf ("\n", false, false).trim();
        if (line.isNotEmpty())
            return line;
    }

   #ifdef VARN_DIAG_URL_DEFAULT
    return juce::String (VARN_DIAG_URL_DEFAULT).trim();
   #else
    return {};
   #endif
}

juce::String serviceBaseUrl()
{
    auto& setting = baseUrlSetting();
    const std::lock_guard<std::mutex> guard (setting.lock);
    // An empty result is remembered too, so a later change to the environment or the file has no
    // effect once this has run. The read happens under the lock, which makes simultaneous first
    // callers wait for one answer.
    if (! setting.chosen)
    {
        setting.text = configuredServiceBaseUrl();
        setting.chosen = true;
    }
    auto text = setting.text.trim();
    while (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);
    return isHttps (text) ? text : juce::String();
}

void setServiceBaseUrl (const juce::String& text)
{
    auto& setting = baseUrlSetting();
    const std::lock_guard<std::mutex> guard (setting.lock);
    setting.text = text;
    // Set even for an empty text, which therefore switches the address off instead of bringing the
    // configured one back.
    setting.chosen = true;
}

//==============================================================================
class Hub::Worker : public juce::Thread
{
public:
    explicit Worker (Hub& h) : juce::Thread ("VARN net"), hub (h) {}
    void run() override { hub.runWorker (*this); }

private:
    Hub& hub;
};

std::shared_ptr<Hub> Hub::getOrCreate()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    if (auto hub = r.live.lock())
        return hub;
    // The constructor is private, which rules out make_shared. The registry keeps just a weak
    // pointer, so the owners alone decide how long the hub lives.
    std::shared_ptr<Hub> hub (new Hub());
    r.live = hub;
    r.raw = hub.get();
    return hub;
}

std::shared_ptr<Hub> Hub::current()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    return r.live.lock();
}

bool Hub::enqueueOnLiveHub (Job job)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    // A non-null raw pointer seen under this mutex means the destructor has not got past its first
    // block, so the hub's members still exist. Taking a shared_ptr instead could make this caller
    // the last owner and run the destructor here. True means queued, not run: a hub about to shut
    // down may still drop the job.
    if (r.raw == nullptr)
        return false;
    r.raw->enqueue (std::move (job), false);
    return true;
}

Hub::~Hub()
{
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        // Once the last owner lets go, getOrCreate may already have registered a new hub before
        // this destructor gets here; the test keeps the old hub from clearing the new one's entry.
        if (r.raw == this)
            r.raw = nullptr;
    }

    std::deque<Job> dropped;
    Worker* thread = nullptr;
    {
        const std::lock_guard<std::mutex> guard (lock);
        shuttingDown = true;
        dropped.swap (jobs);
        frontCount = 0;
        thread = worker.get();
    }
    dropped.clear(); // destroyed unrun, outside the lock

    if (thread != nullptr)
    {
        thread->signalThreadShouldExit();
        wakeUp.signal();
        // The worker sets running in the same locked step in which it checks shuttingDown and
        // takes a job. So it either sees the shutdown and returns, or its transport is found here.
        // The copy keeps the transport alive while cancel() runs outside the lock.
        std::shared_ptr<Transport> busy;
        {
            const std::lock_guard<std::mutex> guard (lock);
            busy = running;
        }
        if (busy != nullptr)
            busy->cancel();
        // The hub's lock must not be held here, since the worker needs it to finish its loop.
        thread->stopThread (stopTimeoutMs);
    }

    stopTimer();
    cancelPendingUpdate();

    // Declared outside the block so that the callbacks and what they captured are destroyed after
    // the lock is released.
    std::vector<std::function<void()>> unrun;
    {
        const std::lock_guard<std::mutex> guard (lock);
        unrun.swap (completions);
    }
}

void Hub::enqueue (Job job, bool front)
{
    {
        std::unique_lock<std::mutex> guard (lock);
        if (shuttingDown)
        {
            // Destroying the job may run destructors of captured objects; with the lock still
            // held, one that called back into the hub would deadlock.
            guard.unlock();
            job = nullptr; // destroyed unrun
            return;
        }

        if (front)
        {
            // The first frontCount entries are the front jobs, and a new one goes right after
            // them. With two front jobs and one normal job queued, it is inserted at index 2,
            // ahead of the normal job, and frontCount becomes 3.
            const auto at = (size_t) juce::jmin ((juce::uint64) jobs.size(), frontCount);
            jobs.insert (jobs.begin() + (std::ptrdiff_t) at, std::move (job));
            ++frontCount;
        }
        else
        {
            jobs.push_back (std::move (job));
        }

        // Created under the lock, so two threads queueing the first jobs at once start a single
        // worker.
        if (worker == nullptr)
        {
            worker = std::make_unique<Worker> (*this);
            worker->startThread();
        }
    }
    wakeUp.signal();
}

void Hub::postCompletion (std::function<void()> callback)
{
    {
        std::unique_lock<std::mutex> guard (lock);
        if (shuttingDown)
        {
            guard.unlock();
            callback = nullptr;
            return;
        }
        completions.push_back (std::move (callback));
    }
    triggerAsyncUpdate();
}

void Hub::handleAsyncUpdate()
{
    std::vector<std::function<void()>> ready;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Takes the whole batch at once, as several posts may be merged into one update. A
        // callback that posts another adds it to the emptied list, for a later update.
        ready.swap (completions);
    }
    for (auto& callback : ready)
        if (callback)
            callback();
}

void Hub::setPeriodicTask (std::function<void()> task, int intervalMs)
{
    periodicTask = std::move (task);
    if (periodicTask && intervalMs > 0)
        startTimer (intervalMs);
    else
        stopTimer();
}

void Hub::timerCallback()
{
    // A copy, so that the task may replace or clear itself while it runs.
    if (auto task = periodicTask)
        task();
}

void Hub::setTransportFactory (TransportFactory factory)
{
    const std::lock_guard<std::mutex> guard (lock);
    transportFactory = std::move (factory);
}

std::shared_ptr<Transport> Hub::makeTransport()
{
    TransportFactory factory;
    {
        const std::lock_guard<std::mutex> guard (lock);
        factory = transportFactory;
    }
    // The factory runs without the lock, so it may use the hub. One that returns null falls back
    // to the default transport.
    if (factory)
        if (auto made = factory())
            return made;
    return std::make_shared<HttpsTransport>();
}

void Hub::runWorker (juce::Thread& thread)
{
    std::shared_ptr<Transport> transport;

    while (! thread.threadShouldExit())
    {
        bool empty = true;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (shuttingDown)
                return;
            empty = jobs.empty();
        }

        if (empty)
        {
            // The event stays set if it was signalled before this wait, so a job queued just after
            // the check above is noticed at once. Several signals may merge into one, which is
            // harmless because the loop empties the queue before it waits again.
            wakeUp.wait (idleWaitMs);
            continue;
        }

        if (transport == nullptr)
            transport = makeTransport();

        Job job;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (shuttingDown)
                return;
            if (jobs.empty())
                continue;
            job = std::move (jobs.front());
            jobs.pop_front();
            // Front jobs are at the head, so while any remain the popped job was one of them.
            if (frontCount > 0)
                --frontCount;
            running = transport;
        }

        if (job)
            job (*this, *transport);
        // Frees the job's captures now, on this thread and outside the lock, not when the next job
        // arrives.
        job = nullptr;

        {
            const std::lock_guard<std::mutex> guard (lock);
            running = nullptr;
        }
        // A cancelled transport refuses later requests, so the next job must get a new one.
        transport = nullptr;
    }
}
} // namespace varn::net
