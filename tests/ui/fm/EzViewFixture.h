#pragma once

// The FM section with its EZ view on the processor's own parameters, inside a host that owns
// the modulation store as the editor does, in the editor's look, on a headless desktop (so
// the view is showing and typed entry can take the focus).
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/StoreHost.h"
#include "ui/fm/FmMatrixSection.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace varn::test
{
class EzView : public ::testing::Test
{
protected:
    EzView()
    {
        window.setLookAndFeel (look.get());
        window.addAndMakeVisible (host);
        host.setBounds (0, 0, 400, 263);
        host.addAndMakeVisible (section);
        section.setBounds (0, 0, 400, 263);
        section.onOpSelected = [this] (int op) { selections.push_back (op); };
        p.advancedFm.store (false);
        section.setEzMode (true);
        ez().menuPresenter = [this] (juce::PopupMenu menu, std::function<void (int)> answer)
        {
            shownMenu = std::move (menu);
            menuAnswer = std::move (answer);
        };
        settle();
    }
    ~EzView() override { window.setLookAndFeel (nullptr); }

    // A routing set the way a host sets it (no gesture, outside the history), all else 0.
    void route (std::initializer_list<std::pair<const char*, float>> values, int current = -1, int picked = 0)
    {
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto id = ranged->getParameterID();
                if (id.startsWith ("out.") || (id.startsWith ("mod.") && id.length() == 7))
                    ranged->setValueNotifyingHost (0.0f);
            }
        for (const auto& [id, v] : values)
            set (id, v);
        if (current >= 0)
        {
            p.ezCurrentAlgorithm = current;
            p.ezPickedAlgorithm = picked;
        }
        settle();
    }
    void set (const juce::String& id, float v)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    }
    float value (const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

    // The asynchronous refresh, run now; then the history starts empty.
    void settle()
    {
        ez().handleUpdateNowIfNeeded();
        ez().refresh (true);
        palix::commitParameterStep (p.parameters);
        p.undoManager.clearUndoHistory();
    }

    // The store's change message, delivered now.
    void storeChanged() { store().dispatchPendingMessages(); }

    FmMatrixEz& ez() { return section.getEzView(); }
    FmMatrixEz::Card& card (int op) { return ez().getCard (op); }
    ModAssignStore& store() { return host.store; }

    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        c.mouseDown (makeMouseEvent (c, { at, mods }));
    }
    void release (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        c.mouseUp (makeMouseEvent (c, { at, {}, down }));
    }

    juce::String undoName() { return p.undoManager.getUndoDescription(); }

    std::shared_ptr<VarnLookAndFeel> look = VarnLookAndFeel::getShared();
    PALIXAudioProcessor p;
    HeadlessWindow window { 400, 263 };
    StoreHost host { p };
    FmMatrixSection section { p };
    std::vector<int> selections;
    std::optional<juce::PopupMenu> shownMenu;
    std::function<void (int)> menuAnswer;
};
} // namespace varn::test
