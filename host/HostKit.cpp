#include "HostKit.h"
#include "ScreenGrab.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace varnhost
{

juce::File bundleFromBinary (const juce::File& binary)
{
    return binary.getParentDirectory().getParentDirectory().getParentDirectory();
}

struct Session::PlayHead : public juce::AudioPlayHead
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    bool hasTransport = false;
    juce::int64 samplePos = 0;
    double rate = 48000.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasTransport)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePos);
        info.setTimeInSeconds ((double) samplePos / rate);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        return info;
    }
};

Session::Session() : playHead (std::make_unique<PlayHead>())
{
    formats.addFormat (new juce::VST3PluginFormat());
}

Session::~Session()
{
    if (plugin != nullptr && prepared)
        plugin->releaseResources();
    plugin.reset();
}

juce::String Session::load (const juce::File& bundle)
{
    if (! bundle.exists())
        return "no bundle at " + bundle.getFullPathName();

    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat vst3;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return "no plug-in found in " + bundle.getFullPathName();

    desc = *found[0];
    juce::String error;
    plugin = formats.createPluginInstance (desc, rate, block, error);
    if (plugin == nullptr)
        return error.isEmpty() ? juce::String ("could not create the plug-in") : error;
    plugin->setPlayHead (playHead.get());
    return {};
}

bool Session::prepare (double sampleRate, int blockSize, bool enableSidechain)
{
    if (plugin == nullptr)
        return false;
    if (prepared)
        plugin->releaseResources();

    auto layout = plugin->getBusesLayout();
    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference (0) = enableSidechain ? juce::AudioChannelSet::stereo()
                                                             : juce::AudioChannelSet::disabled();
    plugin->setBusesLayout (layout);

    rate = sampleRate;
    block = blockSize;
    playHead->rate = sampleRate;
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    prepared = true;
    return true;
}

void Session::setTransport (double bpm, double ppqStart, bool playing)
{
    playHead->hasTransport = true;
    playHead->bpm = bpm;
    playHead->ppq = ppqStart;
    playHead->playing = playing;
    playHead->samplePos = (juce::int64) std::llround (ppqStart * 60.0 / bpm * rate);
}

juce::AudioBuffer<float> Session::render (int numSamples, const std::vector<TimedMidi>& events,
                                          const juce::AudioBuffer<float>* sidechain)
{
    juce::AudioBuffer<float> out (2, juce::jmax (0, numSamples));
    out.clear();
    if (plugin == nullptr || ! prepared)
        return out;

    const int ins = plugin->getTotalNumInputChannels();
    const int outs = plugin->getTotalNumOutputChannels();
    const int channels = juce::jmax (ins, outs, 2);
    juce::AudioBuffer<float> io (channels, block);

    for (int pos = 0; pos < numSamples; pos += block)
    {
        const int n = juce::jmin (block, numSamples - pos);
        io.setSize (channels, n, false, false, true);
        io.clear();
        // The sidechain arrives on the input channels (outputs overwrite in place).
        if (sidechain != nullptr)
            for (int ch = 0; ch < juce::jmin (ins, sidechain->getNumChannels()); ++ch)
                if (pos < sidechain->getNumSamples())
                    io.copyFrom (ch, 0, *sidechain, ch, pos, juce::jmin (n, sidechain->getNumSamples() - pos));

        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sampleOffset >= pos && e.sampleOffset < pos + n)
                midi.addEvent (e.message, e.sampleOffset - pos);

        plugin->processBlock (io, midi);
        for (int ch = 0; ch < 2 && ch < io.getNumChannels(); ++ch)
            out.copyFrom (ch, pos, io, ch, 0, n);

        playHead->samplePos += n;
        if (playHead->hasTransport)
            playHead->ppq += (double) n / rate * playHead->bpm / 60.0;
    }
    return out;
}

juce::MemoryBlock Session::saveState()
{
    juce::MemoryBlock mb;
    if (plugin != nullptr)
        plugin->getStateInformation (mb);
    return mb;
}

void Session::restoreState (const juce::MemoryBlock& mb)
{
    if (plugin != nullptr)
        plugin->setStateInformation (mb.getData(), (int) mb.getSize());
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::MemoryBlock pluginChunkOf (const juce::MemoryBlock& hostState)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()) || component.getSize() < 9)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (component.getData()) == 0x21324356u
                            ? (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4)
                            : 0;
    if (length == 0 || length + 9 > component.getSize())
        return {};

    return juce::MemoryBlock (component.getData(), length + 9);
}

juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginChunk)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (pluginChunk.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (head, out);
    return out;
}

juce::String restoreEditorSize (Session& session, int width, int height)
{
    const auto chunk = pluginChunkOf (session.saveState());
    auto doc = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (doc == nullptr)
        return "the plug-in's state has no document";
    doc->setAttribute ("editorW", width);
    doc->setAttribute ("editorH", height);
    juce::MemoryBlock sized;
    juce::AudioProcessor::copyXmlToBinary (*doc, sized);
    session.restoreState (hostStateFor (sized));
    return {};
}

} // namespace varnhost

namespace varnhost
{
juce::Rectangle<int> editorWindowForPercent (int percent)
{
    // The plug-in's own table and arithmetic (single precision, ties to even).
    static constexpr std::pair<int, float> sizes[] = { { 75, 0.825f }, { 90, 1.0f },    { 100, 1.1f },  { 110, 1.21f },
                                                       { 125, 1.375f }, { 150, 1.65f }, { 175, 1.925f } };
    float factor = (float) percent * 1.1f / 100.0f;
    for (const auto& [p, f] : sizes)
        if (p == percent)
            factor = f;
    const int w = (int) std::nearbyint (juce::jlimit (564.0f, 2258.0f, factor * 1129.0f));
    return { 0, 0, w, (int) std::nearbyint ((float) w * 728.0f / 1129.0f) };
}

namespace
{
// CPU time of the whole process (every thread) over a stretch of wall time.
struct CpuSpan
{
    std::clock_t cpu = 0;
    double wallMs = -1.0;

    void begin() { *this = { std::clock(), juce::Time::getMillisecondCounterHiRes() }; }
    double shareOfOneCore() const
    {
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallMs) / 1000.0;
        return wallMs >= 0.0 && wall > 0.0 ? (double) (std::clock() - cpu) / (double) CLOCKS_PER_SEC / wall : 0.0;
    }
};
} // namespace

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}
} // namespace

namespace
{
// The plug-in's editor in a window of its own at the screen's top-left corner; without one,
// the reason, and the message loop is told to end.
void openEditorWindow (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor,
                       juce::String& error)
{
    editor.reset (plugin.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in made no editor";
        juce::MessageManager::getInstance()->stopDispatchLoop();
        return;
    }
    editor->setOpaque (true);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    editor->toFront (false);
}

// One run of the message loop, in phases: the plug-in without its editor (the baseline); the
// editor opened at its own size; resized once it has shown when a size is asked for, as a user
// or a host resizes an open window; then at rest; then the picture is taken.
juce::String runEditor (Session& session, std::optional<juce::Rectangle<int>> resizeTo, int waitMs, EditorLoad& load,
                        juce::Rectangle<int>& settled, juce::Image& picture)
{
    auto* plugin = session.instance();
    if (plugin == nullptr)
        return "no plug-in loaded";
    if (! plugin->hasEditor())
        return "the plug-in has no editor";
    installQuietWindowSystemErrors();

    constexpr int phaseMs = 600;
    const int restMs = std::max (2, waitMs);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    CpuSpan span;
    span.begin();
    juce::String error;

    juce::Timer::callAfterDelay (phaseMs, [&]
    {
        load.withoutEditor = span.shareOfOneCore();
        openEditorWindow (*plugin, editor, error);
    });
    juce::Timer::callAfterDelay (2 * phaseMs, [&]
    {
        if (editor != nullptr && resizeTo.has_value())
            editor->setBounds (*resizeTo);
    });
    juce::Timer::callAfterDelay (2 * phaseMs + restMs / 2, [&] { span.begin(); });
    // A loaded machine (or a slow X server) may still be drawing when the rest ends: pictures
    // are taken a little apart until two in a row agree, so the one kept is what the window
    // settled on rather than a frame half way through its first paint or a resize.
    int attempts = 0;
    std::function<void()> settle = [&]
    {
        if (editor == nullptr)
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        const auto area = juce::Desktop::getInstance().getDisplays().logicalToPhysical (editor->getScreenBounds());
        auto next = grabScreenArea (area, error);
        const bool settledHere = error.isNotEmpty() || samePixels (picture, next) || ++attempts >= 20;
        picture = next;
        if (settledHere)
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else
            juce::Timer::callAfterDelay (250, [&] { settle(); });
    };
    juce::Timer::callAfterDelay (2 * phaseMs + restMs, [&]
    {
        load.editorAtRest = span.shareOfOneCore();
        settle();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    if (editor == nullptr)
        return error.isNotEmpty() ? error : juce::String ("the editor did not open");

    settled = editor->getBounds();
    editor->setVisible (false);
    editor->removeFromDesktop();
    editor.reset();
    return error;
}
} // namespace

juce::String snapshotEditor (Session& session, int percent, int waitMs, EditorLoad& load, juce::Image& picture)
{
    // A UI SCALE choice is the plug-in's own resize; the size it leaves is kept with the
    // session, and the editor opens at it. (A host resize is another thing: the plug-in's size
    // check decides what the window takes, see resizeEditor.)
    const auto window = editorWindowForPercent (percent);
    if (auto err = restoreEditorSize (session, window.getWidth(), window.getHeight()); err.isNotEmpty())
        return err;
    juce::Rectangle<int> settled;
    if (auto err = runEditor (session, std::nullopt, waitMs, load, settled, picture); err.isNotEmpty())
        return err;
    if (settled.getWidth() != window.getWidth() || settled.getHeight() != window.getHeight())
    {
        picture = {};
        return "the editor window is " + settled.toString() + ", not " + window.toString();
    }
    return {};
}

juce::String resizeEditor (Session& session, juce::Rectangle<int> request, int waitMs, juce::Rectangle<int>& settled,
                           juce::Image& picture)
{
    EditorLoad load;
    return runEditor (session, request, waitMs, load, settled, picture);
}

namespace
{
// The loaded plug-in, its editor size kept for the percent's window, window system errors quiet.
juce::String prepareEditorAt (Session& session, int percent, juce::AudioPluginInstance*& plugin)
{
    plugin = session.instance();
    if (plugin == nullptr || ! plugin->hasEditor())
        return "no plug-in with an editor loaded";
    const auto window = editorWindowForPercent (percent);
    if (auto err = restoreEditorSize (session, window.getWidth(), window.getHeight()); err.isNotEmpty())
        return err;
    installQuietWindowSystemErrors();
    return {};
}

bool holdsMoreThanOneColour (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y) != first)
                return true;
    return false;
}

// Runs `next` once the window of the editor shows it drawn: two pictures of its area taken a
// little apart agree and hold more than one colour (a window the X server has mapped but the
// editor has not painted yet is one colour). A loaded machine draws the first frame seconds
// late; after a minute `next` runs anyway (and finds what it finds).
void waitUntilDrawn (std::unique_ptr<juce::AudioProcessorEditor>& editor, juce::String& error, std::function<void()> next)
{
    struct Wait
    {
        juce::Image last;
        juce::uint32 since = juce::Time::getMillisecondCounter();
    };
    auto wait = std::make_shared<Wait>();
    auto poll = std::make_shared<std::function<void()>>();
    // The poll lives as long as a timer is to call it again.
    *poll = [&editor, &error, next, wait, weak = std::weak_ptr<std::function<void()>> (poll)]
    {
        if (editor == nullptr || error.isNotEmpty() || juce::Time::getMillisecondCounter() - wait->since > 60000)
            return next();
        const auto area = juce::Desktop::getInstance().getDisplays().logicalToPhysical (editor->getScreenBounds());
        juce::String grabError;
        auto shot = grabScreenArea (area, grabError);
        const bool drawn = shot.isValid() && samePixels (shot, wait->last) && holdsMoreThanOneColour (shot);
        wait->last = shot;
        if (drawn)
            return next();
        if (auto again = weak.lock())
            juce::Timer::callAfterDelay (250, [again] { (*again)(); });
    };
    juce::Timer::callAfterDelay (250, [poll] { (*poll)(); });
}

// Closes the window a run opened; the run's error, or why the editor never opened.
juce::String closeEditorWindow (std::unique_ptr<juce::AudioProcessorEditor>& editor, const juce::String& error)
{
    if (editor == nullptr)
        return error.isNotEmpty() ? error : juce::String ("the editor did not open");
    editor->setVisible (false);
    editor->removeFromDesktop();
    editor.reset();
    return error;
}
} // namespace

juce::String resizeEditorInTurn (Session& session, int percent, const std::vector<juce::Rectangle<int>>& requests,
                                 int stepMs, std::vector<juce::Rectangle<int>>& settled, juce::Image& picture)
{
    juce::AudioPluginInstance* plugin = nullptr;
    if (auto err = prepareEditorAt (session, percent, plugin); err.isNotEmpty())
        return err;

    constexpr int openMs = 600, shownMs = 600;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::String error;
    settled.clear();

    juce::Timer::callAfterDelay (openMs, [&] { openEditorWindow (*plugin, editor, error); });
    // After the last step the window is read back once two pictures in a row agree (it may
    // still be drawing the last resize).
    int attempts = 0;
    std::function<void()> settle = [&]
    {
        const auto area = juce::Desktop::getInstance().getDisplays().logicalToPhysical (editor->getScreenBounds());
        auto shot = grabScreenArea (area, error);
        const bool same = error.isNotEmpty() || samePixels (picture, shot) || ++attempts >= 20;
        picture = shot;
        if (same)
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else
            juce::Timer::callAfterDelay (250, [&] { settle(); });
    };
    // Each step records what the last request left and makes the next one.
    size_t next = 0;
    std::function<void()> step = [&]
    {
        if (editor == nullptr)
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        if (next > 0)
            settled.push_back (editor->getBounds());
        if (next == requests.size())
        {
            settle();
            return;
        }
        editor->setBounds (requests[next++]);
        juce::Timer::callAfterDelay (std::max (1, stepMs), [&] { step(); });
    };
    juce::Timer::callAfterDelay (openMs + shownMs, [&] { step(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    return closeEditorWindow (editor, error);
}

juce::String clickEditor (Session& session, int percent, juce::Point<float> designPoint, const std::vector<int>& afterMs,
                          std::vector<juce::Image>& pictures)
{
    juce::AudioPluginInstance* plugin = nullptr;
    if (auto err = prepareEditorAt (session, percent, plugin); err.isNotEmpty())
        return err;

    constexpr int openMs = 600;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::String error;
    pictures.clear();

    // The click, once the window shows the editor drawn.
    const std::function<void()> click = [&]
    {
        if (editor == nullptr || error.isNotEmpty())
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        const float s = (float) editor->getWidth() / 1129.0f;
        const auto at = editor->getScreenPosition() + (designPoint * s).roundToInt();
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (at);
        if (! clickScreenAt (physical, error))
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        for (size_t i = 0; i < afterMs.size(); ++i)
            juce::Timer::callAfterDelay (afterMs[i], [&, i]
            {
                if (editor != nullptr && error.isEmpty())
                {
                    const auto area = juce::Desktop::getInstance().getDisplays().logicalToPhysical (editor->getScreenBounds());
                    pictures.push_back (grabScreenArea (area, error));
                }
                if (i + 1 == afterMs.size() || error.isNotEmpty())
                    juce::MessageManager::getInstance()->stopDispatchLoop();
            });
        if (afterMs.empty())
            juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    juce::Timer::callAfterDelay (openMs, [&]
    {
        openEditorWindow (*plugin, editor, error);
        waitUntilDrawn (editor, error, click);
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    juce::PopupMenu::dismissAllActiveMenus();
    return closeEditorWindow (editor, error);
}

namespace
{
// Ends the process with exit code 3 when the message loop makes no progress for a while (a
// deadlock in the window system layer), after printing every thread's stack when gdb is there.
class StuckLoopWatch
{
public:
    StuckLoopWatch (int stuckAfterMs, std::function<juce::String()> describe)
        : limit (std::chrono::milliseconds (std::max (1000, stuckAfterMs))), what (std::move (describe)),
          watcher ([this] { watch(); })
    {
    }

    ~StuckLoopWatch()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            finished = true;
        }
        wake.notify_all();
        watcher.join();
    }

    // Called by the message loop whenever it gets on.
    void progress() { beats.fetch_add (1, std::memory_order_relaxed); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> hold (lock);
        auto seen = beats.load();
        auto since = std::chrono::steady_clock::now();
        while (! finished)
        {
            wake.wait_for (hold, std::chrono::milliseconds (250));
            if (const auto now = beats.load(); now != seen)
            {
                seen = now;
                since = std::chrono::steady_clock::now();
            }
            else if (! finished && std::chrono::steady_clock::now() - since > limit)
            {
                std::printf ("varn_host: the message loop has not moved for %d ms (%s); the threads wait here:\n",
                             (int) limit.count(), what().toRawUTF8());
                std::fflush (stdout);
#if ! JUCE_WINDOWS
                if (juce::File ("/usr/bin/gdb").existsAsFile())
                {
                    const auto command = "/usr/bin/gdb -p " + juce::String ((int) ::getpid()) + " -batch -nx -q"
                                         + " -ex 'thread apply all bt 30' </dev/null 2>/dev/null";
                    [[maybe_unused]] const int traced = std::system (command.toRawUTF8());
                }
#endif
                std::fflush (stdout);
                std::_Exit (3);
            }
        }
    }

    const std::chrono::milliseconds limit;
    std::function<juce::String()> what;
    std::atomic<juce::uint64> beats { 0 };
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread watcher;
};
} // namespace

juce::String openMenusInTurn (Session& session, int percent, juce::Point<float> designPoint, int count,
                              int stuckAfterMs, MenuRounds& rounds, const MenuClicks& clicks)
{
    juce::AudioPluginInstance* plugin = nullptr;
    if (auto err = prepareEditorAt (session, percent, plugin); err.isNotEmpty())
        return err;

    // A click before the rounds waits longer than a double click takes. A click or key that has
    // shown nothing after retryMs is made again; the last one is waited for up to lastWaitMs (a
    // loaded machine, or a sanitizer build, shows a menu seconds late).
    constexpr int openMs = 600, pollMs = 10, retryMs = 2000, lastWaitMs = 30000, pauseMs = 30, firstClickMs = 600;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::String error;
    rounds = {};
    int round = 0, shownBefore = 0;
    juce::Point<int> target, away;
    std::vector<juce::Point<int>> firstTargets;
    const auto baseErrors = windowSystemErrors().count;

    std::atomic<int> roundsDone { 0 };
    StuckLoopWatch watch (stuckAfterMs, [&] { return "after " + juce::String (roundsDone.load()) + " of "
                                                     + juce::String (count) + " menus"; });
    const auto stop = [] { juce::MessageManager::getInstance()->stopDispatchLoop(); };

    // Waits (polling the screen) until `done` holds or `limitMs` have passed since `since`, then
    // runs `next` with whether it held.
    std::function<void (std::function<bool()>, std::function<void (bool)>, juce::uint32, int)> waitFor;
    waitFor = [&] (std::function<bool()> done, std::function<void (bool)> next, juce::uint32 since, int limitMs)
    {
        watch.progress();
        if (error.isNotEmpty())
            return stop();
        if (done())
            return next (true);
        if (juce::Time::getMillisecondCounter() - since >= (juce::uint32) limitMs)
            return next (false);
        juce::Timer::callAfterDelay (pollMs, [&, done, next, since, limitMs] { waitFor (done, next, since, limitMs); });
    };
    const auto shown = [&] { return countShownMenus (error); };

    // A click or key is tried again (three times at the most) when nothing came of it: a click
    // that comes before the last menu's result has reached the box does not open a new menu.
    constexpr int attempts = 3;
    const auto limitFor = [] (int attempt) { return attempt < attempts ? retryMs : lastWaitMs; };
    std::function<void()> nextRound, endRound;
    std::function<void (int)> openMenu, closeMenu;
    openMenu = [&] (int attempt)
    {
        if (! clickScreenAt (target, error, clicks.right))
            return stop();
        waitFor ([&] { return shown() > shownBefore; }, [&, attempt] (bool opened)
        {
            if (! opened && attempt < attempts)
            {
                ++rounds.retries;
                return openMenu (attempt + 1);
            }
            if (! opened)
                return endRound(); // nothing to close: the round counts neither way
            ++rounds.opened;
            juce::Timer::callAfterDelay (pauseMs, [&] { closeMenu (1); });
        }, juce::Time::getMillisecondCounter(), limitFor (attempt));
    };
    closeMenu = [&] (int attempt)
    {
        if (! pressEscapeKey (error))
            return stop();
        waitFor ([&] { return shown() <= shownBefore; }, [&, attempt] (bool closed)
        {
            if (! closed && attempt < attempts)
            {
                ++rounds.retries;
                return closeMenu (attempt + 1);
            }
            rounds.closed += closed ? 1 : 0;
            endRound();
        }, juce::Time::getMillisecondCounter(), limitFor (attempt));
    };
    endRound = [&]
    {
        if (! movePointerTo (away, error))
            return stop();
        juce::Timer::callAfterDelay (pauseMs, [&] { nextRound(); });
    };
    // The clicks before the rounds, one at a time, then the count of menus shown before any.
    std::function<void (size_t)> clickFirst;
    clickFirst = [&] (size_t i)
    {
        watch.progress();
        if (i == firstTargets.size())
        {
            if (! movePointerTo (away, error))
                return stop();
            return juce::Timer::callAfterDelay (pauseMs, [&]
            {
                shownBefore = shown();
                if (shownBefore < 0)
                    return stop();
                nextRound();
            });
        }
        if (! clickScreenAt (firstTargets[i], error))
            return stop();
        juce::Timer::callAfterDelay (firstClickMs, [&, i] { clickFirst (i + 1); });
    };
    nextRound = [&]
    {
        roundsDone.store (round);
        if (round++ == count || error.isNotEmpty())
            return stop();
        openMenu (1);
    };

    // The rounds begin once the window shows the editor drawn.
    const std::function<void()> begin = [&]
    {
        if (editor == nullptr || error.isNotEmpty())
            return stop();
        const float s = (float) editor->getWidth() / 1129.0f;
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto onScreen = [&] (juce::Point<float> p)
        { return displays.logicalToPhysical (editor->getScreenPosition() + (p * s).roundToInt()); };
        target = onScreen (designPoint);
        for (const auto& p : clicks.first)
            firstTargets.push_back (onScreen (p));
        away = displays.logicalToPhysical (editor->getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
        clickFirst (0);
    };
    juce::Timer::callAfterDelay (openMs, [&]
    {
        openEditorWindow (*plugin, editor, error);
        waitUntilDrawn (editor, error, begin);
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    juce::PopupMenu::dismissAllActiveMenus();
    const auto errors = windowSystemErrors();
    rounds.windowSystemErrors = errors.count - baseErrors;
    rounds.errorKinds = errors.kinds;
    return closeEditorWindow (editor, error);
}
} // namespace varnhost
