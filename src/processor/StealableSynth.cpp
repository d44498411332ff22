/*
 * Chooses the voice for each new note, renders the voices into the operator buses and zeroes the
 * buses between renders. A note looks for an idle voice first; the steal path is entered from the
 * framework when there is none and stealing is permitted. Rendering notes in busesWritten which
 * bus pairs got sound, and clearWrittenBuses uses and resets that mask, so it belongs before a
 * render that expects empty buses. Both steal paths refill the one `candidates` list, whose
 * contents are valid for a single lookup.
 */
#include "processor/StealableSynth.h"

#include <algorithm>

PALIXAudioProcessor::StealableSynth::StealableSynth()
{
    // clearQuick keeps this storage, so steals among up to 16 voices add to the list without
    // allocating.
    candidates.ensureStorageAllocated (numVoices);
}

PALIXAudioProcessor::StealableSynth::~StealableSynth() = default;

juce::SynthesiserVoice* PALIXAudioProcessor::StealableSynth::findFreeVoice (juce::SynthesiserSound* sound, int channel,
                                                                           int note, bool stealIfNoneAvailable) const
{
    if (rotatingStart)
    {
        const int count = voices.size();
        for (int i = 0; i < count; ++i)
        {
            // Starts at nextStart and wraps: with 16 voices and nextStart 15, voice 15 is tried
            // first, then voice 0.
            const int index = (i + nextStart) % count;
            auto* v = voices.getUnchecked (index);
            if (! v->isVoiceActive() && v->canPlaySound (sound))
            {
                nextStart = (index + 1) % count;
                return v;
            }
        }
    }
    // Reached with rotation off or no idle voice found; the framework scans from the first voice
    // and, if allowed, calls findVoiceToSteal.
    return juce::Synthesiser::findFreeVoice (sound, channel, note, stealIfNoneAvailable);
}

juce::SynthesiserVoice* PALIXAudioProcessor::StealableSynth::findVoiceToSteal (juce::SynthesiserSound* sound, int channel,
                                                                              int note) const
{
    if (stealRuleValue == oldest)
        return findOldestToSteal (sound, note);

    candidates.clearQuick();
    // The cast test here is what makes the static_casts below valid.
    for (auto* v : voices)
        if (v->isVoiceActive() && v->canPlaySound (sound) && dynamic_cast<palix::PALIXVoice*> (v) != nullptr)
            candidates.add (v);

    if (candidates.isEmpty())
        return juce::Synthesiser::findVoiceToSteal (sound, channel, note);

    auto* best = static_cast<palix::PALIXVoice*> (candidates.getUnchecked (0));
    for (int i = 1; i < candidates.size(); ++i)
    {
        auto* v = static_cast<palix::PALIXVoice*> (candidates.getUnchecked (i));
        // The comparisons are strict, so a tie keeps the earlier voice: under `lowest`, notes 60,
        // 48, 48 give the second voice.
        const bool better = stealRuleValue == newest ? v->stamp > best->stamp
                          : stealRuleValue == lowest ? v->getCurrentlyPlayingNote() < best->getCurrentlyPlayingNote()
                                                     : v->getCurrentlyPlayingNote() > best->getCurrentlyPlayingNote();
        if (better)
            best = v;
    }
    return best;
}

// The framework's choice (the oldest voice, the lowest and highest held notes protected), made
// in the list kept for it: the framework's own empties its list on every call, so each steal
// on the audio thread would allocate it again.
juce::SynthesiserVoice* PALIXAudioProcessor::StealableSynth::findOldestToSteal (juce::SynthesiserSound* sound,
                                                                               int note) const
{
    juce::SynthesiserVoice* low = nullptr;   // lowest sounding note not in its release
    juce::SynthesiserVoice* top = nullptr;   // highest sounding note not in its release

    candidates.clearQuick();
    for (auto* v : voices)
    {
        if (! v->canPlaySound (sound))
            continue;
        candidates.add (v);
        if (! v->isPlayingButReleased())
        {
            const int n = v->getCurrentlyPlayingNote();
            if (low == nullptr || n < low->getCurrentlyPlayingNote())
                low = v;
            if (top == nullptr || n > top->getCurrentlyPlayingNote())
                top = v;
        }
    }
    // Every start has its own time, so the order is the same however it is sorted.
    std::sort (candidates.begin(), candidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // A single sounding note: the lowest one is the one protected.
    if (top == low)
        top = nullptr;

    // A voice already on this note goes first, even a protected one. Otherwise, with 40, 52 and 64
    // held and 70 arriving, 52 is taken.
    for (auto* v : candidates)
        if (v->getCurrentlyPlayingNote() == note)
            return v;
    for (auto* v : candidates)
        if (v != low && v != top && v->isPlayingButReleased())
            return v;
    // Key up yet not released means a pedal is holding the note.
    for (auto* v : candidates)
        if (v != low && v != top && ! v->isKeyDown())
            return v;
    for (auto* v : candidates)
        if (v != low && v != top)
            return v;
    // Only protected voices remain: the top note is given up before the bass.
    return top != nullptr ? top : low;
}

void PALIXAudioProcessor::StealableSynth::stopVoiceNow (juce::SynthesiserVoice* v, bool allowTailOff)
{
    // stopVoice leaves the key flag alone; a voice left in its tail with the flag set would still
    // count as held when stealing.
    v->setKeyDown (false);
    stopVoice (v, 1.0f, allowTailOff);
}

void PALIXAudioProcessor::StealableSynth::passIdleVoices (int numSamples) noexcept
{
    for (auto* v : voices16)
        if (v != nullptr)
            v->laneClock += numSamples;
}

void PALIXAudioProcessor::StealableSynth::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int total = voices.size();
    bool same = total == seenCount;
    for (int i = 0; i < total && same; ++i)
        same = voices.getUnchecked (i) == seenVoices[(size_t) i];
    if (! same)
    {
        // Above 64 voices the count stays -1, so it never matches and the casts are redone on
        // every call.
        seenCount = total <= maxListed ? total : -1;
        for (int i = 0; i < total && i < maxListed; ++i)
        {
            seenVoices[(size_t) i] = voices.getUnchecked (i);
            seenEngineVoices[(size_t) i] = dynamic_cast<palix::PALIXVoice*> (voices.getUnchecked (i));
        }
    }

    std::array<palix::PALIXVoice*, maxListed> list; // the first `count` are set
    int count = 0;
    for (int i = 0; i < total; ++i)
    {
        auto* v = voices.getUnchecked (i);
        auto* voice = i < maxListed ? seenEngineVoices[(size_t) i] : nullptr;
        if (voice != nullptr)
            list[(size_t) count++] = voice;
        else
        {
            v->renderNextBlock (buffer, startSample, numSamples);
            rendered = true;
            // Such a voice doesn't report which buses it wrote, so all four pairs are marked.
            busesWritten = 15;
        }
    }
    // The acquire load pairs with the release increment in parameterChanged: a moved count implies
    // the value stored before it is visible.
    if (const auto done = palix::PALIXVoice::renderVoices (list.data(), count, buffer, startSample, numSamples, &keptParams,
                                                           parameterChanges.count.load (std::memory_order_acquire));
        done != 0)
    {
        rendered = true;
        busesWritten |= done & 15u;
    }
}

void PALIXAudioProcessor::StealableSynth::clearWrittenBuses (juce::AudioBuffer<float>& buses, int numSamples) noexcept
{
    const uint32_t dirty = dirtyBuses | busesWritten;
    if (dirty != 0)
    {
        const int frames = dirtyFrames < 0 ? buses.getNumSamples() : juce::jmin (dirtyFrames, buses.getNumSamples());
        // A mask of 0101 clears channels 0, 1, 4 and 5. Channels from 8 up have no bit, so they
        // are cleared whenever any pair is dirty.
        for (int c = 0; c < buses.getNumChannels(); ++c)
            if (c >= 8 || ((dirty >> (unsigned) (c / 2)) & 1u) != 0)
                juce::FloatVectorOperations::clear (buses.getWritePointer (c), frames);
    }
    // Reset only after clearing, which needed the previous render's length, not the coming one's.
    dirtyBuses = 0;
    dirtyFrames = juce::jmax (0, numSamples);
    rendered = false;
    busesWritten = 0;
}
