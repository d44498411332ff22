// Knob layouts of the FX units: captions per mode, groups, places, rack units and the
// geometry of slots, captions and legends.
#include "ui/fx/strip/KnobLayout.h"

#include "engine/fx/FxMappings.h"

#include <gtest/gtest.h>

#include <string>

using namespace varn;
namespace fxt = palix::fxtype;

namespace
{
// Fills the ten lane values of a unit from the few a case cares about: { 5, 0.9f } puts 0.9 in
// lane 5 and leaves the other nine at zero. Indices reach operator[] without a bounds check, so
// they must lie in 0..9. If an index is listed twice, the later pair wins.
std::array<float, 10> valuesWith (std::initializer_list<std::pair<int, float>> set)
{
    std::array<float, 10> v {};
    for (auto [i, x] : set)
        v[(size_t) i] = x;
    return v;
}

// "CAPTION@row.column" per slot in layout order, then "|" and "LEGEND@row.column+count".
std::string describe (const KnobLayout& layout, const KnobLabelRow& labels)
{
    // Folding the layout into one string lets a single comparison cover knob order, places and
    // legends, and a failure prints both versions in full.
    std::string out;
    for (const auto& s : layout.slots)
    {
        out += out.empty() ? "" : " ";
        // A negative knob index marks the mix knob, which has no entry in the label row; cast to
        // size_t it would index far outside the array.
        out += (s.knob < 0 ? std::string ("MIX") : std::string (labels[(size_t) s.knob])) + "@"
               + std::to_string (s.row) + "." + std::to_string (s.column);
        if (s.span != 1)
            out += "x" + std::to_string (s.span);
    }
    out += " |";
    for (const auto& l : layout.legends)
        out += " " + l.text.toStdString() + "@" + std::to_string (l.row) + "." + std::to_string (l.column) + "+"
               + std::to_string (l.count);
    return out;
}

// One row of the layout table. The values and the sync state choose the captions, while the mode
// flag goes straight to buildKnobLayout. Nothing derives the flag from the values, so a variant
// case has to set both in agreement, as REVERB IR does with 0.9 in lane 5 and mode true.
struct LayoutCase
{
    const char* name;
    int type;
    std::array<float, 10> values;
    bool synced, mode;
    int rows;
    const char* expected;
};
} // namespace

// Every unit's resulting layout, written from the table of knob captions by column.
TEST (FxKnobLayout, EveryUnitMatchesItsLayoutTable)
{
    // All lanes at zero, which is different from passing no values at all: value-dependent
    // captions are still evaluated. The bare name is this array, while fxt::none is the unit type
    // of the last case.
    const std::array<float, 10> none {};
    const LayoutCase cases[] = {
        { "DELAY", fxt::delay, none, true, false, 1,
          "TIME@0.0 FEEDBACK@0.1 PREDELAY@0.2 HI-CUT@0.3 PING-PONG@0.4 MIX@0.5 | ECHO@0.0+3 TONE@0.3+1 STEREO@0.4+1 OUT@0.5+1" },
        { "REVERB", fxt::reverb, none, true, false, 2,
          "ALGO@0.0 SIZE@0.1 DECAY@0.2 PREDELAY@1.0 DAMP@1.1 AMOUNT@1.2 INTERVAL@1.3 WIDTH@1.4 MIX@1.5 | SPACE@0.0+3 SHAPE@1.0+2 SHIMMER@1.2+2 OUT@1.4+2" },
        { "REVERB IR", fxt::reverb, valuesWith ({ { 5, 0.9f } }), true, true, 2,
          "ALGO@0.0 IR@0.1 SIZE@0.2 DECAY@0.3 EARLY@1.0 PREDELAY@1.1 TONE@1.2 FEEDBACK@1.3 WIDTH@1.4 MIX@1.5 | SPACE@0.0+4 SHAPE@1.0+4 OUT@1.4+2" },
        { "CHORUS", fxt::chorus, none, true, false, 1,
          "RATE@0.0 DEPTH@0.1 OFFSET@0.2 FEEDBACK@0.3 WIDTH@0.4 MIX@0.5 | SWEEP@0.0+2 VOICE@0.2+2 OUT@0.4+2" },
        { "PHASER", fxt::phaser, none, true, false, 1,
          "RATE@0.0 DEPTH@0.1 CENTER@0.2 STAGES@0.3 FEEDBACK@0.4 MIX@0.5 | SWEEP@0.0+2 NOTCHES@0.2+3 OUT@0.5+1" },
        { "FLANGER", fxt::flanger, none, true, false, 1,
          "RATE@0.0 DEPTH@0.1 DELAY@0.2 MANUAL@0.3 FEEDBACK@0.4 MIX@0.5 | SWEEP@0.0+2 COMB@0.2+3 OUT@0.5+1" },
        { "DISTORTION", fxt::distortion, none, true, false, 1,
          "PRE-FILT@0.0 DRIVE@0.1 TYPE@0.2 POST-FILT@0.4 TONE@0.5 OUT@0.4 MIX@0.5 | SHAPER@0.0+3 FILTER@0.4+2 OUTPUT@0.4+2" },
        { "COMPRESSION", fxt::compression, none, true, false, 1,
          "THRESH@0.0 RATIO@0.1 KNEE@0.2 ATTACK@0.4 RELEASE@0.5 GAIN@0.4 MIX@0.5 | CURVE@0.0+3 TIME@0.4+2 OUTPUT@0.4+2" },
        { "DEGRADE", fxt::degrade, none, true, false, 1,
          "BITS@0.0 RATE@0.1 NOISE@0.2 AM FREQ@0.3 AM DEPTH@0.4 MIX@0.5 | CRUSH@0.0+3 AM@0.3+2 OUT@0.5+1" },
        { "DEGRADE TAPE", fxt::degrade, valuesWith ({ { 9, 1.0f } }), true, true, 1,
          "WOW@0.0 FLUTTER@0.1 SATURATION@0.2 HISS@0.3 AGE@0.4 DROPOUTS@0.5 MIX@0.6 | WOBBLE@0.0+2 WEAR@0.2+3 FAULT@0.5+1 OUT@0.6+1" },
        { "FILTER", fxt::filter, none, true, false, 1,
          "TYPE@0.0 MODE@0.1 CUTOFF@0.2 RESONANCE@0.3 DRIVE@0.4 MIX@0.5 | MODEL@0.0+2 TONE@0.2+3 OUT@0.5+1" }, // filter type 0 has special options
        { "EQ", fxt::eq, none, true, false, 2,
          "FREQ@1.0 GAIN@1.1 Q@1.2 SPECTRUM@1.3x2 OUT@1.5 MIX@1.6 | BAND@1.0+3 SPECTRUM@1.3+2 OUT@1.5+2" },
        { "FREQSHIFT", fxt::freqshift, none, true, false, 1,
          "SHIFT@0.0 FINE@0.1 FEEDBACK@0.2 STEREO@0.3 MIX@0.5 | SHIFT@0.0+2 MOTION@0.2+1 SPREAD@0.3+1 OUT@0.5+1" },
        { "UTILITY", fxt::utility, none, true, false, 2,
          "GAIN@0.0 PAN@0.1 WIDTH@0.2 BASS MONO@0.3 TILT@0.4 MIX@0.5 PHASE L@1.0 PHASE R@1.1 SWAP L/R@1.2 MONO@1.3 DC BLOCK@1.4 | LEVEL@0.0+2 STEREO@0.2+3 OUT@0.5+1 SWITCHES@1.0+5" },
        { "GATER", fxt::gater, none, true, false, 1,
          "RATE@0.0 SHAPE@0.1 TILT@0.2 DEPTH@0.3 PHASE@0.4 MIX@0.5 | LFO@0.0+3 AMOUNT@0.3+2 OUT@0.5+1" },
        { "GATER STEPS", fxt::gater, valuesWith ({ { 9, 1.0f } }), true, true, 1,
          "STEP@0.0 SWING@0.1 SMOOTH@0.2 DEPTH@0.3 OFFSET@0.4 MIX@0.5 | TIMING@0.0+2 SHAPE@0.2+2 STEREO@0.4+1 OUT@0.5+1" },
        { "TRANSIENT", fxt::transient, none, true, false, 1,
          "ATTACK@0.0 SUSTAIN@0.1 SPEED@0.2 OUT@0.4 MIX@0.5 | SHAPE@0.0+3 OUTPUT@0.4+2" },
        { "GATE", fxt::gate, none, true, false, 1,
          "THRESH@0.0 ATTACK@0.1 HOLD@0.2 RELEASE@0.3 MIX@0.5 | DETECT@0.0+1 ENVELOPE@0.1+3 OUT@0.5+1" },
        { "PITCH", fxt::pitch, none, true, false, 1,
          "SEMITONES@0.0 FINE@0.1 WINDOW@0.2 FEEDBACK@0.3 MIX@0.5 | SHIFT@0.0+2 GRAIN@0.2+2 OUT@0.5+1" },
        { "EXCITER", fxt::exciter, none, true, false, 1,
          "MODE@0.0 FREQ@0.1 TONE@0.2 DRIVE@0.3 AMOUNT@0.4 MIX@0.5 | BAND@0.0+3 EXCITE@0.3+2 OUT@0.5+1" },
        { "MULTIBAND", fxt::multiband, none, true, false, 1,
          "DEPTH@0.0 UPWARD@0.1 TIME@0.2 LOW@0.3 MID@0.4 HIGH@0.5 MIX@0.5 | SQUASH@0.0+3 BANDS@0.3+3" },
        { "STUTTER", fxt::stutter, none, true, false, 2,
          "RATE@0.0 OFFSET@0.1 LENGTH@0.2 CHANCE@0.3 REPEAT@1.0 GATE@1.1 DECAY@1.2 PITCH@1.3 REVERSE@1.4 MIX@1.6 | GRID@0.0+3 ODDS@0.3+1 SLICE@1.0+5 OUT@1.6+1" },
        { "STUTTER FREE", fxt::stutter, none, false, false, 2,
          "REFRESH@0.0 OFFSET@0.1 LENGTH@0.2 CHANCE@0.3 REPEAT@1.0 GATE@1.1 DECAY@1.2 PITCH@1.3 REVERSE@1.4 MIX@1.6 | LOOP@0.0+3 ODDS@0.3+1 SLICE@1.0+5 OUT@1.6+1" },
        { "DYNAMICS", fxt::dynamics, none, true, false, 3,
          "THRESHOLD@1.0 RATIO@1.1 KNEE@1.2 GATE@1.3 MIX@1.5 ATTACK@2.0 RELEASE@2.1 HOLD@2.2 | COMPRESSOR@1.0+3 GATE@1.3+1 OUT@1.5+1 TIME@2.0+3" },
        { "RESONATOR", fxt::resonator, none, true, false, 3,
          "FILTER@2.7 DECAY@2.6 COLOUR@2.7 WIDTH@2.5 LEVEL@2.6 MIX@2.7 | FILTER@2.7+1 BODY@2.6+2 OUT@2.5+3 RESONATORS@2.0+2" },
        { "RESONATOR COMB", fxt::resonator, valuesWith ({ { 9, 1.0f } }), true, true, 3,
          "FEEDBACK@2.0 DAMP@2.1 FREQ@2.2 DRIVE@2.3 WIDTH@2.4 MIX@2.5 | RING@2.0+2 COMB@2.2+2 OUT@2.4+2" },
        { "NONE", fxt::none, none, true, false, 1, "MIX@0.0 |" },
    };
    for (const auto& c : cases)
    {
        // Adds the case name to a failure message; the loop's expectations are non-fatal, so the
        // remaining units are still checked.
        SCOPED_TRACE (c.name);
        // The same label row has to serve both calls: the builder places knobs by these captions,
        // and describe turns the knob indices back into them.
        const auto labels = fxKnobLabelRow (c.type, c.values.data(), c.synced);
        const auto layout = buildKnobLayout (c.type, labels, c.mode);
        EXPECT_EQ (describe (layout, labels), c.expected);
        // The row count is the highest row in use plus one, with empty rows above it included. EQ
        // sits entirely on row 1 and has 2 rows; DYNAMICS uses rows 1 and 2 and has 3.
        EXPECT_EQ (layout.rows, c.rows);
    }
}

TEST (FxKnobLayout, LabelRowVariantsAndTheirLimits)
{
    // Without values no value-dependent variant is taken; STUTTER needs only the sync state.
    EXPECT_STREQ (fxKnobLabelRow (fxt::reverb, nullptr, true)[0], "SIZE");
    // Knob 7 is the one whose caption follows the sync state, and it does so without any values
    // being passed.
    EXPECT_STREQ (fxKnobLabelRow (fxt::stutter, nullptr, false)[7], "REFRESH");
    EXPECT_STREQ (fxKnobLabelRow (fxt::stutter, nullptr, true)[7], "RATE");
    // PITCH in FREQ mode only above one half.
    EXPECT_STREQ (fxKnobLabelRow (fxt::pitch, valuesWith ({ { 4, 0.5f } }).data(), true)[0], "SEMITONES");
    // Together with the 0.5 case above, this pins the comparison as strictly greater: exactly one
    // half keeps SEMITONES, 0.51 gives SHIFT.
    EXPECT_STREQ (fxKnobLabelRow (fxt::pitch, valuesWith ({ { 4, 0.51f } }).data(), true)[0], "SHIFT");
    // RESONATOR's COMB mode from a NaN stays off.
    EXPECT_STREQ (fxKnobLabelRow (fxt::resonator, valuesWith ({ { 9, std::nanf ("") } }).data(), true)[0], "DECAY");
    // Out-of-range types.
    EXPECT_STREQ (fxKnobLabelRow (-3, nullptr, true)[0], "");
    // The two lookups answer differently for type 40: the label row still holds a caption, while
    // the row specs come back empty, so callers can't take a filled label row as proof of a known
    // type.
    EXPECT_STREQ (fxKnobLabelRow (40, nullptr, true)[0], "DECAY");
    EXPECT_TRUE (fxKnobRowSpecs (40, false).empty());

    // FILTER: a type with special options labels knob 4 "MODE", and the places stay the same.
    bool sawMode = false;
    // Splits 0..1 into 18 equal bands and probes each at its midpoint, from 0.5 / 18 = 0.028 to
    // 17.5 / 18 = 0.972, so rounding at a band edge can't pick the neighbour. The search ends at
    // the first match.
    for (int step = 0; step < 18 && ! sawMode; ++step)
    {
        const auto v = valuesWith ({ { 0, ((float) step + 0.5f) / 18.0f } });
        const auto labels = fxKnobLabelRow (fxt::filter, v.data(), true);
        // Wrapping in std::string compares the text; a plain == on C strings would compare
        // addresses.
        if (std::string (labels[4]) == "MODE")
        {
            sawMode = true;
            const auto a = buildKnobLayout (fxt::filter, labels, false);
            const auto b = buildKnobLayout (fxt::filter, fxKnobLabelRow (fxt::filter, nullptr, true), false);
            // Fatal on purpose: the loop below indexes b with a's size and would read past the end
            // if b were shorter.
            ASSERT_EQ (a.slots.size(), b.slots.size());
            for (size_t i = 0; i < a.slots.size(); ++i)
                EXPECT_EQ (a.slots[i].column, b.slots[i].column);
        }
    }
    // Without this check the test would pass unnoticed if no band produced the caption, because
    // the column comparison would not have run.
    EXPECT_TRUE (sawMode);
}

TEST (FxKnobLayout, ShortCaptions)
{
    // FEEDBACK, SEMITONES and CEILING have abbreviations of their own; a plain cut to six letters
    // would give FEEDBA, SEMITO and CEILIN. SATURATION shows that cut, and MIX is short enough to
    // pass unchanged.
    EXPECT_EQ (shortParamLabel ("FEEDBACK"), "FDBK");
    EXPECT_EQ (shortParamLabel ("SEMITONES"), "SEMI");
    EXPECT_EQ (shortParamLabel ("CEILING"), "CEIL");
    EXPECT_EQ (shortParamLabel ("SATURATION"), "SATURA");
    EXPECT_EQ (shortParamLabel ("MIX"), "MIX");
}

TEST (FxKnobLayout, AGroupWithoutAnyMatchAddsNothing)
{
    // DELAY's captions on an empty label row: only the mix knob and its legend remain.
    KnobLabelRow empty {};
    // The captions become real empty strings, so code that reads them as C strings has something
    // to read.
    empty.fill ("");
    const auto layout = buildKnobLayout (fxt::delay, empty, false);
    EXPECT_EQ (describe (layout, empty), "MIX@0.5 | OUT@0.5+1");
    EXPECT_EQ (layout.rows, 1);
    // DYNAMICS without captions: the row of the TIME group is never raised.
    EXPECT_EQ (buildKnobLayout (fxt::dynamics, empty, false).rows, 2);
}

TEST (FxKnobLayout, SlotAndLegendGeometry)
{
    // The usable width is the strip width less 86: 367 - 86 = 281.
    constexpr int w = 367; // a three-column strip; usable width 281
    const auto labels = fxKnobLabelRow (fxt::delay, nullptr, true);
    const auto delay = buildKnobLayout (fxt::delay, labels, false);
    const auto& hiCut = delay.slots[3];
    // x = 3 * 281 / 6 + 29 = 169.5, width 46.83
    EXPECT_EQ (slotCaptionRect (w, fxt::delay, hiCut), juce::Rectangle<int> (170, 85, 46, 10));
    // The 34 px square is centred in the caption's width: 170 + (46 - 34) / 2 = 176.
    EXPECT_EQ (slotKnobBounds (w, fxt::delay, hiCut), juce::Rectangle<int> (176, 93, 34, 34));
    // Three columns of 281 / 6 end at 29 + 140.5 = 169.5, which rounds to 170 and leaves a width
    // of 141. That is exactly where HI-CUT's caption starts.
    EXPECT_EQ (legendRect (w, fxt::delay, delay.legends[0]), juce::Rectangle<int> (29, 71, 141, 9));

    // Row kind 1: only the last knob stretches, to the visual's end.
    const auto dist = buildKnobLayout (fxt::distortion, fxKnobLabelRow (fxt::distortion, nullptr, true), false);
    EXPECT_FALSE (dist.slots[0].stretch);
    EXPECT_FALSE (dist.slots[1].stretch);
    ASSERT_TRUE (dist.slots[2].stretch);
    const int extent = fxDisplayExtent (w, fxt::distortion); // floor(281/6*4 + 29.5) - 18 = 198
    EXPECT_EQ (extent, 198);
    // The start is 2 * 281 / 6 + 29 = 122.67, rounded to 123, and the knob then runs to the
    // extent: 198 - 123 = 75.
    const auto span = knobSlotSpan (w, fxt::distortion, dist.slots[2]);
    EXPECT_FLOAT_EQ (span.x, 123.0f);
    EXPECT_FLOAT_EQ (span.width, 75.0f);
    // This legend ends with the stretched knob at 198, not at a column edge: 198 - 29 = 169.
    EXPECT_EQ (legendRect (w, fxt::distortion, dist.legends[0]), juce::Rectangle<int> (29, 71, 169, 9));
    // ... with at least min(trunc(U / 6) - 1, 50) px on a narrow strip.
    const auto narrow = knobSlotSpan (150, fxt::distortion, dist.slots[2]);
    // Here U is 150 - 86 = 64, so trunc(10.67) - 1 = 9, which is below the cap of 50.
    EXPECT_FLOAT_EQ (narrow.width, 9.0f);

    // The plain grid and row kind 6 on a strip with no usable width.
    const auto mb = buildKnobLayout (fxt::multiband, fxKnobLabelRow (fxt::multiband, nullptr, true), false);
    const auto* mbMix = mb.slotOf (-1);
    // Fatal, because the pointer is dereferenced right below.
    ASSERT_NE (mbMix, nullptr);
    // With 86 - 86 = 0 px to share, column offsets vanish and the left origin remains: 32 for
    // MULTIBAND, 29 for the plain grid.
    EXPECT_FLOAT_EQ (knobSlotSpan (86, fxt::multiband, *mbMix).x, 32.0f);
    EXPECT_FLOAT_EQ (knobSlotSpan (86, fxt::multiband, *mbMix).width, 0.0f);
    EXPECT_FLOAT_EQ (knobSlotSpan (86, fxt::delay, hiCut).x, 29.0f);
    EXPECT_EQ (fxRowGeometry (6, 0).knobY, 40);
    EXPECT_EQ (fxRowGeometry (0, 2).legendY, 175);

    // RESONATOR by its design fractions.
    const auto res = buildKnobLayout (fxt::resonator, fxKnobLabelRow (fxt::resonator, nullptr, true), false);
    const auto* filterKnob = res.slotOf (2);
    ASSERT_NE (filterKnob, nullptr);
    // The fractions count from 58 on a design 628 wide, giving about 0.054 to 0.137. The knob
    // therefore sits near the left although its column number is 7; the fractions place it, not
    // the column.
    EXPECT_NEAR (filterKnob->from, (92.0f - 58.0f) / 628.0f, 1e-6f);
    EXPECT_NEAR (filterKnob->to, (144.0f - 58.0f) / 628.0f, 1e-6f);
    EXPECT_EQ (res.legends.back().text, "RESONATORS");
    // The steps are uneven, 48 px for the second unit and 52 for the third, so a height can't be
    // had by multiplying.
    EXPECT_EQ (fxStripHeightForUnits (1), 136);
    EXPECT_EQ (fxStripHeightForUnits (2), 184);
    EXPECT_EQ (fxStripHeightForUnits (3), 236);
}
