// Crafted audio files of a few hundred bytes that declare far more than they hold (loop, cue and
// list counts beyond their chunk, chunks past the end of the file, 4 GB chunks in tiny files,
// nested lists, AIFF marker, comment and instrument chunks, FLAC metadata cut short) through the
// engine's and the processor's ways in: the sample loader, the impulse-response reader, a state's
// embedded sample, and a host state naming the file as a slot's impulse response and as an
// operator's sample. Each is refused with its reason in a few milliseconds and kilobytes.
#include "CraftedAudio.h"
#include "Cost.h"

#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/SampleStore.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace
{
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File root = juce::File::createTempFile ("varn-crafted");
};

std::vector<Crafted> smallFiles() { return craftedFiles (100); }

class CraftedFiles : public ::testing::TestWithParam<Crafted>
{
protected:
    void SetUp() override
    {
        file = folder.root.getChildFile ("crafted" + juce::String (GetParam().extension));
        ASSERT_TRUE (file.replaceWithData (GetParam().bytes.data(), GetParam().bytes.size()));
    }

    std::string what() const { return GetParam().name; }
    const char* reason() const { return GetParam().reason; }

    TempFolder folder;
    juce::File file;
};

std::string caseName (const ::testing::TestParamInfo<Crafted>& info) { return testNameOf (info.param); }
} // namespace

TEST_P (CraftedFiles, AreRefusedQuicklyByTheSampleLoaderAndTheImpulseResponseReader)
{
    EXPECT_LT (GetParam().bytes.size(), 9000u) << what();

    juce::String error;
    palix::smp::SamplePtr sample;
    const auto loading = costOf ([&] { sample = palix::smp::loadSampleFile (file, &error); });
    EXPECT_TRUE (sample == nullptr) << what();
    EXPECT_TRUE (error.contains (reason())) << what() << ": " << error;
    expectCheap (loading, what() + " as a sample");

    palix::IrFileContents ir;
    const auto reading = costOf ([&] { ir = palix::readImpulseResponseFile (file); });
    EXPECT_FALSE (ir.ok()) << what();
    EXPECT_EQ (ir.buffer.getNumSamples(), 0) << what();
    EXPECT_TRUE (ir.error.contains (reason())) << what() << ": " << ir.error;
    expectCheap (reading, what() + " as an impulse response");

    // A state's embedded sample is a FLAC stream in text: the same gate.
    if (juce::String (GetParam().extension) == ".flac")
    {
        const auto text = juce::MemoryBlock (GetParam().bytes.data(), GetParam().bytes.size()).toBase64Encoding();
        const auto decoding = costOf ([&] { sample = palix::smp::decodeSampleFromState (text, 0.0, "x", 0, &error); });
        EXPECT_TRUE (sample == nullptr) << what();
        EXPECT_TRUE (error.contains (reason())) << what() << ": " << error;
        expectCheap (decoding, what() + " embedded in a state");
    }
}

TEST_P (CraftedFiles, AHostStateNamingThemRestoresAtOnceWithBothMarkedMissing)
{
    // The state is saved while a good file lies at the path, which then becomes the crafted one.
    const auto crafted = GetParam().bytes;
    juce::MemoryBlock state;
    {
        PALIXAudioProcessor maker;
        const auto good = encode (*std::make_unique<juce::WavAudioFormat>(), tone (1, 400), 48000.0, 16);
        ASSERT_TRUE (file.replaceWithData (good.data(), good.size()));
        maker.setFxIr (1, file.getFullPathName(), {});
        ASSERT_FALSE (maker.isFxIrMissing (1));
        ASSERT_TRUE (maker.setOperatorSample (0, { file.getFullPathName(), {}, 0, false }, nullptr).isEmpty());
        maker.getStateInformation (state);
    }

    // What restoring costs when the file is simply not there.
    ASSERT_TRUE (file.deleteFile());
    PALIXAudioProcessor withoutFile;
    const auto baseline = costOf ([&] { withoutFile.setStateInformation (state.getData(), (int) state.getSize()); });
    ASSERT_TRUE (withoutFile.isFxIrMissing (1));
    ASSERT_TRUE (withoutFile.isOperatorSampleMissing (0));

    ASSERT_TRUE (file.replaceWithData (crafted.data(), crafted.size()));
    PALIXAudioProcessor p;
    const auto restoring = costOf ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
    EXPECT_TRUE (p.isFxIrMissing (1)) << what();
    EXPECT_TRUE (p.fxRack.getImpulseResponseError (1).contains (reason())) << what() << ": " << p.fxRack.getImpulseResponseError (1);
    EXPECT_TRUE (p.isOperatorSampleMissing (0)) << what();
    EXPECT_TRUE (p.getOperatorSample (0) == nullptr) << what();
    EXPECT_EQ (p.getOperatorSampleRef (0).path, file.getFullPathName()) << what();
    expectCheap (restoring, baseline, what() + " named by a state");
}

INSTANTIATE_TEST_SUITE_P (Table, CraftedFiles, ::testing::ValuesIn (smallFiles()), caseName);
