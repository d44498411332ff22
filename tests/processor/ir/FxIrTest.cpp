// The processor's impulse-response files: setFxIr resolves the path, the rack unit
// that plays the position reads the file, and failures show as the missing flag.
#include "engine/fx/FxMappings.h"
#include "engine/fx/units/IrEngine.h"
#include "engine/fx/units/Reverb.h"
#include "processor/ModelFiles.h"
#include "support/Harness.h"
#include "support/IrFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
using varn::test::Harness;
namespace fxtype = palix::fxtype;

// Points the user folders at a fresh temporary tree for one test.
struct TempUserFolders
{
    TempUserFolders()
    {
        root.createDirectory();
        patches.createDirectory();
        setenv ("VARN_PATCHES_DIR", patches.getFullPathName().toRawUTF8(), 1);
    }
    ~TempUserFolders()
    {
        unsetenv ("VARN_PATCHES_DIR");
        root.deleteRecursively();
    }
    juce::File root = juce::File::createTempFile ("varn-irs");
    juce::File patches = root.getChildFile ("Patches");
};

bool writeResponse (const juce::File& file, int length = 800)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, std::pow (0.995f, (float) i) * std::cos (0.02f * (float) (i + 30 * c)));
    return irtest::writeWav (file, audio, 48000.0);
}
} // namespace

TEST (FxIr, TheUnitOfThePositionReadsTheFileAndFailuresAreFlagged)
{
    TempUserFolders temp;
    Harness h;
    auto& p = h.processor();
    const auto irs = palix::irFolder();
    ASSERT_EQ (irs, temp.root.getChildFile ("IRs"));

    const auto inside = irs.getChildFile ("room.wav");
    const auto nested = irs.getChildFile ("halls/big.wav");
    const auto outside = temp.root.getChildFile ("outside.wav");
    const auto damaged = irs.getChildFile ("damaged.wav");
    ASSERT_TRUE (writeResponse (inside));
    ASSERT_TRUE (writeResponse (nested));
    ASSERT_TRUE (writeResponse (outside));
    ASSERT_TRUE (damaged.replaceWithText ("RIFF....WAVE but nothing else"));

    struct Case
    {
        const char* what;
        juce::String path;
        bool missing;
    };
    const Case cases[] = {
        { "absolute path", outside.getFullPathName(), false },
        { "name inside the IRs folder", "room.wav", false },
        { "path into a subfolder", "halls/big.wav", false },
        { "relative path leading out of the folder", "../outside.wav", true },
        { "file that does not exist", temp.root.getChildFile ("gone.wav").getFullPathName(), true },
        { "name that does not exist in the folder", "gone.wav", true },
        { "damaged file", damaged.getFullPathName(), true },
    };
    for (const auto& c : cases)
    {
        const int position = 4;
        p.setFxIr (position, c.path, "rel/" + c.path);
        EXPECT_EQ (p.isFxIrMissing (position), c.missing) << c.what;
        EXPECT_EQ (p.getFxIrPath (position).path, c.path) << c.what; // the path stays stored either way
        EXPECT_EQ (p.getFxIrPath (position).rel, "rel/" + c.path) << c.what;

        const auto& slot = p.fxRack.getSlot (position); // the default layout: position k plays unit k
        EXPECT_EQ (slot.ir.playsFile(), ! c.missing) << c.what;
        EXPECT_EQ (slot.getIrWave() != nullptr, ! c.missing) << c.what;
        if (c.missing)
        {
            EXPECT_TRUE (p.fxRack.getImpulseResponseError (position).isNotEmpty()) << c.what;
        }
    }

    // an empty path clears the unit's file, its picture and the flag
    p.setFxIr (6, "room.wav", {});
    ASSERT_TRUE (p.fxRack.getSlot (6).ir.playsFile());
    p.setFxIr (6, "gone.wav", {});
    EXPECT_TRUE (p.isFxIrMissing (6));
    p.setFxIr (6, {}, "ignored");
    EXPECT_FALSE (p.isFxIrMissing (6));
    EXPECT_FALSE (p.fxRack.getSlot (6).ir.playsFile());
    EXPECT_EQ (p.fxRack.getSlot (6).getIrWave(), nullptr);
    EXPECT_TRUE (p.getFxIrPath (6).path.isEmpty());
    EXPECT_TRUE (p.getFxIrPath (6).rel.isEmpty());

    // the unit that plays the position gets the file, not the unit of the same number
    p.fxSlotOrder[2].store (7);
    p.fxSlotOrder[7].store (2);
    p.setFxIr (2, "room.wav", {});
    EXPECT_TRUE (p.fxRack.getSlot (7).ir.playsFile());
    EXPECT_FALSE (p.fxRack.getSlot (2).ir.playsFile());
    p.setFxIr (2, {}, {});
    EXPECT_FALSE (p.fxRack.getSlot (7).ir.playsFile());
    p.fxSlotOrder[2].store (2);
    p.fxSlotOrder[7].store (7);

    // positions outside the rack are ignored
    for (int position : { -1, 30 })
    {
        p.setFxIr (position, "room.wav", {});
        EXPECT_FALSE (p.isFxIrMissing (position));
    }
}

TEST (FxIr, ConvolutionAndReverbSlotsGetTheImpulseResponseEngine)
{
    TempUserFolders temp;
    Harness h;
    auto& p = h.processor();
    struct Case { int type; bool rooms; };
    for (auto c : { Case { fxtype::convolution, true }, Case { fxtype::reverb, true }, Case { fxtype::delay, false } })
    {
        ASSERT_TRUE (h.setNormalised ("fx.3.type", (float) c.type / 25.0f));
        for (int pass = 0; pass < 4; ++pass) // the audio thread retires what the type no longer needs
        {
            p.prepareFxSlotResources();
            h.render (1024);
        }
        p.prepareFxSlotResources();
        const auto& units = p.fxRack.getSlot (3).units;
        EXPECT_EQ (units.irEngine() != nullptr, c.rooms) << c.type;
        EXPECT_EQ (units.reverb() != nullptr, c.rooms) << c.type;
    }
    EXPECT_EQ (PALIXAudioProcessor::resourceFlagsOfType (fxtype::convolution), 4u);
    EXPECT_EQ (PALIXAudioProcessor::resourceFlagsOfType (fxtype::reverb), 6u);
}

TEST (FxIr, ALoadedFilePlaysWithoutAllocatingOnTheAudioThread)
{
    TempUserFolders temp;
    Harness h;
    auto& p = h.processor();
    ASSERT_TRUE (writeResponse (palix::irFolder().getChildFile ("plate.wav"), 3000));

    ASSERT_TRUE (h.setNormalised ("fx.0.type", (float) fxtype::reverb / 25.0f));
    ASSERT_TRUE (h.setNormalised ("fx.0.p5", 0.9f)); // the "IR" algorithm
    ASSERT_TRUE (h.setNormalised ("fx.0.p8", 0.5f)); // with some feedback
    p.prepareFxSlotResources();
    h.render (2048); // the first block of a render is not counted

    p.setFxIr (0, "plate.wav", {});
    p.setFxIr (0, "plate.wav", {}); // the second engine waits for the audio thread
    ASSERT_FALSE (p.isFxIrMissing (0));
    const auto& slot = p.fxRack.getSlot (0);
    ASSERT_TRUE (slot.ir.hasPending());

    juce::AudioBuffer<float> out;
    for (int i = 0; i < 10; ++i)
    {
        out = h.render (4800, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        EXPECT_EQ (h.allocationsInLastRender(), 0u) << i;
        EXPECT_TRUE (varn::test::allFinite (out)) << i;
    }
    EXPECT_FALSE (slot.ir.hasPending());
    EXPECT_EQ (slot.runningKind, palix::fx::kindReverbIrFile);
}

// REVERB's IR algorithm at full FEEDBACK, after a one-second note: the loop lengthens the tail
// and the tail dies away. DECAY 0 is below -60 dBFS ten seconds after the note. DECAY 1 is a
// room that by itself still rings at -44 to -52 dBFS then; FEEDBACK keeps it clearly louder
// (the loop's level is the amount over the tone tilt's largest gain, so at the centre TONE and
// with the lows raised; with the highs raised the tilt's gain leaves little of it), and from
// there it falls every second, by more than 15 dB in the next ten.
TEST (FxIr, FullFeedbackTailsDieAway)
{
    constexpr double rate = 48000.0;
    // peak of each second after the note, in dBFS
    const auto tailLevels = [&] (float decay, float tone, float feedback, int seconds)
    {
        Harness h (rate, 512);
        EXPECT_TRUE (h.setNormalised ("filter.0.on", 0.0f));
        EXPECT_TRUE (h.setNormalised ("fx.0.type", (float) fxtype::reverb / 25.0f));
        EXPECT_TRUE (h.setNormalised ("fx.0.mix", 1.0f));
        EXPECT_TRUE (h.setNormalised ("fx.0.p5", 0.9f)); // IR
        EXPECT_TRUE (h.setNormalised ("fx.0.p2", decay));
        EXPECT_TRUE (h.setNormalised ("fx.0.p6", tone));
        EXPECT_TRUE (h.setNormalised ("fx.0.p8", feedback));
        h.processor().prepareFxSlotResources();
        h.render (512);
        const auto note = h.render ((int) rate, { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } });
        EXPECT_GT (varn::test::peak (note), 0.05f) << "the note goes through the slot";
        std::vector<float> levels;
        for (int s = 0; s < seconds; ++s)
        {
            const auto second = s == 0 ? h.render ((int) rate, { { 0, juce::MidiMessage::noteOff (1, 57) } })
                                       : h.render ((int) rate);
            EXPECT_TRUE (varn::test::allFinite (second));
            levels.push_back (20.0f * std::log10 (varn::test::peak (second) + 1.0e-12f));
        }
        return levels;
    };

    for (float tone : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (juce::String ("TONE ") + juce::String (tone));
        const auto shortRoom = tailLevels (0.0f, tone, 1.0f, 11);
        EXPECT_LT (shortRoom[10], -60.0f) << "DECAY 0, ten seconds after the note";

        const auto longRoom = tailLevels (1.0f, tone, 1.0f, 21);
        const auto plainRoom = tailLevels (1.0f, tone, 0.0f, 11);
        if (tone < 0.75f)
        {
            EXPECT_GT (longRoom[10], plainRoom[10] + 5.0f) << "DECAY 1 against the same room without FEEDBACK";
        }
        EXPECT_LT (longRoom[20], longRoom[10] - 15.0f) << "DECAY 1, from ten to twenty seconds after the note";
        for (size_t s = 11; s < longRoom.size(); ++s)
            EXPECT_LT (longRoom[s], longRoom[s - 1] + 1.0f) << s; // falls, never holds or grows
    }
}

