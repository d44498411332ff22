#pragma once

// A keyboard bar on a processor of its own, inside a host that owns the modulation store and
// takes drags as the editor does, in the editor's look. Helpers press, drag and release on
// any child with synthesized mouse events and read what the bar sent to the processor.
#include "KeysFixture.h"

#include "processor/MidiInput.h"
#include "support/HeadlessWindow.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/StoreHost.h"
#include "ui/keys/KeyboardBar.h"

#include <memory>
#include <vector>

namespace varn::test
{
struct BarHost : StoreHost, juce::DragAndDropContainer
{
    using StoreHost::StoreHost;
};

class BarFixture : public KeysFixture
{
protected:
    void SetUp() override
    {
        KeysFixture::SetUp();
        processor = makeProcessor();
        host = std::make_unique<BarHost> (*processor);
        host->setLookAndFeel (look.get());
        host->setSize (1109, 80);
        // On a stand-in desktop window: the keys only take presses they really contain.
        window.addAndMakeVisible (*host);
        bar = std::make_unique<KeyboardBar> (*processor);
        bar->setBounds (0, 0, 1109, 80);
        host->addAndMakeVisible (*bar);
        processor->undoManager.clearUndoHistory();
    }

    void TearDown() override
    {
        bar.reset();
        host->setLookAndFeel (nullptr);
        window.removeChildComponent (host.get());
        host.reset();
        processor.reset();
        KeysFixture::TearDown();
    }

    // Left-button press, drag and release at points of a component (local coordinates).
    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        downAt = at;
        c.mouseDown (makeMouseEvent (c, { at, mods, at }));
    }
    void drag (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        c.mouseDrag (makeMouseEvent (c, { at, mods, downAt, true }));
    }
    // An unhurried release, 400 ms after the press, flagged as the framework flags it.
    void release (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        varn::test::MouseAt up { at, mods, downAt };
        up.heldMs = 400;
        c.mouseUp (makeMouseEvent (c, up));
    }
    void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        press (c, at, mods);
        release (c, at, mods.withoutMouseButtons());
    }

    // What the bar queued for the audio thread, drained: {note, velocity, on}.
    std::vector<palix::UiNoteMessage> sentNotes()
    {
        std::vector<palix::UiNoteMessage> out;
        processor->getMidiInput().uiFifo.drain ([&out] (const palix::UiNoteMessage& m) { out.push_back (m); });
        return out;
    }

    // Notes arriving as MIDI the way the audio thread records them for the editor.
    void playMidi (std::initializer_list<int> notes, bool on = true)
    {
        juce::MidiBuffer midi;
        for (const int n : notes)
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, n), 0);
        processor->getMidiInput().trackHeldKeys (midi);
    }

    void setPlain (const juce::String& id, float value)
    {
        hostSet (*processor, id, value);
        palix::commitParameterStep (processor->parameters);
        processor->undoManager.clearUndoHistory();
    }
    float value (const juce::String& id) { return plain (*processor, id); }

    juce::StringArray steps() const { return processor->undoManager.getUndoDescriptions(); }

    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

    std::shared_ptr<VarnLookAndFeel> look = VarnLookAndFeel::getShared();
    HeadlessWindow window { 1109, 80 };
    std::unique_ptr<PALIXAudioProcessor> processor;
    std::unique_ptr<BarHost> host;
    std::unique_ptr<KeyboardBar> bar;
    juce::Point<float> downAt;
};
} // namespace varn::test
