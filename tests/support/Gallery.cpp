/*
 * Paints components, painters and menus into software images at a display scale, stores them as
 * PNG files and measures their pixels. Painting goes through paintToImage or its vector-context
 * counterpart, and writing through writeGalleryImage, which gets its path from galleryFile.
 * Comparing two images ignores alpha, while comparing an image with a background colour counts it.
 */
#include "support/Gallery.h"

#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace varn::test
{
namespace
{
// Alpha counts here, so opaque black differs from transparent black. The tolerance is inclusive:
// with 2, a channel that is off by 2 still matches and one off by 3 does not.
bool differs (juce::Colour a, juce::Colour b, int tolerance) noexcept
{
    return std::abs (a.getAlpha() - b.getAlpha()) > tolerance || std::abs (a.getRed() - b.getRed()) > tolerance
           || std::abs (a.getGreen() - b.getGreen()) > tolerance || std::abs (a.getBlue() - b.getBlue()) > tolerance;
}

// "1", "2", "1.5": whole scales without a decimal point.
juce::String scaleText (float scale)
{
    return juce::exactlyEqual (scale, std::round (scale)) ? juce::String (juce::roundToInt (scale)) : juce::String (scale);
}
} // namespace

juce::File galleryFolder()
{
    juce::File folder;
    // An empty variable counts as unset. A relative path is taken from the current working
    // directory; an absolute one stands as it is, since getChildFile accepts both.
    if (const char* dir = std::getenv ("VARN_UI_GALLERY_DIR"); dir != nullptr && *dir != 0)
        folder = juce::File::getCurrentWorkingDirectory().getChildFile (dir);
    else
        folder = juce::File (VARN_UI_GALLERY_DIR);
    folder.createDirectory();
    return folder;
}

juce::File galleryFile (const juce::String& panel, const juce::String& state, float scale)
{
    return galleryFolder().getChildFile (panel + "-" + state + "@" + scaleText (scale) + ".png");
}

juce::Image paintToImage (int width, int height, float scale, const Painter& painter, juce::Colour background)
{
    // Rounded up so that a partly covered last pixel is kept: 101 units at 1.5 are 151.5, hence
    // 152 pixels. The minimum of 1 gives a component without a size a valid image still.
    const int pw = std::max (1, static_cast<int> (std::ceil (static_cast<float> (width) * scale)));
    const int ph = std::max (1, static_cast<int> (std::ceil (static_cast<float> (height) * scale)));
    juce::Image image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Filled before the scale is applied, so the colour reaches the whole image including a
        // partly covered edge. A fully transparent background needs no fill because the image is
        // created cleared.
        if (! background.isTransparent())
            g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        painter (g);
    }
    return image;
}

juce::Image paintComponentToImage (juce::Component& component, float scale, juce::Colour background)
{
    // The true argument leaves the component's own alpha level out, so a faded component is
    // painted at full strength.
    return paintToImage (component.getWidth(), component.getHeight(), scale,
                         [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, background);
}

namespace
{
// Changes only the answer to isVectorDevice. The pixels still come from the software renderer, so
// the result can be compared with paintToImage's pixel by pixel.
class VectorContext final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    bool isVectorDevice() const override { return true; }
};

bool rgbDiffers (juce::Colour a, juce::Colour b, int tolerance) noexcept
{
    return std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
           || std::abs (a.getBlue() - b.getBlue()) > tolerance;
}
} // namespace

juce::Image paintToImageOnVectorContext (int width, int height, float scale, const Painter& painter,
                                         juce::Colour background)
{
    const int pw = std::max (1, static_cast<int> (std::ceil (static_cast<float> (width) * scale)));
    const int ph = std::max (1, static_cast<int> (std::ceil (static_cast<float> (height) * scale)));
    juce::Image image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
    {
        // Declared before g, which draws through it and so must be destroyed first. The inner
        // scope ends both before the image is returned.
        VectorContext context (image);
        juce::Graphics g (context);
        if (! background.isTransparent())
            g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        painter (g);
    }
    return image;
}

juce::Image paintComponentOnVectorContext (juce::Component& component, float scale, juce::Colour background)
{
    return paintToImageOnVectorContext (component.getWidth(), component.getHeight(), scale,
                                        [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, background);
}

int countDifferingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int count = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            if (rgbDiffers (da.getPixelColour (x, y), db.getPixelColour (x, y), tolerance))
                ++count;
    return count;
}

juce::Image differenceImage (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Takes the size of a. When the sizes differ it is returned as created, fully transparent.
    juce::Image diff (juce::Image::ARGB, a.getWidth(), a.getHeight(), true, juce::SoftwareImageType());
    if (a.getBounds() != b.getBounds())
        return diff;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dd (diff, juce::Image::BitmapData::writeOnly);
    // Matching pixels are kept at 30 percent brightness and made opaque, so the red ones stand out
    // while the picture stays recognisable.
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            dd.setPixelColour (x, y, rgbDiffers (da.getPixelColour (x, y), db.getPixelColour (x, y), tolerance)
                                         ? juce::Colours::red
                                         : da.getPixelColour (x, y).withMultipliedBrightness (0.3f).withAlpha (1.0f));
    return diff;
}

juce::File writeGalleryImage (const juce::Image& image, const juce::String& panel, const juce::String& state,
                              float scale)
{
    auto file = galleryFile (panel, state, scale);
    // FileOutputStream continues at the end of an existing file, so without this the new PNG would
    // land behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return {};
    return file;
}

juce::File writeGallery (const juce::String& panel, const juce::String& state, int width, int height, float scale,
                         const Painter& painter, juce::Colour background)
{
    return writeGalleryImage (paintToImage (width, height, scale, painter, background), panel, state, scale);
}

juce::File writeGallery (const juce::String& panel, const juce::String& state, juce::Component& component,
                         float scale, juce::Colour background)
{
    return writeGalleryImage (paintComponentToImage (component, scale, background), panel, state, scale);
}

int countChangedPixels (const juce::Image& image, juce::Colour background, int tolerance)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (differs (data.getPixelColour (x, y), background, tolerance))
                ++count;
    return count;
}

juce::Rectangle<int> changedBounds (const juce::Image& image, juce::Colour background, int tolerance)
{
    // Starts inside out: the first changed pixel sets all four edges through min and max, and x1
    // still at -1 afterwards means there was none.
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (differs (data.getPixelColour (x, y), background, tolerance))
            {
                x0 = std::min (x0, x);
                y0 = std::min (y0, y);
                x1 = std::max (x1, x);
                y1 = std::max (y1, y);
            }
    if (x1 < 0)
        return {};
    // The edges are inclusive, hence the + 1: changes in columns 3 to 7 give a width of 5.
    return { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
}
juce::Image paintMenuToImage (const juce::PopupMenu& menu, float scale, juce::LookAndFeel* look)
{
    // Kept in a local for the whole function, because lnf may refer to the object behind it.
    auto shared = VarnLookAndFeel::getShared();
    auto& lnf = look != nullptr ? *look : static_cast<juce::LookAndFeel&> (*shared);
    struct Row
    {
        juce::PopupMenu::Item item;
        int height;
    };
    // Two passes are needed: each row is drawn at the full menu width, which is known only after
    // all of them have been measured. The items are copied, so they do not depend on the iterator.
    std::vector<Row> rows;
    int width = 0, height = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The look writes its ideal size into w and h; 22 is the standard item height it is
        // offered.
        int w = 0, h = 0;
        if (item.isSectionHeader)
            lnf.getIdealPopupMenuSectionHeaderSizeWithOptions (item.text, 22, w, h, {});
        else
            lnf.getIdealPopupMenuItemSize (item.text, item.isSeparator, 22, w, h);
        width = std::max (width, w + 20);
        rows.push_back ({ item, h });
        height += h;
    }
    // The border counts on both sides. Rows of 22, 22 and 8 with a border of 2 make a menu 56 high
    // and, with the margins, a picture 80 high.
    const int border = lnf.getPopupMenuBorderSizeWithOptions ({});
    width += 2 * border;
    height += 2 * border;
    return paintToImage (width + 24, height + 24, scale, [&] (juce::Graphics& g) {
        g.fillAll (chassis);
        // Moves the origin inside the margin, so the background and the rows below are placed from
        // 0, 0.
        g.setOrigin ({ 12, 12 });
        lnf.drawPopupMenuBackgroundWithOptions (g, width, height, {});
        int y = border;
        for (const auto& row : rows)
        {
            // Rows are stacked by their measured heights, starting below the border. Items are
            // drawn without highlight, as in a menu the mouse is not over.
            const juce::Rectangle<int> area (border, y, width - 2 * border, row.height);
            if (row.item.isSectionHeader)
                lnf.drawPopupMenuSectionHeaderWithOptions (g, area, row.item.text, {});
            else
                lnf.drawPopupMenuItem (g, area, row.item.isSeparator, row.item.isEnabled, false, row.item.isTicked,
                                       row.item.subMenu != nullptr, row.item.text, {}, nullptr, nullptr);
            y += row.height;
        }
    });
}
} // namespace varn::test
