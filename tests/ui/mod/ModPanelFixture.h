/*
 * Builds a processor, a host window with the modulation store, and a section inside it, and clears
 * the undo history so each test starts from nothing. Row changes in the processor come back to the
 * store through a callback the host installs. The mouse helpers call a component's handlers
 * directly, without a window or hit testing, so positions are local to that component.
 */
#pragma once

// A modulation section on the processor's own parameters, inside a host that owns the
// modulation store and runs drags as the editor does, in the editor's look; plus the
// synthesized input the tests drive it with.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/StoreHost.h"
#include "ui/mod/ModSection.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn::test
{
class ModHost : public HeadlessWindow, public ModAssignHost, public juce::DragAndDropContainer
{
public:
    explicit ModHost (PALIXAudioProcessor& p) : HeadlessWindow (699, 297), processor (p), store (p)
    {
        processor.onModRowsChanged = [this] { store.pullFromProcessor(); };
        // The callback reports later changes only, so the rows already there are fetched once by
        // hand.
        store.pullFromProcessor();
    }
    // The processor outlives the host, and the callback captures this.
    ~ModHost() override { processor.onModRowsChanged = nullptr; }

    ModAssignStore& getModAssignStore() override { return store; }
    PALIXAudioProcessor& getProcessor() override { return processor; }
    int getMidiMapRevision() override { return 1; }

    PALIXAudioProcessor& processor;
    ClockedStore store;
};

class ModPanel : public ::testing::Test
{
protected:
    ModPanel()
    {
        // Starts from an empty list, so row counts and indices begin at 0.
        p.setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host.setLookAndFeel (look.get());
        host.addAndMakeVisible (section);
        section.setBounds (0, 0, 699, 297);
        // Pending notifications are delivered before the history is cleared; otherwise one could
        // still add a step afterwards.
        deliverPendingMessages();
        p.undoManager.clearUndoHistory();
    }
    // JUCE components do not own their look, so it is detached while the host still exists.
    ~ModPanel() override { host.setLookAndFeel (nullptr); }

    ModAssignStore& store() { return host.store; }

    // A row added as a user would (one step), then the history cleared.
    void addRow (int source, const juce::String& id, float depth = 0.5f, bool bipolar = false, bool mute = false)
    {
        store().addRow (source, id);
        // The new row is taken to be the last one, and the edits below go to that index.
        const int i = store().size() - 1;
        store().setDepth (i, depth);
        // Set only when it differs, so a row that already has the wanted polarity gets no extra
        // edit.
        if (store().getRows()[(size_t) i].bipolar != bipolar)
            store().setBipolar (i, bipolar, "x");
        if (mute)
            store().setMuted (i, true, "x");
        deliverPendingMessages();
        p.undoManager.clearUndoHistory();
    }

    // A value set the way a host does it: no gesture, no edit of the history.
    void hostSet (const juce::String& id, float plainValue)
    {
        auto* parameter = p.parameters.getParameter (id);
        // A fatal assertion leaves this helper only; the calling test goes on.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        // Committed before the clear, so the change cannot surface as a step later in the test.
        palix::commitParameterStep (p.parameters);
        p.undoManager.clearUndoHistory();
    }
    // The value in the parameter's own units; normalised gives the host's 0 to 1. Both need an id
    // that exists.
    float plain (const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }
    float normalised (const juce::String& id) { return p.parameters.getParameter (id)->getValue(); }

    juce::Image paintRail()
    {
        return paintComponentToImage (section.getAssignRail(), 1.0f);
    }
    void gallery (const juce::String& state, float scale = 2.0f)
    {
        writeGallery ("mod-section", state, section, scale, juce::Colour (0xff0b0b0c));
    }

    // The order matters: members go in reverse, so the section and the host are destroyed before
    // the processor they refer to.
    std::shared_ptr<VarnLookAndFeel> look = VarnLookAndFeel::getShared();
    PALIXAudioProcessor p;
    ModHost host { p };
    ModSection section { p };
};

// A negative x in down means there was no drag. At (16, 10) with down (10, 10) the event counts as
// dragged; with down left out, the press position is the event's own.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                 juce::Point<float> down = { -1.0f, -1.0f }, int clicks = 1)
{
    MouseAt m;
    m.position = at;
    m.mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    m.downPosition = down.x < 0.0f ? at : down;
    m.dragged = down.x >= 0.0f && down != at;
    m.clicks = clicks;
    return makeMouseEvent (c, m);
}

inline void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    c.mouseDown (mouseAt (c, at, mods));
    c.mouseUp (mouseAt (c, at, mods));
}

inline void dragBy (juce::Component& c, juce::Point<float> from, float dx, juce::ModifierKeys mods = {})
{
    // The whole distance arrives in a single drag event, and the release keeps the original press
    // position.
    c.mouseDown (mouseAt (c, from, mods));
    c.mouseDrag (mouseAt (c, from.translated (dx, 0.0f), mods, from));
    c.mouseUp (mouseAt (c, from.translated (dx, 0.0f), mods, from));
}
} // namespace varn::test
