#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ModelStore, SettingsAreClamped)
{
    PALIXAudioProcessor p;
    struct Case { void (PALIXAudioProcessor::*set) (int) noexcept; int (PALIXAudioProcessor::*get)() const noexcept; int in, out; };
    const Case cases[] = {
        { &PALIXAudioProcessor::setMpeRange, &PALIXAudioProcessor::getMpeRange, 0, 1 },
        { &PALIXAudioProcessor::setMpeRange, &PALIXAudioProcessor::getMpeRange, 200, 96 },
        { &PALIXAudioProcessor::setMpeRange, &PALIXAudioProcessor::getMpeRange, 24, 24 },
        { &PALIXAudioProcessor::setMidiChannel, &PALIXAudioProcessor::getMidiChannel, -3, 0 },
        { &PALIXAudioProcessor::setMidiChannel, &PALIXAudioProcessor::getMidiChannel, 17, 16 },
        { &PALIXAudioProcessor::setTipDelay, &PALIXAudioProcessor::getTipDelay, 9, 4 },
        { &PALIXAudioProcessor::setSpecMode, &PALIXAudioProcessor::getSpecMode, -1, 0 },
        { &PALIXAudioProcessor::setSpecSpeed, &PALIXAudioProcessor::getSpecSpeed, 5, 2 },
        { &PALIXAudioProcessor::setSpecFft, &PALIXAudioProcessor::getSpecFft, 4, 3 },
        { &PALIXAudioProcessor::setRandomAmount, &PALIXAudioProcessor::getRandomAmount, 150, 100 },
        { &PALIXAudioProcessor::setRandomFxCount, &PALIXAudioProcessor::getRandomFxCount, 9, 8 },
    };
    for (const auto& c : cases)
    {
        (p.*c.set) (c.in);
        EXPECT_EQ ((p.*c.get)(), c.out) << "input " << c.in;
    }
}

TEST (ModelStore, DefaultsOfAFreshInstance)
{
    PALIXAudioProcessor p;
    EXPECT_EQ (p.getTipDelay(), 2);
    EXPECT_EQ (p.getSpecFft(), 2);
    EXPECT_EQ (p.getMidiChannel(), 0);
    EXPECT_FALSE (p.getMpeOn());
    EXPECT_EQ (p.getMpeRange(), 48);
    EXPECT_EQ (p.getRandomAmount(), 100);
    EXPECT_EQ (p.getPatchName(), "Init");
    EXPECT_EQ (p.getPatchFile(), juce::File());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.getModParkedMode (i), -1);
    EXPECT_EQ (p.getModParkedMode (4), -1);
}

TEST (ModelStore, WaveAndMacroNames)
{
    PALIXAudioProcessor p;
    p.setOperatorWaveName (0, "   ");
    EXPECT_EQ (p.getOperatorWaveName (0), "CUSTOM");
    p.setOperatorWaveName (1, "  Bright Saw ");
    EXPECT_EQ (p.getOperatorWaveName (1), "Bright Saw");
    p.setOperatorWaveName (4, "X");
    EXPECT_EQ (p.getOperatorWaveName (4), "");
    EXPECT_EQ (p.getOperatorWaveName (-1), "");

    p.patchDirty = false;
    p.setMacroName (0, "  m1 ");
    EXPECT_EQ (p.getMacroName (0), "");
    EXPECT_EQ (p.getMacroDisplayName (0), "M1");
    EXPECT_TRUE (p.patchDirty.load());

    // Cut to ten characters, then the blank at the end of the cut is trimmed.
    p.setMacroName (2, "filter sweeps up");
    EXPECT_EQ (p.getMacroName (2), "FILTER SWE");
    p.setMacroName (3, "big wobble bass");
    EXPECT_EQ (p.getMacroName (3), "BIG WOBBLE");
    p.setMacroName (4, "cut  here now");
    EXPECT_EQ (p.getMacroName (4), "CUT  HERE");
    EXPECT_EQ (p.getMacroDisplayName (7), "M8");
    EXPECT_EQ (p.getMacroName (8), "");

    p.patchDirty = false;
    p.editSuppressDepth = 1;
    p.setMacroName (1, "Drive");
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_EQ (p.getMacroName (1), "DRIVE");
}

TEST (ModelStore, PaneLayoutNormalForm)
{
    struct Case { palix::PaneLayout in, out; };
    const Case cases[] = {
        { { 1, 0, 1, true }, { 1, 0, 0, true } },
        { { 2, 5, 1, false }, { 2, 0, 1, false } },
        { { 7, 1, 1, false }, { 0, 1, 0, false } },
        { { 2, 1, 3, true }, { 2, 1, 0, true } },
    };
    PALIXAudioProcessor p;
    for (const auto& c : cases)
    {
        auto l = c.in;
        p.setPaneLayout (l);
        EXPECT_FALSE (palix::paneLayoutsDiffer (p.getPaneLayout(), c.out));
        EXPECT_FALSE (palix::paneLayoutsDiffer (l, c.out));
    }

    EXPECT_FALSE (palix::paneLayoutsDiffer (palix::paneLayoutFromLegacy (1, true), { 2, 0, 1, false }));
    EXPECT_FALSE (palix::paneLayoutsDiffer (palix::paneLayoutFromLegacy (2, true), { 1, 1, 0, false }));
    EXPECT_FALSE (palix::paneLayoutsDiffer (palix::paneLayoutFromLegacy (5, true), {}));
}

TEST (ModelStore, FxVisualsMask)
{
    PALIXAudioProcessor p;
    p.setFxVisualsSlotMode (3, 3); // mode 2 whatever the global mode
    EXPECT_EQ (p.getFxVisualsMask(), juce::uint64 (1) << 3);
    p.setFxVisualsMode (2);        // slot 1 overridden to mode 0
    p.setFxVisualsSlotMode (1, 1);
    EXPECT_EQ (p.getFxVisualsMask(), ((juce::uint64) 1 << 30) - 1 - 2);
    p.setFxVisualsSlotMode (30, 3);
    p.setFxVisualsSlotMode (-1, 3);
    EXPECT_EQ (p.getFxVisualsSlotMode (30), 0);
    p.setFxVisualsSlotMode (5, 9);
    EXPECT_EQ (p.getFxVisualsSlotMode (5), 3);
    p.clearFxVisualsSlotModes();
    p.setFxVisualsMode (7);
    EXPECT_EQ (p.getFxVisualsMode(), 2);
    EXPECT_EQ (p.getFxVisualsMask(), ((juce::uint64) 1 << 30) - 1);
}

TEST (ModelStore, PatchIdentity)
{
    PALIXAudioProcessor p;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Pad.palix");
    p.setPatchNameAndFile ("Pad", file.getFullPathName());
    EXPECT_EQ (p.getPatchName(), "Pad");
    EXPECT_EQ (p.getPatchFile(), file);
    p.setPatchName ("Lead");
    EXPECT_EQ (p.getPatchFile(), juce::File());
    // A relative path is not a patch file.
    p.setPatchNameAndFile ("Odd", "../x.palix");
    EXPECT_EQ (p.getPatchFile(), juce::File());
}

TEST (ModelStore, VoicingTablesCompare)
{
    float a[palix::voicingTableSize], b[palix::voicingTableSize];
    palix::makeDefaultVoicingTable (a);
    palix::makeDefaultVoicingTable (b);
    EXPECT_TRUE (palix::voicingTablesEqual (a, b));
    b[63] = std::nanf ("");
    EXPECT_FALSE (palix::voicingTablesEqual (b, b));
}

TEST (ModelStore, AbSlotsMoveAndAssign)
{
    palix::AbSlots a, b;
    b.entries[1].filled = true;
    b.entries[1].snapshot.name = "B";
    b.entries[1].snapshot.state.append ("xyz", 3);
    b.entries[1].snapshot.dirty = true;
    b.active = 1;

    a.assign (b);
    EXPECT_EQ (a.active, 0);
    EXPECT_EQ (a.entries[1].snapshot.state.getSize(), 3u);
    EXPECT_EQ (b.entries[1].snapshot.state.getSize(), 3u);

    palix::AbSlots c;
    c.moveFrom (b);
    EXPECT_EQ (c.active, 1);
    EXPECT_TRUE (c.entries[1].filled);
    EXPECT_TRUE (c.entries[1].snapshot.dirty);
    EXPECT_EQ (c.entries[1].snapshot.name, "B");
    EXPECT_EQ (c.entries[1].snapshot.state.getSize(), 3u);
    EXPECT_EQ (b.entries[1].snapshot.state.getSize(), 0u);

    // An empty snapshot copied over a full one (and over an empty one) leaves it empty.
    c.assign (b);
    EXPECT_EQ (c.entries[1].snapshot.state.getSize(), 0u);
    EXPECT_TRUE (c.entries[1].snapshot.name.isEmpty());
    palix::PatchSnapshot full;
    full.state.append ("abc", 3);
    palix::PatchSnapshot copy (full);
    copy = palix::PatchSnapshot();
    EXPECT_TRUE (copy.state.isEmpty());
    const palix::PatchSnapshot empty;
    copy = empty;
    EXPECT_TRUE (copy.state.isEmpty());
    copy = full;
    EXPECT_EQ (copy.state, full.state);
}
