/*
 * Adds a preview tone and a set of played notes, all read from the same wavetables, to the
 * caller's audio buffer. One thread builds a table in a free slot with loadTable and posts its
 * index; render adopts that index, crossfades from the older tables and publishes a bit mask of
 * the slots it still reads. That exchange of index and mask lets both sides share the table
 * storage without a lock. Note events are queued before a block, and render applies each one when
 * it reaches its sample offset.
 */
#include "engine/voice/AuditionPlayer.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
    float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    // Equal temperament at A4 = 440 Hz: the player ignores the synthesiser's tuning.
    float noteHz (int note) noexcept { return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f); }

    // Wraps a phase into 0..1 (an increment may exceed a whole cycle at low rates).
    float wrapCycle (float phase) noexcept
    {
        phase -= std::floor (phase);
        // For a tiny negative phase, phase - floor can round to exactly 1, which would index past
        // the cycle, and a NaN fails both comparisons; both restart at 0.
        return phase >= 0.0f && phase < 1.0f ? phase : 0.0f;
    }
} // namespace

AuditionPlayer::AuditionPlayer()
    : tables (std::make_unique<HarmonicTable[]> ((size_t) numTables))
{
}

int AuditionPlayer::mipLevelFor (float frequency) noexcept
{
    // Level i serves frequencies up to 40 * 2^i Hz, so 440 Hz takes level 4 (640 Hz), as level 3
    // ends at 320 Hz. Higher pitches than the last level covers still use that one.
    for (int i = 0; i < HarmonicTable::numLevels; ++i)
        if (40.0f * (float) (1 << i) >= frequency)
            return i;
    return frequency > 0.0f ? HarmonicTable::numLevels - 1 : 0;
}

//==============================================================================
bool AuditionPlayer::loadTable (const float* amps, const float* phases, double rate) noexcept
{
    if (amps == nullptr || phases == nullptr)
        return false;

    // The requested slot is skipped even when its bit is clear, because render may adopt it at any
    // moment. Calls must not overlap, or two of them could pick the same slot.
    const int requested = requestedSlot.load();
    const int inUse = slotsInUse.load();
    int slot = -1;
    for (int i = 0; i < numTables && slot < 0; ++i)
        if (i != requested && (inUse & (1 << i)) == 0)
            slot = i;
    // Every slot is requested or still fading; a later call can succeed once render has cleared a
    // bit.
    if (slot < 0)
        return false;

    auto& t = tables[(size_t) slot];
    for (int k = 0; k < HarmonicTable::maxPartials; ++k)
    {
        t.amps[k] = finiteOrZero (amps[k]);
        t.phases[k] = finiteOrZero (phases[k]);
    }
    t.numPartials = HarmonicTable::maxPartials;
    t.updateActivePartials();
    t.buildMips (rate > 0.0 ? (float) rate : 44100.0f);
    // Posted only after the table is complete, so a render that sees the index also sees the
    // finished data.
    requestedSlot.exchange (slot);
    return true;
}

void AuditionPlayer::setPreview (bool on) noexcept
{
    if (on)
    {
        baseFreq.store (previewHz);
        // A new count restarts the preview's time limit even when the preview is already on. The
        // flag is stored last, so a render that sees it set also sees this count and the
        // frequency.
        previewRequest.fetch_add (1);
        previewOn.store (1);
    }
    else
    {
        previewOn.store (0);
    }
}

void AuditionPlayer::setListen (bool on) noexcept
{
    listen.exchange (on ? 1 : 0);
}

//==============================================================================
void AuditionPlayer::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // Increments are in cycles per sample, so sounding notes need new ones to keep their pitch.
    // The mip level depends on frequency alone and stays valid.
    for (auto& s : notes)
        if (s.note >= 0)
            s.increment = (float) (noteHz (s.note) / sampleRate);
}

void AuditionPlayer::countSounding() noexcept
{
    int n = 0;
    // A released note counts until its level reaches 0, and a note just pressed counts while its
    // level is still 0.
    for (const auto& s : notes)
        n += (s.level > 0.0f || s.held != 0) ? 1 : 0;
    soundingCount = n;
}

void AuditionPlayer::freeAllNotes() noexcept
{
    eventCount = 0;
    for (auto& s : notes)
    {
        s.note = -1;
        s.held = 0;
        s.level = 0.0f;
    }
    soundingCount = 0;
}

void AuditionPlayer::queueEvent (const AuditionEvent& event) noexcept
{
    if (eventCount >= maxEvents)
    {
        // A full queue applies its oldest event at once, ahead of its offset, to make room. No
        // event is dropped, so a note-off cannot go missing and leave a note held.
        noteEvent (events[0]);
        std::move (events.begin() + 1, events.begin() + eventCount, events.begin());
        eventCount = maxEvents - 1;
    }
    auto e = event;
    e.offset = std::max (0, e.offset);
    events[(size_t) eventCount++] = e;
}

void AuditionPlayer::noteEvent (const AuditionEvent& event) noexcept
{
    const int n = std::clamp ((int) event.note, 0, 127);
    if (event.on == 0)
    {
        // Only the held flag is cleared; render then lowers the level to 0 over the release time.
        for (auto& s : notes)
            if (s.held != 0 && s.note == n)
                s.held = 0;
        countSounding();
        return;
    }

    // A held slot of the note, else a silent released slot, else the quietest released
    // slot, else the oldest.
    NoteSlot* chosen = nullptr;
    for (auto& s : notes)
        if (s.held != 0 && s.note == n)
        {
            chosen = &s;
            break;
        }
    if (chosen == nullptr)
        for (auto& s : notes)
            if (s.held == 0 && s.level <= 0.0f)
            {
                chosen = &s;
                break;
            }
    // Reached when no slot is silent: a note already fading out is taken before one that is still
    // held.
    if (chosen == nullptr)
        for (auto& s : notes)
            if (s.held == 0 && (chosen == nullptr || s.level < chosen->level))
                chosen = &s;
    if (chosen == nullptr)
        for (auto& s : notes)
            if (chosen == nullptr || s.age < chosen->age)
                chosen = &s;

    auto& s = *chosen;
    const float f = noteHz (n);
    s.note = n;
    s.held = 1;
    s.increment = (float) (f / sampleRate);
    s.mipLevel = mipLevelFor (f);
    // A zero, negative or NaN velocity gives gain 0; the note still occupies its slot.
    const float v = event.velocity > 0.0f ? std::min (event.velocity, 1.0f) : 0.0f;
    s.velocityGain = v * outputGain;
    s.age = ++ageCounter;
    // A slot that still sounds keeps its phase and level, so the waveform position does not jump
    // and the attack continues from the present level.
    if (s.level <= 0.0f)
        s.phase = 0.0f;
    countSounding();
}

void AuditionPlayer::applyQueuedEvents() noexcept
{
    for (int i = 0; i < eventCount; ++i)
        noteEvent (events[(size_t) i]);
    eventCount = 0;
}

//==============================================================================
int32_t AuditionPlayer::fadeMask() const noexcept
{
    int32_t mask = 0;
    // One bit per slot: fades on slots 0 and 2 give 1 + 4 = 5.
    for (int i = 0; i < fadeCount; ++i)
        if (fades[(size_t) i].slot >= 0)
            mask |= 1 << fades[(size_t) i].slot;
    return mask;
}

void AuditionPlayer::publishSlotsInUse() noexcept
{
    int a = requestedSlot.load();
    if (a < 0 || a >= numTables || a == currentSlot)
        return;

    // Publish before reading: the editor must not start writing the adopted slot.
    for (;;)
    {
        // If the request is still the same after the bit is set, any later loadTable sees the bit
        // and leaves the slot alone. If it changed in between, the slot may already be getting
        // rewritten, so the newer request is tried instead.
        slotsInUse.exchange (fadeMask() | (1 << a));
        const int again = requestedSlot.load();
        if (again == a)
            break;
        if (again < 0 || again >= numTables || again == currentSlot)
        {
            slotsInUse.exchange (fadeMask());
            return;
        }
        a = again;
    }

    // With nothing audible there is nothing to crossfade from, so the new table starts at full
    // weight.
    if (fadeCount == 0 || (previewLevel <= 0.0f && soundingCount == 0))
    {
        fades.fill ({});
        fades[0] = { a, 1.0f };
        fadeCount = 1;
    }
    else
    {
        if (fadeCount == maxFades)
        {
            // The lightest outgoing table gives up its place, as its loss is heard least, and the
            // last entry fills the gap.
            int drop = -1;
            for (int i = 0; i < fadeCount; ++i)
                if (fades[(size_t) i].slot != currentSlot
                    && (drop < 0 || fades[(size_t) i].weight < fades[(size_t) drop].weight))
                    drop = i;
            fades[(size_t) drop] = fades[(size_t) (fadeCount - 1)];
            fades[(size_t) (fadeCount - 1)] = {};
            --fadeCount;
        }
        fades[(size_t) fadeCount++] = { a, 0.0f };
    }
    currentSlot = a;
    // The mask is narrowed only after the fade list has changed, so a slot is released once
    // nothing here refers to it.
    slotsInUse.exchange (fadeMask());
}

float AuditionPlayer::mixTables (float phase, int level, float totalWeight) const noexcept
{
    if (! (totalWeight > 0.0f))
        return 0.0f;
    level = std::clamp (level, 0, HarmonicTable::numLevels - 1);
    const float x = phase * (float) HarmonicTable::tableSize;
    // With 8 samples per cycle, phase 0.3 gives x = 2.4, so k = 2 and frac = 0.4. At the last k
    // the code reads t[tableSize], so each level needs one extra sample after the cycle.
    const int k = std::clamp ((int) x, 0, HarmonicTable::tableSize - 1);
    const float frac = x - (float) k;
    float sum = 0.0f;
    for (int i = 0; i < fadeCount; ++i)
    {
        const auto& f = fades[(size_t) i];
        if (f.slot < 0 || f.weight <= 0.0f)
            continue;
        const float* t = tables[(size_t) f.slot].level (level);
        sum += f.weight * (t[k] + (t[k + 1] - t[k]) * frac);
    }
    // Dividing by the total keeps the loudness steady when fades overlap: weights 1 and 0.25 count
    // as 0.8 and 0.2.
    return sum / totalWeight;
}

bool AuditionPlayer::render (float* const* channels, int numChannels, int n, double rate) noexcept
{
    if (previewOn.load() == 0 && previewLevel <= 0.0f && soundingCount < 1 && eventCount < 1)
    {
        if (fadeCount > 0)
        {
            // Once silent, all tables are let go. With currentSlot at -1, the next sounding block
            // adopts the requested slot afresh.
            fades.fill ({});
            fadeCount = 0;
            currentSlot = -1;
            slotsInUse.exchange (0);
        }
        active.store (0);
        soundingOut.store (0);
        return false;
    }

    if (n < 1 || numChannels < 1 || channels == nullptr)
    {
        // Nothing to render into: the events still happen, so a release is never lost.
        applyQueuedEvents();
        return false;
    }

    if (const int request = previewRequest.load(); request != lastRequest)
    {
        lastRequest = request;
        previewSamples = 0;
        previewExpired = 0;
    }

    publishSlotsInUse();
    if (fadeCount == 0)
    {
        eventCount = 0; // no table was ever requested: there is nothing to play
        return false;
    }

    const double sr = rate > 0.0 ? rate : 44100.0;
    sampleRate = sr;
    const float base = baseFreq.load();
    const int previewMip = mipLevelFor (base);
    // Steps per sample for a 5 ms attack, a 40 ms release and a 10 ms table fade: at 48000 Hz they
    // take 240, 1920 and 480 samples. The preview uses the attack step in both directions.
    const float attackStep = (float) (1.0 / (sr * 0.005));
    const float releaseStep = (float) (1.0 / (sr * 0.04));
    const float tableStep = (float) (1.0 / (sr * 0.01));
    const float previewIncrement = (float) (base / sr);
    const auto previewLimit = (int64_t) (sr * previewSeconds);

    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    int nextEvent = 0;

    for (int s = 0; s < n; ++s)
    {
        // The scan stops at the first event that lies ahead, so events must be queued in order of
        // offset; one out of order waits for those before it.
        while (nextEvent < eventCount && events[(size_t) nextEvent].offset <= s)
            noteEvent (events[(size_t) nextEvent++]);

        const bool holding = previewOn.load (std::memory_order_relaxed) != 0 && previewExpired == 0;
        previewLevel = std::clamp (previewLevel + (holding ? attackStep : -attackStep), 0.0f, 1.0f);

        float total = 0.0f;
        bool emptied = false;
        for (int i = 0; i < fadeCount; ++i)
        {
            auto& f = fades[(size_t) i];
            f.weight = std::clamp (f.weight + (f.slot == currentSlot ? tableStep : -tableStep), 0.0f, 1.0f);
            total += f.weight;
            emptied = emptied || (f.slot != currentSlot && f.weight <= 0.0f);
        }

        float m = 0.0f;
        if (previewLevel > 0.0f)
        {
            m = mixTables (previewPhase, previewMip, total) * previewLevel * outputGain;
            previewPhase = wrapCycle (previewPhase + previewIncrement);
        }

        for (auto& slot : notes)
        {
            if (! (slot.level > 0.0f || slot.held != 0))
                continue;
            slot.level = std::clamp (slot.level + (slot.held != 0 ? attackStep : -releaseStep), 0.0f, 1.0f);
            if (slot.level > 0.0f || slot.held != 0)
            {
                m += slot.level * mixTables (slot.phase, slot.mipLevel, total) * slot.velocityGain;
                slot.phase = wrapCycle (slot.phase + slot.increment);
            }
            else
            {
                slot.note = -1;
            }
        }

        if (emptied)
        {
            int kept = 0;
            for (int i = 0; i < fadeCount; ++i)
                if (fades[(size_t) i].weight > 0.0f || fades[(size_t) i].slot == currentSlot)
                    fades[(size_t) kept++] = fades[(size_t) i];
            for (int i = kept; i < fadeCount; ++i)
                fades[(size_t) i] = {};
            fadeCount = kept;
            // Slots are given up only after this sample's voices have read them, since loadTable
            // may overwrite a slot as soon as its bit clears.
            slotsInUse.exchange (fadeMask());
        }

        // The signal is added to what the buffer holds, the same on the first two channels;
        // further channels are left as they are.
        left[s] += m;
        if (right != nullptr)
            right[s] += m;

        if (previewOn.load (std::memory_order_relaxed) != 0 && ++previewSamples > previewLimit)
            previewExpired = 1;
    }

    // Events beyond the end of the block happen after it.
    for (int i = nextEvent; i < eventCount; ++i)
        noteEvent (events[(size_t) i]);
    // Offsets do not carry over: in a block of 512, a note-on at 600 is applied here and first
    // sounds at the start of the next block.
    eventCount = 0;

    // Releases that ended inside the loop have not been counted out yet, and the idle test at the
    // top of render relies on this number.
    countSounding();
    soundingOut.store (soundingCount);
    active.store (previewLevel > 0.0f || previewOn.load() != 0 || soundingCount > 0 ? 1 : 0);
    return true;
}

} // namespace palix
