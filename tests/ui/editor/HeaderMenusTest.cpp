// The header menu of the preset box and the randomise menu of the dice: their items, ticks
// and what each choice does (the menus are shown through the bar's presenter).
#include "HeaderFixture.h"

#include "processor/Randomiser.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using varn::test::HeaderFixture;

// The tests read a menu as a flat list of copied rows, so they can check it by position or by id
// without a window on screen. The fixture keeps the last menu the bar presented along with its
// reply function, and choose() calls that reply as a click on a row would.
struct Entry
{
    int id;
    juce::String text;
    bool enabled, ticked;
};
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> out;
    // The true makes the iterator go into submenus too. Rows with id 0, such as separators and
    // headings, are skipped, so an index into the result counts only rows that can be chosen.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0)
            out.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    return out;
}
std::optional<Entry> entry (const juce::PopupMenu& menu, int id)
{
    for (const auto& e : entriesOf (menu))
        if (e.id == id)
            return e;
    return std::nullopt;
}

class HeaderMenus : public HeaderFixture
{
protected:
    void SetUp() override
    {
        // The base creates the processor that makeBar() hands to the bar, so it has to run first.
        HeaderFixture::SetUp();
        // A menu that opens again calls this a second time, so shown counts openings and shownMenu
        // holds the newest state.
        makeBar().menuPresenter = [this] (juce::PopupMenu menu, std::function<void (int)> reply)
        {
            ++shown;
            shownMenu = std::move (menu);
            this->answer = std::move (reply);
        };
    }
    // The answer is copied first: a reopening menu replaces it while it runs.
    void choose (int id)
    {
        auto a = answer;
        a (id);
    }
    int shown = 0;
    juce::PopupMenu shownMenu;
    std::function<void (int)> answer;
};

TEST_F (HeaderMenus, HeaderMenuOffersPanicSizesAndTheFolder)
{
    // Without a scale getter the bar counts as scale 1, the entry for 90 %.
    auto items = entriesOf (bar->makeSettingsMenu());
    ASSERT_EQ (items.size(), 9u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "PANIC (ALL NOTES OFF, FX TAILS CLEARED)");
    EXPECT_EQ (items[1].text, "75 %");
    // A size row's id is 100 plus its percentage: 275 is 175 %.
    EXPECT_EQ (items[7].id, 275);
    EXPECT_EQ (items[8].text, "SHOW PRESETS FOLDER");
    // No onWindowScale is set yet, so the size row is disabled; below, with both callbacks in
    // place, the size rows are enabled.
    EXPECT_FALSE (items[1].enabled);
    EXPECT_TRUE (items[2].ticked);

    float asked = 0.0f;
    bar->onWindowScale = [&asked] (float s) { asked = s; };
    // The percentages are relative to 1.1, so this scale ticks id 200 (100 %), and 225 gives 1.25
    // x 1.1 = 1.375.
    bar->getWindowScale = [] { return 1.1f; };
    for (const auto& e : entriesOf (bar->makeSettingsMenu()))
        if (e.id > 100)
        {
            EXPECT_TRUE (e.enabled);
            EXPECT_EQ (e.ticked, e.id == 200) << e.id;
        }
    // A right-click on the preset box opens it; 125 % asks the editor for 1.375.
    bar->getPatchBox().onContextMenu();
    ASSERT_EQ (shown, 1);
    choose (225);
    EXPECT_FLOAT_EQ (asked, 1.375f);
    bar->performSettingsMenuItem (275);
    EXPECT_FLOAT_EQ (asked, 1.925f);
}

TEST_F (HeaderMenus, PanicStopsTheSoundButKeepsItsSettings)
{
    auto& p = *proc;
    p.setPlayConfigDetails (0, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
    float loud = 0.0f;
    // The note goes in with the first block only, and the loudest of the 20 blocks (about 107 ms)
    // counts, so a slow attack still passes.
    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        loud = std::max (loud, buffer.getMagnitude (0, 256));
    }
    ASSERT_GT (loud, 1.0e-3f);
    const auto state = p.parameters.copyState().toXmlString();
    const auto steps = p.undoManager.getUndoDescriptions().size();
    // No note-off has been sent, so the silence measured below comes from the panic and not from a
    // released key.
    bar->performSettingsMenuItem (1);
    float after = 1.0f;
    // Each pass overwrites the value, so only the third block has to be quiet; the first two leave
    // about 11 ms for a fade.
    for (int b = 0; b < 3; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        after = buffer.getMagnitude (0, 256);
    }
    EXPECT_LT (after, 1.0e-5f);
    EXPECT_EQ (p.parameters.copyState().toXmlString(), state);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), steps);
    p.releaseResources();
}

TEST_F (HeaderMenus, RandomiseMenuSwitchesAndOpensAgain)
{
    auto& p = *proc;
    bar->getRandomChip().onRightClick();
    ASSERT_EQ (shown, 1);
    const auto top = entry (shownMenu, 320);
    ASSERT_TRUE (top.has_value());
    EXPECT_EQ (top->text, "SOUND");
    EXPECT_TRUE (top->ticked);
    EXPECT_EQ (entry (shownMenu, 370)->text, "100 % (FULL)");
    EXPECT_TRUE (entry (shownMenu, 370)->ticked);
    EXPECT_EQ (entry (shownMenu, 360)->text, "0 % (NO CHANGE)");

    // The group line switches all seven off, then all on, and the menu comes back each time.
    choose (320);
    // The second opening has replaced shownMenu, so the rows read below show the state after the
    // choice.
    EXPECT_EQ (shown, 2);
    for (int c : varn::randomiseGroupMembers[0])
        EXPECT_FALSE (p.isRandomiseCategoryOn (c)) << c;
    EXPECT_FALSE (entry (shownMenu, 303)->enabled);
    EXPECT_FALSE (entry (shownMenu, 305)->enabled);
    choose (320);
    for (int c : varn::randomiseGroupMembers[0])
        EXPECT_TRUE (p.isRandomiseCategoryOn (c)) << c;
    EXPECT_TRUE (entry (shownMenu, 303)->enabled);
    EXPECT_EQ (entry (shownMenu, 303)->text, juce::String::fromUTF8 ("    \xc2\xb7 RANDOM SPECTRA (NOT PRESETS)"));

    // RANDOM SPECTRA flips between RANDOM and PRESET, never OFF.
    const auto harm = [&p] { return p.parameters.getRawParameterValue ("rand.harm")->load(); };
    const float first = harm();
    choose (303);
    EXPECT_NE (harm(), first);
    choose (303);
    EXPECT_FLOAT_EQ (harm(), first > 1.5f ? 2.0f : 1.0f);
    EXPECT_GE (harm(), 1.0f);

    // The effect count is the id less 340, and the amount is ten times the id less 360, so 365
    // means 50 %.
    choose (343);
    EXPECT_EQ (p.getRandomFxCount(), 3);
    EXPECT_TRUE (entry (shownMenu, 343)->ticked);
    choose (365);
    EXPECT_EQ (p.getRandomAmount(), 50);
    // 55 lies between two of the ten-percent rows, so none of the eleven may be ticked.
    p.setRandomAmount (55);
    for (int k = 0; k <= 10; ++k)
        EXPECT_FALSE (bar->makeRandomiseMenu().containsAnyActiveItems() && entry (bar->makeRandomiseMenu(), 360 + k)->ticked);
    // Ids from 200 carry the category number here: 206 flips category 6.
    const bool osctype = p.isRandomiseCategoryOn (6);
    choose (206);
    EXPECT_NE (p.isRandomiseCategoryOn (6), osctype);

    // RANDOMISE NOW is one step and closes the menu.
    const int before = shown;
    choose (302);
    EXPECT_EQ (shown, before);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "RANDOMISE");
}
} // namespace
