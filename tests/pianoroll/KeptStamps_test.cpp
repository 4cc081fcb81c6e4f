// Kept pictures of overlay looks: trimmed to what they paint and faded ahead of time, they must
// draw exactly what drawing the whole picture at its fade draws.
#include "pianoroll/paint/KeptStamps.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // The box spans x 6.3 to 56.5 and y 4.6 to 24.6, so a 90 by 40 picture keeps a transparent
    // margin on all sides for trimming. The fractional edges, the see-through fill and the text
    // leave partly covered pixels, where a fade rounded differently would show.
    void paintLook (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xDD0A0F1Au));
        g.fillRoundedRectangle (6.3f, 4.6f, 50.2f, 20.0f, 5.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 68));
        g.drawRoundedRectangle (6.3f, 4.6f, 50.2f, 20.0f, 5.0f, 0.7f);
        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        g.drawText ("A#5", juce::Rectangle<float> (12.0f, 4.0f, 40.0f, 20.0f), juce::Justification::centredLeft, false);
    }

    // Each call paints the same gradient into a new image, so pictures built on separate grounds
    // can be compared pixel by pixel.
    juce::Image ground (juce::Image::PixelFormat format)
    {
        juce::Image image (format, 120, 60, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF203040u), 0.0f, 0.0f, juce::Colour (0xFFE0C080u), 120.0f, 60.0f, false));
        g.fillAll();
        return image;
    }

    // Exact equality with no tolerance. Only a's size is walked, so both images must have the same
    // dimensions.
    bool same (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
} // namespace

TEST (KeptStamps, TrimmedAndFadedAheadTheyDrawWhatTheWholePictureDraws)
{
    juce::Image whole (juce::Image::ARGB, 90, 40, true);
    {
        juce::Graphics g (whole);
        paintLook (g);
    }
    auto stamp = stamps::makeStamp (90, 40, paintLook);
    ASSERT_TRUE (stamp.image.isValid());
    EXPECT_LT (stamp.image.getWidth(), 90) << "the transparent margin is cut off";
    // The trimmed picture is drawn with the same 17, 9 as the whole one, so this offset has to
    // make up for the margin that was cut.
    EXPECT_EQ (stamp.offset.x, stamps::paintedBounds (whole).getX());

    for (const auto format : {juce::Image::RGB, juce::Image::ARGB})
        for (const float opacity : {1.0f, 0.35f, 0.6f})
        {
            SCOPED_TRACE (juce::String (opacity) + (format == juce::Image::RGB ? " RGB" : " ARGB"));
            auto expected = ground (format), kept = ground (format), trimmed = ground (format);
            {
                juce::Graphics g (expected);
                g.setOpacity (opacity);
                g.drawImageAt (whole, 17, 9);
            }
            const auto all = kept.getBounds();
            for (int frame = 0; frame < 2; ++frame) // the second time from the kept fade
            {
                // Each pass needs a new ground: on the old one the see-through look would be
                // blended twice.
                kept = ground (format);
                juce::Graphics g (kept);
                stamps::drawStampKeptFade (g, stamp, 17, 9, opacity, all);
            }
            {
                juce::Graphics g (trimmed);
                stamps::drawStamp (g, stamp, 17, 9, opacity, all);
            }
            EXPECT_TRUE (same (expected, kept));
            EXPECT_TRUE (same (expected, trimmed));
        }

    // Outside the clip nothing is copied; an empty painting keeps no picture.
    auto untouched = ground (juce::Image::RGB);
    {
        juce::Graphics g (untouched);
        // The whole picture would end at y 9 + 40 = 49, above this clip's top at 50, so nothing
        // can overlap.
        stamps::drawStamp (g, stamp, 17, 9, 1.0f, {100, 50, 10, 10});
    }
    EXPECT_TRUE (same (untouched, ground (juce::Image::RGB)));
    const auto empty = stamps::makeStamp (20, 20, [] (juce::Graphics&) {});
    // The flag tells a look that was painted and came out blank from one not painted yet.
    EXPECT_TRUE (empty.painted);
    EXPECT_FALSE (empty.image.isValid());
}
