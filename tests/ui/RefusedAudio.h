#pragma once

// Audio files the loaders turn down although they are there and are audio, for the tests of
// what the user is told: bytes made by hand, each a few hundred bytes.
#include "../audiofiles/CraftedAudio.h"

namespace varn::test
{
// A WAV of 12-bit samples: a sample size no reader here decodes.
inline std::vector<uint8_t> twelveBitWav()
{
    audiotest::Image b;
    b.id ("RIFF").le32 (0).id ("WAVE");
    b.id ("fmt ").le32 (16).le16 (1).le16 (1).le32 (44100).le32 (88200).le16 (2).le16 (12);
    b.id ("data").le32 (400).zeros (400);
    return b.fixRiff().v;
}

// A WAV whose "smpl" chunk declares more loops than it holds.
inline std::vector<uint8_t> damagedChunkWav()
{
    auto b = audiotest::wavHead (200);
    b.id ("smpl").le32 (60).zeros (28).le32 (16u << 20).le32 (0).zeros (24);
    return b.fixRiff().v;
}

inline bool writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace varn::test
