#pragma once

// What the source-panel tests share: a processor, a headless window the panels show in, the
// shared look, parameter helpers, synthesized mouse presses and the live-modulation block.

#include "processor/PluginProcessor.h"
#include "support/Gallery.h"
#include "support/Harness.h"
#include "support/HeadlessWindow.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/osc/SourcePanelHost.h"

#include "../base/StoreHost.h"

#include <gtest/gtest.h>

namespace varn::test
{
class SourcePanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        look = VarnLookAndFeel::getShared();
        window.setLookAndFeel (look.get());
        host = std::make_unique<StoreHost> (proc());
        window.addAndMakeVisible (*host);
        host->setBounds (window.getLocalBounds());
    }

    void TearDown() override
    {
        panel.reset();
        slot.reset();
        host.reset();
        window.setLookAndFeel (nullptr);
    }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    juce::RangedAudioParameter& param (const juce::String& id) { return *proc().parameters.getParameter (id); }
    void setPlain (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
    float plain (const juce::String& id) { return proc().parameters.getRawParameterValue (id)->load(); }
    int steps() { return proc().undoManager.getUndoDescriptions().size(); }
    void setLive (int osc, int k, float v) { proc().opRingAmounts[(size_t) (osc * 21 + k)].store (v); }

    // A panel of the given type, placed where the harmonic section puts it at design size.
    template <typename Panel>
    Panel& make (int osc = 0)
    {
        panel = std::make_unique<Panel> (proc(), osc);
        host->addAndMakeVisible (*panel);
        panel->setBounds (8, 42, 384, 107);
        return static_cast<Panel&> (*panel);
    }

    // The harmonic section at its design size, showing the operator's source panel.
    HarmonicSection& makeSlot (int osc = 0)
    {
        slot.reset();
        slot = std::make_unique<HarmonicSection> (proc());
        host->addAndMakeVisible (*slot);
        slot->setBounds (0, 0, 400, 156);
        slot->setSelectedOsc (osc);
        return *slot;
    }

    void press (juce::Component& c, juce::Point<float> p) { c.mouseDown (makeMouseEvent (c, { p, left })); }
    void move (juce::Component& c, juce::Point<float> p) { c.mouseMove (makeMouseEvent (c, { p })); }

    // The tip of every region, keyed by its label (the first of a label wins).
    static juce::StringPairArray regionTips (tips::Regions& regions)
    {
        juce::StringPairArray out;
        regions.visitRegions ([&out] (juce::Rectangle<int>, const juce::String& key, const juce::String& tip) {
            if (! out.containsKey (key))
                out.set (key, tip);
        });
        return out;
    }

    // The panel over its chrome, as the harmonic section shows it, into the gallery.
    static void writePanelGallery (const juce::String& state, juce::Component& panel, int source, float scale)
    {
        const auto painter = [&panel, source] (juce::Graphics& g) {
            paintSourcePanelChrome (source, g, panel.getLocalBounds().toFloat());
            panel.paintEntireComponent (g, false);
        };
        EXPECT_TRUE (writeGallery ("source-panel", state, panel.getWidth(), panel.getHeight(), scale, painter, chassis)
                         .existsAsFile());
    }

    static juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    Harness harness;
    std::shared_ptr<VarnLookAndFeel> look;
    HeadlessWindow window { 400, 400 };
    std::unique_ptr<StoreHost> host;
    std::unique_ptr<juce::Component> panel;
    std::unique_ptr<HarmonicSection> slot;
};
} // namespace varn::test
