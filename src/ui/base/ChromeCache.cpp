/*
 * Keeps the unchanging painting of a component tree in one image at device pixel scale and draws
 * from that image on repaint. paint compares the scale, image type, owner size and layer geometry
 * with what the last render recorded; a difference, or a cleared valid flag, leads to a new
 * render. render walks the tree, paints the chrome and sets chromeCached on the layers it reached,
 * so flags and image must change together or chrome is painted twice or not at all. The image type
 * chosen by paint is also left in a memo that imageTypeIdForContext reads for the rest of that
 * pass.
 */
#include "ui/base/ChromeCache.h"

#include "ui/base/KnobFace.h"

#include <cmath>

namespace varn
{
namespace
{
// Layer chains deeper than this are not cached (the layer paints its own chrome).
constexpr int maxChainLength = 32;

// Which context the current host paint pass runs on, and the image type id it uses. Written
// at the start of a host paint, reset by the owner after its children have painted.
struct ImageTypeMemo
{
    // Only compared as an address, never dereferenced. A later context could be created at the
    // same address, which is why the memo must not outlive its paint pass.
    const juce::LowLevelGraphicsContext* context = nullptr;
    int typeId = -1;
};
ImageTypeMemo imageTypeMemo;

bool cachingUnavailable (const juce::LowLevelGraphicsContext& context, float s)
{
    // The negated comparison also catches a NaN scale, which a test for s <= 0 would let through.
    return context.isVectorDevice() || ! (s > 0.0f);
}

juce::Rectangle<int> smallestIntegerRectHolding (juce::Rectangle<float> r)
{
    // Rounding goes outwards: 1.2 to 3.4 becomes 1 to 4, a width of 3. floor matters for negative
    // edges, since a plain cast would turn -0.5 into 0 and lose a pixel.
    const int x0 = static_cast<int> (std::floor (r.getX())), y0 = static_cast<int> (std::floor (r.getY()));
    const int x1 = static_cast<int> (std::ceil (r.getRight())), y1 = static_cast<int> (std::ceil (r.getBottom()));
    return { x0, y0, x1 - x0, y1 - y0 };
}
} // namespace

ChromeHost::ChromeHost (juce::Component& ownerComponent, Painter backgroundPainter, juce::Colour backgroundColour)
    : owner (&ownerComponent), painter (std::move (backgroundPainter)), background (backgroundColour)
{
}

ChromeHost::~ChromeHost()
{
    // Every live layer paints its own chrome again.
    releaseLayers();
    image = {};
    painter = nullptr;
}

void ChromeHost::releaseLayers() noexcept
{
    // The weak reference is tested first because entry.layer is a raw pointer into the same object
    // and dangles once the component is gone.
    for (auto& entry : layers)
        if (entry.component != nullptr)
            entry.layer->chromeCached = false;
    layers.clear();
}

void ChromeHost::paint (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    const float s = context.getPhysicalPixelScaleFactor();

    if (cachingUnavailable (context, s))
    {
        // No image is drawn on this path, so the layers have to paint their own chrome. Children
        // paint after their parent, so they already see the cleared flags in this same pass.
        for (auto& entry : layers)
            if (entry.component != nullptr)
                entry.layer->chromeCached = false;
        // The flags no longer match the image, so the next paint that can cache must render again
        // to set them.
        valid = false;
        if (painter)
            painter (g);
        return;
    }

    auto preferred = preferredImageTypeOf (context);
    // Read before the move below, which leaves preferred empty.
    const bool preferredOpenGL = preferred != nullptr && preferred->getTypeID() == openGLImageTypeId;
    const auto type = imageTypeForContext (std::move (preferred));
    imageTypeMemo = { &context, type->getTypeID() };

    // layersUnchanged walks each layer's parents, so it stands last and runs only when the cheaper
    // tests found no difference.
    if (! valid || ! juce::exactlyEqual (s, scale) || type->getTypeID() != imageTypeId
        || owner->getWidth() != ownerWidth || owner->getHeight() != ownerHeight || ! layersUnchanged())
        render (s, *type);

    const auto clip = g.getClipBounds();
    if (preferredOpenGL)
    {
        // A GL context draws the image as a texture fill; it cannot take a sub-image blit.
        const juce::Graphics::ScopedSaveState save (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The scale of 1 / s cancels the context's own scale, so one image pixel covers one device
        // pixel.
        g.setFillType (juce::FillType (image, juce::AffineTransform::scale (1.0f / s)));
        const auto imageArea = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (image.getWidth()) / s,
                                                       static_cast<float> (image.getHeight()) / s);
        // An image fill tiles, so the area is cut to the image; otherwise the widened clip could
        // show a repeat of the opposite edge.
        g.fillRect (clip.expanded (1).toFloat().getIntersection (imageArea));
        return;
    }

    // The clip is converted to image pixels. At scale 1.5 a clip from x = 10 to 21 becomes 15 to
    // 31.5, rounds out to 15 to 32 and widens to 14 to 33. The part cut out is drawn at its own
    // position, so it lands where it would in the whole image.
    const auto dirty = smallestIntegerRectHolding (clip.toFloat() * s).expanded (1).getIntersection (image.getBounds());
    if (! dirty.isEmpty())
        drawPrerenderedImage (g, image.getClippedImage (dirty), dirty.getPosition(), s, {});
}

void ChromeHost::render (float newScale, const juce::ImageType& type)
{
    // Clears the old flags before the list is rebuilt. A layer that has since been hidden or moved
    // out of the tree would otherwise keep chromeCached set and show no chrome.
    releaseLayers();
    collectLayers (*owner);

    // Has to run before scale is overwritten below, as the comparison needs the old value.
    if (! juce::exactlyEqual (newScale, scale))
        dropKnobImagesNotAtScale (newScale);

    scale = newScale;
    imageTypeId = type.getTypeID();
    ownerWidth = owner->getWidth();
    ownerHeight = owner->getHeight();

    // Drops this host's reference to the old image before the new one is allocated.
    image = {};
    // Rounded up so that a partly covered last pixel is included: 333 wide at 1.5 is 499.5 and
    // gives 500. The minimum of 1 keeps the image valid for an owner of zero size.
    const int w = std::max (1, static_cast<int> (std::ceil (static_cast<float> (ownerWidth) * scale)));
    const int h = std::max (1, static_cast<int> (std::ceil (static_cast<float> (ownerHeight) * scale)));
    image = juce::Image (juce::Image::RGB, w, h, true, type);
    {
        // The enclosing scope ends this drawing context before the image is marked valid and drawn
        // from.
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (painter)
            painter (g);
        paintLayers (g, *owner);
    }
    valid = true;
}

// Walks up from the layer to the owner, then back down to add up positions and clip areas. A
// failed walk returns the default Chain, which compares equal to itself, so a layer that keeps
// failing does not force a render on every paint.
ChromeHost::Chain ChromeHost::chainOf (juce::Component& layerComponent) const
{
    // The chain runs from the layer up to (not including) the owner.
    juce::Component* chain[maxChainLength] {};
    int length = 0;
    for (auto* c = &layerComponent; c != owner; c = c->getParentComponent())
    {
        // A null parent means the layer is not below the owner. A transformed component is refused
        // because the sums below are plain integer offsets.
        if (c == nullptr || length == maxChainLength || c->isTransformed())
            return {};
        chain[length++] = c;
    }

    Chain result;
    result.visible = true;
    auto area = owner->getLocalBounds();
    juce::Point<int> origin;
    // The array starts with the layer, so counting down goes from the outermost parent inwards.
    // With an owner of 100 x 100, a parent at (10, 10) sized 50 x 50 and a layer in it at (45, 5)
    // sized 20 x 20, placement is (55, 15, 20, 20) and visibleArea is (55, 15, 5, 20).
    for (int i = length; --i >= 0;)
    {
        auto* c = chain[i];
        // isVisible reports only the component's own flag, so it is combined along the whole
        // chain.
        result.visible = result.visible && c->isVisible();
        const auto bounds = c->getBounds() + origin;
        area = area.getIntersection (bounds);
        origin = bounds.getPosition();
    }
    result.placement = { origin.x, origin.y, layerComponent.getWidth(), layerComponent.getHeight() };
    result.visibleArea = area;
    return result;
}

void ChromeHost::collectLayers (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        // Hidden layers are recorded too, so that showing one later differs from its entry and
        // causes a render.
        if (auto* layer = dynamic_cast<ChromeLayer*> (child))
        {
            const auto chain = chainOf (*child);
            layers.push_back ({ child, layer, chain.visible, chain.placement, chain.visibleArea });
        }
        collectLayers (*child);
    }
}

bool ChromeHost::layersUnchanged() const
{
    for (const auto& entry : layers)
    {
        if (entry.component == nullptr)
            return false;
        // A layer taken out of the owner's tree yields the empty chain, which differs from the
        // entry of a layer that was visible.
        const auto chain = chainOf (*entry.component);
        if (chain.visible != entry.visible || chain.placement != entry.placement || chain.visibleArea != entry.visibleArea)
            return false;
    }
    return true;
}

// Goes through children in order, back to front, and paints a layer's chrome before that of its
// descendants, so overlaps come out as they would on screen.
void ChromeHost::paintLayers (juce::Graphics& g, juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        // The whole subtree is skipped. Its flags stay false from releaseLayers, so these layers
        // paint their own chrome when they are drawn.
        if (! child->isVisible() || child->isTransformed())
            continue;

        const juce::Graphics::ScopedSaveState save (g);
        // With an empty clip the origin stays put and drawing has no effect, yet the walk goes on
        // and sets flags. A layer that later comes into view has a new visibleArea, and
        // layersUnchanged then reports it.
        if (g.reduceClipRegion (child->getBounds()))
            g.setOrigin (child->getPosition());

        if (auto* layer = dynamic_cast<ChromeLayer*> (child))
        {
            {
                // Undoes any clip, origin or colour change made by paintChrome before the children
                // are painted.
                const juce::Graphics::ScopedSaveState chromeState (g);
                layer->paintChrome (g);
            }
            layer->chromeCached = true;
        }
        paintLayers (g, *child);
    }
}

void invalidateChrome (juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* hostOwner = dynamic_cast<ChromeHostOwner*> (c))
        {
            // This only clears a flag; the rendering waits for the host's next paint.
            hostOwner->getChromeHost().invalidate();
            break;
        }
    component.repaint();
}

std::unique_ptr<juce::ImageType> preferredImageTypeOf (const juce::LowLevelGraphicsContext& context)
{
    // This framework version has no query for it: the software renderer works in memory
    // images; the platforms' own contexts (Direct2D, CoreGraphics) in native ones.
    if (dynamic_cast<const juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr)
        return std::make_unique<juce::SoftwareImageType>();
    if (context.isVectorDevice())
        return nullptr;
    return std::make_unique<juce::NativeImageType>();
}

std::unique_ptr<juce::ImageType> imageTypeForContext (std::unique_ptr<juce::ImageType> preferred)
{
    // The null test must come first, since the type id is read through the pointer.
    if (preferred == nullptr || preferred->getTypeID() == openGLImageTypeId)
        return std::make_unique<juce::SoftwareImageType>();
    return preferred;
}

int imageTypeIdForContext (juce::Graphics& g)
{
    const auto& context = g.getInternalContext();
    // A match saves the casts and the allocation of a type object that the full query needs.
    if (imageTypeMemo.context != nullptr && imageTypeMemo.context == &context)
        return imageTypeMemo.typeId;
    return imageTypeForContext (preferredImageTypeOf (context))->getTypeID();
}

void resetImageTypeMemo() noexcept { imageTypeMemo = {}; }

void drawPrerenderedImage (juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePixel, float s,
                           juce::Point<int> offset)
{
    const juce::Graphics::ScopedSaveState save (g);
    // The current opacity also applies to images, so a translucent colour left by the caller would
    // fade this one.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Converts the device position to logical units and takes off the context's origin. With s =
    // 2, device pixel 30 and offset 5, x is 30 / 2 - 5 = 10, which the context maps back to (10 +
    // 5) * 2 = 30.
    const auto transform = juce::AffineTransform::scale (1.0f / s)
                               .translated (static_cast<float> (devicePixel.x) / s - static_cast<float> (offset.x),
                                            static_cast<float> (devicePixel.y) / s - static_cast<float> (offset.y));
    if (image.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (image, transform);
}
} // namespace varn
