// The diagnostics tick: its caption fits its room, a click writes or deletes the opt-in file,
// and the reporter sends nothing until the tick says on. The opt-in file lives in a home
// folder of the test's own.
#include "EditorFixture.h"

#include "diag/DiagTestKit.h"
#include "diag/Reporter.h"
#include "params/ParameterHelp.h"
#include "support/Gallery.h"
#include "ui/base/Palette.h"
#include "ui/editor/DiagChip.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Points HOME at a temporary folder for the length of each test, so that ticking the chip creates
// and deletes the opt-in file there and not in the home of whoever runs the tests.
class DiagTick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a juce::String before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable is changed.
        if (const char* h = std::getenv ("HOME"))
            savedHome = h;
        // createTempFile only picks an unused name; the folder itself is made by the next line.
        home = juce::File::createTempFile ("varn-diagchip-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Stops before the test body if the opt-in path does not follow HOME, since the clicks
        // would then touch a real file.
        ASSERT_TRUE (varn::diag::Reporter::optInFile().isAChildOf (home));
    }

    void TearDown() override
    {
        // The shared reporter is switched off while HOME still names the temporary folder; only
        // then is HOME put back and the folder deleted.
        varn::diag::Reporter::instance().setEnabled (false);
        varn::net::setServiceBaseUrl ({});
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File home;
    juce::String savedHome;
};

TEST_F (DiagTick, TheCaptionFitsAndTheTipTellsWhatIsSent)
{
    varn::DiagChip chip;
    EXPECT_EQ (chip.getName(), "diagnostics");
    EXPECT_FALSE (chip.ticked);
    chip.fitCaption();
    EXPECT_EQ (chip.caption, "SEND ANONYMOUS DIAGNOSTICS");
    // The caption must fit within 240 px, measured by the same function that sets the chip's width
    // below.
    EXPECT_LE (varn::diagChipCaptionWidth (chip.caption), 240);
    EXPECT_TRUE (chip.getTooltip().startsWith ("SEND ANONYMOUS DIAGNOSTICS" + varn::tipSeparator() + "off unless ticked"));
    EXPECT_TRUE (chip.getTooltip().endsWith ("No crash reports"));

    chip.setSize (varn::diagChipCaptionWidth (chip.caption), 20);
    varn::test::writeGallery ("diagchip", "off", chip, 2.0f, varn::chassis);
}

TEST_F (DiagTick, ClicksWriteTheOptInAndOnlyThenTheReporterSends)
{
    // The .invalid ending is reserved and never resolves, so a request that slipped past the
    // recorder could not reach a real server.
    varn::net::setServiceBaseUrl ("https://diag.example.invalid");
    auto hub = varn::net::Hub::getOrCreate();
    diagtest::Recorder recorder;
    diagtest::useRecorder (*hub, recorder);

    varn::DiagChip chip;
    chip.setSize (200, 20);
    chip.setVisible (true);
    varn::diag::Reporter before;
    EXPECT_FALSE (before.report ("patch_load_failed", "preset not loaded: file missing"));

    varn::test::click (chip);
    EXPECT_TRUE (chip.ticked);
    EXPECT_TRUE (varn::diag::Reporter::optInFile().existsAsFile());
    varn::test::writeGallery ("diagchip", "on", chip, 2.0f, varn::chassis);

    varn::diag::Reporter after;
    EXPECT_TRUE (after.report ("patch_load_failed", "preset not loaded: file missing"));
    std::atomic<bool> reached { false };
    // This marker is queued after the report. Once it has run, the report has been through the
    // hub, and counting the recorded requests does not race with the sending.
    hub->enqueue ([&reached] (varn::net::Hub&, varn::net::Transport&) { reached = true; });
    EXPECT_TRUE (diagtest::waitFor ([&reached] { return reached.load(); }));
    ASSERT_EQ (recorder.copy().size(), 1u);
    EXPECT_TRUE (recorder.copy()[0].url.endsWith ("/v1/diag"));

    varn::test::click (chip);
    EXPECT_FALSE (chip.ticked);
    EXPECT_FALSE (varn::diag::Reporter::optInFile().exists());
    // The same reporter that sent a moment ago now refuses, so unticking takes effect without
    // making a new one.
    EXPECT_FALSE (after.report ("patch_load_failed", "another message"));
    hub->setPeriodicTask ({}, 0);
}
} // namespace
