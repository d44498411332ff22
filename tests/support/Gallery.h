#pragma once

// Pictures of the editor for people to look at: tests paint a component or a painter into
// an image at a display scale and write it to build/ui-gallery/<panel>-<state>@<scale>.png.
// Also a few pixel queries for tests that check what a painter touched.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn::test
{
using Painter = std::function<void (juce::Graphics&)>;

// The gallery folder (made when missing): VARN_UI_GALLERY_DIR when set, else the build's.
juce::File galleryFolder();
juce::File galleryFile (const juce::String& panel, const juce::String& state, float scale);

// A w x h logical area painted at the scale into a software ARGB image of
// ceil(w x scale) x ceil(h x scale) pixels, cleared to the background first.
juce::Image paintToImage (int width, int height, float scale, const Painter& painter,
                          juce::Colour background = juce::Colours::transparentBlack);
// The whole component (with its children) at the scale.
juce::Image paintComponentToImage (juce::Component& component, float scale,
                                   juce::Colour background = juce::Colours::transparentBlack);

// The same painted through a context that reports itself as a vector device (a printer):
// painters that cache images draw directly there, so this gives the uncached picture.
juce::Image paintToImageOnVectorContext (int width, int height, float scale, const Painter& painter,
                                         juce::Colour background = juce::Colours::transparentBlack);
juce::Image paintComponentOnVectorContext (juce::Component& component, float scale,
                                           juce::Colour background = juce::Colours::transparentBlack);

// Writes the image as the gallery's picture of the panel in that state; the file, or an
// invalid File when it could not be written.
juce::File writeGalleryImage (const juce::Image& image, const juce::String& panel, const juce::String& state,
                              float scale);
// Paints and writes in one go.
juce::File writeGallery (const juce::String& panel, const juce::String& state, int width, int height, float scale,
                         const Painter& painter, juce::Colour background = juce::Colours::transparentBlack);
juce::File writeGallery (const juce::String& panel, const juce::String& state, juce::Component& component,
                         float scale, juce::Colour background = juce::Colours::transparentBlack);

// A menu as the look-and-feel draws it (the editor's shared look when none is given), one
// level (submenus show their arrow), on the chassis colour with a 12 px margin.
juce::Image paintMenuToImage (const juce::PopupMenu& menu, float scale, juce::LookAndFeel* look = nullptr);

// Pixels where the two images (of one size) differ by more than `tolerance` in any colour
// channel (alpha ignored); -1 when the sizes differ.
int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance);
// The picture of where they differ (red), for a failing comparison.
juce::Image differenceImage (const juce::Image& a, const juce::Image& b, int tolerance);

// Pixels whose colour differs from the background by more than `tolerance` in any channel.
int countChangedPixels (const juce::Image& image, juce::Colour background = juce::Colours::transparentBlack,
                        int tolerance = 0);
// The smallest pixel rectangle holding every changed pixel (empty when none changed).
juce::Rectangle<int> changedBounds (const juce::Image& image, juce::Colour background = juce::Colours::transparentBlack,
                                    int tolerance = 0);
} // namespace varn::test
