/*
 * Maps text ids such as "op.B.level" to flat destination indices and back, and turns a list of
 * modulation rows into per-destination sums. Rows enter through publish, which resolves their ids,
 * packs the unmuted ones into a set and hands that set over through a buffer; evaluateVoice and
 * sumGlobalSources then read the active set without looking at any text. Both filter rows through
 * forEachRoutedRow, so a row with an unknown source or destination adds nothing. The generator
 * cycle helpers at the end derive a block length from the generators that active rows use.
 */
#include "engine/voice/ModMatrix.h"

#include "engine/voice/ModGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace palix
{

namespace
{
    // `base` is the index of the first operator or filter; the operator or filter number is added
    // to it, so "op.C.pan" gives opPan + 2.
    struct NamedBase
    {
        std::string_view name;
        int base;
    };

    // Operator destinations, four consecutive indices each.
    constexpr NamedBase kOperatorNames[] = {
        { "coarse", moddest::opCoarse }, { "fine", moddest::opFine }, { "fb", moddest::opFb },
        { "pan", moddest::opPan }, { "level", moddest::opLevel }, { "oct", moddest::opOct },
        { "semi", moddest::opSemi }, { "semifine", moddest::opSemiFine }, { "freq", moddest::opFreq },
        { "uni", moddest::opUni }, { "det", moddest::opDet },
        { "vowel", moddest::opVowel }, { "gpos", moddest::opGpos }, { "pitch", moddest::opPitch },
        { "crunch", 668 }, { "tilt", 672 }, { "ingain", 676 }, { "follow", 680 }, { "pdecay", 684 },
        { "pbright", 688 }, { "ppick", 692 }, { "pstretch", 696 }, { "fshift", 700 }, { "fres", 704 },
        { "breath", 708 }, { "sstart", 712 }, { "gspray", 716 }, { "gsize", 720 }, { "gdensity", 724 },
        { "gjitter", 728 }, { "wtpos", 732 }, { "wtwarp", 736 }, { "wtspread", 740 },
    };

    // Section-filter destinations, two consecutive indices each.
    constexpr NamedBase kFilterNames[] = {
        { "cutoff", moddest::filterCutoff }, { "res", moddest::filterRes }, { "drive", moddest::filterDrive },
        { "mix", moddest::filterMix }, { "pan", moddest::filterPan },
    };

    // Ids matched as a whole, each standing for a single index with nothing added.
    constexpr NamedBase kExact[] = {
        { "master.vol", moddest::masterVol }, { "global.a4Hz", moddest::a4Hz },
        { "global.masterOct", moddest::masterOct }, { "global.masterSemi", moddest::masterSemi },
        { "global.pitch", moddest::globalPitch }, { "arp.rate", moddest::arpRate },
        { "arp.octaves", moddest::arpOctaves }, { "arp.gate", moddest::arpGate }, { "arp.swing", moddest::arpSwing },
    };

    int letterIndex (char c) noexcept { return (c >= 'A' && c <= 'D') ? c - 'A' : -1; }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // Packs the 12 pairs with s != d into consecutive indices by closing the gap at the diagonal:
    // s = 1, d = 0 gives fm + 3, and s = 1, d = 2 gives fm + 4. Callers must rule out s == d
    // first, since s = 1, d = 1 would also give fm + 4.
    constexpr int fmIndex (int s, int d) noexcept { return moddest::fm + 3 * s + d - (d > s ? 1 : 0); }

    // Calls fn (row) for each row of `set` that names a known source and destination; the
    // count is clamped so a damaged set never reads past its rows.
    template <typename Fn>
    void forEachRoutedRow (const ModRouteSet& set, Fn&& fn) noexcept
    {
        const int n = std::clamp ((int) set.count, 0, (int) set.rows.size());
        for (int i = 0; i < n; ++i)
        {
            const auto& r = set.rows[(size_t) i];
            // The callbacks index their arrays with source and destination unchecked and rely on
            // this test.
            if (r.destination >= 0 && r.destination < kModDestinations && r.source >= 0 && r.source < modsrc::count)
                fn (r);
        }
    }

    // A row's share for a source value x in 0..1 (a bipolar row centres it on 0).
    float rowShare (const PackedModRow& r, float x) noexcept { return r.depth * (r.bipolar != 0 ? 2.0f * x - 1.0f : x); }
} // namespace

//==============================================================================
bool parseFxParamId (std::string_view id, int& slot, int& parameter) noexcept
{
    // Accepts "fx.<slot>.mix" and "fx.<slot>.p<digit>"; "fx.12.p3" gives slot 12, parameter 4,
    // because mix takes parameter 0. Neither output is written unless the whole id is valid.
    if (id.size() < 5 || id.substr (0, 3) != "fx.")
        return false;

    // Position of the dot after the slot number. A two-digit slot may not start with 0, so
    // "fx.07.mix" is refused and each slot has one spelling.
    size_t dot = 0;
    if (isDigit (id[3]) && id[4] == '.')
        dot = 4;
    else if (id.size() >= 6 && isDigit (id[3]) && isDigit (id[4]) && id[5] == '.' && id[3] != '0')
        dot = 5;
    else
        return false;

    int s = 0;
    for (size_t i = 3; i < dot; ++i)
        s = s * 10 + (id[i] - '0');
    if (s > 29)
        return false;

    const auto name = id.substr (dot + 1);
    if (name == "mix")
        parameter = 0;
    else if (name.size() == 2 && name[0] == 'p' && isDigit (name[1]))
        parameter = (name[1] - '0') + 1;
    else
        return false;

    slot = s;
    return true;
}

// Returns -1 for an id that names no destination. The length checks in the branches come before
// the indexing and the substr calls with an offset: substr throws when its start lies past the
// end, which would terminate the program in a noexcept function.
int32_t modDestinationOf (std::string_view id) noexcept
{
    for (const auto& e : kExact)
        if (id == e.name)
            return e.base;

    if (id.substr (0, 3) == "op.")
    {
        if (id.size() < 7)
            return -1;
        const int op = letterIndex (id[3]);
        if (op < 0)
            return -1;
        const auto name = id.substr (5);
        for (const auto& e : kOperatorNames)
            if (name == e.name)
                return e.base + op;
        return -1;
    }

    if (id.substr (0, 4) == "out.")
    {
        const int op = id.size() >= 5 ? letterIndex (id[4]) : -1;
        return op < 0 ? -1 : moddest::out + op;
    }

    if (id.substr (0, 4) == "mod.")
    {
        if (id.size() < 7)
            return -1;
        const int s = letterIndex (id[4]), d = letterIndex (id[6]);
        // A source equal to its destination has no index of its own, see fmIndex.
        if (s < 0 || d < 0 || s == d)
            return -1;
        return fmIndex (s, d);
    }

    if (id.substr (0, 7) == "filter.")
    {
        if (id.size() < 9)
            return -1;
        // Two spellings lead to the same filter: a digit counted from 0, or F and a digit counted
        // from 1. "filter.1.res" and "filter.F2.res" both give n = 1.
        int n = -1;
        std::string_view name;
        if (isDigit (id[7]))
        {
            n = id[7] - '0';
            name = id.substr (9);
        }
        else if (id[7] == 'F' && id.size() >= 11 && id[8] >= '1' && id[8] <= '9')
        {
            n = id[8] - '1';
            name = id.substr (10);
        }
        if (n < 0 || n > 1)
            return -1;
        for (const auto& e : kFilterNames)
            if (name == e.name)
                return e.base + n;
        return -1;
    }

    if (id.substr (0, 3) == "fx.")
    {
        int slot = 0, parameter = 0;
        if (! parseFxParamId (id, slot, parameter))
            return -1;
        // Eleven indices per slot, mix and then p0 to p9: "fx.12.p3" lands on fx + 11 * 12 + 4 =
        // fx + 136.
        return moddest::fx + 11 * slot + parameter;
    }

    if (id.substr (0, 5) == "harm.")
    {
        if (id.size() < 7)
            return -1;
        const int op = letterIndex (id[5]);
        if (op < 0)
            return -1;
        int k = 0;
        for (size_t i = 7; i < id.size() && isDigit (id[i]); ++i)
        {
            k = k * 10 + (id[i] - '0');
            // Testing inside the loop also stops a long run of digits before k can overflow.
            if (k > 63)
                return -1;
        }
        return moddest::harm + 64 * op + k;
    }

    return -1;
}

int32_t modDestinationOf (const juce::String& id) noexcept
{
    const auto* utf8 = id.toRawUTF8();
    return modDestinationOf (std::string_view (utf8, std::strlen (utf8)));
}

// The inverse of modDestinationOf, giving an empty string for an index without a name. Filters
// come back in the digit form, so an id written as "filter.F2.res" returns as "filter.1.res".
std::string modDestinationId (int index)
{
    if (index < 0 || index >= kModDestinations)
        return {};

    for (const auto& e : kExact)
        if (e.base == index)
            return std::string (e.name);

    const auto letter = [] (int i) { return std::string (1, (char) ('A' + i)); };

    for (const auto& e : kOperatorNames)
        if (index >= e.base && index < e.base + 4)
            return "op." + letter (index - e.base) + "." + std::string (e.name);

    if (index >= moddest::out && index < moddest::out + 4)
        return "out." + letter (index - moddest::out);

    for (int s = 0; s < 4; ++s)
        for (int d = 0; d < 4; ++d)
            if (s != d && fmIndex (s, d) == index)
                return "mod." + letter (s) + "." + letter (d);

    for (const auto& e : kFilterNames)
        if (index >= e.base && index < e.base + 2)
            return "filter." + std::to_string (index - e.base) + "." + std::string (e.name);

    // The range tests here and for harm rely on the index layout: the fx block must end where harm
    // starts, and the harm block where opVowel starts. Offset 136 splits into slot 12 and
    // remainder 4, which is p3.
    if (index >= moddest::fx && index < moddest::harm)
    {
        const int slot = (index - moddest::fx) / 11, parameter = (index - moddest::fx) % 11;
        return "fx." + std::to_string (slot) + "." + (parameter == 0 ? std::string ("mix") : "p" + std::to_string (parameter - 1));
    }

    if (index >= moddest::harm && index < moddest::opVowel)
        return "harm." + letter ((index - moddest::harm) / 64) + "." + std::to_string ((index - moddest::harm) % 64);

    return {};
}

//==============================================================================
ModRouteBank::ModRouteBank (BreakpointLfo* g) noexcept : generators (g) {}

void ModRouteBank::publish (std::vector<ModRow> rows)
{
    // Bounds how many rows the loop below can write into the set; the rows cut here are missing
    // from copyRows too.
    if (rows.size() > (size_t) kMaxRows)
        rows.resize ((size_t) kMaxRows);

    // Covers the back set as well as rowList, so two publishers cannot fill the same set at once.
    std::lock_guard<std::mutex> g (messageSide);

    auto& set = sets.back();
    int32_t n = 0;
    bool perNote = false, envelope = false;
    uint32_t used = 0;
    // Bits are only ORed in below, so both masks have to start empty.
    set.reached.fill (0u);
    set.keyTracked = 0;
    for (auto& r : rows)
    {
        // `r` is a reference, so the index found here is also kept in rowList. A row that already
        // carries an index is not looked up again.
        if (r.destination < 0)
            r.destination = modDestinationOf (r.target);
        if (r.muted != 0 || r.destination < 0)
            continue;

        // The cap keeps the cast from turning a huge source number negative; such a row stays
        // unknown and is skipped on evaluation.
        const auto s = (int32_t) std::min (r.source, (uint32_t) 0x7fffffff);
        // A NaN or infinite depth would spoil the whole sum of its destination, so it becomes 0.
        set.rows[(size_t) n++] = { s, r.destination, std::isfinite (r.depth) ? r.depth : 0.0f, (uint8_t) (r.bipolar != 0) };
        perNote = perNote || (s >= modsrc::vel && s <= modsrc::rnd) || (s >= modsrc::key && s <= 31);
        envelope = envelope || (s >= modsrc::env2 && s < modsrc::env2 + 3);
        if (s >= 0 && s < modsrc::count)
            used |= 1u << (unsigned) s;
    }
    // Must be set before the loop below, because forEachRoutedRow takes the number of rows from
    // it.
    set.count = n;
    set.sources = used;
    forEachRoutedRow (set, [&set] (const PackedModRow& r) {
        if (r.source != modsrc::key)
        {
            // One bit per destination, 32 to a word: destination 70 is bit 6 of word 2.
            set.reached[(size_t) (r.destination >> 5)] |= 1u << (unsigned) (r.destination & 31);
            return;
        }
        const int d = r.destination;
        // Bits 0..3 stand for opFreq, 4..7 for opCrunch and 8..11 for opFshift. evaluateVoice
        // numbers its key track slots the same way, so the two must change together.
        if (d >= moddest::opFreq && d < moddest::opFreq + 4)
            set.keyTracked = (uint16_t) (set.keyTracked | (1u << (unsigned) (d - moddest::opFreq)));
        else if (d >= moddest::opCrunch && d < moddest::opCrunch + 4)
            set.keyTracked = (uint16_t) (set.keyTracked | (1u << (unsigned) (4 + d - moddest::opCrunch)));
        else if (d >= moddest::opFshift && d < moddest::opFshift + 4)
            set.keyTracked = (uint16_t) (set.keyTracked | (1u << (unsigned) (8 + d - moddest::opFshift)));
    });
    set.perNote = (uint8_t) perNote;
    set.envelope = (uint8_t) envelope;
    sets.publish();

    // Keeps the muted and unresolved rows as well, which the packed set leaves out.
    rowList = std::move (rows);
}

std::vector<ModRow> ModRouteBank::copyRows() const
{
    std::lock_guard<std::mutex> g (messageSide);
    return rowList;
}

// Writes a voice's sums into `values`. `clear` and `setSeen` carry the state of that buffer from
// call to call, so they must stay paired with it, and nothing else may write to the buffer in
// between: the short clearing path would miss such a value.
void ModRouteBank::evaluateVoice (const VoiceModSources& in, float* values, KeyTrackAmounts* keyTrack, uint8_t* clear,
                                  uint32_t* setSeen) const noexcept
{
    // With no rows and a buffer already clear there is nothing to do; the call that set the flag
    // also zeroed the key track amounts it was given.
    const bool noRows = activeSet().count <= 0;
    if (noRows && clear != nullptr && *clear != 0)
        return;
    // Values left clear need no clearing; values that this set evaluated into last time
    // hold something only where its rows write.
    if (clear == nullptr || *clear == 0)
    {
        // An unchanged setsTaken means the rows are the same as last time, so zeroing their
        // destinations is enough. After a new set the old rows are no longer known and the whole
        // buffer has to be wiped.
        if (clear != nullptr && setSeen != nullptr && *setSeen == setsTaken)
            forEachRoutedRow (activeSet(), [values] (const PackedModRow& r) { values[r.destination] = 0.0f; });
        else
            std::memset (values, 0, sizeof (float) * (size_t) kModDestinations);
    }
    if (setSeen != nullptr)
        *setSeen = setsTaken;
    if (keyTrack != nullptr)
        keyTrack->amounts.fill (0.0f);
    if (clear != nullptr)
        *clear = noRows ? 1 : 0;
    if (noRows)
        return;

    // The value of every source for this block, and whether its group is present.
    std::array<float, modsrc::count> v {};
    std::array<bool, modsrc::count> have {};
    // A null group leaves `have` false, so its rows are skipped. Reading it as 0 instead would
    // make a bipolar row of depth 0.4 add -0.4.
    const auto put = [&] (int first, const float* group, int n) {
        if (group == nullptr)
            return;
        for (int i = 0; i < n; ++i)
        {
            v[(size_t) (first + i)] = group[i];
            have[(size_t) (first + i)] = true;
        }
    };
    put (modsrc::mod1, in.mod, 4);
    put (modsrc::wheel, in.wheel, 1);
    put (modsrc::env1A, in.env1, 4);
    put (modsrc::vel, in.note, 4);
    put (modsrc::env2, in.menv, 3);
    put (modsrc::macro1, in.macros, 8);
    put (modsrc::bend, in.bend, 1);
    put (modsrc::pressure, in.pressSlide, 2);
    if (in.lanes != nullptr)
        put (modsrc::voiceA, in.lanes, 4);
    else
        for (int i = 0; i < 4; ++i)
        {
            // Without lanes the four sources rest at the middle: a bipolar row adds 0, a unipolar
            // one half its depth.
            v[(size_t) (modsrc::voiceA + i)] = 0.5f;
            have[(size_t) (modsrc::voiceA + i)] = true;
        }

    forEachRoutedRow (activeSet(), [&] (const PackedModRow& r) {
        if (r.source == modsrc::key)
        {
            // Key rows never touch `values`. They go to the key track amounts as depth times key,
            // whatever their bipolar flag says, and only for the three destination groups below.
            if (keyTrack == nullptr || in.key == nullptr)
                return;
            const int d = r.destination;
            int slot = -1;
            if (d >= moddest::opFreq && d < moddest::opFreq + 4)
                slot = d - moddest::opFreq;
            else if (d >= moddest::opCrunch && d < moddest::opCrunch + 4)
                slot = 4 + d - moddest::opCrunch;
            else if (d >= moddest::opFshift && d < moddest::opFshift + 4)
                slot = 8 + d - moddest::opFshift;
            if (slot >= 0)
                keyTrack->amounts[(size_t) slot] += r.depth * *in.key;
            return;
        }

        if (! have[(size_t) r.source])
            return;
        const float x = v[(size_t) r.source];
        // Rows on the same destination add up, with no limit applied here. With depth 0.5 and x =
        // 0.25 a unipolar row adds 0.125 and a bipolar one -0.25.
        values[r.destination] += rowShare (r, x);
    });
}

void ModRouteBank::sumGlobalSources (const GlobalSourceFrame& frame) noexcept
{
    bool anyRow = false;
    forEachRoutedRow (activeSet(), [&anyRow] (const PackedModRow&) { anyRow = true; });
    // Skips the work only once the sums are known to be zero. The first call after the last row
    // has gone still runs through, clears the sums and counts a change.
    if (! anyRow && sumsAllZero)
        return;
    sumsAllZero = ! anyRow;
    ++sumsChanges;
    sums.fill (0.0f);
    keySumValues.fill (0.0f);

    forEachRoutedRow (activeSet(), [&] (const PackedModRow& r) {
        if (r.source == modsrc::key)
        {
            // Key rows are summed apart from the other sources and, as in evaluateVoice, ignore
            // the bipolar flag.
            keySumValues[(size_t) r.destination] += r.depth * frame[GlobalSourceFrame::entryOf (modsrc::key)];
            return;
        }
        const float x = frame[GlobalSourceFrame::entryOf (r.source)];
        sums[(size_t) r.destination] += rowShare (r, x);
    });
}

// Returns the cycle in seconds, or 0 when no active generator is used by a row with a depth other
// than 0.
float ModRouteBank::shortestGeneratorCycle() const noexcept
{
    if (generators == nullptr)
        return 0.0f;

    std::array<bool, 4> used {};
    const auto& set = activeSet();
    const int n = std::clamp ((int) set.count, 0, kMaxRows);
    for (int i = 0; i < n; ++i)
    {
        const auto& r = set.rows[(size_t) i];
        // Sources 0..3 double as indices into the four generators.
        if (r.depth != 0.0f && r.destination >= 0 && r.destination < kModDestinations && r.source >= 0 && r.source < 4)
            used[(size_t) r.source] = true;
    }

    float shortest = 0.0f;
    for (int g = 0; g < 4; ++g)
    {
        if (! used[(size_t) g] || ! generators[g].isActive (false))
            continue;
        const float c = generators[g].cycleSeconds();
        // `shortest` at 0 means none found yet, so the first positive cycle is taken as it is.
        if (c > 0.0f && (shortest <= 0.0f || c < shortest))
            shortest = c;
    }
    return shortest;
}

// Gives the largest power of two, in samples, that fits at least 32 times into a cycle, but never
// less than 32. A cycle of 0.5 s at 48000 Hz is 24000 samples, a 32nd of that is 750, and the
// result is 512.
int ModRouteBank::subBlockLimitFor (float cycleSeconds, double sampleRate) noexcept
{
    // Written as negated comparisons so that NaN also ends here; a cycle of 0 from
    // shortestGeneratorCycle gives 0.
    if (! (cycleSeconds > 0.0f) || ! (sampleRate > 0.0))
        return 0;
    const double maxLength = (double) cycleSeconds * sampleRate / 32.0;
    int length = 32;
    // The upper bound ends the loop for very long or infinite cycles.
    while ((double) length * 2.0 <= maxLength && length < (1 << 20))
        length *= 2;
    return length;
}

//==============================================================================
float keyTrackedFixedFrequency (float hz, float keyTrackSemitones) noexcept
{
    // Without key tracking the frequency passes through exactly, not even clamped to the range
    // below.
    if (keyTrackSemitones == 0.0f || ! (hz > 0.0f) || ! std::isfinite (keyTrackSemitones))
        return hz;
    // Twelve semitones double the frequency: 100 Hz with 24 semitones gives 400 Hz, while 15000 Hz
    // with 12 stops at 24000. Limiting the semitones to 20 octaves either way keeps the factor
    // from exp2 finite and above 0.
    const float semis = std::clamp (keyTrackSemitones, -240.0f, 240.0f);
    return std::clamp (hz * std::exp2 (semis / 12.0f), 0.000001f, 24000.0f);
}

} // namespace palix
