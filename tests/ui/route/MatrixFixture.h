#pragma once

// A MOD MATRIX panel on the processor's own parameters inside a host that owns the store and
// a feedback layer (for the removal toast), as the editor does; popups are caught and
// answered by the test.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/StoreHost.h"
#include "ui/route/ModMatrixPanel.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn::test
{
class MatrixHost : public HeadlessWindow, public ModAssignHost, public juce::DragAndDropContainer
{
public:
    explicit MatrixHost (PALIXAudioProcessor& p) : HeadlessWindow (700, 300), processor (p), store (p)
    {
        processor.onModRowsChanged = [this] { store.pullFromProcessor(); };
        store.pullFromProcessor();
        feedback.attachTo (*this);
        feedback.onUndo = [this] { processor.undoManager.undo(); };
    }
    ~MatrixHost() override
    {
        feedback.detach();
        processor.onModRowsChanged = nullptr;
    }

    ModAssignStore& getModAssignStore() override { return store; }
    PALIXAudioProcessor& getProcessor() override { return processor; }
    int getMidiMapRevision() override { return 1; }

    PALIXAudioProcessor& processor;
    ClockedStore store;
    FeedbackLayer feedback;
};

// The popup a panel opened last, waiting for its answer.
struct CaughtMenu
{
    juce::PopupMenu menu;
    juce::Rectangle<int> area;
    std::function<void (int)> answer;
    bool open = false;
};

struct MenuEntry
{
    juce::String path; // submenu captions and the item's text, joined by " / "
    int id = 0;
    bool enabled = false, ticked = false;
};

// Every item of a popup (separators left out, submenus walked into).
inline std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    std::vector<MenuEntry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        const auto path = prefix.isEmpty() ? item.text : prefix + " / " + item.text;
        if (item.subMenu != nullptr)
        {
            auto inner = menuEntries (*item.subMenu, path);
            out.insert (out.end(), inner.begin(), inner.end());
        }
        else
        {
            out.push_back ({ path, item.itemID, item.isEnabled, item.isTicked });
        }
    }
    return out;
}

inline const MenuEntry* findEntry (const std::vector<MenuEntry>& entries, const juce::String& path)
{
    for (const auto& e : entries)
        if (e.path == path)
            return &e;
    return nullptr;
}

class MatrixPanel : public ::testing::Test
{
protected:
    MatrixPanel()
    {
        p.setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host.setLookAndFeel (look.get());
        host.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 679, 277);
        panel->openMenu = [this] (juce::PopupMenu menu, juce::Rectangle<int> area, std::function<void (int)> answer)
        { caught = { std::move (menu), area, std::move (answer), true }; };
        settle();
        p.undoManager.clearUndoHistory();
    }
    ~MatrixPanel() override
    {
        panel.reset();
        host.setLookAndFeel (nullptr);
    }

    ModAssignStore& store() { return host.store; }

    // Delivers the store's notifications, as the message loop would.
    void settle() { deliverPendingMessages(); }

    // Rows as a state load brings them: the processor takes them and reports the change, the
    // store pulls them; the panel hears of it when the messages are delivered.
    void loadRows (const juce::var& rows)
    {
        p.setModAssignmentsFromVar (rows);
        p.onModRowsChanged();
    }

    // A row as a state would bring it: no undo step.
    void addRow (int source, const juce::String& id, float depth = 0.5f, bool bipolar = false, bool mute = false)
    {
        auto rows = store().serialiseAssignRows();
        auto* o = new juce::DynamicObject();
        o->setProperty ("modIdx", source);
        o->setProperty ("target", id);
        o->setProperty ("depth", depth);
        o->setProperty ("bipolar", bipolar);
        o->setProperty ("mute", mute);
        rows.append (juce::var (o));
        loadRows (rows);
        settle();
        p.undoManager.clearUndoHistory();
    }

    void setFxType (int slot, int type)
    {
        auto* parameter = p.parameters.getParameter ("fx." + juce::String (slot) + ".type");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) type));
    }
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::vector<MenuEntry> caughtEntries() const { return menuEntries (caught.menu); }
    // Answers the caught popup with the item at the path.
    void choose (const juce::String& path)
    {
        ASSERT_TRUE (caught.open);
        const auto entries = caughtEntries();
        const auto* e = findEntry (entries, path);
        ASSERT_NE (e, nullptr) << path;
        caught.open = false;
        caught.answer (e->id);
        settle();
    }

    void gallery (const juce::String& state, float scale = 2.0f)
    {
        writeGallery ("mod-matrix", state, *panel, scale, juce::Colour (0xff0b0b0c));
    }

    std::shared_ptr<VarnLookAndFeel> look = VarnLookAndFeel::getShared();
    PALIXAudioProcessor p;
    MatrixHost host { p };
    std::unique_ptr<ModMatrixPanel> panel = std::make_unique<ModMatrixPanel> (host.store);
    CaughtMenu caught;
};

inline juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                 juce::Point<float> down = { -1.0f, -1.0f }, int clicks = 1)
{
    MouseAt m;
    m.position = at;
    m.mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    m.downPosition = down.x < 0.0f ? at : down;
    m.dragged = down.x >= 0.0f && down != at;
    m.clicks = clicks;
    return makeMouseEvent (c, m);
}

inline void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    c.mouseDown (mouseAt (c, at, mods));
    c.mouseUp (mouseAt (c, at, mods));
}
} // namespace varn::test
