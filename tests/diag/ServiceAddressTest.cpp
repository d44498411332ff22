#include "DiagTestKit.h"
#include "diag/Reporter.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The diagnostics address is a setting of the build or the machine: the environment variable
// "VARN_DIAG_URL", else the file "VARN/diagnostics-url.txt" in the per-user application data
// folder, else the build's option (none in this build). With none, a report is refused before
// anything is queued.
namespace
{
class ConfiguredAddress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "VARN_DIAG_URL" })
            saved.push_back ({ name, std::getenv (name) != nullptr ? juce::String (std::getenv (name)) : juce::String(), std::getenv (name) != nullptr });
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-addr-" + juce::Uuid().toString());
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("VARN_DIAG_URL");
    }

    void TearDown() override
    {
        for (const auto& v : saved)
            v.present ? ::setenv (v.name, v.value.toRawUTF8(), 1) : ::unsetenv (v.name);
        varn::net::setServiceBaseUrl ({});
        home.deleteRecursively();
    }

    struct Saved { const char* name; juce::String value; bool present; };
    std::vector<Saved> saved;
    juce::File home;
};

TEST_F (ConfiguredAddress, TheMachineOrTheBuildSetsIt)
{
    const auto file = varn::net::serviceAddressFile();
    ASSERT_TRUE (file.isAChildOf (home)) << file.getFullPathName();

    EXPECT_EQ (varn::net::configuredServiceBaseUrl(), ""); // this build names none

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("  https://diag.example.invalid/  \r\nignored\r\n"));
    EXPECT_EQ (varn::net::configuredServiceBaseUrl(), "https://diag.example.invalid/");

    ::setenv ("VARN_DIAG_URL", "https://env.example.invalid", 1);
    EXPECT_EQ (varn::net::configuredServiceBaseUrl(), "https://env.example.invalid");

    // What the hub uses: the configured address, normalised.
    varn::net::setServiceBaseUrl ("https://env.example.invalid///");
    EXPECT_EQ (varn::net::serviceBaseUrl(), "https://env.example.invalid");
}

TEST_F (ConfiguredAddress, WithoutOneAReportIsRefusedBeforeQueueing)
{
    varn::net::setServiceBaseUrl ({});
    auto hub = varn::net::Hub::getOrCreate();
    diagtest::Recorder recorder;
    diagtest::useRecorder (*hub, recorder);

    const auto optIn = varn::diag::Reporter::optInFile();
    ASSERT_TRUE (optIn.isAChildOf (home));
    optIn.getParentDirectory().createDirectory();
    optIn.replaceWithText ("on\r\n");

    varn::diag::Reporter reporter;
    EXPECT_FALSE (reporter.report ("exception", "nothing to send it to"));
    EXPECT_EQ (reporter.statistics().sent, 0);
    EXPECT_EQ (reporter.statistics().rejected, 1);
    diagtest::pumpMessages (50);
    EXPECT_TRUE (recorder.copy().empty());
    EXPECT_EQ (recorder.transportsMade, 0);
}
} // namespace
