#pragma once

// Painting a feed scene: every display-list item by its drawing style, and the text labels.
// The panel's two colours (accent and accent2) come from the unit's plate; everything else
// is fixed ink of the theme.

#include "ui/fx/visuals/FeedScene.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace varn::fxfeed
{
inline constexpr juce::uint32 defaultAccent = 0xFFFF5C00;
inline constexpr juce::uint32 defaultAccent2 = 0xFFFFB400;

// The colour with its alpha set to round(clamp(alpha, 0, 1) x 255).
juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept;

// The outlines an item's strokes fill, made once per scene: a repaint of a small box (a marker
// moving over the picture) then fills them in place of stroking every crossing path again.
// They serve only the path they were made from, at display scales up to `scale`.
struct ItemOutlines
{
    int32_t kind = -1;
    float scale = 1.0f;
    juce::Path source, line, halo;
};

// The outlines of every item of the scene, stroked as finely as a display scale needs.
std::vector<ItemOutlines> strokeSceneItems (const FeedScene& scene, float scale);

// One item as its kind says; nothing for an empty path, an item wholly outside the clip or
// a kind above ColourLine. Outlines made for another path or a smaller scale are ignored.
void paintSceneItem (juce::Graphics& g, const SceneItem& item, const FeedScene& scene, juce::Colour accent,
                     juce::Colour accent2, const ItemOutlines* outlines = nullptr);

// The items in order. modelOpacity is what the items of the computed picture get: 1 while no
// live picture shows, 0 to hide them, between for the fade back (drawn in a layer). The
// outlines, when given, are one per item.
void paintSceneItems (juce::Graphics& g, const FeedScene& scene, juce::Colour accent, juce::Colour accent2,
                      float modelOpacity = 1.0f, const std::vector<ItemOutlines>* outlines = nullptr);

// The labels' font (the tabular Barlow at height 8, or its Space Mono twin for the text)
// and the width of a text in it.
juce::Font labelFont (const juce::String& text);
float labelTextWidth (const juce::String& text);

// One label in its laid-out box, by its style.
void paintSceneLabel (juce::Graphics& g, const SceneLabel& label, Rect box);
} // namespace varn::fxfeed
