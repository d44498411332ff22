#pragma once

// Drawing aids for faceplate authors, written into the faceplates folder on request: one
// template picture per strip height marking where the strip draws its fixed parts and knobs
// over a faceplate, and a README that explains the faceplate files. The faceplate reader
// never takes these files. Message thread only.

#include <juce_graphics/juce_graphics.h>

namespace varn
{
// The template heights in the strip's own units (the pictures are drawn at twice that).
constexpr int templateWidth = 400;
constexpr int templateHeight (int units) noexcept { return units == 3 ? 184 : 136; }

// The README text with "\n" line ends (it is written with CR LF).
juce::String faceplateReadmeText();
// The template of a strip n units tall (2 or 3), 800 x 2H pixels.
juce::Image renderFaceplateTemplate (int units);

// One mark: when filled the rectangle in the colour at alpha 0x59, then its 1-unit outline,
// then the label fitted centred inside (at most 3 lines).
void drawTemplateBox (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, const juce::String& label,
                      bool filled);

// Writes TEMPLATE-2U.png, TEMPLATE-3U.png and README.txt into the folder (made when missing),
// each replacing what was there; true when all three were written. When one of them is a link,
// nothing is written and the reason is in *refusal.
bool writeFaceplateTemplates (const juce::File& folder, juce::String* refusal = nullptr);
} // namespace varn
