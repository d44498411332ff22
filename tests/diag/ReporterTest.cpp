/*
 * Runs the reporter against the shared hub and judges it by the posts captured and the counters
 * moved. The fixture sets up the home folder, service address, hub and opt-in file before it
 * builds the reporter, and the tests then call it directly. Accepted events are queued for the
 * hub's worker, so a test that looks at posts first queues a marker behind them and waits for it.
 * HOME, the service address, the hub and the late block count are process-wide state, so what one
 * test leaves in them can reach the next.
 */
#include "DiagTestKit.h"
#include "diag/Reporter.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

// The diagnostics reporter: the event it builds, what it refuses, its bounds, and the
// overload watch. Every test has a home folder of its own (so the opt-in file is never the
// user's), a service address that names no real server, and a transport that only records.
namespace
{
constexpr const char* base = "https://diag.example.invalid";

class Reporting : public ::testing::Test
{
protected:
    // The order matters: HOME has to point at the temporary folder before the opt-in path is asked
    // for, and the recorder has to be in place before a test can queue anything.
    void SetUp() override
    {
        if (const char* h = std::getenv ("HOME"))
            savedHome = h;
        home = juce::File::createTempFile ("varn-diag-home");
        // createTempFile only picks an unused name; the folder itself is made here.
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Stops the test before optIn() can write or delete a file outside the temporary home.
        ASSERT_TRUE (varn::diag::Reporter::optInFile().isAChildOf (home));

        varn::net::setServiceBaseUrl (base);
        hub = varn::net::Hub::getOrCreate();
        diagtest::useRecorder (*hub, recorder);
        optIn (true);
        reporter = std::make_unique<varn::diag::Reporter>();
    }

    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, so the hub may still be null.
        // The periodic task that arm() starts is cleared while the reporter still exists.
        if (hub != nullptr)
            hub->setPeriodicTask ({}, 0);
        hub.reset();
        reporter.reset();
        varn::net::setServiceBaseUrl ({});
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // Changes the file behind the reporter's back instead of going through setEnabled(), so tests
    // can check that the reporter notices the change itself.
    static void optIn (bool on)
    {
        const auto file = varn::diag::Reporter::optInFile();
        if (on)
        {
            // The temporary home starts out empty, so the parent folder has to be made first.
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("on\r\n");
        }
        else
        {
            file.deleteFile();
        }
    }

    // The posts made so far, once the hub's worker has got to every queued event.
    std::vector<diagtest::Post> postsAfterQueue()
    {
        std::atomic<bool> reached { false };
        // The marker relies on the hub handling events in the order they were queued: once it has
        // run, everything queued earlier has been dealt with. The flag is atomic because the
        // worker sets it while this thread polls.
        hub->enqueue ([&reached] (varn::net::Hub&, varn::net::Transport&) { reached = true; });
        EXPECT_TRUE (diagtest::waitFor ([&reached] { return reached.load(); }));
        return recorder.copy();
    }

    juce::File home;
    juce::String savedHome;
    diagtest::Recorder recorder;
    std::shared_ptr<varn::net::Hub> hub;
    std::unique_ptr<varn::diag::Reporter> reporter;
};
} // namespace

TEST_F (Reporting, EventTextInItsFixedOrder)
{
    const auto session = reporter->sessionId();
    EXPECT_EQ (session.length(), 16);
    EXPECT_TRUE (session.containsOnly ("0123456789abcdef")) << session;
    // The id belongs to one reporter object, not to the process: a second reporter gets another.
    EXPECT_NE (varn::diag::Reporter().sessionId(), session);

    const auto os = juce::SystemStats::getOperatingSystemName().substring (0, 64);
    const auto bare = reporter->buildEvent ("patch_load_failed", "preset not loaded: file missing", {});
    // Compares the whole text, so field order and spacing are pinned. With no host set and an
    // empty context, the "host", "format" and "context" fields are left out, not written empty.
    EXPECT_EQ (bare, "{\"v\": 1, \"kind\": \"patch_load_failed\", \"message\": \"preset not loaded: file missing\", "
                     "\"app_version\": \"0.1.0\", \"os\": \"" + os + "\", \"build\": \"release-x86_64\", "
                     "\"session\": \"" + session + "\"}");

    reporter->setHostContext ("Some Host", "VST3");
    juce::NamedValueSet context;
    context.set ("bytes", 1234);
    context.set ("patch", true);
    // This entry must not come out: the expected context below holds only the number and the
    // boolean.
    context.set ("userFolder", "/home/me");
    const auto full = reporter->buildEvent ("state_restore_failed", "state rejected: unknown root element", context);
    EXPECT_TRUE (full.contains ("\"os\": \"" + os + "\", \"host\": \"Some Host\", \"format\": \"VST3\", \"build\""))
        << full;
    EXPECT_TRUE (full.endsWith (", \"context\": {\"bytes\": 1234, \"patch\": true}}")) << full;

    // The message is redacted and cut to 500 characters.
    const auto longEvent = juce::JSON::parse (reporter->buildEvent ("exception", juce::String::repeatedString ("x", 600), {}));
    EXPECT_EQ (longEvent["message"].toString().length(), 500);
}

TEST_F (Reporting, AnEventIsPostedOnceToTheDiagPath)
{
    ASSERT_TRUE (reporter->report ("patch_load_failed", "preset not loaded: file missing"));
    EXPECT_FALSE (reporter->report ("patch_load_failed", "preset not loaded: file missing")); // a repeat

    juce::NamedValueSet context;
    context.set ("bytes", 10);
    // Same kind and message as before, but the added context makes it a different event, so it is
    // not counted as a repeat.
    EXPECT_TRUE (reporter->report ("patch_load_failed", "preset not loaded: file missing", context));

    const auto posts = postsAfterQueue();
    ASSERT_EQ (posts.size(), 2u);
    EXPECT_EQ (posts[0].url, juce::String (base) + "/v1/diag");
    // Building the event again gives the same text, so a body holds nothing that changes from call
    // to call, such as a time.
    EXPECT_EQ (posts[0].body, reporter->buildEvent ("patch_load_failed", "preset not loaded: file missing", {}));
    EXPECT_EQ (posts[0].timeoutMs, 10000);
    EXPECT_TRUE (posts[1].body.contains ("\"context\": {\"bytes\": 10}"));

    const auto stats = reporter->statistics();
    EXPECT_EQ (stats.sent, 2);
    EXPECT_EQ (stats.duplicates, 1);
}

TEST_F (Reporting, RefusalsOnlyMoveACounter)
{
    struct Case
    {
        const char* what;
        // Breaks one condition only; the loop restores the address and the opt-in before each
        // case, so a refusal has a single cause.
        std::function<void()> arrange;
        const char* kind;
    };
    const Case cases[] = {
        { "an unknown kind", [] {}, "crash" },
        { "no service address", [] { varn::net::setServiceBaseUrl ({}); }, "exception" },
        { "a plain http address", [] { varn::net::setServiceBaseUrl ("http://diag.example.invalid"); }, "exception" },
        { "opted out", [] { optIn (false); }, "exception" },
        { "an opt-in in capitals", [] { varn::diag::Reporter::optInFile().replaceWithText ("ON"); }, "exception" },
    };

    int expectedRejections = 0;
    for (const auto& c : cases)
    {
        varn::net::setServiceBaseUrl (base);
        optIn (true);
        c.arrange();
        EXPECT_FALSE (reporter->report (c.kind, "patch file read: bad", {})) << c.what;
        // One reporter serves all the cases, so the counter climbs by one per case, from 1 to 5.
        EXPECT_EQ (reporter->statistics().rejected, ++expectedRejections) << c.what;
    }
    EXPECT_TRUE (postsAfterQueue().empty());
    EXPECT_EQ (reporter->statistics().sent, 0);
}

TEST_F (Reporting, TwentyEventsAtMost)
{
    // The index keeps the messages distinct; equal ones would be dropped as repeats and never
    // reach the limit.
    for (int i = 0; i < varn::diag::Reporter::maxEvents; ++i)
        ASSERT_TRUE (reporter->report ("exception", "patch file write: failure " + juce::String (i))) << i;
    EXPECT_FALSE (reporter->report ("exception", "patch file write: failure 20"));

    const auto stats = reporter->statistics();
    EXPECT_EQ (stats.sent, 20);
    EXPECT_EQ (stats.overCap, 1);
    EXPECT_EQ (postsAfterQueue().size(), 20u);

    // With the 20 used up the overload watch does not start.
    reporter->arm();
    EXPECT_FALSE (reporter->isArmed());
    EXPECT_FALSE (hub->isPeriodicTaskRunning());
}

TEST_F (Reporting, WithoutALiveHubTheEventCanComeLater)
{
    hub.reset();
    EXPECT_FALSE (reporter->report ("ui_error", "no hub"));
    // The failed attempt counts as rejected and must not be remembered as seen, or the second try
    // below would be refused as a repeat.
    EXPECT_EQ (reporter->statistics().rejected, 1);
    EXPECT_EQ (reporter->statistics().sent, 0);

    hub = varn::net::Hub::getOrCreate();
    // The recorder is installed again because this hub was obtained after the fixture let go of
    // the first.
    diagtest::useRecorder (*hub, recorder);
    EXPECT_TRUE (reporter->report ("ui_error", "no hub")); // not a repeat: it never went
    EXPECT_EQ (postsAfterQueue().size(), 1u);
}

TEST_F (Reporting, OptingOutStopsQueuedEvents)
{
    juce::WaitableEvent started, release;
    // Holds the worker so that the report stays queued while the opt-in is removed. The 5000 ms
    // limit keeps a failed test from blocking the worker forever.
    hub->enqueue ([&started, &release] (varn::net::Hub&, varn::net::Transport&)
    {
        started.signal();
        release.wait (5000);
    });
    ASSERT_TRUE (started.wait (3000));

    ASSERT_TRUE (reporter->report ("assertion", "queued behind a busy worker"));
    optIn (false);
    release.signal();

    EXPECT_TRUE (postsAfterQueue().empty());
    // The same event is in both counters: "sent" moved when it was queued, "rejected" when the
    // worker found the opt-in gone.
    EXPECT_EQ (reporter->statistics().rejected, 1);
    EXPECT_EQ (reporter->statistics().sent, 1); // it still counts among the 20
}

TEST_F (Reporting, SustainedOverloadMakesOneEvent)
{
    struct Case
    {
        const char* what;
        std::vector<juce::uint32> windows; // new late blocks in each 2000 ms window
        int lateBlocks;                    // the event's "late_blocks", 0 = no event
    };
    // A window needs at least 8 late blocks, and three such windows in a row make an event. The
    // first case gives 8 + 9 + 8 = 25. In the second, 7 breaks the run and only two windows
    // follow. In the third, 3 discards the 20 before it, leaving 8 + 8 + 10 = 26.
    const Case cases[] = {
        { "three windows in a row", { 8, 9, 8 }, 25 },
        { "a quiet window ends the run", { 8, 7, 8, 8 }, 0 },
        { "the run starts again after a quiet window", { 20, 3, 8, 8, 10 }, 26 },
    };

    for (const auto& c : cases)
    {
        diagtest::Recorder caseRecorder;
        diagtest::useRecorder (*hub, caseRecorder);
        // Each case needs a fresh reporter, since one that has reported an overload will not arm
        // again.
        varn::diag::Reporter r;
        r.arm();
        ASSERT_TRUE (r.isArmed()) << c.what;
        ASSERT_TRUE (hub->isPeriodicTaskRunning()) << c.what;

        for (auto late : c.windows)
        {
            // The count is global and is not reset between cases, so the reporter has to work with
            // the increase since its last look. Calling checkOverload() by hand stands in for the
            // end of a window, without the 2 s wait.
            palix::lateBlockCount.fetch_add (late);
            r.checkOverload();
        }

        std::atomic<bool> reached { false };
        hub->enqueue ([&reached] (varn::net::Hub&, varn::net::Transport&) { reached = true; });
        ASSERT_TRUE (diagtest::waitFor ([&reached] { return reached.load(); }));
        const auto posts = caseRecorder.copy();

        if (c.lateBlocks == 0)
        {
            EXPECT_TRUE (posts.empty()) << c.what;
            EXPECT_TRUE (r.isArmed()) << c.what;
        }
        else
        {
            ASSERT_EQ (posts.size(), 1u) << c.what;
            const auto event = juce::JSON::parse (posts[0].body);
            EXPECT_EQ (event["kind"].toString(), "audio_overload");
            EXPECT_EQ (event["message"].toString(), "sustained audio overload (blocks rendered slower than real time)");
            EXPECT_EQ ((int) event["context"]["late_blocks"], c.lateBlocks) << c.what;
            // Three windows of 2 s; the five-window case also gives 6, as only the run itself is
            // counted.
            EXPECT_EQ ((int) event["context"]["seconds"], 6);
            // Once reported, the watch stops for good.
            EXPECT_FALSE (r.isArmed()) << c.what;
            EXPECT_FALSE (hub->isPeriodicTaskRunning()) << c.what;
            r.arm();
            EXPECT_FALSE (r.isArmed()) << c.what;
        }
        // A case without an event leaves the watch armed, so its task is cleared before r and
        // caseRecorder go out of scope.
        hub->setPeriodicTask ({}, 0);
    }
}

TEST_F (Reporting, TheWatchFollowsTheOptInAndTheAddress)
{
    reporter->arm();
    EXPECT_TRUE (reporter->isArmed());

    optIn (false);
    reporter->checkOverload(); // reads the file again and stops
    EXPECT_FALSE (reporter->isArmed());
    EXPECT_FALSE (hub->isPeriodicTaskRunning());

    optIn (true);
    reporter->isEnabled();
    varn::net::setServiceBaseUrl ({});
    // Opted in but without an address, arming has no effect.
    reporter->arm();
    EXPECT_FALSE (reporter->isArmed());

    // Armed from another thread: it happens on the message thread.
    varn::net::setServiceBaseUrl (base);
    std::thread other ([this] { reporter->arm(); });
    other.join();
    // The other thread has finished, yet nothing is armed until the message loop runs below.
    EXPECT_FALSE (reporter->isArmed());
    diagtest::pumpMessages (50);
    EXPECT_TRUE (reporter->isArmed());
    EXPECT_TRUE (hub->isPeriodicTaskRunning());
}

TEST_F (Reporting, SwitchingTheOptIn)
{
    const auto file = varn::diag::Reporter::optInFile();

    // Off deletes the file; on writes "on" with a CR LF line end, creating the folder.
    ASSERT_TRUE (reporter->setEnabled (false));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (reporter->isEnabled());
    EXPECT_TRUE (reporter->setEnabled (false)); // nothing there: still a success

    file.getParentDirectory().deleteRecursively();
    ASSERT_TRUE (reporter->setEnabled (true));
    juce::MemoryBlock bytes;
    // Reads the raw bytes, so the line end is checked exactly.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "on\r\n");
    EXPECT_TRUE (reporter->isEnabled());
    EXPECT_TRUE (reporter->isArmed()); // switching arms the watch again

    ASSERT_TRUE (reporter->setEnabled (false));
    EXPECT_FALSE (reporter->isArmed());

    // A folder with contents in the file's place: on fails and the opt-in stays off.
    ASSERT_TRUE (file.getChildFile ("keep.txt").create());
    EXPECT_FALSE (reporter->setEnabled (true));
    EXPECT_FALSE (reporter->isEnabled());
}

// The processor's refusals reach the process-wide reporter: a chunk that is not a state
// and a patch file that cannot be loaded each become one event.
TEST_F (Reporting, TheProcessorReportsRefusedStatesAndPatches)
{
    // The processor does not use the fixture's reporter, but its events pass through the same hub
    // and so land in the same recorder.
    PALIXAudioProcessor p;
    const char garbage[] = "this is not a state chunk";
    p.setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_TRUE (p.loadPresetFile (home.getChildFile ("missing.varn"), "Missing").isVoid());

    const auto posts = postsAfterQueue();
    // Searches by kind instead of by position or number of posts, so the test does not depend on
    // the order of the events.
    const auto hasKind = [&posts] (const char* kind)
    {
        for (const auto& post : posts)
            if (post.body.contains (juce::String ("\"kind\": \"") + kind + "\""))
                return true;
        return false;
    };
    EXPECT_TRUE (hasKind ("state_restore_failed"));
    EXPECT_TRUE (hasKind ("patch_load_failed"));

    bool stateMessage = false;
    for (const auto& post : posts)
        stateMessage = stateMessage
                       || post.body.contains ("\"message\": \"state rejected: not a readable state chunk\"");
    EXPECT_TRUE (stateMessage) << "the state event's message names the rejection";
}
