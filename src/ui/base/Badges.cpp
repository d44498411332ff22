/*
 * Draws badges and algorithm diagrams directly into the Graphics it is given and keeps nothing
 * between calls. paintAlgorithmDiagram looks up the algorithm's row, gets its node rectangles from
 * algorithmNodeBounds, then paints background, wires, carrier stubs and nodes in that order, so
 * later layers lie over earlier ones. Wires go through paintAlgorithmLink, and lit nodes through
 * paintBadge. An unknown algorithm ends the drawing before anything is painted.
 */
#include "ui/base/Badges.h"

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/fm/EzAlgorithmModel.h"

#include <cmath>

namespace varn
{
namespace
{
// The colour with its alpha multiplied by the factor, at most fully opaque.
juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    // The product is held to 0..255 before the cast, since a byte can't hold more: full alpha at
    // 0.35 gives 89, and at 1.2 it stays 255 instead of wrapping.
    const float alpha = static_cast<float> (c.getAlpha()) * std::max (0.0f, factor);
    return c.withAlpha (static_cast<juce::uint8> (std::min (255.0f, std::round (alpha))));
}

bool bit (unsigned int mask, int i) noexcept { return (mask & (1u << i)) != 0; }

void drawBadgeCaption (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour colour)
{
    if (text.isEmpty())
        return;
    const auto font = cachedFont (fontKind::barlow, 8.5f, true, 0.0f);
    drawGlyphFallbackText (g, text, r.translated (0.0f, 0.5f), juce::Justification::centred, colour, font);
}
} // namespace

void paintBadge (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, int state, const juce::String& text,
                 float outlineThickness, float factor)
{
    juce::Colour caption;
    if (state == badgeState::filled)
    {
        paintGlowAround (g, r, 3.0f, 0.25f * factor, colour);
        g.setColour (scaledAlpha (colour, factor));
        g.fillRect (r);
        // The black edge needs a badge at least 10 px wide, so the 7 px diagram nodes go without
        // it.
        if (r.getWidth() >= 10.0f)
        {
            g.setColour (scaledAlpha (black, factor));
            g.drawRect (r, 1.0f);
        }
        // Whichever of the two text colours contrasts more with the fill wins; a tie goes to
        // onAccentText.
        caption = contrastRatio (ink, colour) > contrastRatio (onAccentText, colour) ? ink : onAccentText;
        caption = scaledAlpha (caption, factor);
    }
    else
    {
        // The upper clamp matters for translucent colours, which scaledAlpha alone would let grow
        // stronger than they came in.
        const float f = juce::jlimit (0.0f, 1.0f, factor);
        const auto tone = state == badgeState::outlined ? colour : mutedText;
        g.setColour (scaledAlpha (tone, f));
        g.drawRect (r, outlineThickness);
        caption = scaledAlpha (state == badgeState::outlined ? legibleOnPalette (colour) : mutedText, f);
    }

    drawBadgeCaption (g, r, text, caption);
}

juce::Rectangle<float> algorithmNodeBounds (juce::Rectangle<float> r, int algorithm, int op)
{
    const auto* alg = ez::algorithmRow (algorithm);
    if (alg == nullptr || op < 0 || op > 3)
        return {};
    // The grid spans 10 px per step plus one 7 px node, and the floor keeps the margin whole so
    // nodes stay on the rectangle's pixel grid. Three columns span 27 px; in a width of 40 the
    // margin is 6.5, taken as 6.
    const float gx = r.getX() + std::floor ((r.getWidth() - (static_cast<float> (alg->columns - 1) * 10.0f + 7.0f)) / 2.0f);
    const float gy = r.getY() + std::floor ((r.getHeight() - (static_cast<float> (alg->rows - 1) * 10.0f + 7.0f)) / 2.0f);
    return { gx + 10.0f * alg->cells[op].column, gy + 10.0f * alg->cells[op].row, 7.0f, 7.0f };
}

void paintAlgorithmLink (juce::Graphics& g, juce::Point<float> from, float busY, juce::Point<float> to, juce::Colour colour,
                         float thickness)
{
    // The pieces overlap by half a thickness to square the corners. From (10, 7) to (30, 17) with
    // the bus at 12 and thickness 2, the first upright covers y 7..13, the bar x 9..31, and the
    // last upright y 11..17.
    const float t = thickness, half = 0.5f * thickness;
    juce::Path path;
    path.addRectangle (from.x - half, from.y, t, busY - from.y + half);
    if (std::abs (to.x - from.x) > 0.01f)
        path.addRectangle (std::min (from.x, to.x) - half, busY - half, std::abs (to.x - from.x) + t, t);
    path.addRectangle (to.x - half, busY - half, t, to.y - busY + half);
    // One path with non-zero winding fills the overlaps once, so a translucent wire shows no
    // darker corners and no holes.
    path.setUsingNonZeroWinding (true);
    g.setColour (colour);
    g.fillPath (path);
}

void paintAlgorithmDiagram (juce::Graphics& g, juce::Rectangle<float> r, int algorithm, const AlgorithmDiagramStyle& style)
{
    const auto* alg = ez::algorithmRow (algorithm);
    if (alg == nullptr)
        return;

    if (style.selected && ! style.detailed)
    {
        g.setColour (withAlphaByte (warm, 10));
        g.fillRect (r.getX(), r.getY() + 2.0f, std::max (0.0f, r.getWidth()), std::max (0.0f, r.getHeight() - 4.0f));
    }

    std::array<juce::Rectangle<float>, 4> nodes;
    for (int i = 0; i < 4; ++i)
        nodes[static_cast<size_t> (i)] = algorithmNodeBounds (r, algorithm, i);
    // The mask keeps the index inside the four nodes.
    const auto node = [&nodes] (int i) { return nodes[static_cast<size_t> (i & 3)]; };
    const auto dimFactor = [&style] (int i) { return bit (style.dimmedMask, i) ? 0.35f : 1.0f; };

    if (style.detailed)
    {
        for (int k = 0; k < alg->linkCount; ++k)
        {
            const int m = alg->links[k].modulator, t = alg->links[k].target;
            const juce::Point<float> from (node (m).getX() + 3.5f, node (m).getY() + 7.0f);
            const juce::Point<float> to (node (t).getX() + 3.5f, node (t).getY());
            const float busY = 0.5f * (from.y + to.y);
            // One silent end is enough to grey the whole wire.
            if (bit (style.mutedMask, m) || bit (style.mutedMask, t))
                paintAlgorithmLink (g, from, busY, to, mutedText, 1.0f);
            else
            {
                // The modulator sets the wire's strength. Level 0 still leaves 0.35, so the link
                // stays visible; 0.5 gives 0.675, and dimming multiplies that by 0.35.
                const float level = juce::jlimit (0.0f, 1.0f, style.levels[static_cast<size_t> (m)]);
                paintAlgorithmLink (g, from, busY, to, atOpacity (operatorColour (m), (level * 0.65f + 0.35f) * dimFactor (m)),
                                    2.0f);
            }
        }

        for (int i = 0; i < 4; ++i)
        {
            if ((alg->carrierMask & (1u << i)) == 0)
                continue;
            // The stub is 2 px wide from 2.5, so it is centred on 3.5, the same axis the wires
            // use.
            g.setColour (bit (style.mutedMask, i) ? mutedText : scaledAlpha (operatorColour (i), dimFactor (i)));
            g.fillRect (node (i).getX() + 2.5f, node (i).getY() + 7.0f, 2.0f, 3.0f);
        }
    }

    // A lit node is a filled badge with its letter; any other node is the letter alone.
    for (int i = 0; i < 4; ++i)
    {
        const auto colour = operatorColour (i);
        const auto letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i));
        if (! style.detailed || bit (style.mutedMask, i))
        {
            // Full strength is only for the selected plain form. A muted node in the detailed form
            // gets 0.7, or 0.245 when dimmed as well.
            const float o = (style.selected && ! style.detailed ? 1.0f : 0.7f) * dimFactor (i);
            drawBadgeCaption (g, node (i), letter, atOpacity (legibleOnPalette (colour), o));
        }
        else
            paintBadge (g, node (i), colour, badgeState::filled, letter, 1.0f, dimFactor (i));
    }
}
} // namespace varn
