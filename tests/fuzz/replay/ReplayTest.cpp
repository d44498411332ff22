// The fuzz targets' kept inputs, replayed by the ordinary test run: every file of
// corpus/<target>/ goes through the target's entry point. The files are
//   seed-<name>     seeds, made by the plug-in's own writers (VARN_WRITE_FUZZ_SEEDS=1 test_fuzz
//                   --gtest_filter='*WriteSeeds*' writes them again);
//   regress-<name>  inputs that once crashed, hung or broke a property, minimised;
//   open-<name>     such inputs whose fault is not mended yet: replayed in a child process with
//                   the same time limit (so a crash or a hang ends only the child), and what they
//                   still break is printed, but it fails nothing until the input is renamed
//                   regress-.
// A broken property, an exception or a slow input of a seed or a regression input fails the
// target's test.
#include "kit/FuzzKit.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
const juce::File corpusRoot (VARN_FUZZ_CORPUS_DIR);

// An input that takes longer than this has hung, in any build (a sanitizer's is many times
// slower than the ordinary one).
#if VARN_SANITIZED_BUILD
constexpr double slowInputSeconds = 120.0;
#else
constexpr double slowInputSeconds = 20.0;
#endif

class FuzzEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        varn::fuzz::setReplayMode (true);
        varn::fuzz::usePrivatePatchesFolder();
    }

    void TearDown() override { varn::fuzz::releaseSharedProcessor(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new FuzzEnvironment());

std::vector<juce::File> corpusOf (const juce::String& target)
{
    auto files = corpusRoot.getChildFile (target).findChildFiles (juce::File::findFiles, false, "*");
    std::vector<juce::File> list (files.begin(), files.end());
    std::sort (list.begin(), list.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return list;
}

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const auto& t : varn::fuzz::targets())
        names.emplace_back (t.name);
    return names;
}

const varn::fuzz::Target* findTarget (const std::string& name)
{
    static const auto all = varn::fuzz::targets();
    const auto it = std::find_if (all.begin(), all.end(), [&] (const varn::fuzz::Target& t) { return name == t.name; });
    return it == all.end() ? nullptr : &*it;
}

// What the input breaks when the entry point runs it here: a property, an exception, or empty.
juce::String runHere (varn::fuzz::Entry entry, const juce::MemoryBlock& bytes)
{
    try
    {
        entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    }
    catch (const varn::fuzz::PropertyBroken& property)
    {
        return property.what;
    }
    catch (const std::exception& e)
    {
        return juce::String ("threw ") + e.what();
    }
    return {};
}

// The same in a child process that is killed when it runs past the time limit: a crash or a
// hang of an input whose fault is still open ends only the child.
juce::String runContained (varn::fuzz::Entry entry, const juce::MemoryBlock& bytes)
{
#if JUCE_LINUX || JUCE_MAC
    int channel[2] = { -1, -1 };
    if (pipe (channel) != 0)
        return "could not be run (no pipe)";
    std::cout.flush();
    std::fflush (nullptr);
    const pid_t child = fork();
    if (child < 0)
        return "could not be run (no fork)";
    if (child == 0)
    {
        close (channel[0]);
        const auto broken = runHere (entry, bytes);
        if (broken.isNotEmpty())
            (void) ! write (channel[1], broken.toRawUTF8(), broken.getNumBytesAsUTF8());
        _exit (broken.isEmpty() ? 0 : 1);
    }
    close (channel[1]);

    int status = 0;
    const auto until = juce::Time::getMillisecondCounterHiRes() + slowInputSeconds * 1000.0;
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() > until)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            close (channel[0]);
            return "hangs (killed after " + juce::String (slowInputSeconds) + " s)";
        }
        juce::Thread::sleep (5);
    }

    juce::MemoryOutputStream message;
    char buffer[4096];
    for (ssize_t n; (n = read (channel[0], buffer, sizeof (buffer))) > 0;)
        message.write (buffer, (size_t) n);
    close (channel[0]);

    if (WIFSIGNALED (status))
        return "crashes (signal " + juce::String (WTERMSIG (status)) + ")";
    if (WIFEXITED (status) && WEXITSTATUS (status) != 0)
        return message.getDataSize() > 0 ? message.toUTF8() : "fails (exit " + juce::String (WEXITSTATUS (status)) + ")";
    return {};
#else
    juce::ignoreUnused (entry, bytes);
    return "not run on this system (it may crash or hang the test)";
#endif
}

class Replay : public ::testing::TestWithParam<std::string>
{
};

TEST_P (Replay, EveryKeptInputKeepsItsProperties)
{
    const auto* target = findTarget (GetParam());
    ASSERT_NE (target, nullptr);
    ASSERT_NE (target->entry, nullptr);

    const auto files = corpusOf (target->name);
    ASSERT_FALSE (files.empty()) << "no corpus in " << corpusRoot.getChildFile (target->name).getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        if (file.getFileName().startsWith ("open-"))
        {
            const auto broken = runContained (target->entry, bytes);
            std::cout << "[ OPEN     ] " << target->name << "/" << file.getFileName() << ": "
                      << (broken.isEmpty() ? juce::String ("passes now: rename it regress-") : "still " + broken) << std::endl;
            continue;
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto broken = runHere (target->entry, bytes);
        varn::fuzz::deliverPendingMessages();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (seconds >= slowInputSeconds)
            broken << " took " << seconds << " s";
        EXPECT_TRUE (broken.isEmpty()) << file.getFileName() << ": " << broken;
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, Replay, ::testing::ValuesIn (targetNames()),
                          [] (const ::testing::TestParamInfo<std::string>& param) { return param.param; });

TEST (FuzzCorpus, EveryTargetHasSeedsAndEveryFolderATarget)
{
    for (const auto& t : varn::fuzz::targets())
    {
        EXPECT_NE (t.seeds, nullptr) << t.name << " makes no seeds";
        EXPECT_TRUE (corpusRoot.getChildFile (t.name).findChildFiles (juce::File::findFiles, false, "seed-*").size() > 0)
            << t.name << " has no seed in its corpus";
    }
    for (const auto& folder : corpusRoot.findChildFiles (juce::File::findDirectories, false, "*"))
        EXPECT_NE (findTarget (folder.getFileName().toStdString()), nullptr) << folder.getFileName() << " belongs to no target";
}

TEST (FuzzCorpus, WriteSeeds)
{
    if (std::getenv ("VARN_WRITE_FUZZ_SEEDS") == nullptr)
        GTEST_SKIP() << "VARN_WRITE_FUZZ_SEEDS=1 writes the seeds";

    for (const auto& t : varn::fuzz::targets())
    {
        if (t.seeds == nullptr)
            continue;
        const auto folder = corpusRoot.getChildFile (t.name);
        for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "seed-*"))
            old.deleteFile();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (const auto& seed : t.seeds())
        {
            EXPECT_FALSE (seed.bytes.isEmpty()) << t.name << " " << seed.name;
            EXPECT_TRUE (folder.getChildFile ("seed-" + seed.name).replaceWithData (seed.bytes.getData(), seed.bytes.getSize()));
        }
        varn::fuzz::deliverPendingMessages();
    }
}
} // namespace
