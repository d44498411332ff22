#pragma once

// A voice in a framework synthesiser, with its own parameter values and tables.

#include "engine/voice/Voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace voicetest
{

struct VoiceRig
{
    explicit VoiceRig (double sr = 44100.0) : sampleRate (sr)
    {
        table.fill (nullptr);
        tables = std::make_unique<palix::HarmonicTableBlock>();
        voice = new palix::PALIXVoice (&table, tables.get());
        synth.addVoice (voice);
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
    }

    void clear (int index) { table[(size_t) index] = nullptr; }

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

    // Renders `samples` in blocks; returns the eight bus channels.
    std::vector<std::vector<float>> render (int samples, int block = 256)
    {
        std::vector<std::vector<float>> out (8);
        juce::AudioBuffer<float> buf (8, block);
        juce::MidiBuffer none;
        for (int done = 0; done < samples;)
        {
            const int n = std::min (block, samples - done);
            buf.clear();
            synth.renderNextBlock (buf, none, 0, n);
            for (int c = 0; c < 8; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buf.getReadPointer (c), buf.getReadPointer (c) + n);
            done += n;
        }
        return out;
    }

    double sampleRate;
    std::array<std::atomic<float>, 363> values {};
    palix::ParamTable table {};
    std::unique_ptr<palix::HarmonicTableBlock> tables;
    juce::Synthesiser synth;
    palix::PALIXVoice* voice = nullptr;
};

} // namespace voicetest
