#include "params/ParameterClasses.h"
#include "params/ChoiceNames.h"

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

juce::String cutToLength (const juce::String& text, int maximumLength)
{
    if (maximumLength <= 0)
        return {};
    return text.length() > maximumLength ? text.substring (0, maximumLength) : text;
}

juce::String cutValueText (const juce::String& text, int maximumLength)
{
    return maximumLength > 0 && text.length() > maximumLength ? text.substring (0, maximumLength) : text;
}

juce::String filterLiveName (const ParameterNames& names, int maximumLength)
{
    const auto& chosen = maximumLength >= names.full.length() ? names.full : names.brief;
    return cutToLength (chosen, maximumLength);
}

juce::String fxSlotParameterName (int slot, const juce::String& full, const juce::String& brief, int maximumLength)
{
    const auto prefix = "FX " + juce::String (slot + 1) + " ";
    auto name = prefix + full;
    if (name.length() > maximumLength)
        name = prefix + brief;
    return cutToLength (name, maximumLength);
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
        return fxTypeNames[juce::jmin (type, fxTypeNames.size() - 1)];
    }

    std::atomic<FxCaptionRule> captionRule { nullptr };
} // namespace

juce::String fxUnitLiveName (int slot, int type, const char* label, int maximumLength)
{
    const juce::String brief (label);
    const auto typeName = shortTypeName (type);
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

    const auto number = juce::String (index + 1);
    return fxSlotParameterName (slot, "(UNUSED " + number + ")", "-" + number, maximumLength);
}

void setFxCaptionRule (FxCaptionRule rule) noexcept { captionRule.store (rule); }
FxCaptionRule getFxCaptionRule() noexcept { return captionRule.load(); }

juce::String fxParamLiveName (int slot, int type, const float values[10], bool synced, int index, int maximumLength)
{
    std::optional<juce::String> caption;
    if (auto rule = captionRule.load())
        caption = rule (type, values, synced, index);
    return fxParamLiveNameForCaption (slot, caption, index, maximumLength);
}

juce::String onOffText (bool on, int maximumLength)
{
    return cutValueText (on ? "On" : "Off", maximumLength);
}

namespace
{
    // The first number in already trimmed, lower-cased text: an optional sign, digits and
    // at most one decimal point.
    std::optional<double> firstNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        while (! p.isEmpty())
        {
            const auto start = p;
            auto q = p;
            if (*q == '-' || *q == '+')
                ++q;
            bool digits = false, point = false;
            while (! q.isEmpty() && (juce::CharacterFunctions::isDigit (*q) || (*q == '.' && ! point)))
            {
                digits = digits || juce::CharacterFunctions::isDigit (*q);
                point = point || *q == '.';
                ++q;
            }
            if (digits)
            {
                return juce::String (start, q).getDoubleValue();
            }
            ++p;
        }
        return std::nullopt;
    }
} // namespace

bool parseBoolText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase().removeCharacters (" \t\r\n");
    if (t == "on" || t == "true" || t == "yes" || t == "enabled")
        return true;
    if (t == "off" || t == "false" || t == "no" || t == "disabled")
        return false;

    const auto number = firstNumber (t);
    return number.has_value() && *number >= 0.5;
}

juce::String randomSwitchText (bool on, int maximumLength)
{
    return cutValueText (on ? "RANDOM" : "SHAPE", maximumLength);
}

bool parseRandomSwitchText (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    return t == "RANDOM" || t == "RND" || t == "ON" || t == "1";
}
} // namespace palix
