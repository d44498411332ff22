/*
 * Picks curve editor menu items by id and checks the resulting points, undo step names and files.
 * The fixture gives curve 0 known points and an empty undo history, so a test reads back just the
 * steps it caused. The shape clipboard is shared state outside the fixture, so it is emptied
 * before and after each test.
 */
#include "ui/mod/ModPanelFixture.h"

#include "state/PatchesDirOverride.h"
#include "ui/harmonics/Shapes.h"
#include "ui/harmonics/UserShapes.h"

// The curve editor's shapes menu: built-in and response shapes, the transformations and the
// clipboard as named steps, and deleting a user shape only after the user said so.
namespace
{
using varn::ModCurveEditor;
using varn::test::deliverPendingMessages;
using varn::test::ModPanel;
using varn::test::undoSteps;

class CurveShapes : public ModPanel
{
protected:
    CurveShapes()
    {
        // Curve changes made through p reach the visible editors by this callback.
        p.onModCurveChanged = [this] (int) { section.reloadCurveEditors(); };
        p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, false);
        section.selectSource (0);
        // Comes after the curve and source are set, so that no setup step can show up in
        // undoSteps().
        p.undoManager.clearUndoHistory();
        varn::shapeClipboard().clear();
    }
    ~CurveShapes() override
    {
        // The lambda captures this, so it must be gone before the fixture is; a later curve change
        // would call into a destroyed object.
        p.onModCurveChanged = nullptr;
        varn::shapeClipboard().clear();
    }
    ModCurveEditor& editor() { return section.getCurveEditor(); }
};

// Searches submenus too. The enabled flag is written only when the id is found, so a caller's
// starting value survives a miss.
bool menuHasItem (const juce::PopupMenu& menu, int id, bool* enabled = nullptr)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
        {
            if (enabled != nullptr)
                *enabled = it.getItem().isEnabled;
            return true;
        }
    return false;
}
} // namespace

TEST_F (CurveShapes, ShapesAndTransformationsAreNamedSteps)
{
    editor().handleShapeMenuResult (1);
    EXPECT_EQ (editor().getPoints().size(), 9u);
    EXPECT_EQ (undoSteps (p), "Curve: SINE");

    p.undoManager.clearUndoHistory();
    editor().handleShapeMenuResult (1); // already drawn: nothing
    EXPECT_TRUE (undoSteps (p).empty());

    editor().handleShapeMenuResult (3); // SAW UP
    const auto saw = editor().getPoints();
    // Item 20 applied twice must give back exactly the same points.
    editor().handleShapeMenuResult (20);
    editor().handleShapeMenuResult (20);
    EXPECT_EQ (editor().getPoints(), saw);
    editor().handleShapeMenuResult (21);
    EXPECT_EQ (editor().flattenPoints(), varn::lfoShapePoints (4)); // REVERSE of SAW UP is SAW DOWN
    // Several steps have piled up since the last clear, so the name is searched for within the
    // text.
    EXPECT_NE (juce::String (undoSteps (p)).indexOf ("Curve: REVERSE"), -1);

    // The response shapes are offered on the response curves only; NOTE takes the symmetric ones.
    bool pasteEnabled = true;
    EXPECT_FALSE (menuHasItem (editor().buildShapeMenu(), 42));
    EXPECT_TRUE (menuHasItem (editor().buildShapeMenu(), 31, &pasteEnabled));
    // The flag started as true, so false can only come from the menu item: the clipboard is still
    // empty.
    EXPECT_FALSE (pasteEnabled);
    editor().handleShapeMenuResult (30); // COPY CURVE
    section.selectSource (9);
    auto& note = section.getSourcePanel().getEditor();
    EXPECT_TRUE (menuHasItem (note.buildShapeMenu(), 42));
    // Puts a different shape in the note curve first, so the paste below has something to replace.
    note.handleShapeMenuResult (42);
    EXPECT_EQ (note.flattenPoints(), varn::curveShapePoints (2, true));
    note.handleShapeMenuResult (31); // PASTE CURVE
    EXPECT_EQ (note.flattenPoints(), varn::lfoShapePoints (4));
    EXPECT_NE (juce::String (undoSteps (p)).indexOf ("Curve: PASTE"), -1);
}

TEST_F (CurveShapes, DeletingAUserShapeAsksFirst)
{
    varn::test::PatchesDirOverride patchesDir;
    patchesDir.remember();
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("varn-curve-shapes-" + juce::Uuid().toString());
    const auto patches = scratch.getChildFile ("VARN/Patches");
    patches.createDirectory();
    patchesDir.pointAt (patches);

    ASSERT_TRUE (varn::saveUserShape ("WOBBLE", varn::lfoShapePoints (2), varn::loadUserShapes()));
    editor().buildShapeMenu();
    ASSERT_EQ (editor().getUserShapes().size(), 1u);
    // A copy, still usable after the deletion empties the list.
    const auto file = editor().getUserShapes()[0].file;

    // The question is caught instead of shown (no display here).
    juce::String asked;
    std::function<void (int)> answer;
    // Stores the reply to be called later, which lets the test look at the file between question
    // and answer. It captures locals by reference, hence the reset to nullptr at the end.
    editor().askUser = [&] (const juce::String& question, std::function<void (int)> reply) {
        asked = question;
        answer = std::move (reply);
    };
    editor().handleShapeMenuResult (varn::userShapesDeleteFirstId);
    ASSERT_TRUE (answer != nullptr);
    EXPECT_EQ (asked, "Delete the user shape \"WOBBLE\"? This cannot be undone.");
    EXPECT_TRUE (file.existsAsFile()); // nothing gone before the answer
    answer (0);                        // CANCEL
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (editor().getUserShapes().size(), 1u);

    editor().handleShapeMenuResult (varn::userShapesDeleteFirstId);
    answer (1); // DELETE
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_TRUE (editor().getUserShapes().empty());
    editor().askUser = nullptr;

    patchesDir.restore();
    scratch.deleteRecursively();
}
