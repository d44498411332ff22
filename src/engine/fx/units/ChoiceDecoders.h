#pragma once

namespace palix
{
// Choices of FX values: a 0..1 parameter value turned into a choice index.

// FILTER type and section-filter type: floor (clamp (x) * 18), 0..17.
int decodeFilterType (float x) noexcept;

// Three-way choice: floor (clamp (x) * 3), 0..2.
int decodeChoice3 (float x) noexcept;

// Five-way choice (the REVERB shimmer interval): floor (min (clamp (x), 0.999) * 5),
// 0..4; a value that is not finite counts as 0.5.
int decodeChoice5 (float x) noexcept;

// Switch: true when x is finite and >= 0.5.
bool decodeSwitch (float x) noexcept;
} // namespace palix
