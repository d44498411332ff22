/*
 * Gives the processor's sample, impulse response, wavetable and patch loaders names and files they
 * must turn down, and checks that the reason is reported. For paths that are not regular files,
 * each load runs inside returnsAtOnce, so a loader that blocks fails the test as surely as one
 * that accepts. Other tests build WAV headers byte by byte to probe the limits of channel count
 * and mask, or name a network share. Errors surface differently: setOperatorSample returns its
 * text, while setFxIr is followed by queries on the slot.
 */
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
        // The lambda stores the error by reference, so the text checked below comes from the same
        // call that was timed.
        EXPECT_TRUE (returnsAtOnce ([&] { sampleError = p.setOperatorSample (0, { path, {}, 0, false }, nullptr); }, &fifo)) << path;
        EXPECT_TRUE (sampleError.contains ("not a regular file")) << path << ": " << sampleError;
        // A refused path still leaves the slot marked as missing, not as if no sample had been
        // asked for.
        EXPECT_TRUE (p.isOperatorSampleMissing (0)) << path;

        EXPECT_TRUE (returnsAtOnce ([&] { p.setFxIr (2, path, {}); }, &fifo)) << path;
        EXPECT_TRUE (p.isFxIrMissing (2)) << path;
        EXPECT_TRUE (p.fxRack.getImpulseResponseError (2).contains ("not a regular file")) << path;

        varn::wtio::Wavetable table;
        EXPECT_TRUE (returnsAtOnce ([&] { table = varn::wtio::loadWavetableFile (juce::File (path)); }, &fifo)) << path;
        EXPECT_TRUE (table.error.contains ("not a regular file")) << path << ": " << table.error;
    }
}

// The paths arrive indirectly here: a genuine saved state is parsed, given extra entries, packed
// again and restored.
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
        // getChildByName gives null for an absent element, so this relies on the saved state
        // holding OpSamples and FxIrs even when nothing is loaded.
        auto* s = xml->getChildByName ("OpSamples")->createNewChildElement ("S");
        s->setAttribute ("op", 1);
        s->setAttribute ("path", path);
        auto* ir = xml->getChildByName ("FxIrs")->createNewChildElement ("IR");
        ir->setAttribute ("slot", 4);
        ir->setAttribute ("path", path);
        juce::MemoryBlock chunk;
        palix::writeStateChunk (*xml, chunk);

        EXPECT_TRUE (returnsAtOnce ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }, &fifo)) << path;
        // The restore returns no error, so these flags are the evidence that both entries were
        // read and refused. The indices match the op and slot attributes written above.
        EXPECT_TRUE (p.isOperatorSampleMissing (1)) << path;
        EXPECT_TRUE (p.isFxIrMissing (4)) << path;

        // The path as a patch file.
        juce::var loaded;
        EXPECT_TRUE (returnsAtOnce ([&] { loaded = p.loadPresetFile (juce::File (path), {}); }, &fifo)) << path;
        EXPECT_TRUE (loaded.isVoid());
        // The whole report is compared, so rewording the message breaks this test.
        EXPECT_EQ (p.getLastPatchReport(), "patch_load_failed: preset not loaded: not a regular file") << path;
        EXPECT_TRUE (returnsAtOnce ([&] { EXPECT_TRUE (p.readPatchInfo (juce::File (path)).isVoid()); }, &fifo)) << path;
    }
}
} // namespace

namespace
{
// A WAVE_FORMAT_EXTENSIBLE file of 16-bit PCM with the given channel count and mask.
juce::MemoryBlock extensibleWav (int channels, juce::uint32 mask)
{
    juce::MemoryOutputStream out;
    // Two bytes per sample: stereo gives 16 * 2 * 2 = 64 bytes, 65 channels give 2080. The count
    // is always even, so the data chunk needs no pad byte.
    const int frames = 16, dataBytes = frames * channels * 2;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: "WAVE", the fmt header and body, the data
    // header, then the samples. Stereo gives 4 + 8 + 40 + 8 + 64 = 124.
    out.writeInt (4 + 8 + 40 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (40);
    out.writeShort ((short) 0xfffe);
    out.writeShort ((short) channels);
    out.writeInt (48000);
    out.writeInt (48000 * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    // Size of the extension that follows: 2 bytes of valid bits, 4 of mask and 16 of subformat.
    // With the 16 basic bytes and this field itself, that makes the 40 declared above.
    out.writeShort (22);
    out.writeShort (16);
    out.writeInt ((int) mask);
    // KSDATAFORMAT_SUBTYPE_PCM
    const juce::uint8 pcm[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    out.write (pcm, 16);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}

TEST (InputPaths, FormatChunksTheReadersCannotHoldAreRefused)
{
    harden::TempFolder folder;
    PALIXAudioProcessor p;

    struct Case { const char* name; int channels; juce::uint32 mask; bool readable; };
    // 64 and 65 channels sit on either side of the limit. The second case has an ordinary channel
    // count, so only its mask can cause the refusal.
    const Case cases[] = {
        { "stereo", 2, 0x3, true },
        { "mask with its top bit", 2, 0x80000003u, false },
        { "65 channels", 65, 0, false },
        { "64 channels", 64, 0, true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.file ((std::string (c.name) + ".wav").c_str());
        const auto bytes = extensibleWav (c.channels, c.mask);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto sampleError = p.setOperatorSample (0, { file.getFullPathName(), {}, 0, false }, nullptr);
        EXPECT_EQ (sampleError.isEmpty(), c.readable) << c.name << ": " << sampleError;
        if (! c.readable)
        {
            EXPECT_TRUE (sampleError.contains ("beyond what can be read")) << sampleError;
        }

        p.setFxIr (1, file.getFullPathName(), {});
        const auto irError = p.fxRack.getImpulseResponseError (1);
        if (! c.readable)
            EXPECT_TRUE (irError.contains ("cannot be read")) << c.name << ": " << irError;
        else if (c.channels <= 8)
        {
            // The 64-channel file is readable as a sample, but its impulse response result is left
            // unchecked; of these cases only stereo must load without error here.
            EXPECT_TRUE (irError.isEmpty()) << c.name << ": " << irError;
        }
    }
}
} // namespace

TEST (InputPaths, SharesNamedBySoundsAreNotOpened)
{
    PALIXAudioProcessor p;
    for (const char* path : { "//server/share/pad.wav" })
    {
        const auto sampleError = p.setOperatorSample (2, { path, {}, 0, false }, nullptr);
        EXPECT_TRUE (sampleError.contains ("network share")) << path << ": " << sampleError;
        p.setFxIr (5, path, {});
        EXPECT_TRUE (p.isFxIrMissing (5));
        EXPECT_TRUE (p.fxRack.getImpulseResponseError (5).contains ("network share")) << path << ": " << p.fxRack.getImpulseResponseError (5);
    }
}
