#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Slots that never point anywhere: the FM diagonal and the missing fourth modulation
// envelope. And six slots of processor records that the voices reach through their links
// instead (palix::VoiceLinks: the per-voice display records, the sidechain capture block,
// the sample store, the wavetable store, the note draw counter and the response curves),
// because none of them is a float value; the table leaves them null.
const std::set<int> alwaysNull { 229, 234, 239, 244, 276, 280, 284, 288, 292, 296, 300 };
const std::set<int> recordsLinkedElsewhere { 72, 97, 198, 215, 336, 352 };
} // namespace

TEST (ParamPointers, EverySlotButTheDocumentedNullsIsFilled)
{
    PALIXAudioProcessor p;
    for (int i = 0; i < palix::slot::count; ++i)
    {
        const bool expectNull = alwaysNull.count (i) > 0 || recordsLinkedElsewhere.count (i) > 0;
        EXPECT_EQ (p.paramTable[(size_t) i] == nullptr, expectNull) << "slot " << i;
    }
}

TEST (ParamPointers, SlotsAddressTheirParameters)
{
    PALIXAudioProcessor p;
    struct Case { int slot; const char* id; };
    const Case cases[] = {
        { 0, "op.A.coarse" },  { 3, "op.D.coarse" },      { 24, "out.A" },          { 27, "out.D" },
        { 73, "op.A.src" },    { 98, "op.A.sync" },       { 211, "op.A.wtmode" },   { 225, "op.A.fb" },
        { 230, "mod.A.B" },    { 242, "mod.D.B" },        { 245, "env.A.amp.attack" }, { 272, "env.D.amp.rcurve" },
        { 273, "menv.2.attack" }, { 299, "menv.4.rcurve" }, { 302, "filter.0.on" }, { 321, "filter.1.pan" },
        { 322, "wheel.pitch" }, { 331, "global.velCurve" }, { 333, "global.modWheelRoute" }, { 343, "src.vel.min" },
        { 351, "src.rnd.smooth" }, { 353, "voicing.on" },  { 361, "voicing.seed" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.paramTable[(size_t) c.slot], p.parameters.getRawParameterValue (c.id)) << c.id;

    for (int m = 0; m < 8; ++m)
        EXPECT_EQ (p.paramTable[(size_t) (216 + m)], &p.macroValues[(size_t) m]);
    EXPECT_EQ (p.paramTable[362], p.voicingTable.data());
}

TEST (ParamPointers, DoubledPointersAddressTheSameValue)
{
    PALIXAudioProcessor p;
    for (int n = 0; n < PALIXAudioProcessor::numFxSlots; ++n)
    {
        ASSERT_NE (p.fxType[n], nullptr);
        EXPECT_EQ (p.fxType[n], p.fxRackType[n]);
        ASSERT_NE (p.fxRackP4[n], nullptr);
        EXPECT_EQ (p.fxRackP4[n], p.fxRackParams[n][4]);
        EXPECT_NE (p.fxRackParams[n][0], p.fxRackParams[n][9]);
    }
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE (p.modRate[i], nullptr);
        EXPECT_EQ (p.modRate[i], p.modRateB[i]);
    }
    EXPECT_EQ (p.learnWheelMod, p.paramTable[332]);
}

TEST (ParamPointers, NamedMembersResolve)
{
    PALIXAudioProcessor p;
    const std::atomic<float>* named[] = {
        p.masterVol, p.voiceMode, p.voiceCount, p.voiceGlide, p.voiceGlideCurve, p.voiceRetrigger, p.stealRule,
        p.sustainMode, p.chordOn, p.scaleOn, p.scaleRoot, p.scaleType, p.scaleMode, p.arpOn, p.arpMode, p.arpRate,
        p.arpOctaves, p.arpGate, p.arpSwing, p.arpLatch, p.arpRetrig, p.arpSyncBar, p.arpOrder,
        p.fxStackBound[0], p.fxStackBound[1], p.fxStackOn[0], p.fxStackOn[2], p.fxRoute[0][0], p.fxRoute[8][5],
        p.chordIv[5], p.scaleNotes[11], p.macroParams[0], p.macroParams[7], p.modMode[3], p.modRndSmooth[3],
    };
    for (size_t i = 0; i < std::size (named); ++i)
        EXPECT_NE (named[i], nullptr) << "member " << i;
    EXPECT_EQ (p.fxRoute[3][4], p.parameters.getRawParameterValue ("fx.g34"));
}

TEST (ParamPointers, VoicingDefaultsAreFixedValues)
{
    const float expected[] = { 0.331f, 0.928f, -0.966f, 0.927f, 0.406f, -0.83f, -0.022f, -0.499f };
    PALIXAudioProcessor a, b;
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (a.voicingTable[(size_t) i].load(), expected[i], 1.0e-6f) << i;
    for (int i = 0; i < palix::voicingTableSize; ++i)
    {
        const float v = a.voicingTable[(size_t) i].load();
        EXPECT_EQ (v, b.voicingTable[(size_t) i].load());
        EXPECT_GE (v, -1.0f);
        EXPECT_LE (v, 1.0f);
        EXPECT_NEAR (v * 1000.0f, std::round (v * 1000.0f), 1.0e-3f) << "multiple of 0.001 at " << i;
    }
}
