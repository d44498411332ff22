#include "EzViewFixture.h"

#include "ui/osc/OscClipboard.h"

#include "ui/base/Fonts.h"
#include "ui/base/TextPaint.h"

using varn::FmMatrixEz;
using varn::test::EzView;
using Rect = juce::Rectangle<int>;

namespace
{
enum { A, B, C, D };
const juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

// The ids and states of a menu's items, submenus flattened.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked;
};
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID != 0)
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }
    return items;
}
const MenuItem* findItem (const std::vector<MenuItem>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}
} // namespace

TEST_F (EzView, LaysOutCardsStripAndGlyphs)
{
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (card (k).getBounds(), Rect (5 + 100 * k, 4, 90, 186));
        EXPECT_EQ (card (k).getFader().getBounds(), Rect (58, 0, 32, 186));
        EXPECT_EQ (card (k).getFeedbackKnob().getBounds(), Rect (4, 134, 46, 50));
        EXPECT_EQ (card (k).getFeedbackKnob().captionOffset, -1.0f); // "FB" sits a pixel up
    }
    auto& strip = ez().getStrip();
    EXPECT_EQ (strip.getBounds(), Rect (5, 214, 390, 44));

    const int xs[] = { 5, 26, 57, 88, 119, 150, 181, 222, 253, 294, 335 };
    const int ws[] = { 20, 30, 30, 30, 30, 30, 40, 30, 40, 40, 50 };
    for (int n = 1; n <= 11; ++n)
    {
        EXPECT_EQ (strip.glyphBounds (n), juce::Rectangle<float> ((float) xs[n - 1], 0, (float) ws[n - 1], 44)) << n;
        EXPECT_EQ (strip.glyphRepaintArea (n), Rect (xs[n - 1] - 3, -3, ws[n - 1] + 6, 50));
    }
    // The hit areas meet in the middle of the gaps; outside 4.5 .. 385.5 there is no glyph.
    EXPECT_EQ (strip.algorithmAt ({ 4.0f, 10.0f }), 0);
    EXPECT_EQ (strip.algorithmAt ({ 4.5f, 10.0f }), 1);
    EXPECT_EQ (strip.algorithmAt ({ 25.4f, 10.0f }), 1);
    EXPECT_EQ (strip.algorithmAt ({ 25.5f, 10.0f }), 2);
    EXPECT_EQ (strip.algorithmAt ({ 385.4f, 10.0f }), 11);
    EXPECT_EQ (strip.algorithmAt ({ 386.0f, 10.0f }), 0);
    EXPECT_TRUE (strip.glyphRepaintArea (0).isEmpty());

    // The fader's track runs from value 1 at card y 10 to value 0 at card y 178.
    auto& fader = card (A).getFader();
    const auto layout = fader.getLookAndFeel().getSliderLayout (fader);
    EXPECT_EQ (layout.sliderBounds, Rect (12, 10, 6, 168));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());

    EXPECT_EQ (FmMatrixEz::roleChipWidth(),
               (int) std::ceil (varn::cachedTextWidth (varn::cachedFont (1, 8.0f, true, 0.12f), "CARRIER")));
}

TEST_F (EzView, CardsShowRolesNumbersAndRoutes)
{
    // Algorithm 1 with A silent: outlined CARRIER reading 0 and → OUT, fader not lit.
    route ({ { "out.A", 0.0f }, { "mod.B.A", 0.4f }, { "mod.C.B", 0.3f }, { "mod.D.C", 0.2f } }, 1, 1);
    EXPECT_EQ (ez().getDisplayedAlgorithm(), 1);
    const auto& a = ez().getCardState (A);
    EXPECT_EQ (a.role, varn::ez::cardCarrier);
    EXPECT_EQ (a.livePercent, 0);
    EXPECT_EQ (ez().routeLineText (A), u8 ("\xe2\x86\x92 OUT"));
    EXPECT_FALSE ((bool) card (A).getFader().getProperties()["lit"]);
    EXPECT_EQ (ez().getCardState (B).role, varn::ez::cardMod);
    EXPECT_EQ (ez().routeLineText (B), u8 ("\xe2\x86\x92 A"));
    EXPECT_EQ (ez().getCardState (B).livePercent, 40);
    EXPECT_NEAR (card (B).getFader().getValue(), 0.4, 1e-6);
    varn::test::writeGallery ("fm-ez", "alg1-silent-carrier", section, 2.0f);

    // CUSTOM: A heard and modulating B and D reads MIX → OUT+BD; C does nothing: NO SEND.
    route ({ { "out.A", 0.5f }, { "mod.A.B", 0.3f }, { "mod.A.D", 0.6f }, { "out.B", 0.7f }, { "mod.D.B", 0.25f } });
    EXPECT_EQ (ez().getDisplayedAlgorithm(), 0);
    EXPECT_EQ (ez().getCardState (A).role, varn::ez::cardMix);
    EXPECT_EQ (ez().routeLineText (A), u8 ("\xe2\x86\x92 OUT+BD"));
    EXPECT_EQ (ez().getCardState (A).livePercent, 60);
    const auto& c = ez().getCardState (C);
    EXPECT_EQ (c.role, varn::ez::cardNoSend);
    EXPECT_TRUE (c.inactive);
    EXPECT_EQ (c.livePercent, -1);
    EXPECT_EQ (ez().routeLineText (C), u8 ("\xe2\x80\x94"));
    EXPECT_FALSE (card (C).getFader().isEnabled());
    EXPECT_NEAR (card (C).getFader().getAlpha(), 0.4f, 0.01f);
    card (C).openLevelEntry();
    EXPECT_EQ (card (C).getLevelEntry(), nullptr);
    EXPECT_EQ (ez().getChipModes(), 2 << 4);
    varn::test::writeGallery ("fm-ez", "custom-mix-nosend", section, 2.0f);

    // Switched off: OFF, the card at 45 %, the fader still enabled.
    set ("op.B.on", 0.0f);
    settle();
    EXPECT_FALSE (ez().getCardState (B).on);
    EXPECT_TRUE (card (B).getFader().isEnabled());
    EXPECT_NEAR (card (B).getFader().getAlpha(), 0.45f, 0.01f);
    EXPECT_NEAR (card (B).getFeedbackKnob().getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ (ez().getStrip().offMask, 2);
    EXPECT_EQ ((ez().getChipModes() >> 2) & 3, 1);
    varn::test::writeGallery ("fm-ez", "custom-osc-b-off", section, 2.0f);
}

TEST_F (EzView, LabelFollowsTheAlgorithmHoverAndCustom)
{
    route ({ { "out.A", 0.8f }, { "mod.D.B", 0.5f }, { "mod.D.C", 0.5f } }, 4, 4);
    EXPECT_EQ (ez().labelText(), u8 ("ALG 04 \xc2\xb7 D\xe2\x86\x92" "B \xc2\xb7 D\xe2\x86\x92" "C \xc2\xb7 B\xe2\x86\x92" "A \xc2\xb7 C\xe2\x86\x92" "A"));

    // A row of the selected source on a silent amount (A modulating D) marks +MOD.
    store().selectedSource = 2;
    store().addRow (2, "mod.A.D");
    storeChanged();
    EXPECT_TRUE (ez().hasExtraModulation());
    EXPECT_TRUE (ez().labelText().endsWith (" +MOD"));

    ez().getStrip().setHover (9);
    juce::Colour colour;
    EXPECT_EQ (ez().labelText (&colour), u8 ("ALG 09 \xc2\xb7 D\xe2\x86\x92" "A \xc2\xb7 D\xe2\x86\x92" "B \xc2\xb7 D\xe2\x86\x92" "C"));
    EXPECT_EQ (colour, varn::ink);
    varn::test::writeGallery ("fm-ez", "alg4-hover9", section, 2.0f);
    ez().getStrip().setHover (0);
    EXPECT_TRUE (ez().labelText().startsWith ("ALG 04"));

    route ({ { "out.A", 0.8f }, { "mod.D.B", 0.5f }, { "mod.D.C", 0.52f } });
    bool dot = false;
    EXPECT_EQ (ez().labelText (&colour, &dot), u8 ("CUSTOM \xc2\xb7 PICK TO RESET"));
    EXPECT_TRUE (dot);
    EXPECT_EQ (ez().getStrip().displayed, 0);
    // Every glyph's tip carries the note while the routing is custom; the section forwards
    // the view's own regions.
    EXPECT_TRUE (ez().getStrip().tooltipAt ({ 125, 20 }).endsWith (" \xc2\xb7 replaces custom routing, keeps levels"));
    EXPECT_TRUE (section.tooltipAt ({ 200, 200 }).startsWith ("CUSTOM"));
    varn::test::writeGallery ("fm-ez", "custom-label", section, 2.0f);
}

TEST_F (EzView, StripClicksSelectAnAlgorithmAsOneStep)
{
    route ({ { "out.A", 0.8f } });
    auto& strip = ez().getStrip();
    const auto centre = [&] (int n) { return strip.glyphBounds (n).getCentre(); };

    // Leaving the glyph before the release, a right press and a press beside the glyphs select nothing.
    press (strip, centre (3));
    EXPECT_EQ (strip.pressed, 3);
    release (strip, centre (5), centre (3));
    EXPECT_EQ (strip.pressed, 0);
    press (strip, centre (6), juce::ModifierKeys::rightButtonModifier);
    release (strip, centre (6), centre (6));
    press (strip, { 386.0f, 10.0f });
    release (strip, { 386.0f, 10.0f }, { 386.0f, 10.0f });
    EXPECT_FALSE (p.undoManager.canUndo());

    press (strip, centre (4));
    release (strip, centre (4), centre (4));
    EXPECT_EQ (undoName(), "EZ: ALG 4");
    EXPECT_EQ (p.ezCurrentAlgorithm.load(), 4);
    EXPECT_EQ (ez().getDisplayedAlgorithm(), 4);
    EXPECT_EQ (ez().getCardState (D).role, varn::ez::cardMod);
    varn::test::writeGallery ("fm-ez", "alg4-picked", section, 2.0f);
    p.undoManager.undo();
    settle();
    EXPECT_EQ (ez().getDisplayedAlgorithm(), 11);
}

TEST_F (EzView, FaderDragsTypedLevelsAndResetsAreOneStepEach)
{
    route ({ { "out.A", 0.8f }, { "mod.D.B", 0.5f }, { "mod.D.C", 0.5f } }, 4, 4);
    auto& fader = card (D).getFader();
    const auto at = juce::Point<float> (15.0f, 94.0f);
    press (fader, at);
    // The drag: 168 px cover the whole range, the thumb does not jump to the pointer.
    for (float dy : { -10.0f, -20.0f, -33.6f })
        fader.mouseDrag (varn::test::makeMouseEvent (fader, { at.translated (0, dy), juce::ModifierKeys::leftButtonModifier, at, true }));
    fader.mouseUp (varn::test::makeMouseEvent (fader, { at.translated (0, -33.6f), {}, at, true }));
    ez().handleUpdateNowIfNeeded();
    EXPECT_NEAR (value ("mod.D.B"), 0.7f, 1e-3);
    EXPECT_NEAR (value ("mod.D.C"), 0.7f, 1e-3);
    EXPECT_NEAR (value ("out.A"), 0.8f, 1e-6);
    ASSERT_TRUE (p.undoManager.canUndo());

    // Typed: "150" is 1; "abc" and the shown text change nothing.
    EXPECT_TRUE (ez().applyTypedLevel (D, "150"));
    EXPECT_EQ (undoName(), "EZ: LEVEL D");
    EXPECT_FLOAT_EQ (value ("mod.D.B"), 1.0f);
    const int steps = p.undoManager.getNumActionsInCurrentTransaction();
    card (D).openLevelEntry();
    ASSERT_NE (card (D).getLevelEntry(), nullptr);
    EXPECT_EQ (card (D).getLevelEntry()->getText(), "100");
    EXPECT_EQ (card (D).getLevelEntry()->getBounds(), Rect (4, 22, FmMatrixEz::roleChipWidth() + 4, 22));
    card (D).commitLevelEntry ("100");
    EXPECT_EQ (card (D).getLevelEntry(), nullptr);
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), steps);
    card (D).openLevelEntry();
    card (D).getLevelEntry()->setText ("abc", juce::dontSendNotification);
    card (D).commitLevelEntry ("100");
    EXPECT_EQ (card (D).getLevelEntry(), nullptr);
    EXPECT_FLOAT_EQ (value ("mod.D.B"), 1.0f);
    card (D).openLevelEntry();
    card (D).getLevelEntry()->setText ("50%", juce::dontSendNotification);
    card (D).commitLevelEntry ("100");
    EXPECT_FLOAT_EQ (value ("mod.D.C"), 0.5f);

    // Alt-click resets: a MOD operator to 0, a carrier to 0.8.
    p.undoManager.clearUndoHistory();
    fader.onAltClick();
    EXPECT_FLOAT_EQ (value ("mod.D.B"), 0.0f);
    EXPECT_EQ (undoName(), "EZ: LEVEL D");
    set ("out.A", 0.3f);
    settle();
    card (A).getFader().onAltClick();
    EXPECT_FLOAT_EQ (value ("out.A"), 0.8f);

    // While another operator's drag is open, a reset does nothing.
    ASSERT_TRUE (ez().getController().beginLevelGesture (A));
    fader.onAltClick();
    ez().performLevelMenuItem (D, 3, {});
    ez().getController().endLevelGesture();
    EXPECT_FLOAT_EQ (value ("mod.D.B"), 0.0f);
}

TEST_F (EzView, BadgeFlipsTheOperatorAndPressesSelect)
{
    auto& c = card (C);
    press (c, { 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (value ("op.C.on"), 0.0f);
    press (c, { 10.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FLOAT_EQ (value ("op.C.on"), 0.0f);
    ASSERT_TRUE (shownMenu.has_value()); // the card menu
    press (c, { 30.0f, 100.0f });
    EXPECT_FLOAT_EQ (value ("op.C.on"), 0.0f);
    EXPECT_EQ (section.getSelectedOp(), C);

    EXPECT_TRUE (c.tooltipAt ({ 8, 8 }).startsWith ("OSC C ON"));
    set ("op.C.src", 7.0f);
    EXPECT_EQ (c.getSourceType(), 7);
    EXPECT_TRUE (c.tooltipAt ({ 8, 78 }).startsWith ("OSC C WAVETABLE"));
}

TEST_F (EzView, DroppedSourcesModulateWhatTheCardDrives)
{
    route ({ { "out.A", 0.8f }, { "out.B", 0.6f }, { "mod.C.A", 0.4f }, { "mod.C.B", 0.4f }, { "mod.D.C", 0.3f } }, 5, 5);
    ASSERT_EQ (ez().getDisplayedAlgorithm(), 5);
    auto drop = [&] (const juce::String& text, juce::Point<int> at)
    {
        juce::DragAndDropTarget::SourceDetails details (text, nullptr, at);
        EXPECT_TRUE (ez().isInterestedInDragSource (details));
        ez().itemDragMove (details);
        ez().itemDropped (details);
    };
    drop ("mod:3", { 240, 100 }); // card C
    ASSERT_EQ (store().size(), 2);
    EXPECT_EQ (store().getRows()[0].target, "mod.C.A");
    EXPECT_EQ (store().getRows()[1].target, "mod.C.B");
    EXPECT_EQ (selections.back(), C);
    drop ("mod:3", { 40, 100 }); // card A
    EXPECT_EQ (store().getRows()[2].target, "out.A");
    // Out of the 32 sources: nothing is added.
    drop ("mod:40", { 340, 100 });
    EXPECT_EQ (store().size(), 3);
    EXPECT_EQ (ez().getDropCard(), -1);

    // An inactive card shows no frame; a drop there selects it and adds nothing.
    route ({ { "out.A", 0.8f }, { "mod.B.A", 0.5f }, { "mod.B.C", 0.2f } });
    ASSERT_TRUE (ez().getCardState (D).inactive);
    juce::DragAndDropTarget::SourceDetails over ("mod:1", nullptr, { 340, 100 });
    ez().itemDragMove (over);
    EXPECT_EQ (ez().getDropCard(), -1);
    ez().itemDropped (over);
    EXPECT_EQ (selections.back(), D);
    EXPECT_EQ (store().size(), 3);

    juce::DragAndDropTarget::SourceDetails onB ("mod:1", nullptr, { 140, 100 });
    ez().itemDragMove (onB);
    EXPECT_EQ (ez().getDropCard(), B);
    varn::test::writeGallery ("fm-ez", "drop-over-b", section, 2.0f);
    ez().itemDragExit (onB);
    EXPECT_EQ (ez().getDropCard(), -1);
}

TEST_F (EzView, RemoveMenusFindTheirRowsAfterTheListChanged)
{
    route ({ { "out.A", 0.8f }, { "mod.B.A", 0.5f } }, 7, 7);
    store().addRow (0, "out.A");
    store().addRow (5, "mod.B.A");
    store().addRow (2, "out.A");

    FmMatrixEz::MenuKeys keys;
    auto items = itemsOf (ez().buildRemoveMenu (A, keys));
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, u8 ("REMOVE MOD 1 \xe2\x86\x92 OUT.A"));
    EXPECT_EQ (items[2].id, 10000);

    // The list changes while the menu is open: the answer still names MOD 3 on out.A.
    ez().showRemoveMenu (A);
    ASSERT_TRUE (menuAnswer != nullptr);
    store().removeRow (0);
    menuAnswer (3);
    ASSERT_EQ (store().size(), 1);
    EXPECT_EQ (store().getRows()[0].target, "mod.B.A");
    // A row that is gone is left alone.
    ez().performRemoveMenuItem (A, 1, keys);
    EXPECT_EQ (store().size(), 1);

    // The card menu: its rows by store index + 1, REMOVE ALL from two rows on.
    store().addRow (7, "mod.B.A");
    FmMatrixEz::MenuKeys cardKeys;
    juce::PopupMenu cardMenu;
    ez().buildCardMenu (cardMenu, B, cardKeys);
    items = itemsOf (cardMenu);
    ASSERT_NE (findItem (items, 1), nullptr);
    EXPECT_EQ (findItem (items, 2)->text, u8 ("REMOVE ENV1 C \xe2\x86\x92 MOD.B.A"));
    ASSERT_NE (findItem (items, 10000), nullptr);
    store().removeRow (0);
    ez().performCardMenuItem (B, 2, cardKeys);
    EXPECT_EQ (store().size(), 0);

    // The card's operator items: copy B, paste onto D as one step.
    cardMenu = {};
    ez().buildCardMenu (cardMenu, B, cardKeys);
    items = itemsOf (cardMenu);
    ASSERT_NE (findItem (items, 30001), nullptr);
    EXPECT_FALSE (findItem (items, 30002)->enabled);
    EXPECT_EQ (findItem (items, 30011), nullptr);
    p.parameters.getParameter ("op.B.coarse")->setValueNotifyingHost (0.9f);
    ez().performCardMenuItem (B, 30001, cardKeys);
    ez().performCardMenuItem (D, 30002, cardKeys);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Paste OSC D");
    EXPECT_FLOAT_EQ (p.parameters.getParameter ("op.D.coarse")->getValue(), p.parameters.getParameter ("op.B.coarse")->getValue());
    EXPECT_EQ (store().size(), 0);
    varn::OscClipboard::instance() = {};

    // A right press on a fader opens its level menu without moving the value.
    const auto before = card (B).getFader().getValue();
    press (card (B).getFader(), { 15.0f, 40.0f }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (shownMenu.has_value());
    EXPECT_NE (findItem (itemsOf (*shownMenu), 3), nullptr);
    EXPECT_EQ (card (B).getFader().getValue(), before);
}

TEST_F (EzView, LevelMenuOffersQuickAssignAddAndRemove)
{
    // Without a store: the shared items only.
    {
        varn::FmMatrixEz lone (p);
        lone.setActive (true);
        lone.refresh (true);
        FmMatrixEz::MenuKeys keys;
        const auto items = itemsOf (lone.buildLevelMenu (A, keys));
        ASSERT_EQ (items.size(), 3u);
        EXPECT_EQ (items[0].id, 1);
        EXPECT_EQ (items[1].id, 3);
        EXPECT_EQ (items[2].id, 4);
    }

    // B both heard and sending: a source already on out.B stays offered and adds the rest.
    route ({ { "out.A", 0.6f }, { "out.B", 0.4f }, { "mod.B.A", 0.5f } });
    ASSERT_EQ (ez().levelKind (B), 3);
    EXPECT_EQ (ez().levelLabel (B), "OSC B LEVEL + FM AMOUNT");
    store().addRow (9, "out.B");
    FmMatrixEz::MenuKeys keys;
    auto items = itemsOf (ez().buildLevelMenu (B, keys));
    EXPECT_NE (findItem (items, 400), nullptr);
    EXPECT_EQ (findItem (items, 410 + 25), nullptr); // KEY is never offered
    ASSERT_NE (findItem (items, 410 + 9), nullptr);
    EXPECT_TRUE (findItem (items, 410 + 9)->enabled);
    EXPECT_FALSE (findItem (items, 410 + 9)->ticked);
    EXPECT_EQ (findItem (items, 450)->text, u8 ("REMOVE VEL \xe2\x86\x92 OUT.B"));
    ez().performLevelMenuItem (B, 410 + 9, keys);
    ASSERT_EQ (store().size(), 2);
    EXPECT_EQ (store().getRows()[1].target, "mod.B.A");
    EXPECT_EQ (ez().modulatedByText (B), "MODULATED BY VEL");
    EXPECT_TRUE (card (B).getFader().getTooltip().endsWith (u8 ("reset to default \xc2\xb7 MODULATED BY VEL")));

    // 60 rows on one operator: 48 REMOVE items and REMOVE ALL; the card menu lists all.
    for (int s = 0; s < 32 && store().size() < 60; ++s)
        for (const auto* id : { "mod.B.C", "mod.B.D" })
            if (store().size() < 60)
                store().addRow (s, id);
    ASSERT_EQ (store().size(), 60);
    keys.clear();
    items = itemsOf (ez().buildLevelMenu (B, keys));
    EXPECT_NE (findItem (items, 450 + 47), nullptr);
    EXPECT_EQ (findItem (items, 450 + 48), nullptr);
    EXPECT_NE (findItem (items, 499), nullptr);
    juce::PopupMenu cardMenu;
    FmMatrixEz::MenuKeys cardKeys;
    ez().buildCardMenu (cardMenu, B, cardKeys);
    EXPECT_EQ (cardKeys.size(), 60u);

    // A full matrix: the disabled MOD MATRIX FULL item in place of the submenu.
    for (int s = 0; s < 32 && store().size() < 256; ++s)
        for (const auto* id : { "out.C", "out.D", "mod.C.A", "mod.C.B", "mod.C.D", "mod.D.A", "mod.D.B", "mod.D.C", "op.A.fb" })
            if (store().size() < 256)
                store().addRow (s, id);
    ASSERT_EQ (store().size(), 256);
    keys.clear();
    items = itemsOf (ez().buildLevelMenu (B, keys));
    ASSERT_NE (findItem (items, 498), nullptr);
    EXPECT_FALSE (findItem (items, 498)->enabled);
    EXPECT_EQ (findItem (items, 410), nullptr);
    EXPECT_NE (findItem (items, 450), nullptr);
    ez().performLevelMenuItem (B, 499, keys);
    EXPECT_EQ (store().size(), 256 - 60);
}

TEST_F (EzView, RailsShowAndDragTheSelectedSourceDepth)
{
    route ({ { "out.A", 0.6f }, { "out.B", 0.4f }, { "mod.B.A", 0.5f } });
    store().addRow (9, "out.B");
    store().addRow (9, "mod.B.A");
    EXPECT_EQ (card (B).getRail(), nullptr);
    store().selectedSource = 9;
    store().sendChangeMessage();
    storeChanged();
    auto* rail = card (B).getRail();
    ASSERT_NE (rail, nullptr);
    EXPECT_EQ (rail->getBounds(), Rect (55, 10, 4, 168));
    EXPECT_EQ (card (A).getRail(), nullptr);
    EXPECT_TRUE (rail->getTooltip().startsWith ("VEL MOD DEPTH"));

    p.undoManager.clearUndoHistory();
    const auto at = juce::Point<float> (2.0f, 84.0f);
    press (*rail, at);
    EXPECT_EQ (rail->getDragRows().size(), 2u);
    EXPECT_TRUE (ez().isRailDragging());
    rail->mouseDrag (varn::test::makeMouseEvent (*rail, { at.translated (0, -150.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    rail->mouseUp (varn::test::makeMouseEvent (*rail, { at.translated (0, -150.0f), {}, at, true }));
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    EXPECT_FLOAT_EQ (store().getRows()[1].depth, 1.0f);
    EXPECT_EQ (undoName(), "Mod depth");
    EXPECT_FALSE (ez().isRailDragging());
    varn::test::writeGallery ("fm-ez", "rail-on-b", section, 2.0f);

    // A drag whose release never arrived (the window lost the mouse) ends at the next press:
    // two drags are two steps, each undone on its own.
    p.undoManager.clearUndoHistory();
    press (*rail, at);
    rail->mouseDrag (varn::test::makeMouseEvent (*rail, { at.translated (0, 20.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    press (*rail, at);
    rail->mouseDrag (varn::test::makeMouseEvent (*rail, { at.translated (0, 50.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    rail->mouseUp (varn::test::makeMouseEvent (*rail, { at.translated (0, 50.0f), {}, at, true }));
    EXPECT_NEAR (store().getRows()[0].depth, 0.3f, 1e-6);
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (store().getRows()[0].depth, 0.8f, 1e-6);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);

    // Hidden before the release arrived (the ADV view shown): the drag ends there as its
    // step, and the late release moves nothing.
    p.undoManager.clearUndoHistory();
    press (*rail, at);
    rail->mouseDrag (varn::test::makeMouseEvent (*rail, { at.translated (0, 20.0f), juce::ModifierKeys::leftButtonModifier, at, true }));
    ASSERT_TRUE (store().isGestureOpen());
    ez().setVisible (false);
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_FALSE (ez().isRailDragging());
    rail->mouseUp (varn::test::makeMouseEvent (*rail, { at.translated (0, 80.0f), {}, at, true }));
    EXPECT_NEAR (store().getRows()[0].depth, 0.8f, 1e-6);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    ez().setVisible (true);
    ASSERT_TRUE (p.undoManager.undo());

    // A bipolar row of depth -0.5 spreads 41 px each way from the middle.
    store().setBipolar (0, true, "x");
    store().setDepth (0, -0.5f);
    const auto image = varn::test::paintComponentToImage (*ez().getCard (B).getRail(), 1.0f);
    int lit = 0;
    for (int y = 0; y < 168; ++y)
        if (image.getPixelAt (2, y) != image.getPixelAt (2, 1))
            ++lit;
    EXPECT_NEAR (lit, 82, 2);
}

TEST_F (EzView, LiveModulationMovesTheNumbersAndLoadsShowOnTheNextTick)
{
    route ({ { "out.A", 0.5f }, { "mod.B.A", 0.3f } }, 7, 7);
    PALIXAudioProcessor::LiveModTable table;
    table.offsets[(size_t) palix::modDestinationOf (juce::String ("out.A"))] = 0.126f;
    table.offsets[(size_t) palix::modDestinationOf (juce::String ("mod.B.A"))] = 0.9f;
    p.liveModOffsets.write (table);
    section.timerCallback();
    EXPECT_EQ (ez().getCardState (A).livePercent, 63);
    EXPECT_EQ (ez().getCardState (B).livePercent, 100); // clamped
    EXPECT_NEAR (card (A).getFader().getValue(), 0.5, 1e-6); // the fader shows the level itself

    // A state load changes the current algorithm: the next tick shows it.
    p.ezCurrentAlgorithm = 4;
    section.timerCallback();
    EXPECT_EQ (ez().getDisplayedAlgorithm(), 7); // re-matched: the routing still is 7
    // While the ADV face shows, nothing refreshes the view.
    section.setEzMode (false);
    set ("out.A", 0.9f);
    ez().handleUpdateNowIfNeeded();
    EXPECT_NEAR (ez().getRouting().out[A], 0.5f, 1e-6);
    section.setEzMode (true);
    EXPECT_NEAR (ez().getRouting().out[A], 0.9f, 1e-6);
}

TEST_F (EzView, AnAnswerAfterTheViewClosedDoesNothing)
{
    std::function<void (int)> answer;
    {
        varn::test::StoreHost other (p);
        auto view = std::make_unique<FmMatrixEz> (p);
        other.addAndMakeVisible (*view);
        view->setActive (true);
        view->refresh (true);
        other.store.addRow (1, "out.A");
        view->menuPresenter = [&answer] (juce::PopupMenu, std::function<void (int)> a) { answer = std::move (a); };
        view->showRemoveMenu (A);
        ASSERT_TRUE (answer != nullptr);
        view.reset();
        answer (1);
        EXPECT_EQ (other.store.size(), 1);
    }
    // A fader at level 0 keeps its thumb at the bottom of the track (card y 178).
    route ({ { "out.A", 0.0f } });
    EXPECT_NEAR (card (A).getFader().getPositionOfValue (0.0), 178.0, 1e-6);
    EXPECT_NEAR (card (A).getFader().getPositionOfValue (1.0), 10.0, 1e-6);
}
