#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Painters for the FM panels: small captioned badges, and the mini diagram of one of the 11
// fixed four-operator algorithms (operators as 7 px nodes on a 10 px grid in their colours,
// links as orthogonal wires, short output stubs under the carriers).
namespace varn
{
namespace badgeState
{
inline constexpr int filled = 0;
inline constexpr int outlined = 1;
inline constexpr int off = 2;
} // namespace badgeState

// A badge in the colour; `factor` scales its alpha (a filled badge may go above 1, capped
// at full alpha; an outlined one is clamped to 0..1).
void paintBadge (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, int state, const juce::String& text,
                 float outlineThickness, float factor);

struct AlgorithmDiagramStyle
{
    bool detailed = false;       // links, output stubs and filled nodes
    bool selected = false;       // highlighted (in the plain form also full-strength outlines)
    unsigned int dimmedMask = 0; // bit i: operator i drawn at 35 %
    unsigned int mutedMask = 0;  // bit i: operator i silent (grey wires, outline node)
    std::array<float, 4> levels { 1.0f, 1.0f, 1.0f, 1.0f }; // per operator, its links' strength
};

// The node (7 x 7) of an operator of algorithm n centred in the rectangle; empty when n is
// not 1..11.
juce::Rectangle<float> algorithmNodeBounds (juce::Rectangle<float> r, int algorithm, int op);

// Nothing for an algorithm outside 1..11.
void paintAlgorithmDiagram (juce::Graphics& g, juce::Rectangle<float> r, int algorithm, const AlgorithmDiagramStyle& style);

// A wire down from `from` to the bus height, across, and down into `to`.
void paintAlgorithmLink (juce::Graphics& g, juce::Point<float> from, float busY, juce::Point<float> to, juce::Colour colour,
                         float thickness);
} // namespace varn
