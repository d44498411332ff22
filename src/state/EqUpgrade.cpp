#include "state/EqUpgrade.h"

#include "engine/voice/ModMatrix.h"

#include <cmath>

namespace palix
{
namespace
{
constexpr int eqFxType = 11;
constexpr int keySource = 25;
constexpr int numLegacyBands = 4;

juce::String fxParamId (int slot, int k)
{
    return "fx." + juce::String (slot) + ".p" + juce::String (k);
}

// Frequency ratio each older band spanned over its 0..1 range, against the 1000:1 of the
// current frequency parameter: what a depth on the old frequency becomes on the new one.
double legacyFrequencyDepthFactor (int band)
{
    const double ratios[numLegacyBands] = { 10.0, 13.333333, 13.333333, 8.0 };
    return std::log10 (ratios[juce::jlimit (0, numLegacyBands - 1, band)]) / std::log10 (1000.0);
}

// The older band a slot parameter index (0 "mix", k + 1 for "p<k>") drove: gains in p0..p3,
// frequencies in p4..p7; -1 for any other parameter.
int legacyBandOfIndex (int index)
{
    if (index >= 1 && index <= 4)
        return index - 1;
    if (index >= 5 && index <= 8)
        return index - 5;
    return -1;
}

// Bit b of entry s: an unmuted row modulates band b of slot s.
std::array<juce::uint32, EqBandsTable::numSlots> modulatedBands (const juce::ValueTree& modAssignments)
{
    std::array<juce::uint32, EqBandsTable::numSlots> marks {};

    for (const auto& row : modAssignments)
    {
        if ((bool) row.getProperty ("mute", false))
            continue;

        int slot = 0, index = 0;
        if (! fxSlotParamOf (row.getProperty ("target", juce::String()).toString(), slot, index))
            continue;

        if (const auto band = legacyBandOfIndex (index); band >= 0)
            marks[(size_t) slot] |= 1u << band;
    }

    return marks;
}
} // namespace

EqMigrationRecord migrateLegacyEq (juce::ValueTree& params, bool fxEqPresent, const juce::ValueTree& modAssignments)
{
    EqMigrationRecord record;
    initEqBandsTable (record);

    if (fxEqPresent)
        return record;

    const auto marks = modulatedBands (modAssignments);

    for (int n = 0; n < EqBandsTable::numSlots; ++n)
    {
        const auto typeChild = findParamById (params, "fx." + juce::String (n) + ".type");
        if (! typeChild.isValid())
            continue;

        const auto type = paramValueOr (typeChild, 0.0f);
        if (! std::isfinite (type) || fxTypeFromValue (type) != eqFxType)
            continue;

        std::array<float, 10> u {};
        for (int k = 0; k < 10; ++k)
            u[(size_t) k] = paramValueOr (findParamById (params, fxParamId (n, k)), k < 9 ? 0.5f : 0.0f);

        auto bands = EqBands::fromLegacyParams (u);

        int sel = 0;
        while (sel < numLegacyBands && (marks[(size_t) n] & (1u << sel)) == 0)
            ++sel;
        if (sel == numLegacyBands)
            sel = 0;

        bands.selected = sel;
        const auto& band = bands.bands[(size_t) sel];

        // p0..p2 now mirror the selected band; the rest of the old layout goes back to rest.
        const float written[10] = { band.frequency, band.gain, band.q, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
        for (int k = 0; k < 10; ++k)
            setParamValue (params, fxParamId (n, k), written[k]);

        record.flags |= (int32_t) (1u << n);
        record.slots[(size_t) n] = bands;
    }

    return record;
}

void retargetEqModRow (StateModRow& row, const EqMigrationRecord& record)
{
    const auto mask = (juce::uint32) record.flags;
    int slot = 0, index = 0;

    if (mask == 0 || ! fxSlotParamOf (row.target, slot, index) || (mask & (1u << slot)) == 0 || index == 0)
        return;

    const int sel = record.slots[(size_t) slot].selected;

    if (index == sel + 1)
    {
        row.target = fxParamId (slot, 1);
        row.destination = modDestinationOf (row.target);
    }
    else if (index == sel + 5)
    {
        row.target = fxParamId (slot, 0);
        row.destination = modDestinationOf (row.target);

        if (row.source != keySource)
            row.depth = (float) juce::jlimit (-16.0, 16.0, (double) row.depth * legacyFrequencyDepthFactor (sel));
    }
    else
    {
        row.mute = true;
    }
}
} // namespace palix
