/*
 * Tells PNG, GIF and JPEG data apart by leading bytes and sends each to its own path. decode() is
 * the hub: readFile ends in it, a GIF goes to decodeGif, a PNG must pass isIntactPng, a JPEG is
 * read here through libjpeg, and the rest goes to the framework. A refusal comes back as an empty
 * image, not an exception. The only shared state is a CRC table filled once. Two further functions
 * edit an SVG tree in place and are called by prepareOutsideSvg.
 */
#include "images/SafeImage.h"

#include "images/GifDecoder.h"

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <jpeglib.h>

namespace quillotone::safeimage
{
    namespace
    {
        const std::uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

        // Built on the first call; C++ makes the initialisation of a local static safe when
        // several threads arrive together.
        const std::array<std::uint32_t, 256>& crcTable()
        {
            static const auto table = []
            {
                std::array<std::uint32_t, 256> t {};
                for (std::uint32_t n = 0; n < 256; ++n)
                {
                    std::uint32_t c = n;
                    // Each round shifts one bit out and folds the polynomial in when that bit was
                    // 1. For n = 128, seven plain shifts leave 1 and the eighth gives 0xEDB88320.
                    for (int k = 0; k < 8; ++k)
                        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                    t[n] = c;
                }
                return t;
            }();
            return table;
        }

        std::uint32_t crc (const std::uint8_t* p, size_t n) noexcept
        {
            const auto& t = crcTable();
            std::uint32_t c = 0xFFFFFFFFu;
            for (size_t i = 0; i < n; ++i)
                c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
            return c ^ 0xFFFFFFFFu;
        }

        std::uint32_t be32 (const std::uint8_t* p) noexcept
        {
            // Widened before shifting, because a byte promotes to a signed int and a high one
            // shifted by 24 would not fit. The bytes 00 00 00 0D give 13.
            return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
        }

        bool isLetter (std::uint8_t c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    } // namespace

    bool isPng (const void* data, size_t size) noexcept
    {
        return data != nullptr && size >= 8 && std::memcmp (data, signature, 8) == 0;
    }

    // Walks chunk by chunk without decoding pixels. Bytes after IEND are not looked at, and data
    // that runs out before IEND is refused.
    bool isIntactPng (const void* data, size_t size) noexcept
    {
        if (!isPng (data, size))
            return false;
        const auto* p = static_cast<const std::uint8_t*> (data);
        size_t at = 8;
        bool first = true;
        // `at` never passes `size`, so the unsigned subtraction cannot wrap. Twelve bytes are the
        // least a chunk takes: length, type and CRC, four each.
        while (size - at >= 12)
        {
            const std::uint32_t length = be32 (p + at);
            // Compared by subtraction, since adding 12 to a huge claimed length could wrap where
            // size_t has 32 bits. With 45 bytes and at = 8, 25 remain after the fixed fields, so
            // an IHDR of 13 fits and the next chunk starts at 33.
            if (length > size - at - 12)
                return false;
            const auto* type = p + at + 4;
            for (int i = 0; i < 4; ++i)
                if (!isLetter (type[i]))
                    return false;
            // The CRC covers the type and the data but not the length field. The check above has
            // already shown that these bytes and the stored CRC lie inside the buffer.
            if (crc (type, 4 + (size_t) length) != be32 (type + 4 + length))
                return false;
            const bool header = std::memcmp (type, "IHDR", 4) == 0;
            if (first && !(header && length == 13))
                return false;
            first = false;
            if (std::memcmp (type, "IEND", 4) == 0)
                return true;
            at += 12 + (size_t) length;
        }
        return false;
    }

    bool isGif (const void* data, size_t size) noexcept
    {
        // The framework's GIF reader takes anything that starts so.
        return data != nullptr && size >= 4 && std::memcmp (data, "GIF8", 4) == 0;
    }

    namespace
    {
        // The framework's JPEG reader lets the system's libjpeg return from its fatal-error hook,
        // which libjpeg does not allow: a damaged JPEG ends the program. Here the hook jumps back
        // out, and nothing with a destructor is made between the jump's two ends.
        struct JpegError
        {
            // Must stay the first member: libjpeg only knows the address of this part, and
            // jpegFatal casts it back to the whole JpegError.
            jpeg_error_mgr manager;
            std::jmp_buf back;
        };

        void jpegFatal (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegError*> (info->err)->back, 1); }
        void jpegMessage (j_common_ptr, int) {}
        void jpegOutput (j_common_ptr) {}

        // Rows lie top to bottom with no padding, three bytes a pixel. The caller of readJpeg owns
        // it, so a jump out of libjpeg skips no destructor of the vector.
        struct RgbPixels
        {
            std::vector<std::uint8_t> bytes;
            int width = 0, height = 0;
        };

        bool readJpeg (const std::uint8_t* data, size_t size, RgbPixels& out)
        {
            jpeg_decompress_struct info;
            std::memset (&info, 0, sizeof (info));
            JpegError error;
            std::memset (&error, 0, sizeof (error));
            // Fills in all the default handlers, so our own must be set after it.
            info.err = jpeg_std_error (&error.manager);
            error.manager.error_exit = jpegFatal;
            error.manager.emit_message = jpegMessage;
            error.manager.output_message = jpegOutput;
            // Set before the first libjpeg call that can fail. It gives 0 when first passed and 1
            // when jpegFatal jumps here. Because `info` was zeroed, destroying it is fine even if
            // creation itself failed.
            if (setjmp (error.back) != 0)
            {
                jpeg_destroy_decompress (&info);
                return false;
            }
            jpeg_create_decompress (&info);
            jpeg_mem_src (&info, data, (unsigned long) size);
            if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
            {
                jpeg_destroy_decompress (&info);
                return false;
            }
            // Has to come between reading the header, which sets a default, and starting.
            // Greyscale is converted to RGB; a CMYK picture has no such conversion in libjpeg and
            // ends in jpegFatal, so it is refused.
            info.out_color_space = JCS_RGB;
            jpeg_start_decompress (&info);
            const GifLimits limits;
            // The output size is known only once decompression has started. In 64 bits the product
            // cannot overflow: 5000 x 3000 passes, while 5000 x 4000 is over the 16,777,216 pixels
            // allowed.
            const auto w = (std::uint64_t) info.output_width, h = (std::uint64_t) info.output_height;
            if (w == 0 || h == 0 || w > (std::uint64_t) limits.maxSide || h > (std::uint64_t) limits.maxSide
                || w * h > (std::uint64_t) limits.maxCanvasPixels || info.output_components != 3)
            {
                jpeg_destroy_decompress (&info);
                return false;
            }
            out.width = (int) w;
            out.height = (int) h;
            out.bytes.assign ((size_t) (w * h * 3), 0);
            while (info.output_scanline < info.output_height)
            {
                JSAMPROW row = out.bytes.data() + (size_t) info.output_scanline * (size_t) w * 3;
                if (jpeg_read_scanlines (&info, &row, 1) != 1)
                    break; // the data ended early: the rest of the picture stays black
            }
            // Abort rather than finish: finishing with rows still unread is a fatal error in
            // libjpeg, which would throw away the picture after an early break.
            jpeg_abort_decompress (&info);
            jpeg_destroy_decompress (&info);
            return true;
        }

        juce::Image decodeJpeg (const std::uint8_t* data, size_t size)
        {
            RgbPixels pixels;
            if (!readJpeg (data, size, pixels))
                return {};
            // Left uncleared, as the loops below write every pixel.
            juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
            const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
            const auto* p = pixels.bytes.data();
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x, p += 3)
                    bitmap.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2]));
            return image;
        }
    } // namespace

    juce::Image decode (const void* data, size_t size)
    {
        if (data == nullptr || size == 0)
            return {};
        if (isGif (data, size))
        {
            GifLimits firstOnly;
            firstOnly.maxFrames = 1; // a still picture: the rest of an animation is not decoded
            auto frames = decodeGif (data, size, firstOnly);
            return frames.empty() ? juce::Image() : frames.front().image;
        }
        // The framework takes any bytes with "PNG" at 1..3 for a PNG, so a damaged signature would
        // still reach libpng's error path.
        const auto* b = static_cast<const std::uint8_t*> (data);
        const bool framedAsPng = size >= 4 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
        if ((framedAsPng || isPng (data, size)) && !isIntactPng (data, size))
            return {};
        if (size >= 2 && b[0] == 0xff && b[1] == 0xd8)
            return decodeJpeg (b, size);
        return juce::ImageFileFormat::loadFrom (data, size);
    }

    juce::Image readFile (const juce::File& file, juce::int64 maxBytes)
    {
        // Regular files only: a pipe or a device would block or never end.
        std::error_code error;
        const std::filesystem::path path (file.getFullPathName().toStdString());
        if (file.getFullPathName().isEmpty() || !std::filesystem::is_regular_file (path, error))
            return {};
        const auto size = std::filesystem::file_size (path, error);
        // `error` is tested first: a failed file_size gives the largest value, which turns into -1
        // in the cast and would pass the limit.
        if (error || size == 0 || (juce::int64) size > maxBytes)
            return {};
        juce::MemoryBlock bytes;
        // Measured again, because the file can grow between the size query and the read.
        if (!file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxBytes)
            return {};
        return decode (bytes.getData(), bytes.getSize());
    }

    void endPathsOnTheirLastNumber (juce::XmlElement& svg)
    {
        for (auto* child : svg.getChildIterator())
        {
            if (child->hasAttribute ("d"))
            {
                // A horizontal or vertical line command with no number after it, last in the data,
                // makes the framework's path reader step past the end of the text.
                auto d = child->getStringAttribute ("d");
                // Each pass drops one trailing command, so the loop ends. "M0 0h5 v h," loses the
                // comma and "h", then the space and "v", and stops at "M0 0h5". Emptied data has
                // no last character and stops too.
                for (;;)
                {
                    const auto trimmed = d.trimCharactersAtEnd (" \t\r\n,");
                    const auto last = trimmed.getLastCharacter();
                    if (last != 'h' && last != 'H' && last != 'v' && last != 'V')
                    {
                        // Text is only ever cut from the end, so equal lengths mean nothing
                        // changed and the attribute is left alone.
                        if (trimmed.length() != child->getStringAttribute ("d").length())
                            child->setAttribute ("d", trimmed);
                        break;
                    }
                    d = trimmed.dropLastCharacters (1);
                }
            }
            endPathsOnTheirLastNumber (*child);
        }
    }

    void removeEmbeddedPictures (juce::XmlElement& svg)
    {
        for (auto* child = svg.getFirstChildElement(); child != nullptr;)
        {
            // Taken before the removal, which deletes the child and its link to the next sibling.
            auto* next = child->getNextElement();
            if (child->getTagNameWithoutNamespace() == "image")
                svg.removeChildElement (child, true);
            else
                removeEmbeddedPictures (*child);
            child = next;
        }
    }
} // namespace quillotone::safeimage
