#pragma once

// Voices in a framework synthesiser (one unless asked, with note stealing as the
// processor plays them), with their own parameter values, tables and shared records.
// With a route bank the voices evaluate its rows every block (the rig takes the
// bank's newest rows before each block, as the processor does); without one their
// modulation values stay as a test writes them.

#include "engine/voice/Voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace voicetest
{

// The framework's synthesiser; with `together` set it renders its voices through the
// voices' own render of several voices at once, as the processor's synthesiser does.
struct RigSynth : juce::Synthesiser
{
    bool together = false;
    // With `kept`, the render reads the parameters through that snapshot as the
    // processor's does, renewed with `changes` (the rig counts its parameter writes).
    palix::ParamSnapshot* kept = nullptr;
    uint32_t changes = 0;

    using juce::Synthesiser::renderVoices;
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        if (! together)
        {
            juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
            return;
        }
        palix::PALIXVoice* list[64] {};
        int count = 0;
        for (auto* v : voices)
            if (count < 64)
                list[count++] = dynamic_cast<palix::PALIXVoice*> (v);
        palix::PALIXVoice::renderVoices (list, count, buffer, startSample, numSamples, kept, changes);
    }
};

struct VoiceRig
{
    explicit VoiceRig (double sr = 44100.0, int numVoices = 1, palix::ModRouteBank* routeBank = nullptr)
        : sampleRate (sr), bank (routeBank)
    {
        table.fill (nullptr);
        tables = std::make_unique<palix::HarmonicTableBlock>();
        activity = std::make_unique<palix::VoiceActivity>();
        links.activity = activity.get();
        links.sidechain = &sidechain;
        for (int v = 0; v < numVoices; ++v)
        {
            auto* added = new palix::PALIXVoice (&table, tables.get(), bank, &links);
            added->voiceIndex = v;
            voices.push_back (added);
            synth.addVoice (added);
        }
        voice = voices.front();
        synth.setNoteStealingEnabled (true);
        synth.addSound (new palix::PALIXSound());

        // One sine operator A straight to its bus; B..D silent.
        setTable (0, palix::makeSineHarmonicTable());
        set (palix::slot::out + 0, 1.0f);
        set (palix::slot::level + 0, 1.0f);
        for (int k = 1; k < 4; ++k)
            set (palix::slot::out + k, 0.0f);
        synth.setCurrentPlaybackSampleRate (sr);
    }

    void set (int index, float value)
    {
        values[(size_t) index].store (value);
        table[(size_t) index] = &values[(size_t) index];
        ++synth.changes;
    }

    void clear (int index)
    {
        table[(size_t) index] = nullptr;
        ++synth.changes;
    }

    // Writes `t` into buffer `buffer` of operator `op` (built at the rig's rate) and
    // publishes it.
    void setTable (int op, const palix::HarmonicTable& t, int buffer = 0)
    {
        auto& dst = tables->tables[3 * op + buffer];
        dst = t;
        dst.buildMips ((float) sampleRate);
        tables->current[op].store (buffer);
    }

    void noteOn (int note, int velocity) { synth.noteOn (1, note, (float) velocity / 127.0f); }
    void noteOff (int note) { synth.noteOff (1, note, 0.0f, true); }

    // What the processor writes into every voice before each block.
    void setGlide (float seconds, float curve)
    {
        for (auto* v : voices)
        {
            v->glideTime = seconds;
            v->glideCurve = curve;
        }
    }

    // Renders `samples` in blocks; returns the bus channels (eight, or the summed pair of
    // a smaller buffer).
    std::vector<std::vector<float>> render (int samples, int block = 256, int channels = 8)
    {
        std::vector<std::vector<float>> out ((size_t) channels);
        juce::AudioBuffer<float> buf (channels, block);
        juce::MidiBuffer none;
        for (int done = 0; done < samples;)
        {
            const int n = std::min (block, samples - done);
            if (bank != nullptr)
                bank->beginBlock();
            if (beforeBlock)
                beforeBlock (n);
            buf.clear();
            synth.renderNextBlock (buf, none, 0, n);
            for (int c = 0; c < channels; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buf.getReadPointer (c), buf.getReadPointer (c) + n);
            done += n;
        }
        return out;
    }

    double sampleRate;
    palix::ModRouteBank* bank = nullptr;
    // The processor's other duties before each block (block length given).
    std::function<void (int)> beforeBlock;
    std::array<std::atomic<float>, 363> values {};
    palix::ParamTable table {};
    std::unique_ptr<palix::HarmonicTableBlock> tables;
    std::unique_ptr<palix::VoiceActivity> activity;
    palix::SidechainCapture sidechain;
    palix::VoiceLinks links;
    RigSynth synth;
    std::vector<palix::PALIXVoice*> voices; // owned by synth
    palix::PALIXVoice* voice = nullptr;     // the first
};

} // namespace voicetest
