// The crafted files through the editor's ways in: the impulse-response chip's file pick, a file
// dropped on the SAMPLE panel, and a file dropped on the harmonic section as a wave to import
// (the WAV ones hold enough audio to be taken for a long sample, which the section loads as the
// operator's sample). Each is refused with its reason, changes nothing and costs no more than a
// file that is not audio at all.
#include "CraftedAudio.h"
#include "Cost.h"

#include "../ui/harmonics/HarmonicSectionFixture.h"

#include "engine/fx/FxMappings.h"
#include "engine/voice/WavetableFile.h"
#include "ui/fx/page/FxPage.h"
#include "ui/fx/strip/FxSlotStrip.h"
#include "ui/osc/SamplePanel.h"

using namespace audiotest;

namespace
{
std::vector<Crafted> longFiles() { return craftedFiles (9000); }

// What the user is told of a crafted file: its name, then the loader's reason, which names
// what is wrong with it.
juce::String refusalHead (const juce::File& f) { return f.getFileName() + juce::String::fromUTF8 (" \xc2\xb7 "); }

class CraftedFilesInTheEditor : public varn::test::HarmonicSectionFixture, public ::testing::WithParamInterface<Crafted>
{
protected:
    void SetUp() override
    {
        HarmonicSectionFixture::SetUp();
        folder = juce::File::createTempFile ("varn-crafted-editor");
        folder.createDirectory();
        crafted = folder.getChildFile (juce::String ("crafted") + GetParam().extension);
        ASSERT_TRUE (crafted.replaceWithData (GetParam().bytes.data(), GetParam().bytes.size()));
        // A file of the same name that is not audio: what refusing costs at the least.
        notAudio = folder.getChildFile ("sub").getChildFile (crafted.getFileName());
        notAudio.getParentDirectory().createDirectory();
        ASSERT_TRUE (notAudio.replaceWithText ("these are words, not samples"));
    }

    void TearDown() override
    {
        HarmonicSectionFixture::TearDown();
        folder.deleteRecursively();
    }

    std::string what() const { return GetParam().name; }

    juce::File folder, crafted, notAudio;
};

std::string caseName (const ::testing::TestParamInfo<Crafted>& info) { return testNameOf (info.param); }
} // namespace

TEST_P (CraftedFilesInTheEditor, TheImpulseResponseChipsPickMarksTheResponseMissing)
{
    auto set = [this] (const juce::String& id, float raw)
    {
        auto* param = p->parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (raw));
    };
    set ("fx.0.type", (float) palix::fxtype::reverb);
    set ("fx.stackBound0", 1.0f);
    set ("fx.stackBound1", 1.0f);
    p->parameters.getParameter ("fx.0.p5")->setValueNotifyingHost (0.9f); // the "IR" algorithm
    varn::FxPage page (*p);
    page.setSize (1109, 760);
    host->addAndMakeVisible (page);
    page.timerCallback();
    juce::Component::SafePointer<varn::FxSlotStrip> strip (&page.strip (0));

    const auto baseline = costOf ([&] { varn::FxSlotStrip::onIrFileChosen (strip, notAudio); });
    ASSERT_TRUE (p->isFxIrMissing (0));

    const auto picking = costOf ([&] { varn::FxSlotStrip::onIrFileChosen (strip, crafted); });
    EXPECT_EQ (p->getFxIrPath (0).path, crafted.getFullPathName()) << what();
    EXPECT_TRUE (p->isFxIrMissing (0)) << what();
    EXPECT_TRUE (p->fxRack.getImpulseResponseError (0).contains (GetParam().reason))
        << what() << ": " << p->fxRack.getImpulseResponseError (0);
    expectCheap (picking, baseline, what() + " picked for the chip");
    host->removeChildComponent (&page);
}

TEST_P (CraftedFilesInTheEditor, ADropOnTheSamplePanelLoadsNothing)
{
    varn::SamplePanel panel (*p, 0, false);
    juce::StringArray alerts;
    panel.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.add (title + " | " + message); };
    host->addAndMakeVisible (panel);

    const auto baseline = costOf ([&] { panel.filesDropped ({ notAudio.getFullPathName() }, 10, 40); });
    const auto dropping = costOf ([&] { panel.filesDropped ({ crafted.getFullPathName() }, 10, 40); });

    ASSERT_EQ (alerts.size(), 2) << what();
    EXPECT_TRUE (alerts[1].startsWith ("CAN'T LOAD SAMPLE | " + refusalHead (crafted))) << what() << ": " << alerts[1];
    EXPECT_TRUE (alerts[1].contains (GetParam().reason)) << what() << ": " << alerts[1];
    EXPECT_TRUE (p->getOperatorSample (0) == nullptr) << what();
    EXPECT_TRUE (p->getOperatorSampleRef (0).path.isEmpty()) << what();
    EXPECT_FALSE (p->undoManager.canUndo()) << what();
    expectCheap (dropping, baseline, what() + " dropped on the sample panel");
    host->removeChildComponent (&panel);
}

TEST_P (CraftedFilesInTheEditor, ADropOnTheHarmonicSectionImportsNothing)
{
    juce::StringArray messages;
    section->onMessage = [&messages] (const juce::String& title, const juce::String& text) { messages.add (title + " / " + text); };
    const auto spectrum = p->getOperatorSpectrum (0);

    const auto baseline = costOf ([&] { section->filesDropped ({ notAudio.getFullPathName() }, 50, 50); });
    const auto dropping = costOf ([&] { section->filesDropped ({ crafted.getFullPathName() }, 50, 50); });

    // The wave reader refuses some WAV files itself (with its own text); the others it takes for
    // long samples, which reach the sample loader.
    ASSERT_EQ (messages.size(), 2) << what();
    bool wave = false;
    if (crafted.hasFileExtension ("wav"))
        if (const auto table = varn::wtio::loadWavetableFile (crafted); table.error.isNotEmpty() && ! table.longSample)
        {
            EXPECT_EQ (messages[1], "Import failed / " + table.error) << what();
            wave = true;
        }
    if (! wave)
    {
        EXPECT_TRUE (messages[1].startsWith ("Import failed / " + refusalHead (crafted))) << what() << ": " << messages[1];
        EXPECT_TRUE (messages[1].contains (GetParam().reason)) << what() << ": " << messages[1];
    }
    EXPECT_TRUE (p->getOperatorSample (0) == nullptr) << what();
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ (p->getOperatorSpectrum (0).amps[k], spectrum.amps[k]) << what() << " partial " << k;
    EXPECT_FALSE (p->undoManager.canUndo()) << what();
    expectCheap (dropping, baseline, what() + " dropped on the harmonic section");
}

INSTANTIATE_TEST_SUITE_P (Table, CraftedFilesInTheEditor, ::testing::ValuesIn (longFiles()), caseName);
