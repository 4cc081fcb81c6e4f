#include "images/GifBytes.h"
#include "images/GifDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// GIF bytes built here, frame by frame, to show how the decoder composes frames and how it keeps
// hostile headers from claiming memory.

using namespace quillotone;

namespace
{
    using namespace gifbytes;

    // The canvas as one text row per line: 0-3 for the colours, '.' for transparent, '?' else.
    std::string picture (const juce::Image& image)
    {
        std::string s;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto argb = image.getPixelAt (x, y).getARGB();
                char c = (argb >> 24) == 0 ? '.' : '?';
                for (int k = 0; k < 4; ++k)
                    if (argb == colours[k])
                        c = (char) ('0' + k);
                s += c;
            }
            s += '\n';
        }
        return s;
    }
} // namespace

TEST (GifDecoder, DelaysAreTensOfMillisecondsWithZeroAsATenthAndAFloor)
{
    Frame a = solid (0, 0, 2, 2, 1, 1), b = solid (0, 0, 2, 2, 2, 0), c = solid (0, 0, 2, 2, 3, 5), d = solid (0, 0, 2, 2, 0);
    d.delay = -1; // no control block
    const auto gif = makeGif (2, 2, { a, b, c, d });
    const auto frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 4u);
    EXPECT_EQ (frames[0].delayMs, 20);
    EXPECT_EQ (frames[1].delayMs, 100);
    EXPECT_EQ (frames[2].delayMs, 50);
    EXPECT_EQ (frames[3].delayMs, 100);
    EXPECT_EQ (picture (frames[2].image), "33\n33\n");

    // A header alone, or a header whose global table runs past the end, holds no frame.
    const Bytes header (gif.begin(), gif.begin() + 13);
    EXPECT_TRUE (safeimage::decodeGif (header.data(), header.size()).empty());
    const Bytes cutTable (gif.begin(), gif.begin() + 20);
    EXPECT_TRUE (safeimage::decodeGif (cutTable.data(), cutTable.size()).empty());
    // A control block cut short ends the walk after the frames before it.
    const Bytes cutControl (gif.begin(), gif.begin() + 25 + 24 + 3); // header and table, a whole frame, 3 bytes
    EXPECT_EQ (safeimage::decodeGif (cutControl.data(), cutControl.size()).size(), 1u);
}

TEST (GifDecoder, FramesAreClippedToTheCanvasAndComposedByTheirDisposal)
{
    // A 3 x 2 frame at (2, 1) on a 4 x 3 canvas: only its top-left 2 x 2 lands.
    Frame spill;
    spill.x = 2;
    spill.y = 1;
    spill.w = 3;
    spill.h = 2;
    spill.pixels = { 1, 2, 3, 2, 1, 0 };
    auto gif = makeGif (4, 3, { spill });
    auto frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (picture (frames[0].image), "....\n..12\n..21\n");

    // The background index inside the table fills the canvas; disposal 2 leaves a transparent
    // hole where its frame was, disposal 3 puts back the canvas as it was before its frame.
    gif = makeGif (3, 2, { solid (0, 0, 2, 2, 1, 10, 2), solid (2, 1, 1, 1, 2), // hole, then a dot
                           solid (0, 0, 3, 1, 3, 10, 3), solid (0, 1, 1, 1, 1) }, // restored, then a dot
                   0);
    frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 4u);
    EXPECT_EQ (picture (frames[0].image), "110\n110\n");
    EXPECT_EQ (picture (frames[1].image), "..0\n..2\n");
    EXPECT_EQ (picture (frames[2].image), "333\n..2\n");
    EXPECT_EQ (picture (frames[3].image), "..0\n1.2\n");

    // The transparent index and indices past a table leave the canvas as it was.
    Frame holes = solid (0, 0, 3, 1, 0);
    holes.pixels = { 2, 1, 2 };
    holes.transparent = 2;
    gif = makeGif (3, 1, { solid (0, 0, 3, 1, 3), holes });
    frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (picture (frames[1].image), "313\n");
}

TEST (GifDecoder, AnInterlacedImageEqualsItsPlainTwin)
{
    for (int height : { 3, 5, 9, 17 })
    {
        Frame plain;
        plain.w = 3;
        plain.h = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3; ++x)
                plain.pixels.push_back ((y * 7 + x * 3) % 4);
        Frame interlaced = plain;
        interlaced.interlaced = true;
        const auto a = makeGif (3, height, { plain }), b = makeGif (3, height, { interlaced });
        ASSERT_NE (a, b);
        const auto fa = safeimage::decodeGif (a.data(), a.size()), fb = safeimage::decodeGif (b.data(), b.size());
        ASSERT_EQ (fa.size(), 1u);
        ASSERT_EQ (fb.size(), 1u);
        EXPECT_EQ (picture (fa[0].image), picture (fb[0].image)) << height << " rows";
        EXPECT_EQ (picture (fa[0].image).find ('.'), std::string::npos);
        // The same when the frame is wider and taller than its canvas, so only part is kept.
        const auto smallA = makeGif (2, height - 1, { plain }), smallB = makeGif (2, height - 1, { interlaced });
        const auto sa = safeimage::decodeGif (smallA.data(), smallA.size()), sb = safeimage::decodeGif (smallB.data(), smallB.size());
        ASSERT_EQ (sa.size(), 1u);
        ASSERT_EQ (sb.size(), 1u);
        EXPECT_EQ (picture (sa[0].image), picture (sb[0].image)) << height << " rows, clipped";
        EXPECT_EQ (picture (sa[0].image), picture (fa[0].image.getClippedImage ({ 0, 0, 2, height - 1 })));
    }
}

// Headers that would claim more memory than any picture on the roll needs.
TEST (GifDecoder, HostileHeadersCannotClaimMemory)
{
    // A canvas past 4096 x 4096 pixels is refused outright.
    for (auto [w, h] : { std::pair { 4097, 4096 }, { 4096, 4097 }, { 16385, 1 }, { 65535, 65535 } })
    {
        const auto gif = makeGif (w, h, { solid (0, 0, 1, 1, 1) });
        EXPECT_TRUE (safeimage::decodeGif (gif.data(), gif.size()).empty()) << w << " x " << h;
    }
    // Long and thin is fine.
    auto gif = makeGif (16384, 2, { solid (0, 0, 1, 1, 1) });
    EXPECT_EQ (safeimage::decodeGif (gif.data(), gif.size()).size(), 1u);

    // A 65535 x 65535 frame on a 4 x 3 canvas keeps indices for the canvas only.
    Frame huge;
    huge.w = huge.h = 65535;
    huge.pixels = { 1, 2, 3, 0, 1 };
    gif = makeGif (4, 3, { huge });
    auto frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (safeimage::lastGifIndexBufferBytes(), 4u * 3u * sizeof (std::uint16_t));
    EXPECT_EQ (picture (frames[0].image), "1230\n....\n....\n");
    // Off the canvas altogether: no indices kept, the frame is the canvas as it was.
    huge.x = 100;
    gif = makeGif (4, 3, { solid (0, 0, 4, 3, 2), huge });
    frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (safeimage::lastGifIndexBufferBytes(), 0u);
    EXPECT_EQ (picture (frames[1].image), "2222\n2222\n2222\n");
}

TEST (GifDecoder, FramesStopAtTheDecodedBudgetAndEarlierOnesAreKept)
{
    // The budget counts every frame's canvas copy: 64 MiB each at 4096 x 4096, four in 256 MiB.
    std::vector<Frame> dots;
    for (int k = 0; k < 6; ++k)
        dots.push_back (solid (k, 0, 1, 1, k % 4));
    auto gif = makeGif (4096, 4096, dots);
    auto frames = safeimage::decodeGif (gif.data(), gif.size());
    ASSERT_EQ (frames.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (frames[(size_t) k].image.getPixelAt (k, 0).getARGB(), colours[k % 4]) << k;
    EXPECT_EQ (frames[3].image.getPixelAt (4, 0).getAlpha(), 0);

    // A smaller budget and a frame count limit, on a small canvas.
    gif = makeGif (8, 8, dots);
    safeimage::GifLimits limits;
    limits.maxDecodedBytes = 8 * 8 * 4 * 3 + 1;
    EXPECT_EQ (safeimage::decodeGif (gif.data(), gif.size(), limits).size(), 3u);
    limits = {};
    limits.maxFrames = 2;
    EXPECT_EQ (safeimage::decodeGif (gif.data(), gif.size(), limits).size(), 2u);
    EXPECT_EQ (safeimage::decodeGif (gif.data(), gif.size()).size(), 6u);
}

// Cut at every length, every file gives at most the frames it holds, and no read strays.
TEST (GifDecoder, EveryPrefixOfAFileDecodesSafely)
{
    Frame inter = solid (1, 1, 3, 5, 2, 7, 3);
    inter.interlaced = true;
    const auto gif = makeGif (5, 7, { solid (0, 0, 5, 7, 1, 3, 2), inter, solid (0, 0, 9, 9, 3) }, 1);
    ASSERT_EQ (safeimage::decodeGif (gif.data(), gif.size()).size(), 3u);
    for (size_t n = 0; n < gif.size(); ++n)
    {
        const Bytes cut (gif.begin(), gif.begin() + (long) n);
        const auto frames = safeimage::decodeGif (cut.data(), cut.size());
        EXPECT_LE (frames.size(), 3u) << n;
        for (const auto& f : frames)
            EXPECT_EQ (f.image.getBounds(), juce::Rectangle<int> (0, 0, 5, 7)) << n;
    }
}

// A real encoder's output: codes growing to twelve bits and the table cleared when full, over a
// picture with long runs and noise.
TEST (GifDecoder, EncodedPicturesDecodeExactly)
{
    for (auto [w, h] : { std::pair { 64, 64 }, { 300, 200 }, { 7, 3 } })
    {
        Frame f;
        f.w = w;
        f.h = h;
        juce::Random random (w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f.pixels.push_back (y < h / 2 ? (x / 9 + y / 5) % 4 : random.nextInt (4));
        // On a canvas of its size, and on a smaller one that keeps only part of it.
        for (int cut : { 0, 2 })
        {
            const auto gif = makeGif (w - cut, h - cut, { f }, 255, Encoding::lzw);
            const auto frames = safeimage::decodeGif (gif.data(), gif.size());
            ASSERT_EQ (frames.size(), 1u);
            int wrong = 0;
            for (int y = 0; y < h - cut; ++y)
                for (int x = 0; x < w - cut; ++x)
                    wrong += frames[0].image.getPixelAt (x, y).getARGB() != colours[f.pixels[(size_t) (y * w + x)]];
            EXPECT_EQ (wrong, 0) << w << " x " << h << " on a canvas " << cut << " smaller";
        }
    }
}
