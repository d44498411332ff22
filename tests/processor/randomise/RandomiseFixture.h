#pragma once

// A processor whose randomiser runs from fixed seeds, with the categories chosen per test.
#include "processor/PluginProcessor.h"
#include "processor/Randomiser.h"
#include "processor/UndoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace randtest
{
using P = PALIXAudioProcessor;

namespace cat
{
enum : int
{
    tuning = 0, unison, waves, envelopes, fmMatrix, filters, oscType, modMatrix, macros, fxChain, routing, scale,
    voice, chord, arp, voicing
};
}

// A generator for a test seed. Small neighbouring seeds would start the generator's
// sequence almost alike, so the seed is mixed first.
inline juce::Random generator (juce::int64 seed, int stream = 0)
{
    auto x = (juce::uint64) seed * 0x9E3779B97F4A7C15ull + (juce::uint64) stream * 0xD1B54A32D192ED03ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return juce::Random ((juce::int64) (x ^ (x >> 31)));
}

class RandomiseFixture : public ::testing::Test
{
protected:
    RandomiseFixture() : proc (std::make_unique<P>()) {}

    P& p() { return *proc; }

    float plain (const juce::String& id) const { return proc->readParameterPlain (id, std::nanf ("")); }
    int plainInt (const juce::String& id) const { return juce::roundToInt (plain (id)); }
    void set (const juce::String& id, float v) { proc->setParameterPlain (id, v); }

    // Lights exactly the listed categories.
    void lightOnly (std::set<int> lit)
    {
        for (int i = 0; i < palix::numRandomiseCategories; ++i)
            proc->setRandomiseCategory (i, lit.count (i) != 0);
    }
    void lightAll()
    {
        for (int i = 0; i < palix::numRandomiseCategories; ++i)
            proc->setRandomiseCategory (i, true);
    }

    // One run whose values, coin tosses and name all follow from the seed.
    void run (juce::int64 seed)
    {
        auto values = generator (seed);
        proc->randomiseWith (values, generator (seed, 1), generator (seed, 2));
    }

    juce::StringArray steps() const { return proc->undoManager.getUndoDescriptions(); }

    juce::Array<juce::var> rows() const
    {
        const auto v = proc->modAssignmentsToVar();
        return v.getArray() != nullptr ? *v.getArray() : juce::Array<juce::var>();
    }

    static juce::var row (int source, const juce::String& target, double depth, bool bipolar)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("modIdx", source);
        o->setProperty ("target", target);
        o->setProperty ("depth", depth);
        o->setProperty ("bipolar", bipolar);
        return juce::var (o);
    }

    // The sound's document (parameters and model data) as text, for before/after compares.
    juce::String soundText()
    {
        juce::MemoryBlock block;
        proc->writeState (block, false);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->toString() : juce::String();
    }

    std::unique_ptr<P> proc;
};

inline juce::String letter (int op) { return juce::String::charToString ((juce::juce_wchar) ('A' + op)); }
} // namespace randtest
