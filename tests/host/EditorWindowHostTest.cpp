// The built bundle's editor in a real window: an X server of the test's own (Xvfb), the
// project's host opening the editor and reading the window back from the screen, set beside
// the same editor painted in-process. Regions of the design are compared one by one; the
// tolerance allows anti-aliasing (the window is drawn through OpenGL, the reference by the
// software renderer).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
// An X server on a free display number, for the life of the object.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        const auto xvfb = findXvfb();
        if (xvfb.isEmpty())
            return;
        for (int n = 90 + (int) (juce::Time::getMillisecondCounter() % 50); n < 200; ++n)
        {
            if (juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists()
                || juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists())
                continue;
            display = ":" + juce::String (n);
            std::vector<std::string> args { xvfb.toStdString(), display.toStdString(), "-screen", "0", "2560x1600x24",
                                            "-nolisten", "tcp", "-noreset" };
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            {
                pid = 0;
                return;
            }
            const auto socket = juce::File ("/tmp/.X11-unix/X" + juce::String (n));
            for (int i = 0; i < 100 && ! socket.exists(); ++i)
                juce::Thread::sleep (50);
            if (socket.exists())
                return;
            stop();
        }
    }

    ~PrivateXServer() { stop(); }

    bool running() const noexcept { return pid > 0; }
    const juce::String& name() const noexcept { return display; }

    static juce::String findXvfb()
    {
        for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", ""))
            if (const auto f = juce::File (dir).getChildFile ("Xvfb"); dir.isNotEmpty() && f.existsAsFile())
                return f.getFullPathName();
        return {};
    }

private:
    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
        pid = 0;
    }

    pid_t pid = 0;
    juce::String display;
};

struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runTool (const juce::StringArray& args, int timeoutMs)
{
    Run run;
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        run.output << "\n(timed out)";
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
    PrivateXServer server;
    if (PrivateXServer::findXvfb().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the real window is not tested";
    ASSERT_TRUE (server.running()) << "Xvfb did not start";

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
        const auto host = runTool ({ "/usr/bin/env", "DISPLAY=" + server.name(), VARN_HOST_BINARY, "editor",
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
