// The osc's wave lent to the modulation curves: COPY WAVE puts it on the shape clipboard and
// SAVE AS SHAPE... keeps it as a user shape, both as the points of a fitted shape.
#include "ui/harmonics/HarmonicSection.h"

#include "ui/base/CallOut.h"

namespace varn
{
namespace
{
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

void HarmonicSection::addShapeItems (juce::PopupMenu& menu)
{
    menu.addSeparator();
    menu.addSectionHeader ("LFO SHAPES");
    menu.addItem (4100, "COPY WAVE");
    menu.addItem (4102, u8 ("SAVE AS SHAPE\xe2\x80\xa6"));
}

void HarmonicSection::performShapeItem (int id)
{
    if (id == 4100)
    {
        auto shape = waveAsShape();
        if (shape.empty())
            showMessage ("Nothing copied", u8 ("That wave is silent \xe2\x80\x94 there is no shape to copy."));
        else
            shapeClipboard() = std::move (shape);
    }
    else if (id == 4102)
        saveWaveAsShape();
}

ShapePoints HarmonicSection::waveAsShape()
{
    pushFirst();
    return fitShape (waveToShapeSamples (amplitudes, phases));
}

void HarmonicSection::saveWaveAsShape()
{
    if (waveAsShape().empty())
    {
        showMessage ("Shape not saved", u8 ("That wave is silent \xe2\x80\x94 there is no shape to save."));
        return;
    }
    userShapes = loadUserShapes();
    if (shapeBox != nullptr)
        shapeBox->exitModalState (0);
    auto* box = makeSaveShapeDialog (*this, nextFreeShapeName (userShapes));
    if (box == nullptr)
        return;
    shapeBox = box;
    juce::Component::SafePointer<HarmonicSection> safe (this);
    juce::Component::SafePointer<juce::AlertWindow> safeBox (box);
    box->enterModalState (true, juce::ModalCallbackFunction::create ([safe, safeBox] (int result)
    {
        const auto text = safeBox != nullptr ? safeBox->getTextEditorContents ("name") : juce::String();
        delete safeBox.getComponent();
        if (safe != nullptr)
            safe->saveWaveAsShapeClosed (result, text);
    }), false);
}

void HarmonicSection::saveWaveAsShapeClosed (int result, const juce::String& typedName)
{
    if (result == 1)
        saveWaveAsUserShape (typedName);
}

bool HarmonicSection::saveWaveAsUserShape (const juce::String& name)
{
    // Fitted again now: the wave may have changed while the box was open.
    const auto shape = waveAsShape();
    userShapes = loadUserShapes();
    const bool saved = ! shape.empty() && saveUserShape (name, shape, userShapes);
    userShapes = loadUserShapes();
    if (! saved)
        showMessage ("Shape not saved", shapeSaveErrorText (name));
    return saved;
}
} // namespace varn
