/*
 * Repeats short slices of the input, either on a beat grid that follows the song position or in
 * free-running cycles timed in seconds. Control values arrive through update(), and beginPiece()
 * sets key events, tempo and song position before the samples of a piece are processed. Either
 * path decides when to capture; startRepeat() begins a pass that records while it plays the input,
 * and nextRepeat() picks direction, level and speed for each replay. renderRepeat() produces the
 * slice and blendOutput() fades between it and the dry input. The display is fed through atomics
 * along the way.
 */
#include "engine/fx/units/Stutter.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace palix::fx
{
namespace
{
    // 0..0.999 with a value that is not a number counting as 0: a choice index.
    inline double clampChoice (float x) noexcept
    {
        // The limit 0.999 keeps a scaled index inside its table: 0.999 times 6 is 5.994, which
        // floors to 5.
        return std::isfinite (x) ? std::clamp ((double) x, 0.0, 0.999) : 0.0;
    }

    constexpr double cellBeats[] = { 1.0, 2.0, 3.0, 4.0, 8.0, 16.0 };
    constexpr double windowBeats[] = { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0, 16.0 };

    constexpr int publishEvery = 32;    // samples between display publications
    constexpr float quietCapture = 0.0031623f; // -50 dB
    constexpr float louderBy = 31.623f;        // +30 dB

    // The state must not be zero, because shifts and exclusive ors would keep it at zero forever;
    // reset() starts it from a fixed non-zero value.
    inline uint32_t xorshift (uint32_t& s) noexcept
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
} // namespace

void StutterDisplay::clear() noexcept
{
    state.store (0, std::memory_order_relaxed);
    progress.store (0.0f, std::memory_order_relaxed);
    updated.store (0, std::memory_order_relaxed);
    cellProgress.store (0.0f, std::memory_order_relaxed);
    status.store (0, std::memory_order_relaxed);
    for (auto& b : bins)
        b.store (0, std::memory_order_relaxed);
}

//==============================================================================
StutterGrid stutterGrid (float rate, float offset, float length) noexcept
{
    StutterGrid g;
    // Worked example: rate 0.5 picks index 3, a cell of 4 beats; offset 0.5 gives 8 steps of a
    // quarter beat, or 2 beats; length 0.35 picks index 3, a window of 1 beat.
    g.cell = cellBeats[(int) std::floor (clampChoice (rate) * 6.0)];
    // The remainder keeps the offset inside the cell, so the window is never empty. An offset of
    // 3.75 beats in a 1-beat cell becomes 0.75 and leaves at most 0.25 for the window.
    g.offset = std::fmod (std::floor (clampChoice (offset) * 16.0) * 0.25, g.cell);
    g.window = std::min (g.cell - g.offset, windowBeats[(int) std::floor (clampChoice (length) * 10.0)]);
    return g;
}

int stutterOffsetSteps (float rate, float offset) noexcept
{
    // The length has no influence on the offset, so 0 is passed. Offsets are multiples of a
    // quarter beat, so the product is already whole.
    return (int) std::lround (stutterGrid (rate, offset, 0.0f).offset * 4.0);
}

float stutterPitchRatio (int repeatIndex, float pitch) noexcept
{
    // The knob becomes -12 to 12 whole semitones per repeat. At 0.75 that is 6, so repeat 2 plays
    // at ratio 2, and from repeat 4 on the limit of 24 semitones holds the ratio at 4.
    const double s = std::round (((double) clamp01 (pitch) - 0.5) * 24.0); // halves away from zero
    const double semitones = std::clamp (s * (double) repeatIndex, -24.0, 24.0);
    return (float) std::pow (2.0, semitones / 12.0);
}

bool chanceGate (int64_t index, float p, uint64_t seed) noexcept
{
    if (! (p > 0.0f)) // 0, negative or not a number
        return false;
    if (p >= 1.0f)
        return true;
    // The draw is a hash rather than a running generator: the same index and seed give the same
    // answer, so a song position played again makes the same choices.
    uint64_t h = (uint64_t) index * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull + seed * 0x632BE59BD9B4E019ull;
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    // The top 24 bits become a fraction from 0 up to just below 1, so a chance of 0.25 passes
    // about a quarter of the indices.
    const double u = (double) (h >> 40) * (1.0 / 16777216.0);
    return (double) p > u;
}

//==============================================================================
void Stutter::link (StutterDisplay* d, uint32_t seed) noexcept
{
    // The display is used without a null test elsewhere, so a null argument selects the unit's own
    // one.
    display = d != nullptr ? d : &ownDisplay;
    slotSeed = seed;
}

void Stutter::prepare (double sr)
{
    const double rate = std::max (sr, 8000.0);
    // Two seconds of audio plus 4 spare samples, 88204 at 44.1 kHz. slicedSamples() keeps slices
    // out of the spare ones.
    const auto size = (int32_t) std::ceil (2.0 * rate) + 4;
    std::vector<float> left, right;
    try
    {
        left.assign ((size_t) size, 0.0f);
        right.assign ((size_t) size, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        ready = false;
        // The old buffers and their capacity remain, but with ready false processSample() passes
        // the input through.
        reset();
        return;
    }
    captureLeft.swap (left);
    captureRight.swap (right);
    capacity = size;
    ready = true;
    sampleRate = rate;
    // The edge fade lasts 1.5 ms, 72 samples at 48 kHz, and is at least 1 because it is used as a
    // divisor. The dry/wet ramp below takes 3 ms.
    fadeLength = std::max ((int32_t) std::round (sampleRate * 0.0015), 1);
    gateRampStep = (float) (1.0 / (sampleRate * 0.003));
    // Has to come after the sample rate is set, since reset() works out the beats per sample from
    // it.
    reset();
}

void Stutter::reset() noexcept
{
    // The marker stands for no cell, so the next grid sample makes a new chance draw and may start
    // a repeat.
    lastCell = lastStartedCell = noCell;
    playing = false;
    keyHeld = false;
    gateRamp = 0.0f;
    repeatIndex = 0;
    position = 0;
    sliceLength = 0;
    lastLeft = lastRight = 0.0f;
    declickLeft = declickRight = 0.0f;
    declickCount = 0;
    // Restarting from a fixed value makes the sequence of reverse choices the same after each
    // reset.
    random = 0x9e3779b9u;
    events = nullptr;
    eventCount = 0;
    nextEvent = 0;
    sampleCounter = 0;
    displayState = 0;
    publishCountdown = publishEvery;
    displayBin = -1;
    binPeak = 0.0f;
    songPosition = 0.0;
    chanceResult = true;
    restartCount = 0;
    transportRunning = false;
    cycleRunning = false;
    skip = false;
    samplesSinceCapture = 0;
    captureCounter = 0;
    periodCounter = 0;
    beatsPerSample = 120.0 / (sampleRate * 60.0);
    display->clear();
}

void Stutter::update (const float* v, bool synced) noexcept
{
    const bool free = ! synced;
    // Grid and free mode time their repeats differently, so a switch drops the progress of both. A
    // repeat that is sounding keeps going until the new mode starts its own.
    if (free != freeMode)
    {
        freeMode = free;
        cycleRunning = false;
        lastCell = lastStartedCell = noCell;
        samplesSinceCapture = 0;
        periodCounter = 0;
    }

    // The same control value sets the renewal time of a capture in free mode and the cell length
    // on the grid.
    refreshSeconds = stutterLoopRate (v[7]);
    repeatSeconds = stutterRepeatSeconds (clamp01 (v[0]));
    chance = clamp01 (v[1]);
    // The range is 0.05 to 1, so even the lowest setting leaves a short audible part.
    gate = 0.95f * clamp01 (v[2]) + 0.05f;
    decay = v[3];
    pitch = v[4];
    reverseChance = clamp01 (v[5]);

    const bool midi = v[6] >= 0.5f;
    // Turning the key trigger on with no key down stops the repeat here; blendOutput() then fades
    // it out.
    if (midi && ! midiTrigger && playing && ! keyHeld)
        playing = false;
    midiTrigger = midi;

    grid = stutterGrid (v[7], v[8], v[9]);
    inverseCell = 1.0 / grid.cell;
}

void Stutter::beginPiece (const Piece& piece) noexcept
{
    // the key events from this piece on; those before it give the key state
    events = piece.events;
    eventCount = piece.events != nullptr ? std::clamp (piece.eventCount, 0, KeyGate::maxEvents) : 0;
    keyHeld = piece.keyHeldBefore;
    nextEvent = 0;
    while (nextEvent < eventCount && events[nextEvent].samplePosition < piece.position)
        keyHeld = events[nextEvent++].gate != 0;
    // Events count from the block's start, so the counter begins at the piece's own position and
    // not at 0.
    sampleCounter = piece.position;

    beatsPerSample = (piece.tempo > 0.0f ? (double) piece.tempo : 120.0) / (sampleRate * 60.0);

    // follow the host's song position; a jump back (a loop, a locate) starts a new pass
    // of the pattern with its own seed
    bool ran = false;
    if (piece.transportBeatsPerSample > 0.0 && piece.tempo > 0.0f)
    {
        // The host gives the position at the start of the block; the beats up to this piece are
        // added to it.
        const double g = piece.blockSongPosition + (double) piece.position * beatsPerSample;
        if (std::isfinite (g))
        {
            ran = true;
            if (! transportRunning)
            {
                restartCount = 0;
                lastCell = lastStartedCell = noCell;
            }
            else if (std::abs (g - songPosition) > 1.5 * beatsPerSample && g < songPosition)
            {
                ++restartCount;
                lastCell = lastStartedCell = noCell;
            }
            songPosition = g;
        }
    }
    // With the transport stopped the song position is not replaced here, and processSample() keeps
    // advancing it, so the pattern goes on running.
    transportRunning = ran;

    // Catches a key that was released between the last piece and this one.
    if (midiTrigger && playing && ! keyHeld)
        playing = false;
}

void Stutter::processSample (float& left, float& right) noexcept
{
    // without its buffers the unit leaves the sample as it is
    if (! ready)
        return;
    if (freeMode)
        processFreeSample (left, right);
    else
        processGridSample (left, right);
}

uint64_t Stutter::gridSeed() const noexcept
{
    // Slot seed 0 in its first pass uses the plain pattern. Otherwise the slot fills the upper
    // half and the pass the lower: slot 0 after one jump back gives 2.
    if (slotSeed == 0 && restartCount == 0)
        return 0;
    return (((uint64_t) slotSeed << 32) | (uint64_t) restartCount) + 1u;
}

int32_t Stutter::slicedSamples (float seconds) const noexcept
{
    // At 48 kHz 0.125 s gives 6000 samples. A result that is not finite becomes the minimum of 32.
    const double n = std::round ((double) seconds * sampleRate);
    return (int32_t) std::clamp (std::isfinite (n) ? n : 32.0, 32.0, (double) (capacity - 4));
}

//==============================================================================
void Stutter::processGridSample (float& left, float& right) noexcept
{
    const float xl = left, xr = right;

    while (nextEvent < eventCount && events[nextEvent].samplePosition <= sampleCounter)
    {
        keyHeld = events[nextEvent++].gate != 0;
        // A new key press restarts a running repeat in the middle of a cell; if nothing is
        // playing, the window test further down starts it.
        if (keyHeld && midiTrigger && playing)
            startRepeat (xl, xr);
    }

    ++sampleCounter;
    // The tiny lead makes up for rounding in the running sum: a position a hair under beat 4
    // already counts as the next 4-beat cell.
    const double a = songPosition + 1.0e-6;
    songPosition += beatsPerSample;
    const double cellIndex = std::floor (a * inverseCell);
    // Converting a value that is not finite or does not fit is undefined, so such positions fall
    // into cell 0.
    const int64_t c = std::isfinite (cellIndex) && std::abs (cellIndex) < 9.0e18 ? (int64_t) cellIndex : 0;
    const double t = a - (double) c * grid.cell;
    const bool inWindow = grid.offset <= t && t < grid.offset + grid.window;

    // One draw per cell, so a chance change made in mid-cell waits for the next cell.
    if (c != lastCell)
    {
        lastCell = c;
        chanceResult = chanceGate (c, chance, gridSeed());
    }

    const bool gateOpen = ! midiTrigger || keyHeld;
    if (inWindow && gateOpen && chanceResult)
    {
        // The second test matters when the window fills the whole cell: playing never drops
        // between cells, yet each cell must capture anew.
        if (! playing || c != lastStartedCell)
        {
            lastStartedCell = c;
            startRepeat (xl, xr);
        }
    }
    else if (playing)
        playing = false;

    const float cellProgress = (float) (t / grid.cell);
    // The bits mean: 1 odd cell, 2 chance refused, 4 gate open, 8 inside the window.
    const uint32_t bits = (chanceResult ? 0u : 2u) | (uint32_t) (c & 1) | (gateOpen ? 4u : 0u) | (inWindow ? 8u : 0u);
    const bool publish = --publishCountdown <= 0;
    if (publish)
        publishCountdown = publishEvery;

    // After playing ends the slice is still rendered until the ramp reaches 0; returning earlier
    // would cut it off with a click.
    if (! playing && gateRamp <= 0.0f)
    {
        if (publish)
            publishStatus (cellProgress, bits);
        return;
    }

    float rl = 0.0f, rr = 0.0f;
    renderRepeat (xl, xr, rl, rr);
    if (++position >= sliceLength)
        nextRepeat (repeatIndex + 1);
    blendOutput (left, right, rl, rr);
    if (publish)
    {
        publishProgress();
        publishStatus (cellProgress, bits);
    }
}

void Stutter::processFreeSample (float& left, float& right) noexcept
{
    const float xl = left, xr = right;

    bool pressed = false;
    while (nextEvent < eventCount && events[nextEvent].samplePosition <= sampleCounter)
    {
        keyHeld = events[nextEvent++].gate != 0;
        pressed = pressed || keyHeld;
    }
    ++sampleCounter;
    songPosition += beatsPerSample;
    const bool gateOpen = ! midiTrigger || keyHeld;

    if (midiTrigger && ! keyHeld)
    {
        cycleRunning = false;
        samplesSinceCapture = 0;
        periodCounter = 0;
        playing = false;
    }
    else
    {
        if (! cycleRunning || (midiTrigger && pressed))
            startCapture (xl, xr);
        else if (periodCounter >= periodLength)
        {
            // Whole-sample periods can add up to slightly less than the renewal time. With the
            // allowance of 2, 44098 of 44100 samples counts as due, where otherwise a full extra
            // period would play.
            if ((double) samplesSinceCapture + 2.0 >= std::round ((double) refreshSeconds * sampleRate))
                startCapture (xl, xr);
            else
            {
                // the capture plays again: one more repeat of what was captured
                periodCounter = 0;
                // The repeat time may have grown since the capture, so the period is held to what
                // has been recorded. When the chance refused the cycle nothing was recorded, and
                // the buffer size is the limit.
                periodLength = std::min (std::max (playing ? samplesCaptured : capacity - 4, (int32_t) 32),
                                         slicedSamples (repeatSeconds));
                if (playing)
                {
                    sliceLength = periodLength;
                    display->sliceSeconds.store ((float) ((double) sliceLength / sampleRate), std::memory_order_relaxed);
                    nextRepeat (repeatIndex + 1);
                }
            }
        }
        else if (playing && repeatIndex > 0 && capturePeak < quietCapture)
        {
            // new material much louder than a near-silent capture replaces it
            if (std::max (std::abs (xl), std::abs (xr)) > std::max (louderBy * capturePeak, 0.001f))
                startCapture (xl, xr);
        }

        if (cycleRunning)
        {
            // Recording goes on during the repeats, beyond the current slice, so a longer repeat
            // time has material to use. The peak is taken from the first pass alone.
            if (playing && samplesCaptured < capacity - 4)
            {
                captureLeft[(size_t) samplesCaptured] = xl;
                captureRight[(size_t) samplesCaptured] = xr;
                ++samplesCaptured;
                if (repeatIndex == 0)
                    capturePeak = std::max ({ capturePeak, std::abs (xl), std::abs (xr) });
            }
            ++periodCounter;
            ++samplesSinceCapture;
        }
    }

    if (--publishCountdown <= 0)
    {
        publishCountdown = publishEvery;
        const double periodSeconds = std::max ((double) periodLength / sampleRate, 0.0001);
        // Counts the periods in a cycle: renewal after 1 s with periods of 0.3 s makes 4. The
        // small subtraction keeps an exact ratio from being rounded up by one.
        const double cycles = std::ceil ((double) refreshSeconds / periodSeconds - 0.001);
        const double progressOfCycle =
            cycleRunning ? std::clamp ((double) samplesSinceCapture
                                           / ((double) std::max (periodLength, (int32_t) 1) * std::max (cycles, 1.0)),
                                       0.0, 1.0)
                         : 0.0;
        // Bits 2 and 4 mean the same as on the grid, 8 means playing, and 16 is set in every
        // free-mode status. Bit 1 alternates with each capture.
        const uint32_t bits = (uint32_t) (~captureCounter & 1u) | (playing ? 8u : 0u) | (gateOpen ? 4u : 0u)
                              | (cycleRunning ? (chanceResult ? 16u : 18u) : 16u);
        publishStatus ((float) progressOfCycle, bits);
        if (playing)
            publishProgress();
    }

    if (! playing && gateRamp <= 0.0f)
        return;

    float rl = 0.0f, rr = 0.0f;
    // Here the period counter starts the next repeat, not the position, so past the slice's end
    // the repeat is silent.
    if (position < sliceLength)
    {
        renderRepeat (xl, xr, rl, rr);
        ++position;
    }
    blendOutput (left, right, rl, rr);
}

//==============================================================================
void Stutter::startRepeat (float xl, float xr) noexcept
{
    // Read before playing is set, since it tells whether an earlier repeat is still heard.
    const bool wasActive = playing || gateRamp > 0.0f;
    skip = false;

    sliceLength = slicedSamples (repeatSeconds);
    playing = true;
    repeatIndex = 0;
    position = 0;
    reverse = false;
    speed = 1.0f;
    gain = 1.0f;
    repeatGate = gate;
    loopCrossfade = 0.0f;
    binPeak = 0.0f;
    displayBin = -1;

    for (auto& b : display->bins)
        b.store (0, std::memory_order_relaxed);
    display->sliceSeconds.store ((float) ((double) sliceLength / sampleRate), std::memory_order_relaxed);
    display->captureCount.fetch_add (1, std::memory_order_relaxed);

    if (wasActive)
    {
        // the output jumps to the new capture: fade the jump out
        declickLength = declickCount = std::max (2 * fadeLength, (int32_t) 1);
        // The first pass plays the input, so the difference from the last output is the size of
        // the jump. With 0.5 before and an input of 0.1, 0.4 is added and then faded to nothing.
        declickLeft = lastLeft - xl;
        declickRight = lastRight - xr;
    }
    setDisplayState (1);
}

void Stutter::startCapture (float xl, float xr) noexcept
{
    // Taken before the counters are cleared: true when the previous period ran to its end, false
    // when a key press or louder input cut it short.
    const bool complete = cycleRunning && periodCounter >= periodLength;
    cycleRunning = true;
    samplesSinceCapture = 0;
    periodCounter = 0;
    periodLength = slicedSamples (repeatSeconds);
    // The draw follows the number of captures, not the song position, and its seed is built
    // differently from the grid's.
    chanceResult = chanceGate ((int64_t) captureCounter, chance, ((uint64_t) slotSeed << 32) + 0x80000001ull);
    ++captureCounter;
    if (chanceResult)
    {
        startRepeat (xl, xr);
        samplesCaptured = 0;
        capturePeak = 0.0f;
    }
    else
    {
        // After a finished period there is nothing left to fade, so renderRepeat() returns
        // silence. An interrupted repeat goes on under the ramp instead.
        skip = skip || complete;
        playing = false;
    }
}

float Stutter::readCapture (const std::vector<float>& buffer, float at) const noexcept
{
    const auto i = (int32_t) std::floor (at);
    const float frac = at - (float) i;
    // At the slice's last sample the neighbour is that sample itself, so nothing recorded beyond
    // the slice leaks in.
    const int32_t next = std::min (i + 1, sliceLength - 1);
    return buffer[(size_t) i] + (buffer[(size_t) next] - buffer[(size_t) i]) * frac;
}

float Stutter::addRead (const std::vector<float>& buffer, float at) const noexcept
{
    if (reverse)
        at = (float) (sliceLength - 1) - at;
    // The tail read at the seam can fall up to one sample past the last, so the position is
    // limited before reading.
    at = std::clamp (at, 0.0f, (float) (sliceLength - 1));
    return readCapture (buffer, at);
}

void Stutter::renderRepeat (float xl, float xr, float& rl, float& rr) noexcept
{
    rl = rr = 0.0f;
    if (skip || sliceLength <= 0)
        return;

    // the gate: the repeat sounds for its first G samples, fading out over the last h
    const float g = freeMode ? repeatGate : gate;
    const auto gateEnd = std::max ((int32_t) ((float) sliceLength * g), (int32_t) 1);
    // The fade-out is at most a quarter of the sounding part. A slice of 6000 at gate 0.5 sounds
    // for 3000 samples and fades over the last 72 at 48 kHz.
    const float fade = std::max (std::min ((float) gateEnd / 4.0f, (float) fadeLength), 1.0f);
    float env = 1.0f;
    if (position >= gateEnd)
        env = 0.0f;
    else if ((float) (gateEnd - position) < fade)
        env = (float) (gateEnd - position) / fade;

    // This branch stands before the test for a closed gate, because the whole slice must be
    // recorded even where the gate silences it.
    if (repeatIndex == 0)
    {
        // the capture pass: record, follow the envelope for the display, play the input
        captureLeft[(size_t) position] = xl;
        captureRight[(size_t) position] = xr;
        // The product is formed in 64 bits, since position times bin count might not fit in 32.
        const int32_t bin = std::min ((int32_t) ((int64_t) position * StutterDisplay::numBins / sliceLength),
                                      (int32_t) StutterDisplay::numBins - 1);
        if (bin != displayBin)
        {
            publishBin();
            displayBin = bin;
            binPeak = 0.0f;
        }
        binPeak = std::max (binPeak, (std::abs (xl) + std::abs (xr)) * 0.5f);
        rl = env * xl;
        rr = env * xr;
        return;
    }

    if (env <= 0.0f)
        return;
    const float attack = std::min ((float) (position + 1) / (float) fadeLength, 1.0f);
    const float amplitude = attack * env * gain;
    const float m = (float) position * speed;

    if (loopCrossfade > 0.0f)
    {
        // a sped-up repeat loops through its slice with a crossfade at the seam
        const float span = (float) sliceLength - loopCrossfade;
        const float o = m - std::floor (m / span) * span;
        // With a slice of 1000 and a crossfade of 200 the span is 800. At 900 the start of the
        // slice is read at 100 and its tail at 900, each at half weight; at 800 the tail has all
        // the weight, so the seam is continuous.
        const float w = m < span ? 1.0f : std::min (o / loopCrossfade, 1.0f);
        rl = w * amplitude * addRead (captureLeft, o);
        rr = w * amplitude * addRead (captureRight, o);
        if (w < 1.0f)
        {
            rl += (1.0f - w) * amplitude * addRead (captureLeft, o + span);
            rr += (1.0f - w) * amplitude * addRead (captureRight, o + span);
        }
        return;
    }

    const float at = reverse ? (float) (sliceLength - 1) - m : m;
    // A sped-up grid repeat runs out of slice early: at speed 2 its second half is silent.
    if (at >= 0.0f && at <= (float) (sliceLength - 1))
    {
        rl = amplitude * readCapture (captureLeft, at);
        rr = amplitude * readCapture (captureRight, at);
    }
}

void Stutter::nextRepeat (int32_t n) noexcept
{
    repeatIndex = n;
    position = 0;
    if (n <= 0)
    {
        setDisplayState (1);
        return;
    }

    // A number is drawn even if the reverse chance is 0, so moving that knob does not shift the
    // later draws.
    const uint32_t s = xorshift (random);
    reverse = reverseChance > (float) ((double) (s >> 8) * (1.0 / 16777216.0));
    // Each repeat drops by up to 12 dB: decay 0.5 at repeat 2 gives -12 dB, a gain of about 0.25.
    // Free mode stops falling there, as its repeats can run for long.
    double db = -12.0 * (double) clamp01 (decay) * (double) n;
    if (freeMode)
        db = std::max (db, -12.0);
    gain = (float) std::pow (10.0, db / 20.0);
    speed = stutterPitchRatio (n, pitch);
    repeatGate = gate;
    // Measured in slice samples, so multiplying by speed keeps the heard fade at the usual length.
    // The limit of half a slice keeps the span above zero.
    loopCrossfade = freeMode && speed > 1.0f ? std::min ((float) sliceLength * 0.5f, (float) fadeLength * speed) : 0.0f;

    if (n == 1)
    {
        // The capture pass publishes a bin when it enters the next one, so the last bin is still
        // waiting here.
        publishBin();
        displayBin = -1;
        setDisplayState (2);
    }
}

void Stutter::blendOutput (float& left, float& right, float rl, float rr) noexcept
{
    // The ramp crossfades between the dry input still in left and right and the rendered repeat,
    // up while playing and down afterwards.
    gateRamp = playing ? std::min (gateRamp + gateRampStep, 1.0f) : std::max (gateRamp - gateRampStep, 0.0f);
    float yl = left + (rl - left) * gateRamp;
    float yr = right + (rr - right) * gateRamp;
    if (declickCount > 0)
    {
        const float w = (float) declickCount / (float) declickLength;
        yl += w * declickLeft;
        yr += w * declickRight;
        --declickCount;
    }
    // Remembered so that startRepeat() can measure its jump from what was really output.
    lastLeft = left = yl;
    lastRight = right = yr;
    if (! playing && gateRamp <= 0.0f)
        setDisplayState (0);
}

//==============================================================================
void Stutter::publishBin() noexcept
{
    if (displayBin < 0 || displayBin >= StutterDisplay::numBins)
        return;
    // The square root lifts quiet parts on the display: a peak of 0.25 becomes 127.5 and is stored
    // as 128.
    const float v = std::nearbyint (std::sqrt (std::clamp (binPeak, 0.0f, 1.0f)) * 255.0f); // halves to even
    display->bins[(size_t) displayBin].store ((uint8_t) std::clamp (v, 0.0f, 255.0f), std::memory_order_relaxed);
}

void Stutter::publishProgress() noexcept
{
    const float fraction = sliceLength > 0 ? (float) position / (float) sliceLength : 0.0f;
    // The whole part is the repeat and the fraction the place in it, so 2.5 means halfway through
    // repeat 2.
    display->progress.store ((float) repeatIndex + fraction, std::memory_order_relaxed);
}

void Stutter::publishStatus (float progressOfCell, uint32_t bits) noexcept
{
    display->cellProgress.store (progressOfCell, std::memory_order_relaxed);
    display->status.store (bits, std::memory_order_relaxed);
    display->state.store (displayState, std::memory_order_relaxed);
    // Stored last with release order, so a reader that loads this flag with acquire and sees 1
    // also sees the values stored before it.
    display->updated.store (1, std::memory_order_release);
}

void Stutter::setDisplayState (int32_t s) noexcept
{
    // The states are 0 idle, 1 capturing and 2 repeating. They are stored at once as well, without
    // waiting for the next regular publication.
    displayState = s;
    display->state.store (s, std::memory_order_relaxed);
}
} // namespace palix::fx
