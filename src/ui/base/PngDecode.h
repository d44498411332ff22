#pragma once

// Decoding PNG files that come from outside (faceplates).
//
// The framework's PNG reader, built against the system's libpng (as the Linux packages of the
// framework are), does not survive an error that libpng raises: its error handler returns into
// a jump buffer whose frame is gone, so one damaged chunk brings the process down. This decoder
// calls libpng itself with an error handler that ends the read cleanly, so every error libpng
// raises is a refusal with libpng's own message. Where the framework carries its own copy of
// libpng (Windows, macOS), that copy's error path does end the read, and the framework's reader
// is used. Any thread but the audio thread.

#include <juce_graphics/juce_graphics.h>

namespace varn
{
// The picture of a whole PNG file held in memory, as premultiplied ARGB (16-bit samples cut to
// 8 bits, palettes, grey and transparency expanded, no gamma applied: the framework reader's
// result). An invalid image when the decoder refuses the data; *error (when given) then holds the
// reason, "damaged PNG data: " followed by the decoder's message where it gives one. Pictures
// wider or taller than maxSide are refused.
juce::Image decodePngBytes (const void* data, size_t size, int maxSide, juce::String* error = nullptr);
} // namespace varn
