/*
 * Puts a JUCE component on the desktop through a peer that neither draws nor talks to a window
 * system. The window's constructor calls addToDesktop, which obtains the peer from createNewPeer.
 * The peer answers JUCE from its stored bounds and fixed values, and hands repaint requests back
 * to the window, which keeps them while recording is on. makeMouseEvent works apart from this
 * path: it builds an event directly from a MouseAt, with no peer involved.
 */
#include "support/HeadlessWindow.h"

namespace varn::test
{
namespace
{
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags), bounds (c.getBounds()) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& r, bool) override { bounds = r; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    // Local and global points differ only by the top-left corner of the bounds: with bounds at
    // (100, 50), local (10, 5) is global (110, 55).
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    bool isShowing() const override { return true; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override
    {
        if (auto* window = dynamic_cast<HeadlessWindow*> (&getComponent()))
            window->noteRepaint (area);
    }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};
} // namespace

HeadlessWindow::HeadlessWindow (int width, int height)
{
    setSize (width, height);
    setVisible (true);
    addToDesktop (0);
}

HeadlessWindow::~HeadlessWindow()
{
    removeFromDesktop();
}

void HeadlessWindow::recordRepaints (bool shouldRecord)
{
    recording = shouldRecord;
    // Stopping empties the list as well as starting, so read the areas before recording is turned
    // off.
    repainted.clear();
}

void HeadlessWindow::noteRepaint (juce::Rectangle<int> area)
{
    if (recording)
        repainted.push_back (area);
}

juce::ComponentPeer* HeadlessWindow::createNewPeer (int styleFlags, void*)
{
    // Ownership passes to JUCE, which deletes the peer when the component leaves the desktop.
    return new HeadlessPeer (*this, styleFlags);
}

juce::MouseEvent makeMouseEvent (juce::Component& component, const MouseAt& at)
{
    // The origin doubles as "unset": without the dragged flag, a downPosition of (0, 0) is
    // replaced by the event's own position.
    const auto down = at.dragged || at.downPosition != juce::Point<float>() ? at.downPosition : at.position;
    const bool timed = at.heldMs >= 0;
    const auto downTime = timed ? at.time - juce::RelativeTime::milliseconds (at.heldMs) : at.time;
    // A timed event ignores at.dragged: 3 px away after 100 ms gives false, 4 px after 100 ms or
    // no movement after 301 ms gives true.
    const bool dragged = timed ? at.position.getDistanceFrom (down) >= 4.0f || at.heldMs > 300 : at.dragged;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.position, at.mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, at.time, down, downTime,
                             at.clicks, dragged);
}
} // namespace varn::test
