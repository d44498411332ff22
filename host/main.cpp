// varn_host: a headless VST3 host for VARN.
//   varn_host info   BUNDLE             name, vendor, version, category, buses
//   varn_host params BUNDLE             index, id, name and default of every parameter
//   varn_host render BUNDLE OUT.wav     plays a short phrase and writes it to a WAV file
//   varn_host editor BUNDLE OUT.png [PERCENT [WAIT_MS]]
//                                       opens the editor in a window at the UI size (100 by
//                                       default) as a session saved at that size opens it, waits
//                                       (1500 ms) and writes a picture of the window as the
//                                       screen shows it (needs an X server)
//   varn_host click BUNDLE OUT X Y [PERCENT]
//                                       opens the editor at the UI size, clicks at the design
//                                       point X, Y and writes the window as the screen shows it
//                                       150, 700, 1300 and 1900 ms later to OUT-<ms>.png
//   varn_host menus BUNDLE X Y COUNT [PERCENT] [right] [first X Y]...
//                                       opens the editor at the UI size, clicks once at each
//                                       design point given after "first" (edits a menu then
//                                       lists), then COUNT times clicks at the design point X, Y
//                                       (with the right button after "right"), waits for the
//                                       menu, presses Escape and waits until it has gone; prints
//                                       how many menus were seen to open and then to close, and
//                                       the window system errors the plug-in caused. A message
//                                       loop stuck for 30 s prints the threads' stacks (with
//                                       gdb) and ends the run (exit code 3)
//   varn_host resize BUNDLE OUT.png W H [WAIT_MS]
//                                       opens the editor, resizes the open window to W x H as a
//                                       host does, waits and prints the size the window keeps
//   varn_host resizes BUNDLE OUT.png PERCENT STEP_MS W H [W H ...]
//                                       opens the editor at the UI size, resizes the open window
//                                       to each W x H in turn, STEP_MS apart, prints the size the
//                                       window keeps after each and writes the window at the end
#include "HostKit.h"

#include "platform/FrameworkFolders.h"

#include <algorithm>
#include <cstdio>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: varn_host info|params|render BUNDLE [OUT.wav]\n"
                          "       varn_host editor BUNDLE OUT.png [PERCENT [WAIT_MS]]\n"
                          "       varn_host resize BUNDLE OUT.png W H [WAIT_MS]\n"
                          "       varn_host resizes BUNDLE OUT.png PERCENT STEP_MS W H [W H ...]\n"
                          "       varn_host click BUNDLE OUT X Y [PERCENT]\n"
                          "       varn_host menus BUNDLE X Y COUNT [PERCENT] [right] [first X Y]...\n");
    return 2;
}

bool writePicture (const juce::Image& picture, const char* path)
{
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (stream.openedOk() && picture.isValid() && juce::PNGImageFormat().writeImageToStream (picture, stream))
        return true;
    std::fprintf (stderr, "varn_host: could not write %s\n", out.getFullPathName().toRawUTF8());
    return false;
}

std::vector<varnhost::TimedMidi> phrase (double rate)
{
    std::vector<varnhost::TimedMidi> ev;
    const int notes[] = { 60, 64, 67, 72 };
    for (int i = 0; i < 4; ++i)
    {
        const int on = (int) (rate * 0.25 * i);
        ev.push_back ({ on, juce::MidiMessage::noteOn (1, notes[i], (juce::uint8) 100) });
        ev.push_back ({ on + (int) (rate * 0.6), juce::MidiMessage::noteOff (1, notes[i]) });
    }
    return ev;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();
    // The host's own copy of the framework looks the user's folders up as the plug-in's does
    // (its windows ask for the home folder, "~" expands from it): HOME may be any text.
    palix::platform::routeFrameworkFolderLookups();
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::String cmd (argv[1]);
    varnhost::Session session;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    if (auto err = session.load (bundle); err.isNotEmpty())
    {
        std::fprintf (stderr, "varn_host: %s\n", err.toRawUTF8());
        return 1;
    }
    auto* p = session.instance();
    const auto& d = session.description();

    if (cmd == "info")
    {
        std::printf ("name=%s\nvendor=%s\nversion=%s\ncategory=%s\ninstrument=%d\n", d.name.toRawUTF8(),
                     d.manufacturerName.toRawUTF8(), d.version.toRawUTF8(), d.category.toRawUTF8(),
                     d.isInstrument ? 1 : 0);
        std::printf ("outputs=%d inputs=%d midiIn=%d midiOut=%d params=%d\n", p->getTotalNumOutputChannels(),
                     p->getTotalNumInputChannels(), p->acceptsMidi() ? 1 : 0, p->producesMidi() ? 1 : 0,
                     p->getParameters().size());
        return 0;
    }
    if (cmd == "params")
    {
        for (auto* param : p->getParameters())
        {
            juce::String id;
            if (auto* hp = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                id = hp->getParameterID();
            std::printf ("%d\t%s\t%s\t%g\n", param->getParameterIndex(), id.toRawUTF8(),
                         param->getName (128).toRawUTF8(), param->getDefaultValue());
        }
        return 0;
    }
    if (cmd == "render" && argc >= 4)
    {
        const double rate = 48000.0;
        session.prepare (rate, 512);
        auto audio = session.render ((int) (rate * 2.0), phrase (rate));
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        if (! varnhost::writeWav (out, audio, rate))
        {
            std::fprintf (stderr, "varn_host: could not write %s\n", out.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("rendered %d frames, peak %.4f, to %s\n", audio.getNumSamples(),
                     audio.getMagnitude (0, audio.getNumSamples()), out.getFullPathName().toRawUTF8());
        return 0;
    }
    if (cmd == "editor" && argc >= 4)
    {
        const int percent = argc >= 5 ? juce::String (argv[4]).getIntValue() : 100;
        const int waitMs = argc >= 6 ? juce::String (argv[5]).getIntValue() : 1500;
        if (percent < 50 || percent > 200 || waitMs < 0)
            return usage();
        juce::Image picture;
        varnhost::EditorLoad load;
        if (auto err = varnhost::snapshotEditor (session, percent, waitMs, load, picture);
            err.isNotEmpty())
        {
            std::fprintf (stderr, "varn_host: %s\n", err.toRawUTF8());
            return 1;
        }
        if (! writePicture (picture, argv[3]))
            return 1;
        std::printf ("editor window %d x %d at %d %%, to %s\n", picture.getWidth(), picture.getHeight(), percent,
                     argv[3]);
        std::printf ("host process, share of one core: %.2f %% editor closed, %.2f %% editor open at rest\n",
                     100.0 * load.withoutEditor, 100.0 * load.editorAtRest);
        return 0;
    }
    if (cmd == "click" && argc >= 6)
    {
        const juce::Point<float> at { juce::String (argv[4]).getFloatValue(), juce::String (argv[5]).getFloatValue() };
        const int percent = argc >= 7 ? juce::String (argv[6]).getIntValue() : 100;
        if (percent < 50 || percent > 200 || at.x < 0 || at.y < 0 || at.x > 1129 || at.y > 728)
            return usage();
        const std::vector<int> times { 150, 700, 1300, 1900 };
        std::vector<juce::Image> pictures;
        if (auto err = varnhost::clickEditor (session, percent, at, times, pictures); err.isNotEmpty())
        {
            std::fprintf (stderr, "varn_host: %s\n", err.toRawUTF8());
            return 1;
        }
        for (size_t i = 0; i < pictures.size(); ++i)
        {
            const auto name = juce::String (argv[3]) + "-" + juce::String (times[i]) + ".png";
            if (! writePicture (pictures[i], name.toRawUTF8()))
                return 1;
            std::printf ("%s\n", name.toRawUTF8());
        }
        return 0;
    }
    if (cmd == "menus" && argc >= 6)
    {
        const auto designPoint = [] (const char* x, const char* y)
        { return juce::Point<float> { juce::String (x).getFloatValue(), juce::String (y).getFloatValue() }; };
        const auto inDesign = [] (juce::Point<float> point)
        { return point.x >= 0 && point.y >= 0 && point.x <= 1129 && point.y <= 728; };
        const auto at = designPoint (argv[3], argv[4]);
        const int count = juce::String (argv[5]).getIntValue();
        int next = 6, percent = 100;
        if (argc > next && juce::String (argv[next]).containsOnly ("0123456789"))
            percent = juce::String (argv[next++]).getIntValue();
        varnhost::MenuClicks clicks;
        if (argc > next && juce::String (argv[next]) == "right")
        {
            clicks.right = true;
            ++next;
        }
        for (; argc > next + 2 && juce::String (argv[next]) == "first"; next += 3)
            clicks.first.push_back (designPoint (argv[next + 1], argv[next + 2]));
        const bool firstInDesign = std::all_of (clicks.first.begin(), clicks.first.end(), inDesign);
        if (next != argc || percent < 50 || percent > 200 || count < 1 || ! inDesign (at) || ! firstInDesign)
            return usage();
        varnhost::MenuRounds rounds;
        if (auto err = varnhost::openMenusInTurn (session, percent, at, count, 30000, rounds, clicks); err.isNotEmpty())
        {
            std::fprintf (stderr, "varn_host: %s\n", err.toRawUTF8());
            return 1;
        }
        std::printf ("menus opened %d, closed %d, of %d (%d clicks or keys made again)\n", rounds.opened, rounds.closed,
                     count, rounds.retries);
        std::printf ("window system errors of the plug-in: %d\n", rounds.windowSystemErrors);
        for (const auto& kind : rounds.errorKinds)
            std::printf ("  %s\n", kind.toRawUTF8());
        return 0;
    }
    if (cmd == "resize" && argc >= 6)
    {
        const int w = juce::String (argv[4]).getIntValue(), h = juce::String (argv[5]).getIntValue();
        const int waitMs = argc >= 7 ? juce::String (argv[6]).getIntValue() : 1500;
        if (w < 10 || h < 10 || w > 8192 || h > 8192 || waitMs < 0)
            return usage();
        juce::Image picture;
        juce::Rectangle<int> settled;
        if (auto err = varnhost::resizeEditor (session, { 0, 0, w, h }, waitMs, settled, picture); err.isNotEmpty())
        {
            std::fprintf (stderr, "varn_host: %s\n", err.toRawUTF8());
            return 1;
        }
        if (! writePicture (picture, argv[3]))
            return 1;
        std::printf ("editor window %d x %d after a resize to %d x %d\n", settled.getWidth(), settled.getHeight(), w, h);
        return 0;
    }
    if (cmd == "resizes" && argc >= 8 && argc % 2 == 0)
    {
        const int percent = juce::String (argv[4]).getIntValue(), stepMs = juce::String (argv[5]).getIntValue();
        if (percent < 50 || percent > 200 || stepMs < 1)
            return usage();
        std::vector<juce::Rectangle<int>> requests;
        for (int i = 6; i + 1 < argc; i += 2)
        {
            const int w = juce::String (argv[i]).getIntValue(), h = juce::String (argv[i + 1]).getIntValue();
            if (w < 10 || h < 10 || w > 8192 || h > 8192)
                return usage();
            requests.push_back ({ 0, 0, w, h });
        }
        std::vector<juce::Rectangle<int>> settled;
        juce::Image picture;
        if (auto err = varnhost::resizeEditorInTurn (session, percent, requests, stepMs, settled, picture);
            err.isNotEmpty())
        {
            std::fprintf (stderr, "varn_host: %s\n", err.toRawUTF8());
            return 1;
        }
        if (! writePicture (picture, argv[3]))
            return 1;
        for (size_t i = 0; i < settled.size(); ++i)
            std::printf ("%d x %d -> %d x %d\n", requests[i].getWidth(), requests[i].getHeight(), settled[i].getWidth(),
                         settled[i].getHeight());
        return 0;
    }
    return usage();
}
