#pragma once

// The ground of tests of controls that take "mod:" drops: a processor with no modulation
// rows and no undo history, and a store host filling a headless window, for the control
// under test to sit in.
#include "StoreHost.h"

#include "support/Harness.h"
#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn::test
{
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        proc().setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host = std::make_unique<StoreHost> (proc());
        window.addAndMakeVisible (*host);
        host->setBounds (window.getLocalBounds());
        proc().undoManager.clearUndoHistory();
    }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    ModAssignStore& store() { return host->store; }

    Harness harness;
    HeadlessWindow window { 400, 300 };
    std::unique_ptr<StoreHost> host;
    juce::Component stub; // where a drag comes from
};
} // namespace varn::test
