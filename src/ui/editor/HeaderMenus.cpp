/*
 * Builds the header's two popup menus and carries out what is chosen in them. Each menu is made
 * afresh from the processor's current state, and its result comes back as a plain item id, which
 * the matching perform or apply method turns into a call on the processor or the editor. The ids
 * are thus the contract between building and handling, and both sides must change together. The
 * randomise menu reopens after a switch, while the settings menu closes after one choice.
 */
#include "ui/editor/HeaderBar.h"

#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "ui/base/Styling.h"
#include "ui/editor/HeaderLook.h"

namespace varn
{
// The numbers are the processor's category indices, and 0 to 15 each appear once. A row's position
// ties it to its caption and to its group id, so rows and captions must keep the same order.
const std::array<std::vector<int>, 4> randomiseGroupMembers { {
    { 0, 1, 2, 6, 3, 4, 5 },
    { 9, 10 },
    { 7, 8 },
    { 12, 11, 13, 14, 15 },
} };
const std::array<const char*, 4> randomiseGroupCaptions { "SOUND", "FX", "MODS", "PLAY" };

namespace
{
constexpr std::array<int, 7> windowPercents { 75, 90, 100, 110, 125, 150, 175 };

namespace rid
{
// Bases of the randomise menu's id ranges: categories count up from 200, groups take 320 to 323,
// FX counts 340 to 348 and amounts 360 to 370. The ranges must not overlap, and categories have to
// stay below 302. No id may be 0, which JUCE returns for a dismissed menu.
constexpr int category = 200, now = 302, spectra = 303, phases = 304, tuningTypes = 305, group = 320, fxCount = 340,
              amount = 360;
}

// Gives the value in the parameter's own range, not normalised to 0..1; an unknown id reads as 0.
float plainValueOf (PALIXAudioProcessor& processor, const char* id)
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

// Indents an option below its category. The dot is not ASCII, so the literal has to go through
// fromUTF8.
juce::String extraCaption (const char* text)
{
    return juce::String::fromUTF8 ("    \xc2\xb7 ") + text;
}
} // namespace

void HeaderBar::showSettingsMenu()
{
    // The answer arrives after this method has returned, when the bar may already be gone, hence
    // the safe pointer instead of this.
    juce::Component::SafePointer<HeaderBar> safe (this);
    auto answer = [safe] (int result)
    {
        if (safe != nullptr && result > 0)
            safe->performSettingsMenuItem (result);
    };
    if (menuPresenter)
        menuPresenter (makeSettingsMenu(), std::move (answer));
    else
        makeSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&randomChip), std::move (answer));
}

juce::PopupMenu HeaderBar::makeSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lnf.get());
    menu.addItem (1, "PANIC (ALL NOTES OFF, FX TAILS CLEARED)");
    const float current = getWindowScale ? getWindowScale() : 1.0f;
    juce::PopupMenu sizes;
    sizes.setLookAndFeel (lnf.get());
    // A size's id is 100 plus its percentage, so 125 % is 225, clear of the ids 1 and 2. Sizes are
    // greyed out while no onWindowScale is set. The tick allows a difference of 0.0055, since a
    // scale need not match the computed one exactly.
    for (int p : windowPercents)
        sizes.addItem (100 + p, juce::String (p) + " %", onWindowScale != nullptr,
                       std::abs (current - uiScaleForPercent (p)) < 0.0055f);
    menu.addSubMenu ("WINDOW SIZE", sizes);
    menu.addSeparator();
    menu.addItem (2, "SHOW PRESETS FOLDER");
    return menu;
}

void HeaderBar::performSettingsMenuItem (int itemId)
{
    if (itemId == 1)
        processor.reset();
    else if (itemId == 2)
        palix::revealPatchFolder();
    else if (itemId >= 101 && onWindowScale)
        onWindowScale (uiScaleForPercent (itemId - 100));
}

// A group counts as on as soon as one of its categories is; an index outside 0 to 3 is clamped.
bool HeaderBar::isRandomiseGroupOn (int group) const
{
    for (int c : randomiseGroupMembers[(size_t) juce::jlimit (0, 3, group)])
        if (processor.isRandomiseCategoryOn (c))
            return true;
    return false;
}

juce::PopupMenu HeaderBar::makeRandomiseGroupMenu (int group)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lnf.get());
    const auto plain = [this] (const char* id) { return plainValueOf (processor, id); };
    for (int c : randomiseGroupMembers[(size_t) juce::jlimit (0, 3, group)])
    {
        const bool on = processor.isRandomiseCategoryOn (c);
        // Options that belong to a category follow directly below it and are greyed out while it
        // is off.
        menu.addItem (rid::category + c, palix::randomiseCategory (c).title, true, on);
        if (c == 0)
            menu.addItem (rid::tuningTypes, extraCaption ("TUNING TYPES (RATIO / SEMI / HZ)"), on,
                          on && processor.randomTuneTypes.load());
        else if (c == 2)
        {
            menu.addItem (rid::spectra, extraCaption ("RANDOM SPECTRA (NOT PRESETS)"), on, on && plain ("rand.harm") > 1.5f);
            menu.addItem (rid::phases, extraCaption ("BIN PHASES"), on, plain ("rand.phase") > 0.5f);
        }
        else if (c == 9)
        {
            // A count of 0 stands for AUTO, so the id is the base plus the count in either case.
            const int count = processor.getRandomFxCount();
            juce::PopupMenu counts;
            counts.setLookAndFeel (lnf.get());
            counts.addItem (rid::fxCount, "AUTO (0-3)", true, count == 0);
            for (int n = 1; n <= 8; ++n)
                counts.addItem (rid::fxCount + n, juce::String (n) + " FX", true, count == n);
            menu.addSubMenu (extraCaption ("FX COUNT: ") + (count == 0 ? juce::String ("AUTO") : juce::String (count)),
                             counts, on);
        }
    }
    return menu;
}

juce::PopupMenu HeaderBar::makeRandomiseMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lnf.get());
    menu.addSectionHeader ("RANDOMISE");
    // The group's own id makes its caption clickable as well as opening the submenu; a click on it
    // switches the whole group.
    for (int g = 0; g < 4; ++g)
        menu.addSubMenu (randomiseGroupCaptions[(size_t) g], makeRandomiseGroupMenu (g), true, nullptr,
                         isRandomiseGroupOn (g), rid::group + g);
    const int amount = processor.getRandomAmount();
    juce::PopupMenu amounts;
    amounts.setLookAndFeel (lnf.get());
    // Only steps of ten can be ticked: an amount of 45 shows in the caption but marks no item.
    for (int k = 10; k >= 0; --k)
        amounts.addItem (rid::amount + k,
                         juce::String (10 * k) + " %" + (k == 10 ? " (FULL)" : (k == 0 ? " (NO CHANGE)" : "")), true,
                         10 * k == amount);
    menu.addSubMenu ("AMOUNT: " + juce::String (amount) + " %", amounts);
    menu.addSeparator();
    menu.addItem (rid::now, "RANDOMISE NOW");
    return menu;
}

// Sorts the id by range, then turns its offset from the base back into a category, group, count or
// amount. An id that fits nowhere changes nothing and returns false, which leaves the menu closed.
bool HeaderBar::applyRandomiseMenuChoice (int id)
{
    const auto plain = [this] (const char* parameterId) { return plainValueOf (processor, parameterId); };
    if (id >= rid::category && id < rid::category + palix::numRandomiseCategories)
    {
        const int c = id - rid::category;
        processor.setRandomiseCategory (c, ! processor.isRandomiseCategoryOn (c));
        return true;
    }
    if (id >= rid::group && id < rid::group + 4)
    {
        const int g = id - rid::group;
        // Read once before the loop, because each switch can change the answer. In a partly lit
        // group, say 7 on and 8 off, the first click turns both off and the next turns both on.
        const bool on = ! isRandomiseGroupOn (g);
        for (int c : randomiseGroupMembers[(size_t) g])
            processor.setRandomiseCategory (c, on);
        return true;
    }
    switch (id)
    {
        // The same 1.5 threshold as the tick in the menu: a value of 0 or 1 becomes 2, and 2 goes
        // back to 1, never to 0.
        case rid::spectra: processor.setParameterPlain ("rand.harm", plain ("rand.harm") > 1.5f ? 1.0f : 2.0f); return true;
        case rid::phases: processor.setParameterPlain ("rand.phase", plain ("rand.phase") > 0.5f ? 0.0f : 1.0f); return true;
        case rid::tuningTypes: processor.randomTuneTypes.store (! processor.randomTuneTypes.load()); return true;
        // The one action here that isn't a setting, so the menu stays closed after it.
        case rid::now: processor.randomise(); return false;
        default: break;
    }
    if (id >= rid::fxCount && id <= rid::fxCount + 8)
    {
        processor.setRandomFxCount (id - rid::fxCount);
        return true;
    }
    if (id >= rid::amount && id <= rid::amount + 10)
    {
        // Offsets 0 to 10 are tenths: id 367 sets 70.
        processor.setRandomAmount ((id - rid::amount) * 10);
        return true;
    }
    return false;
}

// Reopening goes through this method again, so the new menu is built after the change and its
// ticks show it. Dismissing the menu gives 0 and ends the round.
void HeaderBar::showRandomiseMenu()
{
    juce::Component::SafePointer<HeaderBar> safe (this);
    auto answer = [safe] (int result)
    {
        // The menu opens again after every switch, so several can be set in one visit.
        if (safe != nullptr && result > 0 && safe->applyRandomiseMenuChoice (result))
            safe->showRandomiseMenu();
    };
    if (menuPresenter)
        menuPresenter (makeRandomiseMenu(), std::move (answer));
    else
        makeRandomiseMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&randomChip), std::move (answer));
}
} // namespace varn
