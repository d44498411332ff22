/*
 * Splits the comma-separated settings of versions 1 to 4 into records and converts them one
 * version at a time until a ResonatorModel results. Each upgrade returns the next record and
 * rewrites the ten parameter values in place, so the steps must run in order from the version of
 * the text up to upgradeV4. The array is shared state whose slots change meaning on the way: p[2]
 * leaves upgradeV1 as a window size and upgradeV2 as a lower frequency edge. Versions 2 and 4
 * share one record type, so the compiler does not notice a skipped step.
 */
#include "engine/fx/models/ResonatorLegacy.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/models/ModelText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace palix
{
namespace
{
using modeltext::countFields;
using modeltext::FieldSplitter;
using modeltext::readInt;
using modeltext::viewOf;

constexpr int32_t intMin = std::numeric_limits<int32_t>::min();
constexpr int32_t intMax = std::numeric_limits<int32_t>::max();
constexpr size_t maxLegacyChars = 256;
constexpr size_t maxFields = 16;

// Splits up to maxFields fields into `out`; returns the total number of fields.
size_t splitFields (std::string_view text, std::string_view (&out)[maxFields])
{
    FieldSplitter split (text, ',');
    std::string_view field;
    size_t n = 0;
    while (split.next (field))
    {
        // Fields past the sixteenth are counted but not stored, so the result can exceed the array
        // size and must be limited before it serves as a length.
        if (n < maxFields)
            out[n] = field;
        ++n;
    }
    return n;
}

// Goes by the leading integer: "2" and "-1" are on, an empty field or "true" is off.
bool flagOf (std::string_view s) { return readInt (s, intMin, intMax) != 0; }

// Halves away from zero.
int rnd (double x) { return (int) std::lround (x); }

// Exactly 2 * n hex digits into n bytes, each capped at 48; false (nothing written) otherwise.
template <size_t N>
bool readHexBytes (std::string_view s, std::array<uint8_t, N>& out)
{
    if (s.size() != 2 * N)
        return false;

    const auto digit = [] (char c) -> int
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };

    // Checking every digit before the first write keeps out unchanged even when only the last
    // digit is bad.
    for (const char c : s)
        if (digit (c) < 0)
            return false;

    for (size_t i = 0; i < N; ++i)
        out[i] = (uint8_t) std::min (digit (s[2 * i]) * 16 + digit (s[2 * i + 1]), 48);
    return true;
}

void makeValid (ResonatorLegacy::Params& p)
{
    // NaN needs its own test because std::clamp would hand it through unchanged.
    for (auto& v : p)
        v = std::isnan (v) ? 0.5f : std::clamp (v, 0.0f, 1.0f);
}

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// The lowest lit pitch class, 0 when none is lit.
int lowestLitClass (uint32_t mask)
{
    for (int k = 0; k < 12; ++k)
        if ((mask >> k) & 1u)
            return k;
    return 0;
}
} // namespace

//==============================================================================
ResonatorSetupV1 ResonatorSetupV1::fromText (const juce::String& text)
{
    std::string_view f[maxFields];
    if (splitFields (viewOf (text, maxLegacyChars), f) < 7)
        return {};

    ResonatorSetupV1 s;
    s.keyMask = readInt (f[0], 0, 4095);
    s.stack = readInt (f[1], 1, 4);
    s.legacyMode = readInt (f[2], 0, 2);
    s.flag1 = flagOf (f[3]);
    s.flag2 = flagOf (f[4]);
    s.flag3 = flagOf (f[5]);
    s.flag4 = flagOf (f[6]);
    return s;
}

// Leaves stack, glide, reservedC and the parked position unlimited, so each reader calls
// sanitise() afterwards.
void ResonatorKeyModel::readCommonFields (std::span<const std::string_view> f)
{
    // A missing field reads as an empty view, hence as 0 or off, which lets an 11-field "v2" text
    // share this reader.
    const auto at = [&f] (size_t i) { return i < f.size() ? f[i] : std::string_view {}; };

    keyMask = (uint32_t) readInt (at (1), 0, 16777215);
    followNote = flagOf (at (2));
    scaleMode = flagOf (at (3));
    stack = readInt (at (4), intMin, intMax);
    followMidi = flagOf (at (5));
    glide = readInt (at (6), intMin, intMax);
    reservedA = flagOf (at (7));
    reservedB = flagOf (at (8));
    reservedC = readInt (at (9), intMin, intMax);
    afterChain = flagOf (at (10));
    // An empty field must not go through readInt, which would give 0, a valid position instead of
    // none.
    parkedPosition = (f.size() > 11 && ! f[11].empty()) ? readInt (f[11], intMin, intMax) : -1;
}

void ResonatorKeyModel::sanitise()
{
    keyMask &= 0xFFFu;
    for (auto& a : keyAtten)
        a = std::min (a, (uint8_t) 48);
    stack = std::clamp (stack, 1, 4);
    glide = std::clamp (glide, 0, 4);
    reservedC = std::clamp (reservedC, 0, 3);
    parkedPosition = parkedPosition < 0 ? -1 : std::min (parkedPosition, ResonatorModel::maxParkedPosition);
}

ResonatorKeyModel ResonatorKeyModel::fromTextV2 (const juce::String& text)
{
    std::string_view f[maxFields];
    const auto n = splitFields (viewOf (text, maxLegacyChars), f);
    if (n <= 10 || f[0] != "v2")
        return {};

    ResonatorKeyModel k;
    k.readCommonFields (std::span<const std::string_view> (f, std::min (n, (size_t) 12)));
    k.sanitise();
    return k;
}

ResonatorKeyModel ResonatorKeyModel::fromTextV4 (const juce::String& text)
{
    std::string_view f[maxFields];
    const auto n = splitFields (viewOf (text, maxLegacyChars), f);
    if (n < 12 || f[0] != "v4")
        return {};

    ResonatorKeyModel k;
    k.readCommonFields (std::span<const std::string_view> (f, 12));
    if (n > 12)
        readHexBytes (f[12], k.keyAtten);
    k.sanitise();
    return k;
}

ResonatorKeyModelV3 ResonatorKeyModelV3::fromText (const juce::String& text)
{
    std::string_view f[maxFields];
    const auto n = splitFields (viewOf (text, maxLegacyChars), f);
    if (n < 14 || f[0] != "v3")
        return {};

    ResonatorKeyModelV3 k;
    k.keys.readCommonFields (std::span<const std::string_view> (f, 12));
    // The 24-bit mask is read separately because keys.sanitise() below cuts keys.keyMask to 12
    // bits.
    k.keyMask24 = (uint32_t) readInt (f[1], 0, 16777215);
    k.rootOnly = flagOf (f[12]);
    k.windowed = flagOf (f[13]);
    if (n > 14)
        readHexBytes (f[14], k.keyAtten24);
    k.keys.sanitise();
    return k;
}

ResonatorKeyModel ResonatorKeyModelV3::toKeyModel() const
{
    auto k = keys;
    k.keyMask = 0;
    k.keyAtten = {};

    for (int c = 0; c < 12; ++c)
    {
        const bool a = ((keyMask24 >> c) & 1u) != 0;
        const bool b = ((keyMask24 >> (c + 12)) & 1u) != 0;
        if (! a && ! b)
            continue;

        k.keyMask |= 1u << c;
        const auto lowAtten = keyAtten24[(size_t) c];
        const auto highAtten = keyAtten24[(size_t) c + 12];
        // The smaller attenuation is the louder key: 10 and 4 half-dB steps fold to 4.
        const auto atten = (a && b) ? std::min (lowAtten, highAtten) : (a ? lowAtten : highAtten);
        k.keyAtten[(size_t) c] = std::min (atten, (uint8_t) 48);
    }

    k.sanitise();
    return k;
}

//==============================================================================
ResonatorKeyModel ResonatorLegacy::upgradeV1 (const ResonatorSetupV1& setup, Params& p)
{
    makeValid (p);
    // Later steps still need version 1 values after p has been partly overwritten, so they read
    // this copy.
    const auto old = p;

    const int mode = std::clamp ((int) std::floor (4.0f * old[9]), 0, 3);
    // Example: old[7] = 0.5 gives n = 60, pitch class 0 and octave 60 / 12 - 1 = 4.
    const double n = 24.0 + 72.0 * old[7];
    const int pitchClass = ((rnd (n) % 12) + 12) % 12;
    int octave = std::clamp ((int) std::floor (n / 12.0) - 1, 0, 6);

    ResonatorKeyModel k;
    switch (mode)
    {
        case 0:
            k.keyMask = 1;
            k.followNote = true;
            k.reservedA = setup.flag1;
            octave = 2;
            break;
        case 1:
            k.keyMask = 2741; // the major scale
            k.scaleMode = true;
            break;
        case 2:
        {
            const uint32_t mask = (uint32_t) setup.keyMask & 0xFFFu;
            // Rotates the mask within 12 bits: 129 (bits 0 and 7) with pitch class 7 gives 128 | 4
            // = 132, bits 7 and 2.
            k.keyMask = ((mask << pitchClass) | (mask >> (12 - pitchClass))) & 0xFFFu;
            k.followNote = false;
            break;
        }
        default:
            k.keyMask = setup.flag2 ? 1u : (1u << pitchClass);
            k.followNote = setup.flag2;
            break;
    }

    if (mode == 3)
    {
        const float spread[4] = { 0.75f, 0.8f, 0.85f, 0.95f };
        p[4] = spread[std::clamp ((int) std::floor (4.0f * old[8]), 0, 3)];
    }
    else
    {
        p[4] = 0.7f * old[2];
    }

    k.afterChain = setup.flag4;

    if (old[5] < 0.01f)
    {
        k.glide = 0;
    }
    else
    {
        // Runs exponentially from 4 ms at 0.01 to 1.2 s at 1; old[5] = 0.5 gives about 67 ms.
        const double t = 0.004 * std::pow (300.0, (old[5] - 0.01) / 0.99);
        const double times[4] = { 0.03, 0.1, 0.3, 1.0 };
        int best = 0;
        // Picks the nearest time by ratio, not by difference. For 67 ms that is 100 ms at index 1,
        // stored as glide 2 because 0 means off.
        for (int i = 1; i < 4; ++i)
            if (std::abs (std::log (t / times[i])) < std::abs (std::log (t / times[best])))
                best = i;
        k.glide = best + 1;
    }

    k.stack = 1;
    // The old stack count lives on as a window size, placed mid-quarter so that flooring finds it
    // again: 3 gives 0.625, which upgradeV2 reads as floor(2.5) = 2.
    p[2] = ((float) std::clamp (setup.stack, 1, 4) - 0.5f) * 0.25f;
    p[5] = 0.5f;
    p[7] = 12.0f * (float) octave / 108.0f;
    p[8] = 0.5f;
    // Below 0.5, so the later upgrades work with p[7] and not with the parked position.
    p[9] = 0.25f;

    k.sanitise();
    return k;
}

ResonatorKeyModelV3 ResonatorLegacy::upgradeV2 (const ResonatorKeyModel& keys, Params& p)
{
    makeValid (p);

    ResonatorKeyModelV3 v3;
    v3.keys = keys;
    v3.keys.sanitise();
    auto& k = v3.keys;

    const bool freeEngine = p[9] >= 0.5f;
    // Without a parked position 0.2222 is used, which rounds to octave 2 on the next line.
    const double c = freeEngine ? (k.parkedPosition >= 0 ? k.parkedPosition / 6912.0 : 0.2222) : (double) p[7];
    const int octave = std::clamp (rnd (108.0 * c / 12.0), 0, 6);
    const int window = std::clamp ((int) std::floor (4.0f * p[2]), 0, 3);

    v3.keyMask24 = k.keyMask;
    for (size_t i = 0; i < 12; ++i)
        v3.keyAtten24[i] = v3.keyAtten24[i + 12] = k.keyAtten[i];

    double low = 20.0, high = 20000.0;
    if (k.followNote)
    {
        if (window >= 1)
            v3.keyMask24 |= k.keyMask << 12;
    }
    else
    {
        // The edges lie 0.4 semitones outside the outer notes: octave 2 with window 1 gives 35.6
        // and 59.4, which encloses the two octaves 36 to 59.
        low = noteHz (12.0 * (octave + 1) - 0.4);
        high = noteHz (12.0 * window + 12.0 * octave + 23.0 + 0.4);
        v3.windowed = true;
    }

    p[2] = fx::normFromFreq (low);
    p[8] = fx::normFromFreq (high);
    p[4] = 0.0f;
    p[5] = 0.5f;

    // Snaps the position to the octave found above, so octave 2 gives 24 / 108. In the other
    // engine only a missing parked position is filled in, with rnd (0.2222 * 6912) = 1536.
    if (! freeEngine)
        p[7] = std::clamp ((12.0f * (float) (octave + 1) - 12.0f) / 108.0f, 0.0f, 1.0f);
    else if (k.parkedPosition == -1)
        k.parkedPosition = rnd (c * 6912.0);

    return v3;
}

ResonatorKeyModel ResonatorLegacy::upgradeV3 (const ResonatorKeyModelV3& keys, Params& p)
{
    makeValid (p);

    auto k = keys.toKeyModel();
    // Both branches place the root at 1/24 of the range (288 / 6912), which upgradeV4 turns into
    // 12 / 24 - 0.5 = 0, the first class. A parked position of -1 stays -1.
    if (p[9] < 0.5f)
        p[7] = 1.0f / 24.0f;
    else if (k.parkedPosition >= 0)
        k.parkedPosition = 288;
    return k;
}

ResonatorModel ResonatorModel::fromKeyModel (const ResonatorKeyModel& keysIn)
{
    auto keys = keysIn;
    keys.sanitise();

    ResonatorModel m;
    m.stack = keys.stack;
    m.followMidi = keys.followMidi;
    m.glide = keys.glide;
    m.reservedA = keys.reservedA;
    m.reservedB = keys.reservedB;
    m.reservedC = keys.reservedC;
    m.afterChain = keys.afterChain;
    m.parkedPosition = keys.parkedPosition;
    m.constDecay = false;
    m.filterOn = false;

    if (keys.followNote || ! keys.scaleMode)
    {
        // Must be set before matchShape, which chooses its preset table by source; the same holds
        // for applyShape in the other branch.
        m.source = keys.followNote ? 1 : 0;

        // With no class lit the set is the lowest class alone.
        const int lowest = lowestLitClass (keys.keyMask);
        m.notes = {};
        m.notes[0].gain = -(int32_t) keys.keyAtten[(size_t) lowest];
        int count = 1;
        // Lit classes beyond the fifth are dropped. Mask 145 (bits 0, 4 and 7) becomes offsets 0,
        // 4, 7 with sides 0, 1, 2.
        for (int c = lowest + 1; c < 12 && count < maxNotes; ++c)
        {
            if (((keys.keyMask >> c) & 1u) == 0)
                continue;
            auto& n = m.notes[(size_t) count];
            n.offset = c - lowest;
            n.gain = -(int32_t) keys.keyAtten[(size_t) c];
            ++count;
        }
        m.count = count;
        for (int i = 0; i < count; ++i)
            m.notes[(size_t) i].side = i == 0 ? 0 : ((i % 2) == 1 ? 1 : 2);

        m.cleanUp();
        m.shape = m.matchShape();
    }
    else
    {
        m.source = 2;
        m.applyShape (2); // NINTH
    }
    return m;
}

ResonatorModel ResonatorLegacy::upgradeV4 (const ResonatorKeyModel& keysIn, Params& p)
{
    makeValid (p);

    auto keys = keysIn;
    keys.sanitise();
    auto m = ResonatorModel::fromKeyModel (keys);

    const bool freeEngine = p[9] >= 0.5f;
    const double x = freeEngine ? (keys.parkedPosition >= 0 ? keys.parkedPosition / 6912.0 : 0.0) : (double) p[7];
    // Inverts a position at the centre of one of twelve steps: 7.5 / 12 = 0.625 gives 7.
    const int r = rnd (std::clamp (12.0 * x - 0.5, 0.0, 11.0));
    // fromKeyModel made the offsets relative to the lowest lit class, so the root has to take that
    // class over. Bits 4 and 7 become offsets 0 and 3 over note 48 + 4 = 52, before r is added for
    // the KEY source.
    const int f = m.source == 2 ? 0 : lowestLitClass (keys.keyMask);
    const int note = std::clamp (48 + f + (m.source == 0 ? r : 0), 12, 96);
    // The centre of one of 85 steps for notes 12 to 96: note 48 gives 36.5 / 85, about 0.4294, or
    // 2968 as a parked position.
    const double position = (note - 12 + 0.5) / 85.0;

    if (! freeEngine)
        p[7] = (float) position;
    else if (keys.parkedPosition >= 0)
        m.parkedPosition = std::min (rnd (position * 6912.0), ResonatorModel::maxParkedPosition);

    p[2] = fx::normFromFreq (4000.0);
    p[4] = 0.5f;
    p[8] = 0.25f;
    return m;
}
} // namespace palix
