/*
 * Supplies shared property names, typed reads of a component's properties and the editor's scale
 * factor. Each name function keeps one Identifier from its first call on, so a read during
 * painting does not have to build it from text again. The readers leave the component unchanged
 * and answer a missing entry with a default.
 */
#include "ui/base/Styling.h"

#include <array>
#include <utility>

namespace varn
{
#define VARN_SHARED_ID(function, name)                                                                                 \
    const juce::Identifier& function()                                                                                 \
    {                                                                                                                  \
        static const juce::Identifier id (name);                                                                       \
        return id;                                                                                                     \
    }

VARN_SHARED_ID (stepperId, "stepper")
VARN_SHARED_ID (centerLabelId, "centerLabel")
VARN_SHARED_ID (labelWarnId, "labelWarn")
VARN_SHARED_ID (diagOpId, "diagOp")
VARN_SHARED_ID (srcIconId, "srcIcon")
VARN_SHARED_ID (litId, "lit")
VARN_SHARED_ID (varnLcdId, "varnLcd")
VARN_SHARED_ID (legendAboveId, "legendAbove")
VARN_SHARED_ID (ringFaceId, "ringFace")

#undef VARN_SHARED_ID

bool flagProperty (const juce::Component& component, const juce::Identifier& name)
{
    if (const auto* value = component.getProperties().getVarPointer (name))
        return static_cast<bool> (*value);
    return false;
}

int intProperty (const juce::Component& component, const juce::Identifier& name, int fallback)
{
    // The pointer tells a missing entry from a stored 0: the stored 0 is returned, and the
    // fallback is used only when there is no entry.
    if (const auto* value = component.getProperties().getVarPointer (name))
        return static_cast<int> (*value);
    return fallback;
}

juce::String textProperty (const juce::Component& component, const juce::Identifier& name)
{
    if (const auto* value = component.getProperties().getVarPointer (name))
        return value->toString();
    return {};
}

bool hasProperty (const juce::Component& component, const juce::Identifier& name)
{
    return component.getProperties().contains (name);
}

float uiScaleForPercent (int percent) noexcept
{
    // The listed sizes win over the formula below, which matters for 90: the formula would give
    // 0.99, not the exact 1.0 of the design size.
    static constexpr std::array<std::pair<int, float>, 7> fixed { {
        { 75, 0.825f }, { 90, 1.0f }, { 100, 1.1f }, { 110, 1.21f }, { 125, 1.375f }, { 150, 1.65f }, { 175, 1.925f } } };
    for (const auto& [p, factor] : fixed)
        if (p == percent)
            return factor;
    // Percentages outside the table are not limited: 200 gives 2.2, and 0 gives 0.
    return static_cast<float> (percent) * 1.1f / 100.0f;
}
} // namespace varn
