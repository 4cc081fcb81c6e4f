#include "images/GifDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace quillotone::safeimage
{
    namespace
    {
        thread_local size_t lastIndexBufferBytes = 0;

        struct Reader
        {
            const std::uint8_t* d;
            size_t n, i = 0;
            bool has (size_t k) const { return i <= n && k <= n - i; }
            int u8() { return i < n ? d[i++] : (i++, 0); }
            int u16() { const int a = u8(); return a | (u8() << 8); }
        };

        struct Palette
        {
            std::array<juce::PixelARGB, 256> colours {};
            int count = 0;
        };

        // False when the table runs past the end of the data.
        bool readPalette (Reader& r, Palette& p, int packed)
        {
            const int count = 2 << (packed & 7);
            if (!r.has ((size_t) count * 3))
                return false;
            for (int k = 0; k < count; ++k)
            {
                const auto red = (juce::uint8) r.u8(), green = (juce::uint8) r.u8(), blue = (juce::uint8) r.u8();
                p.colours[(size_t) k] = juce::PixelARGB (255, red, green, blue);
            }
            p.count = count;
            return true;
        }

        // Sub-blocks joined. False when one would run past the end; its bytes are left out and the
        // reader is left at the end, so nothing after it is read as blocks.
        bool readBlocks (Reader& r, std::vector<std::uint8_t>* out)
        {
            for (;;)
            {
                if (!r.has (1))
                    return false;
                const int len = r.u8();
                if (len == 0)
                    return true;
                if (!r.has ((size_t) len))
                {
                    r.i = r.n;
                    return false;
                }
                if (out != nullptr)
                    out->insert (out->end(), r.d + r.i, r.d + r.i + len);
                r.i += (size_t) len;
            }
        }

        // The format's LZW: codes from minCodeSize + 1 bits up to 12, low bit first, a table of at
        // most 4096 entries; at most `count` indices in all, stopping there or when the data ends.
        // With `out` (room for count indices) the indices are written there in order, each string
        // copied from where it was written before; without, each string is rebuilt from the table
        // and handed to emit (indices, n), for frames only part of which is kept.
        template <typename Emit>
        size_t decodeGifLzw (const std::vector<std::uint8_t>& data, std::uint16_t* out, int minCodeSize, size_t count,
                           Emit&& emit)
        {
            if (minCodeSize < 2 || minCodeSize > 11 || count == 0 || data.empty())
                return 0;
            const int clear = 1 << minCodeSize, end = clear + 1;
            // Each entry is its prefix's string plus one index; its length and first index are kept
            // so a string is written back to front without a second pass.
            std::array<std::int16_t, 4096> prefix;
            std::array<std::uint16_t, 4096> suffix, length, firstOf;
            std::array<std::uint16_t, 4096> text;
            std::array<std::uint32_t, 4096> writtenAt; // where an entry's string lies in out
            std::uint32_t lastStart = 0;
            for (int k = 0; k < clear; ++k)
            {
                prefix[(size_t) k] = -1;
                suffix[(size_t) k] = firstOf[(size_t) k] = (std::uint16_t) k;
                length[(size_t) k] = 1;
            }
            int codeSize = minCodeSize + 1, next = end + 1, previous = -1;
            size_t bitPos = 0, written = 0;
            const size_t bits = data.size() * 8;
            const std::uint8_t* bytes = data.data();
            const size_t lastByte = data.size() - 1;

            auto add = [&] (int after, std::uint16_t index)
            {
                if (next >= 4096)
                    return;
                prefix[(size_t) next] = (std::int16_t) after;
                suffix[(size_t) next] = index;
                length[(size_t) next] = (std::uint16_t) (length[(size_t) after] + 1);
                firstOf[(size_t) next] = firstOf[(size_t) after];
                writtenAt[(size_t) next] = lastStart; // the previous string, then the first index of this one
                ++next;
                if (next == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            };
            auto output = [&] (int code)
            {
                const size_t n = length[(size_t) code];
                if (out != nullptr)
                {
                    const size_t take = std::min (n, count - written);
                    if (code < clear)
                        out[written] = (std::uint16_t) code;
                    else
                    {
                        // Forward, one at a time: a string being defined reads its own first index.
                        const auto* from = out + writtenAt[(size_t) code];
                        for (size_t k = 0; k < take; ++k)
                            out[written + k] = from[k];
                    }
                    lastStart = (std::uint32_t) written;
                    written += take;
                    return;
                }
                auto* start = text.data() + text.size() - n;
                for (size_t k = n; k-- > 0;)
                {
                    start[k] = suffix[(size_t) code];
                    code = prefix[(size_t) code];
                }
                const size_t take = std::min (n, count - written);
                emit (start, take);
                written += take;
            };

            while (written < count && bitPos + (size_t) codeSize <= bits)
            {
                // A code spans at most three bytes; those past the end count as zero bits.
                const size_t at = bitPos >> 3;
                const std::uint32_t window = (std::uint32_t) bytes[at]
                                           | (at + 1 <= lastByte ? (std::uint32_t) bytes[at + 1] << 8 : 0u)
                                           | (at + 2 <= lastByte ? (std::uint32_t) bytes[at + 2] << 16 : 0u);
                const int code = (int) ((window >> (bitPos & 7)) & ((1u << codeSize) - 1));
                bitPos += (size_t) codeSize;
                if (code == clear)
                {
                    codeSize = minCodeSize + 1;
                    next = end + 1;
                    previous = -1;
                    continue;
                }
                if (code == end)
                    return written;
                // The table holds the literal indices and the entries end + 1 .. next - 1.
                const bool known = code < clear || (code > end && code < next);
                if (previous < 0)
                {
                    if (code >= clear)
                        return written;
                }
                else if (known)
                    add (previous, firstOf[(size_t) code]);
                else if (code == next && next < 4096)
                    add (previous, firstOf[(size_t) previous]); // the string being defined: the previous one and its own first index
                else
                    return written; // damaged
                output (code);
                previous = code;
            }
            return written;
        }

        // The frame's rows in the order the data holds them: plain, or the four interlace passes
        // (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1). Worked out
        // per row rather than listed: a frame's height is the file's claim, and only the rows that
        // reach the canvas are asked for.
        constexpr int passStart[] = { 0, 4, 2, 1 }, passStep[] = { 8, 8, 4, 2 };

        size_t rowsInPass (int pass, int height)
        {
            return passStart[pass] < height ? (size_t) ((height - passStart[pass] + passStep[pass] - 1) / passStep[pass]) : 0;
        }

        // The frame row the k-th row of data fills (height when there is none).
        int rowOfDataIndex (size_t k, int height, bool interlaced)
        {
            if (!interlaced)
                return k < (size_t) height ? (int) k : height;
            for (int pass = 0; pass < 4; ++pass)
            {
                const auto inPass = rowsInPass (pass, height);
                if (k < inPass)
                    return passStart[pass] + (int) k * passStep[pass];
                k -= inPass;
            }
            return height;
        }

        // Where in the data a frame row comes (0 <= y < height).
        size_t dataIndexOfRow (int y, int height, bool interlaced)
        {
            if (!interlaced)
                return (size_t) y;
            size_t before = 0;
            for (int pass = 0; pass < 4; ++pass)
            {
                if (y >= passStart[pass] && (y - passStart[pass]) % passStep[pass] == 0)
                    return before + (size_t) ((y - passStart[pass]) / passStep[pass]);
                before += rowsInPass (pass, height);
            }
            return before;
        }

        constexpr std::uint16_t noIndex = 0xffff;
    } // namespace

    size_t lastGifIndexBufferBytes() noexcept { return lastIndexBufferBytes; }

    std::vector<GifFrame> decodeGif (const void* data, size_t size, const GifLimits& limits)
    {
        std::vector<GifFrame> frames;
        if (data == nullptr || size < 13 || std::memcmp (data, "GIF", 3) != 0)
            return frames;
        Reader r { static_cast<const std::uint8_t*> (data), size };
        r.i = 6;
        const int width = r.u16(), height = r.u16(), flags = r.u8();
        const int background = r.u8();
        r.u8(); // aspect
        if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide
            || (long long) width * height > limits.maxCanvasPixels)
            return frames;
        Palette global;
        if ((flags & 0x80) && !readPalette (r, global, flags))
            return frames;
        const long long canvasBytes = (long long) width * height * 4;

        juce::Image canvas (juce::Image::ARGB, width, height, true);
        if (background < global.count)
            canvas.clear (canvas.getBounds(), juce::Colour (global.colours[(size_t) background].getUnpremultiplied()));

        int delayMs = 100, disposal = 0, transparent = -1;
        std::vector<std::uint8_t> codes;
        std::vector<std::uint16_t> indices;
        while (r.has (1) && (int) frames.size() < limits.maxFrames)
        {
            const int block = r.u8();
            if (block == 0x3B)
                break;
            if (block == 0x21)
            {
                if (!r.has (1))
                    break;
                const int label = r.u8();
                if (label == 0xF9)
                {
                    // Size byte, packed byte, delay, transparent index, terminator.
                    if (!r.has (6))
                        break;
                    const int blockSize = r.u8(), packed = r.u8(), delay = r.u16(), index = r.u8();
                    if (blockSize < 4 || !r.has ((size_t) blockSize - 4))
                        break;
                    r.i += (size_t) blockSize - 4;
                    disposal = (packed >> 2) & 7;
                    delayMs = std::max (20, delay == 0 ? 100 : delay * 10);
                    transparent = (packed & 1) ? index : -1;
                    if (!readBlocks (r, nullptr))
                        break;
                }
                else if (!readBlocks (r, nullptr))
                    break;
                continue;
            }
            if (block != 0x2C || !r.has (9))
                break;
            const int fx = r.u16(), fy = r.u16(), fw = r.u16(), fh = r.u16(), fflags = r.u8();
            if ((long long) (frames.size() + 1) * canvasBytes > limits.maxDecodedBytes)
                break; // the frames so far are kept
            Palette local;
            if ((fflags & 0x80) && !readPalette (r, local, fflags))
                break;
            const Palette& colours = (fflags & 0x80) ? local : global;
            if (!r.has (1))
                break;
            const int minCode = r.u8();
            if (minCode < 2 || minCode > 11)
                break;
            codes.clear();
            readBlocks (r, &codes);

            // Only the part of the frame on the canvas keeps its indices; the rest is decoded past.
            const auto clip = juce::Rectangle<int> (fx, fy, fw, fh).getIntersection ({ 0, 0, width, height });
            const bool wholeFrame = clip == juce::Rectangle<int> (fx, fy, fw, fh);
            const bool interlaced = (fflags & 0x40) != 0;
            const size_t kept = (size_t) clip.getWidth() * (size_t) clip.getHeight();
            if (wholeFrame)
                indices.resize (kept); // every index the data leaves out is marked below
            else
                indices.assign (kept, noIndex);
            lastIndexBufferBytes = indices.size() * sizeof (std::uint16_t);
            // The kept row for each canvas row of the clip: data order for a whole frame, else canvas order.
            std::vector<int> keptRowOf ((size_t) clip.getHeight());
            for (int y = 0; y < clip.getHeight(); ++y)
                keptRowOf[(size_t) y] = y;
            if (wholeFrame && !clip.isEmpty())
            {
                const auto written = decodeGifLzw (codes, indices.data(), minCode, kept, [] (const std::uint16_t*, size_t) {});
                std::fill (indices.begin() + (long) written, indices.end(), noIndex);
                if (interlaced)
                    for (int k = 0; k < fh; ++k)
                        keptRowOf[(size_t) rowOfDataIndex ((size_t) k, fh, true)] = k;
            }
            else if (!clip.isEmpty())
            {
                // Data after the last row that reaches the canvas changes nothing.
                size_t usefulRows = 0;
                for (int y = clip.getY(); y < clip.getBottom(); ++y)
                    usefulRows = std::max (usefulRows, dataIndexOfRow (y - fy, fh, interlaced) + 1);
                // The frame's columns that land on the canvas, and the kept row each data row fills.
                const int firstColumn = clip.getX() - fx, endColumn = clip.getRight() - fx;
                auto keptRow = [&] (size_t k) -> std::uint16_t*
                {
                    if (k >= (size_t) fh)
                        return nullptr;
                    const int y = fy + rowOfDataIndex (k, fh, interlaced);
                    return y >= clip.getY() && y < clip.getBottom()
                               ? indices.data() + (size_t) (y - clip.getY()) * (size_t) clip.getWidth()
                               : nullptr;
                };
                size_t rowIndex = 0;
                int column = 0;
                std::uint16_t* line = keptRow (0);
                decodeGifLzw (codes, nullptr, minCode, usefulRows * (size_t) fw, [&] (const std::uint16_t* run, size_t n)
                {
                    while (n > 0)
                    {
                        const int take = (int) std::min (n, (size_t) (fw - column));
                        if (line != nullptr)
                        {
                            const int from = std::max (column, firstColumn), to = std::min (column + take, endColumn);
                            // Strings are mostly a few indices long: a plain loop beats a call to copy.
                            const auto* source = run + (from - column);
                            auto* target = line + (from - firstColumn);
                            for (int k = 0; k < to - from; ++k)
                                target[k] = source[k];
                        }
                        column += take;
                        run += take;
                        n -= (size_t) take;
                        if (column == fw)
                        {
                            column = 0;
                            line = ++rowIndex < usefulRows ? keptRow (rowIndex) : nullptr;
                        }
                    }
                });
            }

            const juce::Image before = disposal == 3 ? canvas.createCopy() : juce::Image();
            if (!clip.isEmpty())
            {
                // Colours by index; the transparent index, indices past the table and pixels with no
                // index leave the canvas as it was.
                std::array<juce::PixelARGB, 4096> lookUp {};
                std::array<bool, 4096> draws {};
                for (int k = 0; k < colours.count; ++k)
                {
                    lookUp[(size_t) k] = colours.colours[(size_t) k];
                    draws[(size_t) k] = k != transparent;
                }
                juce::Image::BitmapData bits (canvas, juce::Image::BitmapData::readWrite);
                for (int y = 0; y < clip.getHeight(); ++y)
                {
                    const auto* from = indices.data() + (size_t) keptRowOf[(size_t) y] * (size_t) clip.getWidth();
                    auto* to = reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (clip.getX(), clip.getY() + y));
                    for (int x = 0; x < clip.getWidth(); ++x)
                    {
                        const unsigned index = from[x];
                        if (index < 4096 && draws[index])
                            to[x] = lookUp[index];
                    }
                }
            }
            frames.push_back ({ canvas.createCopy(), delayMs });
            if (disposal == 2 && !clip.isEmpty())
                canvas.clear (clip);
            else if (disposal == 3)
                canvas = before;
            delayMs = 100;
            disposal = 0;
            transparent = -1;
        }
        return frames;
    }
} // namespace quillotone::safeimage
