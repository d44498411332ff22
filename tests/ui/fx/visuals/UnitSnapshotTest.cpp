// The snapshot of an FX slot: which picture each unit gets, which parameters each picture
// draws from, and when two snapshots draw the same.
#include "ui/fx/visuals/UnitSnapshot.h"

#include "engine/fx/FxMappings.h"

#include "../SnapshotOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace varn::fxfeed;
using varn::fxfeed::test::snapshotOf;
namespace fxt = palix::fxtype;

namespace
{
// NaN compares false with every number, itself included. The tests use that both for threshold
// checks and for snapshot equality.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// The p5, irFile and p9 arguments stay at zero here, so reverb, gater and degrade give their base
// kinds 6, 13 and 14. Types without a picture of their own share kind 0, and so do values outside
// the known range: -1, 26 and 90.
TEST (FxVisualKind, EveryUnitTypeMapsToItsPicture)
{
    struct Case
    {
        int type;
        int kind;
    };
    const Case cases[] = {
        { fxt::none, 0 },       { fxt::delay, 5 },       { fxt::reverb, 6 },    { fxt::chorus, 10 },
        { fxt::phaser, 11 },    { fxt::flanger, 12 },    { fxt::distortion, 2 }, { fxt::compression, 1 },
        { fxt::degrade, 14 },   { fxt::convolution, 0 }, { fxt::filter, 4 },    { fxt::eq, 3 },
        { fxt::ringmod, 0 },    { fxt::freqshift, 17 },  { fxt::limiter, 0 },   { fxt::utility, 9 },
        { fxt::gater, 13 },     { fxt::transient, 20 },  { fxt::gate, 19 },     { fxt::saturator, 0 },
        { fxt::pitch, 16 },     { fxt::exciter, 15 },    { fxt::multiband, 18 }, { fxt::stutter, 24 },
        { fxt::dynamics, 23 },  { fxt::resonator, 25 },  { -1, 0 },             { 26, 0 },
        { 90, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (visualKindOf (c.type, 0.0f, 0, 0.0f), c.kind) << "type " << c.type;
}

TEST (FxVisualKind, ModeParametersPickTheVariant)
{
    struct Case
    {
        int type;
        float p5;
        uint8_t irFile;
        float p9;
        int kind;
    };
    // For degrade and gater the switch sits at p9 = 0.5, inclusive: 0.5 gives 21 or 22, 0.4999
    // stays at 14. NaN and infinity must fall back to the base kind, so a bare p9 >= 0.5 would not
    // do, as infinity passes it. Reverb leaves kind 6 from p5 = 0.8, and only then does irFile
    // choose between 7 and 8; at 0.79 a set irFile changes nothing.
    const Case cases[] = {
        { fxt::degrade, 0, 0, 0.5f, 21 },     { fxt::degrade, 0, 0, 0.4999f, 14 },
        { fxt::degrade, 0, 0, notANumber, 14 },      { fxt::degrade, 0, 0, INFINITY, 14 },
        { fxt::gater, 0, 0, 0.5f, 22 },       { fxt::gater, 0, 0, notANumber, 13 },
        { fxt::gater, 0, 0, 0.49f, 13 },      { fxt::reverb, 1.0f, 0, 0, 7 },
        { fxt::reverb, 1.0f, 1, 0, 8 },       { fxt::reverb, 0.79f, 1, 0, 6 },
        { fxt::reverb, 0.8f, 0, 0, 7 },       { fxt::reverb, 0.0f, 1, 0, 6 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (visualKindOf (c.type, c.p5, c.irFile, c.p9), c.kind)
            << "type " << c.type << " p5 " << c.p5 << " ir " << (int) c.irFile << " p9 " << c.p9;
}

TEST (FxVisualKind, ParameterMasks)
{
    EXPECT_EQ (paramMask (0), 0u);
    EXPECT_EQ (paramMask (26), 0u);
    EXPECT_EQ (paramMask (-1), 0u);
    // The mix affects each real picture, so its bit must be in every mask from 1 to 25. The table
    // below strips it and lists only the numbered parameters.
    for (int k = 1; k <= 25; ++k)
        EXPECT_NE (paramMask (k) & mixBit, 0u) << "kind " << k;

    struct Case
    {
        int kind;
        uint32_t params;
    };
    // Bit n stands for parameter pn. For example 0x1E0 has bits 5 to 8 set, so kind 8 draws from
    // p5..p8, and 0x20F means p0..p3 and p9.
    const Case cases[] = {
        { 1, 0x03F },  { 2, 0x23F }, { 5, 0x20F },  { 6, 0x27F },  { 7, 0x1FF },  { 8, 0x1E0 },
        { 9, 0x3FF },  { 13, 0x10F }, { 14, 0x21F }, { 15, 0x307 }, { 20, 0x107 }, { 21, 0x3F8 },
        { 22, 0x27B }, { 23, 0x1FF }, { 24, 0x3FF }, { 11, 0x01F },
    };
    for (const auto& c : cases)
        EXPECT_EQ (paramMask (c.kind) & ~mixBit, c.params) << "kind " << c.kind;
}

TEST (FxSnapshot, DefaultsAreTheEnginesModels)
{
    const UnitSnapshot s;
    EXPECT_EQ (s.type, -1);
    EXPECT_EQ (visualKindOf (s), 0);
    EXPECT_EQ (s.mix, 1.0f);
    EXPECT_EQ (s.scaleMask, 0xAB5);
    EXPECT_EQ (s.lastNote, -1);
    EXPECT_EQ (s.focusNote, -1);
    EXPECT_TRUE (s.gater == palix::GaterPattern::fromPreset (0));
    EXPECT_TRUE (s.dynCurve == palix::DynCurve::fromPreset (0));
    EXPECT_TRUE (s.eqBands.equals (palix::EqBands::defaults()));
    EXPECT_TRUE (s.resonator.equals (palix::ResonatorModel()));
}

TEST (FxSnapshot, CopiesShareTheImpulseResponse)
{
    auto wave = std::make_shared<const palix::IrWave>();
    UnitSnapshot a = snapshotOf (fxt::reverb);
    a.ir = wave;
    // The baseline already counts two owners, the local pointer and a.ir. Copy construction and
    // copy assignment must each add exactly one, and leaving the block must release both.
    const auto before = wave.use_count();
    {
        UnitSnapshot b (a);
        EXPECT_EQ (b.ir.get(), wave.get());
        EXPECT_EQ (wave.use_count(), before + 1);
        UnitSnapshot c;
        c = a;
        EXPECT_EQ (wave.use_count(), before + 2);
    }
    EXPECT_EQ (wave.use_count(), before);
}

TEST (FxSnapshot, ParametersOutsideThePictureNeverRebuild)
{
    // A PHASER draws p0..p4 and the mix.
    UnitSnapshot a = snapshotOf (fxt::phaser), b = a;
    // Neither p9 nor p5 is in the phaser's mask 0x01F, so changing them must not force a rebuild.
    b.p9 = 0.7f;
    b.p5 = 0.3f;
    EXPECT_TRUE (a.drawsSameAs (b));
    b.mix = 0.5f;
    EXPECT_FALSE (a.drawsSameAs (b));
    b = a;
    b.p4 = 0.25f;
    EXPECT_FALSE (a.drawsSameAs (b));

    // Side data the kind does not draw may differ freely.
    b = a;
    b.gater.levels[0] = 3;
    b.eqBands.selected = 4;
    b.heldCount = 3;
    EXPECT_TRUE (a.drawsSameAs (b));

    // Kind 0 ignores its parameters, but not its type, sync, tempo or rate.
    UnitSnapshot c = snapshotOf (fxt::limiter), d = c;
    // Kind 0 has an empty mask, without even the mix bit, so both edits go unnoticed.
    d.p0 = 1.0f;
    d.mix = 0.0f;
    EXPECT_TRUE (c.drawsSameAs (d));
    // Limiter and saturator both resolve to kind 0, so comparing kinds alone would miss this
    // change; the type itself has to be compared.
    d.type = fxt::saturator;
    EXPECT_FALSE (c.drawsSameAs (d));
    d = c;
    d.sampleRate = 44100.0f;
    EXPECT_FALSE (c.drawsSameAs (d));
}

TEST (FxSnapshot, KindSyncTempoAndNotANumber)
{
    UnitSnapshot a = snapshotOf (fxt::gater), b = a;
    // p9 is not in the mask 0x10F of kind 13. The difference shows because 0.6 moves the gater to
    // kind 22.
    b.p9 = 0.6f; // steps, not LFO
    EXPECT_FALSE (a.drawsSameAs (b));
    b = a;
    b.synced = 1;
    EXPECT_FALSE (a.drawsSameAs (b));
    b = a;
    b.tempo = 120.0f;
    EXPECT_FALSE (a.drawsSameAs (b));

    // A NaN only ever costs a rebuild.
    a.tempo = notANumber;
    // Even an exact copy counts as different, since NaN is unequal to itself. The error falls on
    // the side of an extra rebuild, not a stale picture.
    b = a;
    EXPECT_FALSE (a.drawsSameAs (b));
    a.tempo = 0.0f;
    a.p1 = notANumber;
    b = a;
    EXPECT_FALSE (a.drawsSameAs (b));
    // With both NaNs cleared the snapshot equals itself again, which ties the two failures above
    // to the NaNs.
    a.p1 = 0.0f;
    EXPECT_TRUE (a.drawsSameAs (a));
}

TEST (FxSnapshot, SideDataByKind)
{
    // The file impulse response compares by identity, not by content.
    UnitSnapshot a = snapshotOf (fxt::reverb);
    // p5 at 1 together with irFile selects kind 8, the reverb picture that depends on the file
    // response.
    a.p5 = 1.0f;
    a.irFile = 1;
    a.ir = std::make_shared<const palix::IrWave>();
    UnitSnapshot b = a;
    EXPECT_TRUE (a.drawsSameAs (b));
    // This allocates a second object with equal contents, so only the pointer differs.
    b.ir = std::make_shared<const palix::IrWave> (*a.ir);
    EXPECT_FALSE (a.drawsSameAs (b));

    UnitSnapshot e = snapshotOf (fxt::eq), f = e;
    f.eqBands.bands[2].gain = 0.9f;
    EXPECT_FALSE (e.drawsSameAs (f));

    UnitSnapshot g = snapshotOf (fxt::gater);
    // p9 at 1 selects kind 22, where the pattern levels are drawn; the phaser test above shows
    // them ignored for another kind.
    g.p9 = 1.0f;
    UnitSnapshot h = g;
    h.gater.levels[1] = 55;
    EXPECT_FALSE (g.drawsSameAs (h));

    UnitSnapshot d1 = snapshotOf (fxt::dynamics), d2 = d1;
    d2.dynCurve = palix::DynCurve::fromPreset (1);
    EXPECT_FALSE (d1.drawsSameAs (d2));
}

TEST (FxSnapshot, ResonatorHeldNotesCountOnlyUpToTheCount)
{
    UnitSnapshot a = snapshotOf (fxt::resonator);
    // Only the first two slots, 60 and 64, take part in the comparison. Slot 2 and slot 15 hold
    // leftovers that may differ, while a change in slot 1 counts.
    a.heldCount = 2;
    a.heldNotes = { 60, 64, 67 };
    UnitSnapshot b = a;
    b.heldNotes[2] = 71;
    b.heldNotes[15] = 1;
    EXPECT_TRUE (a.drawsSameAs (b));
    b.heldNotes[1] = 65;
    EXPECT_FALSE (a.drawsSameAs (b));

    // Applies one edit to a fresh copy and returns true when that edit alone forces a rebuild, so
    // the checks below cannot mask each other.
    const auto changed = [&a] (auto edit) {
        UnitSnapshot c = a;
        edit (c);
        return ! a.drawsSameAs (c);
    };
    // Slot 2 holds 67 in both snapshots, so the difference can only come from comparing the count
    // itself.
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.heldCount = 3; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.lastNote = 60; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.heldFlag = 1; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.focusNote = 2; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.scaleRoot = 2; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.scaleMask = 0xFFF; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.resonator.count = 2; }));
    EXPECT_TRUE (changed ([] (UnitSnapshot& c) { c.p7 = 0.3f; }));
}
