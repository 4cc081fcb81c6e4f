// The hand-written blends and copies against the framework's own drawing of the same picture or
// fill: byte for byte, over every target the renderer has (ARGB, RGB of 3 and of 4 bytes a pixel as
// an X11 window's shared image has), under translations, rectangle clips and picture sections, and
// the contexts it must leave to the framework (path clips, scaling, a faded fill).
#include "ui/DirectPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    // An RGB image of 4 bytes a pixel, as the X11 window's shared-memory backing is.
    class WideRgbPixels : public juce::ImagePixelData
    {
    public:
        // The buffer starts zeroed, with rows packed at 4 bytes a pixel and no gap between them.
        WideRgbPixels (int w, int h) : juce::ImagePixelData (juce::Image::RGB, w, h), bytes ((size_t) (w * h * 4), 0) {}

        // `juce::Image (this)` takes a counted reference, so the object must live on the heap and
        // be held by an image already; on the stack, the last release would delete it.
        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
        }
        // Hands out a pointer into `bytes`, so writes land at once and the mode makes no
        // difference. At width 120, pixel (2, 1) starts at 8 + 480 = 488. The format says RGB
        // while the pixel stride says 4, so code that derives the step from the format would walk
        // through the wrong bytes.
        void initialiseBitmapData (juce::Image::BitmapData& b, int x, int y, juce::Image::BitmapData::ReadWriteMode) override
        {
            const auto offset = (size_t) (x * 4 + y * width * 4);
            b.data = bytes.data() + offset;
            b.size = bytes.size() - offset;
            b.pixelFormat = juce::Image::RGB;
            b.lineStride = width * 4;
            b.pixelStride = 4;
        }
        // A deep copy that keeps the 4-byte layout and the padding bytes. `Image::createCopy`
        // comes through here, which lets the comparison below start from two equal targets.
        juce::ImagePixelData::Ptr clone() override
        {
            auto* c = new WideRgbPixels (width, height);
            c->bytes = bytes;
            return c;
        }
        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

        std::vector<juce::uint8> bytes;
    };

    enum class Kind
    {
        argb,
        rgb,
        wideRgb
    };

    // Each kind starts out zeroed: the framework's images through the clear flag, the wide one
    // through its buffer.
    juce::Image makeImage (Kind kind, int w, int h)
    {
        if (kind == Kind::wideRgb)
            return juce::Image (new WideRgbPixels (w, h));
        return juce::Image (kind == Kind::argb ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
    }

    // Every byte of the picture at random, premultiplied where it carries alpha, with runs of
    // fully clear and fully opaque pixels among them.
    void scramble (juce::Image& image, int seed)
    {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        juce::Random random (seed);
        juce::Image::BitmapData px (image, juce::Image::BitmapData::readWrite);
        const bool alpha = image.getFormat() == juce::Image::ARGB;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* p = px.getPixelPointer (x, y);
                // Tiles of 7 by 5 pixels, in five bands that run diagonally. The tile at the
                // origin is band 0 and fully clear, the one to its right is band 1 and opaque, and
                // the other three bands get a random alpha for each pixel.
                const int band = (x / 7 + y / 5) % 5;
                const int a = !alpha ? 255 : band == 0 ? 0 : band == 1 ? 255 : random.nextInt (256);
                // No channel may exceed the alpha in premultiplied pixels: with a = 100 the values
                // run from 0 to 100, as `nextInt` leaves out its upper bound.
                for (int c = 0; c < 3; ++c)
                    p[c] = (juce::uint8) (a == 0 ? 0 : random.nextInt (a + 1));
                if (alpha)
                    p[3] = (juce::uint8) a;
                // Both conditions matter: in ARGB the fourth byte is the alpha just written, and
                // in 3-byte RGB it belongs to the next pixel.
                if (px.pixelStride == 4 && !alpha)
                    p[3] = (juce::uint8) random.nextInt (256); // the padding byte stays as it was
            }
    }

    // Takes the used bytes of each row and skips any gap before the next, whose content means
    // nothing. The padding byte inside a 4-byte pixel is kept, so a blend that overwrites it is
    // noticed.
    std::vector<juce::uint8> bytesOf (const juce::Image& image)
    {
        const juce::Image::BitmapData px (image, juce::Image::BitmapData::readOnly);
        std::vector<juce::uint8> out;
        for (int y = 0; y < image.getHeight(); ++y)
            out.insert (out.end(), px.getLinePointer (y), px.getLinePointer (y) + image.getWidth() * px.pixelStride);
        return out;
    }

    // Where two pictures of one size first differ, for the failure message.
    juce::String firstDifference (const juce::Image& a, const juce::Image& b)
    {
        // Compares colours, not bytes, so a difference in the padding alone ends at the fallback
        // text.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return "at " + juce::String (x) + "," + juce::String (y) + ": " + a.getPixelAt (x, y).toDisplayString (true) + " against "
                           + b.getPixelAt (x, y).toDisplayString (true);
        return "(only in bytes the pixels do not show)";
    }

    // One state to draw in. `direct` is the answer `writesDirectly` must give once `setUp` has
    // run; where it is false, the result must still match the framework's.
    struct Context
    {
        const char* what;
        std::function<void (juce::Graphics&)> setUp;
        bool direct;
    };

    const std::vector<Context>& contexts()
    {
        static const std::vector<Context> all {
            {"plain", [] (juce::Graphics&) {}, true},
            {"moved origin", [] (juce::Graphics& g) { g.setOrigin (13, -7); }, true},
            {"two clip rectangles",
             [] (juce::Graphics& g) {
                 juce::RectangleList<int> clip;
                 clip.add ({5, 4, 40, 30});
                 clip.add ({60, 20, 31, 50});
                 g.reduceClipRegion (clip);
             },
             true},
            {"a hole in the clip", [] (juce::Graphics& g) { g.excludeClipRegion ({30, 25, 20, 12}); }, true},
            {"empty clip", [] (juce::Graphics& g) { g.reduceClipRegion (juce::Rectangle<int> (500, 500, 4, 4)); }, true},
            {"round clip",
             [] (juce::Graphics& g) {
                 // The curved edge covers some pixels partly, which a list of whole rectangles
                 // cannot express.
                 juce::Path p;
                 p.addEllipse (10.0f, 10.0f, 70.0f, 50.0f);
                 g.reduceClipRegion (p);
             },
             false},
            {"scaled", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); }, false},
            {"half-pixel move", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::translation (0.5f, 0.0f)); }, false},
        };
        return all;
    }

    // Draws the same thing twice, once the framework's way and once ours, on equal targets.
    void expectSame (Kind target, const std::function<void (juce::Graphics&)>& framework,
                     const std::function<void (juce::Graphics&)>& ours, const juce::String& what)
    {
        // Every context gets fresh targets, so nothing drawn in one carries over to the next.
        for (const auto& c : contexts())
        {
            auto theirs = makeImage (target, 120, 90);
            scramble (theirs, 7);
            // `createCopy` duplicates the pixels. A plain image assignment would share them, and
            // both drawings would land in the same picture.
            auto mine = theirs.createCopy();
            const auto before = bytesOf (mine);
            {
                juce::Graphics g (theirs);
                c.setUp (g);
                framework (g);
            }
            {
                juce::Graphics g (mine);
                c.setUp (g);
                // Asked after `setUp`, since the clip and transform decide the answer, and before
                // `ours`, which may change the context's state itself.
                EXPECT_EQ (quillotone::pixels::writesDirectly (g), c.direct) << what << ", " << c.what;
                ours (g);
            }
            // Compared inside `EXPECT_TRUE` so that a failure prints the first differing pixel
            // instead of two lists of up to 43200 bytes.
            EXPECT_TRUE (bytesOf (mine) == bytesOf (theirs)) << what << ", " << c.what << ": ours " << firstDifference (mine, theirs);
            // Guards against both sides drawing nothing and so agreeing. It is limited to the
            // plain context because the empty clip rightly leaves the target untouched.
            if (juce::String (c.what) == "plain")
            {
                EXPECT_FALSE (bytesOf (mine) == before) << what << ": something was drawn";
            }
        }
    }

    juce::String nameOf (Kind k) { return k == Kind::argb ? "ARGB" : k == Kind::rgb ? "RGB" : "4-byte RGB"; }
} // namespace

// At (17, 12) the 70 by 45 picture fits the 120 by 90 target whole. At (-20, 70) its first 20
// columns and all but its top 20 rows are cut off, so reading has to start inside the picture.
TEST (DirectPixels, PicturesLandAsTheFrameworkDrawsThem)
{
    for (const bool wide : {true, false})
    {
        SCOPED_TRACE (wide ? "with the wide registers" : "baseline registers only");
        // The switch outlives this test's scope, which is why the last line turns it back on for
        // the tests that follow.
        quillotone::pixels::useWideRegisters (wide);
        for (const auto target : {Kind::argb, Kind::rgb, Kind::wideRgb})
            for (const auto source : {Kind::argb, Kind::rgb})
            {
                auto picture = makeImage (source, 70, 45);
                scramble (picture, 3);
                // A section of a larger picture reads through the larger one's rows.
                auto big = makeImage (source, 90, 80);
                scramble (big, 5);
                // The section shares the larger picture's pixels: it is 60 wide, but its rows lie
                // 90 pixels apart, so stepping by its own width would read the wrong ones.
                const auto section = big.getClippedImage ({11, 9, 60, 50});
                for (const auto& [what, p] : {std::pair {"picture", picture}, std::pair {"section", section}})
                {
                    const juce::String label = nameOf (source) + " " + what + " onto " + nameOf (target);
                    if (source == Kind::argb)
                    {
                        // Through a kept table, made at the first copy and reused at the next ones,
                        // also when the target's layout changes in between.
                        quillotone::pixels::BlendTable table;
                        // The table is used for all eight contexts within a round, and the second
                        // round begins with one that is already filled. Anything stale in it would
                        // show up as a difference from the framework.
                        for (int round = 0; round < 2; ++round)
                            expectSame (target, [&] (juce::Graphics& g) { g.drawImageAt (p, 17, 12); },
                                        [&] (juce::Graphics& g) { quillotone::pixels::drawImageAt (g, p, 17, 12, table); },
                                        label + " through its table, round " + juce::String (round));
                        expectSame (Kind::wideRgb, [&] (juce::Graphics& g) { g.drawImageAt (p, 3, 40); },
                                    [&] (juce::Graphics& g) { quillotone::pixels::drawImageAt (g, p, 3, 40, table); }, label + " table, then onto a 4-byte RGB");
                    }
                    expectSame (target, [&] (juce::Graphics& g) { g.drawImageAt (p, 17, 12); },
                                [&] (juce::Graphics& g) { quillotone::pixels::drawImageAt (g, p, 17, 12); }, label);
                    // Partly off the target's edges.
                    expectSame (target, [&] (juce::Graphics& g) { g.drawImageAt (p, -20, 70); },
                                [&] (juce::Graphics& g) { quillotone::pixels::drawImageAt (g, p, -20, 70); }, label + ", off the edge");
                }
            }
    }
    quillotone::pixels::useWideRegisters (true);
}

TEST (DirectPixels, AFadedContextIsLeftToTheFramework)
{
    // The opacity is set inside both callbacks, after the check in `expectSame` has seen the
    // context unfaded. That is why the callback asks `writesDirectly` again itself.
    auto picture = makeImage (Kind::argb, 40, 30);
    scramble (picture, 9);
    expectSame (
        Kind::rgb,
        [&] (juce::Graphics& g) {
            g.setOpacity (0.4f);
            g.drawImageAt (picture, 10, 10);
        },
        [&] (juce::Graphics& g) {
            g.setOpacity (0.4f);
            EXPECT_FALSE (quillotone::pixels::writesDirectly (g));
            quillotone::pixels::drawImageAt (g, picture, 10, 10);
        },
        "faded");
}

TEST (DirectPixels, TranslucentFillsBlendAsTheFrameworkFills)
{
    // The alphas cover nearly opaque, the smallest above zero, about half and fully opaque, where
    // rounding errors in a blend differ. The rectangle starts at x = -5, so it must also be cut at
    // the left edge.
    for (const auto target : {Kind::argb, Kind::rgb, Kind::wideRgb})
        for (const auto colour : {juce::Colour (0xE8060A12u), juce::Colour (0x01FFFFFFu), juce::Colour (0x80FF8000u), juce::Colour (0xFF123456u)})
            expectSame (
                target,
                [&] (juce::Graphics& g) {
                    g.setColour (colour);
                    g.fillRect (juce::Rectangle<int> (-5, 8, 100, 60));
                },
                [&] (juce::Graphics& g) { quillotone::pixels::fillRect (g, {-5, 8, 100, 60}, colour); },
                nameOf (target) + " " + colour.toDisplayString (true));
}

TEST (DirectPixels, RoundedBoxesFillAsTheFrameworkFillsThem)
{
    struct Box
    {
        juce::Rectangle<float> area;
        float corner;
    };
    // The boxes cover whole-pixel edges, fractional edges, a low box whose corners take up most of
    // its height, square corners running off the left and bottom edges, and a half-pixel origin
    // with large corners. Fractional edges cover pixels partly, so the coverage has to match as
    // well as the colour.
    for (const auto target : {Kind::argb, Kind::rgb, Kind::wideRgb})
        for (const auto& b : {Box {{10.0f, 6.0f, 90.0f, 70.0f}, 4.0f}, Box {{3.3f, 2.7f, 60.4f, 40.0f}, 5.5f}, Box {{20.0f, 10.0f, 40.0f, 12.0f}, 4.0f},
                              Box {{-8.0f, 50.0f, 70.0f, 60.0f}, 0.0f}, Box {{15.5f, 15.5f, 30.0f, 30.0f}, 12.0f}})
        {
            // Translucent, so the inside of the box is blended with the random target too and not
            // merely overwritten.
            const auto colour = juce::Colour (0xE8060A12u);
            expectSame (
                target,
                [&] (juce::Graphics& g) {
                    g.setColour (colour);
                    g.fillRoundedRectangle (b.area.toFloat(), b.corner);
                },
                [&] (juce::Graphics& g) { quillotone::pixels::fillRoundedRectangle (g, b.area.toFloat(), b.corner, colour); },
                nameOf (target) + " box " + b.area.toString() + " corner " + juce::String (b.corner));
        }
}

TEST (DirectPixels, OpaquePicturesAreCopiedIntoTargetsOfTheirFormat)
{
    for (const auto target : {Kind::argb, Kind::rgb, Kind::wideRgb})
        for (const auto source : {Kind::argb, Kind::rgb})
        {
            // Opaque throughout: an RGB picture, and the same converted to ARGB.
            auto picture = makeImage (Kind::rgb, 70, 45);
            // An ARGB picture scrambled directly would hold clear and half-clear pixels, which a
            // copy would not blend. Starting from RGB and converting gives alpha 255 throughout,
            // as `drawOpaqueImageAt` needs for its result to match.
            scramble (picture, 11);
            if (source == Kind::argb)
                picture = picture.convertedToFormat (juce::Image::ARGB);
            expectSame (target, [&] (juce::Graphics& g) { g.drawImageAt (picture, 17, 12); },
                        [&] (juce::Graphics& g) { quillotone::pixels::drawOpaqueImageAt (g, picture, 17, 12); },
                        "opaque " + nameOf (source) + " onto " + nameOf (target));
        }
    auto argb = makeImage (Kind::argb, 4, 4), rgb = makeImage (Kind::rgb, 4, 4);
    juce::Graphics ga (argb), gr (rgb);
    EXPECT_EQ (quillotone::pixels::directTargetFormat (ga), juce::Image::ARGB);
    EXPECT_EQ (quillotone::pixels::directTargetFormat (gr), juce::Image::RGB);
    // Comes last because the transform stays on the context. With a scale there is no format to
    // write directly, in line with the "scaled" context above.
    gr.addTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (quillotone::pixels::directTargetFormat (gr), juce::Image::UnknownFormat);
}

TEST (DirectPixels, PathsFillAsTheFrameworkFillsThem)
{
    juce::Path star;
    // The star's right-hand point, near (85, 26), reaches into the ellipse. Filling the two shapes
    // one after the other would blend that overlap twice, which the translucent colours below
    // would reveal.
    star.addStar ({50.0f, 40.0f}, 7, 12.0f, 38.0f, 0.3f);
    star.addEllipse (70.3f, 10.6f, 33.0f, 21.0f);
    for (const auto target : {Kind::argb, Kind::rgb, Kind::wideRgb})
        for (const auto colour : {juce::Colour (0xDD0A0F1Au), juce::Colour (0x40FFFFFFu)})
            expectSame (
                target,
                [&] (juce::Graphics& g) {
                    g.setColour (colour);
                    g.fillPath (star);
                },
                [&] (juce::Graphics& g) { quillotone::pixels::fillPath (g, star, colour); }, nameOf (target) + " star " + colour.toDisplayString (true));
}
