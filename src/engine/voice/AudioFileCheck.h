#pragma once

#include <juce_core/juce_core.h>

// A look at a WAV or AIFF file's chunks before the framework's readers see it. Those readers
// size some metadata buffers by the lengths the chunks declare, and build a channel layout from
// the format chunk that cannot hold every value a file may declare (more than 64 channels form
// channel types outside their enumeration; a WAV channel mask with its top bit set is negated as
// the lowest integer). Files the readers would read wrongly are told apart here.
namespace palix::audiofile
{
enum class Container
{
    other,        // not WAV or AIFF (FLAC, or not audio): the readers decide
    riffOrForm,   // WAV or AIFF whose chunks fit the file
    damaged,      // a chunk other than the audio data claims more bytes than the file holds
    unreadable    // a format chunk the readers cannot represent
};

// The most channels a WAV or AIFF file may declare to be read.
constexpr int maxChannels = 64;

// Walks the file's top-level chunks (at most 4096). The stream's position is left anywhere.
Container checkContainer (juce::InputStream& in);
} // namespace palix::audiofile
