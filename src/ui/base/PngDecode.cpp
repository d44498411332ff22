/*
 * Turns a PNG held in memory into a premultiplied ARGB image, or into an invalid image and a
 * reason. decodePngBytes turns away empty input, then takes one of two routes fixed at build time.
 * In the libpng route decodeWithLibpng owns the ReadState, the pixel buffer and libpng's
 * structures, and calls readHeader before readRows. Both of these set the jump target in the
 * shared ReadState anew, so an error raised inside libpng comes back to decodeWithLibpng as a
 * plain false, and the structures are then released in one place.
 */
#include "ui/base/PngDecode.h"

#if ! JUCE_INCLUDE_PNGLIB_CODE
 #include <png.h>

 #include <csetjmp>
 #include <cstring>
 #include <vector>
#endif

namespace varn
{
namespace
{
const char* const damaged = "damaged PNG data";

#if ! JUCE_INCLUDE_PNGLIB_CODE
// What libpng's callbacks share with the read: the bytes, the jump back out of an error and the
// error's message. A plain structure: nothing in it needs destroying when a jump skips frames.
struct ReadState
{
    const unsigned char* bytes = nullptr;
    size_t size = 0, at = 0;
    std::jmp_buf jump;
    char message[160] = {};
};

void pngReadBytes (png_structp png, png_bytep out, size_t count)
{
    auto* s = static_cast<ReadState*> (png_get_io_ptr (png));

    // The subtraction cannot wrap, since at never passes size. With size 100 and at 96, a request
    // for 8 exceeds the 4 left; png_error does not return, so the copy is not reached.
    if (count > s->size - s->at)
        png_error (png, "file ends inside a chunk");

    std::memcpy (out, s->bytes + s->at, count);
    s->at += count;
}

// Every error ends the read: the message is kept and the jump leaves libpng for good.
[[noreturn]] void pngError (png_structp png, png_const_charp message)
{
    auto* s = static_cast<ReadState*> (png_get_error_ptr (png));
    // The array starts zeroed and at most 159 characters are copied, so the last byte stays a
    // terminator however long the message is.
    std::strncpy (s->message, message != nullptr ? message : "", sizeof (s->message) - 1);
    std::longjmp (s->jump, 1);
}

void pngWarning (png_structp, png_const_charp) {}

// The header, with the transforms that make every row 8-bit RGBA. Holds no object that a jump
// could skip; false after an error.
bool readHeader (png_structp png, png_infop info, ReadState& s, png_uint_32& width, png_uint_32& height)
{
    // setjmp gives 0 on the direct call and 1 when pngError jumps back. The target is valid only
    // while this function is running, which is why readRows must set its own.
    if (setjmp (s.jump) != 0)
        return false;

    png_read_info (png, info);

    int depth = 0, colour = 0;
    png_get_IHDR (png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);

    if (depth == 16)
        png_set_strip_16 (png);
    if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8)
        png_set_expand (png);
    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha (png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    // Appends an opaque alpha byte to rows that still have none after the steps above; rows with
    // alpha keep theirs.
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    // The row size that libpng reports reflects the transforms only after this call, and the
    // caller's layout check depends on it.
    png_read_update_info (png, info);
    return true;
}

// Every row and the chunks after the picture, so that data which does not end is an error too.
bool readRows (png_structp png, png_infop info, ReadState& s, png_bytepp rows)
{
    if (setjmp (s.jump) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::Image decodeWithLibpng (const void* data, size_t size, int maxSide, juce::String& error)
{
    ReadState s;
    s.bytes = static_cast<const unsigned char*> (data);
    s.size = size;

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);
    if (png == nullptr)
    {
        error = damaged;
        return {};
    }

    auto* info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        error = damaged;
        return {};
    }

    png_set_read_fn (png, &s, pngReadBytes);
    // A header beyond these limits raises an error inside png_read_info, before any pixel memory
    // is reserved.
    png_set_user_limits (png, (png_uint_32) maxSide, (png_uint_32) maxSide);

    png_uint_32 width = 0, height = 0;
    // Both vectors belong to this frame and not to the functions that set the jump, so no jump
    // skips their destructors.
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    bool read = readHeader (png, info, s, width, height);

    // libpng will write a full row through each row pointer, so the row size must match the buffer
    // exactly: a width of 10 needs 40 bytes.
    if (read && (width < 1 || height < 1 || width > (png_uint_32) maxSide || height > (png_uint_32) maxSide
                 || png_get_rowbytes (png, info) != (size_t) width * 4))
    {
        std::strncpy (s.message, "unexpected row layout", sizeof (s.message) - 1);
        read = false;
    }

    if (read)
    {
        pixels.resize ((size_t) width * height * 4);
        rows.resize (height);
        for (size_t y = 0; y < height; ++y)
            rows[y] = pixels.data() + y * (size_t) width * 4;
        read = readRows (png, info, s, rows.data());
    }

    // Reached after success and failure alike. The pixels are separate memory, so the copy below
    // can still read them.
    png_destroy_read_struct (&png, &info, nullptr);

    if (! read)
    {
        error = s.message[0] != 0 ? juce::String (damaged) + ": " + juce::String (s.message) : juce::String (damaged);
        return {};
    }

    juce::Image image (juce::Image::ARGB, (int) width, (int) height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < (int) height; ++y)
    {
        const auto* src = rows[(size_t) y];
        auto* dest = out.getLinePointer (y);

        for (int x = 0; x < (int) width; ++x, src += 4, dest += out.pixelStride)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest);
            // The source bytes run red, green, blue, alpha, while setARGB takes alpha first.
            // premultiply must come after it, as it scales the colours by the alpha just set.
            pixel->setARGB (src[3], src[0], src[1], src[2]);
            pixel->premultiply();
        }
    }

    return image;
}
#endif
} // namespace

juce::Image decodePngBytes (const void* data, size_t size, int maxSide, juce::String* error)
{
    juce::String why;
    juce::Image image;

    if (data == nullptr || size == 0)
        why = damaged;
    else
    {
       #if JUCE_INCLUDE_PNGLIB_CODE
        juce::MemoryInputStream in (data, size, false);
        image = juce::PNGImageFormat().decodeImage (in);
        if (! image.isValid() || image.getWidth() > maxSide || image.getHeight() > maxSide)
        {
            image = {};
            why = damaged;
        }
        else
            image = image.convertedToFormat (juce::Image::ARGB);
       #else
        image = decodeWithLibpng (data, size, maxSide, why);
       #endif
    }

    // Written on success too, as an empty text, so an earlier message in the caller's string does
    // not linger.
    if (error != nullptr)
        *error = why;
    return image;
}
} // namespace varn
