/*
 * Builds the parameter names a host sees from the current state of an FX slot or filter, and reads
 * that state through the slot's linked parameters. The FX names come together in
 * fxSlotParameterName, which adds the slot prefix and chooses between a full and a brief wording
 * by the length the host allows. Captions depend on a rule installed through setFxCaptionRule, the
 * one piece of shared mutable state here; names asked for before that are written as unused.
 */
#include "params/ParameterClasses.h"
#include "params/ChoiceNames.h"
#include "params/ValueFormats.h"

namespace palix
{
int FxSlotRefs::currentType() const noexcept
{
    return type != nullptr ? type->getIndex() : 0;
}

std::array<float, 10> FxSlotRefs::currentValues() const noexcept
{
    std::array<float, 10> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = params[i] != nullptr ? params[i]->get() : 0.0f;
    return values;
}

bool FxSlotRefs::isSynced() const noexcept
{
    return sync != nullptr && sync->get();
}

FxParamContext FxSlotRefs::displayContext() const noexcept
{
    FxParamContext c;
    if (type != nullptr)
        c.type = type->getIndex();
    c.synced = isSynced();

    const auto read = [this] (int i, float& field)
    {
        if (auto* p = params[(size_t) i])
            field = p->get();
    };
    read (0, c.p0);
    read (4, c.p4);
    read (5, c.p5);
    read (9, c.p9);

    if (tempo != nullptr)
        c.bpm = tempo->load();
    return c;
}

juce::String cutNameToLength (const juce::String& text, int maximumLength)
{
    return maximumLength > 0 ? cutToLength (text, maximumLength) : juce::String();
}

juce::String filterLiveName (const ParameterNames& names, int maximumLength)
{
    // The brief name may still be too long, so the choice is followed by a cut.
    const auto& chosen = maximumLength >= names.full.length() ? names.full : names.brief;
    return cutNameToLength (chosen, maximumLength);
}

juce::String fxSlotParameterName (int slot, const juce::String& full, const juce::String& brief, int maximumLength)
{
    const auto prefix = "FX " + juce::String (slot + 1) + " ";
    auto name = prefix + full;
    // The prefix counts towards the limit: "FX 1 XOVER LOW" has 14 characters, so a limit of 12
    // switches to "FX 1 XO LO".
    if (name.length() > maximumLength)
        name = prefix + brief;
    return cutNameToLength (name, maximumLength);
}

namespace
{
    juce::String shortTypeName (int type)
    {
        if (type <= 0)
            return {};

        switch (type)
        {
            case 6:  return "DISTORT";
            case 7:  return "COMP";
            case 9:  return "CONV";
            case 13: return "PITCH";
            case 17: return "TRANS";
            case 19: return "SATUR";
            case 22: return "MULTI";
            case 25: return "RESO";
            default: break;
        }
        // Types without a short form use the display table, where an index past the end gives the
        // last name.
        return fxTypeNames[juce::jmin (type, fxTypeNames.size() - 1)];
    }

    // Atomic because a host may ask for names on another thread than the one that installs the
    // rule.
    std::atomic<FxCaptionRule> captionRule { nullptr };
} // namespace

juce::String fxUnitLiveName (int slot, int type, const char* label, int maximumLength)
{
    const juce::String brief (label);
    const auto typeName = shortTypeName (type);
    // Type 0 has no type name, so the label stands alone. For type 6 in slot 0, a label "MIX"
    // gives "FX 1 DISTORT MIX", or "FX 1 MIX" when that is too long.
    const auto full = typeName.isNotEmpty() ? typeName + " " + brief : brief;
    return fxSlotParameterName (slot, full, brief, maximumLength);
}

juce::String fxParamLiveNameForCaption (int slot, const std::optional<juce::String>& caption, int index,
                                        int maximumLength)
{
    if (caption.has_value())
    {
        const auto& full = *caption;
        auto brief = full;
        if (full == "XOVER LOW")       brief = "XO LO";
        else if (full == "XOVER HIGH") brief = "XO HI";
        else if (full == "PHASE L")    brief = "PH L";
        else if (full == "PHASE R")    brief = "PH R";
        return fxSlotParameterName (slot, full, brief, maximumLength);
    }

    // Numbered from 1 for the reader, so index 3 gives "(UNUSED 4)" or, when short of room, "-4".
    const auto number = juce::String (index + 1);
    return fxSlotParameterName (slot, "(UNUSED " + number + ")", "-" + number, maximumLength);
}

void setFxCaptionRule (FxCaptionRule rule) noexcept { captionRule.store (rule); }
FxCaptionRule getFxCaptionRule() noexcept { return captionRule.load(); }

juce::String fxParamLiveName (int slot, int type, const float values[10], bool synced, int index, int maximumLength)
{
    std::optional<juce::String> caption;
    // The pointer is loaded once, so the null test and the call use the same rule even if another
    // is installed in between.
    if (auto rule = captionRule.load())
        if (auto text = rule (type, values, synced, index); text.isNotEmpty())
            caption = std::move (text);
    return fxParamLiveNameForCaption (slot, caption, index, maximumLength);
}
} // namespace palix
