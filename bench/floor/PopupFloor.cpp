// A plug-in whose editor is drawn through an OpenGL context, as the real editor is, and opens and
// closes a popup menu of a combo box again and again by itself: nothing but the framework's own
// code. Under an X server without a window manager (Xvfb) the framework's message thread and the
// context's render thread can stop each other for good while a menu opens; `varn_host editor` on
// the bundle then never returns. POPUPFLOOR_OPENINGS sets how many menus open (300 by default),
// and POPUPFLOOR_COMPLETE_ATOMS=1 has the editor complete the window manager atoms first, as the
// real editor does. The editor prints a line every 50 openings and one when it is done.
#include "platform/WindowSystem.h"

#include "FloorProcessor.h"

#include <juce_opengl/juce_opengl.h>

#include <cstdio>
#include <cstdlib>

namespace
{
int environmentNumber (const char* name, int fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && *text != 0 ? juce::String (text).getIntValue() : fallback;
}

struct PopupFloorEditor final : juce::AudioProcessorEditor, private juce::Timer
{
    PopupFloorEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p)
    {
        if (environmentNumber ("POPUPFLOOR_COMPLETE_ATOMS", 0) != 0)
            std::printf ("popup floor: %d window manager atoms were missing\n", palix::platform::completeWindowManagerAtoms());
        for (int i = 1; i <= 12; ++i)
            box.addItem ("Item " + juce::String (i), i);
        box.setSelectedId (1, juce::dontSendNotification);
        addAndMakeVisible (box);
        setSize (w, h);
        gl.setContinuousRepainting (false);
        gl.setImageCacheSize (32u * 1024u * 1024u);
        gl.attachTo (*this);
        startTimer (40);
    }

    ~PopupFloorEditor() override
    {
        stopTimer();
        juce::PopupMenu::dismissAllActiveMenus();
        gl.detach();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff20262b));
        g.setColour (juce::Colours::white);
        g.drawText (juce::String (openings) + " menus", getLocalBounds().removeFromBottom (40), juce::Justification::centred);
    }

    void resized() override { box.setBounds (40, 40, 240, 28); }

private:
    void timerCallback() override
    {
        if (juce::PopupMenu::dismissAllActiveMenus())
        {
            repaint();
            return;
        }
        if (openings == limit)
        {
            stopTimer();
            std::printf ("popup floor: done, %d menus\n", openings);
            std::fflush (stdout);
            return;
        }
        ++openings;
        box.showPopup();
        repaint();
        if (openings % 50 == 0)
        {
            std::printf ("popup floor: %d menus\n", openings);
            std::fflush (stdout);
        }
    }

    juce::OpenGLContext gl;
    juce::ComboBox box;
    const int limit = environmentNumber ("POPUPFLOOR_OPENINGS", 300);
    int openings = 0;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new varnfloor::FloorProcessor<PopupFloorEditor> ("VARN Popup Floor", 1242, 801);
}
