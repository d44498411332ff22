/*
 * Turns a reported problem into one line of JSON and queues it for posting, provided the user has
 * opted in and a service address is set. report filters, builds, removes duplicates and caps the
 * events, then hands a job to the live hub. Separately, arm installs checkOverload as the hub's
 * periodic task, which watches the late block counter and sends one event through report after a
 * long enough overload. The counters, the keys already sent and the host details share one lock,
 * which is released before the hub is called.
 */
#include "diag/Reporter.h"
#include "diag/Hub.h"
#include "diag/Redaction.h"
#include "platform/FileAccess.h"
#include "platform/UserFolders.h"

#include <juce_events/juce_events.h>

namespace palix
{
std::atomic<juce::uint32> lateBlockCount { 0 };
} // namespace palix

namespace varn::diag
{
namespace
{
    // Begins with a slash because serviceBaseUrl strips the trailing ones.
    constexpr const char* eventPath = "/v1/diag";
    constexpr int postTimeoutMs = 10000;

    juce::String makeSessionId()
    {
        const auto bits = (juce::uint64) juce::Random::getSystemRandom().nextInt64();
        // The hexadecimal text has no leading zeros, so it is padded to 16 digits: the value 42
        // becomes fourteen zeros and "2a".
        return juce::String::toHexString ((juce::int64) bits).toLowerCase().paddedLeft ('0', 16);
    }

    juce::String oneLine (const juce::var& v) { return juce::JSON::toString (v, true, 15); }
} // namespace

Reporter& Reporter::instance()
{
    static Reporter reporter;
    return reporter;
}

Reporter::Reporter() : session (makeSessionId())
{
    // Called for its side effect of filling optedIn; arm() looks at that flag and not at the file.
    isEnabled();
}

juce::File Reporter::optInFile()
{
    const auto folder = palix::platform::userSettingsFolder();
    if (folder == juce::File())
        return {};
    return folder.getChildFile ("VARN").getChildFile ("diagnostics.txt");
}

bool Reporter::readOptIn (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;
    // Only a regular file under 64 bytes: never waits on a FIFO or reads a device.
    return palix::platform::readRegularFileText (file, 63).trim() == "on";
}

bool Reporter::isEnabled()
{
    // The file is read at each call, so a change made by another process is noticed. That makes
    // this a blocking call.
    const bool on = readOptIn (optInFile());
    optedIn.store (on);
    return on;
}

bool Reporter::setEnabled (bool on)
{
    const auto file = optInFile();
    bool done = false;

    if (on)
    {
        done = file != juce::File() && file.getParentDirectory().createDirectory().wasOk()
               && file.replaceWithText ("on\r\n", false, false, nullptr);
        // The flag follows the file: if the write fails, the former state stands and the caller
        // gets false.
        if (done)
            optedIn.store (true);
    }
    else if (file == juce::File() || ! file.exists() || file.isDirectory())
    {
        // readOptIn already treats a missing file or a directory as off, so there is nothing to
        // delete.
        optedIn.store (false);
        done = true;
    }
    else
    {
        done = file.deleteFile();
        if (done)
            optedIn.store (false);
    }

    // Run in each case, so that the overload watch starts or stops along with the setting.
    arm();
    return done;
}

void Reporter::setHostContext (const juce::String& hostName, const juce::String& pluginFormat)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The first non-empty value wins; later instances in the same process do not replace it.
    if (host.isEmpty())
        host = hostName.substring (0, 64);
    if (format.isEmpty())
        format = pluginFormat.substring (0, 16);
}

juce::String Reporter::hostName() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return host;
}

juce::String Reporter::pluginFormat() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return format;
}

bool Reporter::isKnownKind (const juce::String& kind)
{
    for (const char* known : { "state_restore_failed", "patch_load_failed", "audio_overload", "exception",
                               "assertion", "ui_error" })
        if (kind == known)
            return true;
    return false;
}

juce::String Reporter::buildEvent (const juce::String& kind, const juce::String& message,
                                   const juce::NamedValueSet& context) const
{
    auto* event = new juce::DynamicObject();
    juce::var holder (event);

    event->setProperty ("v", 1);
    event->setProperty ("kind", kind);
    event->setProperty ("message", redactText (message, maxMessageLength));
    event->setProperty ("app_version", "0.1.0");
    event->setProperty ("os", juce::SystemStats::getOperatingSystemName().substring (0, 64));
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (host.isNotEmpty())
            event->setProperty ("host", host);
        if (format.isNotEmpty())
            event->setProperty ("format", format);
    }
    event->setProperty ("build", "release-x86_64");
    event->setProperty ("session", session);

    const auto cleaned = sanitiseContext (context);
    // A context left with no properties is omitted instead of being sent as an empty object.
    if (auto* object = cleaned.getDynamicObject(); object != nullptr && object->getProperties().size() > 0)
        event->setProperty ("context", cleaned);

    return oneLine (holder);
}

bool Reporter::report (const juce::String& kind, const juce::String& message, const juce::NamedValueSet& context)
{
    const auto base = varn::net::serviceBaseUrl();
    // The opt-in test comes last because it reads a file; the first two tests spare that read.
    if (base.isEmpty() || ! isKnownKind (kind) || ! isEnabled())
    {
        countRejected();
        return false;
    }

    const auto text = buildEvent (kind, message, context);
    // Built from the cleaned forms, so two messages that differ just in an e-mail address, or
    // beyond the length cut, count as the same event.
    const auto key = kind + "|" + redactText (message, maxMessageLength) + "|" + oneLine (sanitiseContext (context));

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Tested before the cap, so a repeat counts as a duplicate even when the cap is reached.
        if (sentKeys.count (key) > 0)
        {
            ++duplicates;
            return false;
        }
        if (sent >= maxEvents)
        {
            ++overCap;
            return false;
        }
        // Recorded before the job is queued, so two threads reporting the same event at once
        // cannot both send it. The entry is taken back below if no hub accepts the job.
        sentKeys.insert (key);
        ++sent;
    }

    const auto address = base + eventPath;
    // Address and text are captured by value because the job runs after report has returned. The
    // response is ignored: a failed post is not retried and still counts as sent.
    auto job = [this, address, text] (varn::net::Hub&, varn::net::Transport& transport)
    {
        // Opting out stops events that are already queued.
        if (isEnabled())
            transport.post (address, text, postTimeoutMs);
        else
            countRejected();
    };

    if (varn::net::Hub::enqueueOnLiveHub (std::move (job)))
        return true;

    // No instance holds a hub: the event does not use up one of the 20 and may come again.
    const std::lock_guard<std::mutex> guard (lock);
    --sent;
    sentKeys.erase (key);
    ++rejected;
    return false;
}

void Reporter::arm()
{
    auto hub = varn::net::Hub::current();
    if (hub == nullptr)
    {
        armed.store (false);
        return;
    }

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The weak pointer keeps the pending call from prolonging the hub's life. If the hub has
        // gone by then, nothing happens.
        std::weak_ptr<varn::net::Hub> weak = hub;
        juce::MessageManager::callAsync ([this, weak]
        {
            if (auto stillThere = weak.lock())
                arm();
        });
        return;
    }

    bool mayRun = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        mayRun = ! overloadReported && sent < maxEvents;
    }

    if (! optedIn.load() || varn::net::serviceBaseUrl().isEmpty() || ! mayRun)
    {
        // This may run inside the periodic task itself, by way of checkOverload; the hub's timer
        // callback runs a copy, so clearing the task here does not destroy the running one.
        hub->setPeriodicTask ({}, 0);
        armed.store (false);
        return;
    }

    // A watch that is already running is left alone, or each further arm() would restart the count
    // of overloaded windows.
    if (! hub->isPeriodicTaskRunning())
    {
        // Taking the present count as the baseline leaves out blocks that were late before the
        // watch began.
        lastLateCount = palix::lateBlockCount.load();
        overloadedWindows = 0;
        hub->setPeriodicTask ([this] { checkOverload(); }, overloadIntervalMs);
    }
    armed.store (true);
}

void Reporter::checkOverload()
{
    if (! isEnabled())
    {
        // isEnabled has just cleared optedIn, so arm() removes the periodic task.
        arm();
        return;
    }

    const auto now = palix::lateBlockCount.load();
    // From 4294967290 to 4 the difference is 10.
    const juce::uint32 fresh = now - lastLateCount; // unsigned: the counter may wrap
    lastLateCount = now;

    if (fresh < lateBlocksPerWindow)
    {
        // One window below the limit starts the count again, so the overloaded windows must be
        // consecutive.
        overloadedWindows = 0;
        runTotal = 0;
    }
    else
    {
        ++overloadedWindows;
        // A window adds at most 536870911, so four such windows still fit in an int.
        runTotal += (int) juce::jmin (fresh, (juce::uint32) std::numeric_limits<int>::max() / 4);
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        if (overloadedWindows < overloadWindows || overloadReported)
            return;
        // Set before the report is tried, so the overload event is attempted once per process even
        // if report refuses it.
        overloadReported = true;
    }

    juce::NamedValueSet context;
    context.set ("late_blocks", runTotal);
    context.set ("seconds", overloadWindows * overloadIntervalMs / 1000);
    report ("audio_overload", "sustained audio overload (blocks rendered slower than real time)", context);
    // With overloadReported set, this stops the timer.
    arm();
}

void Reporter::countRejected()
{
    // Takes the lock itself, so it must not be called with the lock held; report increments the
    // counter directly where it already holds it.
    const std::lock_guard<std::mutex> guard (lock);
    ++rejected;
}

Reporter::Statistics Reporter::statistics() const
{
    // One lock around all the values gives a snapshot from a single moment.
    const std::lock_guard<std::mutex> guard (lock);
    return { sent, duplicates, overCap, rejected, overloadReported };
}
} // namespace varn::diag
