// The curve editor's right-click menu: built-in and user shapes, transformations, the shared
// clipboard, saving the curve as a user shape and deleting user shapes.
#include "processor/PluginProcessor.h"
#include "ui/base/CallOut.h"
#include "ui/base/OutsideNames.h"
#include "ui/harmonics/Shapes.h"
#include "ui/mod/ModCurveEditor.h"

namespace varn
{
namespace
{
juce::String ellipsis (const juce::String& text)
{
    return text + juce::String::fromUTF8 ("\xe2\x80\xa6");
}
} // namespace

// The item ids are a contract with handleShapeMenuResult(): 1 to 7 and 41 to 45 are built-in
// shapes, 20 to 22 transformations, 30 to 32 clipboard and saving. User shapes have two id ranges
// of their own, one for applying and one for deleting.
juce::PopupMenu ModCurveEditor::buildShapeMenu()
{
    // Loaded before the submenus are built, because a chosen user shape comes back as an index
    // into this same list.
    userShapes = loadUserShapes();
    auto* look = &getLookAndFeel();
    juce::PopupMenu menu;
    menu.setLookAndFeel (look);
    menu.addSectionHeader ("SHAPE");
    // These five shapes are offered from source 4 upwards. The result handler tests the source
    // again before it applies one.
    if (sourceIndex >= 4)
    {
        for (int kind = 1; kind <= 5; ++kind)
            menu.addItem (40 + kind, curveShapeName (kind));
        menu.addSeparator();
    }
    for (int id = 1; id <= 7; ++id)
        menu.addItem (id, lfoShapeName (id));
    menu.addSubMenu ("USER SHAPES", userShapesMenu (userShapes, look), true);
    menu.addSeparator();
    menu.addItem (20, "INVERT");
    menu.addItem (21, "REVERSE");
    menu.addItem (22, "RESET");
    menu.addSeparator();
    menu.addItem (30, "COPY CURVE");
    menu.addItem (31, "PASTE CURVE", ! shapeClipboard().empty());
    menu.addSeparator();
    menu.addItem (32, ellipsis ("SAVE SHAPE"));
    menu.addSubMenu ("DELETE", userShapesDeleteMenu (userShapes, look), ! userShapes.empty());
    return menu;
}

void ModCurveEditor::showShapeMenu()
{
    // The menu answers later, when the editor may be gone or may show another source. Both are
    // checked, so a choice made for one curve is not applied to another. An id of 0 means the menu
    // was dismissed.
    juce::Component::SafePointer<ModCurveEditor> safe (this);
    const int curve = sourceIndex;
    const auto at = juce::Rectangle<int> (getMouseXYRelative(), getMouseXYRelative()) + getScreenPosition();
    buildShapeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (at),
                                    [safe, curve] (int id) {
                                        if (id != 0 && safe != nullptr && safe->sourceIndex == curve)
                                            safe->handleShapeMenuResult (id);
                                    });
}

void ModCurveEditor::handleShapeMenuResult (int id)
{
    if (id >= 1 && id <= 7)
        applyShapePoints (lfoShapePoints (id), lfoShapeName (id));
    else if (id >= 41 && id <= 45)
    {
        if (sourceIndex >= 4)
            applyShapePoints (curveShapePoints (id - 40, sourceIndex == 5), curveShapeName (id - 40));
    }
    else if (id == 20)
    {
        auto flat = flattenPoints();
        // The flat list holds x, y and bend for each point. Inverting mirrors the level and flips
        // the bend: y 0.25 with bend 0.3 becomes y 0.75 with bend -0.3. An empty list or an
        // incomplete last triple is left alone.
        for (size_t k = 0; k + 2 < flat.size(); k += 3)
        {
            flat[k + 1] = 1.0f - flat[k + 1];
            flat[k + 2] = -flat[k + 2];
        }
        applyShapePoints (flat, "INVERT");
    }
    else if (id == 21)
        applyShapePoints (reverseShape (flattenPoints()), "REVERSE");
    else if (id == 22)
    {
        std::vector<float> flat;
        for (const auto& point : PALIXAudioProcessor::defaultModCurvePoints (sourceIndex))
            flat.insert (flat.end(), { point.x, point.y, point.bend });
        applyShapePoints (flat, "RESET");
    }
    else if (id == 30)
        shapeClipboard() = flattenPoints();
    else if (id == 31)
    {
        if (! shapeClipboard().empty())
            applyShapePoints (shapeClipboard(), "PASTE");
    }
    else if (id == 32)
    {
        // The suggested name comes from a fresh load, so shapes saved since the menu was built
        // count as taken.
        const auto name = nextFreeShapeName (loadUserShapes());
        juce::Component::SafePointer<ModCurveEditor> safe (this);
        openDialog (makeSaveShapeDialog (*this, name), [safe] (int result, juce::AlertWindow& dialog) {
            const auto typed = dialog.getTextEditor ("name") != nullptr ? dialog.getTextEditorContents ("name") : juce::String();
            if (safe != nullptr && result == 1)
                safe->saveCurveAsShape (typed);
        });
    }
    else if (id >= userShapesMenuFirstId && id < userShapesMenuFirstId + (int) userShapes.size())
    {
        const auto& shape = userShapes[(size_t) (id - userShapesMenuFirstId)];
        applyShapePoints (shape.points, shape.name);
    }
    else if (id >= userShapesDeleteFirstId && id < userShapesDeleteFirstId + (int) userShapes.size())
        askToDeleteShape (id - userShapesDeleteFirstId);
}

// Takes ownership of the dialog. The modal callback deletes it after onResult has run, so the
// answer can still read its text fields, and the final false keeps JUCE from deleting it as well.
// A null dialog is ignored and onResult is not called.
void ModCurveEditor::openDialog (juce::AlertWindow* dialog, DialogResult onResult)
{
    if (dialog == nullptr)
        return;
    saveDialog = dialog;
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog, onResult] (int result) {
                                 // The dialog goes first: the answer may open another one.
                                 std::unique_ptr<juce::AlertWindow> owned (dialog);
                                 if (onResult)
                                     onResult (result, *owned);
                             }),
                             false);
}

void ModCurveEditor::askToDeleteShape (int index)
{
    if (index < 0 || index >= (int) userShapes.size())
        return;
    const auto shape = userShapes[(size_t) index];
    const auto question = "Delete the user shape \"" + outsidenames::markControls (shape.name) + "\"? This cannot be undone.";
    juce::Component::SafePointer<ModCurveEditor> safe (this);
    // The file is captured rather than the index, because userShapes may be reloaded while the
    // question is open. Any result but 1 keeps the file, and so does an editor that has gone
    // meanwhile.
    auto answer = [safe, file = shape.file] (int result) {
        if (safe == nullptr || result != 1)
            return;
        if (file.existsAsFile())
            file.deleteFile();
        safe->userShapes = loadUserShapes();
    };
    // When askUser is set it replaces the dialog and gets the same callback, which deletes on a
    // result of 1.
    if (askUser)
    {
        askUser (question, answer);
        return;
    }
    auto* alert = new juce::AlertWindow ("Delete shape", {}, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*alert, this, question);
    alert->addButton ("DELETE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    openDialog (alert, [answer] (int result, juce::AlertWindow&) { answer (result); });
}

void ModCurveEditor::saveCurveAsShape (const juce::String& name)
{
    // Pending edits are committed first. The list is then loaded twice: before saving, so
    // saveUserShape() works from the current shapes, and after it, so the new one is included.
    if (dirty)
        commitToProcessor();
    userShapes = loadUserShapes();
    const bool ok = saveUserShape (name, flattenPoints(), userShapes);
    userShapes = loadUserShapes();
    if (ok)
        return;
    auto* alert = new juce::AlertWindow ("Shape not saved", {}, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*alert, this, shapeSaveErrorText (name));
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // The empty callback is allowed because openDialog() tests it before the call.
    openDialog (alert, {});
}
} // namespace varn
