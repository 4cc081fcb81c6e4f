// The voice knob painted into images and driven by synthesized mouse events.

#include "editor/voice/VoiceKnob.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    constexpr juce::uint32 accent = 0xFF00FF00; // a colour nothing else in the knob uses

    // The point is in the component's own coordinates. It serves as both the current and the
    // mouse-down position, so the event never looks like a drag.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
    {
        const auto pos = p.toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now,
                                 clicks, false);
    }

    // Calls the knob's paint directly, without a window or message loop. The tests read
    // getLastPaint() after this, since it describes the latest paint and not the current state.
    juce::Image paint (VoiceKnob& knob)
    {
        juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF202020));
        knob.paint (g);
        return image;
    }

    // Pixels mostly in the accent colour (the value arc, and the hover text).
    int accentPixels (const juce::Image& image, int bottom = -1)
    {
        int count = 0;
        // A negative bottom scans the whole image.
        const int h = bottom < 0 ? image.getHeight() : bottom;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // An arc edge blended into the 0x20 grey backdrop counts once it is a little over
                // half accent: at 50% its green is about 143 and misses the limit of 150.
                count += c.getGreen() > 150 && c.getRed() < 80 && c.getBlue() < 80;
            }
        return count;
    }

    // Keeps a picture for looking at. A file that can't be opened is skipped and doesn't fail the
    // test.
    void save (const juce::Image& image, const char* name)
    {
        const auto file = juce::File (testenv::tempFolder().string()).getChildFile (name);
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    std::unique_ptr<VoiceKnob> makeKnob (int w, int h)
    {
        auto knob = std::make_unique<VoiceKnob> ("GAIN");
        knob->useCustomAccent = true;
        knob->customAccent = accent;
        knob->setRange (0.0, 1.0);
        // paint() sizes its image from the knob, so the size has to be set before any painting.
        knob->setSize (w, h);
        return knob;
    }

    TEST (VoiceKnob, DiscFollowsTheHeightUntilTheWidthLimitsItButNeverBelowTwelve)
    {
        struct Case
        {
            int w, h, disc;
        };
        // The sizes fit a disc of 72% of the height: 50 gives 36 and 100 gives 72. A width of 30
        // cuts 36 down to 30, while 8 wide and 10 high both end at the floor of 12.
        for (const auto& c : {Case{100, 50, 36}, Case{30, 50, 30}, Case{8, 50, 12}, Case{60, 10, 12}, Case{80, 100, 72}})
        {
            auto knob = makeKnob (c.w, c.h);
            paint (*knob);
            const auto square = knob->getLastPaint().knob;
            EXPECT_EQ (square.getWidth(), c.disc) << c.w << "x" << c.h;
            // The disc stays centred even when it is wider than the knob: at width 8 its left edge
            // is (8 - 12) / 2 = -2.
            EXPECT_EQ (square.getX(), (c.w - c.disc) / 2) << c.w << "x" << c.h;
        }
    }

    TEST (VoiceKnob, ValueArcIsLeftOutAtTheMinimumAndForACentredArcFromTop)
    {
        struct Case
        {
            double minimum, value;
            bool fromTop, arc;
        };
        const Case cases[] = {
            {0.0, 0.0, false, false}, {0.0, 0.6, false, true},   {-1.0, 0.0, true, false},
            {-1.0, 0.5, true, true},  {-1.0, -0.5, true, true}, {-1.0, -1.0, false, false},
        };
        for (const auto& c : cases)
        {
            auto knob = makeKnob (80, 100);
            // The range goes in before the value, because the slider clamps to its range: -0.5
            // would become 0 under makeKnob's 0 to 1.
            knob->setRange (c.minimum, 1.0);
            knob->arcFromTop = c.fromTop;
            knob->setValue (c.value, juce::dontSendNotification);
            const auto image = paint (*knob);
            EXPECT_EQ (knob->getLastPaint().valueArc, c.arc) << c.value << (c.fromTop ? " from top" : "");
            // The pixels confirm what the flag reports. The knob isn't hovered here, so its
            // caption adds no accent pixels.
            EXPECT_EQ (accentPixels (image) > 20, c.arc) << c.value << (c.fromTop ? " from top" : "");
        }
    }

    TEST (VoiceKnob, HoverShowsTheValueWithItsSuffixExceptWhenDisabled)
    {
        auto knob = makeKnob (80, 100);
        knob->valueSuffix = " dB";
        knob->decimals = 2;
        knob->setValue (0.25, juce::dontSendNotification);
        const int captionTop = knob->getLastPaint().knob.getBottom();
        auto plain = paint (*knob);
        EXPECT_EQ (knob->getLastPaint().caption, "GAIN");

        knob->mouseEnter (mouseAt (*knob, {40, 40}));
        auto hovered = paint (*knob);
        EXPECT_TRUE (knob->getLastPaint().hovered);
        EXPECT_EQ (knob->getLastPaint().caption, "0.25 dB");
        save (hovered, "knob-hovered.png");
        // The caption band turns to the accent colour.
        const int bandStart = knob->getLastPaint().knob.getBottom();
        int accentInCaption = 0;
        // Counting starts below the disc, because the value arc at 0.25 has the accent colour too.
        for (int y = bandStart; y < hovered.getHeight(); ++y)
            for (int x = 0; x < hovered.getWidth(); ++x)
                accentInCaption += hovered.getPixelAt (x, y).getGreen() > 150 && hovered.getPixelAt (x, y).getRed() < 80;
        EXPECT_GT (accentInCaption, 10);
        (void)captionTop;

        // The function's text replaces the two-decimal number, but the suffix is still appended,
        // hence "25% dB".
        knob->textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100)) + "%"; };
        paint (*knob);
        EXPECT_EQ (knob->getLastPaint().caption, "25% dB") << "the slider's own text comes first";

        // No mouseExit has been sent yet, so the disabled state alone has to bring the name back.
        knob->setEnabled (false);
        paint (*knob);
        EXPECT_FALSE (knob->getLastPaint().hovered);
        EXPECT_EQ (knob->getLastPaint().caption, "GAIN");
        save (paint (*knob), "knob-disabled.png");

        knob->setEnabled (true);
        // With the knob enabled again, leaving it is what ends the hover; the point lies outside
        // its 80 x 100 area.
        knob->mouseExit (mouseAt (*knob, {200, 200}));
        paint (*knob);
        EXPECT_EQ (knob->getLastPaint().caption, "GAIN");
        save (plain, "knob-plain.png");
    }

    TEST (VoiceKnob, DoubleClickResetsOrFallsBackToTheSlidersOwnReturnValue)
    {
        auto knob = makeKnob (80, 100);
        knob->setDoubleClickReturnValue (true, 0.7);
        knob->setValue (0.1, juce::dontSendNotification);
        knob->mouseDoubleClick (mouseAt (*knob, {40, 40}, 2));
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.7) << "no reset value: the slider's behaviour";

        int changes = 0;
        // Attached after the first double-click, so it counts just the reset below. No message
        // loop runs before the check, so a change posted for later would leave the count at 0.
        knob->onValueChange = [&] { ++changes; };
        knob->hasResetValue = true;
        knob->resetValue = 0.3;
        knob->mouseDoubleClick (mouseAt (*knob, {40, 40}, 2));
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.3);
        EXPECT_EQ (changes, 1) << "the change is announced synchronously";

        // The slider's return value is still 0.7, so a double-click that got through would move
        // the knob off 0.3.
        knob->hasResetValue = false;
        knob->setEnabled (false);
        knob->mouseDoubleClick (mouseAt (*knob, {40, 40}, 2));
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.3) << "a disabled knob ignores the slider's double-click";
    }
} // namespace
