// The settings sheet's menus behind its chips, and RESET SETTINGS.
#include "ui/editor/SystemPage.h"
#include "platform/FileAccess.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"
#include "ui/base/CallOut.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Styling.h"

#include <cmath>

namespace varn
{
namespace
{
// Offered from smallest to largest. These are not the only values the setting can hold:
// buildMpeRangeMenu adds the current range as an extra entry when it is not in this list.
constexpr int mpePresets[] = { 2, 12, 24, 48, 96 };

// Shows the menu below the chip; the choice reaches the sheet only while it exists.
void showBelow (juce::PopupMenu menu, juce::Component& chip, SystemPage& sheet, std::function<void (SystemPage&, int)> chosen,
                int columns = 1)
{
    // The menu opens in a window of its own, outside the chip's component tree, so it would not
    // pick up the chip's look by itself.
    menu.setLookAndFeel (&chip.getLookAndFeel());
    juce::Component::SafePointer<SystemPage> safe (&sheet);
    // showMenuAsync returns at once and the callback runs later, so the callback may hold nothing
    // that lives on this stack frame: it owns the safe pointer and the moved function.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&chip).withMaximumNumColumns (columns),
                        [safe, chosen = std::move (chosen)] (int result)
                        {
                            // JUCE reports 0 when the menu is dismissed without a choice. That is
                            // why every menu here numbers its items from 1 or higher, even where
                            // the setting itself starts at 0.
                            if (safe != nullptr && result >= 1)
                                chosen (*safe, result);
                        });
}

// The twelve "global." settings the reset returns to their defaults, and the randomiser's seven.
const char* const globalIds[] = { "global.a4Hz",        "global.bendRange",      "global.masterOct", "global.masterSemi",
                                  "global.velSens",     "global.velCurve",       "global.stealRule", "global.modWheelRoute",
                                  "global.sustainMode", "global.bendSplit",      "global.bendUp",    "global.bendDown" };
const char* const randomiserIds[] = { "rand.harm", "rand.phase", "rand.tune", "rand.uni", "rand.matrix", "rand.env",
                                      "rand.filter" };
} // namespace

// ---- menus ------------------------------------------------------------------------------------
juce::PopupMenu SystemPage::buildMidiChannelMenu() const
{
    juce::PopupMenu menu;
    const int channel = processor.getMidiChannel();
    // Item ids are the stored channel plus one: OMNI is channel 0 with id 1, channel 10 has id 11.
    // chooseMidiChannel takes the one off again, so the two must change together.
    menu.addItem (1, "OMNI (ALL CHANNELS)", true, channel == 0);
    for (int n = 1; n <= 16; ++n)
        menu.addItem (n + 1, "CHANNEL " + juce::String (n), true, channel == n);
    return menu;
}

void SystemPage::chooseMidiChannel (int id)
{
    processor.setMidiChannel (id - 1);
    refreshChipTexts();
}

juce::PopupMenu SystemPage::buildMpeRangeMenu() const
{
    juce::PopupMenu menu;
    const int range = processor.getMpeRange();
    // A range outside the presets gets its own ticked entry at the top, so the menu always shows
    // the value in force. With a range of 36 the first item is "36 ST" with id 1036.
    if (std::find (std::begin (mpePresets), std::end (mpePresets), range) == std::end (mpePresets))
        menu.addItem (range + 1000, juce::String (range) + " ST", true, true);
    for (const int r : mpePresets)
        menu.addItem (r + 1000, juce::String (r) + (r == 48 ? " ST (MPE STANDARD)" : " ST"), true, r == range);
    return menu;
}

void SystemPage::chooseMpeRange (int id)
{
    // Ids carry the range plus 1000, so 1048 sets 48. Anything lower did not come from
    // buildMpeRangeMenu and would give a negative range.
    if (id < 1000)
        return;
    processor.setMpeRange (id - 1000);
    refreshChipTexts();
}

juce::PopupMenu SystemPage::buildBendMenu (const juce::String& id) const
{
    juce::PopupMenu menu;
    // The parameter stores a normalised value from 0 to 1, so it is converted to its plain range
    // and rounded before being compared with the whole steps of the menu.
    const int current = juce::roundToInt ([&] {
        if (auto* p = tree.getParameter (id))
            return p->convertFrom0to1 (p->getValue());
        // Without such a parameter no entry matches -1, and the menu opens with nothing ticked.
        return -1.0f;
    }());
    // "global.bendRange" starts at 1 and so has no OFF entry; the other bend settings start at 0.
    // The id is i + 1 in both cases, so chooseBend needs no special case: id 13 means 12 for each
    // of them.
    for (int i = id == "global.bendRange" ? 1 : 0; i <= 24; ++i)
        menu.addItem (i + 1, i == 0 ? juce::String ("0 (OFF)") : juce::String (i) + " ST", true, i == current);
    return menu;
}

void SystemPage::chooseBend (const juce::String& id, int itemId) { setGestured (id, static_cast<float> (itemId - 1)); }

juce::PopupMenu SystemPage::buildFxCountMenu() const
{
    juce::PopupMenu menu;
    const int count = processor.getRandomFxCount();
    // As with the channels, the id is the count plus one: 0 stands for AUTO and has id 1, and 8 FX
    // has id 9.
    menu.addItem (1, "AUTO (0-3)", true, count == 0);
    for (int n = 1; n <= 8; ++n)
        menu.addItem (n + 1, juce::String (n) + " FX", true, count == n);
    return menu;
}

void SystemPage::chooseFxCount (int id)
{
    processor.setRandomFxCount (id - 1);
    refreshRandomiser();
}

// Fills keys in step with the menu: keys[0] belongs to item 2, keys[1] to item 3, and so on, as id
// 1 is NONE. chooseDefaultPreset relies on this pairing, so keys must come in empty.
juce::PopupMenu SystemPage::buildDefaultPresetMenu (juce::StringArray& keys) const
{
    juce::PopupMenu menu;
    const auto current = palix::defaultPatchPath();
    menu.addItem (1, "NONE", true, current.isEmpty());
    menu.addSeparator();
    const auto library = processor.listPatchLibrary();
    // getArray gives null when the library is not a list; the menu then offers only NONE.
    if (const auto* infos = library.getArray())
        for (const auto& info : *infos)
        {
            const auto file = palix::platform::fileFromOutsidePath (info.getProperty ("file", {}).toString());
            // Skipped before its key is added, so an entry whose file is gone leaves no gap
            // between ids and keys.
            if (file == juce::File() || ! file.existsAsFile())
                continue;
            const auto rel = info.getProperty ("rel", {}).toString();
            // The relative path tells apart presets of the same file name in different folders;
            // the bare file name serves only when there is no such path. This key is both what is
            // stored and what is compared for the tick.
            const auto key = rel.isNotEmpty() ? rel : file.getFileName();
            keys.add (key);
            const auto folder = palix::folderOfRelativePath (rel);
            const auto stem = file.getFileNameWithoutExtension();
            const auto nameProperty = info.getProperty ("name", {}).toString();
            const auto name = nameProperty.isNotEmpty() ? nameProperty : stem;
            auto caption = (folder.isNotEmpty() ? folder + " / " : juce::String()) + name;
            if (nameProperty != stem)
                caption << juce::String::fromUTF8 ("  \xc2\xb7  ") << stem;
            menu.addItem (keys.size() + 1, caption, true, key == current);
        }
    return menu;
}

void SystemPage::chooseDefaultPreset (int id, const juce::StringArray& keys)
{
    // An empty text means nothing was refused. An id beyond the keys changes nothing and shows no
    // toast.
    juce::String refusal;
    if (id == 1)
        refusal = palix::setDefaultPatch ({});
    else if (id >= 2 && id - 2 < keys.size())
        refusal = palix::setDefaultPatch (keys[id - 2]);
    if (refusal.isNotEmpty())
        showToast (*this, "DEFAULT PRESET NOT CHANGED: " + refusal.toUpperCase());
    refreshChipTexts();
}

void SystemPage::showMidiChannelMenu()
{
    showBelow (buildMidiChannelMenu(), midiChannelChip, *this, [] (SystemPage& s, int id) { s.chooseMidiChannel (id); });
}

void SystemPage::showMpeRangeMenu()
{
    showBelow (buildMpeRangeMenu(), mpeRangeChip, *this, [] (SystemPage& s, int id) { s.chooseMpeRange (id); });
}

void SystemPage::showBendMenu (const juce::String& id, ChipButton& chip)
{
    // A chip with no parameter behind it opens no menu.
    if (id.isEmpty())
        return;
    showBelow (buildBendMenu (id), chip, *this, [id] (SystemPage& s, int item) { s.chooseBend (id, item); }, 2);
}

void SystemPage::showFxCountMenu()
{
    showBelow (buildFxCountMenu(), fxCountChip, *this, [] (SystemPage& s, int id) { s.chooseFxCount (id); });
}

void SystemPage::showDefaultPresetMenu()
{
    // The choice arrives after this method has returned, so the list is shared with the callback.
    // It is also the very list the menu was built from, so an id still finds its preset if the
    // library changes while the menu is open.
    auto keys = std::make_shared<juce::StringArray>();
    auto menu = buildDefaultPresetMenu (*keys);
    showBelow (std::move (menu), defaultPresetChip, *this,
               [keys] (SystemPage& s, int id) { s.chooseDefaultPreset (id, *keys); });
}

// ---- reset ------------------------------------------------------------------------------------
std::unique_ptr<juce::AlertWindow> SystemPage::makeResetAlert()
{
    const juce::String message ("Set every setting on this sheet back to its default? Tuning, velocity, bend, voice, MIDI, "
                                "randomiser and display options all return to how a new instance starts. Your sound, your "
                                "presets and the default preset are not touched.");
    auto alert = std::make_unique<juce::AlertWindow> ("Reset settings", message, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*alert, this, message);
    alert->getProperties().set (props::varnMaxLines, 3);
    // The button values are the modal result: confirmResetSettings resets on 1 only, so CANCEL and
    // Escape, both 0, leave everything as it is.
    alert->addButton ("RESET SETTINGS", 1);
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return alert;
}

void SystemPage::confirmResetSettings()
{
    // Ownership leaves the unique_ptr here. enterModalState is told not to delete the window on
    // dismissal (its last argument is false), so the callback has to do it.
    auto* alert = makeResetAlert().release();
    resetAlert = alert;
    juce::Component::SafePointer<SystemPage> safe (this);
    juce::Component::SafePointer<juce::AlertWindow> safeAlert (alert);
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [safe, safeAlert] (int result)
                                {
                                    if (result == 1 && safe != nullptr)
                                        safe->resetSettings();
                                    // Runs for every result, and also when the sheet has gone. The
                                    // safe pointer is null if the window was already deleted, and
                                    // deleting null does nothing.
                                    delete safeAlert.getComponent();
                                }),
                            false);
}

void SystemPage::resetSettings()
{
    auto& um = processor.undoManager;
    // Values still waiting outside the tree are flushed first, while the earlier transaction is
    // open. After beginNamedTransaction they would be recorded, and undone, as part of RESET
    // SETTINGS.
    processor.absorbForeignParameterValues();
    tree.copyState();
    um.beginNamedTransaction ("RESET SETTINGS");

    for (const auto* id : globalIds)
        if (auto* p = tree.getParameter (id))
        {
            const float def = p->getDefaultValue();
            // Both sides are normalised values. A parameter already at its default is left out, so
            // the host receives no empty gesture for it.
            if (! (p->getValue() == def))
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (def);
                p->endChangeGesture();
            }
        }

    palix::commitParameterStep (tree);

    // The randomiser's switches are written after the step has closed, each even when it
    // already holds its default: the undo of RESET SETTINGS leaves them alone.
    for (const auto* id : randomiserIds)
        if (auto* p = tree.getParameter (id))
        {
            const float def = juce::jlimit (0.0f, 1.0f, p->getDefaultValue());
            // setParameterPlain is given the value in the parameter's own range, so the normalised
            // default is converted first.
            processor.setParameterPlain (id, p->convertFrom0to1 (def));
        }

    // The values below use the menus' own encoding without the id offset: channel 0 is OMNI, range
    // 48 is the entry marked MPE STANDARD, and an FX count of 0 is AUTO.
    processor.setMidiChannel (0);
    processor.setMpeOn (false);
    processor.setMpeRange (48);
    processor.setRandomAmount (100);
    processor.setRandomFxCount (0);
    processor.randomTuneTypes.store (false);
    processor.setRandomiseMask (1920);
    setTooltipDelayIndex (2);
    processor.setSpecFft (2);
    // The selector is set to the same index as the processor, here and for the FX visuals below,
    // so that the sheet shows what was just stored.
    spectrum.setSelected (2);
    processor.setFxVisualsMode (0);
    fxVisuals.setSelected (0);
    if (onScale)
        onScale (1.1f);
    // The refreshes come last because they redraw the sheet from the values set above; run
    // earlier, they would show the old ones.
    refreshUiScaleSelection();
    refreshChipTexts();
    refreshRandomiser();
    refreshBendChips();
    repaint();
}
} // namespace varn
