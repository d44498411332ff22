// Pictures of the echo, stereo and modulation visuals as the feed panel draws them from a
// snapshot alone, one per unit and state, written to the gallery at two scales.
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxMappings.h"
#include "support/Gallery.h"
#include "ui/base/DrawKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varn::fxfeed;
namespace fxt = palix::fxtype;

namespace
{
// One gallery entry: what to draw, what to call it, and how large the panel is. It is an
// aggregate, so the order of the fields is the order of the braces in the list below.
struct Picture
{
    // Panel and state name the picture together. The state alone isn't enough: "feedback" appears
    // for both the chorus and the flanger. Both pointers refer to string literals, so nothing has
    // to be freed.
    const char* panel;
    const char* state;
    UnitSnapshot snapshot;
    // Kept last so that an entry can leave them out; "mono-narrow" gives only a width of 140 and
    // keeps the height of 64.
    int width = 240, height = 64;
};

// Parameters are given as index and value pairs. An index that isn't listed keeps whatever a new
// UnitSnapshot holds, so an entry names only what its state needs.
UnitSnapshot make (int type, std::initializer_list<std::pair<int, float>> params, float mix = 1.0f)
{
    UnitSnapshot s;
    s.type = type;
    s.sampleRate = 48000.0f;
    s.mix = mix;
    for (const auto& [index, value] : params)
        s.setParam (index, value);
    return s;
}

// Builds a made-up impulse response, so the file pictures need no audio file and come out the same
// on every run.
std::shared_ptr<const palix::IrWave> roomResponse (int channels)
{
    auto w = std::make_shared<palix::IrWave>();
    for (int i = 0; i < palix::IrWave::numPoints; ++i)
    {
        // Falls from 1 at the first point to about 0.37 at point 55.
        const float decay = (float) std::exp (-i / 55.0);
        // Swings between 0.5 and 1.0, which keeps the envelope positive and never above the decay.
        const float ripple = 0.75f + 0.25f * (float) std::sin (i * 0.9);
        w->envelopeLeft[(size_t) i] = decay * ripple;
        // With two channels the right side gets a flatter factor of 0.8 to 0.9, so the sides
        // differ: at point 0 left is 0.75 and right 0.85. With one channel both are equal.
        w->envelopeRight[(size_t) i] = decay * (channels > 1 ? 1.0f - 0.2f * ripple : ripple);
    }
    w->channels = channels;
    w->seconds = 1.8;
    return w;
}

std::vector<Picture> pictures()
{
    std::vector<Picture> list;
    list.push_back ({ "fx-feed-delay", "free-feedback-60", make (fxt::delay, { { 0, 0.55f }, { 1, 0.6f }, { 2, 0.6f } }, 0.8f) });
    list.push_back ({ "fx-feed-delay", "ping-pong-pre-12ms",
                      make (fxt::delay, { { 0, 0.5f }, { 1, 0.75f }, { 2, 0.3f }, { 3, 1.0f }, { 9, 0.219f } }) });
    // Sync and tempo aren't parameters that make() takes, so they are set on the snapshot
    // afterwards.
    auto synced = make (fxt::delay, { { 0, 0.5f }, { 1, 0.5f }, { 3, 0.5f } });
    synced.synced = 1;
    synced.tempo = 120.0f;
    list.push_back ({ "fx-feed-delay", "synced-120bpm", synced });
    list.push_back ({ "fx-feed-reverb", "hall",
                      make (fxt::reverb, { { 0, 1.0f }, { 1, 0.4145f }, { 2, 0.5f }, { 4, 0.08f }, { 5, 0.1f } }, 0.6f) });
    list.push_back ({ "fx-feed-reverb", "plate-modulated",
                      make (fxt::reverb, { { 0, 0.5f }, { 1, 0.7f }, { 3, 1.0f }, { 4, 0.3f }, { 5, 0.3f } }) });
    list.push_back ({ "fx-feed-reverb", "shimmer-plus-7",
                      make (fxt::reverb, { { 0, 0.7f }, { 1, 0.8f }, { 3, 0.4f }, { 5, 0.5f }, { 6, 0.3f }, { 9, 1.0f } }) });
    list.push_back ({ "fx-feed-reverb", "shimmer-minus-12",
                      make (fxt::reverb, { { 0, 0.7f }, { 1, 0.5f }, { 5, 0.7f }, { 6, 0.0f }, { 9, 0.34f } }) });
    // The IR pictures use the reverb type as well. Each of them sets parameter 5 to 1.0, while the
    // "fx-feed-reverb" entries stay at 0.7 or below.
    list.push_back ({ "fx-feed-ir", "built-in",
                      make (fxt::reverb, { { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.8f }, { 4, 0.6f }, { 5, 1.0f }, { 6, 0.5f } }) });
    list.push_back ({ "fx-feed-ir", "built-in-feedback-tone",
                      make (fxt::reverb, { { 0, 0.3f }, { 1, 0.4f }, { 2, 0.7f }, { 3, 0.9f }, { 4, 1.0f }, { 5, 1.0f },
                                           { 6, 0.8f }, { 7, 0.2f }, { 8, 0.6f } }, 0.5f) });
    auto file = make (fxt::reverb, { { 5, 1.0f }, { 6, 0.5f } }, 0.7f);
    file.irFile = 1;
    file.ir = roomResponse (2);
    list.push_back ({ "fx-feed-ir", "file-stereo", file });
    // The first entry already holds its own copy of the snapshot, so these changes reach only the
    // second one.
    file.ir = roomResponse (1);
    file.p7 = 0.3f;
    file.p8 = 0.6f;
    file.p6 = 0.2f;
    list.push_back ({ "fx-feed-ir", "file-mono-pre-feedback", file });
    list.push_back ({ "fx-feed-utility", "width-100", make (fxt::utility, { { 0, 0.5f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 0.5f } }) });
    list.push_back ({ "fx-feed-utility", "width-180-dc-block",
                      make (fxt::utility, { { 0, 0.9f }, { 2, 0.5f }, { 3, 0.6f }, { 4, 0.3f }, { 9, 1.0f } }) });
    list.push_back ({ "fx-feed-utility", "phase-inverted",
                      make (fxt::utility, { { 0, 0.5f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 1.0f } }) });
    list.push_back ({ "fx-feed-utility", "mono-narrow", make (fxt::utility, { { 0, 0.0f }, { 3, 0.5f }, { 4, 0.5f }, { 8, 1.0f } }), 140 });
    list.push_back ({ "fx-feed-chorus", "feedback", make (fxt::chorus, { { 0, 0.4f }, { 1, 0.7f }, { 2, 0.8f }, { 3, 0.6f }, { 4, 0.4f } }) });
    list.push_back ({ "fx-feed-chorus", "dry-mix-30", make (fxt::chorus, { { 0, 0.6f }, { 1, 1.0f }, { 3, 1.0f }, { 4, 0.8f } }, 0.3f) });
    list.push_back ({ "fx-feed-phaser", "8-stages", make (fxt::phaser, { { 0, 0.4f }, { 1, 0.6f }, { 2, 0.5f }, { 3, 1.0f }, { 4, 0.5f } }) });
    list.push_back ({ "fx-feed-phaser", "4-stages-mix-50", make (fxt::phaser, { { 0, 0.3f }, { 1, 0.4f }, { 3, 0.3f }, { 4, 0.3f } }, 0.5f) });
    list.push_back ({ "fx-feed-flanger", "feedback", make (fxt::flanger, { { 0, 0.4f }, { 1, 0.5f }, { 2, 0.7f }, { 3, 0.1f }, { 4, 0.5f } }) });
    list.push_back ({ "fx-feed-flanger", "long-comb", make (fxt::flanger, { { 0, 0.2f }, { 1, 0.3f }, { 2, 0.3f }, { 3, 0.6f }, { 4, 0.7f } }) });
    list.push_back ({ "fx-feed-gater", "lfo-phase-90", make (fxt::gater, { { 0, 0.3f }, { 1, 0.9f }, { 2, 0.4f }, { 3, 0.5f } }) });
    list.push_back ({ "fx-feed-gater", "lfo-sharp-tilted", make (fxt::gater, { { 0, 0.5f }, { 1, 0.7f }, { 2, 1.0f }, { 3, 1.0f }, { 8, 0.8f } }, 0.6f) });
    return list;
}
} // namespace

TEST (FxVisualsGallery, EveryUnitAndState)
{
    for (const auto& p : pictures())
    {
        // A new panel for each picture, so no state carries over from the one before.
        FeedPanel panel;
        panel.snapshot = p.snapshot;
        panel.leftLimit = 40.0f;
        // Comes after the snapshot and the limit: the scene is expected to be filled as soon as
        // the size is set, with no timer or message loop run in between.
        panel.setSize (p.width, p.height);
        // A failure here ends the whole test, so the remaining pictures aren't written; the pixel
        // check below lets the loop go on.
        ASSERT_FALSE (panel.scene.items.empty()) << p.panel << " " << p.state;
        for (float scale : { 1.0f, 2.0f })
        {
            const auto image = varn::test::paintToImage (p.width, p.height, scale,
                                                         [&panel] (juce::Graphics& g) { panel.paintEntireComponent (g, true); },
                                                         varn::plate);
            varn::test::writeGalleryImage (image, p.panel, p.state, scale);
            if (scale == 1.0f)
            {
                // Same size, scale and background with nothing painted, so any difference comes
                // from the panel itself.
                const auto blank = varn::test::paintToImage (p.width, p.height, 1.0f, [] (juce::Graphics&) {}, varn::plate);
                // More than one pixel in 40 has to differ: over 384 of the 15360 at 240 by 64,
                // over 224 at the narrow width of 140.
                EXPECT_GT (varn::test::countDifferingPixels (image, blank, 8), p.width * p.height / 40)
                    << p.panel << " " << p.state << " draws something";
            }
        }
    }
}
