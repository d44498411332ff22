#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PALIXAudioProcessor;

// The popup menu every parameter control opens on right-click: MIDI learn, reset, typed
// entry, KEY MOD, adding modulation from any source (and smooth pitch modulation for the
// operator tuning controls) and removing each row on the parameter. Built from the current
// state on every click, shown asynchronously; the picked item runs afterwards, as one undo
// step where it changes something, and only while the control still exists.
namespace varn
{
class ModAssignStore;

// What a panel adds to the menu.
struct ParamMenuExtras
{
    bool allowModulation = true;
    std::function<void (juce::PopupMenu&)> addItems; // items 400-499, after TYPE VALUE…
    std::function<void (int, juce::RangedAudioParameter*, ModAssignStore*)> handleItem; // given id - 400
    std::function<float()> defaultValue; // normalised value for RESET TO DEFAULT
};

using TypeValueAction = std::function<void (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*)>;

namespace parammenu
{
inline constexpr int midiLearn = 1, unlearn = 2, reset = 3, typeValue = 4, keyMod = 5;
inline constexpr int removeBase = 100, addBase = 200, matrixFull = 299, addPitchBase = 300, extrasBase = 400;
} // namespace parammenu

// "<first 5 characters>pitch" for the operator tuning ids (op.A.fine → op.A.pitch), else empty.
juce::String pitchGroupOf (const juce::String& id);
// The macro's display name for M1-M8, else the source's name.
juce::String sourceDisplayName (PALIXAudioProcessor& processor, int source);
// sourceDisplayName + " > " + the parameter's short title.
juce::String modRowLabel (PALIXAudioProcessor& processor, int source, const juce::String& id);
// The learned controller of the id, -1 when it is not learned.
int learnedCcOf (PALIXAudioProcessor& processor, const juce::String& id);

juce::PopupMenu buildParameterMenu (const juce::Component& component, PALIXAudioProcessor& processor,
                                    const juce::String& id, const ModAssignStore* store, bool allowTypeValue,
                                    const ParamMenuExtras& extras);

// Carries out the picked item. Toasts go to the editor of the origin component (none
// without one).
void performParameterMenu (PALIXAudioProcessor& processor, const juce::String& id,
                           juce::RangedAudioParameter* parameter, ModAssignStore* store,
                           const TypeValueAction& typeValueAction, const std::function<void()>& afterReset,
                           const ParamMenuExtras& extras, int itemId, const juce::Component* origin = nullptr);

// The menu's result handler: runs the item only while the component exists.
std::function<void (int)> parameterMenuCallback (juce::Component& component, const juce::String& id,
                                                 juce::RangedAudioParameter* parameter, ModAssignStore* store,
                                                 TypeValueAction typeValueAction, std::function<void()> afterReset,
                                                 ParamMenuExtras extras);

// The entry point of every control; false (and no menu) without a host above the component.
bool showParameterMenu (juce::Component& component, const juce::String& id, juce::RangedAudioParameter* parameter,
                        ModAssignStore* store, TypeValueAction typeValueAction, std::function<void()> afterReset,
                        ParamMenuExtras extras);

// Extras with the QUICK ASSIGN section for the targets (none without a store or for kind 0);
// a full matrix is reported in the editor of the origin component, while it exists.
ParamMenuExtras makeQuickAssignMenuExtras (ModAssignStore* store, const juce::StringArray& targets, int kind,
                                           const juce::String& label, juce::Component* origin = nullptr);
} // namespace varn
