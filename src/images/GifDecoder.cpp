#include "images/GifDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace quillotone::safeimage
{
    namespace
    {
        struct Reader
        {
            const std::uint8_t* d;
            size_t n, i = 0;
            bool ok() const { return i <= n; }
            bool has (size_t k) const { return i + k <= n; }
            int u8() { return i < n ? d[i++] : (i++, 0); }
            int u16() { const int a = u8(); return a | (u8() << 8); }
        };

        using Palette = std::array<juce::PixelARGB, 256>;

        void readPalette (Reader& r, Palette& p, int count)
        {
            for (int k = 0; k < count; ++k)
            {
                const auto red = (juce::uint8) r.u8(), green = (juce::uint8) r.u8(), blue = (juce::uint8) r.u8();
                p[(size_t) k] = juce::PixelARGB (255, red, green, blue);
            }
        }

        // The image data's sub-blocks joined.
        std::vector<std::uint8_t> readBlocks (Reader& r)
        {
            std::vector<std::uint8_t> out;
            for (;;)
            {
                const int len = r.u8();
                if (len == 0 || !r.has ((size_t) len))
                    break;
                out.insert (out.end(), r.d + r.i, r.d + r.i + len);
                r.i += (size_t) len;
            }
            return out;
        }

        // LZW-decoded colour indices, at most `count` of them.
        std::vector<std::uint8_t> decodeLzw (const std::vector<std::uint8_t>& data, int minCodeSize, size_t count)
        {
            std::vector<std::uint8_t> out;
            if (minCodeSize < 2 || minCodeSize > 8)
                return out;
            out.reserve (std::min (count, (size_t) 1 << 20)); // grows with the data, not the header's claim
            const int clear = 1 << minCodeSize, end = clear + 1;
            std::vector<int> prefix (4096, -1);
            std::vector<std::uint8_t> suffix (4096, 0), stack;
            stack.reserve (4096);
            for (int k = 0; k < clear; ++k)
                suffix[(size_t) k] = (std::uint8_t) k;
            int codeSize = minCodeSize + 1, next = end + 1, previous = -1;
            std::uint8_t first = 0;
            size_t bitPos = 0;
            const size_t bits = data.size() * 8;
            while (bitPos + (size_t) codeSize <= bits && out.size() < count)
            {
                int code = 0;
                for (int b = 0; b < codeSize; ++b, ++bitPos)
                    code |= ((data[bitPos >> 3] >> (bitPos & 7)) & 1) << b;
                if (code == clear)
                {
                    codeSize = minCodeSize + 1;
                    next = end + 1;
                    previous = -1;
                    continue;
                }
                if (code == end)
                    break;
                if (previous < 0)
                {
                    if (code >= clear)
                        break;
                    out.push_back (first = (std::uint8_t) code);
                    previous = code;
                    continue;
                }
                int c = code;
                stack.clear();
                if (code >= next)
                {
                    if (code > next)
                        break; // damaged
                    stack.push_back (first);
                    c = previous;
                }
                while (c >= clear && stack.size() < 4096)
                {
                    stack.push_back (suffix[(size_t) c]);
                    c = prefix[(size_t) c];
                }
                if (c < 0 || c >= clear)
                    break;
                stack.push_back ((std::uint8_t) c);
                first = (std::uint8_t) c;
                for (auto it = stack.rbegin(); it != stack.rend() && out.size() < count; ++it)
                    out.push_back (*it);
                if (next < 4096)
                {
                    prefix[(size_t) next] = previous;
                    suffix[(size_t) next] = first;
                    ++next;
                    if (next == (1 << codeSize) && codeSize < 12)
                        ++codeSize;
                }
                previous = code;
            }
            return out;
        }
    } // namespace

    std::vector<GifFrame> decodeGif (const void* data, size_t size)
    {
        std::vector<GifFrame> frames;
        Reader r { static_cast<const std::uint8_t*> (data), size };
        if (size < 13 || std::memcmp (data, "GIF8", 4) != 0)
            return frames;
        r.i = 6;
        const int width = r.u16(), height = r.u16(), flags = r.u8();
        r.u8(); // background colour index
        r.u8(); // aspect
        if (width <= 0 || height <= 0 || (long long) width * height > maxGifPixels)
            return frames;
        Palette global {};
        if (flags & 0x80)
            readPalette (r, global, 2 << (flags & 7));

        juce::Image canvas (juce::Image::ARGB, width, height, true);
        int delayMs = 100, disposal = 0, transparent = -1;
        while (r.has (1) && (int) frames.size() < maxGifFrames)
        {
            const int block = r.u8();
            if (block == 0x3B)
                break;
            if (block == 0x21)
            {
                const int label = r.u8();
                if (label == 0xF9)
                {
                    const auto ext = readBlocks (r);
                    if (ext.size() >= 4)
                    {
                        disposal = (ext[0] >> 2) & 7;
                        const int delay = ext[1] | (ext[2] << 8);
                        delayMs = delay > 1 ? delay * 10 : 100; // browsers treat 0 and 1 as 100 ms
                        transparent = (ext[0] & 1) ? ext[3] : -1;
                    }
                }
                else
                    readBlocks (r);
                continue;
            }
            if (block != 0x2C || !r.has (9))
                break;
            const int fx = r.u16(), fy = r.u16(), fw = r.u16(), fh = r.u16(), fflags = r.u8();
            // A frame may not claim more pixels than a canvas may have, and all frames together
            // stay within the same budget as copies of the canvas.
            if ((long long) fw * fh > maxGifPixels || (long long) (frames.size() + 1) * width * height > maxGifPixels)
                break;
            Palette local = global;
            if (fflags & 0x80)
                readPalette (r, local, 2 << (fflags & 7));
            const int minCode = r.u8();
            const auto indices = decodeLzw (readBlocks (r), minCode, (size_t) fw * (size_t) fh);
            if (!r.ok() || indices.empty())
                break;
            const juce::Image before = disposal == 3 ? canvas.createCopy() : juce::Image();
            {
                juce::Image::BitmapData bits (canvas, juce::Image::BitmapData::readWrite);
                const bool interlaced = (fflags & 0x40) != 0;
                // Interlaced rows come in four passes.
                std::vector<int> rowOrder;
                rowOrder.reserve ((size_t) fh);
                if (interlaced)
                {
                    for (int start : { 0, 4, 2, 1 })
                        for (int y = start; y < fh; y += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
                            rowOrder.push_back (y);
                }
                else
                    for (int y = 0; y < fh; ++y)
                        rowOrder.push_back (y);
                for (size_t k = 0; k < indices.size(); ++k)
                {
                    const int row = rowOrder[k / (size_t) fw], col = (int) (k % (size_t) fw);
                    const int x = fx + col, y = fy + row;
                    if (x >= width || y >= height || indices[k] == transparent)
                        continue;
                    auto c = local[indices[k]];
                    c.premultiply();
                    *reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y)) = c;
                }
            }
            frames.push_back ({ canvas.createCopy(), delayMs });
            if (disposal == 2)
                canvas.clear ({ fx, fy, fw, fh });
            else if (disposal == 3 && before.isValid())
                canvas = before;
            delayMs = 100;
            disposal = 0;
            transparent = -1;
        }
        return frames;
    }
} // namespace quillotone::safeimage
