/*
 * Shows the preset list of the header as a popup menu with a search field on top, and turns the
 * user's choice into callbacks. Opening the menu clears the query and lists presets by folder. A
 * key typed into the search field changes the query, and because the menu is built for one query,
 * it is dismissed and a new one is built with the matches. Those steps run as separate messages,
 * so keys can arrive between two menus; the box edits the query itself during that gap. Counts and
 * flags on the box keep late answers of an earlier menu from disturbing the current one.
 */
#include "ui/editor/PatchBox.h"

#include "ui/base/DrawKit.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/OutsideNames.h"

#include <cmath>

namespace varn
{
namespace
{
// Alt counts as a command modifier too, so a key held with it neither edits the query nor steps
// through presets.
bool hasCommandModifier (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return m.isCtrlDown() || m.isCommandDown() || m.isAltDown();
}

// Control characters, delete and a stretch of Unicode's private use area count as keys without
// text and never enter the query.
bool isUnprintable (juce::juce_wchar c) { return c < 32 || c == 127 || (c >= 0xF700 && c <= 0xF8FF); }

juce::Font popupFontOf (juce::Component& c)
{
    return c.getLookAndFeel().getPopupMenuFont();
}

double clockMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

HeaderBar::PatchBox::PatchBox() = default;
HeaderBar::PatchBox::~PatchBox() = default;

// ---- mouse and keys ---------------------------------------------------------------------------
void HeaderBar::PatchBox::mouseDown (const juce::MouseEvent& e)
{
    // A popup click ends here even when no handler is set, so it never opens the preset list as
    // well.
    if (e.mods.isPopupMenu())
    {
        if (onContextMenu)
            onContextMenu();
        return;
    }
    openMenu();
}

void HeaderBar::PatchBox::showPopup() { openMenu(); }

// Applies one key to the text and returns whether the key is used up. The search field passes
// false for consumeCommandKeys, so arrows, Return, Escape and shortcuts travel on to the menu. The
// box passes true while a menu is being replaced, so the same keys are swallowed instead of
// reaching another handler.
bool HeaderBar::PatchBox::editQueryByKey (juce::String& text, const juce::KeyPress& key, bool consumeCommandKeys)
{
    if (hasCommandModifier (key))
        return consumeCommandKeys;
    const bool plain = ! key.getModifiers().isAnyModifierKeyDown();
    // Used up without a change: the query is edited at its end, so there is nothing after the
    // cursor to delete.
    if (key.isKeyCode (juce::KeyPress::deleteKey) && plain)
        return true;
    if (key.isKeyCode (juce::KeyPress::backspaceKey) && plain)
    {
        // Backspace on an empty text is still used up, so it does not travel on.
        if (text.isNotEmpty())
            text = text.dropLastCharacters (1);
        return true;
    }
    const auto c = key.getTextCharacter();
    if (c == 0 || isUnprintable (c))
        return consumeCommandKeys;
    // A query cannot start with a blank, but the key is still taken so that the menu does not act
    // on it.
    if (c == ' ' && text.isEmpty())
        return true;
    // At full length further characters are swallowed, and the caller sees an unchanged text.
    if (text.length() >= maxQueryLength)
        return true;
    text += juce::String::charToString (c);
    return true;
}

bool HeaderBar::PatchBox::keyPressed (const juce::KeyPress& key)
{
    // Between two menus no search field exists to take the typing. The key extends the latest
    // query here, so fast typing loses no letters.
    if (reopenPending)
    {
        auto text = query;
        const bool used = editQueryByKey (text, key, true);
        if (text != query)
            setQuery (text);
        return used;
    }
    // While a menu is up the box must not step through presets behind it, so the key counts as
    // used.
    if (menuOpen)
        return true;

    // Combinations with Shift, Ctrl, Command or Alt are left to whoever handles keys after the
    // box.
    if (key.getModifiers().isShiftDown() || hasCommandModifier (key))
        return false;
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::leftKey))
    {
        if (onStep)
            onStep (-1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::rightKey))
    {
        if (onStep)
            onStep (1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
    {
        openMenu();
        return true;
    }
    return false;
}

// ---- opening and reopening --------------------------------------------------------------------
void HeaderBar::PatchBox::openMenu()
{
    if (! isEnabled())
        return;
    // Each fresh opening starts without a filter. The start time is set here and not in showMenu,
    // so a menu reopened with an emptied query continues the placeholder animation where it would
    // have been.
    query.clear();
    searchStartMs = clockMs();
    showMenu();
}

// Replaces the open menu by one for the new text. The call usually comes from the key handler of
// the search field, which lives inside the menu to be dismissed, so the dismissal waits for a
// first message. The new menu waits for a second one, posted after the dismissal. The safe pointer
// covers a box deleted in the meantime.
void HeaderBar::PatchBox::setQuery (const juce::String& text)
{
    query = text;
    reopenPending = true;
    juce::Component::SafePointer<PatchBox> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (safe == nullptr)
                return;
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe == nullptr)
                        return;
                    // Cleared before showMenu, since from then on the new menu's search field
                    // takes the keys.
                    safe->reopenPending = false;
                    safe->showMenu();
                });
        });
}

void HeaderBar::PatchBox::showMenu()
{
    // Checked again because the box may have been disabled while a reopening was waiting.
    if (! isEnabled())
        return;
    auto menu = buildMenu();

    // The highlight starts on the current preset, or on the first match when there is a query, so
    // Return picks that match. With no match it is 0, which selects nothing.
    int highlightId = getSelectedId();
    if (query.isNotEmpty())
    {
        const auto matches = findMatches (query);
        highlightId = matches.empty() ? 0 : getItemId (matches.front());
    }

    // The number ties the answer to this menu. If menu 4 reports its end after menu 5 has opened,
    // 4 differs from menuGeneration and menuOpen stays true for menu 5.
    const int generation = ++menuGeneration;
    menuOpen = true;
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int modalBefore = modal.getNumModalComponents();

    juce::Component::SafePointer<PatchBox> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (highlightId)
                            .withInitiallySelectedItem (highlightId)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (getHeight() - 2),
                        [safe, generation] (int result)
                        {
                            if (safe != nullptr)
                                safe->menuFinished (result, generation);
                        });

    // If no modal component was added, no menu came up. The flag is taken back then, or keyPressed
    // would go on swallowing keys for a menu that is not there.
    if (modal.getNumModalComponents() <= modalBefore && generation == menuGeneration)
        menuOpen = false;
}

void HeaderBar::PatchBox::menuFinished (int result, int generation)
{
    if (generation == menuGeneration)
        menuOpen = false;
    // 0 means the menu closed without a choice, which also happens at each replacement by
    // setQuery.
    if (result == 0)
        return;
    // The command IDs are tested before onPick, so no preset may use one of them as its item ID.
    if (result == initId)
    {
        if (onInit)
            onInit();
    }
    else if (result == showFolderId)
    {
        if (onShowFolder)
            onShowFolder();
    }
    else if (result == importId)
    {
        if (onImport)
            onImport();
    }
    else if (onPick)
        onPick (result);
}

// ---- building the menus -----------------------------------------------------------------------
juce::PopupMenu HeaderBar::PatchBox::buildMenu() { return query.isNotEmpty() ? buildSearchMenu (query) : buildBrowseMenu(); }

// Takes one snapshot of IDs, texts and selection for building a menu. Entries with ID 0, such as
// separators, are left out, so a position here is the index used for entryFolders, searchTexts and
// rowFolders.
HeaderBar::PatchBox::Items HeaderBar::PatchBox::collectItems() const
{
    Items items;
    items.selected = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator it (*getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID != 0)
        {
            items.ids.push_back (item.itemID);
            items.texts.add (item.text);
        }
    }
    return items;
}

void HeaderBar::PatchBox::addSearchField (juce::PopupMenu& menu, const juce::String& text)
{
    auto field = std::make_unique<SearchField> (text, searchStartMs);
    juce::Component::SafePointer<PatchBox> safe (this);
    field->onTextChange = [safe] (const juce::String& changed)
    {
        if (safe != nullptr)
            safe->setQuery (changed);
    };
    juce::PopupMenu::Item item ("SEARCH");
    // Not 0, which a menu uses for no choice. The row is disabled, so it cannot be picked.
    item.itemID = -1;
    item.isEnabled = false;
    // The item holds the component by reference count, so ownership passes to the menu here.
    item.customComponent = field.release();
    menu.addItem (std::move (item));
}

void HeaderBar::PatchBox::addLibraryNotes (juce::PopupMenu& menu) const
{
    for (const auto& note : libraryNotes)
        menu.addItem (-1, note, false, false);
}

// Walks the path from the root and creates the folders it lacks. Empty segments are skipped:
// "Bass//Sub/" leads to Sub inside Bass, and an empty path gives the root itself. The node lives
// in its parent's vector, so adding a sibling to it or to a folder above may invalidate the
// reference.
HeaderBar::PatchBox::FolderNode& HeaderBar::PatchBox::descend (FolderNode& root, const juce::String& path)
{
    auto* node = &root;
    for (const auto& segment : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (segment.isEmpty())
            continue;
        auto found = std::find_if (node->children.begin(), node->children.end(),
                                   [&segment] (const FolderNode& child) { return child.name == segment; });
        if (found == node->children.end())
        {
            node->children.push_back ({ segment, {}, {} });
            node = &node->children.back();
        }
        else
            node = &*found;
    }
    return *node;
}

// Looks through the whole subtree, so that each folder on the way to the current preset gets a
// tick.
bool HeaderBar::PatchBox::containsSelected (const FolderNode& node, const Items& items)
{
    if (items.selected == 0)
        return false;
    for (const int n : node.entries)
        if (items.ids[static_cast<size_t> (n)] == items.selected)
            return true;
    for (const auto& child : node.children)
        if (containsSelected (child, items))
            return true;
    return false;
}

void HeaderBar::PatchBox::addEntryItem (juce::PopupMenu& menu, int index, const Items& items)
{
    const int id = items.ids[static_cast<size_t> (index)];
    menu.addItem (id, items.texts[index], true, id == items.selected);
}

void HeaderBar::PatchBox::addFolderMenu (juce::PopupMenu& into, const FolderNode& node, const Items& items)
{
    for (const auto& child : node.children)
    {
        juce::PopupMenu sub;
        addFolderMenu (sub, child, items);
        into.addSubMenu (outsidenames::markControls (child.name), std::move (sub), true, nullptr, containsSelected (child, items));
    }
    if (node.children.empty() && node.entries.empty())
        into.addItem (-1, "(EMPTY)", false, false);
    for (const int n : node.entries)
        addEntryItem (into, n, items);
}

juce::PopupMenu HeaderBar::PatchBox::buildBrowseMenu()
{
    FolderNode root;
    // Folders on the list come in first, so one without presets still shows up, marked as empty by
    // addFolderMenu.
    if (listFolders)
        for (const auto& path : listFolders())
            descend (root, path);
    const auto items = collectItems();
    const int count = static_cast<int> (items.ids.size());
    // The folder list is used only if it has one entry per preset. Otherwise the indexes would not
    // fit, and all presets go to the top level.
    const bool foldersMatch = entryFolders.size() == count;
    // Entries of one folder come one after another: the node of the last folder is kept
    // (it stays valid until a descent makes a new node, which replaces it).
    juce::String lastFolder;
    FolderNode* lastNode = nullptr;
    for (int n = 0; n < count; ++n)
    {
        if (! foldersMatch)
        {
            root.entries.push_back (n);
            continue;
        }
        const auto& folder = entryFolders.getReference (n);
        if (lastNode == nullptr || folder != lastFolder)
        {
            lastNode = &descend (root, folder);
            lastFolder = folder;
        }
        lastNode->entries.push_back (n);
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    addSearchField (menu, {});
    menu.addSeparator();
    // The top level is built here and not by addFolderMenu, which would put "(EMPTY)" into the
    // main menu when there are no presets.
    for (const auto& child : root.children)
    {
        juce::PopupMenu sub;
        addFolderMenu (sub, child, items);
        menu.addSubMenu (outsidenames::markControls (child.name), std::move (sub), true, nullptr, containsSelected (child, items));
    }
    for (const int n : root.entries)
        addEntryItem (menu, n, items);
    addLibraryNotes (menu);

    // Without anything listed above, the separator after the search field already divides the
    // menu.
    if (count > 0 || ! root.children.empty() || ! libraryNotes.isEmpty())
        menu.addSeparator();
    menu.addItem (initId, "INIT PRESET");
    menu.addSeparator();
    menu.addItem (showFolderId, "SHOW PRESETS FOLDER");
    menu.addItem (importId, "IMPORT OPERATOR PRESET...");
    return menu;
}

std::vector<int> HeaderBar::PatchBox::findMatches (const juce::String& text) const
{
    return findMatches (text, getNumItems());
}

// An entry matches when it contains each word of the text, in any order: "Soft  bass" becomes
// "soft" and "bass" and finds "bass pad soft". Only the query is lowercased, so searchTexts must
// hold lowercase text. A text without words matches every entry.
std::vector<int> HeaderBar::PatchBox::findMatches (const juce::String& text, int itemCount) const
{
    juce::StringArray tokens;
    tokens.addTokens (text.trim().toLowerCase(), " \t", {});
    tokens.removeEmptyStrings();

    std::vector<int> matches;
    // The smaller count keeps the indexes valid for both lists if their lengths differ.
    const int limit = std::min (itemCount, searchTexts.size());
    for (int i = 0; i < limit; ++i)
    {
        const auto& haystack = searchTexts.getReference (i);
        bool all = true;
        for (const auto& token : tokens)
            if (! haystack.contains (token))
            {
                all = false;
                break;
            }
        if (all)
            matches.push_back (i);
    }
    return matches;
}

juce::PopupMenu HeaderBar::PatchBox::buildSearchMenu (const juce::String& text)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    addSearchField (menu, text);
    menu.addSeparator();

    const auto items = collectItems();
    const auto matches = findMatches (text, static_cast<int> (items.ids.size()));
    if (matches.empty())
        menu.addItem (-1, "NO MATCHES", false, false);

    const int shown = std::min (static_cast<int> (matches.size()), maxResultRows);
    for (int k = 0; k < shown; ++k)
    {
        const int index = matches[static_cast<size_t> (k)];
        const int id = items.ids[static_cast<size_t> (index)];
        const auto& rowText = items.texts.getReference (index);
        const auto folder = index < rowFolders.size() ? rowFolders[index] : juce::String();
        menu.addCustomItem (id, std::make_unique<ResultRow> (rowText, folder, id == items.selected), nullptr, rowText);
    }
    // The rest is counted, not listed: five matches beyond the limit give "5 MORE (TYPE TO
    // NARROW)".
    if (static_cast<int> (matches.size()) > maxResultRows)
        menu.addItem (-1, juce::String (static_cast<int> (matches.size()) - maxResultRows) + " MORE (TYPE TO NARROW)", false,
                      false);
    addLibraryNotes (menu);
    return menu;
}

// ---- the search field -------------------------------------------------------------------------
HeaderBar::PatchBox::SearchField::SearchField (const juce::String& initialText, double start)
    : juce::PopupMenu::CustomComponent (false), text (initialText), startMs (start < 0.0 ? clockMs() : start)
{
}

HeaderBar::PatchBox::SearchField::~SearchField()
{
    stopTimer();
    // The window may be gone before the field, so the pointer is checked before the listener is
    // removed.
    if (auto* window = watchedWindow.get())
        window->removeKeyListener (this);
}

void HeaderBar::PatchBox::SearchField::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 190;
    idealHeight = 28;
}

// One round lasts 2180 ms. For 680 ms a letter is added every 40 ms, so at 100 ms there are three,
// with the caret on. Then the caret changes every 530 ms: on from 680, off from 1210, on from
// 1740. The letters vanish at 1880, leaving the caret alone for the last 300 ms.
void HeaderBar::PatchBox::SearchField::animationState (double t, int& letters, bool& caret)
{
    t = std::fmod (std::max (t, 0.0), 2180.0);
    if (t < 680.0)
    {
        letters = std::min (1 + static_cast<int> (std::floor (t / 40.0)), placeholderLength);
        caret = true;
        return;
    }
    caret = static_cast<int> (std::floor ((t - 680.0) / 530.0)) % 2 == 0;
    letters = t < 1880.0 ? placeholderLength : 0;
}

// Returns true only when letters or caret changed, so most timer ticks cause no repaint.
bool HeaderBar::PatchBox::SearchField::updateAnimation (double now)
{
    int letters = 0;
    bool caret = true;
    animationState (now - startMs, letters, caret);
    if (letters == shownLetters && caret == caretOn)
        return false;
    shownLetters = letters;
    caretOn = caret;
    return true;
}

void HeaderBar::PatchBox::SearchField::updateTimer()
{
    // Typed text is drawn without animation, so the timer runs only while the placeholder shows.
    if (text.isNotEmpty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (33);
}

void HeaderBar::PatchBox::SearchField::timerCallback()
{
    if (updateAnimation (clockMs()))
        repaint();
}

// Keys go to the menu's window and not to this field, so the field listens on the top-level
// component. Until it has a parent, that is the field itself, and nothing is hooked up. If the top
// level changes later, the listener moves along.
void HeaderBar::PatchBox::SearchField::parentHierarchyChanged()
{
    auto* top = getTopLevelComponent();
    if (top == this || top == watchedWindow.get())
        return;
    if (auto* old = watchedWindow.get())
        old->removeKeyListener (this);
    watchedWindow = top;
    top->addKeyListener (this);
    updateAnimation (clockMs());
    updateTimer();
}

bool HeaderBar::PatchBox::SearchField::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto edited = text;
    if (! editQueryByKey (edited, key, false))
        return false;
    if (edited == text)
        return true;
    // The field keeps the new text itself because its menu stays up until the posted dismissal. A
    // second key in that time builds on the first.
    text = edited;
    updateTimer();
    repaint();
    if (onTextChange)
        onTextChange (text);
    return true;
}

void HeaderBar::PatchBox::SearchField::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const juce::Rectangle<float> lcd (5.0f, 3.0f, w - 10.0f, h - 6.0f);
    paintChamferedWellFill (g, lcd, chamferSize (lcd, 7.0f), lcdTop, glass);

    const juce::Rectangle<float> area (13.0f, 3.0f, std::max (w - 26.0f, 0.0f), std::max (h - 6.0f, 0.0f));
    const auto font = popupFontOf (*this);
    // The area starts at 3, so this centres a caret 12 high: at height 28 it spans 8 to 20 around
    // the middle, 14.
    const float caretY = area.getHeight() / 2.0f - 3.0f;
    if (text.isNotEmpty())
    {
        drawGlyphFallbackText (g, text, area, juce::Justification::centredLeft, ink, font, true);
        // For a long text the caret stops near the right end of the area and stays inside the
        // well.
        const float x = std::min (glyphFallbackLineWidth (font, text), area.getWidth() - 2.0f) + 14.5f;
        g.setColour (accent);
        g.fillRect (juce::Rectangle<float> (x, caretY, 1.5f, 12.0f));
        return;
    }
    const auto shown = juce::String (placeholder).substring (0, shownLetters);
    g.setFont (font);
    g.setColour (dimText);
    g.drawText (shown, area, juce::Justification::centredLeft, false);
    if (caretOn)
    {
        const float x = (shown.isEmpty() ? 0.0f : cachedTextWidth (font, shown)) + 14.5f;
        g.setColour (withAlphaByte (accent, 0xd9));
        g.fillRect (juce::Rectangle<float> (x, caretY, 6.0f, 12.0f));
    }
}

// ---- result rows ------------------------------------------------------------------------------
HeaderBar::PatchBox::ResultRow::ResultRow (const juce::String& n, const juce::String& f, bool t)
    : juce::PopupMenu::CustomComponent (true), name (n), folder (f), ticked (t)
{
}

void HeaderBar::PatchBox::ResultRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto font = popupFontOf (*this);
    const int nameWidth = static_cast<int> (std::ceil (monoTwinTextWidth (font, name)));
    // The fixed part leaves room for the tick and margins, and for a gap before the folder: widths
    // of 100 and 50 give 218, a name of 100 alone gives 144.
    idealWidth = folder.isEmpty() ? nameWidth + 44
                                  : nameWidth + static_cast<int> (std::ceil (monoTwinTextWidth (font, folder))) + 68;
    idealHeight = 22;
}

void HeaderBar::PatchBox::ResultRow::paint (juce::Graphics& g)
{
    const bool highlighted = isItemHighlighted();
    // The look and feel draws the row like an ordinary item; the folder is painted over it
    // afterwards, since the background would cover it otherwise.
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, highlighted, ticked, false, name, {},
                                        nullptr, nullptr);
    if (folder.isEmpty())
        return;
    const auto font = popupFontOf (*this);
    drawGlyphFallbackText (g, folder,
                           { 3.0f, 1.0f, std::max (static_cast<float> (getWidth()) - 20.0f, 0.0f),
                             std::max (static_cast<float> (getHeight()) - 2.0f, 0.0f) },
                           juce::Justification::centredRight, highlighted ? withAlphaByte (onAccentText, 0xbf) : dimText, font,
                           true);
}
} // namespace varn
