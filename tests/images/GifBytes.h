#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

// GIF files built byte by byte for tests and benchmarks: a four-colour global table, frames with
// or without a control block, at any place and size, plain or interlaced, encoded either by a
// real LZW encoder (codes growing to 12 bits, the table cleared when full) or as literal codes
// (a clear code before every second pixel, so every code stays three bits and offsets are easy
// to count).
namespace quillotone::gifbytes
{
    using Bytes = std::vector<std::uint8_t>;

    inline constexpr std::uint32_t colours[4] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff };

    struct Frame
    {
        int x = 0, y = 0, w = 1, h = 1;
        std::vector<int> pixels; // row by row, top first, whatever the stored order
        int delay = -1;          // the control block's delay field; -1: no control block
        int disposal = 0;
        int transparent = -1;
        bool interlaced = false;
    };

    enum class Encoding { literal, lzw };

    inline void put16 (Bytes& b, int v)
    {
        b.push_back ((std::uint8_t) (v & 0xff));
        b.push_back ((std::uint8_t) ((v >> 8) & 0xff));
    }

    struct BitWriter
    {
        Bytes packed;
        int bit = 0;
        void code (int c, int size)
        {
            for (int k = 0; k < size; ++k, ++bit)
            {
                if (bit % 8 == 0)
                    packed.push_back (0);
                packed.back() |= (std::uint8_t) (((c >> k) & 1) << (bit % 8));
            }
        }
    };

    // Two-bit colour indices as LZW codes with a minimum code size of 2.
    inline Bytes encode (const std::vector<int>& pixels, Encoding encoding)
    {
        BitWriter w;
        const int clear = 4, end = 5;
        if (encoding == Encoding::literal || pixels.empty())
        {
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                if (i % 2 == 0)
                    w.code (clear, 3);
                w.code (pixels[i], 3);
            }
            w.code (end, 3);
            return w.packed;
        }
        std::unordered_map<std::uint32_t, int> table;
        int size = 3, next = end + 1;
        w.code (clear, size);
        int prefix = pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i)
        {
            const auto key = ((std::uint32_t) prefix << 8) | (std::uint32_t) pixels[i];
            if (const auto found = table.find (key); found != table.end())
            {
                prefix = found->second;
                continue;
            }
            w.code (prefix, size);
            if (next < 4096)
            {
                table[key] = next++;
                if (next > (1 << size) && size < 12)
                    ++size;
            }
            else
            {
                w.code (clear, size);
                table.clear();
                size = 3;
                next = end + 1;
            }
            prefix = pixels[i];
        }
        w.code (prefix, size);
        w.code (end, size);
        return w.packed;
    }

    inline void appendImageData (Bytes& b, const std::vector<int>& pixels, Encoding encoding)
    {
        const auto packed = encode (pixels, encoding);
        b.push_back (2);
        for (size_t i = 0; i < packed.size(); i += 255)
        {
            const size_t n = std::min<size_t> (255, packed.size() - i);
            b.push_back ((std::uint8_t) n);
            b.insert (b.end(), packed.begin() + (long) i, packed.begin() + (long) (i + n));
        }
        b.push_back (0);
    }

    // The whole file. A background index of 255 lies outside the table, so the canvas starts
    // transparent.
    inline Bytes makeGif (int width, int height, const std::vector<Frame>& frames, int background = 255,
                          Encoding encoding = Encoding::literal)
    {
        Bytes b { 'G', 'I', 'F', '8', '9', 'a' };
        put16 (b, width);
        put16 (b, height);
        b.push_back (0x81);
        b.push_back ((std::uint8_t) background);
        b.push_back (0);
        for (auto c : colours)
            for (int shift : { 16, 8, 0 })
                b.push_back ((std::uint8_t) (c >> shift));
        for (const auto& f : frames)
        {
            if (f.delay >= 0)
            {
                b.insert (b.end(), { 0x21, 0xF9, 4 });
                b.push_back ((std::uint8_t) ((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
                put16 (b, f.delay);
                b.push_back ((std::uint8_t) std::max (0, f.transparent));
                b.push_back (0);
            }
            b.push_back (0x2C);
            put16 (b, f.x);
            put16 (b, f.y);
            put16 (b, f.w);
            put16 (b, f.h);
            b.push_back (f.interlaced ? 0x40 : 0);
            auto stored = f.pixels;
            if (f.interlaced)
            {
                stored.clear();
                const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
                for (int pass = 0; pass < 4; ++pass)
                    for (int row = starts[pass]; row < f.h; row += steps[pass])
                        stored.insert (stored.end(), f.pixels.begin() + row * f.w, f.pixels.begin() + (row + 1) * f.w);
            }
            appendImageData (b, stored, encoding);
        }
        b.push_back (0x3B);
        return b;
    }

    inline Frame solid (int x, int y, int w, int h, int colour, int delay = 10, int disposal = 0)
    {
        Frame f;
        f.x = x;
        f.y = y;
        f.w = w;
        f.h = h;
        f.pixels.assign ((size_t) (w * h), colour);
        f.delay = delay;
        f.disposal = disposal;
        return f;
    }
} // namespace quillotone::gifbytes
