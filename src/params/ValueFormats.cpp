#include "params/ValueFormats.h"

#include <cmath>

namespace palix
{
namespace
{
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
bool isSign (juce::juce_wchar c) { return c == '+' || c == '-'; }

juce::juce_wchar charAt (const juce::String& t, int i)
{
    return i >= 0 && i < t.length() ? t[i] : 0;
}
} // namespace

double roundHalfAway (double x)
{
    return std::round (x);
}

double roundToDecimals (double x, int n)
{
    const double scale = std::pow (10.0, (double) n);
    return std::round (x * scale) / scale;
}

juce::String normaliseValueText (const juce::String& text)
{
    auto t = text.trim()
                 .replace (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")), "-")
                 .replace (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")), "x")
                 .replace (juce::String (juce::CharPointer_UTF8 ("\xc2\xbc")), "1/4")
                 .replace (juce::String (juce::CharPointer_UTF8 ("\xc2\xbd")), "1/2")
                 .replace (juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")), "ct")
                 .replace (",", ".");

    return t.removeCharacters (" \t\r\n").toLowerCase();
}

ParsedValueText parseValueText (const juce::String& text)
{
    ParsedValueText p;
    p.normalised = normaliseValueText (text);
    const auto& t = p.normalised;
    const int n = t.length();

    int i = 0;

    for (; i < n; ++i)
    {
        const auto c = t[i], c1 = charAt (t, i + 1), c2 = charAt (t, i + 2);

        if (isDigit (c) || (c == '.' && isDigit (c1))
            || (isSign (c) && isDigit (c1)) || (isSign (c) && c1 == '.' && isDigit (c2)))
            break;
    }

    if (i >= n)
    {
        p.before = t;
        return p;
    }

    const int start = isSign (t[i]) ? i + 1 : i;
    int end = start;
    bool seenPoint = false;

    for (; end < n; ++end)
    {
        const auto c = t[end];

        if (c == '.' && ! seenPoint)
            seenPoint = true;
        else if (! isDigit (c))
            break;
    }

    const double magnitude = t.substring (start, end).getDoubleValue();
    p.found = true;
    p.value = t[i] == '-' ? -magnitude : magnitude;
    p.before = t.substring (0, i);
    p.after = t.substring (end);
    return p;
}
} // namespace palix
