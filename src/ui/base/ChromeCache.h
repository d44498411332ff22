#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Most of what the editor paints never changes between repaints: plates, wells, engraved
// labels, dividers, panel backgrounds. That static chrome is painted once into one image at
// the display's pixel scale and blitted on every repaint; the components paint only what
// moves. A component with such chrome is a ChromeLayer; the editor's content component is
// the ChromeHostOwner and embeds the ChromeHost, which finds the layers below it, renders
// their chrome into the image, notices when anything that shaped the image changed and
// renders again. Message thread only.
namespace varn
{
// Mixed into a panel class beside juce::Component. The panel's paint calls paintChrome
// itself only while chromeCached is false, then paints its dynamic parts; when its static
// chrome changes it calls invalidateChrome.
struct ChromeLayer
{
    virtual ~ChromeLayer() = default;

    // The component's static chrome, in its own coordinates.
    virtual void paintChrome (juce::Graphics& g) = 0;

    // True while the host's image holds this component's chrome.
    bool chromeCached = false;

protected:
    // The paint protocol in one call: the chrome when it is not cached.
    void paintChromeUnlessCached (juce::Graphics& g)
    {
        if (! chromeCached)
            paintChrome (g);
    }
};

class ChromeHost;

// The component whose subtree is cached (the editor content).
struct ChromeHostOwner
{
    virtual ~ChromeHostOwner() = default;
    virtual ChromeHost& getChromeHost() = 0;
};

class ChromeHost
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    struct LayerEntry
    {
        juce::WeakReference<juce::Component> component;
        ChromeLayer* layer = nullptr;
        bool visible = false;
        juce::Rectangle<int> placement;   // position in owner coordinates, and size
        juce::Rectangle<int> visibleArea; // bounds clipped by every ancestor, owner coordinates
    };

    // The owner is not owned; the painter paints the owner's own background beneath the
    // layers, over the background colour.
    ChromeHost (juce::Component& owner, Painter painter, juce::Colour background);
    ~ChromeHost();

    // Called from the owner's paint: renders when needed, then blits the dirty area.
    void paint (juce::Graphics& g);

    // The next paint renders again (the owner calls it when it lays out its pages anew).
    void invalidate() noexcept { valid = false; }
    bool isValid() const noexcept { return valid; }

    const juce::Image& getImage() const noexcept { return image; }
    float getScale() const noexcept { return scale; }
    int getImageTypeId() const noexcept { return imageTypeId; }
    const std::vector<LayerEntry>& getLayers() const noexcept { return layers; }

    // ---- the steps of paint (public for the tests that check them one by one) -------------
    void render (float newScale, const juce::ImageType& type);
    void collectLayers (juce::Component& component);
    bool layersUnchanged() const;
    void paintLayers (juce::Graphics& g, juce::Component& component);

private:
    struct Chain
    {
        bool visible = false;
        juce::Rectangle<int> placement, visibleArea;
    };
    Chain chainOf (juce::Component& layerComponent) const;
    void releaseLayers() noexcept;

    juce::Component* owner;
    Painter painter;
    juce::Colour background;
    std::vector<LayerEntry> layers;
    juce::Image image;
    float scale = 0.0f;
    int imageTypeId = -1;
    int ownerWidth = 0, ownerHeight = 0;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE (ChromeHost)
};

// Marks the chrome of the nearest owner above the component stale and repaints the
// component; outside any owner it only repaints.
void invalidateChrome (juce::Component& component);

// ---- image helpers shared with the knob-image and FX-page caches ---------------------------
// The image type a context prefers for temporary images (null when it states none).
std::unique_ptr<juce::ImageType> preferredImageTypeOf (const juce::LowLevelGraphicsContext& context);
// The type to render into: the preferred one, or the software type when there is none or
// it is an OpenGL type (those images cannot be drawn into off the GL thread).
std::unique_ptr<juce::ImageType> imageTypeForContext (std::unique_ptr<juce::ImageType> preferred);
// That type's id for g's context; within a host's paint pass the answer comes from the memo.
int imageTypeIdForContext (juce::Graphics& g);
inline constexpr int openGLImageTypeId = 3;

// The memo that lets everything painted inside one host paint pass skip the type query. The
// owner's paintOverChildren resets it.
void resetImageTypeMemo() noexcept;

// Draws an image rendered at scale s so that its pixel (0, 0) lands on device pixel (ix, iy)
// of a context whose origin is (ox, oy) logical pixels from the device grid's origin.
void drawPrerenderedImage (juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePixel, float s,
                           juce::Point<int> offset);
} // namespace varn
