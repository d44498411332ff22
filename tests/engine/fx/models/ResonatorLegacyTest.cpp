/*
 * Checks how resonator setups stored in four older versions are read and brought up to the current
 * model. Each upgrade step takes the setup of its version together with the parameter array,
 * changes the array in place and returns the setup of the next version. The steps must run in
 * order from the stored version, since a parameter can change its meaning at each one. A setup
 * that lacks its version's form is replaced as a whole by that version's default, while single
 * values out of range are limited.
 */
#include "engine/fx/models/ResonatorLegacy.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace palix;

namespace
{
using Params = ResonatorLegacy::Params;

Params allAt (float v)
{
    Params p;
    p.fill (v);
    return p;
}

float normOf (double hz) { return (float) (std::log (hz / 20.0) / std::log (1000.0)); }
// Note 69 is 440 Hz and twelve notes make an octave, so note 60 is about 261.6 Hz.
double hzOf (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Collects only the notes in use; those beyond count carry no meaning for these tests.
std::vector<int> offsetsOf (const ResonatorModel& m)
{
    std::vector<int> v;
    for (int i = 0; i < m.count; ++i)
        v.push_back (m.notes[(size_t) i].offset);
    return v;
}
} // namespace

TEST (ResonatorLegacy, ReadsVersionOneSetups)
{
    // Three fields are too few, so none of them is used and the default appears: mask 129, which
    // is classes 0 and 7.
    const auto d = ResonatorLegacy::readV1 ("1,2,3");
    EXPECT_EQ (d.keyMask, 129);
    EXPECT_EQ (d.stack, 3);
    EXPECT_EQ (d.legacyMode, 0);
    EXPECT_TRUE (d.flag1 && d.flag2 && ! d.flag3 && d.flag4);

    const auto s = ResonatorLegacy::readV1 ("99999,9,7,0,1,0,0");
    // Here the mask is limited as a number: 99999 becomes 4095, with all twelve classes lit. Later
    // versions cut off the upper bits instead.
    EXPECT_EQ (s.keyMask, 4095);
    EXPECT_EQ (s.stack, 4);
    EXPECT_EQ (s.legacyMode, 2);
    EXPECT_TRUE (! s.flag1 && s.flag2 && ! s.flag3 && ! s.flag4);

    // Only the first 256 characters count.
    const auto cut = ResonatorLegacy::readV1 (juce::String::repeatedString ("0", 300) + ",1,1,1,1,1,1");
    EXPECT_EQ (cut.keyMask, 129);
}

TEST (ResonatorLegacy, ReadsKeyModels)
{
    {
        // Fields follow in the order of the checks below. 4103 is 4096 + 7, so cutting to 12 bits
        // leaves 7. The parked position is an optional twelfth field, and without it -1 stands for
        // none.
        const auto k = ResonatorLegacy::readV2 ("v2,4103,0,1,2,1,3,1,0,2,0");
        EXPECT_EQ (k.keyMask, 7u); // reduced to 12 bits
        EXPECT_FALSE (k.followNote);
        EXPECT_TRUE (k.scaleMode);
        EXPECT_EQ (k.stack, 2);
        EXPECT_TRUE (k.followMidi);
        EXPECT_EQ (k.glide, 3);
        EXPECT_TRUE (k.reservedA);
        EXPECT_FALSE (k.reservedB);
        EXPECT_EQ (k.reservedC, 2);
        EXPECT_FALSE (k.afterChain);
        EXPECT_EQ (k.parkedPosition, -1);
    }
    EXPECT_EQ (ResonatorLegacy::readV2 ("v2,1,0,1,9,1,9,1,0,9,0,9000").parkedPosition, 6912);
    // An empty field also means no parked position; read as a number it would wrongly give 0.
    EXPECT_EQ (ResonatorLegacy::readV2 ("v2,1,0,1,9,1,9,1,0,9,0,").parkedPosition, -1);

    // Not the version's form: the default key model.
    for (const char* t : { "v2,5,0,1,2,1,3,1,0,2", "v4,5,0,1,2,1,3,1,0,2,0", "", "x" })
    {
        // The first text lacks one field and the second has another version's tag. Both carry mask
        // 5, so a mask of 1 shows that nothing was taken over.
        const auto k = ResonatorLegacy::readV2 (t);
        EXPECT_EQ (k.keyMask, 1u) << t;
        EXPECT_TRUE (k.followNote && ! k.scaleMode && k.stack == 1 && k.glide == 1 && k.afterChain) << t;
    }

    {
        // The last field holds two hex digits for each of the twelve keys, in either case. 0b is
        // 11, and ff is 255 and gets limited to 48.
        const auto k = ResonatorLegacy::readV4 ("v4,2741,0,1,1,0,1,0,0,0,1,-1,0102030405060708090A0bff");
        EXPECT_EQ (k.keyMask, 2741u);
        EXPECT_TRUE (k.scaleMode);
        const std::array<uint8_t, 12> atten { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 48 };
        EXPECT_EQ (k.keyAtten, atten);
    }
    // Too short, too long or not hex: the attenuations are then all 0, never partly filled, but
    // the rest of the setup is kept, as mask 3 shows.
    for (const char* hex : { "0102030405060708090A0B", "0102030405060708090A0B0C0D", "zz02030405060708090A0B0C" })
    {
        const auto k = ResonatorLegacy::readV4 (juce::String ("v4,3,0,1,1,0,1,0,0,0,1,-1,") + hex);
        EXPECT_EQ (k.keyAtten, (std::array<uint8_t, 12> {})) << hex;
        EXPECT_EQ (k.keyMask, 3u);
    }
    EXPECT_EQ (ResonatorLegacy::readV4 ("v4,3,0,1,1,0,1,0,0,0,1").keyMask, 1u); // 11 fields

    {
        // Version 3 has 24 keys over two octaves and therefore 48 hex digits. 4097 lights keys 0
        // and 12, which are the same class, so the folded mask is 1.
        const auto v3 = ResonatorLegacy::readV3 ("v3,4097,1,0,1,0,1,0,0,0,1,-1,1,1,"
                                                 "0A00000000000000000000000000000000000000000000FF");
        EXPECT_EQ (v3.keyMask24, 4097u);
        EXPECT_EQ (v3.keys.keyMask, 1u);
        EXPECT_TRUE (v3.rootOnly && v3.windowed);
        EXPECT_EQ (v3.keyAtten24[0], 10);
        EXPECT_EQ (v3.keyAtten24[23], 48);
    }
    EXPECT_EQ (ResonatorLegacy::readV3 ("v3,4097,1,0,1,0,1,0,0,0,1,-1,1").keyMask24, 1u); // 13 fields
}

TEST (ResonatorLegacy, FoldsTwoOctavesOfKeys)
{
    ResonatorKeyModelV3 v3;
    // Keys 12 to 23 fold onto classes 0 to 11: 13 becomes 1 and 14 becomes 2. Together with keys 0
    // and 2 this lights classes 0, 1 and 2, which is mask 7.
    v3.keyMask24 = (1u << 0) | (1u << 13) | (1u << 2) | (1u << 14);
    v3.keyAtten24[0] = 10;  // class 0: low key only
    v3.keyAtten24[1] = 40;  // unlit low key of class 1: not used
    v3.keyAtten24[13] = 20; // class 1: high key only
    v3.keyAtten24[2] = 30;  // class 2: both keys, the smaller counts
    v3.keyAtten24[14] = 5;
    v3.keyAtten24[3] = 60;  // unlit class

    const auto k = v3.toKeyModel();
    EXPECT_EQ (k.keyMask, 7u);
    EXPECT_EQ (k.keyAtten[0], 10);
    EXPECT_EQ (k.keyAtten[1], 20);
    EXPECT_EQ (k.keyAtten[2], 5);
    // An unlit class gets 0, whatever attenuation was stored for it.
    EXPECT_EQ (k.keyAtten[3], 0);
}

// A version 1 document with every value at 0.5 and no stored setup, through all four steps.
TEST (ResonatorLegacy, VersionOneDefaultUpgradesToTheCurrentModel)
{
    // The same array passes through all four steps, and each expectation below rests on what the
    // step before has written.
    auto p = allAt (0.5f);

    const auto v2 = ResonatorLegacy::upgradeV1 (ResonatorSetupV1 {}, p);
    // Mode floor(4 * 0.5) = 2: the mask 129 rotated by the pitch class of note 60 (0).
    EXPECT_EQ (v2.keyMask, 129u);
    EXPECT_FALSE (v2.followNote);
    EXPECT_EQ (v2.glide, 2); // 0.004 * 300^(0.49 / 0.99) s is about 67 ms: nearest is 100 ms
    EXPECT_TRUE (v2.afterChain);
    EXPECT_FLOAT_EQ (p[2], (3.0f - 0.5f) * 0.25f);
    EXPECT_FLOAT_EQ (p[4], 0.35f);
    EXPECT_FLOAT_EQ (p[7], 12.0f * 4.0f / 108.0f);
    EXPECT_FLOAT_EQ (p[9], 0.25f);

    const auto v3 = ResonatorLegacy::upgradeV2 (v2, p);
    // Octave rnd(108 * 4/9 / 12) = 4, window floor(4 * 0.625) = 2.
    EXPECT_TRUE (v3.windowed);
    // The window becomes a pass range that reaches 0.4 of a note beyond its outer keys, here from
    // note 59.6 to 95.4, or about 256 to 2022 Hz.
    EXPECT_NEAR (p[2], normOf (hzOf (60.0 - 0.4)), 1.0e-5);
    EXPECT_NEAR (p[8], normOf (hzOf (24.0 + 48.0 + 23.0 + 0.4)), 1.0e-5);
    EXPECT_EQ (p[4], 0.0f);
    EXPECT_FLOAT_EQ (p[7], 48.0f / 108.0f);

    const auto v4 = ResonatorLegacy::upgradeV3 (v3, p);
    EXPECT_EQ (v4.keyMask, 129u);
    EXPECT_FLOAT_EQ (p[7], 1.0f / 24.0f);

    // Classes 0 and 7 of mask 129 become offsets 0 and 7 above the root. The root is stored at the
    // middle of its step: (48 - 12 + 0.5) / 85 = 0.4294. Cutoff and the other parameters checked
    // here take on fixed new values.
    const auto m = ResonatorLegacy::upgradeV4 (v4, p);
    EXPECT_EQ (m.source, 0);
    EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 7 }));
    EXPECT_EQ (m.notes[1].side, 1);
    EXPECT_EQ (m.shape, -1);
    EXPECT_FALSE (m.filterOn);
    EXPECT_FALSE (m.constDecay);
    EXPECT_EQ (m.glide, 2);
    EXPECT_FLOAT_EQ (p[7], 0.42941177f); // root note 48
    EXPECT_NEAR (p[2], normOf (4000.0), 1.0e-6);
    EXPECT_EQ (p[4], 0.5f);
    EXPECT_EQ (p[8], 0.25f);
}

TEST (ResonatorLegacy, VersionOneModes)
{
    ResonatorSetupV1 setup;
    setup.keyMask = 2049; // classes 0 and 11
    setup.flag1 = false;
    setup.flag2 = false;
    setup.flag4 = false;

    // p7 = 3/72 puts the old root on note 27, pitch class 3.
    const float p7 = 3.0f / 72.0f;
    struct Case { float p9; uint32_t mask; bool followNote; bool scaleMode; };
    // floor (4 * p9) gives modes 0, 1 and 2 for the first three cases, and 1.0 belongs to the mode
    // with a single class. In the rotation class 0 moves to 3, and class 11 moves to 14 and wraps
    // round to 2, which gives 0b1100.
    const Case cases[] = {
        { 0.0f, 1u, true, false },
        { 0.3f, 2741u, true, true },
        { 0.6f, 0b1100u, false, false },       // 2049 rotated up by 3
        { 1.0f, 1u << 3, false, false },       // single class 3, flag2 off
    };
    for (const auto& c : cases)
    {
        auto p = allAt (0.5f);
        p[7] = p7;
        p[9] = c.p9;
        p[8] = 0.6f;
        const auto k = ResonatorLegacy::upgradeV1 (setup, p);
        EXPECT_EQ (k.keyMask, c.mask) << c.p9;
        EXPECT_EQ (k.followNote, c.followNote) << c.p9;
        EXPECT_FALSE (k.afterChain);
        EXPECT_FALSE (k.reservedA);
        EXPECT_EQ (k.scaleMode, c.scaleMode) << c.p9;
        if (c.p9 == 1.0f)
        {
            EXPECT_FLOAT_EQ (p[4], 0.85f); // floor(4 * 0.6) = 2
        }
        if (c.p9 == 0.0f)
        {
            EXPECT_FLOAT_EQ (p[7], 24.0f / 108.0f); // octave 2 in mode 0
        }
    }

    // Glide: off below 0.01, 1 s at the top; NaN values count as 0.5.
    auto p = allAt (0.5f);
    p[5] = 0.005f;
    EXPECT_EQ (ResonatorLegacy::upgradeV1 (setup, p).glide, 0);
    p = allAt (0.5f);
    // The top gives 0.004 * 300 = 1.2 s, and the nearest choice is 1 s.
    p[5] = 1.0f;
    EXPECT_EQ (ResonatorLegacy::upgradeV1 (setup, p).glide, 4);
    p = allAt (std::numeric_limits<float>::quiet_NaN());
    const auto k = ResonatorLegacy::upgradeV1 (setup, p);
    EXPECT_EQ (k.glide, 2);
    // The step must leave no NaN behind, not even in parameters it does not convert, since later
    // steps calculate with the same array.
    for (const float v : p)
        EXPECT_TRUE (std::isfinite (v));
}

// In the FREE engine p[7] is not the root, so the root travels in the parked position, scaled from
// 0 to 6912, and p[7] must come through every step unchanged.
TEST (ResonatorLegacy, FreeEngineKeepsItsParkedRoot)
{
    ResonatorKeyModel k;
    k.followNote = true;
    k.keyMask = 5;

    // Version 2 to 3, FREE engine without a parked root: one is made from 0.2222.
    auto p = allAt (0.5f);
    p[9] = 0.75f;
    p[2] = 0.3f; // window 1
    const auto v3 = ResonatorLegacy::upgradeV2 (k, p);
    // Following the note, the mask is copied into both octaves: 5 lights keys 0, 2, 12 and 14.
    EXPECT_EQ (v3.keyMask24, 5u | (5u << 12));
    // The pass range is opened fully, from the bottom to the top of the scale.
    EXPECT_EQ (p[2], 0.0f);
    EXPECT_EQ (p[8], 1.0f);
    EXPECT_EQ (v3.keys.parkedPosition, (int) std::lround (0.2222 * 6912.0));
    EXPECT_EQ (p[7], 0.5f);

    // Version 3 to 4 parks it at 288.
    const auto v4 = ResonatorLegacy::upgradeV3 (v3, p);
    // 288 is 6912 / 24, the same 1/24 that this step writes to p[7] when the engine is not free.
    EXPECT_EQ (v4.parkedPosition, 288);

    // Version 4 to the model: the root from the parked position goes back into it.
    auto keys = v4;
    keys.followNote = false;
    keys.keyMask = (1u << 3) | (1u << 7) | (1u << 10);
    keys.parkedPosition = 3456; // 0.5: r = rnd(5.5) = 6
    const auto m = ResonatorLegacy::upgradeV4 (keys, p);
    EXPECT_EQ (m.source, 0);
    EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 4, 7 }));
    // The root is 48, plus the lowest lit class 3, plus the 6 from the parked position, which
    // makes 57. Stored again at the middle of its step, it is 45.5 / 85 * 6912, rounded to 3700.
    const int note = 48 + 3 + 6;
    EXPECT_EQ (m.parkedPosition, (int) std::lround ((note - 12 + 0.5) / 85.0 * 6912.0));
    EXPECT_EQ (p[7], 0.5f);
}

TEST (ResonatorLegacy, KeyModelsBecomeNoteSets)
{
    // Scale mode without following: the NINTH degree shape.
    {
        ResonatorKeyModel k;
        k.followNote = false;
        k.scaleMode = true;
        const auto m = ResonatorModel::fromKeyModel (k);
        EXPECT_EQ (m.source, 2);
        // In scale mode the offsets count degrees of the scale, and the key mask plays no part in
        // them.
        EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 2, 4, 6, 8 }));
        EXPECT_EQ (m.shape, 2);
        EXPECT_FALSE (m.filterOn);
    }
    // Following the played note: the first five lit classes, gains from attenuations.
    {
        ResonatorKeyModel k;
        // Mask 2741 lights classes 0, 2, 4, 5, 7, 9 and 11. A model holds five notes, so 9 and 11
        // are dropped.
        k.keyMask = 2741;
        k.keyAtten[2] = 6;
        k.keyAtten[7] = 60; // capped at 48
        const auto m = ResonatorModel::fromKeyModel (k);
        EXPECT_EQ (m.source, 1);
        EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 2, 4, 5, 7 }));
        // Attenuations are indexed by class but gains by note: class 2 is note 1 and class 7 is
        // note 4. The sign turns round, as an attenuation of 6 is a gain of -6.
        EXPECT_EQ (m.notes[1].gain, -6);
        EXPECT_EQ (m.notes[4].gain, -48);
        EXPECT_EQ (m.notes[4].side, 2);
    }
    // The lowest class becomes the root; the shape is matched again.
    {
        ResonatorKeyModel k;
        k.followNote = false;
        k.keyMask = (1u << 2) | (1u << 6) | (1u << 9) | (1u << 14); // bit 14 is outside 12 bits
        auto m = ResonatorModel::fromKeyModel (k);
        // Offsets are counted from class 2. If bit 14 were kept, there would be a fourth note at
        // offset 12.
        EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 4, 7 }));

        ResonatorKeyModel major;
        major.followNote = false;
        major.keyMask = (1u << 0) | (1u << 4) | (1u << 7) | (1u << 11);
        EXPECT_EQ (ResonatorModel::fromKeyModel (major).count, 4);

        auto p = allAt (0.0f);
        // Only the change to the array matters here: the root class 2 has to move into p[7], as
        // the model itself holds nothing but distances from the root.
        ResonatorLegacy::upgradeV4 (k, p);
        EXPECT_FLOAT_EQ (p[7], (48.0f + 2.0f - 12.0f + 0.5f) / 85.0f);
    }
    // No class lit: one note.
    {
        ResonatorKeyModel k;
        // A model is never left without notes, so an empty mask still gives one.
        k.keyMask = 0;
        const auto m = ResonatorModel::fromKeyModel (k);
        EXPECT_EQ (m.count, 1);
    }
}

TEST (ResonatorLegacy, ReadingAllocatesNothing)
{
    const juce::String texts[] = {
        "v3,4097,1,0,1,0,1,0,0,0,1,-1,1,1," + juce::String::repeatedString ("A", 48),
        "v4," + juce::String::repeatedString ("1,", 4000),
        juce::String::repeatedString (",", 4000),
    };
    // Every reader gets every text, so each one also meets forms of other versions and must turn
    // them down without allocating. A stack of at least 1 shows that a usable setup came back each
    // time.
    for (const auto& t : texts)
    {
        varn::test::AllocationScope scope;
        const auto a = ResonatorLegacy::readV1 (t);
        const auto b = ResonatorLegacy::readV2 (t);
        const auto c = ResonatorLegacy::readV3 (t);
        const auto d = ResonatorLegacy::readV4 (t);
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_TRUE (a.stack >= 1 && b.stack >= 1 && c.keys.stack >= 1 && d.stack >= 1);
    }
}
