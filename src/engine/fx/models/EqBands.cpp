/*
 * Builds the band set of an EQ slot from legacy values or text, writes it back as text and passes
 * it to the audio side. Bands are stored as 0..1 values: makeBand() maps Hz and Q onto logarithmic
 * scales, and defaults() is the legacy conversion at mid settings. fromText() overwrites those
 * defaults with what it can read and leaves range limits to a final sanitise(). The feed keeps
 * each set together with its stamp.
 */
#include "engine/fx/models/EqBands.h"

#include "engine/fx/models/ModelText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace palix
{
namespace
{
// x limited to 0..1; a value that is not finite counts as 0.5.
float unitValue (float x)
{
    return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.5f;
}

// A number read from text as a float: non-finite stays non-finite (sanitising makes it
// 0.5), a finite one beyond the float range is limited instead of overflowing.
float asFloat (double v)
{
    // An infinite value thus ends as 0.5 after sanitising, while a finite 1e35 is limited to 1e30
    // and ends as 1.
    if (! std::isfinite (v))
        return std::numeric_limits<float>::quiet_NaN();
    return (float) std::clamp (v, -1.0e30, 1.0e30);
}

// hz and q are in natural units, but gain is already a 0..1 value and is stored as given.
EqBand makeBand (int32_t type, bool on, double hz, float gain, double q)
{
    EqBand b;
    b.type = type;
    b.on = on;
    b.frequency = fx::eqFreqToNorm (std::clamp (hz, 20.0, 20000.0));
    b.gain = gain;
    b.q = fx::eqQToNorm (q);
    return b;
}
} // namespace

namespace fx
{
float eqFreqToNorm (double hz)
{
    if (std::isnan (hz))
        return 0.5f;

    // Equal frequency ratios take equal steps: 200 Hz is a third of the way, 2000 Hz two thirds.
    return (float) (std::log (std::clamp (hz, 20.0, 20000.0) / 20.0) / std::log (1000.0));
}

float eqQToNorm (double q)
{
    if (std::isnan (q))
        return 0.5f;

    // The float's own value is used so that a Q of 0.1f maps to exactly 0. A Q of 1 comes out at
    // about 0.5.
    const double lowest = (double) 0.1f;
    return (float) (std::log (std::clamp (q, lowest, 10.0) / lowest) / std::log (10.0 / lowest));
}
} // namespace fx

EqBands EqBands::defaults()
{
    // The ninth value, 0.5, does not exceed the threshold for a low cut, so both outer bands
    // become shelves.
    const float mid[10] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
    auto result = fromLegacyParams (mid);
    // Replaces the band 0 selection made by fromLegacyParams().
    result.selected = 1;
    return result;
}

EqBands EqBands::fromLegacyParams (std::span<const float, 10> values)
{
    // Limited before use, so the exponents below stay within 0..1 and the frequencies within each
    // band's range: 40..400, 150..2000, 600..8000 and 2000..16000 Hz.
    float p[10];
    for (size_t i = 0; i < 10; ++i)
        p[i] = unitValue (values[i]);

    // A non-finite switch value has become 0.5 by now and so leaves the shelf in place.
    const bool lowCut = p[8] > 0.5f;
    const bool highCut = p[9] > 0.5f;

    EqBands result;
    result.bands[0] = makeBand (lowCut ? eqtype::lowCut : eqtype::lowShelf, true,
                                40.0 * std::pow (10.0, (double) p[4]), p[0], lowCut ? 0.7071 : 0.71);
    result.bands[1] = makeBand (eqtype::bell, true, 150.0 * std::pow (13.333333, (double) p[5]), p[1], 1.0);
    result.bands[2] = makeBand (eqtype::bell, true, 600.0 * std::pow (13.333333, (double) p[6]), p[2], 1.0);
    result.bands[3] = makeBand (highCut ? eqtype::highCut : eqtype::highShelf, true,
                                2000.0 * std::pow (8.0, (double) p[7]), p[3], highCut ? 0.7071 : 0.71);
    // The last two bands have no legacy values, so they get fixed settings, switched off, with 0.5
    // standing for 0 dB.
    result.bands[4] = makeBand (eqtype::bell, false, 3200.0, 0.5f, 1.0);
    result.bands[5] = makeBand (eqtype::highCut, false, 14000.0, 0.5f, 0.7071);
    result.selected = 0;
    return result;
}

void EqBands::sanitise()
{
    for (auto& b : bands)
    {
        b.type = std::clamp (b.type, (int32_t) 0, (int32_t) 5);
        b.frequency = unitValue (b.frequency);
        b.gain = unitValue (b.gain);
        b.q = unitValue (b.q);
    }
    selected = std::clamp (selected, (int32_t) 0, (int32_t) 5);
}

// The selected band counts as well: two sets that sound alike but have different selections are
// not equal.
bool EqBands::equals (const EqBands& other) const
{
    if (selected != other.selected)
        return false;

    for (int i = 0; i < numBands; ++i)
    {
        const auto& a = bands[(size_t) i];
        const auto& b = other.bands[(size_t) i];
        if (a.type != b.type || a.on != b.on || ! (a.frequency == b.frequency)
            || ! (a.gain == b.gain) || ! (a.q == b.q))
            return false;
    }
    return true;
}

juce::String EqBands::toText() const
{
    juce::String text;
    text.preallocateBytes (6 * 40 + 8);
    text << juce::String (selected) << "|";

    for (int i = 0; i < numBands; ++i)
    {
        const auto& b = bands[(size_t) i];
        if (i > 0)
            text << ";";
        // Nine significant digits are enough to tell any two floats apart. A value that is not
        // finite is written as zero.
        text << juce::String (b.type) << "," << (b.on ? "1" : "0") << ","
             << modeltext::significant9 (b.frequency) << ","
             << modeltext::significant9 (b.gain) << ","
             << modeltext::significant9 (b.q);
    }
    return text;
}

EqBands EqBands::fromText (const juce::String& text)
{
    using namespace modeltext;

    const auto all = viewOf (text);
    auto result = defaults();

    if (countFields (all, '|') < 2)
        return result;

    constexpr int32_t intMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t intMin = std::numeric_limits<int32_t>::min();

    // Read over the full int range and limited later, so a stored 9 becomes 5 in sanitise().
    result.selected = readInt (fieldAt (all, '|', 0), intMin, intMax);

    FieldSplitter bandParts (fieldAt (all, '|', 1), ';');
    std::string_view part;
    for (int i = 0; i < numBands && bandParts.next (part); ++i)
    {
        // A short part leaves its band at the default but still uses up its position, so the parts
        // after it go to their own bands.
        if (countFields (part, ',') < 5)
            continue;

        FieldSplitter fields (part, ',');
        std::string_view f[5];
        // These calls cannot run out, as five fields were counted above; further fields are
        // ignored.
        for (auto& field : f)
            fields.next (field);

        auto& b = result.bands[(size_t) i];
        b.type = readInt (f[0], intMin, intMax);
        b.on = readInt (f[1], intMin, intMax) != 0;
        b.frequency = asFloat (readNumber (f[2]));
        b.gain = asFloat (readNumber (f[3]));
        b.q = asFloat (readNumber (f[4]));
    }

    // Needed before returning, since types are still unlimited and the floats may be NaN.
    result.sanitise();
    return result;
}

void initEqBandsTable (EqBandsTable& table)
{
    table.flags = 0;
    // This is the plain constructed set, with six bells switched off, and not the layout that
    // defaults() gives.
    for (auto& s : table.slots)
        s = EqBands {};
}

//==============================================================================
void EqBandsFeed::publish (const EqBands& bands, int32_t stamp)
{
    Record r;
    r.bands = bands;
    // The stamp travels in the same record as the bands, so a reader cannot get one without the
    // other.
    r.stamp = stamp;

    const std::lock_guard<std::mutex> g (writerLock);
    feed.write (r);
}

bool EqBandsFeed::read (Record& out, uint32_t& version) const noexcept
{
    // An odd value means a write is under way, so the copy is not attempted.
    const auto before = feed.sequence();
    if ((before & 1u) != 0)
        return false;

    Record copy;
    if (! feed.read (copy) || feed.sequence() != before)
        return false;

    // Assigned only after both checks, which lets the caller go on using its previous record when
    // false is returned.
    out = copy;
    version = before;
    return true;
}
} // namespace palix
