// The dialogs' footer button and the program's tooltip look: clicks only on an enabled button's
// own release, the plain and glow fills probed in an image, the tip lines' kinds and formats, and
// the tooltip's size and place measured with the same text layout it draws with.

#include "ui/GlowButton.h"
#include "ui/StyleFonts.h"
#include "ui/StyleLookAndFeels.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
// Builds an event to hand straight to a mouse handler, so no window or real pointer is involved.
// `p` is in `c`'s own coordinates and doubles as the mouse-down position. The default modifiers
// stand for a held left button; releases and hovers pass `{}`.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, MK mods = MK::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                             false);
}

// Calls `paint` alone, so children are not drawn. The black ground makes the image opaque, and
// translucent parts of the look read as their mix with black.
juce::Image pictureOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    c.paint (g);
    return image;
}
} // namespace

TEST (GlowButton, ClicksOnlyOnAReleaseInsideAnEnabledButton)
{
    juce::Component parent;
    GlowButton button ("Apply");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 80, 26);
    int clicks = 0;
    // The press always lands inside at (10, 10), so the release point and the enabled state decide
    // the outcome. The release carries no modifiers, since the button is already up by then.
    const auto pressAndRelease = [&] (juce::Point<float> at) {
        button.mouseDown (eventOn (button, { 10.0f, 10.0f }));
        button.mouseUp (eventOn (button, at, {}));
    };
    pressAndRelease ({ 40.0f, 13.0f });
    EXPECT_EQ (clicks, 0) << "no callback set: nothing to call";
    button.onClick = [&] { ++clicks; };
    pressAndRelease ({ 40.0f, 13.0f });
    EXPECT_EQ (clicks, 1);
    // x = 90 lies past the width of 80 while y is still in range, so one coordinate outside is
    // enough to cancel the click.
    pressAndRelease ({ 90.0f, 13.0f });
    EXPECT_EQ (clicks, 1) << "released outside";
    button.setEnabled (false);
    pressAndRelease ({ 40.0f, 13.0f });
    EXPECT_EQ (clicks, 1) << "disabled";
    // The button's own flag goes back on first, so the parent's flag alone blocks the next click:
    // a component counts as disabled while any parent is.
    button.setEnabled (true);
    parent.setEnabled (false);
    pressAndRelease ({ 40.0f, 13.0f });
    EXPECT_EQ (clicks, 1) << "its parent disabled";
}

TEST (GlowButton, LitAndPlainFillsFollowHoverAndPress)
{
    GlowButton button ({}, 0xFF22C55E);
    button.setBounds (0, 0, 81, 31); // w = 80, h = 30
    const float h = 30.0f;
    const int probeY = 8;
    // How far down the gradient the probe sits. The pixel's centre is at 8.5 and the shape starts
    // at 0.5, so 8 / 30 gives about 0.27.
    const float along = ((float) probeY + 0.5f - 0.5f) / h;
    // The green channel the glow gradient gives at the probe for a k factor.
    const auto glowGreen = [&] (float k) {
        // 197 is 0xC5, the green of the colour passed in above. At the probe the result is about
        // 185 for k = 0, 169 for 0.1 and 149 for 0.25, far enough apart that a tolerance of 3
        // cannot confuse two states.
        const float top = 197.0f / (1.0f + k), bottom = 197.0f / (1.3f + k);
        return top + (bottom - top) * along;
    };
    // Paints afresh on every call, so it shows the state the last handler left. The empty label
    // keeps text away from the probe.
    const auto greenAt = [&] { return (float) pictureOf (button).getPixelAt (40, probeY).getGreen(); };

    // The states build on one another from here: lit, then hovered as well, then pressed as well.
    // The last step shows that the pressed look wins over the hover.
    button.setActive (true);
    EXPECT_NEAR (greenAt(), glowGreen (0.1f), 3.0f) << "lit at rest";
    button.mouseEnter (eventOn (button, { 40.0f, 15.0f }, {}));
    EXPECT_NEAR (greenAt(), glowGreen (0.0f), 3.0f) << "lit and hovered: brighter";
    button.mouseDown (eventOn (button, { 40.0f, 15.0f }));
    EXPECT_NEAR (greenAt(), glowGreen (0.25f), 3.0f) << "pressed: darker";
    button.mouseUp (eventOn (button, { 40.0f, 15.0f }, {}));

    // Both the lit state and the hover must be undone before the plain look can be read.
    button.setActive (false);
    button.mouseExit (eventOn (button, { 200.0f, 15.0f }, {}));
    const auto plain = pictureOf (button).getPixelAt (40, probeY);
    EXPECT_LT (plain.getGreen(), 30) << "unlit at rest: the dark plain look";
    EXPECT_LT (plain.getRed(), 30);
    button.mouseDown (eventOn (button, { 40.0f, 15.0f }));
    EXPECT_NEAR (greenAt(), glowGreen (0.25f), 3.0f) << "an unlit button glows only while pressed";
    button.mouseUp (eventOn (button, { 40.0f, 15.0f }, {}));
    EXPECT_LT (pictureOf (button).getPixelAt (40, probeY).getGreen(), 30);
    // The outline: slate at rest, the glow colour under the mouse.
    const auto outlineAt = [&] { return pictureOf (button).getPixelAt (40, 1); };
    // Must be read before the next `mouseEnter`, as it is the resting value the hovered outline is
    // compared with.
    const auto slate = outlineAt();
    button.mouseEnter (eventOn (button, { 40.0f, 15.0f }, {}));
    const auto hoveredOutline = outlineAt();
    // Green minus red measures the tint rather than the brightness, so a merely lighter slate
    // would not pass.
    EXPECT_GT (hoveredOutline.getGreen() - hoveredOutline.getRed(), slate.getGreen() - slate.getRed() + 40);
}

TEST (TipLook, LineKindsAndTheirFormats)
{
    using Kind = VoiceStyle::TipLnF::LineKind;
    struct Case
    {
        const char* line;
        Kind kind;
    };
    // The pairs sit on either side of the limits: a colon at index 13 still makes a key and one at
    // 14 does not. "TIPS:" and "Tipping:" have early colons too, yet are titles, because they
    // begin with "tip" without being the tip prefix.
    const Case cases[] = {
        { "Tip: drag to copy", Kind::tip },
        { "tIP:lower case too", Kind::tip },
        { "TIPS: a heading", Kind::title },
        { "Drag: moves the note", Kind::key },
        { "abcdefghijklm: index 13", Kind::key },
        { "abcdefghijklmn: index 14", Kind::title },
        { "No colon here", Kind::title },
        { "Tipping: starts with tip", Kind::title },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VoiceStyle::TipLnF::lineKind (c.line), c.kind) << c.line;

    // The blanks after the colon shrink to one and the trailing ones go. The two attributes are
    // the key with its colon and the text after it, and the count is asserted before they are
    // indexed.
    const auto key = VoiceStyle::TipLnF::formatTipLine ("Shift:   snaps  ", Kind::key);
    EXPECT_EQ (key.getText(), "Shift: snaps");
    ASSERT_EQ (key.getNumAttributes(), 2);
    EXPECT_EQ (key.getAttribute (0).colour, juce::Colour (0xFF7C8AA0));
    EXPECT_EQ (key.getAttribute (1).colour, juce::Colour (0xFFCBD5E1));
    // Unlike a key, a tip loses its prefix altogether.
    const auto tip = VoiceStyle::TipLnF::formatTipLine ("TIP:  hold Alt ", Kind::tip);
    EXPECT_EQ (tip.getText(), "hold Alt");
    EXPECT_EQ (tip.getAttribute (0).colour, juce::Colour (0xFFEAB308));
    const auto title = VoiceStyle::TipLnF::formatTipLine ("Undo", Kind::title);
    EXPECT_EQ (title.getText(), "Undo");
    EXPECT_EQ (title.getAttribute (0).colour, juce::Colours::white);
    EXPECT_EQ (title.getWordWrap(), juce::AttributedString::byWord);
}

TEST (TipLook, SizedByItsTextLayoutAndPlacedInsideItsParent)
{
    VoiceStyle::TipLnF look;
    const float s = currentUiScaleFactor();
    const juce::String text ("Undo\nKeys: Ctrl+Z\n\nTip: a long tip line that has to wrap over more than one line of the tooltip's width");
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    const auto upperLeft = look.getTooltipBounds (text, { 100, 100 }, parent);
    // The expected height from the same layout, never from literal sizes.
    const int w = upperLeft.getWidth();
    // The width left for text: at a scale of 1 and a tooltip 340 wide, 340 - 20 - 2 = 318. It must
    // match the width used for drawing, or the lines would wrap differently and the heights
    // disagree.
    const float textWidth = (float) std::max (40, w - 2 * juce::roundToInt (10.0f * s) - 2);
    const auto measure = [&] (const juce::String& line) {
        juce::TextLayout layout;
        layout.createLayout (VoiceStyle::TipLnF::formatTipLine (line, VoiceStyle::TipLnF::lineKind (line)), textWidth);
        return (int) std::ceil (layout.getHeight());
    };
    // Rounded one by one before adding, because rounding the sum could be a pixel off at
    // fractional scales. At a scale of 1 the fixed part is 16 + 3 + 3 + 6 + 8 = 36 pixels, on top
    // of three measured lines; the blank line is not measured.
    const int three = juce::roundToInt (3.0f * s), eight = juce::roundToInt (8.0f * s);
    const int expected = 2 * eight + (measure ("Undo") + three) + (measure ("Keys: Ctrl+Z") + three)
                         + (2 * three + measure ("Tip: a long tip line that has to wrap over more than one line of the tooltip's width") + eight);
    EXPECT_EQ (upperLeft.getHeight(), expected);
    EXPECT_EQ (w, juce::roundToInt (340.0f * s)) << "the long line is capped at the widest";
    EXPECT_GT (measure ("Tip: a long tip line that has to wrap over more than one line of the tooltip's width"),
               measure ("Undo") + 4) << "the tip wraps";
    EXPECT_EQ (upperLeft.getPosition(), juce::Point<int> (114, 118));

    // Near the far corner the tooltip flips to the other side of the pointer, with gaps of 10 and
    // 6 instead of the 14 and 18 seen above.
    const auto lowerRight = look.getTooltipBounds (text, { 700, 500 }, parent);
    EXPECT_EQ (lowerRight.getRight(), 700 - 10) << "opens to the left";
    EXPECT_EQ (lowerRight.getBottom(), 500 - 6) << "and upward";
    for (const auto at : { juce::Point<int> (799, 599), juce::Point<int> (790, 5), juce::Point<int> (2, 598) })
        EXPECT_TRUE (parent.contains (look.getTooltipBounds (text, at, parent))) << at.toString();
    // A parent too small for the text limits the size itself, not just the position.
    const auto small = look.getTooltipBounds ("Short", { 10, 10 }, { 0, 0, 120, 20 });
    EXPECT_LE (small.getWidth(), 120);
    EXPECT_LE (small.getHeight(), 20);

    juce::Image image (juce::Image::ARGB, lowerRight.getWidth(), lowerRight.getHeight(), true);
    {
        juce::Graphics g (image);
        look.drawTooltip (g, text, image.getWidth(), image.getHeight());
    }
    int amber = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The tip colour 0xEAB308 is 234, 179, 8 and passes. White and the pale key text fail
            // on blue, and the grey key fails on red with 124.
            amber += p.getRed() > 150 && p.getGreen() > 100 && p.getBlue() < 60 ? 1 : 0;
        }
    EXPECT_GT (amber, 20) << "the tip line in amber";
}
