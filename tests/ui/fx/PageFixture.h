#pragma once

// An FX page on a fresh processor with every slot empty, in the three-column view.
#include "engine/fx/FxMappings.h"
#include "processor/PluginProcessor.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/LookAndFeel.h"
#include "ui/fx/page/FxPage.h"

#include "../base/StoreHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varn::test
{
namespace fxt = palix::fxtype;

inline void setRaw (PALIXAudioProcessor& p, const juce::String& id, float raw)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

inline void setType (PALIXAudioProcessor& p, int slot, int type) { setRaw (p, "fx." + juce::String (slot) + ".type", (float) type); }

struct PageFixture : public ::testing::Test
{
    std::shared_ptr<VarnLookAndFeel> look = VarnLookAndFeel::getShared();
    std::unique_ptr<PALIXAudioProcessor> proc = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<FxPage> page;

    void SetUp() override
    {
        for (int s = 0; s < 30; ++s)
            setType (*proc, s, fxt::none);
        setRaw (*proc, "fx.stackBound0", 0.0f);
        setRaw (*proc, "fx.stackBound1", 0.0f);
        page = std::make_unique<FxPage> (*proc);
        page->multiView = true;
        page->applyStackViewMode();
        page->setSize (1109, 760);
    }

    void TearDown() override { page.reset(); }

    void refresh() { page->timerCallback(); }

    std::string stacks()
    {
        std::string out;
        for (int s = 0; s < 30; ++s)
            if (page->stackOfSlot[(size_t) s] >= 0)
                out += std::to_string (s) + ":" + page->strip (s).earLabel.toStdString() + " ";
        return out;
    }
};

// The page inside a host that owns the modulation store (as the editor does), with a
// feedback layer for the page's toasts.
struct HostedPageFixture : public PageFixture
{
    std::unique_ptr<StoreHost> host;
    FeedbackLayer toasts;

    void SetUp() override
    {
        PageFixture::SetUp();
        host = std::make_unique<StoreHost> (*proc);
        host->setSize (1109, 760);
        host->addAndMakeVisible (*page);
        toasts.attachTo (*host);
    }
    void TearDown() override
    {
        host->removeChildComponent (page.get());
        PageFixture::TearDown();
        host.reset();
    }
};

// Slot 0 holds a RESONATOR in a one-slot first stack, so its editor shows over the visual;
// the undo history starts empty.
struct ResonatorPageFixture : public HostedPageFixture
{
    void SetUp() override
    {
        HostedPageFixture::SetUp();
        setType (*proc, 0, fxt::resonator);
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        refresh();
        proc->undoManager.clearUndoHistory();
    }
    FxSlotStrip& strip() { return page->strip (0); }
};
} // namespace varn::test
