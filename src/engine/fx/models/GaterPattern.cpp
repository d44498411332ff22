/*
 * Creates gater step patterns from a preset table or from text and writes them back as text.
 * Presets and text differ in what they leave in unspecified steps: fromPreset() sets them to 0,
 * fromText() to 100. Text input is limited number by number as it is read, so fromText() returns
 * without calling sanitise().
 */
#include "engine/fx/models/GaterPattern.h"

#include "engine/fx/models/ModelText.h"

#include <algorithm>

namespace palix
{
namespace
{
// steps says how many entries of levels are meaningful; shorter lists are padded with zeros.
struct Preset
{
    const char* name;
    int steps;
    uint8_t levels[16];
};

const Preset presets[GaterPattern::numPresets] = {
    { "TRANCE", 16, { 100, 0, 100, 100, 0, 100, 100, 0, 100, 0, 100, 100, 0, 100, 70, 0 } },
    { "OFFBEAT", 8, { 0, 100, 0, 100, 0, 100, 0, 100 } },
    { "8THS", 16, { 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0 } },
    { "DOTTED", 16, { 100, 40, 0, 100, 40, 0, 100, 40, 0, 100, 40, 0, 100, 40, 100, 40 } },
    { "HALF-TIME", 16, { 100, 100, 100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { "TRIPLET", 12, { 100, 100, 0, 100, 100, 0, 100, 100, 0, 100, 100, 0 } },
    { "STUTTER", 16, { 100, 100, 100, 100, 0, 0, 100, 100, 100, 100, 100, 100, 0, 100, 0, 100 } },
    { "SIDECHAIN", 16, { 0, 35, 70, 100, 0, 35, 70, 100, 0, 35, 70, 100, 0, 35, 70, 100 } },
    { "RAMP UP", 16, { 0, 7, 13, 20, 27, 33, 40, 47, 53, 60, 67, 73, 80, 87, 93, 100 } },
    { "RAMP DOWN", 16, { 100, 93, 87, 80, 73, 67, 60, 53, 47, 40, 33, 27, 20, 13, 7, 0 } },
    { "SYNCOPATED", 16, { 100, 0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 100, 0, 0, 100, 0 } },
    { "RANDOM", 16, { 0, 100, 100, 100, 100, 50, 100, 100, 0, 100, 100, 100, 0, 100, 50, 50 } },
};

int presetIndex (int preset)
{
    return std::clamp (preset, 0, GaterPattern::numPresets - 1);
}
} // namespace

GaterPattern GaterPattern::fromPreset (int preset)
{
    const int n = presetIndex (preset);

    GaterPattern p;
    p.steps = presets[n].steps;
    p.preset = n;
    // Clears the default TRANCE levels first. OFFBEAT fills only 8 steps, so steps 8 to 31 end at
    // 0.
    p.levels.fill (0);
    for (int i = 0; i < presets[n].steps; ++i)
        p.levels[(size_t) i] = presets[n].levels[i];
    return p;
}

const char* GaterPattern::presetName (int preset)
{
    return presets[presetIndex (preset)].name;
}

void GaterPattern::sanitise()
{
    steps = std::clamp (steps, (int32_t) 1, (int32_t) maxSteps);
    preset = std::clamp (preset, (int32_t) -1, (int32_t) (numPresets - 1));
    // Levels are unsigned, so only the upper limit needs enforcing.
    for (auto& l : levels)
        l = std::min (l, (uint8_t) 100);
}

juce::String GaterPattern::toText() const
{
    juce::String text;
    text.preallocateBytes (140);
    text << juce::String (steps) << "|" << juce::String (preset) << "|";
    // Runs over maxSteps rather than steps, so levels past the played length survive saving and
    // loading.
    for (int i = 0; i < maxSteps; ++i)
    {
        if (i > 0)
            text << " ";
        text << juce::String ((int) levels[(size_t) i]);
    }
    return text;
}

GaterPattern GaterPattern::fromText (const juce::String& text)
{
    using namespace modeltext;

    const auto all = viewOf (text);
    if (countFields (all, '|') < 3)
        return fromPreset (0);

    GaterPattern p;
    p.steps = readInt (fieldAt (all, '|', 0), 1, maxSteps);
    p.preset = readInt (fieldAt (all, '|', 1), -1, numPresets - 1);
    // With "4|-1|50 0" the first two levels become 50 and 0 and the other 30 stay at 100.
    p.levels.fill (100);

    const auto levelText = fieldAt (all, '|', 2);
    // An empty text still yields one empty field, which readInt() would turn into a level of 0 for
    // the first step, so it is skipped here.
    if (! levelText.empty())
    {
        FieldSplitter tokens (levelText, ' ');
        std::string_view token;
        // Two spaces in a row produce an empty token, which counts as a step with level 0.
        for (int i = 0; i < maxSteps && tokens.next (token); ++i)
            p.levels[(size_t) i] = (uint8_t) readInt (token, 0, 100);
    }
    return p;
}
} // namespace palix
