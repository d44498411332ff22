#pragma once

#include "engine/fx/FxModScaling.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PALIXAudioProcessor;

namespace palix
{
// How a parameter follows the played key: the modulation-scaling descriptor of its
// destination (kind 0 = it cannot; tempoSynced = it could, but is synced now).
using KeyTrackMapping = ModScaleSpec;
} // namespace palix

// KEY MOD (a row from the KEY source that makes a parameter follow the played key) and the
// ready-made QUICK ASSIGN rows of the FM matrix menus. Stateless: every call reads the
// processor's rows or the store afresh. Message thread only.
namespace varn
{
class ModAssignStore;

inline constexpr int keySource = 25;

// The key-tracking descriptor of the id; FX slot parameters follow their unit type (and
// its SYNC switch unless ignoreSync is set).
palix::KeyTrackMapping keyTrackMappingOf (PALIXAudioProcessor& processor, const juce::String& id, bool ignoreSync);

// The normalised depth that makes the parameter follow the key one semitone per semitone
// at its current value (the parameter may be null).
float keyTrackUnitDepth (const palix::KeyTrackMapping& mapping, const juce::RangedAudioParameter* parameter);

// 0 not trackable, 1 off (room left), 2 on, 3 KEY row muted, 4 off with a full matrix,
// 5 synced without a KEY row, 6 synced with one.
int keyModState (PALIXAudioProcessor& processor, const juce::String& id);

bool isKeyRowFor (const juce::var& row, const juce::String& id);

// Adds, removes or unmutes the id's KEY row as one undo step. 0 added, 1 removed,
// 2 unmuted; 3 matrix full, 4 not trackable, 5 off under sync (nothing changed).
int toggleKeyMod (PALIXAudioProcessor& processor, const juce::String& id, const juce::String& label,
                  const juce::String& undoName = {});

// The caption of a KEY row.
juce::String keyModLabel (float depth, bool isPitchLane, bool underSync);

// 1 an operator output level ("out.A"), 2 an FM amount between two operators ("mod.A.B").
int fmTargetKind (const juce::String& id);

struct QuickAssignPreset
{
    int source;
    float depth;
    bool bipolar;
    const char* caption;
};
extern const std::array<QuickAssignPreset, 5> quickAssignPresets;

// A separator, the header QUICK ASSIGN and the items 400..404 (ticked when every target
// already has the preset's row); nothing for kind 0 or no targets.
void addQuickAssignItems (juce::PopupMenu& menu, const ModAssignStore& store, const juce::StringArray& targets,
                          int kind, int unused = 0);
// Toggles the preset's rows on the targets as one step; the store's result code (3 also
// shows the matrix-full toast in the editor of the origin component, when given).
int applyQuickAssign (ModAssignStore& store, const juce::StringArray& targets, int preset, const juce::String& label,
                      const juce::Component* origin = nullptr);
} // namespace varn
