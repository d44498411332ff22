#pragma once

#include "engine/handover/HandOver.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace palix
{
// Band types of the EQ unit.
namespace eqtype
{
enum : int32_t { lowCut = 0, lowShelf, bell, notch, highShelf, highCut };
}

// One EQ band. Frequency, gain and Q are 0..1 values: 20 * 1000^f Hz, (2g - 1) * 15 dB
// (for the shelves and the bell) and 0.1 * 100^q.
struct EqBand
{
    int32_t type = eqtype::bell;
    bool on = false;
    float frequency = 0.5f;
    float gain = 0.5f;
    float q = 0.5f;
};

// The band set of an EQ slot: six bands, and the selected band whose frequency, gain and
// Q the slot's FREQ, GAIN and Q parameters drive. A plain record, copied by value.
struct EqBands
{
    static constexpr int numBands = 6;

    std::array<EqBand, numBands> bands {};
    int32_t selected = 1;

    // The band set of a slot that has none stored: the four-band layout at its mid
    // values plus a bell at 3.2 kHz and a high cut at 14 kHz (both off), band 1 selected.
    static EqBands defaults();

    // Converts the ten values of the older four-band EQ: gains of bands 0..3 in p0..p3,
    // their frequencies in p4..p7, p8 turning band 0 into a low cut and p9 band 3 into a
    // high cut. Values are limited to 0..1, a non-finite one counting as 0.5. Band 0 is
    // selected.
    static EqBands fromLegacyParams (std::span<const float, 10> values);

    // Types limited to 0..5, the three values to 0..1 (non-finite values become 0.5), the
    // selected band to 0..5.
    void sanitise();

    // Every field equal (floats compared by value, so a NaN is never equal).
    bool equals (const EqBands& other) const;
    static bool equals (const EqBands& a, const EqBands& b) { return a.equals (b); }

    // "sel|t,on,f,g,q;...;t,on,f,g,q" with the values in nine significant digits.
    juce::String toText() const;

    // Reads the text form; anything it cannot use keeps the defaults, and the result is
    // sanitised. A text without "|" gives the defaults.
    static EqBands fromText (const juce::String& text);
};

// The processor's table of 30 band sets with a leading flag word (a slot mask where it is
// used for conversions).
struct EqBandsTable
{
    static constexpr int numSlots = 30;

    int32_t flags = 0;
    std::array<EqBands, numSlots> slots {};
};

// Flags 0 and every slot the default-constructed band set (selected band 1).
void initEqBandsTable (EqBandsTable& table);

namespace fx
{
// ln(clamp(hz, 20, 20000) / 20) / ln(1000); a value that is not a number gives 0.5.
float eqFreqToNorm (double hz);
// ln(clamp(q, 0.1, 10) / 0.1) / ln(100), with 0.1 taken as the nearest float; NaN gives 0.5.
float eqQToNorm (double q);
} // namespace fx

//==============================================================================
// The audio side's copy of one slot's band set with the generation stamp it was
// published under. Writers (message thread, or a host thread restoring a state) are
// serialised by a mutex; the audio thread reads without waiting and keeps its previous
// copy when a read is torn or a write is under way.
class EqBandsFeed
{
public:
    struct Record
    {
        EqBands bands {};
        int32_t stamp = 0;
    };

    // Starts with the default-constructed band set published (stamp 0).
    EqBandsFeed() = default;

    // Not on the audio thread.
    void publish (const EqBands& bands, int32_t stamp);

    // Audio thread: true when `out` holds one whole publication; `version` is then the
    // sequence value it was published under (even).
    bool read (Record& out, uint32_t& version) const noexcept;

    // The current sequence value (odd while a write is under way).
    uint32_t sequence() const noexcept { return feed.sequence(); }

private:
    handover::SeqFeed<Record> feed;
    std::mutex writerLock;
};
} // namespace palix
