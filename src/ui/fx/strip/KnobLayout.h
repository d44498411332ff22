#pragma once

// Where an FX unit's knobs sit: the caption of every knob for each unit type and mode, the
// labelled groups of each unit, and the pure geometry that turns a type, its mode and the
// strip's width into knob places, caption rectangles and legend words. The number of knob
// rows is the unit's height in rack units (1 to 3). Pure functions, any thread.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

namespace varn
{
using KnobLabelRow = std::array<const char*, 10>; // "" = the knob has no use in the unit

// The label row of a type in the variant its values and sync state select (values: p0..p9,
// normalised; without values the variants that need them are not taken). A type below 0
// gives the NONE row, a type above 25 the RESONATOR row.
KnobLabelRow fxKnobLabelRow (int type, const float* values, bool synced);
inline KnobLabelRow fxKnobLabelRow (int type, const std::optional<std::array<float, 10>>& values, bool synced)
{
    return fxKnobLabelRow (type, values ? values->data() : nullptr, synced);
}

// The short form of a caption: a fixed table, else its first six characters.
juce::String shortParamLabel (const juce::String& caption);

// One knob group of a unit.
struct KnobRowSpec
{
    int row = 0;
    const char* legend = "";
    std::vector<const char*> captions; // up to five; "MIX" is the mix knob
    int rowKind = 0;                   // 0 ordinary; 1..8 placements beside the visual
};

// The groups of a type in their binding order; the mode flag is REVERB's IR algorithm,
// DEGRADE's TAPE engine, GATER's STEPS mode or RESONATOR's COMB mode. Empty for the types
// without groups and for any type outside 1..25.
std::vector<KnobRowSpec> fxKnobRowSpecs (int type, bool mode);

struct KnobSlot
{
    int knob = -1;           // knob index 0..9, -1 = MIX
    int row = 0, column = 0;
    int rowKind = 0;
    bool stretch = false;    // stretched to the end of the unit's visual
    int columns = 6;         // columns of the row
    int span = 1;
    float from = -1.0f, to = -1.0f; // x fractions of the usable width; -1 when unset
};

struct LegendItem
{
    juce::String text;
    int row = 0, column = 0, count = 1;
    int rowKind = 0;
    int columns = 6;
    float from = -1.0f, to = -1.0f;
};

struct KnobLayout
{
    std::vector<KnobSlot> slots;
    std::vector<LegendItem> legends;
    int rows = 1; // the unit's height in rack units

    const KnobSlot* slotOf (int knob) const noexcept
    {
        for (const auto& s : slots)
            if (s.knob == knob)
                return &s;
        return nullptr;
    }
};

KnobLayout buildKnobLayout (int type, const KnobLabelRow& labels, bool mode);

struct RowGeometry
{
    int legendY = 0, captionY = 0, knobY = 0; // strip pixels; a knob's top is knobY - 4
};
RowGeometry fxRowGeometry (int rowKind, int row);

// The x where the unit's visual ends on a strip of width w.
int fxDisplayExtent (int stripWidth, int type);

struct SlotSpan
{
    float x = 0.0f, width = 0.0f;
};
SlotSpan knobSlotSpan (int stripWidth, int type, const KnobSlot& slot);
juce::Rectangle<int> slotCaptionRect (int stripWidth, int type, const KnobSlot& slot);
juce::Rectangle<int> slotKnobBounds (int stripWidth, int type, const KnobSlot& slot);
juce::Rectangle<int> legendRect (int stripWidth, int type, const LegendItem& legend);

// Strip height in pixels of a unit with that many rack units (1 to 3).
int fxStripHeightForUnits (int units) noexcept;
} // namespace varn
