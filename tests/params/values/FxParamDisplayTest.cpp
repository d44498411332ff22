/*
 * Checks how a generic FX slot parameter, stored as 0 to 1, is captioned, shown as text and read
 * back from typed text. The type in the slot selects the meaning of each index, and a few other
 * values of the same slot, its sync switch and the tempo can change that meaning, so the tests
 * pass them along in an FxParamContext or a value array. Typed text is turned back by inverting
 * the mapping that produces the display, and a choice or step goes to the middle of its range.
 * Many expected values are therefore of the form (entry + 0.5) / count.
 */
#include "params/FxParamDisplay.h"

#include "params/FxValueUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;

namespace
{
// Decodes UTF-8 explicitly, because a juce::String made from a plain char pointer expects ASCII,
// and the degree sign, the middle dot and the arrow are not.
juce::String u8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// Fills in only what most cases need. The other fields, such as p0, p4, p5 and bpm, keep their
// defaults, and a test that depends on one sets it on the returned copy.
FxParamContext slot (int type, float p9 = 0.0f, bool synced = false)
{
    FxParamContext c;
    c.type = type;
    c.p9 = p9;
    c.synced = synced;
    return c;
}

struct Values
{
    // Index 9 starts at 0 because several types use it as a mode switch; at 0.5 it would already
    // select the second mode of types 8 and 16.
    float v[10] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
};

// Takes the values by copy, so a case can pass an empty brace pair and get the defaults above.
juce::String caption (int type, Values values, int index, bool synced = false)
{
    return fxParamCaption (type, values.v, synced, index);
}
} // namespace

TEST (FxParamCaption, MainRowsAndFallbacks)
{
    struct Case { int type; int index; const char* caption; };
    // An empty caption marks an index the type does not use. Types outside the list are limited to
    // its ends: 99 answers like 25 and -3 like 0. FILTER index 4 reads SLOPE here because the
    // default 0.5 for its type gives 0.5 * 18 = 9, an entry before Comb at 10.
    const Case cases[] = {
        { 1, 0, "TIME" },        { 1, 9, "PREDELAY" },     { 1, 5, "" },
        { 2, 5, "ALGO" },        { 4, 3, "STAGES" },       { 6, 2, "DIST TYPE" },
        { 6, 9, "PHASE" },       { 7, 1, "RATIO" },        { 8, 0, "BITS" },
        { 8, 9, "MODE" },        { 10, 0, "FILTER TYPE" }, { 10, 5, "" },
        { 10, 4, "SLOPE" },      { 11, 4, "SPECTRUM" },    { 13, 0, "SHIFT" },
        { 15, 9, "DC BLOCK" },   { 16, 6, "" },            { 16, 9, "MODE" },
        { 17, 9, "TRIGGER" },    { 24, 9, "TRIGGER" },     { 20, 4, "MODE" },
        { 20, 0, "SEMITONES" },  { 22, 8, "SOLO" },        { 23, 6, "TRIGGER" },
        { 23, 7, "REFRESH" },    { 25, 9, "TAB" },         { 25, 0, "DECAY" },
        { 0, 0, "" },            { -3, 0, "" },            { 99, 0, "DECAY" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (caption (c.type, {}, c.index), c.caption) << c.type << "/" << c.index;

    // Without values the caption is empty even for an index whose caption depends on no other
    // value.
    EXPECT_EQ (fxParamCaption (1, nullptr, false, 0), "");
    // Valid indices run from 0 to 9; the neighbours on both sides give an empty caption.
    EXPECT_EQ (caption (1, {}, 10), "");
    EXPECT_EQ (caption (1, {}, -1), "");
}

TEST (FxParamCaption, ModeRows)
{
    Values reverbIr;
    // The lowest value that selects IR: the list has five entries and 0.8 * 5 = 4 is the last one.
    reverbIr.v[5] = 0.8f;
    const char* irRow[] = { "IR", "SIZE", "DECAY", "EARLY", "WIDTH", "ALGO", "TONE", "PREDELAY", "FEEDBACK", "" };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (caption (2, reverbIr, i), irRow[i]) << i;

    Values reverbRoom;
    // Just below the IR threshold, 0.79 * 5 = 3.95 is still entry 3, so index 7 loses its caption
    // and index 6 becomes INTERVAL.
    reverbRoom.v[5] = 0.79f;
    EXPECT_EQ (caption (2, reverbRoom, 7), "");
    EXPECT_EQ (caption (2, reverbRoom, 6), "INTERVAL");

    Values tape;
    tape.v[9] = 0.5f;
    EXPECT_EQ (caption (8, tape, 8), "AGE");
    EXPECT_EQ (caption (8, tape, 0), "");
    // The switch that selects the mode must keep its caption in both modes, or there would be no
    // labelled way back.
    EXPECT_EQ (caption (8, tape, 9), "MODE");

    Values comb;
    // The middle of entry 10 of 18. Half a step away from both borders, float rounding cannot push
    // it into a neighbour.
    comb.v[0] = 10.5f / 18.0f; // "Comb"
    EXPECT_EQ (caption (10, comb, 4), "MODE");
    Values peak;
    peak.v[0] = 4.5f / 18.0f; // "Peak"
    EXPECT_EQ (caption (10, peak, 4), "SLOPE");

    Values steps;
    steps.v[9] = 0.5f;
    EXPECT_EQ (caption (16, steps, 0), "STEP");
    EXPECT_EQ (caption (16, steps, 6), "PING-PONG");
    EXPECT_EQ (caption (16, steps, 2), "");

    Values shift;
    // This switch needs more than 0.5: the default of exactly 0.5 still gives SEMITONES, as the
    // second check shows.
    shift.v[4] = 0.6f;
    EXPECT_EQ (caption (20, shift, 0), "SHIFT");
    EXPECT_EQ (caption (20, {}, 0), "SEMITONES");

    // The sync flag is not one of the ten values, so it is passed separately.
    EXPECT_EQ (caption (23, {}, 7, true), "RATE");
    EXPECT_EQ (caption (23, {}, 7, false), "REFRESH");

    Values free;
    free.v[9] = 0.75f;
    EXPECT_EQ (caption (25, free, 0), "FEEDBACK");
    EXPECT_EQ (caption (25, free, 2), "");
    EXPECT_EQ (caption (25, free, 9), "TAB");
}

TEST (FxParamDisplay, NumberUnitsOfEveryType)
{
    struct Case
    {
        // The text is what the display shows for value. It is independent of the typed pair that
        // follows, which mostly tests another point of the same curve.
        int type; float p9; int index; float value; const char* text;
        // The expected position shows the curve. PREDELAY of type 1 is quadratic: 62.5ms is a
        // quarter of 250ms and sits at 0.5. Attack-like times of type 7 index 2 are logarithmic:
        // from 0.1ms, 10ms is two decades up and sits at 2/3.
        const char* typed; double typedValue; // expected 0..1 value derived from the unit's curve
    };

    // Typed text may leave out the unit, use another one or shorten thousands: 800 is read as Hz,
    // 0.5s as 500ms and 2.4k as 2400. In the last row the position maps to MIDI note 12 + 108p, so
    // 0.5 is note 66, F#4, and a4 is note 69 at 57/108. Type 25 index 0 shows FREEZE from 0.97,
    // and typing the word gives 0.985, the middle of what is left up to 1.
    const Case cases[] = {
        { 1, 0, 0, 0.5f, "251ms", "250.875 ms", 0.5 },
        { 1, 0, 1, 1.0f, "95%", "50%", 0.5 },
        { 1, 0, 2, 0.0f, "800HZ", "800", 0.0 },
        { 1, 0, 9, 1.0f, "250ms", "62.5ms", 0.5 },
        { 2, 0, 4, 1.0f, "150ms", "75ms", 0.5 },
        { 2, 0, 0, 0.25f, "25%", "40", 0.4 },
        { 3, 0, 0, 1.0f, "8.00HZ", "1.0175", 0.5 },
        { 3, 0, 1, 0.5f, "3.0ms", "6ms", 1.0 },
        { 3, 0, 4, 0.0f, "2.0ms", "13.5ms", 0.5 },
        { 4, 0, 3, 0.5f, "6", "6", 0.625 },
        { 4, 0, 4, 0.0f, "120HZ", "2.4k", 1.0 },
        { 5, 0, 0, 0.0f, "0.02HZ", "5", 1.0 },
        { 5, 0, 3, 1.0f, "12ms", "6.15ms", 0.5 },
        { 6, 0, 0, 0.0f, "0.0dB", "0", 0.0 },
        { 6, 0, 1, 0.75f, "+50%", "-50%", 0.25 },
        { 6, 0, 3, 1.0f, "+6.0dB", "-6", 0.0 },
        { 6, 0, 4, 0.0f, "20HZ", "1k", 1.0 },
        { 6, 0, 5, 0.5f, "6.00KHZ", "18k", 1.0 },
        { 7, 0, 0, 0.5f, "-24.0dB", "-12", 0.75 },
        { 7, 0, 2, 0.0f, "0.1ms", "10ms", 2.0 / 3.0 },
        { 7, 0, 3, 1.0f, "1.00s", "100ms", 0.5 },
        { 7, 0, 4, 0.5f, "6.0dB", "3", 0.25 },
        { 7, 0, 5, 0.25f, "-6.0dB", "+6", 0.75 },
        { 8, 0, 0, 1.0f, "1.0bit", "16", 0.0 },
        { 8, 0, 2, 1.0f, "100.0HZ", "50.25", 0.5 },
        { 8, 1, 3, 1.0f, "6.0/S", "OFF", 0.0 },
        { 8, 1, 4, 0.0f, "-INFdB", "-48", 0.5 },
        { 8, 1, 5, 1.0f, "1.60%", "0.4", 0.5 },
        { 8, 1, 6, 1.0f, "0.40%", "0.1", 0.5 },
        { 8, 1, 8, 0.0f, "20.00KHZ", "2.4k", 1.0 },
        { 9, 0, 5, 1.0f, "150ms", "75", 0.5 },
        { 10, 0, 1, 0.5f, "632HZ", "20k", 1.0 },
        { 11, 0, 0, 0.0f, "20HZ", "20", 0.0 },
        { 11, 0, 1, 1.0f, "+15.0dB", "0", 0.5 },
        { 11, 0, 2, 0.5f, "1.0", "10", 1.0 },
        { 11, 0, 3, 0.0f, "-15.0dB", "-7.5", 0.25 },
        { 12, 0, 0, 0.0f, "20HZ", "5k", 1.0 },
        { 12, 0, 3, 0.5f, "90\xc2\xb0", "45", 0.25 },
        { 13, 0, 0, 0.75f, "+250HZ", "-250", 0.25 },
        { 13, 0, 1, 0.5f, "0.00HZ", "-20", 0.0 },
        { 14, 0, 0, 0.5f, "-12.0dB", "-6", 0.75 },
        { 14, 0, 1, 0.0f, "20ms", "800ms", 1.0 },
        { 14, 0, 2, 1.0f, "0.0dB", "-6", 0.5 },
        { 15, 0, 0, 0.5f, "100%", "200", 1.0 },
        { 15, 0, 1, 0.001f, "OFF", "250", 0.5 },
        { 15, 0, 2, 0.5f, "0%", "+100%", 1.0 },
        { 15, 0, 3, 0.0f, "-INFdB", "+24", 1.0 },
        { 15, 0, 4, 0.0f, "L100", "C", 0.5 },
        { 16, 0, 0, 1.0f, "20.0HZ", "0.1", 0.0 },
        { 16, 0, 3, 0.5f, "90\xc2\xb0", "180", 1.0 },
        { 16, 1, 0, 1.0f, "64.0HZ", "64", 1.0 },
        { 16, 1, 3, 1.0f, "+8", "-8", 1.0 / 64.0 }, // ties to even: -8 up to p = 1/32
        { 16, 1, 3, 0.5f, "0", "+1", 0.5625 },
        { 16, 1, 4, 0.75f, "+50%", "0", 0.5 },
        { 17, 0, 0, 1.0f, "+12.0dB", "-12", 0.0 },
        { 17, 0, 2, 0.5f, "0.0dB", "+6", 1.0 },
        { 17, 0, 8, 0.5f, "x1.00", "x4", 1.0 },
        { 18, 0, 0, 0.0f, "-70.0dB", "-38", 0.5 },
        { 18, 0, 2, 1.0f, "500ms", "250ms", 0.5 },
        { 18, 0, 3, 0.0f, "5.0ms", "1s", 1.0 },
        { 19, 0, 0, 1.0f, "+24.1dB", "0", 0.0 },
        { 19, 0, 2, 0.0f, "-100%", "0", 0.5 },
        { 20, 0, 1, 1.0f, "+100ct", "-50", 0.25 },
        { 20, 0, 2, 1.0f, "120ms", "25ms", 0.0 },
        { 21, 0, 1, 0.0f, "1.00KHZ", "10k", 1.0 },
        { 21, 0, 8, 0.5f, "0.0dB", "0", 0.5 },
        { 22, 0, 1, 0.0f, "x0.15", "x6", 1.0 },
        { 22, 0, 3, 1.0f, "+18.0dB", "-9", 0.25 },
        { 22, 0, 6, 0.5f, "120HZ", "720", 1.0 },
        { 22, 0, 7, 0.5f, "2.50KHZ", "500", 0.0 },
        { 23, 0, 0, 0.5f, "100ms", "2s", 1.0 },
        { 23, 0, 2, 0.0f, "5%", "100", 1.0 },
        { 23, 0, 3, 1.0f, "-12.0dB", "-6", 0.5 },
        { 23, 0, 7, 7.0f / 12.0f, "2.00s", "2s", 7.0 / 12.0 },
        { 24, 0, 0, 0.005f, "OFF", "OFF", 0.005 },
        { 24, 0, 0, 1.0f, "0.0dB", "-30", 0.505 },
        { 24, 0, 3, 0.0f, "0.0ms", "0.5s", 1.0 },
        { 24, 0, 5, 0.0f, "-24.0dB", "0", 0.5 },
        { 24, 0, 7, 0.5f, "-30.0dB", "-60", 0.0 },
        { 25, 0, 0, 0.97f, "FREEZE", "freeze", 0.985 },
        { 25, 0, 2, 0.5f, "632HZ", "20", 0.0 },
        { 25, 0, 4, 1.0f, "+50ct", "-50", 0.0 },
        { 25, 0, 5, 0.5f, "0.0dB", "+24", 1.0 },
        { 25, 0, 7, 0.42941177f, "C3", "C3", 0.42941177 },
        { 25, 1, 0, 1.0f, "+99%", "0", 0.5 },
        { 25, 1, 1, 0.0f, "500HZ", "18k", 1.0 },
        { 25, 1, 7, 0.5f, "F#4 \xc2\xb7 370HZ", "a4", 69.0 / 108.0 - 1.0 / 9.0 },
    };

    for (const auto& c : cases)
    {
        const auto context = slot (c.type, c.p9);
        // Type and index alone do not identify a case, since types 8, 16 and 25 appear with two
        // values of p9.
        const auto label = juce::String (c.type) + "/" + juce::String (c.index) + " p9 " + juce::String (c.p9);
        EXPECT_EQ (fxParamValueText (context, c.index, c.value), u8 (c.text)) << label << " value " << c.value;
        // The tolerance is in knob units, 0.002 of the full travel, not in the unit of the text.
        EXPECT_NEAR (fxParamValueFromText (context, c.index, u8 (c.typed)), c.typedValue, 2.0e-3)
            << label << " typed " << c.typed;
    }
}

TEST (FxParamDisplay, TypedValuesReadBackToTheirText)
{
    // Whatever a slot shows, typing it back must show the same text again.
    struct Case { int type; float p9; int index; };
    // A selection of different mappings: plain ranges, curves, whole steps, values with an OFF,
    // -INF or LIMIT end, pan and note names.
    const Case cases[] = { { 1, 0, 0 }, { 3, 0, 0 }, { 4, 0, 3 }, { 6, 0, 0 }, { 7, 0, 1 }, { 7, 0, 3 },
                           { 8, 0, 0 }, { 8, 0, 1 }, { 11, 0, 2 }, { 13, 0, 0 }, { 15, 0, 3 }, { 15, 0, 4 },
                           { 16, 1, 3 }, { 20, 0, 0 }, { 22, 0, 6 }, { 23, 0, 4 }, { 24, 0, 2 }, { 25, 0, 7 } };

    for (const auto& c : cases)
    {
        const auto context = slot (c.type, c.p9);

        for (float v : { 0.05f, 0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.95f })
        {
            const auto text = fxParamValueText (context, c.index, v);
            const float back = fxParamValueFromText (context, c.index, text);
            // Compares the texts and not the positions, since a position is not always
            // recoverable: type 4 index 3 shows 6 for 0.65 and reads it back as 0.625, the middle
            // of that step.
            EXPECT_EQ (fxParamValueText (context, c.index, back), text) << c.type << "/" << c.index << " at " << v;
        }
    }
}

TEST (FxParamDisplay, ReverbIrMode)
{
    auto c = slot (2);
    // Exactly the IR threshold; it changes the units of indices 6 and 7 without a change of type.
    c.p5 = 0.8f;
    EXPECT_EQ (fxParamValueText (c, 7, 1.0f), "500ms");
    EXPECT_EQ (fxParamValueText (c, 6, 0.5f), "0%");
    EXPECT_EQ (fxParamValueText (c, 6, 1.0f), "+100%");
    EXPECT_EQ (fxParamValueText (c, 8, 1.0f), "95%");
    EXPECT_EQ (fxParamValueText (c, 5, 0.9f), "IR");
    EXPECT_EQ (fxParamValueText (c, 0, 0.3f), "30%");

    c.synced = true;
    // At 120 BPM a quarter note lasts 500ms, the same as the top of the unsynced range checked
    // above.
    c.bpm = 120.0f;
    EXPECT_EQ (fxParamValueText (c, 7, 0.0f), "OFF");
    EXPECT_EQ (fxParamValueText (c, 7, 1.0f), "1/4");
    // Entry 7 of the 11 synced choices, where entry 0 is OFF.
    EXPECT_NEAR (fxParamValueFromText (c, 7, "1/8"), 7.5f / 11.0f, 1.0e-6);

    // Back below the threshold the same two indices show a plain percentage and an interval again.
    c.p5 = 0.79f;
    c.synced = false;
    EXPECT_EQ (fxParamValueText (c, 7, 0.3f), "30%");
    EXPECT_EQ (fxParamValueText (c, 6, 0.5f), "+12 ST");
}

TEST (FxParamDisplay, ChoiceLists)
{
    EXPECT_EQ (fxParamValueText (slot (11), 4, 0.5f), "OFF");
    EXPECT_EQ (fxParamValueText (slot (15), 5, 0.5f), "OFF");
    // Plain ON/OFF switches turn on only above 0.5, whereas the lists of two modes below, such as
    // TAPE and PHASE, reach their second entry at exactly 0.5.
    EXPECT_EQ (fxParamValueText (slot (15), 5, 0.51f), "ON");
    EXPECT_EQ (fxParamValueText (slot (16), 6, 0.5f), "OFF");
    EXPECT_EQ (fxParamValueText (slot (17), 9, 0.5f), "MIDI");
    // At 1.0 the product 1.0 * 8 would be one past the end, so the last of the eight entries is
    // shown.
    EXPECT_EQ (fxParamValueText (slot (22), 8, 1.0f), "LOW + MID");
    // p9 is given twice because it is both the displayed value and part of the context.
    EXPECT_EQ (fxParamValueText (slot (25, 0.75f), 9, 0.75f), "FREE");
    EXPECT_EQ (fxParamValueText (slot (8), 9, 0.5f), "TAPE");
    EXPECT_EQ (fxParamValueText (slot (6), 9, 0.5f), "PHASE");
    EXPECT_EQ (fxParamValueText (slot (6), 9, 0.2f), "OFF");

    // The DISTORTION type shows PHASE whenever the phase switch is on.
    EXPECT_EQ (fxParamValueText (slot (6, 0.5f), 2, 0.0f), "PHASE");
    // With the phase switch just below 0.5 the type's own value decides: 0.5 * 7 = 3.5 is entry 3,
    // FOLD.
    EXPECT_EQ (fxParamValueText (slot (6, 0.49f), 2, 0.5f), "FOLD");
    EXPECT_EQ (fxParamValueText (slot (6, 0.49f), 2, 1.0f), "TUBE");

    // Typed names select the middle of their entry.
    EXPECT_NEAR (fxParamValueFromText (slot (22), 8, "all"), 3.5f / 8.0f, 1.0e-6);
    // Names match without regard to case; fold is entry 3 of the seven selectable types.
    EXPECT_NEAR (fxParamValueFromText (slot (6), 2, "fold"), 3.5f / 7.0f, 1.0e-6);
    // An exception to the middle rule: the phase switch goes all the way to 1.
    EXPECT_NEAR (fxParamValueFromText (slot (6), 9, "phase"), 1.0f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (slot (2), 5, "plate"), 1.5f / 5.0f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (slot (15), 7, "on"), 0.75f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (slot (23), 6, "free"), 0.25f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (slot (23), 6, "midi"), 0.75f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (slot (16), 9, "st"), 0.75f, 1.0e-6);
    // Unmatched text selects the first entry, here the middle of the lower half.
    EXPECT_NEAR (fxParamValueFromText (slot (16), 9, "nonsense"), 0.25f, 1.0e-6);
}

TEST (FxParamDisplay, TypingPhaseIntoDistortionTypeKeepsTheType)
{
    // The PHASE type belongs to the phase switch; naming it in the type leaves the type alone.
    EXPECT_FLOAT_EQ (fxParamValueFromText (slot (6), 2, "PHASE", 0.3f), 0.3f);
    // The last argument is the parameter's current value, handed back unchanged, so typing cannot
    // move a type the user had chosen.
    EXPECT_FLOAT_EQ (fxParamValueFromText (slot (6, 0.5f), 2, "phase", 0.8f), 0.8f);
    // Without the current value the nearest reachable entry is the last of the seven.
    EXPECT_NEAR (fxParamValueFromText (slot (6), 2, "PHASE"), 6.5f / 7.0f, 1.0e-6);
    // A name the type knob can reach itself ignores the current value.
    EXPECT_NEAR (fxParamValueFromText (slot (6), 2, "tube", 0.3f), 6.5f / 7.0f, 1.0e-6);
}

TEST (FxParamDisplay, FilterModeList)
{
    auto c = slot (10);
    // Index 4 gets its list from the filter type in p0, so p0 has to be set before index 4 is
    // shown or read.
    c.p0 = 10.5f / 18.0f; // Comb
    EXPECT_EQ (fxParamValueText (c, 4, 0.5f), "NEG");
    EXPECT_NEAR (fxParamValueFromText (c, 4, "notch"), 2.5f / 3.0f, 1.0e-6);
    EXPECT_EQ (fxParamValueText (c, 0, c.p0), "Comb");
    EXPECT_NEAR (fxParamValueFromText (c, 0, "ladder"), 8.5f / 18.0f, 1.0e-6);

    c.p0 = 4.5f / 18.0f; // Peak
    EXPECT_EQ (fxParamValueText (c, 4, 0.5f), "24dB");
    // A name without its unit is enough: 48 finds the third slope, 2.5 / 3.
    EXPECT_NEAR (fxParamValueFromText (c, 4, "48"), 2.5f / 3.0f, 1.0e-6);
}

TEST (FxParamDisplay, StutterSteps)
{
    auto c = slot (23);
    // Index 8 has sixteen steps and 0.5 * 16 = 8 reads 8/16; a bare 3 below means 3/16, which sits
    // at 3.5 / 16.
    EXPECT_EQ (fxParamValueText (c, 8, 0.5f), "8/16");
    EXPECT_EQ (fxParamValueText (c, 9, 1.0f), "4 BAR");
    // A value below the range is limited to the first entry.
    EXPECT_EQ (fxParamValueText (c, 9, -1.0f), "1/16");
    EXPECT_NEAR (fxParamValueFromText (c, 9, "3/8"), 4.5f / 10.0f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (c, 8, "3"), 3.5f / 16.0f, 1.0e-6);

    // Sync turns index 7 from a time into a list of six divisions, from 1/4 to 4 BAR.
    c.synced = true;
    EXPECT_EQ (fxParamValueText (c, 7, 1.0f), "4 BAR");
    EXPECT_EQ (fxParamValueText (c, 7, 0.0f), "1/4");
    EXPECT_NEAR (fxParamValueFromText (c, 7, "1 bar"), 3.5f / 6.0f, 1.0e-6);

    // A synced repeat is a division of the stutter list, even without a tempo.
    EXPECT_EQ (fxParamValueText (c, 0, 0.0f), "1/4");
    EXPECT_NEAR (fxParamValueFromText (c, 0, "1/64"), 11.5f / 12.0f, 1.0e-6);
}

TEST (FxParamDisplay, SyncedTimesAndRates)
{
    const auto arrow = u8 (" \xe2\x86\x92 ");
    auto c = slot (1, 0.0f, true);
    c.bpm = 60.0f;
    // Two 4/4 bars last 8 seconds at 60 BPM and 4 at 120, both beyond what the delay can play. The
    // arrow part shows the 2 seconds it really uses, hence the same text at both tempos.
    EXPECT_EQ (fxParamValueText (c, 0, 0.0f), "2 BAR" + arrow + "2.00s");
    c.bpm = 120.0f;
    EXPECT_EQ (fxParamValueText (c, 0, 0.0f), "2 BAR" + arrow + "2.00s");
    // A quarter note at 120 BPM is 500ms and fits the range, so no arrow part follows.
    EXPECT_EQ (fxParamValueText (c, 0, 5.5f / 14.0f), "1/4");

    // Typed back, with or without the arrow part or the short form's star.
    EXPECT_NEAR (fxParamValueFromText (c, 0, "2 BAR" + arrow + "2.00s"), 0.5f / 14.0f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (c, 0, "1/16T*"), 12.5f / 14.0f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (c, 0, " 1/4 "), 5.5f / 14.0f, 1.0e-6);
    // Text that matches no division gives the first one, 2 BAR.
    EXPECT_NEAR (fxParamValueFromText (c, 0, "garbage"), 0.5f / 14.0f, 1.0e-6);

    // A flanger rate beyond its range shows the rate it plays.
    auto f = slot (5, 0.0f, true);
    f.bpm = 120.0f;
    // At 120 BPM a 1/32 note repeats 16 times a second, above the flanger's top rate of 5 Hz.
    EXPECT_EQ (fxParamValueText (f, 0, 1.0f), "1/32" + arrow + "5.00HZ");

    // Sync off: the plain time.
    EXPECT_EQ (fxParamValueText (slot (1), 0, 0.5f), "251ms");
}

TEST (FxParamDisplay, RatiosNeverTypeIntoTheLimit)
{
    const auto c = slot (7);
    const float four = fxParamValueFromText (c, 1, "4:1");
    // The ratio is 20 to the power of the value, so 4:1 lies near 0.463.
    EXPECT_NEAR (std::pow (20.0, (double) four), 4.0, 1.0e-3);
    EXPECT_EQ (fxParamValueText (c, 1, four), "4.0:1");

    // A ratio above the top of the range is capped below the limit end.
    const float big = fxParamValueFromText (c, 1, "500:1");
    // Values above 0.97 mean LIMIT. A typed number stops at that border, so that only the word
    // itself, or inf, can switch to limiting.
    EXPECT_LE (big, 0.97f);
    EXPECT_NE (fxParamValueText (c, 1, big), "LIMIT");

    EXPECT_GT (fxParamValueFromText (c, 1, "LIMIT"), 0.97f);
    EXPECT_EQ (fxParamValueText (c, 1, fxParamValueFromText (c, 1, "inf")), "LIMIT");
    EXPECT_GT (fxParamValueFromText (slot (24), 8, "limit"), 0.97f);
}

TEST (FxParamDisplay, SteppedMappingsInvertToTheMiddleOfTheirStep)
{
    // 6 stages are shown for 0.5 <= p < 0.75.
    EXPECT_NEAR (fxParamValueFromText (slot (4), 3, "6"), 0.625f, 1.0e-4);
    // The last step runs from 0.75 to 1, so its middle is 0.875.
    EXPECT_NEAR (fxParamValueFromText (slot (4), 3, "8"), 0.875f, 1.0e-4);

    // PITCH semitones: +6 is shown for (2p - 1) * 12 in 5.5 .. 6.5.
    EXPECT_NEAR (fxParamValueFromText (slot (20), 0, "+6"), 0.75f, 1.0e-4);

    // A target outside the mapping's reach gives its nearer end.
    EXPECT_NEAR (fxParamValueFromText (slot (1), 0, "10s"), 1.0f, 1.0e-6);
    EXPECT_NEAR (fxParamValueFromText (slot (1), 0, "0"), 0.0f, 1.0e-6);

    // A falling mapping (STUTTER decay) inverts as well.
    EXPECT_NEAR (invertFxMapping ([] (double p) { return -12.0 * p; }, -3.0), 0.25f, 1.0e-5);
    // An empty function gives 0 and is not called.
    EXPECT_EQ (invertFxMapping (nullptr, 1.0), 0.0f);
}

TEST (FxParamDisplay, PitchShiftSwitchChangesTheUnit)
{
    auto c = slot (20);
    // Above 0.5 the switch selects a shift in Hz, at 0.5 semitones: the same 0.75 then reads (2 *
    // 0.75 - 1) * 12 = +6.
    c.p4 = 0.6f;
    EXPECT_EQ (fxParamValueText (c, 0, 0.75f), "+250HZ");
    c.p4 = 0.5f;
    EXPECT_EQ (fxParamValueText (c, 0, 0.75f), "+6");
}

TEST (FxParamDisplay, MatchChoiceText)
{
    const juce::StringArray list { "HALL", "PLATE", "ROOM", "SPRING" };
    // Tried here in turn: a full name in another case, the beginning of a name, and a plain number
    // taken as zero-based index.
    EXPECT_EQ (matchChoiceText (list, "room"), 2);
    EXPECT_EQ (matchChoiceText (list, "sp"), 3);
    EXPECT_EQ (matchChoiceText (list, "2"), 2);
    EXPECT_EQ (matchChoiceText (list, "zzz"), 0);
    // Index 0 is also the answer for an empty list, so a caller must check the size before it uses
    // the result as an index.
    EXPECT_EQ (matchChoiceText ({}, "3"), 0);
}

TEST (FxParamDisplay, TypeNamesAndLists)
{
    // Two types share the name PITCH, so a display name cannot be used to find a type.
    EXPECT_EQ (varn::fxTypeDisplayName (13), "PITCH");
    EXPECT_EQ (varn::fxTypeDisplayName (20), "PITCH");
    EXPECT_EQ (varn::fxTypeDisplayName (1), "DELAY");
    EXPECT_EQ (varn::fxTypeDisplayName (99), "RESONATOR");
    EXPECT_EQ (varn::fxTypeDisplayName (-4), "NONE");

    // A null pointer means the parameter has no list of names, as for the delay time; the result
    // has to be tested before it is dereferenced, as done below.
    EXPECT_EQ (varn::fxChoiceValueNames (1, 0), nullptr);
    ASSERT_NE (varn::fxChoiceValueNames (10, 0), nullptr);
    EXPECT_EQ (varn::fxChoiceValueNames (10, 0)->size(), 18);
    // The argument is the parameter index, and the list sizes have to match the divisors 6 and 10
    // used for typed STUTTER steps.
    EXPECT_EQ (varn::fxStepValueNames (7).size(), 6);
    EXPECT_EQ (varn::fxStepValueNames (9).size(), 10);
    EXPECT_EQ (varn::fxStepValueNames (0)[15], "15/16");

    EXPECT_TRUE (isReverbIrMode (0.8f));
    EXPECT_TRUE (isReverbIrMode (5.0f));
    EXPECT_FALSE (isReverbIrMode (0.79f));

    // A full-scale value is limited to the last entry, and a parameter without a list, such as a
    // frequency, gives 0.
    EXPECT_EQ (fxChoiceIndex (2, 6, 1.0f, 0.0f), 4);
    EXPECT_EQ (fxChoiceIndex (12, 0, 1.0f, 0.0f), 0);
    // Limited to the seven types the knob can reach although the count passed is 8: entry 6 gives
    // 6.5 / 7. A negative entry is raised to 0, so the next line gives 0.5 / 5 = 0.1.
    EXPECT_FLOAT_EQ (fxChoiceValue (6, 2, 9, 8), 6.5f / 7.0f);
    EXPECT_FLOAT_EQ (fxChoiceValue (2, 5, -3, 5), 0.1f);
}
