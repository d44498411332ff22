#pragma once

// The project's headless VST3 host: loads a built bundle the way a real host does
// (JUCE's VST3 hosting), lists its parameters, prepares it, sends MIDI, renders audio
// and saves and restores state. Used by the varn_host tool and the host tests.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace varnhost
{

// The bundle folder (NAME.vst3) that holds a plug-in binary built at
// NAME.vst3/Contents/<arch>/NAME.so.
juce::File bundleFromBinary (const juce::File& binary);

struct TimedMidi
{
    int sampleOffset = 0;
    juce::MidiMessage message;
};

class Session
{
public:
    Session();
    ~Session();

    // Loads the first plug-in in the bundle; returns an error text, empty on success.
    juce::String load (const juce::File& bundle);

    juce::AudioPluginInstance* instance() const noexcept { return plugin.get(); }
    const juce::PluginDescription& description() const noexcept { return desc; }

    // Prepares with the given layout: stereo out, and the sidechain enabled when asked.
    bool prepare (double sampleRate, int blockSize, bool enableSidechain = false);

    // Renders numSamples in host blocks of the prepared size; events are placed by
    // absolute sample offset from the start of this call.
    juce::AudioBuffer<float> render (int numSamples, const std::vector<TimedMidi>& events = {},
                                     const juce::AudioBuffer<float>* sidechain = nullptr);

    // Host transport given to the plug-in while rendering (tempo, position).
    void setTransport (double bpm, double ppqStart, bool playing);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock&);

    double sampleRate() const noexcept { return rate; }
    int blockSize() const noexcept { return block; }

private:
    struct PlayHead;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<PlayHead> playHead;
    double rate = 48000.0;
    int block = 512;
    bool prepared = false;
};

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// The state as a host keeps it: the VST3 component state carries the plug-in's chunk ("VC2!",
// length, XML text, 0) followed by the framework's own trailer. The chunk out of a host state
// (empty when there is none), and a host state that carries a chunk.
juce::MemoryBlock pluginChunkOf (const juce::MemoryBlock& hostState);
juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginChunk);

// Gives the plug-in the editor size a session saved at that size restores ("editorW",
// "editorH" of its state document); the next editor opens at it. An error text, empty on success.
juce::String restoreEditorSize (Session& session, int width, int height);

// The window of the editor at a UI size in percent, as the plug-in sizes it: the sizes of the
// settings sheet's UI SCALE (75 % = 0.825, 90 % = 1 x the 1129 x 728 design, 100 % = 1.1, 110 %
// = 1.21, 125 % = 1.375, 150 % = 1.65, 175 % = 1.925), any other percent that share of 1.1; the
// width rounded within 564 ... 2258 and the height following the design's aspect.
juce::Rectangle<int> editorWindowForPercent (int percent);

// What the host process (every thread, the editor's rendering included) spends, as a share
// of one core: with the plug-in loaded and its editor closed, and with the editor open at rest.
struct EditorLoad
{
    double withoutEditor = 0.0;
    double editorAtRest = 0.0;
};

// Opens the plug-in's editor in a window of its own at the screen's top-left corner, at the
// size of the UI scale (the size a session saved at that UI SCALE choice opens at), runs the
// message loop for waitMs and reads the window back from the screen; the window must keep
// that size. Needs a window system (an X server on Linux); runs the message loop, so once per
// process. An error text, empty on success.
juce::String snapshotEditor (Session& session, int percent, int waitMs, EditorLoad& load, juce::Image& picture);

// Opens the editor at its own size, then resizes the open window to `request` as a host does
// (the plug-in's size check decides what the window takes) and runs the message loop for
// waitMs; `settled` is the size the window keeps. An error text, empty on success.
juce::String resizeEditor (Session& session, juce::Rectangle<int> request, int waitMs, juce::Rectangle<int>& settled,
                           juce::Image& picture);

// Opens the editor at the UI size in percent (as a session saved at it does), then resizes the
// open window to each of `requests` in turn as a host does, each once the last has settled
// (stepMs apart); `settled` gets the size the window keeps after each, and `picture` the window
// as the screen shows it after the last. An error text, empty on success.
juce::String resizeEditorInTurn (Session& session, int percent, const std::vector<juce::Rectangle<int>>& requests,
                                 int stepMs, std::vector<juce::Rectangle<int>>& settled, juce::Image& picture);

// Opens the editor at the UI size in percent, clicks the left button at a point of the design
// (1129 x 728 pixels, scaled to the window) once the window shows it drawn, and reads the window's area
// back from the screen at each of the times after the click (ms, ascending), one picture
// each; what a click opens (a menu) is on them. An error text, empty on success.
juce::String clickEditor (Session& session, int percent, juce::Point<float> designPoint, const std::vector<int>& afterMs,
                          std::vector<juce::Image>& pictures);

// What a run of menu openings saw: the rounds in which a menu showed and went after Escape, the
// clicks and keys made again because nothing came of the first, and the window system errors the
// plug-in caused meanwhile (one line per kind).
struct MenuRounds
{
    int opened = 0;
    int closed = 0;
    int retries = 0;
    int windowSystemErrors = 0;
    juce::StringArray errorKinds;
};

// How the menus are opened: with the right button instead of the left, and the points of the
// design clicked once each (left, a pause between) before the first round, as a user makes edits
// that a menu then lists.
struct MenuClicks
{
    bool right = false;
    std::vector<juce::Point<float>> first;
};

// Opens the editor at the UI size in percent, then `count` times in turn clicks at a point of the
// design, waits until a menu shows on the screen, presses Escape, waits until the menu has gone
// and moves the pointer off the window (so that no tooltip opens), as a user opens and closes a
// menu. The first click waits until the window shows the editor drawn. A round counts as opened
// only when its menu was seen on the screen, and as closed only when that menu was then seen to
// go. A click or key that brought nothing in 2 s is made again, three times at the most, and the
// last is waited for up to 30 s (a round whose menu never showed is not closed).
// When the message loop stops answering for `stuckAfterMs`, the process prints where its threads
// wait and ends with exit code 3 instead of hanging. An error text, empty on success.
juce::String openMenusInTurn (Session& session, int percent, juce::Point<float> designPoint, int count,
                              int stuckAfterMs, MenuRounds& rounds, const MenuClicks& clicks = {});
} // namespace varnhost
