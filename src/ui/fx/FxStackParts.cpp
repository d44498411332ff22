#include "ui/fx/FxStackParts.h"

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

namespace varn
{
namespace
{
constexpr float earWidth = 22.0f;
}

StackHeader::StackHeader (int stackIndex) : stack (stackIndex) {}

void StackHeader::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const bool marked = lit || (tab && shown);
    auto style = defaultPlateStyle();
    style.sheen = false;
    paintPlate (g, b, juce::jlimit (0.0f, 12.0f, std::min (b.getWidth(), b.getHeight()) * 0.25f), style);

    const auto ear = juce::Rectangle<float> (4.0f, 4.0f, earWidth, b.getHeight() - 8.0f);
    paintWell (g, ear, wellTop, wellBot);
    drawSoftBoldText (g, earText(), ear, juce::Justification::centred, marked ? accent : dimText,
                      cachedFont (1, 8.0f, true, 0.04f));

    const auto font = cachedFont (1, 8.0f, true, 0.12f);
    drawEmbossedText (g, title(), { earWidth + 16.0f, 1.0f, 70.0f, b.getHeight() - 2.0f },
                      juce::Justification::centredLeft, marked ? accent : softText, font);

    const auto count = juce::String (unitCount) + " FX";
    drawTabularText (g, count, b.withTrimmedRight (10.0f), juce::Justification::centredRight, 8.0f,
                     unitCount > 0 ? softText : dimText, 0.04f);
}

void StackHeader::mouseUp (const juce::MouseEvent& e)
{
    if (tab && onSelect && getLocalBounds().contains (e.getPosition()))
        onSelect (stack);
}

void AddRow::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat().reduced (1.0f);
    const bool full = isPoolFull && isPoolFull();
    g.setColour (withAlphaByte (full ? dimText : softText, 0x60));
    const float dashes[] = { 3.0f, 3.0f };
    juce::Path outline;
    outline.addRectangle (b);
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.fillPath (dashed);
    drawSoftBoldText (g, full ? juce::String ("FX POOL FULL") : juce::String ("+ ADD FX"), b, juce::Justification::centred,
                      full ? amber : softText, cachedFont (1, 8.0f, true, 0.12f));
}

void AddRow::mouseUp (const juce::MouseEvent& e)
{
    if (onClick && getLocalBounds().contains (e.getPosition()) && ! (isPoolFull && isPoolFull()))
        onClick();
}

void StackVeil::paint (juce::Graphics& g)
{
    g.fillAll (withAlphaByte (black, 0x90));
}
} // namespace varn
