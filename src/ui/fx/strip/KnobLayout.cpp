/*
 * Turns a unit type and its mode into knob captions, then grid places, then pixel rectangles
 * inside a strip. fxKnobLabelRow picks the ten captions, buildKnobLayout looks up the names from
 * fxKnobRowSpecs among them, and the rectangle functions scale the resulting slots and legends to
 * a strip width. Knobs are tied to their places by caption text alone, so a name changed in one
 * table but not the other drops its knob from the layout. Labels and mode flag must describe the
 * same state of the unit. Nothing here keeps changing state, so results depend on the arguments.
 */
#include "ui/fx/strip/KnobLayout.h"

#include "engine/fx/FxMappings.h"
#include "engine/voice/MultimodeFilter.h"
#include "params/FxCaptionRows.h"
#include "params/FxParamDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varn
{
namespace
{
namespace fxt = palix::fxtype;

namespace cap = palix::fxcaptions;

// Takes an array of exactly ten entries; another length does not compile. The pointers are copied,
// not the text, so the source strings must outlive the row.
constexpr KnobLabelRow rowOf (const char* const (&entries)[10]) noexcept
{
    KnobLabelRow row {};
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = entries[i];
    return row;
}

// One row for each type from 0 to 25, built at compile time. fxKnobLabelRow clamps to the same
// range, so its limit must move with this size.
constexpr auto standardRows = []
{
    std::array<KnobLabelRow, 26> rows {};
    for (size_t t = 0; t < rows.size(); ++t)
        rows[t] = rowOf (cap::mainRows[t]);
    return rows;
}();
constexpr KnobLabelRow reverbIrRow = rowOf (cap::reverbIrRow);
constexpr KnobLabelRow degradeTapeRow = rowOf (cap::degradeTapeRow);
constexpr KnobLabelRow filterSpecialRow = rowOf (cap::filterModeRow);
constexpr KnobLabelRow gaterStepsRow = rowOf (cap::gaterStepsRow);
constexpr KnobLabelRow pitchFreqRow = rowOf (cap::pitchShiftRow);
constexpr KnobLabelRow stutterFreeRow = rowOf (cap::stutterFreeRow);
constexpr KnobLabelRow resonatorCombRow = rowOf (cap::resonatorFreeRow);

// Compares the text, not the pointers, with case counting. Neither argument may be null.
bool same (const char* a, const char* b) noexcept { return std::strcmp (a, b) == 0; }

// Halves round upwards, also below zero: 2.5 gives 3 and -0.5 gives 0.
int nearest (float v) noexcept { return (int) std::floor (v + 0.5f); }
} // namespace

// Returns the captions for the unit's present mode, read from its ten 0..1 values. Types outside 0
// to 25 use the nearest end row.
KnobLabelRow fxKnobLabelRow (int type, const float* v, bool synced)
{
    if (type < 0)
        return standardRows[0];
    if (type > 25)
        return standardRows[25];

    // Decided by the sync flag alone and ahead of the null test, so it works without values. The
    // other types ignore the flag.
    if (type == fxt::stutter)
        return synced ? standardRows[(size_t) type] : stutterFreeRow;

    // Callers without values, such as applySwitch, get the main row.
    if (v != nullptr)
    {
        switch (type)
        {
            case fxt::reverb:
                if (palix::isReverbIrMode (v[5])) return reverbIrRow;
                break;
            case fxt::degrade:
                if (palix::decodeSwitch (v[9])) return degradeTapeRow;
                break;
            case fxt::filter:
                if (! palix::filterSpecialChoices (palix::decodeFilterType (v[0])).isEmpty()) return filterSpecialRow;
                break;
            case fxt::gater:
                if (v[9] >= 0.5f) return gaterStepsRow;
                break;
            case fxt::pitch:
                // Exactly 0.5 still counts as the main mode here, unlike the gater above, where
                // 0.5 already switches.
                if (v[4] > 0.5f) return pitchFreqRow;
                break;
            case fxt::resonator:
                if (palix::decodeOnOff (v[9]) == 1) return resonatorCombRow;
                break;
            default: break;
        }
    }
    return standardRows[(size_t) type];
}

juce::String shortParamLabel (const juce::String& caption)
{
    static const std::array<std::pair<const char*, const char*>, 17> table { {
        { "REFRESH", "REFRSH" }, { "FEEDBACK", "FDBK" }, { "PING-PONG", "P-PONG" }, { "PREDELAY", "PREDLY" },
        { "RESONANCE", "RES" }, { "KEYTRACK", "KEYTRK" }, { "PRE-FILT", "PRE-F" }, { "POST-FILT", "POST-F" },
        { "AM DEPTH", "AM DPT" }, { "AM FREQ", "AM FRQ" }, { "RELEASE", "REL" }, { "SUSTAIN", "SUSTN" },
        { "LO-MID HZ", "LM HZ" }, { "HI-MID HZ", "HM HZ" }, { "BASS MONO", "B-MONO" }, { "SEMITONES", "SEMI" },
        { "CEILING", "CEIL" },
    } };
    // The whole caption has to match an entry; parts of a longer caption are not replaced.
    for (const auto& [longForm, shortForm] : table)
        if (caption == longForm)
            return shortForm;
    // Other captions are cut to six characters: THRESHOLD becomes THRESH, and MIX stays as it is.
    return caption.substring (0, 6);
}

// Each spec gives the row, the legend, the captions from left to right and the row kind that
// fxRowGeometry turns into heights. The mode flag matters for reverb, degrade, gater and
// resonator. A type not listed returns nothing, which makes buildKnobLayout use its plain grid.
std::vector<KnobRowSpec> fxKnobRowSpecs (int type, bool mode)
{
    using S = KnobRowSpec;
    switch (type)
    {
        case fxt::delay:
            return { S { 0, "ECHO", { "TIME", "FEEDBACK", "PREDELAY" }, 0 }, S { 0, "TONE", { "HI-CUT" }, 0 },
                     S { 0, "STEREO", { "PING-PONG" }, 0 }, S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::reverb:
            if (mode)
                return { S { 0, "SPACE", { "ALGO", "IR", "SIZE", "DECAY" }, 0 },
                         S { 1, "SHAPE", { "EARLY", "PREDELAY", "TONE", "FEEDBACK" }, 0 },
                         S { 1, "OUT", { "WIDTH", "MIX" }, 0 } };
            return { S { 0, "SPACE", { "ALGO", "SIZE", "DECAY" }, 0 }, S { 1, "SHAPE", { "PREDELAY", "DAMP" }, 0 },
                     S { 1, "SHIMMER", { "AMOUNT", "INTERVAL" }, 0 }, S { 1, "OUT", { "WIDTH", "MIX" }, 0 } };
        case fxt::chorus:
            return { S { 0, "SWEEP", { "RATE", "DEPTH" }, 0 }, S { 0, "VOICE", { "OFFSET", "FEEDBACK" }, 0 },
                     S { 0, "OUT", { "WIDTH", "MIX" }, 0 } };
        case fxt::phaser:
            return { S { 0, "SWEEP", { "RATE", "DEPTH" }, 0 }, S { 0, "NOTCHES", { "CENTER", "STAGES", "FEEDBACK" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::flanger:
            return { S { 0, "SWEEP", { "RATE", "DEPTH" }, 0 }, S { 0, "COMB", { "DELAY", "MANUAL", "FEEDBACK" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::distortion:
            return { S { 0, "SHAPER", { "PRE-FILT", "DRIVE", "TYPE" }, 1 }, S { 0, "FILTER", { "POST-FILT", "TONE" }, 2 },
                     S { 0, "OUTPUT", { "OUT", "MIX" }, 3 } };
        case fxt::compression:
            return { S { 0, "CURVE", { "THRESH", "RATIO", "KNEE" }, 0 }, S { 0, "TIME", { "ATTACK", "RELEASE" }, 4 },
                     S { 0, "OUTPUT", { "GAIN", "MIX" }, 5 } };
        case fxt::degrade:
            if (mode)
                return { S { 0, "WOBBLE", { "WOW", "FLUTTER" }, 0 }, S { 0, "WEAR", { "SATURATION", "HISS", "AGE" }, 0 },
                         S { 0, "FAULT", { "DROPOUTS" }, 0 }, S { 0, "OUT", { "MIX" }, 0 } };
            return { S { 0, "CRUSH", { "BITS", "RATE", "NOISE" }, 0 }, S { 0, "AM", { "AM FREQ", "AM DEPTH" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::filter:
            return { S { 0, "MODEL", { "TYPE", "SLOPE", "MODE" }, 0 }, S { 0, "TONE", { "CUTOFF", "RESONANCE", "DRIVE" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::eq:
            return { S { 1, "BAND", { "FREQ", "GAIN", "Q" }, 0 }, S { 1, "SPECTRUM", { "SPECTRUM" }, 0 },
                     S { 1, "OUT", { "OUT", "MIX" }, 0 } };
        case fxt::freqshift:
            return { S { 0, "SHIFT", { "SHIFT", "FINE" }, 0 }, S { 0, "MOTION", { "FEEDBACK" }, 0 },
                     S { 0, "SPREAD", { "STEREO" }, 0 }, S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::utility:
            return { S { 0, "LEVEL", { "GAIN", "PAN" }, 0 }, S { 0, "STEREO", { "WIDTH", "BASS MONO", "TILT" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 },
                     S { 1, "SWITCHES", { "PHASE L", "PHASE R", "SWAP L/R", "MONO", "DC BLOCK" }, 0 } };
        case fxt::gater:
            if (mode)
                return { S { 0, "TIMING", { "STEP", "SWING" }, 0 }, S { 0, "SHAPE", { "SMOOTH", "DEPTH" }, 0 },
                         S { 0, "STEREO", { "OFFSET" }, 0 }, S { 0, "OUT", { "MIX" }, 0 } };
            return { S { 0, "LFO", { "RATE", "SHAPE", "TILT" }, 0 }, S { 0, "AMOUNT", { "DEPTH", "PHASE" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::transient:
            return { S { 0, "SHAPE", { "ATTACK", "SUSTAIN", "SPEED" }, 0 }, S { 0, "OUTPUT", { "OUT", "MIX" }, 0 } };
        case fxt::gate:
            return { S { 0, "DETECT", { "THRESH" }, 0 }, S { 0, "ENVELOPE", { "ATTACK", "HOLD", "RELEASE" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::pitch:
            return { S { 0, "SHIFT", { "SEMITONES", "FINE" }, 0 }, S { 0, "GRAIN", { "WINDOW", "FEEDBACK" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::exciter:
            return { S { 0, "BAND", { "MODE", "FREQ", "TONE" }, 0 }, S { 0, "EXCITE", { "DRIVE", "AMOUNT" }, 0 },
                     S { 0, "OUT", { "MIX" }, 0 } };
        case fxt::multiband:
            // The empty legend places the knob without a heading.
            return { S { 0, "SQUASH", { "DEPTH", "UPWARD", "TIME" }, 0 }, S { 0, "BANDS", { "LOW", "MID", "HIGH" }, 0 },
                     S { 0, "", { "MIX" }, 6 } };
        case fxt::stutter:
            // One list serves both caption rows of this unit; a name that the current row lacks is
            // passed over by buildKnobLayout.
            return { S { 0, "GRID", { "RATE", "REFRESH", "OFFSET", "LENGTH" }, 0 }, S { 0, "ODDS", { "CHANCE" }, 0 },
                     S { 1, "SLICE", { "REPEAT", "GATE", "DECAY", "PITCH", "REVERSE" }, 0 }, S { 1, "OUT", { "MIX" }, 0 } };
        case fxt::dynamics:
            return { S { 1, "COMPRESSOR", { "THRESHOLD", "RATIO", "KNEE" }, 0 }, S { 1, "GATE", { "GATE" }, 0 },
                     S { 1, "OUT", { "MIX" }, 0 }, S { 2, "TIME", { "ATTACK", "RELEASE", "HOLD" }, 0 } };
        case fxt::resonator:
            if (mode)
                return { S { 2, "RING", { "FEEDBACK", "DAMP" }, 0 }, S { 2, "COMB", { "FREQ", "DRIVE" }, 0 },
                         S { 2, "OUT", { "WIDTH", "MIX" }, 0 } };
            return { S { 2, "FILTER", { "FILTER" }, 7 }, S { 2, "BODY", { "DECAY", "COLOUR" }, 8 },
                     S { 2, "OUT", { "WIDTH", "LEVEL", "MIX" }, 8 } };
        default: return {};
    }
}

// Builds slots and legends in grid units, with knob -1 standing for MIX. No pixel widths enter
// here, so a layout can be reused while the strip is resized.
KnobLayout buildKnobLayout (int type, const KnobLabelRow& labels, bool mode)
{
    KnobLayout layout;
    const auto specs = type > 0 ? fxKnobRowSpecs (type, mode) : std::vector<KnobRowSpec> {};

    if (specs.empty())
    {
        // The plain grid: every captioned knob, then MIX, six to a row.
        int place = 0;
        auto put = [&layout, &place] (int knob)
        {
            KnobSlot s;
            s.knob = knob;
            // The eighth knob has place 7 and lands in row 1, column 1.
            s.row = place / 6;
            s.column = place % 6;
            layout.slots.push_back (s);
            ++place;
        };
        for (int i = 0; i < 10; ++i)
            if (labels[(size_t) i][0] != '\0')
                put (i);
        put (-1);
        // Rounds up to whole rows: 7 knobs give (7 + 5) / 6 = 2.
        layout.rows = (place + 5) / 6;
        return layout;
    }

    // Six columns unless the unit needs more. Degrade in its tape mode, for example, has seven
    // knobs in one row counting MIX.
    int columns = 6;
    if ((type == fxt::degrade && mode) || type == fxt::eq || type == fxt::stutter)
        columns = 7;
    else if (type == fxt::resonator)
        columns = mode ? 6 : 8;

    // The next unused column of each of the three rows, which lets groups line up one after
    // another.
    std::array<int, 3> nextFree {};
    for (const auto& spec : specs)
    {
        std::vector<int> knobs;
        bool holdsMix = false;
        for (const char* caption : spec.captions)
        {
            // MIX is not among the ten labels, so it is recognised by name and given -1.
            if (same (caption, "MIX"))
            {
                knobs.push_back (-1);
                holdsMix = true;
                continue;
            }
            for (int j = 0; j < 10; ++j)
                if (same (labels[(size_t) j], caption))
                {
                    knobs.push_back (j);
                    break;
                }
        }
        // A group whose captions are all absent takes up no columns and gets no legend.
        if (knobs.empty())
            continue;

        const int n = (int) knobs.size();
        const int row = juce::jlimit (0, 2, spec.row);
        // Groups with MIX and those of kind 2 or more are set against the right edge; the rest
        // follow on from the left. For delay, ECHO takes columns 0 to 2, TONE 3, STEREO 4 and MIX
        // 6 - 1 = 5.
        const int start = (holdsMix || spec.rowKind >= 2) ? columns - n : nextFree[(size_t) row];
        for (int k = 0; k < n; ++k)
        {
            KnobSlot s;
            s.knob = knobs[(size_t) k];
            s.row = row;
            s.column = start + k;
            s.rowKind = spec.rowKind;
            // In a row of kind 1 the last knob's cell is widened to the end of the display by
            // knobSlotSpan.
            s.stretch = spec.rowKind == 1 && k == n - 1;
            s.columns = columns;
            layout.slots.push_back (s);
        }
        if (spec.legend[0] != '\0')
        {
            LegendItem item;
            item.text = spec.legend;
            // The heading follows the captions actually passed in, not the mode flag.
            if (type == fxt::stutter && item.text == "GRID" && same (labels[7], "REFRESH"))
                item.text = "LOOP";
            item.row = row;
            item.column = start;
            item.count = n;
            item.rowKind = spec.rowKind;
            item.columns = columns;
            layout.legends.push_back (item);
        }
        // Kinds from 2 up sit at heights of their own, so they do not use up columns. The
        // distortion's FILTER and OUTPUT groups both take columns 4 and 5, one above the other.
        if (spec.rowKind <= 1)
            nextFree[(size_t) row] = start + n;
        layout.rows = std::max (layout.rows, row + 1);
    }

    // The three band knobs fill columns 0 to 2 and OUT with MIX takes 5 and 6 of seven, which
    // leaves column 4 free. The spectrum switch in column 3 and its legend are widened over it.
    if (type == fxt::eq)
    {
        for (auto& s : layout.slots)
            if (s.knob == 4 && s.column == 3)
                s.span = 2;
        for (auto& l : layout.legends)
            if (l.text == "SPECTRUM" && l.column == 3)
                l.count = 2;
    }

    // This face is not an even grid, so its slots and legends get fractions of the width, which
    // override the columns in knobSlotSpan and legendRect.
    if (type == fxt::resonator && ! mode)
    {
        // Design positions on a 628 px usable width starting at 58.
        constexpr float origin = 58.0f, width = 628.0f;
        // Knob 0 is centred at 253 and 74 wide, so it runs from 216 to 290, giving fractions of
        // about 0.252 and 0.369.
        auto frac = [] (float designX) { return (designX - origin) / width; };
        for (auto& s : layout.slots)
        {
            // These starting values are the place of MIX, which has no case of its own below.
            float centre = 645.0f, w = 74.0f;
            switch (s.knob)
            {
                case 0: centre = 253.0f; break;
                case 1: centre = 401.0f; break;
                case 2: centre = 118.0f; w = 52.0f; break;
                case 3: centre = 497.0f; break;
                case 5: centre = 571.0f; break;
                default: break;
            }
            s.from = frac (centre - w / 2.0f);
            s.to = frac (centre + w / 2.0f);
        }
        for (auto& l : layout.legends)
        {
            // The range for OUT, the one legend not named below.
            float a = 460.0f, b = 682.0f;
            if (l.text == "FILTER") { a = 66.0f; b = 170.0f; }
            else if (l.text == "BODY") { a = 66.0f; b = 438.0f; }
            l.from = frac (a);
            l.to = frac (b);
        }
        // Added after the loop, which would otherwise replace its fractions with those of OUT. It
        // runs from 182 to 682 in design units, to the right of FILTER at the same height.
        LegendItem title;
        title.text = "RESONATORS";
        title.row = 2;
        title.column = 0;
        title.count = 2;
        title.rowKind = 7;
        title.columns = columns;
        title.from = 0.19745223f;
        title.to = 0.9936306f;
        layout.legends.push_back (title);
    }
    return layout;
}

// Gives the three heights of a row in pixels. Kinds 1 to 8 are fixed and ignore the row number;
// the default kind moves down by 52 per row, so row 1 gives 123, 137 and 149.
RowGeometry fxRowGeometry (int rowKind, int row)
{
    switch (rowKind)
    {
        case 1: return { 71, 81, 93 };
        case 2: return { 19, 33, 45 };
        case 3: return { 72, 80, 94 };
        case 4: return { 17, 31, 43 };
        case 5: return { 73, 87, 99 };
        case 6: return { 18, 28, 40 };
        case 7: return { 104, 135, 147 };
        case 8: return { 179, 189, 201 };
        default: return { 71 + 52 * row, 85 + 52 * row, 97 + 52 * row };
    }
}

// Returns the x at which the display ends. With a strip of 686 the usable width is 600, which
// gives 411 for distortion, 421 for compression, 528 for multiband and 629 otherwise.
int fxDisplayExtent (int stripWidth, int type)
{
    const float u = (float) (stripWidth - 86);
    switch (type)
    {
        case fxt::distortion: return (int) std::floor (u / 6.0f * 4.0f + 29.0f + 0.5f) - 18;
        case fxt::compression: return (int) std::floor (u / 6.0f * 4.0f + 29.0f + 0.5f) - 8;
        case fxt::multiband: return (int) std::floor (u / 6.0f * 5.0f + 29.0f + 0.5f) - 1;
        default: return stripWidth - 57;
    }
}

SlotSpan knobSlotSpan (int stripWidth, int type, const KnobSlot& slot)
{
    const float u = (float) (stripWidth - 86);
    // Columns here are sixths of the width whatever the slot says. For the distortion's column 2
    // in a strip of 686, x is 229 and the width 411 - 229 = 182. In narrow strips a minimum of at
    // most 50 applies.
    if (slot.stretch)
    {
        const float x = std::floor ((float) slot.column * u / 6.0f + 29.0f + 0.5f);
        const float least = (float) std::min ((int) std::trunc (u / 6.0f) - 1, 50);
        return { x, std::max ((float) fxDisplayExtent (stripWidth, type) - x, least) };
    }
    // A negative fraction means unset; both must be given to take effect.
    if (slot.from >= 0.0f && slot.to >= 0.0f)
        return { u * slot.from + 29.0f, (slot.to - slot.from) * u };
    // A column count below 1 is taken as 1, which avoids dividing by zero.
    const float columns = (float) std::max (1, slot.columns);
    return { (float) slot.column * u / columns + 29.0f + (slot.rowKind == 6 ? 3.0f : 0.0f),
             (float) slot.span * u / columns };
}

juce::Rectangle<int> slotCaptionRect (int stripWidth, int type, const KnobSlot& slot)
{
    const auto span = knobSlotSpan (stripWidth, type, slot);
    const int left = nearest (span.x);
    // The width comes from two rounded edges, not from rounding the width itself, so neighbouring
    // captions meet exactly. In a strip of 688 the first two are 100 and 101 px wide.
    return { left, fxRowGeometry (slot.rowKind, slot.row).captionY, nearest (span.x + span.width) - left, 10 };
}

juce::Rectangle<int> slotKnobBounds (int stripWidth, int type, const KnobSlot& slot)
{
    const auto span = knobSlotSpan (stripWidth, type, slot);
    // A 34 px square centred in the slot: with six columns in a strip of 686, the first one starts
    // at 29 + 50 - 17 = 62.
    return { nearest (span.width / 2.0f + span.x - 17.0f), fxRowGeometry (slot.rowKind, slot.row).knobY - 4, 34, 34 };
}

// Fractions come first, then kind 1, whose legend spans the whole display because its last knob is
// stretched; other legends cover the columns of their group.
juce::Rectangle<int> legendRect (int stripWidth, int type, const LegendItem& legend)
{
    const float u = (float) (stripWidth - 86);
    const float columns = (float) std::max (1, legend.columns);
    const bool fractions = legend.from >= 0.0f && legend.to >= 0.0f;
    int left, right;
    if (fractions)
    {
        left = nearest (u * legend.from + 29.0f);
        right = nearest (u * legend.to + 29.0f);
    }
    else if (legend.rowKind == 1)
    {
        left = 29;
        right = fxDisplayExtent (stripWidth, type);
    }
    else
    {
        left = nearest (u / columns * (float) legend.column + 29.0f);
        right = nearest (u / columns * (float) (legend.column + legend.count) + 29.0f);
    }
    return { left, fxRowGeometry (legend.rowKind, legend.row).legendY, right - left, 9 };
}

// Anything below 2, zero included, gets the smallest height, and anything above 3 the largest. The
// step from 184 to 236 is the 52 px row distance of fxRowGeometry.
int fxStripHeightForUnits (int units) noexcept
{
    return units >= 3 ? 236 : units == 2 ? 184 : 136;
}
} // namespace varn
