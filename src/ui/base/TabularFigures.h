#pragma once

#include <juce_core/juce_core.h>

namespace varn
{
// The framework shapes text with a fixed feature set and cannot turn on a font's OpenType
// "tnum" feature. This makes a copy of a TrueType file whose character map already sends
// every character to the glyph the font's "tnum" substitutions would put in its place, so
// text set in the copy has tabular figures wherever it is drawn or measured.
//
// Returns an empty block when the file cannot be read, has no single-glyph "tnum"
// substitutions, or would need a character map larger than one format-4 table holds.
juce::MemoryBlock makeTabularFigureFont (const void* data, size_t size);
} // namespace varn
