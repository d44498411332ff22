#pragma once

// A filter section on the processor's own parameters, inside a host that owns the
// modulation store as the editor does, in the editor's look.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/StoreHost.h"
#include "ui/filter/FilterSection.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn::test
{
class FilterPanel : public ::testing::Test
{
protected:
    FilterPanel()
    {
        host.setLookAndFeel (look.get());
        host.setSize (699, 267);
        host.addAndMakeVisible (section);
        section.setTopLeftPosition (0, 0);
        p.undoManager.clearUndoHistory();
    }
    ~FilterPanel() override { host.setLookAndFeel (nullptr); }

    // A value set the way a host does it: no gesture, no edit of the history.
    void hostSet (const juce::String& id, float plainValue)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        palix::commitParameterStep (p.parameters);
        p.undoManager.clearUndoHistory();
    }
    float plain (const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

    std::shared_ptr<varn::VarnLookAndFeel> look = varn::VarnLookAndFeel::getShared();
    PALIXAudioProcessor p;
    varn::test::StoreHost host { p };
    FilterSection section { p };
};
} // namespace varn::test
