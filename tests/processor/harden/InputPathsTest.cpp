#include "HardenTestKit.h"
#include "../../platform/BlockingPaths.h"

#include "engine/voice/WavetableFile.h"

// Names from states, patches and the editor that point at something that is not a file: a FIFO
// (whose opening waits for a writer for ever) and the endless devices. Every loader refuses them
// at once, with the reason.
namespace
{
using blocking::returnsAtOnce;

std::vector<juce::String> hostilePaths (const blocking::Fifo& fifo)
{
    return { fifo.path(), "/dev/zero", "/dev/urandom" };
}

TEST (InputPaths, SampleImpulseResponseAndWavetableFilesAreRefusedAtOnce)
{
    blocking::Fifo fifo;
    ASSERT_TRUE (fifo.ok);
    PALIXAudioProcessor p;

    for (const auto& path : hostilePaths (fifo))
    {
        juce::String sampleError;
        EXPECT_TRUE (returnsAtOnce ([&] { sampleError = p.setOperatorSample (0, { path, {}, 0, false }, nullptr); }, &fifo)) << path;
        EXPECT_TRUE (sampleError.contains ("not a regular file")) << path << ": " << sampleError;
        EXPECT_TRUE (p.isOperatorSampleMissing (0)) << path;

        EXPECT_TRUE (returnsAtOnce ([&] { p.setFxIr (2, path, {}); }, &fifo)) << path;
        EXPECT_TRUE (p.isFxIrMissing (2)) << path;
        EXPECT_TRUE (p.fxRack.getImpulseResponseError (2).contains ("not a regular file")) << path;

        varn::wtio::Wavetable table;
        EXPECT_TRUE (returnsAtOnce ([&] { table = varn::wtio::loadWavetableFile (juce::File (path)); }, &fifo)) << path;
        EXPECT_TRUE (table.error.contains ("not a regular file")) << path << ": " << table.error;
    }
}

TEST (InputPaths, StatesAndPatchesNamingThemLoadAtOnce)
{
    blocking::Fifo fifo;
    ASSERT_TRUE (fifo.ok);
    PALIXAudioProcessor p;

    for (const auto& path : hostilePaths (fifo))
    {
        // A host state naming the path for a sample and an impulse response.
        const auto saved = harden::hostState (p);
        auto xml = palix::readStateChunk (saved.getData(), saved.getSize()).xml;
        ASSERT_NE (xml, nullptr);
        auto* s = xml->getChildByName ("OpSamples")->createNewChildElement ("S");
        s->setAttribute ("op", 1);
        s->setAttribute ("path", path);
        auto* ir = xml->getChildByName ("FxIrs")->createNewChildElement ("IR");
        ir->setAttribute ("slot", 4);
        ir->setAttribute ("path", path);
        juce::MemoryBlock chunk;
        palix::writeStateChunk (*xml, chunk);

        EXPECT_TRUE (returnsAtOnce ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }, &fifo)) << path;
        EXPECT_TRUE (p.isOperatorSampleMissing (1)) << path;
        EXPECT_TRUE (p.isFxIrMissing (4)) << path;

        // The path as a patch file.
        juce::var loaded;
        EXPECT_TRUE (returnsAtOnce ([&] { loaded = p.loadPresetFile (juce::File (path), {}); }, &fifo)) << path;
        EXPECT_TRUE (loaded.isVoid());
        EXPECT_EQ (p.getLastPatchReport(), "patch_load_failed: preset not loaded: not a regular file") << path;
        EXPECT_TRUE (returnsAtOnce ([&] { EXPECT_TRUE (p.readPatchInfo (juce::File (path)).isVoid()); }, &fifo)) << path;
    }
}
} // namespace
