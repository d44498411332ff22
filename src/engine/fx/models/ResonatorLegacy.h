#pragma once

#include "engine/fx/models/ResonatorModel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The resonator settings of older state documents and their conversion, version by
// version, to the current ResonatorModel. Each upgrade takes the slot's ten parameter
// values (made valid first: NaN becomes 0.5, everything limited to 0..1) and rewrites
// them to the meaning the next version gives them. Nothing here fails: a text that does
// not match its version's form gives that version's default record.
namespace palix
{
// Version 1: a note mask, a stack count, a mode and four switches.
struct ResonatorSetupV1
{
    int32_t keyMask = 129;  // 0..4095
    int32_t stack = 3;      // 1..4
    int32_t legacyMode = 0; // 0..2
    bool flag1 = true;
    bool flag2 = true;
    bool flag3 = false;
    bool flag4 = true;

    // At least 7 comma-separated fields (of the first 256 characters), else the default.
    static ResonatorSetupV1 fromText (const juce::String& text);
};

// Versions 2 and 4: lit pitch classes with an attenuation each.
struct ResonatorKeyModel
{
    uint32_t keyMask = 1;                 // bit k: pitch class k lit (12 bits)
    std::array<uint8_t, 12> keyAtten {};  // attenuation in half-dB steps, 0..48
    bool followNote = true;
    bool scaleMode = false;
    int32_t stack = 1;
    bool followMidi = false;
    int32_t glide = 1;
    bool reservedA = false;
    bool reservedB = false;
    int32_t reservedC = 0;
    bool afterChain = true;
    int32_t parkedPosition = -1;

    // "v2" with more than 10 fields; "v4" with at least 12 (field 12: 24 hex digits of
    // attenuations). Anything else gives the default key model.
    static ResonatorKeyModel fromTextV2 (const juce::String& text);
    static ResonatorKeyModel fromTextV4 (const juce::String& text);

    // Fields 1..11 of a "v2", "v3" or "v4" text (the mask limited to 24 bits here).
    void readCommonFields (std::span<const std::string_view> fields);

    // Mask to 12 bits, attenuations capped at 48, stack 1..4, glide 0..4, reservedC 0..3,
    // parked position -1..6912.
    void sanitise();
};

// Version 3: the key model with a second octave of keys.
struct ResonatorKeyModelV3
{
    ResonatorKeyModel keys;
    uint32_t keyMask24 = 1;               // 24 keys: bit k and bit k + 12 are one pitch class
    std::array<uint8_t, 24> keyAtten24 {};
    bool rootOnly = false;
    bool windowed = false;

    // "v3" with at least 14 fields (field 14: 48 hex digits of attenuations), else the default.
    static ResonatorKeyModelV3 fromText (const juce::String& text);

    // Folds the two octaves into pitch classes: lit when either key is; the attenuation of
    // the lit key, or the smaller of the two when both are.
    ResonatorKeyModel toKeyModel() const;
};

// The entry points of the state reader's conversion of older documents.
struct ResonatorLegacy
{
    using Params = std::array<float, 10>;

    static ResonatorSetupV1 readV1 (const juce::String& text) { return ResonatorSetupV1::fromText (text); }
    static ResonatorKeyModel readV2 (const juce::String& text) { return ResonatorKeyModel::fromTextV2 (text); }
    static ResonatorKeyModelV3 readV3 (const juce::String& text) { return ResonatorKeyModelV3::fromText (text); }
    static ResonatorKeyModel readV4 (const juce::String& text) { return ResonatorKeyModel::fromTextV4 (text); }

    static ResonatorKeyModel upgradeV1 (const ResonatorSetupV1& setup, Params& params);
    static ResonatorKeyModelV3 upgradeV2 (const ResonatorKeyModel& keys, Params& params);
    static ResonatorKeyModel upgradeV3 (const ResonatorKeyModelV3& keys, Params& params);
    static ResonatorModel upgradeV4 (const ResonatorKeyModel& keys, Params& params);
};
} // namespace palix
