// The name box of a shape save: its texts, field and keys, in the editor's look.
#include "support/Gallery.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Styling.h"
#include "ui/harmonics/UserShapes.h"

#include <gtest/gtest.h>

// Builds the save box for a shape on an owner with the editor's look and checks what it inherits
// and offers, then draws it at two scales.
bool haveDisplay();

TEST (SaveShapeDialog, TitleFieldKeysAndLook)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    varn::VarnLookAndFeel lnf;
    juce::Component owner;
    owner.setLookAndFeel (&lnf);
    owner.setSize (400, 300);

    std::unique_ptr<juce::AlertWindow> box (varn::makeSaveShapeDialog (owner, "Shape 3"));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save shape");
    const juce::String message ("Name for this shape (USER SHAPES, shared by the mod curves and the oscillators; "
                                "the same name replaces it):");
    EXPECT_EQ (box->getProperties()[varn::props::varnMessage].toString(), message);
    // Compares addresses: the box must use the owner's look object itself, not an equal one.
    EXPECT_EQ (&box->getLookAndFeel(), &lnf);
    EXPECT_EQ (box->getTextEditorContents ("name"), "Shape 3");
    ASSERT_EQ (box->getNumButtons(), 2);
    EXPECT_EQ (box->getButton (0)->getButtonText(), "SAVE");
    EXPECT_EQ (box->getButton (1)->getButtonText(), "CANCEL");
    // Asks the buttons for their shortcuts, so no key event or focus is needed.
    EXPECT_TRUE (box->getButton (0)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (box->getButton (1)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));

    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("shape-save-dialog", "default", *box, scale);
    // The box uses the owner's look, so it is destroyed first; the owner then lets go of the look
    // before lnf ends.
    box.reset();
    owner.setLookAndFeel (nullptr);
}
