#pragma once

// Painting a feed scene: every display-list item by its drawing style, and the text labels.
// The panel's two colours (accent and accent2) come from the unit's plate; everything else
// is fixed ink of the theme.

#include "ui/fx/FeedScene.h"

#include <juce_graphics/juce_graphics.h>

namespace varn::fxfeed
{
inline constexpr juce::uint32 defaultAccent = 0xFFFF5C00;
inline constexpr juce::uint32 defaultAccent2 = 0xFFFFB400;

// The colour with its alpha set to round(clamp(alpha, 0, 1) x 255).
juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept;

// One item as its kind says; nothing for an empty path, an item wholly outside the clip or
// a kind above ColourLine.
void paintSceneItem (juce::Graphics& g, const SceneItem& item, const FeedScene& scene, juce::Colour accent,
                     juce::Colour accent2);

// The items in order. modelOpacity is what the items of the computed picture get: 1 while no
// live picture shows, 0 to hide them, between for the fade back (drawn in a layer).
void paintSceneItems (juce::Graphics& g, const FeedScene& scene, juce::Colour accent, juce::Colour accent2,
                      float modelOpacity = 1.0f);

// The labels' font (the tabular Barlow at height 8, or its Space Mono twin for the text)
// and the width of a text in it.
juce::Font labelFont (const juce::String& text);
float labelTextWidth (const juce::String& text);

// One label in its laid-out box, by its style.
void paintSceneLabel (juce::Graphics& g, const SceneLabel& label, Rect box);
} // namespace varn::fxfeed
