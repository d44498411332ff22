#pragma once

#include "../BareProcessor.h"
#include "params/ParameterLayout.h"

#include <gtest/gtest.h>

// A bare processor with the plug-in's parameter tree, whose values the help reads.
struct HelpHost : public BareProcessor
{
    HelpHost() : tempo (std::make_shared<std::atomic<float>> (0.0f)),
                 tree (*this, nullptr, "PALIX", palix::createParameterLayout (tempo)) {}

    // Sets a parameter to a plain value (a choice index, a 0..1 value, a switch).
    void set (const juce::String& id, float plain)
    {
        auto* p = tree.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    std::shared_ptr<std::atomic<float>> tempo;
    juce::AudioProcessorValueTreeState tree;
};

// The texts of the help hold a few non-ASCII characters; tests spell them in UTF-8.
inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
