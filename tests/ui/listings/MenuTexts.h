#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a menu of the listings shows, read without opening it.
namespace varn::test
{
// The texts of a menu's items, one level, disabled ones marked "(off) ".
inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            texts.add ((item.isEnabled ? juce::String() : juce::String ("(off) ")) + item.text);
    }
    return texts;
}

inline const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& caption)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == caption)
            return it.getItem().subMenu.get();
    return nullptr;
}
} // namespace varn::test
