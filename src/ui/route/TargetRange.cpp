/*
 * Adds up how far a destination's rows can push it down and up, then words the two ends with the
 * parameter's own formatter. The sums stay unclamped until the end, so the order of the rows
 * hardly matters. The unit suffix is chosen from the parameter id alone.
 */
#include "ui/route/TargetRange.h"

#include <cmath>

namespace varn
{
namespace
{
// NaN reads as 0, so a broken value shows the low end rather than a text of "nan".
float clamp01 (float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace

TargetRange combinedTargetRange (float base, const RangeEntry* entries, int count) noexcept
{
    base = clamp01 (base);
    float down = 0.0f, up = 0.0f;

    for (int i = 0; entries != nullptr && i < count; ++i)
    {
        const auto& e = entries[i];
        // A single NaN depth would spread through the sums, and clamp01 would then show 0.
        if (e.muted || e.isKeyRow || ! std::isfinite (e.depth))
            continue;

        if (e.bipolar)
        {
            up += std::abs (e.depth);
            down -= std::abs (e.depth);
        }
        else
        {
            up += std::max (e.depth, 0.0f);
            down += std::min (e.depth, 0.0f);
        }
    }

    TargetRange range;
    // Base 0.5 with a plain row of 0.3 and a bipolar one of 0.4 gives down -0.4 and up 0.7, so 0.1
    // to 1.
    range.low = clamp01 (base + down);
    range.high = clamp01 (base + up);
    range.hasRange = (range.high - range.low) > 0.00001f;
    return range;
}

juce::String pitchUnitSuffix (const juce::String& id)
{
    if (id.endsWith (".semi") || id == "global.masterSemi")
        return " st";
    if (id.endsWith (".oct") || id == "global.masterOct")
        return " oct";
    return {};
}

juce::String rangeText (const juce::RangedAudioParameter& parameter, const TargetRange& range,
                        const juce::String& separator, const juce::String& suffix)
{
    const auto lowText = parameter.getText (range.low, 64) + suffix;
    if (! range.hasRange)
        return lowText;

    const auto highText = parameter.getText (range.high, 64) + suffix;
    return highText == lowText ? lowText : lowText + separator + highText;
}
} // namespace varn
