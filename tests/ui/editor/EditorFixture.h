#pragma once

// A processor with its editor, made the way a host makes them, and the few ways the tests
// drive the editor: a click on a button, a key as the window delivers it.
#include "processor/PluginProcessor.h"
#include "ui/base/Palette.h"
#include "ui/editor/NativeEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn::test
{
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             now, p, now, 1, false);
}

// A press and release in the middle of the component.
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseEventAt (c, centre, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp (mouseEventAt (c, centre));
}

// A key as the window hands it on: to the focused component first, then up its parents
// until one uses it.
inline bool deliverKey (juce::Component& focused, const juce::KeyPress& key)
{
    for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

inline juce::KeyPress ctrlKey (juce::juce_wchar letter, int extra = 0)
{
    return juce::KeyPress (letter, juce::ModifierKeys (juce::ModifierKeys::commandModifier | extra), 0);
}

class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() : proc (std::make_unique<PALIXAudioProcessor>()) {}
    ~EditorFixture() override
    {
        editor.reset();
        proc.reset();
    }

    NativeEditor& open()
    {
        editor.reset (dynamic_cast<NativeEditor*> (proc->createEditor()));
        if (editor == nullptr)
            throw std::runtime_error ("createEditor did not make the editor");
        return *editor;
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<NativeEditor> editor;
};
} // namespace varn::test
