#pragma once

#include "ui/editor/HeaderBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The preset selector of the header bar. It shows the current preset (the header's look
// draws it) and, when clicked, opens one menu: the preset folders as nested submenus, or,
// as soon as the user types, the presets whose name, folder, category or tags hold every
// typed word. It loads nothing itself: it reports the pick to the header bar. Its flat item
// list (ids 1..N, one per preset entry) is filled by the header's list rebuild; the combo
// box's own popup is never shown. Message thread only.
namespace varn
{
class HeaderBar::PatchBox : public juce::ComboBox
{
public:
    PatchBox();
    ~PatchBox() override;

    std::function<void (int)> onPick;
    std::function<void (int)> onStep;
    std::function<void()> onInit;
    std::function<void()> onContextMenu;
    std::function<void()> onShowFolder;
    std::function<void()> onImport;
    juce::StringArray entryFolders;
    std::function<juce::StringArray()> listFolders;
    juce::StringArray searchTexts;
    juce::StringArray rowFolders;
    // What the list leaves out of the patches folder by the scan's limits, one line each; both
    // menus show them as information lines after the presets.
    juce::StringArray libraryNotes;

    static constexpr int initId = 0x7fff0000, showFolderId = 0x7fff0001, importId = 0x7fff0002;
    static constexpr int maxQueryLength = 40, maxResultRows = 40;

    // ---- the menu --------------------------------------------------------------------------------
    void openMenu();
    void showMenu();
    void setQuery (const juce::String& text);
    const juce::String& getQuery() const noexcept { return query; }
    // The menu for the current query: the search menu when it is not empty, else the browse menu.
    juce::PopupMenu buildMenu();
    juce::PopupMenu buildBrowseMenu();
    juce::PopupMenu buildSearchMenu (const juce::String& text);
    // Entry indices whose search text holds every word of the query, in list order.
    std::vector<int> findMatches (const juce::String& text) const;
    // What a finished menu's result does.
    void menuFinished (int result, int generation);

    bool isMenuOpen() const noexcept { return menuOpen; }
    bool isReopenPending() const noexcept { return reopenPending; }
    int getMenuGeneration() const noexcept { return menuGeneration; }
    double getSearchStartMs() const noexcept { return searchStartMs; }

    // The query edited by one key as the search field edits its text: true when the key was
    // used, with the new text in `text` (unchanged when the key was used and ignored).
    static bool editQueryByKey (juce::String& text, const juce::KeyPress& key, bool consumeCommandKeys);

    // ---- juce::ComboBox --------------------------------------------------------------------------
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void showPopup() override;

    // The typing field on top of the menu. It listens to the keys of the menu's window.
    class SearchField : public juce::PopupMenu::CustomComponent, public juce::KeyListener, private juce::Timer
    {
    public:
        SearchField (const juce::String& initialText, double startMs);
        ~SearchField() override;

        juce::String text;
        std::function<void (const juce::String&)> onTextChange;
        double startMs = 0.0;
        int shownLetters = 0;
        bool caretOn = true;

        static constexpr const char* placeholder = "TYPE TO SEARCH...";
        static constexpr int placeholderLength = 17;
        // The placeholder's letters and caret at t ms after the menu opened.
        static void animationState (double t, int& letters, bool& caret);
        // Recomputes the state for now; true when it changed.
        bool updateAnimation (double nowMs);

        void getIdealSize (int& idealWidth, int& idealHeight) override;
        void paint (juce::Graphics& g) override;
        void parentHierarchyChanged() override;
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        using juce::Component::keyPressed;
        juce::Component* getWatchedWindow() const noexcept { return watchedWindow.get(); }

    private:
        void timerCallback() override;
        void updateTimer();
        juce::WeakReference<juce::Component> watchedWindow;
    };

    // One search hit: the preset's label, its folder at the right, a tick when selected.
    class ResultRow : public juce::PopupMenu::CustomComponent
    {
    public:
        ResultRow (const juce::String& name, const juce::String& folder, bool ticked);
        juce::String name, folder;
        bool ticked = false;
        void getIdealSize (int& idealWidth, int& idealHeight) override;
        void paint (juce::Graphics& g) override;
    };

private:
    struct FolderNode
    {
        juce::String name;
        std::vector<FolderNode> children;
        std::vector<int> entries;
    };
    // The box's items with a non-zero id, in order, read once per menu: the combo box
    // finds an item by index only by walking its list.
    struct Items
    {
        std::vector<int> ids;
        juce::StringArray texts;
        int selected = 0;
    };
    Items collectItems() const;
    static FolderNode& descend (FolderNode& root, const juce::String& path);
    static bool containsSelected (const FolderNode& node, const Items& items);
    static void addFolderMenu (juce::PopupMenu& into, const FolderNode& node, const Items& items);
    static void addEntryItem (juce::PopupMenu& menu, int index, const Items& items);
    void addSearchField (juce::PopupMenu& menu, const juce::String& text);
    void addLibraryNotes (juce::PopupMenu& menu) const;
    std::vector<int> findMatches (const juce::String& text, int itemCount) const;

    juce::String query;
    double searchStartMs = -1.0;
    bool menuOpen = false;
    bool reopenPending = false;
    int menuGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBox)
};
} // namespace varn
