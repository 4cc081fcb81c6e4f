#include "images/GifDecoder.h"
#include "images/SafeImage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace quillotone;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    const juce::Colour palette[4] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                      juce::Colour (0xff0000ff), juce::Colour (0xffffffff) };

    void put16 (Bytes& b, int v)
    {
        b.push_back ((std::uint8_t) (v & 0xff));
        b.push_back ((std::uint8_t) (v >> 8));
    }

    // LZW codes of two bits per pixel, a clear code before every second pixel so the code size
    // stays at three bits, packed low bit first as the format stores them.
    Bytes lzwCodes (const std::vector<int>& pixels)
    {
        std::vector<int> codes;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            if (i % 2 == 0)
                codes.push_back (4);
            codes.push_back (pixels[i]);
        }
        codes.push_back (5);
        Bytes packed;
        int bit = 0;
        for (int code : codes)
            for (int b = 0; b < 3; ++b, ++bit)
            {
                if (bit % 8 == 0)
                    packed.push_back (0);
                packed.back() |= (std::uint8_t) (((code >> b) & 1) << (bit % 8));
            }
        return packed;
    }

    // A one-frame GIF of width x height with the four-colour palette above, its image data cut
    // into sub-blocks of subBlock bytes.
    Bytes makeGif (int width, int height, const std::vector<int>& pixels, size_t subBlock,
                   int frameWidth = -1, int frameHeight = -1, int minCodeSize = 2)
    {
        Bytes b { 'G', 'I', 'F', '8', '9', 'a' };
        put16 (b, width);
        put16 (b, height);
        b.push_back (0x81); // global palette of 2 << 1 = 4 colours
        b.push_back (0);
        b.push_back (0);
        for (const auto& c : palette)
            for (auto v : { c.getRed(), c.getGreen(), c.getBlue() })
                b.push_back (v);
        b.push_back (0x2C);
        put16 (b, 0);
        put16 (b, 0);
        put16 (b, frameWidth < 0 ? width : frameWidth);
        put16 (b, frameHeight < 0 ? height : frameHeight);
        b.push_back (0);
        b.push_back ((std::uint8_t) minCodeSize);
        const auto data = lzwCodes (pixels);
        for (size_t i = 0; i < data.size(); i += subBlock)
        {
            const size_t n = std::min (subBlock, data.size() - i);
            b.push_back ((std::uint8_t) n);
            b.insert (b.end(), data.begin() + (long) i, data.begin() + (long) (i + n));
        }
        b.push_back (0);
        b.push_back (0x3B);
        return b;
    }

    const std::vector<int> pixels4x2 { 0, 1, 2, 3, 3, 2, 1, 0 };

    void expectPixels (const juce::Image& image, const std::vector<int>& pixels, int width, const char* what)
    {
        ASSERT_TRUE (image.isValid()) << what;
        ASSERT_EQ (image.getWidth() * image.getHeight(), (int) pixels.size()) << what;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const int x = (int) i % width, y = (int) i / width;
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), palette[pixels[i]].getARGB()) << what << " at " << x << "," << y;
        }
    }
} // namespace

// The framework's GIF reader reads two bytes before its buffer when it fetches the first code of
// the image data, and again at every sub-block boundary a code crosses. Such data, first code and
// codes split over one-byte sub-blocks alike, decodes exactly through our reader.
TEST (SafeImage, GifCodesAcrossSubBlockBoundariesDecodeExactly)
{
    for (size_t subBlock : { (size_t) 1, (size_t) 2, (size_t) 255 })
    {
        const auto gif = makeGif (4, 2, pixels4x2, subBlock);
        ASSERT_TRUE (safeimage::isGif (gif.data(), gif.size()));
        expectPixels (safeimage::decode (gif.data(), gif.size()), pixels4x2, 4, "decode");
        const auto frames = safeimage::decodeGif (gif.data(), gif.size());
        ASSERT_EQ (frames.size(), 1u);
        expectPixels (frames.front().image, pixels4x2, 4, "decodeGif");
    }

    // Read from a file by its content, whatever its name says.
    const auto folder = testenv::makeTempSubfolder ("gif");
    const auto file = juce::File (folder.string()).getChildFile ("named-as.png");
    const auto gif = makeGif (4, 2, pixels4x2, 1);
    ASSERT_TRUE (file.replaceWithData (gif.data(), gif.size()));
    expectPixels (safeimage::readFile (file), pixels4x2, 4, "readFile");
}

// Damaged or oversized GIF data is refused or gives no more than it holds, and never reaches the
// framework's reader.
TEST (SafeImage, DamagedAndOversizedGifsAreRefused)
{
    const auto whole = makeGif (4, 2, pixels4x2, 1);
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        { "signature only", Bytes (whole.begin(), whole.begin() + 6) },
        { "cut before the image", Bytes (whole.begin(), whole.begin() + 25) },
        { "cut inside the codes", Bytes (whole.begin(), whole.begin() + 41) },
        { "canvas of 65535 x 65535", makeGif (65535, 65535, pixels4x2, 255) },
        { "frame far larger than its canvas", makeGif (4, 2, pixels4x2, 255, 65535, 65535) },
        { "code size the format does not have", makeGif (4, 2, pixels4x2, 255, -1, -1, 12) },
        { "empty canvas", makeGif (0, 2, pixels4x2, 255) },
    };
    for (const auto& c : cases)
    {
        const auto image = safeimage::decode (c.bytes.data(), c.bytes.size());
        if (image.isValid())
        {
            // What was read before the damage, on the canvas the header names.
            EXPECT_EQ (image.getWidth(), 4) << c.what;
            EXPECT_EQ (image.getHeight(), 2) << c.what;
        }
        EXPECT_LE (safeimage::decodeGif (c.bytes.data(), c.bytes.size()).size(), 1u) << c.what;
    }
    EXPECT_FALSE (safeimage::decode (cases[0].bytes.data(), cases[0].bytes.size()).isValid());
    EXPECT_FALSE (safeimage::decode (cases[3].bytes.data(), cases[3].bytes.size()).isValid());
    // A frame far larger than its canvas is clipped to it: its first row holds all eight pixels,
    // of which the canvas shows four; the second row keeps the background, colour 0.
    expectPixels (safeimage::decode (cases[4].bytes.data(), cases[4].bytes.size()), { 0, 1, 2, 3, 0, 0, 0, 0 }, 4,
                  "clipped frame");
    EXPECT_FALSE (safeimage::decode (cases[5].bytes.data(), cases[5].bytes.size()).isValid());
}

TEST (SafeImage, APngWhoseSignatureIsDamagedIsRefusedBeforeTheDecoder)
{
    juce::Image picture (juce::Image::RGB, 12, 43, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    const Bytes intact ((const std::uint8_t*) out.getData(), (const std::uint8_t*) out.getData() + out.getDataSize());
    const auto whole = safeimage::decode (intact.data(), intact.size());
    ASSERT_TRUE (whole.isValid());
    EXPECT_EQ (whole.getPixelAt (5, 20), juce::Colours::red);

    // Byte 0 and bytes 4..7 of the signature: the framework still reads these as PNG, and libpng's
    // complaint about them ("corrupted by ASCII conversion") used to end the program.
    for (const size_t at : { 0u, 4u, 5u, 6u, 7u })
    {
        auto damaged = intact;
        damaged[at] ^= 0x20;
        EXPECT_FALSE (safeimage::decode (damaged.data(), damaged.size()).isValid()) << "signature byte " << at;
    }
}

TEST (SafeImage, JpegsDecodeAndDamagedOnesAreRefusedWithoutEndingTheProgram)
{
    juce::Image picture (juce::Image::RGB, 40, 24, true);
    picture.clear (picture.getBounds(), juce::Colour (0xff2040e0));
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    ASSERT_TRUE (jpeg.writeImageToStream (picture, out));
    const Bytes intact ((const std::uint8_t*) out.getData(), (const std::uint8_t*) out.getData() + out.getDataSize());
    const auto whole = safeimage::decode (intact.data(), intact.size());
    ASSERT_TRUE (whole.isValid());
    EXPECT_EQ (whole.getWidth(), 40);
    EXPECT_EQ (whole.getHeight(), 24);
    const auto centre = whole.getPixelAt (20, 12);
    EXPECT_NEAR (centre.getRed(), 0x20, 6);
    EXPECT_NEAR (centre.getGreen(), 0x40, 6);
    EXPECT_NEAR (centre.getBlue(), 0xe0, 6);

    // Cut short, and with the frame header's marker broken: libpng's neighbour libjpeg gives up on
    // both, which used to take the program with it.
    const Bytes cut (intact.begin(), intact.begin() + 40);
    EXPECT_FALSE (safeimage::decode (cut.data(), cut.size()).isValid());
    auto broken = intact;
    for (size_t i = 2; i + 1 < broken.size(); ++i)
        if (broken[i] == 0xff && broken[i + 1] == 0xc0)
        {
            broken[i + 1] = 0xcf; // an arithmetic-coding frame type with no tables for it
            break;
        }
    (void) safeimage::decode (broken.data(), broken.size());
    for (size_t at = 2; at < 40; ++at)
    {
        auto damaged = intact;
        damaged[at] ^= 0x5a;
        (void) safeimage::decode (damaged.data(), damaged.size()); // any result, but the process goes on
    }
}

// The framework's path reader steps past the end of the text on a horizontal or vertical line
// command that no number follows at the very end; such commands go, the rest of the path stays.
TEST (SafeImage, PathsEndOnTheirLastNumber)
{
    const struct
    {
        const char* d;
        const char* mended;
    } rows[] = {
        {"M12 2L22 12 12 22 2 12v", "M12 2L22 12 12 22 2 12"},
        {"M0 0h4 V , H\n", "M0 0h4"},
        {"M0 0v4h2z", "M0 0v4h2z"},
        {"M0 0 H 5", "M0 0 H 5"},
    };
    for (const auto& row : rows)
    {
        juce::XmlElement svg ("svg");
        auto* group = svg.createNewChildElement ("g");
        group->createNewChildElement ("path")->setAttribute ("d", row.d);
        safeimage::endPathsOnTheirLastNumber (svg);
        EXPECT_EQ (group->getChildElement (0)->getStringAttribute ("d"), juce::String (row.mended)) << row.d;
    }
}
