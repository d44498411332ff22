// The built bundle's editor in a real window: an X server of the test's own (Xvfb), the
// project's host opening the editor and reading the window back from the screen, set beside
// the same editor painted in-process. Regions of the design are compared one by one; the
// tolerance allows anti-aliasing (the window is drawn through OpenGL, the reference by the
// software renderer).
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

// Runs a tool to its end, or kills it once `timeoutMs` have passed: reading its output waits
// until it closes its end, so a tool that hangs is stopped from beside the read.
Run runTool (const juce::StringArray& args, int timeoutMs)
{
    Run run;
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false, timedOut = false;
    std::thread guard ([&]
    {
        std::unique_lock<std::mutex> hold (lock);
        if (! finished.wait_for (hold, std::chrono::milliseconds (timeoutMs), [&] { return done; }))
        {
            timedOut = true;
            child.kill();
        }
    });
    run.output = child.readAllProcessOutput();
    {
        const std::lock_guard<std::mutex> hold (lock);
        done = true;
    }
    finished.notify_all();
    guard.join();
    if (timedOut || ! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        run.output << "\n(timed out after " << timeoutMs << " ms)";
        return run;
    }
    run.exitCode = (int) child.getExitCode();
    return run;
}

juce::File galleryFile (const juce::String& name)
{
    const juce::File dir (VARN_UI_GALLERY_DIR);
    dir.createDirectory();
    return dir.getChildFile (name);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

struct RegionResult
{
    int differing = 0;
    int total = 0;
};

// Pixels of the region whose colour differs by more than `tolerance` in some channel.
RegionResult compareRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r, int tolerance,
                            juce::Image& marks)
{
    RegionResult result;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs ((int) p.getRed() - (int) q.getRed()),
                                      std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                      std::abs ((int) p.getBlue() - (int) q.getBlue()) });
            ++result.total;
            if (d > tolerance)
            {
                ++result.differing;
                marks.setPixelAt (x, y, juce::Colours::red);
            }
        }
    return result;
}

TEST (EditorWindowHost, TheRealWindowShowsWhatTheEditorPaints)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    varn::test::PrivateXServer server;
    ASSERT_TRUE (server.start (2560, 1600)) << "Xvfb did not start";

    const auto bundle = juce::File (VARN_BUNDLE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    struct Scale
    {
        int percent;
        float factor;
        const char* label;
    };
    for (const auto& scale : { Scale { 100, 1.1f, "1.1" }, Scale { 175, 1.925f, "1.925" } })
    {
        SCOPED_TRACE (scale.percent);
        const auto shot = galleryFile (juce::String ("editor-window-host@") + scale.label + ".png");
        const auto reference = galleryFile (juce::String ("editor-window-inprocess@") + scale.label + ".png");
        const auto host = runTool ({ "/usr/bin/env", "DISPLAY=" + juce::String (server.display()), VARN_HOST_BINARY, "editor",
                                     bundle.getFullPathName(), shot.getFullPathName(), juce::String (scale.percent), "1500" },
                                   120000);
        ASSERT_EQ (host.exitCode, 0) << host.output;
        const auto painted = runTool ({ VARN_PICTURE_BINARY, reference.getFullPathName(), juce::String (scale.percent) }, 60000);
        ASSERT_EQ (painted.exitCode, 0) << painted.output;

        const auto window = juce::ImageFileFormat::loadFrom (shot);
        const auto inProcess = juce::ImageFileFormat::loadFrom (reference);
        ASSERT_TRUE (window.isValid());
        ASSERT_TRUE (inProcess.isValid());
        const int w = juce::roundToInt (1129.0 * scale.factor);
        EXPECT_EQ (window.getWidth(), w);
        EXPECT_EQ (window.getHeight(), juce::roundToInt (w * 728.0 / 1129.0));
        ASSERT_EQ (window.getBounds(), inProcess.getBounds());

        const float s = (float) w / 1129.0f;
        struct Region
        {
            const char* name;
            juce::Rectangle<float> design;
        };
        const Region regions[] = {
            { "header", { 10, 10, 1109, 34 } },          { "main page", { 10, 54, 400, 574 } },
            { "modulation", { 420, 54, 699, 297 } },     { "filters", { 420, 361, 699, 267 } },
            { "keyboard bar", { 10, 638, 1109, 80 } },   { "background", { 0, 0, 1129, 728 } },
        };
        auto marks = window.createCopy();
        bool allClose = true;
        for (const auto& region : regions)
        {
            const auto r = (region.design * s).getSmallestIntegerContainer().getIntersection (window.getBounds());
            const auto result = compareRegion (window, inProcess, r, 24, marks);
            const double share = (double) result.differing / (double) std::max (1, result.total);
            std::printf ("  %d %%  %-13s %7d of %8d pixels differ (%.3f %%)\n", scale.percent, region.name,
                         result.differing, result.total, 100.0 * share);
            EXPECT_LT (share, 0.01) << region.name;
            allClose = allClose && share < 0.01;
        }
        if (! allClose)
            writePng (marks, galleryFile (juce::String ("editor-window-diff@") + scale.label + ".png"));
    }
}
} // namespace

namespace
{
juce::String sizeOfRun (const juce::String& output)
{
    // "editor window W x H ..." is the tool's first line.
    return output.fromFirstOccurrenceOf ("editor window ", false, false).upToFirstOccurrenceOf (" at", false, false)
        .upToFirstOccurrenceOf (" after", false, false).trim();
}

struct WindowServer
{
    varn::test::PrivateXServer server;
    juce::File bundle = juce::File (VARN_BUNDLE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
};
} // namespace

// Every UI SCALE choice of the settings sheet (and the host's own 50 %) leaves a window that
// a session reopens at that size, and the window keeps it through the host's check of the
// size; a host's resize beyond either limit ends at the limit.
TEST (EditorWindowHost, TheRealWindowKeepsTheSizeOfEveryScaleAndBothLimits)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    WindowServer x;
    ASSERT_TRUE (x.server.start (2560, 1600)) << "Xvfb did not start";
    const auto display = "DISPLAY=" + juce::String (x.server.display());
    const auto shot = galleryFile ("editor-window-size-check.png");

    struct Scale
    {
        int percent;
        const char* size;
    };
    for (const auto& scale : { Scale { 50, "621 x 400" }, Scale { 75, "931 x 600" }, Scale { 90, "1129 x 728" },
                               Scale { 100, "1242 x 801" }, Scale { 110, "1366 x 881" }, Scale { 125, "1552 x 1001" },
                               Scale { 150, "1863 x 1201" }, Scale { 175, "2173 x 1401" } })
    {
        const auto run = runTool ({ "/usr/bin/env", display, VARN_HOST_BINARY, "editor", x.bundle.getFullPathName(),
                                    shot.getFullPathName(), juce::String (scale.percent), "300" },
                                  120000);
        EXPECT_EQ (run.exitCode, 0) << scale.percent << " %: " << run.output;
        EXPECT_EQ (sizeOfRun (run.output), juce::String (scale.size)) << scale.percent << " %: " << run.output;
    }

    struct Resize
    {
        int w, h;
        const char* size;
    };
    for (const auto& resize : { Resize { 400, 258, "564 x 364" }, Resize { 3000, 1934, "2258 x 1456" },
                                Resize { 200, 600, "564 x 364" }, Resize { 4000, 2000, "2258 x 1456" } })
    {
        const auto run = runTool ({ "/usr/bin/env", display, VARN_HOST_BINARY, "resize", x.bundle.getFullPathName(),
                                    shot.getFullPathName(), juce::String (resize.w), juce::String (resize.h), "300" },
                                  120000);
        EXPECT_EQ (run.exitCode, 0) << resize.w << " x " << resize.h << ": " << run.output;
        EXPECT_EQ (sizeOfRun (run.output), juce::String (resize.size)) << resize.w << " x " << resize.h << ": " << run.output;
    }
}

namespace
{
// A walk over the nodes 0..n-1 that takes every ordered pair (a, b), a != b, exactly once as a
// step, starting and ending at 0 (the complete directed graph is balanced, so such a walk exists).
std::vector<int> everyOrderedPair (int n)
{
    std::vector<std::vector<int>> left ((size_t) n);
    for (int a = 0; a < n; ++a)
        for (int b = n - 1; b >= 0; --b)
            if (b != a)
                left[(size_t) a].push_back (b);
    std::vector<int> stack { 0 }, walk;
    while (! stack.empty())
    {
        auto& out = left[(size_t) stack.back()];
        if (out.empty())
        {
            walk.push_back (stack.back());
            stack.pop_back();
        }
        else
        {
            stack.push_back (out.back());
            out.pop_back();
        }
    }
    return { walk.rbegin(), walk.rend() };
}
} // namespace

// A host's resize of the open window to any size of the size rule keeps that size, whatever size
// the window had: every UI SCALE size from every other (both directions), and free sizes of the
// rule, among them widths whose height was rounded down (a size check on the design's aspect
// would narrow them by a pixel). A size off the rule ends at the largest size of the rule inside
// it; sizes beyond the limits end at the limits.
namespace
{
// The host tool's line per resize ("W x H -> W x H"); a sanitizer build's host adds its own
// report at exit.
juce::StringArray resizeLinesOf (const juce::String& output)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        if (line.contains (" -> "))
            lines.add (line);
    return lines;
}
} // namespace

TEST (EditorWindowHost, AHostResizeKeepsEverySizeOfTheRuleFromAnySize)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    WindowServer x;
    ASSERT_TRUE (x.server.start (2560, 1600)) << "Xvfb did not start";

    struct Step
    {
        int w, h;        // what the host asks for
        int keptW, keptH; // what the window keeps
    };
    const juce::Point<int> uiSizes[] = { { 621, 400 },   { 931, 600 },   { 1129, 728 },  { 1242, 801 },
                                         { 1366, 881 },  { 1552, 1001 }, { 1863, 1201 }, { 2173, 1401 } };
    std::vector<Step> steps;
    // The walk starts at the 100 % window the editor opens at.
    const auto walk = everyOrderedPair ((int) std::size (uiSizes));
    const int start = 3;
    for (size_t i = 1; i < walk.size(); ++i)
    {
        const auto size = uiSizes[(size_t) ((walk[i] + start) % (int) std::size (uiSizes))];
        steps.push_back ({ size.x, size.y, size.x, size.y });
    }
    const Step more[] = {
        // free sizes of the rule, each from the last: 565 x 364 from a taller window and from the
        // 564 x 364 one of the same height, and the widths next to the upper limit
        { 1000, 645, 1000, 645 },   { 1366, 881, 1366, 881 },   { 565, 364, 565, 364 },   { 564, 364, 564, 364 },
        { 565, 364, 565, 364 },     { 2257, 1455, 2257, 1455 }, { 2258, 1456, 2258, 1456 }, { 2257, 1455, 2257, 1455 },
        { 700, 451, 700, 451 },     { 1500, 967, 1500, 967 },   { 621, 400, 621, 400 },
        // off the rule: the largest size of the rule inside
        { 1242, 800, 1241, 800 },   { 1500, 700, 1086, 700 },   { 900, 1200, 900, 580 },  { 931, 601, 931, 600 },
        // beyond the limits
        { 200, 200, 564, 364 },     { 3000, 3000, 2258, 1456 }, { 400, 258, 564, 364 },   { 4000, 2000, 2258, 1456 },
    };
    steps.insert (steps.end(), std::begin (more), std::end (more));

    const auto display = "DISPLAY=" + juce::String (x.server.display());
    juce::StringArray args { "/usr/bin/env", display, VARN_HOST_BINARY, "resizes", x.bundle.getFullPathName(),
                             galleryFile ("editor-window-host-resized-in-turn.png").getFullPathName(), "100", "250" };
    for (const auto& step : steps)
        args.addArray ({ juce::String (step.w), juce::String (step.h) });
    const auto run = runTool (args, 300000);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = resizeLinesOf (run.output);
    ASSERT_EQ (lines.size(), (int) steps.size()) << run.output;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const auto expected = juce::String (step.w) + " x " + juce::String (step.h) + " -> " + juce::String (step.keptW)
                              + " x " + juce::String (step.keptH);
        EXPECT_EQ (lines[(int) i], expected) << "step " << i << (i > 0 ? " from " + lines[(int) i - 1] : juce::String());
    }

    // The 100 % window a host resize reaches from the 75 % one shows the whole design, down to its
    // last row, as the editor paints it at that size.
    const auto shot = galleryFile ("editor-window-host-resized-from-75@1.1.png");
    const auto reference = galleryFile ("editor-window-inprocess@1.1.png");
    const auto resized = runTool ({ "/usr/bin/env", display, VARN_HOST_BINARY, "resizes", x.bundle.getFullPathName(),
                                    shot.getFullPathName(), "75", "600", "1242", "801" },
                                  120000);
    ASSERT_EQ (resized.exitCode, 0) << resized.output;
    EXPECT_EQ (resizeLinesOf (resized.output), juce::StringArray ("1242 x 801 -> 1242 x 801"));
    const auto painted = runTool ({ VARN_PICTURE_BINARY, reference.getFullPathName(), "100" }, 60000);
    ASSERT_EQ (painted.exitCode, 0) << painted.output;
    const auto window = juce::ImageFileFormat::loadFrom (shot);
    const auto inProcess = juce::ImageFileFormat::loadFrom (reference);
    ASSERT_TRUE (window.isValid() && inProcess.isValid());
    ASSERT_EQ (window.getBounds(), inProcess.getBounds());
    auto marks = window.createCopy();
    for (const auto& region : { juce::Rectangle<int> (0, 690, 1242, 111), juce::Rectangle<int> (0, 0, 1242, 801) })
    {
        const auto result = compareRegion (window, inProcess, region, 24, marks);
        EXPECT_LT ((double) result.differing / (double) std::max (1, result.total), 0.01) << region.toString();
    }
}

// A click on the patch box in the real window opens its menu, whose search field types its
// placeholder: the field reads differently 150 ms and 700 ms after the click.
TEST (EditorWindowHost, ThePatchMenuTypesItsPlaceholderInTheRealWindow)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    WindowServer x;
    ASSERT_TRUE (x.server.start (2560, 1600)) << "Xvfb did not start";
    const auto prefix = galleryFile ("editor-window-patch-menu").getFullPathName();
    // The patch box's middle, in design pixels (the header at 10, 10; the box at 370, 4, 180 x 26 in it).
    const auto run = runTool ({ "/usr/bin/env", "DISPLAY=" + juce::String (x.server.display()), VARN_HOST_BINARY, "click",
                                x.bundle.getFullPathName(), prefix, "470", "27", "100" },
                              120000);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    if (run.output.contains ("libXtst"))
        GTEST_SKIP() << run.output;

    const auto early = juce::ImageFileFormat::loadFrom (juce::File (prefix + "-150.png"));
    const auto typed = juce::ImageFileFormat::loadFrom (juce::File (prefix + "-700.png"));
    ASSERT_TRUE (early.isValid() && typed.isValid());
    ASSERT_EQ (early.getBounds(), typed.getBounds());
    // The field: the top of the menu under the box (window pixels at 1.1 x the design).
    const juce::Rectangle<int> field (425, 48, 195, 28);
    auto marks = typed.createCopy();
    const auto result = compareRegion (early, typed, field, 24, marks);
    EXPECT_GT (result.differing, 20) << "the field looks the same at 150 and 700 ms";
}

// The harmonic wave menu opened (a click on the wave box) and closed (Escape) again and again in
// the real window, on an X server that no window manager runs on, while the editor is drawn
// through its OpenGL context: every menu opens and closes, the plug-in causes no window system
// error, and the message loop never stops (the host ends a run whose loop stands still for 30 s,
// printing where its threads wait).
TEST (EditorWindowHost, TheWaveMenuOpensAndClosesAgainAndAgainWithoutAnError)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    WindowServer x;
    ASSERT_TRUE (x.server.start (2560, 1600)) << "Xvfb did not start";
    constexpr int menus = 150;
    // The wave box's middle, in design pixels (the main page at 10, 54; the box at 46, 8, 274 x 28 in it).
    const auto run = runTool ({ "/usr/bin/env", "DISPLAY=" + juce::String (x.server.display()), VARN_HOST_BINARY, "menus",
                                x.bundle.getFullPathName(), "193", "76", juce::String (menus), "100" },
                              300000);
    if (run.output.contains ("libXtst"))
        GTEST_SKIP() << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto all = juce::String (menus);
    EXPECT_TRUE (run.output.contains ("menus opened " + all + ", closed " + all + ", of " + all)) << run.output;
    EXPECT_TRUE (run.output.contains ("window system errors of the plug-in: 0\n")) << run.output;
}

// The host's count of menus takes a round as opened only when its menu was seen on the screen,
// and as closed only when that menu then went, whatever the menu's size: a click where no menu
// opens counts nothing either way, and the short UNDO HISTORY of two steps (opened by a right
// click on the UNDO chip after two clicks on MONO) counts every round.
TEST (EditorWindowHost, TheMenuCountSeesEveryMenuThatOpenedAndNothingElse)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    WindowServer x;
    ASSERT_TRUE (x.server.start (2560, 1600)) << "Xvfb did not start";
    const auto display = "DISPLAY=" + juce::String (x.server.display());
    const auto bundle = x.bundle.getFullPathName();

    // The chassis left of the columns (design pixels): nothing opens there.
    const auto nothing = runTool ({ "/usr/bin/env", display, VARN_HOST_BINARY, "menus", bundle, "5", "400", "2", "100" },
                                  120000);
    if (nothing.output.contains ("libXtst"))
        GTEST_SKIP() << nothing.output;
    ASSERT_EQ (nothing.exitCode, 0) << nothing.output;
    EXPECT_TRUE (nothing.output.contains ("menus opened 0, closed 0, of 2")) << nothing.output;

    // MONO in the keyboard bar (the bar at 10, 638; the switch at 970, 32, 70 x 16 in it), then the
    // UNDO chip (722, 14, 26 x 26).
    const auto history = runTool ({ "/usr/bin/env", display, VARN_HOST_BINARY, "menus", bundle, "735", "27", "3", "100",
                                    "right", "first", "988", "678", "first", "988", "678" },
                                  120000);
    ASSERT_EQ (history.exitCode, 0) << history.output;
    EXPECT_TRUE (history.output.contains ("menus opened 3, closed 3, of 3")) << history.output;
    EXPECT_TRUE (history.output.contains ("window system errors of the plug-in: 0\n")) << history.output;
}

namespace
{
// The host makes its windows with a copy of the framework of its own, which asks for the home
// folder as its desktop starts (the theme query): HOME is any text a session may hold, and the
// host takes the home folder the plug-in takes, whatever the text.
TEST (EditorWindowHost, TheHostOpensTheEditorWhateverHomeHolds)
{
    if (varn::test::PrivateXServer::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    WindowServer x;
    ASSERT_TRUE (x.server.start (1600, 1000)) << "Xvfb did not start";
    const auto display = "DISPLAY=" + juce::String (x.server.display());
    const auto shot = galleryFile ("editor-window-home-forms.png");
    for (const char* home : { "~", "~/x", "/../~" })
    {
        const auto run = runTool ({ "/usr/bin/env", display, "HOME=" + juce::String (home), VARN_HOST_BINARY, "editor",
                                    x.bundle.getFullPathName(), shot.getFullPathName(), "100", "300" },
                                  120000);
        // A host that a signal ended reads as exit code 0 here: the line it prints once the
        // window was read back tells a finished run.
        EXPECT_EQ (run.exitCode, 0) << "HOME=\"" << home << "\": " << run.output;
        EXPECT_TRUE (run.output.contains ("editor window ")) << "HOME=\"" << home << "\": " << run.output;
    }
}
} // namespace
