// The RESONATOR editor's popups as real menu windows over an FX page on the desktop: the key
// popup with its drag rows (a drag changes the gain live, the release makes one step, a
// double-click closes the menu and opens the typed GAIN box), NEXT ON THIS KEY reopening
// the popup for the next resonator, the SHAPE menu in one or two columns, the filter menu
// picked by keys, the visual's and the handles' menus, and every popup going away with its
// strip. Each open menu is pictured in the gallery.
#include "../fx/PageFixture.h"

#include "params/FxValueUnits.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"
#include "ui/base/ValueEntry.h"
#include "ui/fx/editors/ResonatorEditor.h"
#include "ui/fx/editors/ResonatorPopups.h"

// Opens the popups by handing synthetic mouse events to the strip's overlay, then looks the open
// menu up in JUCE's modal component manager. The checks read the menu's child components, the
// resonator model and the undo description, so a change is followed from the gesture to the stored
// value. The fixture gives the host window a place on the desktop and the keyboard focus, and its
// helpers pump the message queue because menus open, close and report through it. Pointers into a
// menu belong to that one menu and have to be fetched again after it closes.
bool haveDisplay();

namespace
{
using namespace varn;
using namespace varn::test;
using varn::test::deliverPendingMessages;

// Modal component 0 is the frontmost one, so with nested popups this is the last opened. Null
// means that no menu is up, which the tests use as their sign of a closed menu.
juce::Component* topModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

// Walks depth first, a parent before its children, so the results keep child order; the tests rely
// on that when they index rows. A match's own children are still searched.
template <typename T>
void collect (juce::Component& c, std::vector<T*>& out)
{
    if (auto* t = dynamic_cast<T*> (&c))
        out.push_back (t);
    for (auto* child : c.getChildren())
        collect (*child, out);
}

// A null root gives an empty list, so a menu that failed to open shows up as a wrong count instead
// of a crash. The pointers are not owned.
template <typename T>
std::vector<T*> all (juce::Component* c)
{
    std::vector<T*> out;
    if (c != nullptr)
        collect (*c, out);
    return out;
}

// Goes through the native peer, so the key takes JUCE's usual route to the focused or modal
// component. False means no peer or a key nobody consumed.
bool press (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

struct ResonatorMenus : public ResonatorPageFixture
{
    void SetUp() override
    {
        // Skipping before the base SetUp leaves host null, and TearDown, which googletest still
        // runs, depends on that.
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        ResonatorPageFixture::SetUp();
        host->addToDesktop (0);
        host->setVisible (true);
        ASSERT_TRUE (takeKeyboardFocus (*host)) << "the X server never gave the window the focus";
    }
    void TearDown() override
    {
        if (host == nullptr)
            return;
        // Menus are dismissed and their callbacks pumped while the strips they refer to still
        // exist; only then is the host taken down.
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
        host->removeFromDesktop();
        HostedPageFixture::TearDown();
    }

    FxSlotStrip::ResOverlay& overlay() { return *strip().resOverlay; }
    // Returns a copy: edits to it reach the processor only through setFxResonatorModel.
    palix::ResonatorModel model() { return proc->getFxResonatorModel (0); }

    void rightClick (juce::Point<float> p)
    {
        // The handlers are called directly, so p is in the overlay's own coordinates and no hit
        // test takes place.
        auto& o = overlay();
        o.mouseDown (makeMouseEvent (o, { p, juce::ModifierKeys::rightButtonModifier }));
        o.mouseUp (makeMouseEvent (o, { p, {} }));
        deliverPendingMessages();
    }
    void click (juce::Point<float> p)
    {
        auto& o = overlay();
        o.mouseDown (makeMouseEvent (o, { p, juce::ModifierKeys::leftButtonModifier }));
        o.mouseUp (makeMouseEvent (o, { p, {} }));
        deliverPendingMessages();
    }
    juce::Point<float> keyCentre (int resonator)
    {
        const int key = overlay().keyOfResonator (resonator);
        // keyRect counts from the first visible key: in a view starting at 36, key 50 is asked for
        // as 14. The height depends on the key's colour, with white keys hit 30 pixels further
        // down than black ones.
        const auto r = overlay().keyRect (key - overlay().getViewStart());
        return { r.getCentreX(), FxSlotStrip::ResOverlay::isBlackKey (key) ? 140.0f : 170.0f };
    }
    juce::Point<float> spot (int id)
    {
        for (const auto& h : overlay().hotSpots())
            if (h.id == id)
                return h.area.getCentre();
        // An unknown id fails the test without stopping it; the click that follows then lands on
        // the origin.
        ADD_FAILURE() << id;
        return {};
    }
    void shoot (const char* state)
    {
        auto* menu = topModal();
        // This assertion only leaves shoot, not the calling test, so tests that go on to use the
        // menu assert it themselves.
        ASSERT_NE (menu, nullptr) << state;
        writeGallery ("resonator-menu", state, *menu, 2.0f, chassis);
    }
    void closeMenus()
    {
        // The closing callbacks arrive as messages, so the pump finishes one menu before the next
        // is opened.
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
    }
};
} // namespace

TEST_F (ResonatorMenus, KeyPopupDragRowsAndTypedGain)
{
    rightClick (keyCentre (1));
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    shoot ("key");
    const auto headers = all<FxSlotStrip::ResMenuHeader> (menu);
    ASSERT_EQ (headers.size(), 1u);
    // Resonator indexes start at 0 and the caption uses Roman numerals, so index 1 reads II,
    // followed by a middle dot and the key's note name.
    EXPECT_EQ (headers[0]->caption, juce::String::fromUTF8 ("II \xc2\xb7 ") + midiNoteNameFlat (overlay().keyOfResonator (1)));
    auto rows = all<FxSlotStrip::ResDragRow> (menu);
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0]->label, "GAIN");
    EXPECT_EQ (rows[1]->label, "FINE");

    // GAIN up 3 + 6 pixels: three half-decibel steps, live; the release makes the step.
    auto& gain = *rows[0];
    const juce::Point<float> down { 60.0f, 11.0f };
    gain.mouseDown (makeMouseEvent (gain, { down, juce::ModifierKeys::leftButtonModifier }));
    // Upward travel is a falling y, 11 to 8 to 2. Both moves carry the original press point.
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 8.0f }, juce::ModifierKeys::leftButtonModifier, down, true }));
    gain.mouseDrag (makeMouseEvent (gain, { { 60.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier, down, true }));
    // The stored gain counts half decibels: 9 pixels at 3 a step give 3, which the undo text below
    // shows as +1.5dB.
    EXPECT_EQ (model().notes[1].gain, 3);
    shoot ("key-gain-dragging");
    gain.mouseUp (makeMouseEvent (gain, { { 60.0f, 2.0f }, {}, down, true }));
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "RESONATOR: II GAIN +1.5dB");
    EXPECT_EQ (topModal(), menu);                                  // the menu stays open

    // A double-click closes the menu and opens the typed GAIN on the key.
    gain.mouseDoubleClick (makeMouseEvent (gain, { down, {}, down, false, 2 }));
    // The menu closes during this pump, so gain, rows and menu must not be used after it.
    deliverPendingMessages();
    EXPECT_EQ (topModal(), nullptr);
    auto* box = valuegest::currentBox (strip());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "+1.5DB");
    writeGallery ("resonator-menu", "typed-gain", strip(), 2.0f, chassis);
    // A number without a unit is taken as decibels, so "+3" ends as +3.0dB.
    box->setText ("+3", false);
    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    deliverPendingMessages();
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "RESONATOR: II GAIN +3.0dB");
    EXPECT_EQ (valuegest::currentBox (strip()), nullptr);
}

TEST_F (ResonatorMenus, NextOnThisKeyReopensForTheNextResonator)
{
    auto m = model();
    m.applyShape (11); // UNISON SPREAD: five on one key
    proc->setFxResonatorModel (0, m, false);
    // The model was changed directly on the processor, so the overlay is refreshed before
    // keyCentre asks it for positions.
    strip().refreshResonatorOverlay();
    rightClick (keyCentre (0));
    shoot ("key-shared");
    closeMenus();
    // Calls the menu's result handler with the item's id instead of clicking the row. The first
    // popup is already closed, so the single header found below can only come from the reopened
    // one.
    strip().handleResonatorKeyMenu (0, 185);
    deliverPendingMessages();
    const auto headers = all<FxSlotStrip::ResMenuHeader> (topModal());
    ASSERT_EQ (headers.size(), 1u);
    EXPECT_TRUE (headers[0]->caption.startsWith (juce::String::fromUTF8 ("II \xc2\xb7 ")));
}

TEST_F (ResonatorMenus, ShapeMenuColumnsAndFilterMenuByKeys)
{
    auto& o = overlay();
    click (spot (7));
    ASSERT_NE (topModal(), nullptr);
    EXPECT_TRUE (o.shapeMenuOpen());
    auto rows = all<FxSlotStrip::ResMenuRow> (topModal());
    ASSERT_EQ (rows.size(), 18u);
    // Rows 0 to 10 fill the left column; row 11 starts the right one, level with row 0.
    EXPECT_EQ (rows[0]->getScreenX(), rows[10]->getScreenX());
    EXPECT_GT (rows[11]->getScreenX(), rows[10]->getScreenX() + 150);  // STACKS OVER I beside
    EXPECT_EQ (rows[11]->getScreenY(), rows[0]->getScreenY());
    shoot ("shape-chords");
    // The first down enters the menu at its first entry, so two downs and Return choose the
    // second, MINOR.
    press (*topModal(), juce::KeyPress (juce::KeyPress::downKey));
    press (*topModal(), juce::KeyPress (juce::KeyPress::downKey));
    shoot ("shape-chords-highlighted");
    press (*topModal(), juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();
    EXPECT_EQ (topModal(), nullptr);
    EXPECT_FALSE (o.shapeMenuOpen());
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "RESONATOR: SHAPE MINOR");

    strip().handleResonatorTuningsMenu (12);                         // LEARN FROM KEYS armed
    auto m = model();
    // With this source the menu offers seven rows, few enough for a single column.
    m.source = 2;
    m.applyShape (2);
    proc->setFxResonatorModel (0, m, false);
    strip().refreshResonatorOverlay();
    click (spot (7));
    // The earlier row pointers belonged to the closed menu, so they are collected anew.
    rows = all<FxSlotStrip::ResMenuRow> (topModal());
    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (rows[0]->getScreenX(), rows[6]->getScreenX());
    shoot ("shape-degrees-learning");
    closeMenus();

    click (spot (14));
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    shoot ("filter");
    // Three downs reach the third entry, whose type, counted from 0, is 2.
    for (int i = 0; i < 3; ++i)
        press (*menu, juce::KeyPress (juce::KeyPress::downKey));
    press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
    deliverPendingMessages();
    EXPECT_EQ (topModal(), nullptr);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "RESONATOR: FILTER HP");
    EXPECT_EQ (model().filterType, 2);
}

TEST_F (ResonatorMenus, VisualAndHandleMenus)
{
    rightClick ({ 200.0f, 60.0f });                                   // above the piano: the visual's menu
    // The presence check inside shoot is the only assertion made on these menus; their contents
    // are left to the pictures.
    shoot ("visual-tuned");
    closeMenus();

    rightClick (overlay().freqHandleRect().getCentre());
    shoot ("handle-freq");
    closeMenus();
    rightClick (overlay().rootChipRect().getCentre());
    shoot ("handle-note");
    closeMenus();

    // Set before the click, because the menu is built for the state found when it opens.
    setRaw (*proc, "fx.0.p9", 1.0f);
    rightClick ({ 300.0f, 60.0f });
    shoot ("visual-free");
    closeMenus();
}

TEST_F (ResonatorMenus, PopupsGoWithTheirStrip)
{
    rightClick (keyCentre (0));
    ASSERT_NE (topModal(), nullptr);
    // The value box is opened while the key popup is still up, so both are alive when the page is
    // destroyed.
    strip().showResNoteEditor (2, FxSlotStrip::ResNoteField::fine);
    ASSERT_NE (valuegest::currentBox (strip()), nullptr);
    host->removeChildComponent (page.get());
    page.reset();                                                     // the strips go
    deliverPendingMessages();
    EXPECT_EQ (topModal(), nullptr);
    // The lookup starts from host, since strip() and overlay() have nothing to refer to once the
    // page is gone.
    EXPECT_EQ (valuegest::currentBox (*host), nullptr);
}
