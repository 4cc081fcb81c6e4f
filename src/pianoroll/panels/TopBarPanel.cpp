/*
 * Computes where the top bar's elements go and paints them. Each paint gathers the layout's inputs
 * from the frame, lays the bar out and stores the rectangles in the panels' topBar, where code
 * outside the painter can find them. The painting then goes either straight to the context or into
 * a kept picture that is copied until a hash of what it shows changes. Anything new that affects
 * the look must therefore also enter that hash. Elements that do not fit keep an empty rectangle,
 * and the painter skips them.
 */
#include "pianoroll/panels/TopBarPanel.h"

#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/ScaleQueries.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollFrame.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "pianoroll/panels/TopBarTools.h"
#include "settings/ThemeColours.h"
#include "ui/NoteNames.h"
#include "ui/StyleFonts.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillotone::topbar
{
    namespace
    {
        using E = TopBarElement;
        // The corner radius shared by the selector's ends, the gear, the pill and the help button.
        constexpr float corner = 2.5f;

        // Multiplies the channels and keeps alpha, rounding to nearest: 100 x 0.769 = 76.9 gives
        // 77. The clamp covers factors above 1.
        juce::Colour scaled (juce::Colour c, float k)
        {
            const auto ch = [k] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * k)); };
            return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
        }
        // Scales each channel's distance from white instead of its value, so 1 leaves the colour
        // alone and 0 gives white. For 100 and 0.769 the distance 155 shrinks to 119.2, giving
        // 136.
        juce::Colour lightened (juce::Colour c, float k)
        {
            const auto ch = [k] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (255.0f - (255.0f - v) * k)); };
            return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
        }
        // Each channel divided by 1.1.
        juce::Colour darker10 (juce::Colour c) { return scaled (c, 1.0f / 1.1f); }

        // Brightness as the eye weighs it, from 0 for black to 1 for white, since the weights add
        // up to 1. Full green gives about 0.83 and full blue about 0.26, though both have the same
        // largest channel.
        float perceived (juce::Colour c)
        {
            const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
            return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
        }

        float textWidth (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text); }

        // The radius is held to half of each side so that a very small segment still gives a valid
        // shape. The four flags run top left, top right, bottom left, bottom right, which is why
        // the pair is passed twice.
        juce::Path segmentShape (juce::Rectangle<float> r, bool roundLeft, bool roundRight)
        {
            juce::Path p;
            const float rad = std::min ({ corner, r.getWidth() * 0.5f, r.getHeight() * 0.5f });
            p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), rad, rad, roundLeft, roundRight, roundLeft, roundRight);
            return p;
        }

        // The look of a segment that is not active (also the gear's).
        void drawInactiveBox (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r)
        {
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (getThemeShadeColour (true)), r.getY(),
                                                               juce::Colour (getThemeShadeColour (false)), r.getBottom()));
            g.fillPath (shape);
            // The highlight is inset by the corner radius at both ends so that it stays on the
            // straight part of the top edge.
            g.setColour (juce::Colour (0x15FFFFFFu));
            g.fillRect (juce::Rectangle<float> (r.getX() + corner, r.getY(), r.getWidth() - 2.0f * corner, 1.0f));
            g.setColour (juce::Colour (0xFF475569u));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
        }

        // Icon coordinates p of a 24-unit box to origin + k p.
        struct IconBox
        {
            juce::Point<float> origin;
            float k;
            // Scaling comes first, so the origin is in button coordinates and is not scaled
            // itself.
            juce::AffineTransform transform() const { return juce::AffineTransform::scale (k).translated (origin); }
        };
        // Centres a square of the given size in the button. A size of 24 draws the icon's units
        // one to one; 17 gives a factor of about 0.71.
        IconBox iconBoxIn (juce::Rectangle<float> button, float size)
        {
            return { button.getCentre() - juce::Point<float> (size, size) * 0.5f, size / 24.0f };
        }

        // The prongs, the bridge and the handle are separate overlapping shapes, which fill as one
        // under the path's default non-zero winding.
        juce::Path tuningForkIcon()
        {
            juce::Path p;
            p.addRoundedRectangle (7.0f, 3.0f, 2.6f, 11.0f, 1.2f);
            p.addRoundedRectangle (14.4f, 3.0f, 2.6f, 11.0f, 1.2f);
            p.addRectangle (7.0f, 12.0f, 10.0f, 2.6f);
            p.addRoundedRectangle (10.7f, 14.0f, 2.6f, 8.0f, 1.2f);
            return p;
        }
        juce::Path magnetIcon()
        {
            juce::Path p;
            p.startNewSubPath (5.0f, 4.0f);
            p.lineTo (9.5f, 4.0f);
            p.lineTo (9.5f, 13.0f);
            p.addCentredArc (12.0f, 13.0f, 2.5f, 2.5f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
            p.lineTo (14.5f, 4.0f);
            p.lineTo (19.0f, 4.0f);
            p.lineTo (19.0f, 13.0f);
            p.addCentredArc (12.0f, 13.0f, 7.0f, 7.0f, 0.0f, juce::MathConstants<float>::halfPi, -juce::MathConstants<float>::halfPi);
            p.closeSubPath();
            return p;
        }
        // The curve is an open line, so it is turned into the outline of a 2.4 wide stroke;
        // drawIcon fills its path, and filling the bare curve would not give a line.
        juce::Path swingIcon()
        {
            juce::Path line;
            line.startNewSubPath (2.0f, 15.0f);
            line.cubicTo (6.0f, 4.0f, 9.0f, 4.0f, 12.0f, 12.0f);
            line.cubicTo (15.0f, 20.0f, 18.0f, 20.0f, 22.0f, 9.0f);
            juce::Path p;
            juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (p, line);
            return p;
        }
        // The shackle is converted to a stroked outline for the same fill. Its legs end at y = 11,
        // where the solid body begins, so the two parts meet.
        juce::Path padlockIcon()
        {
            juce::Path shackle;
            shackle.startNewSubPath (8.0f, 11.0f);
            shackle.lineTo (8.0f, 8.0f);
            shackle.addCentredArc (12.0f, 8.0f, 4.0f, 4.0f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, false);
            shackle.lineTo (16.0f, 11.0f);
            juce::Path p;
            juce::PathStrokeType (2.0f).createStrokedPath (p, shackle);
            p.addRoundedRectangle (6.0f, 11.0f, 12.0f, 9.0f, 1.5f);
            return p;
        }
        // Four keys 4 wide at a pitch of 4.6, so they start at 3, 7.6, 12.2 and 16.8 with gaps of
        // 0.6.
        juce::Path keyboardIcon()
        {
            juce::Path p;
            for (int i = 0; i < 4; ++i)
                p.addRectangle (3.0f + (float) i * 4.6f, 5.0f, 4.0f, 14.0f);
            return p;
        }
        // Each black key lies across one of the three gaps of keyboardIcon. They form a path of
        // their own so that they can be painted in a darker colour.
        juce::Path blackKeys()
        {
            juce::Path p;
            for (float x : { 5.6f, 10.2f, 14.8f })
                p.addRectangle (x, 5.0f, 2.8f, 8.0f);
            return p;
        }

        // The icon is placed by the button and the 24-unit box, not by its own bounds, so two
        // icons drawn on one button line up. The bounds serve just to stretch the gradient over
        // the visible shape, from a lighter to a darker version of the colour.
        void drawIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> button, juce::Colour c)
        {
            const auto box = iconBoxIn (button, std::min (button.getWidth(), button.getHeight()));
            auto shape = icon;
            shape.applyTransform (box.transform());
            const auto b = shape.getBounds();
            g.setGradientFill (juce::ColourGradient::vertical (lightened (c, 0.7692308f), b.getY(), scaled (c, 0.7692308f), b.getBottom()));
            g.fillPath (shape);
            g.setColour (scaled (c, 0.7692308f));
            g.strokePath (shape, juce::PathStrokeType (0.6f));
        }

        // The background's gradient, top or bottom.
        juce::Colour backgroundShade (bool bottom)
        {
            const auto& theme = PianoColors::currentTheme();
            // A toolbar colour of 0 means the theme has none of its own, and the theme's
            // background is used instead.
            const juce::Colour c (theme.toolbarBg != 0 ? theme.toolbarBg : themeBackground (theme));
            const bool light = c.getBrightness() > 0.5f;
            const juce::Colour slate (0xFF3A4A5Cu);
            // A light bar keeps its colour at the top and darkens slightly towards the bottom. A
            // dark one is blended with the slate, 6% at the top and 20% at the bottom.
            if (!bottom)
                return light ? c : c.interpolatedWith (slate, 0.06f);
            return light ? scaled (c, 0.9615385f) : c.interpolatedWith (slate, 0.20f);
        }

        // Fills the gradient and then adds one-pixel lines. In a bar 40 high the faint dark line
        // is row 38 and the edge lines are rows 0 and 39. The base colour and the light test
        // repeat those of backgroundShade and need to stay in step with it.
        void drawBackground (juce::Graphics& g, float W, float H)
        {
            const auto& theme = PianoColors::currentTheme();
            const juce::Colour c (theme.toolbarBg != 0 ? theme.toolbarBg : themeBackground (theme));
            const bool light = c.getBrightness() > 0.5f;
            const auto top = backgroundShade (false), bottom = backgroundShade (true);
            g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, bottom, H));
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, W, H));
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 8));
            g.fillRect (juce::Rectangle<float> (0.0f, H - 2.0f, W, 1.0f));
            g.setColour (light ? scaled (c, 0.8474576f) : c.interpolatedWith (juce::Colour (0xFF3A4555u), 0.9f));
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, W, 1.0f));
            g.fillRect (juce::Rectangle<float> (0.0f, H - 1.0f, W, 1.0f));
        }

        // The colour calls here appear with the same arguments in pictureKeyOf. If one changes
        // here and not there, the kept picture could miss a theme change.
        void drawGridMenuButton (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (PianoColors::buttonColour (0xFF0A0E18u)), r.getY(),
                                                               juce::Colour (PianoColors::buttonPressedColour (0xFF050810u)), r.getBottom()));
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (juce::Colour (PianoColors::buttonHoverOverlay (0x15FFFFFFu)));
            g.fillRect (juce::Rectangle<float> (r.getX() + 2.0f, r.getY(), r.getWidth() - 4.0f, 1.0f));
            g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
            g.drawRoundedRectangle (r, 2.0f, 0.8f);
            const auto c = r.getCentre();
            juce::Path t;
            // The downward arrow has a fixed size in the bar's units, 7.6 by 5.2, while the button
            // around it grows with the UI scale.
            t.addTriangle (c.x - 3.8f, c.y - 2.2f, c.x + 3.8f, c.y - 2.2f, c.x, c.y + 3.0f);
            g.setColour (juce::Colour (0xFFD0D8E0u));
            g.fillPath (t);
        }

        // The switch alone is not enough: a tuning id of 0 counts as off, for the icon and for the
        // picture's key alike.
        bool tuningOn (const RollState& s) { return s.tuningSnapOn && s.tuningId != 0; }
    } // namespace

    // Builds the text of root and scale shown beside the scale icon. It is empty while
    // highlighting is off, and the layout then reserves no room for it.
    juce::String keyLabelText (const RollState& s)
    {
        if (!s.scaleHighlight)
            return {};
        static const char* const letters[] = { "C", "D", "E", "F", "G", "A", "B" };
        // The cached spelling is trusted only if it was filled and belongs to the present root.
        // The double modulo brings a negative root into 0 to 11, so -1 compares as 11.
        const auto& spelling = s.naming.cached;
        const auto shortName = juce::String (" ") + scaleEntry (s.scaleIndex).shortName;
        // The key spelling is refreshed by the roll's naming; until then the root's plain name.
        if (s.naming.cacheKey < 0 || spelling.rootPitchClass != ((s.scaleRoot % 12) + 12) % 12)
            return pitchClassName (s.scaleRoot, s.naming.flatKeyName) + shortName;
        // The clamp keeps the index inside the seven letters of the table.
        const int letter = juce::jlimit (0, 6, spelling.rootLetter);
        return juce::String (letters[letter]) + accidentalText (spelling.rootAccidental) + shortName;
    }

    // Output wins over the mode: while it is off, OFF is lit and the mode shows nowhere, though it
    // is kept. With output on, mode 0 lights AUTO and any other mode TRIGGER. A missing output
    // flag counts as on.
    bool isSegmentActive (TopBarElement e, const TopBarRects& bar)
    {
        const bool output = bar.playbackEnabled == nullptr || bar.playbackEnabled->load();
        switch (e)
        {
            case E::autoMode: return output && bar.playbackMode == 0;
            case E::trigger: return output && bar.playbackMode != 0;
            case E::off: return !output;
            default: return false;
        }
    }

    // Collects what the layout depends on, so that layoutTopBarPanel needs no frame and gives the
    // same rectangles for the same inputs. The pill that chooses where Space goes is allowed only
    // in a plugin with a processor.
    PlaybackBarInputs playbackBarInputs (const RollFrame& f)
    {
        PlaybackBarInputs in;
        in.width = (float) f.view.width;
        in.height = (float) f.view.navBarHeight;
        in.uiScale = f.uiScale;
        in.pillAllowed = f.hasProcessor && f.isPlugin;
        in.navRowLeft = toolRowLayout (f.view, f.state, f.uiScale, f.isPlugin).firstX;
        in.keyLabel = keyLabelText (f.state);
        return in;
    }

    // Places the tools from the left edge, the playback block around the middle and help next to
    // the navigation row. The last two give way when space runs out: the pill is dropped and help
    // is left out.
    TopBarRects layoutTopBarPanel (const PlaybackBarInputs& in)
    {
        TopBarRects bar;
        const float s = in.uiScale, W = in.width, H = in.height;
        // Centres an element vertically in the bar; callers give only its x and size.
        const auto centred = [H] (float x, float w, float h) { return juce::Rectangle<float> (x, (H - h) * 0.5f, w, h); };

        // The tool cluster.
        bar[E::menu] = centred (6.0f, 27.0f * s, 18.0f * s);
        // Each tool starts from the right edge of the one before, so a changed width moves all
        // that follow. At scale 1 the menu spans 6 to 33, tuning 39 to 56, snapping 58 to 80,
        // groove 82 to 108 and scale 110 to 133.
        bar[E::tuningSnap] = centred (bar[E::menu].getRight() + 6.0f, 17.0f * s, 24.0f * s);
        bar[E::snapping] = centred (bar[E::tuningSnap].getRight() + 2.0f, 22.0f * s, 24.0f * s);
        bar[E::groove] = centred (bar[E::snapping].getRight() + 2.0f, 26.0f * s, 24.0f * s);
        bar[E::scale] = centred (bar[E::groove].getRight() + 2.0f, 23.0f * s, 24.0f * s);
        bar.toolClusterEnd = bar[E::scale].getRight();
        if (in.keyLabel.isNotEmpty())
        {
            // Measured in the font that paintTopBar uses for the label; another font there would
            // need the same change here.
            const float tw = textWidth (juraSemiBoldFont (11.0f), in.keyLabel);
            bar.keyLabel = centred (bar[E::scale].getRight() + 2.0f, tw + 4.0f, 24.0f * s);
            bar.toolClusterEnd = bar.keyLabel.getX() + tw + 4.0f;
        }

        // The playback block, centred with the pill when that is shown.
        const float labelW = playbackLabelWidth() + 8.0f, blockW = labelW + 196.0f * s;
        // The 196 units of the block are 50, 64 and 40 for the segments, a gap of 10, 22 for the
        // gear and 10 after it. The pill part adds 21 pixels, 64 units for its label, 62 for the
        // button and 4 pixels to spare.
        const float pillW = in.pillAllowed ? 126.0f * s + 25.0f : 0.0f;
        // The fit is tested at the position the block would have with the pill shown. With a width
        // of 1000, scale 1 and a label of 80, the block is 276 and the pill 151, so the block
        // would end at 531.5. The navigation row must then start at 712.5 or later, which includes
        // 30 pixels of clearance.
        const float blockRight = (W - (blockW + pillW)) * 0.5f - 31.0f * s + blockW;
        const bool pillShown = in.pillAllowed && !(in.navRowLeft < blockRight + pillW + 30.0f);
        // Centred again with the outcome known. In the same example the block starts at 255.5 with
        // the pill and at 331 without it.
        const float x0 = (W - (blockW + (pillShown ? pillW : 0.0f))) * 0.5f - 31.0f * s;
        float x = x0 + labelW;
        bar[E::autoMode] = centred (x, 50.0f * s, 24.0f * s);
        bar[E::trigger] = centred (bar[E::autoMode].getRight(), 64.0f * s, 24.0f * s);
        bar[E::off] = centred (bar[E::trigger].getRight(), 40.0f * s, 24.0f * s);
        bar[E::playbackSettings] = centred (bar[E::off].getRight() + 10.0f * s, 22.0f * s, 22.0f * s);
        float end = bar[E::playbackSettings].getRight();
        if (pillShown)
        {
            // paintTopBar works out this label position again from the gear's right edge, so the
            // offsets must be changed in both places.
            const float labelX = bar[E::playbackSettings].getRight() + 10.0f * s + 21.0f;
            bar[E::space] = centred (labelX + 64.0f * s, 62.0f * s, 24.0f * s);
            end = bar[E::space].getRight();
        }

        // Help sits left of the navigation row where it clears everything else.
        const float helpX = in.navRowLeft - 8.0f - 24.0f * s;
        // Help keeps 8 pixels from the playback block, the tools and the navigation row. Otherwise
        // its rectangle stays empty, which the painter takes as not shown.
        if (helpX > end + 8.0f && helpX > bar.toolClusterEnd + 8.0f)
            bar[E::help] = centred (helpX, 24.0f * s, 24.0f * s);
        return bar;
    }

    // Appends one cubic curve that follows a circular arc between two points. Of the two circles
    // of that radius through them, it takes the one whose arc in the wanted direction is the
    // shorter. The path must already stand at from, since only the curve itself is added.
    void addArcTo (juce::Path& path, juce::Point<float> from, juce::Point<float> to, float radius, bool clockwise)
    {
        const float dx = to.x - from.x, dy = to.y - from.y, d = std::sqrt (dx * dx + dy * dy);
        // Two equal points give no chord direction, and the normal below would divide by zero.
        if (d <= 0.0f)
            return;
        // The centre's distance from the chord, by Pythagoras with half the chord. The lower bound
        // of 0 keeps the root valid when the radius is less than half the chord.
        const float h = std::sqrt (std::max (radius * radius - d * d * 0.25f, 0.0f));
        // For a chord running to the right the normal points down the screen. A clockwise arc then
        // has its centre below and bulges upwards.
        const juce::Point<float> mid ((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f), normal (-dy / d, dx / d);
        const auto centre = clockwise ? mid + normal * h : mid - normal * h;
        const float a0 = std::atan2 (from.y - centre.y, from.x - centre.x), a1 = std::atan2 (to.y - centre.y, to.x - centre.x);
        float sweep = a1 - a0;
        constexpr float twoPi = juce::MathConstants<float>::twoPi;
        // Screen y points down: clockwise is the positive angle direction.
        if (clockwise && sweep < 0.0f)
            sweep += twoPi;
        // atan2 jumps at half a turn, so the raw difference can have the wrong sign. One full turn
        // added or taken away makes it agree with the direction asked for.
        if (!clockwise && sweep > 0.0f)
            sweep -= twoPi;
        // The usual handle length for a cubic arc, about 0.552 of the radius for a quarter turn.
        // The tangents point towards growing angles; an anticlockwise sweep makes the handle
        // negative and so reverses them.
        const float handle = 4.0f / 3.0f * std::tan (sweep / 4.0f) * radius;
        const juce::Point<float> t0 (-std::sin (a0), std::cos (a0)), t1 (-std::sin (a1), std::cos (a1));
        path.cubicTo (from + t0 * handle, to - t1 * handle, to);
    }

    // Joins twelve points, listed clockwise around (12, 12), by arcs of equal radius. Even edges
    // run clockwise and bulge outwards as teeth, odd ones run the other way and form the notches
    // between them.
    juce::Path gearIconPath()
    {
        static constexpr float points[12][2] = { { 9.671f, 4.136f },   { 14.33f, 4.136f },   { 17.649f, 6.051f },
                                                 { 19.979f, 10.084f }, { 19.979f, 13.915f }, { 17.649f, 17.948f },
                                                 { 14.33f, 19.863f },  { 9.671f, 19.863f },  { 6.351f, 17.948f },
                                                 { 4.021f, 13.915f },  { 4.021f, 10.084f },  { 6.35f, 6.051f } };
        juce::Path p;
        p.startNewSubPath (points[0][0], points[0][1]);
        for (int i = 0; i < 12; ++i)
        {
            const auto* a = points[i];
            // The modulo leads the last arc back to the first point.
            const auto* b = points[(i + 1) % 12];
            addArcTo (p, { a[0], a[1] }, { b[0], b[1] }, 2.34f, i % 2 == 0);
        }
        p.closeSubPath();
        // The hub is a second closed outline. The gear is stroked, not filled, so it appears as a
        // ring.
        p.addEllipse (9.0f, 9.0f, 6.0f, 6.0f);
        return p;
    }

    // Light text gets a dark copy one pixel lower, drawn first so that it lies underneath; dark
    // text goes without. The grey of inactive segments, 0xFF94A3B8, measures about 0.63 and so has
    // the shadow.
    void drawSegmentLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, bool /*active*/, juce::Colour colour)
    {
        g.setFont (sairaSemiBoldFont (14.0f));
        if (perceived (colour) > 0.5f)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
            g.drawText (text, box.translated (0.0f, 1.0f), juce::Justification::centred, true);
        }
        g.setColour (colour);
        g.drawText (text, box, juce::Justification::centred, true);
    }

    namespace
    {
        // Declared ahead because drawTopBarPanel calls it before its definition further down.
        void paintTopBar (juce::Graphics& g, const RollFrame& f, const PlaybackBarInputs& in, const TopBarRects& bar);

        // Everything the bar's picture is painted from: its layout's inputs, the state its buttons
        // show, the theme's colours it reads and the pixel scale.
        std::uint64_t pictureKeyOf (const RollFrame& f, const PlaybackBarInputs& in, const TopBarRects& bar)
        {
            // Each value is mixed in by an exclusive or and a multiplication, so the result
            // depends on the order as well as the values. The key lives just in memory, and the
            // order may be changed freely.
            std::uint64_t h = 14695981039346656037ull;
            const auto add = [&h] (std::uint64_t v) {
                h ^= v;
                h *= 1099511628211ull;
            };
            // The exact bits are hashed, so the smallest change of a size counts as a change.
            // Copying them with memcpy avoids reading a float through an integer pointer.
            const auto addFloat = [&add] (float v) {
                std::uint32_t bits = 0;
                std::memcpy (&bits, &v, sizeof bits);
                add (bits);
            };
            addFloat (in.width);
            addFloat (in.height);
            addFloat (in.uiScale);
            addFloat (in.navRowLeft);
            addFloat (f.physicalScale);
            add ((std::uint64_t) in.keyLabel.hashCode64());
            const auto& st = f.state;
            // Every switch has a bit of its own, and a new one needs the next free position. The
            // casts come before the shifts so that these are done in 64 bits. The panels must
            // exist here, which drawTopBarPanel checks first.
            add ((std::uint64_t) in.pillAllowed | (std::uint64_t) tuningOn (st) << 1 | (std::uint64_t) st.timeSnapOn << 2
                 | (std::uint64_t) st.pitchSnapOn << 3 | (std::uint64_t) st.grooveSettings.isActive() << 4
                 | (std::uint64_t) st.scaleHighlight << 5 | (std::uint64_t) st.scaleLockOn << 6
                 | (std::uint64_t) isSegmentActive (E::autoMode, bar) << 7 | (std::uint64_t) isSegmentActive (E::trigger, bar) << 8
                 | (std::uint64_t) isSegmentActive (E::off, bar) << 9 | (std::uint64_t) bar.spaceGoesToDaw << 10
                 | (std::uint64_t) f.panels->helpOverlayOpen << 11
                 | (std::uint64_t) isThemeToolbarLight (PianoColors::currentTheme()) << 12);
            // The resolved colours are hashed, not the theme's identity, so an edit to the current
            // theme also renews the picture.
            for (const auto c : { PianoColors::playColour(), PianoColors::textSecondary(), PianoColors::accent(), PianoColors::accent2(),
                                  PianoColors::buttonColour (0xFF0A0E18u), PianoColors::buttonPressedColour (0xFF050810u),
                                  PianoColors::buttonHoverOverlay (0x15FFFFFFu), PianoColors::buttonOutlineColour (0xFF475569u),
                                  getThemeShadeColour (true), getThemeShadeColour (false), backgroundShade (false).getARGB(),
                                  backgroundShade (true).getARGB(), PianoColors::currentTheme().toolbarBg,
                                  themeBackground (PianoColors::currentTheme()) })
                add (c);
            return h;
        }

        // The picture serves where the bar covers whole device pixels with an opaque background:
        // there nothing under it shows, so copying it leaves what painting it leaves.
        bool pictureServes (const RollFrame& f, float W, float H)
        {
            const float scale = f.physicalScale;
            // At a scale of 1.5 a width of 800 gives 1200 pixels and passes, while 801 gives
            // 1201.5 and does not. A partly covered edge pixel would have to blend with what lies
            // below it.
            const auto whole = [] (float v) { return v > 0.0f && v == std::floor (v); };
            return f.panels->topBar.keepPicture && !f.useSoftwareRenderer && scale >= 1.0f && whole (W * scale) && whole (H * scale)
                   && backgroundShade (false).isOpaque() && backgroundShade (true).isOpaque();
        }
    } // namespace

    // Lays the bar out, records it and then shows it by copy or by painting. The layout is stored
    // on either path, so the rectangles are current even when the picture is reused.
    void drawTopBarPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        const float W = (float) f.view.width, H = (float) f.view.navBarHeight;
        const auto in = playbackBarInputs (f);
        auto& bar = f.panels->topBar;
        const auto laid = layoutTopBarPanel (in);
        // Only the layout's results are copied over. The mode, the output flag's pointer and the
        // kept picture live in the same object and would be lost if it were assigned whole.
        bar.bounds = laid.bounds;
        bar.toolClusterEnd = laid.toolClusterEnd;
        bar.keyLabel = laid.keyLabel;
        if (!pictureServes (f, W, H))
        {
            // Releases the picture while it cannot serve. When it can again, the validity test
            // below fails and it is painted anew.
            bar.picture = {};
            paintTopBar (g, f, in, bar);
            return;
        }
        const float scale = f.physicalScale;
        // The casts lose nothing, since pictureServes has made sure that both products are whole.
        const int pw = (int) (W * scale), ph = (int) (H * scale);
        const auto key = pictureKeyOf (f, in, bar);
        // Size and key are both compared; either one differing means the picture no longer matches
        // the bar.
        if (!bar.picture.isValid() || bar.picture.getWidth() != pw || bar.picture.getHeight() != ph || bar.pictureKey != key)
        {
            bar.picture = juce::Image (juce::Image::ARGB, pw, ph, true);
            juce::Graphics pg (bar.picture);
            // Lets paintTopBar draw in the bar's own units while filling the picture at device
            // resolution.
            pg.addTransform (juce::AffineTransform::scale (scale));
            paintTopBar (pg, f, in, bar);
            bar.pictureKey = key;
            ++bar.picturePaints;
        }
        bool copied = false;
        {
            // Confines the clip and the opacity to the copy, so that the fallback below and later
            // painters find the context as it was.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (juce::Rectangle<float> (W, H).getSmallestIntegerContainer());
            g.setOpacity (1.0f);
            // The inverse scale brings the picture's device pixels back to the bar's units.
            copied = softwarecanvas::copyColoursOpaque (g, bar.picture, juce::AffineTransform::scale (1.0f / scale));
        }
        if (!copied) // a context whose pixels cannot be reached: painted as ever
            paintTopBar (g, f, in, bar);
    }

    namespace
    {
    // Paints the whole bar from the stored rectangles, background first. It serves both the direct
    // path and the picture, so whatever it reads has to be covered by pictureKeyOf.
    void paintTopBar (juce::Graphics& g, const RollFrame& f, const PlaybackBarInputs& in, const TopBarRects& bar)
    {
        const float s = f.uiScale, W = (float) f.view.width, H = (float) f.view.navBarHeight;
        drawBackground (g, W, H);

        // The tool cluster.
        const auto play = juce::Colour (PianoColors::playColour());
        // A light toolbar takes dark icons for switched-off tools and a dark toolbar light ones.
        const auto inactive = juce::Colour (isThemeToolbarLight (PianoColors::currentTheme()) ? 0xFF2A3444u : 0xFFB4B4B4u);
        const auto& st = f.state;
        const bool scaleLock = st.scaleLockOn;
        const juce::Colour amber (0xFFFBBF24u);
        drawGridMenuButton (g, bar[E::menu]);
        drawIcon (g, tuningForkIcon(), bar[E::tuningSnap], tuningOn (st) ? play : inactive);
        drawIcon (g, magnetIcon(), bar[E::snapping], (st.timeSnapOn || st.pitchSnapOn) ? play : inactive);
        drawIcon (g, swingIcon(), bar[E::groove], st.grooveSettings.isActive() ? play : inactive);
        // The lock chooses the shape and the highlight the colour: amber needs both, and a lock
        // without highlighting is a padlock in the inactive colour.
        const auto scaleColour = st.scaleHighlight ? (scaleLock ? amber : play) : inactive;
        if (scaleLock)
            drawIcon (g, padlockIcon(), bar[E::scale], scaleColour);
        else
        {
            drawIcon (g, keyboardIcon(), bar[E::scale], scaleColour);
            // Drawn over the white keys with the same button, which puts both paths on the same
            // grid.
            drawIcon (g, blackKeys(), bar[E::scale], scaleColour.darker (0.6f));
        }
        if (!bar.keyLabel.isEmpty())
        {
            g.setFont (juraSemiBoldFont (11.0f));
            g.setColour (juce::Colours::black.withAlpha (0.15f));
            g.drawText (in.keyLabel, bar.keyLabel.translated (0.0f, 1.0f), juce::Justification::centredLeft, false);
            g.setColour (scaleLock ? amber : play);
            g.drawText (in.keyLabel, bar.keyLabel, juce::Justification::centredLeft, false);
        }

        // "Playback:" and the selector.
        const float labelW = playbackLabelWidth() + 8.0f;
        g.setFont (juraSemiBoldFont (15.0f));
        g.setColour (juce::Colour (PianoColors::textSecondary()));
        // The label ends where AUTO begins. Its width repeats the layout's, which set that much
        // aside before the first segment.
        g.drawText ("Playback:", juce::Rectangle<float> (bar[E::autoMode].getX() - labelW, 0.0f, labelW, H), juce::Justification::centredLeft, false);
        // The two flags tell which ends are rounded, so the three segments join into a single bar
        // with round corners at its outer ends.
        struct Segment
        {
            E element;
            const char* text;
            bool left, right;
        };
        for (const auto& seg : { Segment { E::autoMode, "AUTO", true, false }, Segment { E::trigger, "TRIGGER", false, false },
                                 Segment { E::off, "OFF", false, true } })
        {
            const auto r = bar[seg.element];
            const auto shape = segmentShape (r, seg.left, seg.right);
            const bool active = isSegmentActive (seg.element, bar);
            // OFF has its own slate when lit, so that it does not look like one of the playing
            // modes.
            const auto base = darker10 (seg.element == E::off ? juce::Colour (0xFF5A6577u) : play);
            if (active)
                drawBevelBox (g, shape, base);
            else
                drawInactiveBox (g, shape, r);
            // A dark line on the left edge separates a segment from the one before; the first has
            // no neighbour there.
            if (seg.element != E::autoMode)
            {
                g.setColour (juce::Colours::black);
                g.fillRect (juce::Rectangle<float> (r.getX(), r.getY() + 2.0f, 1.0f, r.getHeight() - 4.0f));
            }
            drawSegmentLabel (g, seg.text, r, active, active ? pickReadableTextColour (base) : juce::Colour (0xFF94A3B8u));
        }

        // The gear.
        {
            const auto r = bar[E::playbackSettings];
            juce::Path shape;
            shape.addRoundedRectangle (r, corner);
            // Cast before the box is drawn, so that the box covers the part of the shadow under
            // it.
            juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x60), 4, { 0, 3 }).drawForPath (g, shape);
            drawInactiveBox (g, shape, r);
            auto gear = gearIconPath();
            // The icon takes 70% of the 22-unit button. At scale 1 the factor is about 0.64, which
            // makes the 24-unit box 15.4 pixels wide, and the stroke shrinks along with it.
            const float k = 0.7f * 22.0f * s / 24.0f;
            // The icon's middle is moved to the origin first, so that scaling keeps it centred
            // before it goes to the button's centre.
            gear.applyTransform (juce::AffineTransform::translation (-12.0f, -12.0f).scaled (k).translated (r.getCentre()));
            g.setColour (juce::Colour (0xFFCBD5E1u));
            g.strokePath (gear, juce::PathStrokeType (1.5f * k));
        }

        // The Space target pill.
        if (!bar[E::space].isEmpty())
        {
            const auto gearRight = bar[E::playbackSettings].getRight();
            // Rounded to a whole unit so that the one-pixel divider does not spread over two
            // columns at scale 1.
            const float dividerX = std::round (gearRight + 10.0f * s + 10.0f);
            g.setColour (juce::Colour (PianoColors::textSecondary()).withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> (dividerX, (H - 16.0f * s) * 0.5f, 1.0f, 16.0f * s));
            const float labelX = gearRight + 10.0f * s + 21.0f;
            g.setFont (juraSemiBoldFont (15.0f));
            g.setColour (juce::Colour (PianoColors::textSecondary()));
            g.drawText ("Space:", juce::Rectangle<float> (labelX, 0.0f, 62.0f * s, H), juce::Justification::centredLeft, false);
            const auto r = bar[E::space];
            juce::Path pill;
            pill.addRoundedRectangle (r, corner);
            // The colour tells the target as well as the text does: the second accent for the DAW
            // and the first for the plugin. The text colour is then picked to read well on it.
            const auto base = darker10 (juce::Colour (bar.spaceGoesToDaw ? PianoColors::accent2() : PianoColors::accent()));
            drawBevelBox (g, pill, base);
            drawSegmentLabel (g, bar.spaceGoesToDaw ? "DAW" : "PLUGIN", r, true, pickReadableTextColour (base));
        }

        // Help (the overlay's switch).
        if (!bar[E::help].isEmpty())
        {
            const auto r = bar[E::help];
            juce::Path shape;
            shape.addRoundedRectangle (r, corner);
            // The button is lit like an active segment while the overlay is open; that flag is one
            // of the bits in the picture's key.
            if (f.panels->helpOverlayOpen)
                drawBevelBox (g, shape, darker10 (play));
            else
                drawInactiveBox (g, shape, r);
            drawSegmentLabel (g, "?", r, f.panels->helpOverlayOpen, juce::Colour (0xFFCBD5E1u));
        }
    }
    } // namespace
} // namespace quillotone::topbar
