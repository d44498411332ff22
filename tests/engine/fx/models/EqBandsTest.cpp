/*
 * Checks how a set of six equaliser bands is built, limited, compared and carried to text and
 * back. Values come in from old parameters, from text or by direct assignment, and end within the
 * same limits: fractions from 0 to 1 with 0.5 for anything not finite, type and selection from 0
 * to 5. Two starting sets must be kept apart: EqBands {} holds six bells switched off, while
 * defaults() holds the older layout with four bands on. Text without a separator falls back to
 * defaults(), whereas initEqBandsTable() fills its slots with EqBands {}.
 */
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/ModelText.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix;

namespace
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinite = std::numeric_limits<float>::infinity();

// Normalised frequency and Q by their defining formulas.
float freqNorm (double hz) { return (float) (std::log (hz / 20.0) / std::log (1000.0)); }
// The lower limit is the float 0.1f widened to double, which is slightly above 0.1, so that the
// expected values rest on the same limit as the conversion under test. Q runs over two decades:
// 0.1 gives 0, 1.0 gives 0.5 and 10 gives 1.
float qNorm (double q) { return (float) (std::log (q / (double) 0.1f) / std::log (10.0 / (double) 0.1f)); }
} // namespace

TEST (EqBands, DefaultConstructionIsSixBellsOffAtMid)
{
    const EqBands b;
    EXPECT_EQ (b.selected, 1);
    for (const auto& band : b.bands)
    {
        EXPECT_EQ (band.type, eqtype::bell);
        EXPECT_FALSE (band.on);
        EXPECT_EQ (band.frequency, 0.5f);
        EXPECT_EQ (band.gain, 0.5f);
        EXPECT_EQ (band.q, 0.5f);
    }
}

// Each old band had its own frequency range, and a control at mid lies at the geometric middle of
// it. The low shelf ran from 40 to 400 Hz, so its middle is 40 * sqrt (10), about 126.5 Hz. The
// first bell ran from 150 to 2000 Hz, which gives about 548 Hz. Bands 4 and 5 are off and have
// fixed frequencies.
TEST (EqBands, DefaultsAreTheOlderLayoutAtMid)
{
    struct Expected { int type; bool on; double hz; double q; };
    const Expected expected[6] = {
        { eqtype::lowShelf, true, 40.0 * std::sqrt (10.0), 0.71 },
        { eqtype::bell, true, 150.0 * std::sqrt (13.333333), 1.0 },
        { eqtype::bell, true, 600.0 * std::sqrt (13.333333), 1.0 },
        { eqtype::highShelf, true, 2000.0 * std::sqrt (8.0), 0.71 },
        { eqtype::bell, false, 3200.0, 1.0 },
        { eqtype::highCut, false, 14000.0, 0.7071 },
    };

    const auto d = EqBands::defaults();
    EXPECT_EQ (d.selected, 1);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto& band = d.bands[(size_t) i];
        EXPECT_EQ (band.type, expected[i].type);
        EXPECT_EQ (band.on, expected[i].on);
        EXPECT_NEAR (band.frequency, freqNorm (expected[i].hz), 1.0e-6);
        // Exact comparison is right here, as 0.5 has an exact float form; frequency and Q come out
        // of logarithms and get a tolerance.
        EXPECT_EQ (band.gain, 0.5f);
        EXPECT_NEAR (band.q, qNorm (expected[i].q), 1.0e-6);
    }
}

TEST (EqBands, LegacyParamsSwitchesClampsAndNonFinite)
{
    // Cut switches on, frequencies at their ends, gains passed through.
    const float cut[10] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 1.0f, 0.0f, 1.0f, 0.9f, 0.6f };
    const auto a = EqBands::fromLegacyParams (cut);
    // Sets made from old parameters select band 0, unlike defaults() and EqBands {}, which select
    // band 1.
    EXPECT_EQ (a.selected, 0);
    EXPECT_EQ (a.bands[0].type, eqtype::lowCut);
    // A switch above 0.5 changes the Q along with the type: the outer bands get 0.7071 as cuts.
    EXPECT_NEAR (a.bands[0].q, qNorm (0.7071), 1.0e-6);
    EXPECT_EQ (a.bands[3].type, eqtype::highCut);
    EXPECT_NEAR (a.bands[3].q, qNorm (0.7071), 1.0e-6);
    EXPECT_NEAR (a.bands[0].frequency, freqNorm (40.0), 1.0e-6);
    EXPECT_NEAR (a.bands[1].frequency, freqNorm (150.0 * 13.333333), 1.0e-6);
    EXPECT_NEAR (a.bands[2].frequency, freqNorm (600.0), 1.0e-6);
    EXPECT_NEAR (a.bands[3].frequency, freqNorm (16000.0), 1.0e-6);
    EXPECT_EQ (a.bands[0].gain, 0.1f);
    EXPECT_EQ (a.bands[3].gain, 0.4f);

    // Out of range and non-finite inputs: limited to 0..1, NaN and inf count as 0.5.
    const float odd[10] = { -1.0f, 2.0f, notANumber, infinite, 3.0f, notANumber, -infinite, -5.0f, notANumber, notANumber };
    const auto b = EqBands::fromLegacyParams (odd);
    EXPECT_EQ (b.bands[0].gain, 0.0f);
    EXPECT_EQ (b.bands[1].gain, 1.0f);
    EXPECT_EQ (b.bands[2].gain, 0.5f);
    EXPECT_EQ (b.bands[3].gain, 0.5f);
    // The value 3.0 is limited to 1 before it is mapped, so band 0 ends at 400 Hz, the top of its
    // range. Minus infinity in value 6 is not treated as a very low number: it counts as 0.5 and
    // puts band 2 in the middle.
    EXPECT_NEAR (b.bands[0].frequency, freqNorm (400.0), 1.0e-6);
    EXPECT_NEAR (b.bands[1].frequency, freqNorm (150.0 * std::sqrt (13.333333)), 1.0e-6);
    EXPECT_NEAR (b.bands[2].frequency, freqNorm (600.0 * std::sqrt (13.333333)), 1.0e-6);
    EXPECT_NEAR (b.bands[3].frequency, freqNorm (2000.0), 1.0e-6);
    EXPECT_EQ (b.bands[0].type, eqtype::lowShelf); // NaN switch = 0.5, not above 0.5
    EXPECT_EQ (b.bands[3].type, eqtype::highShelf);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (std::isfinite (b.bands[(size_t) i].frequency) && std::isfinite (b.bands[(size_t) i].q));
}

// Infinity becomes 0.5 and not the nearer end 1, so the test for finite values has to come before
// the limiting. Types and selections are plain integers and go to the nearest end: type 9 becomes
// 5, selection -1 becomes 0.
TEST (EqBands, SanitiseLimitsEveryField)
{
    struct Case { float in; float out; };
    const Case values[] = { { notANumber, 0.5f }, { infinite, 0.5f }, { -infinite, 0.5f }, { 1.5f, 1.0f },
                            { -0.2f, 0.0f }, { 0.3f, 0.3f } };
    const struct { int in, out; } types[] = { { -3, 0 }, { 9, 5 }, { 4, 4 } };
    const struct { int in, out; } selections[] = { { -1, 0 }, { 7, 5 }, { 2, 2 } };

    for (const auto& c : values)
    {
        EqBands b;
        // The same input goes into a different field of three different bands, so a field or a
        // band left out of the pass shows up.
        b.bands[2].frequency = c.in;
        b.bands[3].gain = c.in;
        b.bands[5].q = c.in;
        b.sanitise();
        EXPECT_EQ (b.bands[2].frequency, c.out) << c.in;
        EXPECT_EQ (b.bands[3].gain, c.out) << c.in;
        EXPECT_EQ (b.bands[5].q, c.out) << c.in;
    }
    for (const auto& t : types)
    {
        EqBands b;
        b.bands[0].type = t.in;
        b.sanitise();
        EXPECT_EQ (b.bands[0].type, t.out);
    }
    for (const auto& s : selections)
    {
        EqBands b;
        b.selected = s.in;
        b.sanitise();
        EXPECT_EQ (b.selected, s.out);
    }
}

// Equality is exact, field by field, with no tolerance. Because it follows float comparison, a set
// that holds a NaN does not even equal itself; comparing the raw bytes would give the opposite
// answer.
TEST (EqBands, EqualsComparesEveryFieldAndNeverMatchesNaN)
{
    const auto d = EqBands::defaults();
    EXPECT_TRUE (d.equals (EqBands::defaults()));
    EXPECT_TRUE (EqBands::equals (d, d));
    EXPECT_FALSE (d.equals (EqBands {}));

    auto other = d;
    other.selected = 2;
    EXPECT_FALSE (d.equals (other));

    other = d;
    other.bands[5].on = true;
    EXPECT_FALSE (d.equals (other));

    other = d;
    // The smallest possible step of a float must already count as a difference, even in a band
    // that is switched off.
    other.bands[4].q = std::nextafter (other.bands[4].q, 1.0f);
    EXPECT_FALSE (d.equals (other));

    other = d;
    other.bands[1].gain = notANumber;
    EXPECT_FALSE (other.equals (other));
}

// Nine digits are counted from the first one that is not zero, and trailing zeros stay:
// 0.0123456789 needs ten decimals, 1.0 needs eight. Larger numbers are rounded at the ninth digit
// and filled with zeros, so 123456789567 becomes 123456790000. Zero is written like a number with
// one digit before the point, and NaN is written as zero.
TEST (EqBands, SignificantNineDigits)
{
    struct Case { double x; const char* text; };
    const Case cases[] = {
        { 0.25, "0.250000000" },
        { 0.5, "0.500000000" },
        { 1.0, "1.00000000" },
        { 0.0, "0.00000000" },
        { 0.0123456789, "0.0123456789" },
        { 123456789012.0, "123456789000" },
        { 123456789567.0, "123456790000" },
        { -2.5, "-2.50000000" },
        { 0.123456789876, "0.123456790" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (modeltext::significant9 (c.x), juce::String (c.text)) << c.x;

    EXPECT_EQ (modeltext::significant9 (std::numeric_limits<double>::quiet_NaN()), juce::String ("0.00000000"));
}

TEST (EqBands, TextFormOfDefaultConstruction)
{
    // The fields of a band are type, on flag, frequency, gain and Q. The selection stands in front
    // of the bar and the bands are parted by semicolons.
    const juce::String band = "2,0,0.500000000,0.500000000,0.500000000";
    EXPECT_EQ (EqBands {}.toText(), "1|" + band + ";" + band + ";" + band + ";" + band + ";" + band + ";" + band);
}

// Nine significant digits are enough to bring back any float exactly, which is why equals() can be
// used here without a tolerance.
TEST (EqBands, TextRoundTripsExactly)
{
    EqBands b;
    const float values[] = { 0.0f, 1.0f, 0.123456789f, 1.0e-7f, 0.999999f, 0.33333334f };
    for (int i = 0; i < 6; ++i)
    {
        auto& band = b.bands[(size_t) i];
        band.type = i;
        band.on = (i % 2) == 0;
        band.frequency = values[i];
        // The values are shifted by one place for gain and by two for Q, so fields or bands that
        // change places in the text are noticed. Band 5, for example, gets 0.33333334, 0 and 1.
        band.gain = values[(i + 1) % 6];
        band.q = values[(i + 2) % 6];
    }
    b.selected = 4;

    const auto back = EqBands::fromText (b.toText());
    EXPECT_TRUE (back.equals (b)) << b.toText();

    const auto d = EqBands::defaults();
    EXPECT_TRUE (EqBands::fromText (d.toText()).equals (d));
}

TEST (EqBands, MalformedTexts)
{
    const auto d = EqBands::defaults();
    const auto withSelected = [&d] (int s) { auto r = d; r.selected = s; return r; };

    struct Case { const char* text; EqBands expected; };
    // Without a bar nothing is taken from the text, so the selection stays at the default 1. With
    // a bar the selection is read even if no band follows: "x" reads as 0, 9 is limited to 5 and
    // -4 to 0. Empty band parts leave the default bands in place.
    const Case cases[] = {
        { "3|", withSelected (3) },
        { "9|", withSelected (5) },
        { "no separator", d },
        { "", d },
        { "x|", withSelected (0) },
        { "-4|;;;", withSelected (0) },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (EqBands::fromText (c.text).equals (c.expected)) << c.text;

    // A band part with four fields keeps its default; the fields that follow still count.
    {
        // A short part still uses up its place: the second part goes to band 1 and does not move
        // up into band 0.
        const auto r = EqBands::fromText ("2|1,1,0.1,0.2;5,1,0.3,0.4,0.6");
        EXPECT_EQ (r.selected, 2);
        EXPECT_TRUE (r.bands[0].type == d.bands[0].type && r.bands[0].frequency == d.bands[0].frequency);
        EXPECT_EQ (r.bands[1].type, 5);
        EXPECT_TRUE (r.bands[1].on);
        EXPECT_EQ (r.bands[1].frequency, 0.3f);
        EXPECT_EQ (r.bands[1].gain, 0.4f);
        EXPECT_EQ (r.bands[1].q, 0.6f);
    }

    // A seventh band part is ignored; extra fields of a band are ignored.
    {
        // The sixth part carries an extra 9 after its five fields. The seventh would set type 3
        // and all values to 1, so any trace of it in the six bands would fail the check.
        const auto r = EqBands::fromText ("0|0,0,0,0,0;0,0,0,0,0;0,0,0,0,0;0,0,0,0,0;0,0,0,0,0;0,0,0,0,0,9;3,1,1,1,1");
        for (const auto& band : r.bands)
            EXPECT_TRUE (band.type == 0 && ! band.on && band.frequency == 0.0f && band.q == 0.0f);
    }

    // Numbers: not a number reads 0; "nan" and "inf" are sanitised to 0.5; types and the
    // on flag are integers (any non-zero is on).
    {
        // Type 7 is limited to 5, and the flags 2 and -3 both mean on. The number 1e9 is finite
        // and therefore goes to 1, while "inf" goes to 0.5. In "0.25xyz" the part before the first
        // unreadable character counts.
        const auto r = EqBands::fromText ("1|7,2,abc,nan,inf;-1,-3,1e9,-1e9,0.25xyz");
        EXPECT_EQ (r.bands[0].type, 5);
        EXPECT_TRUE (r.bands[0].on);
        EXPECT_EQ (r.bands[0].frequency, 0.0f);
        EXPECT_EQ (r.bands[0].gain, 0.5f);
        EXPECT_EQ (r.bands[0].q, 0.5f);
        EXPECT_EQ (r.bands[1].type, 0);
        EXPECT_TRUE (r.bands[1].on);
        EXPECT_EQ (r.bands[1].frequency, 1.0f);
        EXPECT_EQ (r.bands[1].gain, 0.0f);
        EXPECT_EQ (r.bands[1].q, 0.25f);
    }
}

TEST (EqBands, ReadingATextAllocatesNothing)
{
    // The texts are built before the scope opens, so only the reading is measured. The long ones
    // hold far more parts, or a far longer field, than a set can use, which would show up any
    // buffer that grows with the input.
    const juce::String texts[] = {
        EqBands::defaults().toText(),
        juce::String::repeatedString ("1,1,0.5,0.5;", 2000) + "|" + juce::String::repeatedString ("|;,", 500),
        "1|" + juce::String::repeatedString ("9", 5000),
    };
    for (const auto& t : texts)
    {
        varn::test::AllocationScope scope;
        const auto r = EqBands::fromText (t);
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_TRUE (r.selected >= 0 && r.selected <= 5);
    }
}

// Both conversions limit their result, so values outside the range land exactly on 0 or 1, and NaN
// gives the middle. The middle of the frequency range is 20 * sqrt (1000), about 632 Hz, as the
// scale is logarithmic.
TEST (EqBands, NormalisedFrequencyAndQ)
{
    EXPECT_EQ (fx::eqFreqToNorm (20.0), 0.0f);
    EXPECT_EQ (fx::eqFreqToNorm (20000.0), 1.0f);
    EXPECT_EQ (fx::eqFreqToNorm (5.0), 0.0f);
    EXPECT_EQ (fx::eqFreqToNorm (1.0e9), 1.0f);
    EXPECT_NEAR (fx::eqFreqToNorm (20.0 * std::sqrt (1000.0)), 0.5f, 1.0e-6);
    EXPECT_EQ (fx::eqFreqToNorm (std::numeric_limits<double>::quiet_NaN()), 0.5f);

    EXPECT_EQ (fx::eqQToNorm ((double) 0.1f), 0.0f);
    EXPECT_EQ (fx::eqQToNorm (0.01), 0.0f);
    EXPECT_EQ (fx::eqQToNorm (10.0), 1.0f);
    EXPECT_EQ (fx::eqQToNorm (100.0), 1.0f);
    EXPECT_NEAR (fx::eqQToNorm (1.0), 0.5f, 1.0e-6);
    EXPECT_EQ (fx::eqQToNorm (std::numeric_limits<double>::quiet_NaN()), 0.5f);
}

TEST (EqBands, TableStartsWithDefaultConstructedSets)
{
    EqBandsTable table;
    // The table is filled with other content first, so that the check proves an overwrite and not
    // just a fresh object. The NaN makes slot 7 unequal to every set if it is left in place.
    table.flags = 0x1234;
    for (auto& s : table.slots)
        s = EqBands::defaults();
    table.slots[7].bands[2].gain = notANumber;

    initEqBandsTable (table);
    EXPECT_EQ (table.flags, 0);
    for (const auto& s : table.slots)
        EXPECT_TRUE (s.equals (EqBands {}));
}
