#pragma once

#include "engine/voice/Voice.h"
#include "processor/PluginProcessor.h"

#include <type_traits>

// The processor's synthesiser: the framework's note handling with the processor's own
// choice of free voice (an optional rotating start) and of the voice to steal.
class PALIXAudioProcessor::StealableSynth : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 16;
    enum StealRule { oldest = 0, newest = 1, lowest = 2, highest = 3 };

    StealableSynth();
    ~StealableSynth() override;

    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound*, int midiChannel, int midiNoteNumber,
                                           bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound*, int midiChannel,
                                              int midiNoteNumber) const override;

    palix::PALIXVoice* voice (int i) const noexcept { return voices16[(size_t) i]; }

    // The framework's isVoiceActive of an engine voice (which keeps the framework's own),
    // without the virtual call: the per-block scans ask it of every voice.
    static bool isActive (const palix::PALIXVoice& v) noexcept
    {
        static_assert (std::is_same_v<decltype (&palix::PALIXVoice::isVoiceActive), bool (juce::SynthesiserVoice::*)() const>,
                       "PALIXVoice has its own isVoiceActive: call that");
        return v.getCurrentlyPlayingNote() >= 0;
    }
    void registerVoice (palix::PALIXVoice* v, int index) noexcept { voices16[(size_t) index] = v; }

    // Stops a voice as the framework's note-off would (with or without its release).
    void stopVoiceNow (juce::SynthesiserVoice* v, bool allowTailOff);

    // A quiet block's share of the voices (all of them free, none with a tail): what
    // their render does then, their lane clocks run on.
    void passIdleVoices (int numSamples) noexcept;

    // Counts every change of a parameter value that the voices read (the processor adds it to
    // those parameters), on whichever thread sets it: the voices' kept parameter snapshot is
    // read again only after the count moved. It listens through the parameter tree, which
    // stores the value the voices read before it calls its listeners (a parameter's own
    // listeners run before that store).
    struct ParameterChanges : public juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override { count.fetch_add (1, std::memory_order_release); }
        std::atomic<uint32_t> count { 0 };
    };
    ParameterChanges parameterChanges;

    int stealRuleValue = oldest;   // written every sub-block
    bool rendered = false;         // a voice wrote into the buses since this was cleared
    uint32_t busesWritten = 0;     // bit k: operator k's bus pair may hold sound since then

    // The operator buses ready for a render of `numSamples` frames: the pairs written since
    // they were last cleared are cleared (over what was written of them), the others hold
    // zeros already. After a new buffer, markBusesUnknown first.
    void clearWrittenBuses (juce::AudioBuffer<float>& buses, int numSamples) noexcept;
    void markBusesUnknown() noexcept { dirtyBuses = 15; dirtyFrames = -1; }
    bool rotatingStart = false;    // written every sub-block
    mutable int nextStart = 0;     // 0..15

protected:
    // The sub-block of every voice through the voices' own render of several voices
    // at once (the buses receive them in voice order, as one by one).
    using juce::Synthesiser::renderVoices;
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

private:
    juce::SynthesiserVoice* findOldestToSteal (juce::SynthesiserSound*, int midiNoteNumber) const;

    mutable juce::Array<juce::SynthesiserVoice*> candidates;
    std::array<palix::PALIXVoice*, numVoices> voices16 {};

    // The voice list as last seen and its engine voices: the casts run again only when
    // the list changed.
    static constexpr int maxListed = 64;
    std::array<juce::SynthesiserVoice*, maxListed> seenVoices {};
    std::array<palix::PALIXVoice*, maxListed> seenEngineVoices {};
    int seenCount = -1;

    // The voices' parameters as last read (audio thread).
    palix::ParamSnapshot keptParams { nullptr };

    // Besides busesWritten, the bus pairs that may hold anything but zeros; both in frames
    // [0, dirtyFrames) (-1: in the whole buffer).
    uint32_t dirtyBuses = 15;
    int dirtyFrames = -1;
};
