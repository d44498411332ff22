#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class PALIXAudioProcessor;

// The editor's model of the modulation matrix. The processor owns the authoritative rows;
// the store mirrors them for the widgets, applies their edits and hands every edit back to
// the processor as one step of its undo history. Each committed edit comes back through the
// processor's modulation-rows callback (the editor makes the store pull then), so the store
// never drifts from what the engine plays. A drag (a ring being turned) is a gesture: the
// processor hears the rows at most every 32 ms while it runs, and the whole drag is one step.
// Message thread only.
namespace varn
{
// ---- the modulation sources ---------------------------------------------------------------
inline constexpr int numModSources = 32;
namespace modSource
{
inline constexpr int mod1 = 0, wheel = 4, env1A = 5, vel = 9, note = 10, at = 11, rnd = 12, env2 = 13, macro1 = 16,
                     bend = 24, key = 25, pressure = 26, slide = 27, voiceA = 28;
} // namespace modSource

// "MOD 1".."MOD 4", "WHEEL", "ENV1 A".., "VEL", "NOTE", "AT", "RND", "ENV2".."ENV4", "M1".."M8",
// "BEND", "KEY", "PRESSURE", "SLIDE", "VOICE A".."VOICE D"; "?" for any other index.
juce::String modSourceName (int source);
// The source's colour from the theme's hue palettes; 0xff6a6a6a for any other index.
juce::Colour modSourceColour (int source);
// True for the sources that swing both ways by default (NOTE, RND, BEND, KEY, SLIDE, VOICE A-D).
bool isBipolarByDefault (int source) noexcept;

// ---- one row ------------------------------------------------------------------------------
struct ModAssign
{
    int modIdx = 0;       // source 0..31
    juce::String target;  // target parameter id
    float depth = 0.5f;   // -1..1
    bool bipolar = false; // swings both ways around the value instead of one way from it
    bool mute = false;    // kept in the list without effect

    bool operator== (const ModAssign&) const = default;
};

// The row every add makes when it is not given values: KEY at full depth both ways, any
// other source at half depth, both ways for the sources that are bipolar by default.
ModAssign defaultModAssign (int source, const juce::String& target);

class ModAssignStore;

// ---- the owner of the store (the editor) --------------------------------------------------
class ModAssignHost
{
public:
    virtual ~ModAssignHost() = default;
    virtual ModAssignStore& getModAssignStore() = 0;
    virtual PALIXAudioProcessor& getProcessor() = 0;
    // Raised each time the processor reports a change of the MIDI CC map (starts at 1).
    virtual int getMidiMapRevision() = 0;
    // Brings the part of the editor that holds the parameter into view; nothing by default.
    virtual void focusParameter (const juce::String& parameterId) { juce::ignoreUnused (parameterId); }
};

// The nearest ancestor of the component (from its parent up) that is a ModAssignHost.
ModAssignHost* findModAssignHost (const juce::Component& component);

// ---- the store ----------------------------------------------------------------------------
class ModAssignStore : public juce::ChangeBroadcaster, public juce::Timer
{
public:
    static constexpr int maxRows = 256;
    // During a gesture the processor hears the rows at most once in this many ms.
    static constexpr juce::uint32 pushIntervalMs = 32;

    explicit ModAssignStore (PALIXAudioProcessor& processor);
    // Ends an open gesture (its change becomes one undo step) and stops the timer.
    ~ModAssignStore() override;

    PALIXAudioProcessor& getProcessor() noexcept { return processor; }

    // ---- queries --------------------------------------------------------------------------
    const std::vector<ModAssign>& getRows() const noexcept { return rows; }
    int size() const noexcept { return (int) rows.size(); }

    const ModAssign* findRowForTarget (const juce::String& id) const;
    bool hasActiveRowFor (const juce::String& id) const;
    std::vector<ModAssign> rowsForTarget (const juce::String& id) const;
    // The unmuted row of the selected source on the id (none without a selected source).
    const ModAssign* findSelectedSourceRow (const juce::String& id) const;
    int indexOfSelectedSourceRow (const juce::String& id) const;
    // With a selected source as above; without one the only unmuted row on the id, else -1.
    int indexOfRowForKnob (const juce::String& id) const;
    // "MODULATED BY " and the sources of the unmuted rows on the id; empty when there are none.
    juce::String modulatedByText (const juce::String& id) const;
    // The rows as the processor exchanges them (an array of one object per row).
    juce::var serialiseAssignRows() const;
    bool isGestureOpen() const noexcept { return inGesture; }

    // ---- edits (each one step of the processor's undo history) -----------------------------
    // "label" is composed by the caller: the source caption, " > " and the parameter title.
    void addRow (int source, const juce::String& id);
    bool addRowNamed (int source, const juce::String& id, const juce::String& label);
    void addRowsForSource (int source, const juce::StringArray& ids);
    int replaceRowsOfTarget (const juce::String& id, const std::vector<ModAssign>& newRows);
    void removeRow (int index);
    void removeRowNamed (int index, const juce::String& name);
    void removeRows (std::vector<int>& indices);
    void setDepth (int index, float depth);
    void setMuted (int index, bool muted, const juce::String& label);
    void setBipolar (int index, bool bipolar, const juce::String& label);
    bool setSource (int index, int source, const juce::String& label);
    bool setTarget (int index, const juce::String& id, const juce::String& label);
    // 0 nothing changed, 1 added (or unmuted), 2 removed from all, 3 nothing added: matrix full.
    int toggleSourceOnTargets (int source, const juce::StringArray& ids, float depth, bool bipolar,
                               const juce::String& addName, const juce::String& removeName);

    // ---- gestures and the exchange with the processor --------------------------------------
    void beginAssignGesture (const juce::String& name);
    void endAssignGesture();
    void pullFromProcessor();

    // The source selected in the modulation panel, -1 for none; the panel writes it and then
    // sends the change message.
    int selectedSource = -1;

    void timerCallback() override;

protected:
    // The clock of the push throttle (a seam for tests).
    virtual juce::uint32 millisecondCounter() const { return juce::Time::getMillisecondCounter(); }

private:
    friend int remapFxSlotParamRows (ModAssignStore&, const juce::String&, const std::array<int, 10>&, int);

    int findPair (int source, const juce::String& id) const;
    bool pairMatchesSign (const ModAssign& row, int source, float depth) const;
    void commitAssignRows (const juce::var& before);
    void commitAssignRowsNamed (const juce::var& before, const juce::String& name);
    // During a gesture: pushes at once when the last push is old enough, else arms the timer.
    void noteGestureChange();
    void pushToProcessor();
    void performRowsAction (const juce::var& before);
    void closeParameterStep();

    PALIXAudioProcessor& processor;
    std::vector<ModAssign> rows;
    bool inGesture = false;
    bool dirty = false;
    bool timerArmed = false;
    juce::var before;
    juce::uint32 lastPushMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModAssignStore)
    JUCE_DECLARE_NON_COPYABLE (ModAssignStore)
};

// When the parameters of one FX slot are renumbered: every row on prefix + "p" + digit d is
// muted when bit d of muteMask is set, and moves to prefix + "p" + map[d]. One unnamed step
// when anything changed; the number of rows changed.
int remapFxSlotParamRows (ModAssignStore& store, const juce::String& prefix, const std::array<int, 10>& map,
                          int muteMask);

// ---- widgets that listen to the store ----------------------------------------------------
// Held by every widget that draws modulation: the store it is linked to and its listener.
// The store is held weakly, so a widget that outlives its editor's store unlinks safely.
class ModStoreClient
{
public:
    ModAssignStore* linkedStore() const noexcept { return storeLink.get(); }

private:
    friend ModAssignHost* connectModStoreClient (ModStoreClient&, juce::Component&, juce::ChangeListener&);
    friend void disconnectModStoreClient (ModStoreClient&);

    juce::WeakReference<ModAssignStore> storeLink;
    juce::ChangeListener* listener = nullptr;
};

// Links the client to the store of the host above the component and registers the listener
// there. Null when the client is already linked or no host is found.
ModAssignHost* connectModStoreClient (ModStoreClient& client, juce::Component& component, juce::ChangeListener& listener);
// Removes the listener from the store (when both are still there) and unlinks the client.
void disconnectModStoreClient (ModStoreClient& client);
} // namespace varn
