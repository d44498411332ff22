#include "engine/voice/Arpeggiator.h"
#include "engine/voice/MidiEventWalk.h"

#include "params/SyncDivisions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace palix::arp
{
namespace
{
constexpr double noStep = -1e300;
constexpr double never = std::numeric_limits<double>::infinity();

void writeShort (juce::MidiBuffer& out, int status, int d1, int d2, int sample)
{
    const uint8_t bytes[3] = { (uint8_t) status, (uint8_t) d1, (uint8_t) d2 };
    out.addEvent (bytes, 3, sample);
}

double divisionBeats (int division) noexcept
{
    const auto& d = syncDivisionTable()[(size_t) std::clamp (division, 0, numSyncDivisions - 1)];
    return syncDivisionBeats (d.length, d.feel);
}

// Draws a slot for the two random modes. RANDOM OTHER keeps a mask of the slots used since
// all were last used and picks among the others.
int drawSlot (uint32_t& state, uint64_t& used, int slots, bool avoidUsed) noexcept
{
    const uint32_t u = xorshift32 (state != 0 ? state : 0x9e3779b9u);
    state = u;
    if (! avoidUsed)
        return (int) (u % (uint32_t) slots);

    const uint64_t all = slots >= 64 ? ~uint64_t { 0 } : ((uint64_t { 1 } << slots) - 1);
    if ((used & all) == all)
        used = 0;
    const int free = slots - std::popcount (used & all);
    int k = (int) (u % (uint32_t) free);
    for (int v = 0; v < slots; ++v)
    {
        if ((used >> v) & 1)
            continue;
        if (k-- == 0)
        {
            used |= uint64_t { 1 } << v;
            return v;
        }
    }
    return 0;
}

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
} // namespace

uint32_t xorshift32 (uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

//==============================================================================
Pattern Pattern::fromPlayedNotes (const int* notes, int count) noexcept
{
    Pattern p;
    const int n = notes == nullptr ? 0 : std::clamp (count, 0, maxPatternSteps);
    int length = 0;
    for (int i = 0; i < n; ++i)
        if (notes[i] >= 0)
            length = i + 1;
    if (length == 0)
        return p;

    int distinct[maxPatternSteps];
    int numDistinct = 0;
    for (int i = 0; i < length; ++i)
        if (notes[i] >= 0 && std::find (distinct, distinct + numDistinct, notes[i]) == distinct + numDistinct)
            distinct[numDistinct++] = notes[i];
    std::sort (distinct, distinct + numDistinct);

    p.stepCount = (uint8_t) length;
    p.noteCount = (uint8_t) numDistinct;
    for (int i = 0; i < length; ++i)
        p.steps[i] = notes[i] < 0 ? restRank
                                  : (uint8_t) (std::find (distinct, distinct + numDistinct, notes[i]) - distinct);
    return p;
}

juce::String Pattern::toText() const
{
    juce::String text;
    for (int i = 0; i < std::min ((int) stepCount, maxPatternSteps); ++i)
    {
        if (i > 0)
            text << " ";
        if (steps[i] == restRank)
            text << ".";
        else
            text << juce::String ((int) steps[i]);
    }
    return text;
}

Pattern Pattern::fromText (const juce::String& text)
{
    Pattern p;
    const auto head = text.substring (0, 400);
    int highest = -1;
    int start = 0;
    const int len = head.length();
    while (start < len && p.stepCount < maxPatternSteps)
    {
        int end = start;
        while (end < len && head[end] != ' ')
            ++end;
        const auto token = head.substring (start, end);
        start = end + 1;

        if (token == ".")
        {
            p.steps[p.stepCount++] = restRank;
        }
        else if (token.length() >= 1 && token.length() <= 2 && token.containsOnly ("0123456789"))
        {
            const int rank = std::clamp (token.getIntValue(), 0, maxPatternSteps - 1);
            p.steps[p.stepCount++] = (uint8_t) rank;
            highest = std::max (highest, rank);
        }
    }
    if (highest < 0)
        return {};
    p.noteCount = (uint8_t) (highest + 1);
    return p;
}

bool patternEquals (const Pattern& a, const Pattern& b) noexcept
{
    if (a.stepCount != b.stepCount || a.noteCount != b.noteCount)
        return false;
    const int n = std::min ((int) a.stepCount, maxPatternSteps);
    return std::equal (a.steps, a.steps + n, b.steps);
}

bool patternDiffers (const Pattern& a, const Pattern& b) noexcept { return ! patternEquals (a, b); }

//==============================================================================
StepList buildSteps (const StepRequest& request) noexcept
{
    StepList out;
    const int nc = std::clamp (request.noteCount, 1, maxHeld);
    const int octaves = std::clamp (request.octaves, 1, 4);
    const int n = nc * octaves;
    const int m = n - 1;

    auto add = [&] (Step s) {
        if (out.count < maxSteps)
            out.steps[out.count++] = s;
    };
    auto slot = [&] (int v) { add ({ (uint8_t) (v % nc), (uint8_t) (v / nc), kindNote }); };
    auto upTo = [&] (int from, int to) {
        for (int v = from; v <= to; ++v)
            slot (v);
    };
    auto downTo = [&] (int from, int to) {
        for (int v = from; v >= to; --v)
            slot (v);
    };

    int conv[maxHeld * 4];
    for (int i = 0, lo = 0, hi = m; i < n; ++i)
        conv[i] = (i % 2 == 0) ? lo++ : hi--;

    switch (std::clamp (request.mode, 0, numModes - 1))
    {
        case modeUp:
        case modeRandom:
        case modeRandomOther:
        case modeRandomOnce: upTo (0, m); break;
        case modeDown: downTo (m, 0); break;
        case modeUpDown: upTo (0, m); downTo (m - 1, 1); break;
        case modeDownUp: downTo (m, 0); upTo (1, m - 1); break;
        case modeUpAndDown: upTo (0, m); downTo (m, 0); break;
        case modeDownAndUp: downTo (m, 0); upTo (0, m); break;
        case modeConverge:
            for (int i = 0; i < n; ++i)
                slot (conv[i]);
            break;
        case modeDiverge:
            for (int i = n - 1; i >= 0; --i)
                slot (conv[i]);
            break;
        case modeConAndDiverge:
            for (int i = 0; i < n; ++i)
                slot (conv[i]);
            for (int i = n - 2; i >= 1; --i)
                slot (conv[i]);
            break;
        case modePinkyUp:
            for (int i = 0; i < m; ++i)
            {
                slot (i);
                slot (m);
            }
            break;
        case modePinkyUpDown:
            for (int i = 0; i < m; ++i)
            {
                slot (i);
                slot (m);
            }
            for (int i = m - 2; i >= 1; --i)
            {
                slot (i);
                slot (m);
            }
            break;
        case modeThumbUp:
            for (int i = 1; i <= m; ++i)
            {
                slot (0);
                slot (i);
            }
            break;
        case modeThumbUpDown:
            for (int i = 1; i <= m; ++i)
            {
                slot (0);
                slot (i);
            }
            for (int i = m - 1; i >= 2; --i)
            {
                slot (0);
                slot (i);
            }
            break;
        case modePlayOrder:
            for (int o = 0; o < octaves; ++o)
                for (int k = 0; k < nc; ++k)
                    slot (std::clamp (request.playOrder[k], 0, nc - 1) + o * nc);
            break;
        case modeChordTrigger:
            for (int o = 0; o < octaves; ++o)
                add ({ 0, (uint8_t) o, kindChord });
            break;
        case modeUser:
        {
            const int steps = std::min ((int) request.pattern.stepCount, maxPatternSteps);
            for (int o = 0; o < octaves; ++o)
                for (int i = 0; i < steps; ++i)
                {
                    const int r = request.pattern.steps[i];
                    if (r == restRank)
                        add ({ 0, 0, kindRest });
                    else
                        add ({ (uint8_t) (r % nc), (uint8_t) (r / nc + o), kindNote });
                }
            break;
        }
        default: break;
    }

    if (request.mode == modeRandomOnce)
    {
        uint32_t state = request.seed != 0 ? request.seed : 0x9e3779b9u;
        for (int i = out.count - 1; i >= 1; --i)
        {
            state = xorshift32 (state);
            std::swap (out.steps[i], out.steps[state % (uint32_t) (i + 1)]);
        }
    }

    if (out.count == 0)
        add ({ 0, 0, kindNote });
    return out;
}

//==============================================================================
void Engine::setSampleRate (double rate) noexcept
{
    sampleRate = std::isfinite (rate) ? std::max (1.0, rate) : 44100.0;
}

void Engine::reset() noexcept
{
    numHeld = 0;
    numSounding = 0;
    latchMask[0] = latchMask[1] = 0;
    latchCount = 0;
    pedal = false;
    std::fill (&offVelocity[0][0], &offVelocity[0][0] + 16 * 128, (uint8_t) 0);
    sustainBits = 0;
    isRunning = false;
    waitingForBar = false;
    positionKnown = false;
    listChanged = true;
    list.count = 0;
    position = 0;
    usedSlots = 0;
    lastStepTime = noStep;
    randomState = 0x01234567u;
    publishStatus();
}

double Engine::stepStart (int64_t b) const noexcept
{
    const double start = (double) b * stepLength;
    return (b % 2 != 0) ? start + (double) settings.swing * 0.5 * stepLength : start;
}

double Engine::sampleOfBeat (double beat) const noexcept
{
    return std::max ((double) currentSample, std::ceil ((beat - blockStart) / beatsPerSample + origin - 0.000001));
}

void Engine::publishStatus() noexcept
{
    running.store (isRunning ? 1 : 0, std::memory_order_relaxed);
    heldCount.store (numHeld, std::memory_order_relaxed);
    stepCount.store (list.count, std::memory_order_relaxed);
}

void Engine::trackOff (int status, int channel, int d1, int d2) noexcept
{
    if (status == 0x90 && d2 > 0)
        offVelocity[channel][d1] = (uint8_t) d2;
    else if (status == 0x80 || status == 0x90)
        offVelocity[channel][d1] = 0;
    else if (status == 0xB0 && (d1 == 120 || d1 == 123))
        std::fill (offVelocity[channel], offVelocity[channel] + 128, (uint8_t) 0);
    else if (status == 0xB0 && d1 == 64)
        sustainBits = d2 >= 64 ? (uint16_t) (sustainBits | (1u << channel))
                               : (uint16_t) (sustainBits & ~(1u << channel));
}

void Engine::soundingOff (int index, int sample, juce::MidiBuffer& out) noexcept
{
    writeShort (out, 0x80 | sounding[index].channel, sounding[index].note, 0, sample);
    sounding[index] = sounding[--numSounding];
}

void Engine::allSoundingOff (int sample, juce::MidiBuffer& out) noexcept
{
    for (int i = 0; i < numSounding; ++i)
        writeShort (out, 0x80 | sounding[i].channel, sounding[i].note, 0, sample);
    numSounding = 0;
}

void Engine::removeHeld (int index) noexcept
{
    std::copy (held + index + 1, held + numHeld, held + index);
    --numHeld;
    listChanged = true;
}

void Engine::dropReleased() noexcept
{
    for (int i = numHeld; --i >= 0;)
        if (held[i].down == 0)
            removeHeld (i);
    if (numHeld == 0)
        isRunning = false;
}

void Engine::keyDown (int note, int velocity, int channel, int sample, juce::MidiBuffer& out) noexcept
{
    // With latch, the first key of a new chord replaces the latched one.
    if (settings.latch != 0 && latchCount == 0 && numHeld > 0)
    {
        numHeld = 0;
        listChanged = true;
    }

    const int before = numHeld;
    bool isNew = false;
    auto* existing = std::find_if (held, held + numHeld, [note] (const HeldKey& k) { return k.note == note; });
    if (existing != held + numHeld)
    {
        existing->velocity = (uint8_t) velocity;
        existing->channel = (uint8_t) channel;
        existing->down = 1;
        for (int i = 0; i < numHeld; ++i)
            if (ordered[i].note == note)
                ordered[i] = *existing;
    }
    else if (numHeld < maxHeld)
    {
        held[numHeld++] = { (uint8_t) note, (uint8_t) velocity, (uint8_t) channel, 1 };
        listChanged = true;
        isNew = true;
    }
    else
    {
        return;
    }

    const uint64_t bit = uint64_t { 1 } << (note & 63);
    if ((latchMask[note >> 6] & bit) == 0)
    {
        latchMask[note >> 6] |= bit;
        ++latchCount;
    }

    if (before > 0)
    {
        if (settings.retrig != 0 && isNew)
        {
            position = 0;
            usedSlots = 0;
        }
        if (! isRunning)
        {
            isRunning = true;
            waitingForBar = true;
        }
        return;
    }

    isRunning = true;
    waitingForBar = true;
    lastStepTime = noStep;
    position = 0;
    usedSlots = 0;
    if (freeTime && settings.syncBar == 0)
    {
        // In free time the step grid restarts at the first key.
        allSoundingOff (sample, out);
        origin = sample;
        blockStart = 0.0;
    }
}

void Engine::handleEvent (const uint8_t* d, int size, int sample, juce::MidiBuffer& out) noexcept
{
    const int status = size > 0 ? (d[0] & 0xF0) : 0;
    if (size < 3 || status < 0x80 || status >= 0xF0)
    {
        out.addEvent (d, size, sample);
        return;
    }
    const int channel = d[0] & 0x0F;
    const int note = d[1] & 0x7F;

    if (status == 0x90 && d[2] > 0)
    {
        keyDown (note, d[2], channel, sample, out);
    }
    else if (status == 0x80 || status == 0x90)
    {
        const uint64_t bit = uint64_t { 1 } << (note & 63);
        if ((latchMask[note >> 6] & bit) != 0)
        {
            latchMask[note >> 6] &= ~bit;
            latchCount = std::max (0, latchCount - 1);
        }
        for (int i = 0; i < numHeld; ++i)
        {
            if (held[i].note != note)
                continue;
            held[i].down = 0;
            if (settings.latch == 0 && ! pedal)
                removeHeld (i);
            break;
        }
        if (numHeld == 0)
            isRunning = false;
    }
    else if (status == 0xB0 && d[1] == 64)
    {
        const bool nowDown = d[2] >= 64;
        if (nowDown == pedal)
            return;
        pedal = nowDown;
        if (! nowDown && settings.latch == 0)
            dropReleased();
    }
    else if (isChannelReset (status, d))
    {
        allSoundingOff (sample, out);
        latchMask[0] = latchMask[1] = 0;
        latchCount = 0;
        numHeld = 0;
        pedal = false;
        isRunning = false;
        listChanged = true;
        out.addEvent (d, size, sample);
    }
    else
    {
        out.addEvent (d, size, sample);
    }
}

void Engine::rebuildList() noexcept
{
    // Stable insertion sort by pitch (std::stable_sort may allocate).
    std::copy (held, held + numHeld, ordered);
    for (int i = 1; i < numHeld; ++i)
    {
        const HeldKey k = ordered[i];
        int j = i - 1;
        while (j >= 0 && ordered[j].note > k.note)
        {
            ordered[j + 1] = ordered[j];
            --j;
        }
        ordered[j + 1] = k;
    }

    if (numHeld == 0)
    {
        list.count = 0;
    }
    else
    {
        StepRequest request;
        request.noteCount = numHeld;
        for (int k = 0; k < numHeld; ++k)
            for (int r = 0; r < numHeld; ++r)
                if (ordered[r].note == held[k].note)
                    request.playOrder[k] = r;
        request.octaves = settings.octaves;
        request.mode = settings.mode;
        request.pattern = settings.pattern;
        request.seed = randomState ^ 0xa5a5a5a5u;
        list = buildSteps (request);
    }

    usedSlots = 0;
    listChanged = false;
    position = list.count > 0 ? position % list.count : 0;
    builtMode = settings.mode;
    builtOctaves = settings.octaves;
    builtPattern = settings.pattern;
}

void Engine::playStep (int64_t b, double x, int s, juce::MidiBuffer& out) noexcept
{
    if (list.count == 0 || listChanged)
        rebuildList();
    waitingForBar = false;
    if (position >= list.count)
        position = 0;

    Step step = list.steps[position];
    const int slots = numHeld * settings.octaves;
    if ((settings.mode == modeRandom || settings.mode == modeRandomOther) && slots > 0)
    {
        const int v = drawSlot (randomState, usedSlots, slots, settings.mode == modeRandomOther);
        step = { (uint8_t) (v % numHeld), (uint8_t) (v / numHeld), kindNote };
    }

    struct Voice
    {
        int pitch, velocity, channel;
    };
    Voice notes[maxHeld];
    int numNotes = 0;
    if (step.kind == kindChord)
    {
        for (int k = 0; k < numHeld; ++k)
            notes[numNotes++] = { ordered[k].note + 12 * step.octave, ordered[k].velocity, ordered[k].channel };
    }
    else if (step.kind == kindNote && numHeld > 0)
    {
        const auto& k = ordered[std::min ((int) step.note, numHeld - 1)];
        notes[numNotes++] = { k.note + 12 * step.octave, k.velocity, k.channel };
    }

    const double next = stepStart (b + 1);
    double end = settings.gate >= 0.999f ? next : std::min (next, x + (double) settings.gate * stepLength);
    end = std::max (end, x + 1e-9);

    for (int i = 0; i < numNotes; ++i)
    {
        if (notes[i].pitch > 127)
            continue;
        for (int j = 0; j < numSounding;)
        {
            if (sounding[j].note == notes[i].pitch)
                soundingOff (j, s, out);
            else
                ++j;
        }
        if (numSounding == maxSounding)
            soundingOff (0, s, out);
        writeShort (out, 0x90 | notes[i].channel, notes[i].pitch, std::clamp (notes[i].velocity, 1, 127), s);
        sounding[numSounding++] = { (uint8_t) notes[i].pitch, (uint8_t) notes[i].channel, end, true };
    }

    for (int j = 0; j < numSounding;)
    {
        if (! sounding[j].fresh && sampleOfBeat (sounding[j].end) <= s)
            soundingOff (j, s, out);
        else
            ++j;
    }
    for (int j = 0; j < numSounding; ++j)
        sounding[j].fresh = false;

    stepsPlayed.fetch_add (1, std::memory_order_relaxed);
    lastStepTime = x;
    lastStepIndex.store (position, std::memory_order_relaxed);
    position = (position + 1) % std::max (list.count, 1);
    stepCount.store (list.count, std::memory_order_relaxed);
}

void Engine::advanceTo (int target, juce::MidiBuffer& out) noexcept
{
    for (int guard = 0; guard < 100000; ++guard)
    {
        double stepSample = never;
        int64_t b = 0;
        if (isRunning && numHeld > 0)
        {
            const double now = (currentSample - origin) * beatsPerSample + blockStart - 0.02;
            const double f = std::max (lastStepTime + 0.000001, now);
            bool found = false;
            if (waitingForBar && settings.syncBar != 0 && stepLength <= beatsPerBar)
            {
                const double bar = std::ceil (now / beatsPerBar - 1e-9);
                const auto candidate = (int64_t) std::llround (bar * beatsPerBar / stepLength);
                if (std::abs ((double) candidate * stepLength - bar * beatsPerBar) <= 0.00001
                    && f <= stepStart (candidate))
                {
                    b = candidate;
                    found = true;
                }
            }
            if (! found)
            {
                b = (int64_t) std::floor (f / stepLength) - 1;
                while (stepStart (b) < f)
                    ++b;
            }
            stepSample = sampleOfBeat (stepStart (b));
        }

        int offIndex = -1;
        double offSample = never;
        for (int i = 0; i < numSounding; ++i)
        {
            const double s = sampleOfBeat (sounding[i].end);
            if (s < offSample)
            {
                offSample = s;
                offIndex = i;
            }
        }

        if (stepSample >= target && offSample >= target)
            break;

        if (offSample < stepSample)
        {
            currentSample = (int) offSample;
            soundingOff (offIndex, currentSample, out);
        }
        else
        {
            currentSample = (int) stepSample;
            playStep (b, stepStart (b), currentSample, out);
        }
    }
    currentSample = std::max (currentSample, target);
}

bool Engine::processBlock (const juce::MidiBuffer& in, juce::MidiBuffer& out, int numSamples,
                           const Settings& newSettings, const Position& pos) noexcept
{
    numSamples = std::max (0, numSamples);

    if (newSettings.on == 0)
    {
        if (! wasOn)
        {
            for (const auto meta : in)
                if (meta.numBytes >= 3 && (meta.data[0] & 0xF0) >= 0x80 && (meta.data[0] & 0xF0) < 0xF0)
                    trackOff (meta.data[0] & 0xF0, meta.data[0] & 0x0F, meta.data[1] & 0x7F, meta.data[2]);
            return false;
        }

        // Switched off: the arpeggio ends and the keys still down sound as plain notes.
        out.clear();
        allSoundingOff (0, out);
        for (int i = 0; i < numHeld; ++i)
        {
            if (held[i].down == 0)
                continue;
            const int velocity = std::max (1, (int) held[i].velocity);
            writeShort (out, 0x90 | held[i].channel, held[i].note, velocity, 0);
            offVelocity[held[i].channel][held[i].note] = (uint8_t) velocity;
        }
        numHeld = 0;
        latchMask[0] = latchMask[1] = 0;
        latchCount = 0;
        pedal = false;
        isRunning = false;
        waitingForBar = false;
        listChanged = true;
        for (const auto meta : in)
        {
            if (meta.numBytes >= 3 && (meta.data[0] & 0xF0) >= 0x80 && (meta.data[0] & 0xF0) < 0xF0)
                trackOff (meta.data[0] & 0xF0, meta.data[0] & 0x0F, meta.data[1] & 0x7F, meta.data[2]);
            out.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        }
        wasOn = false;
        publishStatus();
        return true;
    }

    settings = newSettings;
    settings.mode = std::clamp ((int) settings.mode, 0, numModes - 1);
    settings.division = std::clamp ((int) settings.division, 0, numSyncDivisions - 1);
    settings.octaves = std::clamp ((int) settings.octaves, 1, 4);
    settings.gate = std::clamp (finiteOr (settings.gate, 0.6f), 0.05f, 1.0f);
    settings.swing = std::clamp (finiteOr (settings.swing, 0.0f), 0.0f, 1.0f);
    settings.pattern.stepCount = (uint8_t) std::min ((int) settings.pattern.stepCount, maxPatternSteps);
    if (settings.mode != builtMode || settings.octaves != builtOctaves
        || patternDiffers (settings.pattern, builtPattern))
        listChanged = true;

    stepLength = divisionBeats (settings.division);
    double tempo = pos.bpm;
    if (! std::isfinite (tempo) || tempo <= 0.0)
        tempo = 120.0;
    tempo = std::clamp (tempo, 20.0, 999.0);
    beatsPerSample = tempo / (sampleRate * 60.0);
    beatsPerBar = (std::isfinite (pos.beatsPerBar) && pos.beatsPerBar > 0.0) ? pos.beatsPerBar : 4.0;

    out.clear();
    origin = 0;
    currentSample = 0;

    const bool hostRunning = pos.playing != 0 && std::isfinite (pos.bpm) && pos.bpm > 0.0 && std::isfinite (pos.ppq);
    if (hostRunning)
    {
        const bool jump = ! hostPlaying || ! positionKnown || std::abs (pos.ppq - blockEnd) > 0.02;
        blockStart = std::clamp (pos.ppq, -1.0e12, 1.0e12);
        if (jump)
        {
            allSoundingOff (0, out);
            lastStepTime = noStep;
        }
        positionKnown = true;
        hostPlaying = true;
        freeTime = false;
    }
    else
    {
        blockStart = blockEnd;
        hostPlaying = false;
        freeTime = true;
    }

    if (! wasOn)
    {
        // Switched on: keys that were sounding directly are taken over.
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note)
            {
                const int velocity = offVelocity[ch][note];
                if (velocity == 0)
                    continue;
                writeShort (out, 0x80 | ch, note, 0, 0);
                keyDown (note, velocity, ch, 0, out);
                offVelocity[ch][note] = 0;
            }
        for (int ch = 0; ch < 16; ++ch)
            if ((sustainBits >> ch) & 1)
                writeShort (out, 0xB0 | ch, 64, 0, 0);
        sustainBits = 0;
        wasOn = true;
    }

    if (settings.latch == 0 && ! pedal)
        dropReleased();

    for (const auto meta : in)
    {
        const int sample = std::clamp (meta.samplePosition, 0, std::max (0, numSamples - 1));
        advanceTo (sample, out);
        handleEvent (meta.data, meta.numBytes, sample, out);
    }
    advanceTo (numSamples, out);
    blockEnd = (numSamples - origin) * beatsPerSample + blockStart;
    publishStatus();
    return true;
}

//==============================================================================
void layoutPreview (int mode, int division, int octaves, float gate, float swing, const Pattern& pattern,
                    PreviewLayout& output, double lengthInBeats, int noteCount) noexcept
{
    static constexpr int chord[4] = { 60, 64, 67, 71 };

    output = PreviewLayout {};
    mode = std::clamp (mode, 0, numModes - 1);
    octaves = std::clamp (octaves, 1, 4);
    noteCount = std::clamp (noteCount, 1, maxHeld);
    gate = finiteOr (gate, 0.6f);
    swing = std::clamp (finiteOr (swing, 0.0f), 0.0f, 1.0f);

    const double g = divisionBeats (division);
    const double steps = std::isfinite (lengthInBeats) ? std::floor (lengthInBeats / g + 0.000001) : 1.0;
    const int raw = (int) std::clamp (steps, 1.0, 1.0e6);
    const int slots = noteCount * octaves;

    StepRequest request;
    request.noteCount = noteCount;
    for (int k = 0; k < noteCount; ++k)
        request.playOrder[k] = k;
    request.octaves = octaves;
    request.mode = mode;
    request.pattern = pattern;
    request.seed = 0x2545f491u;
    const StepList list = buildSteps (request);

    uint32_t state = 0x01234567u;
    uint64_t used = 0;
    output.shown = std::min (raw, PreviewLayout::maxShown);
    for (int i = 0; i < output.shown; ++i)
    {
        auto& out = output.steps[i];
        out.listIndex = i % list.count;
        Step step = list.steps[out.listIndex];
        if (mode == modeRandom || mode == modeRandomOther)
        {
            const int v = drawSlot (state, used, slots, mode == modeRandomOther);
            step = { (uint8_t) (v % noteCount), (uint8_t) (v / noteCount), kindNote };
        }

        out.start = i * g + ((i % 2 != 0) ? swing * 0.5 * g : 0.0);
        out.length = gate >= 0.999f ? g : std::clamp (gate, 0.05f, 1.0f) * g;

        const int d = step.octave;
        if (step.kind == kindNote)
        {
            const int k = step.note;
            out.pitches[out.pitchCount++] = 12 * d + 12 * (k / 4) + chord[k % 4];
            out.slot = step.note + d * noteCount;
        }
        else if (step.kind == kindChord)
        {
            for (int j = 0; j < std::min (noteCount, 4); ++j)
                out.pitches[out.pitchCount++] = 12 * d + chord[j];
            out.slot = d * noteCount;
        }
    }
    output.rawCount = raw;
    output.slots = slots;
    output.stepLength = g;
    output.noteCount = noteCount;
}
} // namespace palix::arp
