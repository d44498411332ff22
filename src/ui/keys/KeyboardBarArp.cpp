// The bar's arpeggiator side: the ARP section's refresh, stepping the mode through the 18 modes
// and the USER patterns, ARP LEARN into the pattern library, renaming a USER pattern and the
// ARP picker.
#include "ui/keys/KeyboardBar.h"

#include "params/SyncDivisions.h"
#include "processor/PluginProcessor.h"
#include "ui/base/CallOut.h"
#include "ui/base/OutsideNames.h"
#include "ui/keys/ParameterSteps.h"

#include <cmath>

namespace varn
{
namespace
{
// Two patterns are the same when their steps are.
bool samePattern (const palix::arp::Pattern& a, const palix::arp::Pattern& b) { return palix::arp::patternEquals (a, b); }
} // namespace

// Takes one snapshot of the arp settings with each number rounded and held in range, so the
// refresh and the mode stepping work from the same limits.
KeyboardBar::ArpState KeyboardBar::readArpState() const
{
    ArpState s;
    s.on = watched.arpOn.raw() > 0.5f;
    // Rounding comes before the cast because a cast alone drops the fraction: a raw 14.6 reads as
    // mode 15, not 14.
    s.mode = juce::jlimit (0, 18, (int) std::lround (watched.arpMode.raw()));
    s.rate = juce::jlimit (0, 41, (int) std::lround (watched.arpRate.raw()));
    const int octaves = (int) std::lround (watched.arpOctaves.raw());
    // Zero and negative octave counts read as 1 and larger ones stop at 4, so 0 gives 1 and 6
    // gives 4.
    s.octaves = octaves <= 0 ? 1 : juce::jmin (octaves, 4);
    s.pattern = processor.getArpPattern();
    s.patternName = processor.getArpPatternName();
    return s;
}

// Learning is handled before the state is read, because storing a learned pattern changes the
// pattern and name shown below. The LED, the chip and the play step each have their own change
// test, so an idle refresh repaints none of them.
void KeyboardBar::refreshArp()
{
    if (processor.getArpLearnState() == 1)
        processor.pollArpLearn();
    // The state is asked for again instead of using an else, so a poll that completes the learn is
    // stored in this same refresh.
    if (processor.getArpLearnState() == 2)
        storeLearnedPattern();

    const auto s = readArpState();
    const auto& c = arpCache;
    if (! arpCacheValid || s.on != c.on || s.mode != c.mode || s.rate != c.rate || s.octaves != c.octaves
        || ! samePattern (s.pattern, c.pattern) || s.patternName != c.patternName)
    {
        arpCache = s;
        arpCacheValid = true;
        arpLed.repaint();
    }
    arpKnobs.update (s.on);

    const int held = processor.arpRunner.heldCount.load (std::memory_order_relaxed);
    // The preview uses 4 notes while the arp is off or no key is held, otherwise the held count up
    // to 16: 3 held gives 3, 20 held gives 16.
    const int noteCount = s.on && held > 0 ? juce::jmin (held, 16) : 4;
    const auto text = s.mode == arpUserMode ? (s.patternName.isNotEmpty() ? outsidenames::markControls (s.patternName) : juce::String ("USER"))
                                            : arpModeName (s.mode);
    auto& chip = arpModeChip;
    // The chip compares against what it last laid out, not against arpCache, so clearing
    // arpCacheValid repaints the LED without laying out the preview again.
    if (! chip.shown.stored || chip.shown.mode != s.mode || chip.text != text || chip.lit != s.on
        || ! samePattern (chip.shown.pattern, s.pattern) || chip.shown.noteCount != noteCount)
    {
        chip.text = text;
        chip.lit = s.on;
        chip.shown = { s.mode, noteCount, s.pattern, true };
        palix::arp::layoutPreview (s.mode, palix::syncDivisionIndex (9, 0), 1, 0.6f, 0.0f, s.pattern, chip.preview, 4.0, noteCount);
        chip.repaint();
    }

    // Relaxed loads give no order between the counters, so step and running may belong to
    // different moments. The step is therefore range checked before it is used.
    const int step = processor.arpRunner.lastStepIndex.load (std::memory_order_relaxed);
    const bool running = processor.arpRunner.running.load (std::memory_order_relaxed) != 0;
    // Modes 15 to 17 show no play step. Otherwise the step must lie within the drawn ones, 8 at
    // most: with 6 shown, step 5 lights and step 6 gives -1.
    const int playStep = s.on && (s.mode < 15 || s.mode > 17) && running && step >= 0 && step < juce::jmin (8, chip.preview.shown)
                             ? step
                             : -1;
    if (playStep != chip.currentStep)
    {
        chip.currentStep = playStep;
        // Only the strip that shows the step is repainted, as this can change on every refresh
        // while the arp runs.
        chip.repaint (12, 3, 18, 10);
    }

    if (auto* picker = openArpPicker.getComponent())
        picker->poll();
}

// Treats the built-in modes and the library patterns as one ring and returns the index it lands
// on, with patterns counted from numArpModes up.
int KeyboardBar::stepArpMode (int direction)
{
    const auto list = loadArpPatterns();
    const int n = numArpModes + (int) list.size();
    const auto s = readArpState();
    int current = -1;
    if (s.mode < numArpModes)
        current = s.mode;
    else
    {
        // The first pass wants steps and name to match, which tells apart two library entries with
        // equal steps. The second accepts equal steps alone, for a pattern held under another
        // name.
        for (size_t i = 0; i < list.size() && current < 0; ++i)
            if (samePattern (list[i].pattern, s.pattern) && list[i].name == s.patternName)
                current = numArpModes + (int) i;
        for (size_t i = 0; i < list.size() && current < 0; ++i)
            if (samePattern (list[i].pattern, s.pattern))
                current = numArpModes + (int) i;
    }
    // Adding n keeps the remainder from going negative: with 18 modes and 2 patterns, back from 0
    // gives 19 and forward from 19 gives 0. A pattern not in the library leaves current at -1, so
    // forward starts at 0 and back at the last entry.
    const int next = current >= 0 ? (direction < 0 ? (current - 1 + n) % n : (current + 1) % n) : (direction < 0 ? n - 1 : 0);
    if (next >= numArpModes)
    {
        const auto& entry = list[(size_t) (next - numArpModes)];
        processor.setArpPatternWithUndo (entry.pattern, entry.name, "ARP MODE: " + entry.name, true);
    }
    else
    {
        setArpModeOn (processor, next, "ARP MODE: " + arpModeName (next));
    }
    arpCacheValid = false;
    refreshArp();
    return next;
}

void KeyboardBar::toggleArpLearn()
{
    const int state = processor.getArpLearnState();
    if (state == 0)
        processor.startArpLearn();
    else if (state == 1)
    {
        processor.finishArpLearn();
        // Finishing need not yield a pattern, so the state is read again and only 2 leads to
        // storing.
        if (processor.getArpLearnState() == 2)
            storeLearnedPattern();
    }
    else
        storeLearnedPattern();
    if (auto* picker = openArpPicker.getComponent())
        picker->repaint();
}

void KeyboardBar::storeLearnedPattern()
{
    const auto list = loadArpPatterns();
    const auto name = nextArpPatternName (list);
    palix::arp::Pattern learned;
    // Nothing has been changed yet when there is no pattern to take, so returning here leaves
    // preset and library as they were.
    if (! processor.takeArpLearnPattern (learned))
        return;
    if (! processor.setArpPatternWithUndo (learned, name, "ARP LEARN", true))
        return;
    // The processor's own copy is saved, so the library entry matches what stepArpMode later
    // compares it with. Setting it first also means a full library still leaves the learned
    // pattern loaded.
    if (saveArpPattern (name, processor.getArpPattern(), list) == arpPatternSlotsFull)
        showMessage ("Pattern not added to the library",
                     "All six USER pattern slots are used: delete one in the ARP picker (right-click it) to keep this one. It is still saved in this preset.");
    if (auto* picker = openArpPicker.getComponent())
        picker->reloadUserPatterns();
    arpCacheValid = false;
    refreshArp();
}

void KeyboardBar::showRenamePatternDialog (int slot)
{
    const auto list = loadArpPatterns();
    if (slot < 0 || slot >= (int) list.size())
        return;
    // The dialog renames the pattern it was opened for: a learn or a delete while it is open may
    // move that pattern to another slot.
    const auto file = list[(size_t) slot].file;
    const juce::String message ("Name for this arp pattern:");
    auto* alert = new juce::AlertWindow ("Rename pattern", message, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*alert, this, message);
    alert->addTextEditor ("name", list[(size_t) slot].name);
    alert->addButton ("RENAME", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    trackDialog (alert);
    juce::Component::SafePointer<KeyboardBar> safeBar (this);
    juce::Component::SafePointer<juce::AlertWindow> safeAlert (alert);
    // The final false leaves deleting the window to this callback, which must read the text first.
    // Both pointers are checked because the bar or the window may be gone by the time it runs.
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([safeBar, safeAlert, file] (int result)
    {
        juce::String typed;
        if (auto* a = safeAlert.getComponent())
        {
            typed = a->getTextEditorContents ("name");
            delete a;
        }
        if (safeBar != nullptr && result == 1)
            safeBar->renameArpPatternFile (file, typed);
    }), false);
}

bool KeyboardBar::renameArpPatternAt (int slot, const juce::String& newName)
{
    const auto list = loadArpPatterns();
    if (slot < 0 || slot >= (int) list.size())
        return false;
    return renameListedArpPattern (list, list[(size_t) slot], newName);
}

// Looks the file up in a freshly loaded list, so a changed slot order does no harm. A file no
// longer listed returns false without a message.
bool KeyboardBar::renameArpPatternFile (const juce::File& file, const juce::String& newName)
{
    const auto list = loadArpPatterns();
    for (const auto& entry : list)
        if (entry.file == file)
            return renameListedArpPattern (list, entry, newName);
    return false;
}

bool KeyboardBar::renameListedArpPattern (const std::vector<UserArpPattern>& list, const UserArpPattern& entry,
                                          const juce::String& newName)
{
    // Use is judged by steps alone, so a loaded pattern with the same steps takes the new name
    // even if its old name differed.
    const bool inUse = samePattern (entry.pattern, processor.getArpPattern());
    if (! renameArpPattern (entry, newName, list))
    {
        showMessage ("Pattern not renamed", "That name is empty or already used by another pattern.");
        return false;
    }
    // The name is trimmed, then cut to 24 characters, so a 30 character name keeps its first 24.
    if (inUse)
        processor.setArpPatternWithUndo (entry.pattern, newName.trim().substring (0, 24), "ARP RENAME", false);
    if (auto* picker = openArpPicker.getComponent())
        picker->reloadUserPatterns();
    arpCacheValid = false;
    refreshArp();
    return true;
}

std::unique_ptr<ArpPicker> KeyboardBar::makeArpPicker()
{
    auto picker = std::make_unique<ArpPicker> (processor);
    juce::Component::SafePointer<KeyboardBar> safe (this);
    // The callbacks hold a SafePointer because the picker is handed to a call-out and may outlive
    // the bar.
    picker->onLearn = [safe]
    {
        if (safe != nullptr)
            safe->toggleArpLearn();
    };
    picker->onRename = [safe] (int slot)
    {
        if (safe != nullptr)
            safe->showRenamePatternDialog (slot);
    };
    return picker;
}

void KeyboardBar::showArpPicker (juce::Component* anchor, juce::Rectangle<int> area)
{
    if (pickersBlocked)
        return;
    auto picker = makeArpPicker();
    // The pointer is taken before the move below, which leaves the unique_ptr empty.
    openArpPicker = picker.get();
    auto& target = anchor != nullptr ? *anchor : static_cast<juce::Component&> (arpModeChip);
    // An empty area means the whole target, and without an anchor that target is the mode chip.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        area = target.getLocalBounds();
    if (openCallOutOf (std::move (picker), target, area, this) == nullptr)
        openArpPicker = nullptr;
}
} // namespace varn
