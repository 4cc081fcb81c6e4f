/*
 * Draws the column of quick action buttons at the right edge of the note area, with the flip pair,
 * the gear flyout and the chevron that folds the column. The free height sets one scale, and every
 * row is placed from it. Painting also writes the rectangles of what was drawn into the panels'
 * QuickBarState. drawQuickActionBar settles the timers and slides first, then either paints
 * straight to the screen while something moves or copies a kept picture of the resting column. The
 * picture and its rectangles belong together, so a reused picture brings its rectangles back with
 * it.
 */
#include "pianoroll/paint/QuickActionBar.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/CurveLaneButtons.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillotone::quickbar
{
    namespace
    {
        // A gear outline on the 24-unit icon grid: eight teeth round a hub.
        constexpr const char* gearPath =
            "M21.36 10.39 L21.36 13.61 L18.69 14.07 L18.19 15.27 L19.76 17.48 L17.48 19.76 L15.27 18.19 L14.07 18.69 "
            "L13.61 21.36 L10.39 21.36 L9.93 18.69 L8.73 18.19 L6.52 19.76 L4.24 17.48 L5.81 15.27 L5.31 14.07 L2.64 13.61 "
            "L2.64 10.39 L5.31 9.93 L5.81 8.73 L4.24 6.52 L6.52 4.24 L8.73 5.81 L9.93 5.31 L10.39 2.64 L13.61 2.64 L14.07 5.31 "
            "L15.27 5.81 L17.48 4.24 L19.76 6.52 L18.19 8.73 L18.69 9.93 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 Z";

        // Multiplies red, green and blue by k and keeps the alpha, so a darkened accent stays as
        // opaque as it was. A channel of 200 at 0.8333 becomes 167.
        juce::Colour scaled (juce::Colour c, float k)
        {
            // The clamp comes before the narrowing to eight bits; without it a product above 255
            // would wrap round to a dark value.
            const auto ch = [k] (juce::uint8 v) { return (juce::uint8) std::clamp ((int) std::lround ((float) v * k), 0, 255); };
            return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
        }

        // Fades a packed ARGB colour by scaling only its alpha: an alpha of 21 at k = 0.75 gives
        // 15.75 and rounds to 16. The clamp lets k go above 1 without wrapping.
        juce::Colour timesAlpha (juce::uint32 argb, float k)
        {
            const juce::Colour c (argb);
            return c.withAlpha ((juce::uint8) std::clamp ((int) std::lround ((float) c.getAlpha() * k), 0, 255));
        }

        // A soft black shadow 3 px below the rounded shape, about 4 px wide: stacked translucent
        // fills, far cheaper per frame than blurring an image for each of the ten shapes.
        void shadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, float f)
        {
            // Strength 1 gives 96/255, about 0.38 in all, shared by the layers below. Callers pass
            // a strength that may exceed 1, since only the button faces are capped at 1, so extra
            // emphasis goes on deepening the shadow.
            const float alpha = std::clamp (f * 96.0f, 0.0f, 255.0f) / 255.0f;
            if (alpha <= 0.0f)
                return;
            const auto base = r.getSmallestIntegerContainer().toFloat().translated (0.0f, 3.0f);
            constexpr int layers = 4;
            for (int i = layers; i >= 1; --i)
            {
                // The layers grow by 3, 2, 1 and 0 px. The outermost ring is covered by one fill
                // and the middle by all four, which makes the edge fade. The corner grows by the
                // same amount to keep the outlines parallel.
                const float grow = (float) i - 1.0f;
                g.setColour (juce::Colours::black.withAlpha (alpha / (float) layers));
                g.fillRoundedRectangle (base.expanded (grow), corner + grow);
            }
        }

        // The plain button face: its gradient, the optional top line and its border, alphas × f.
        struct Normal
        {
            juce::uint32 top, bottom, line, border;
        };
        Normal normalColours (bool light)
        {
            // The values fill Normal by position, so this order must match the order of its
            // fields.
            return {PianoColors::buttonColour (light ? 0xFFE2E8F0u : 0xFF0A0E18u),
                    PianoColors::buttonPressedColour (light ? 0xFFCBD5E1u : 0xFF050810u),
                    PianoColors::buttonHoverOverlay (light ? 0x10000000u : 0x15FFFFFFu),
                    PianoColors::buttonOutlineColour (light ? 0xFF94A3B8u : 0xFF475569u)};
        }

        // Paints face, top line and border in that order, so the border covers the ends of the
        // other two. A negative borderAlpha means the border fades with the face, by f.
        void drawNormal (juce::Graphics& g, juce::Rectangle<float> r, float corner, float s, float f, bool withLine, bool light,
                         float borderAlpha = -1.0f)
        {
            const auto c = normalColours (light);
            g.setGradientFill (juce::ColourGradient::vertical (timesAlpha (c.top, f), r.getY(), timesAlpha (c.bottom, f), r.getBottom()));
            g.fillRoundedRectangle (r, corner);
            if (withLine)
            {
                // The inset of 5 * s equals the corner radius paintBar passes, so the straight
                // line starts where the rounding ends and does not stick out past it.
                g.setColour (timesAlpha (c.line, f));
                g.fillRect (r.getX() + 5.0f * s, r.getY(), r.getWidth() - 10.0f * s, 1.0f);
            }
            g.setColour (timesAlpha (c.border, borderAlpha < 0.0f ? f : borderAlpha));
            g.drawRoundedRectangle (r, corner, 0.8f);
        }

        // Derives the whole face from one base colour: about 83% of it at the top, 65% at the
        // bottom and 59% for the border. There is no strength argument, so an active button does
        // not fade with the bar's emphasis as a normal one does.
        void drawActive (juce::Graphics& g, juce::Rectangle<float> r, float corner, float s, juce::Colour base, bool bottomLine)
        {
            g.setGradientFill (juce::ColourGradient::vertical (scaled (base, 0.8333333f), r.getY(), scaled (base, 0.6451613f), r.getBottom()));
            g.fillRoundedRectangle (r, corner);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (r.getX() + 5.0f * s, r.getY(), r.getWidth() - 10.0f * s, 1.5f);
            if (bottomLine)
            {
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.fillRect (r.getX() + 5.0f * s, r.getBottom() - 1.5f, r.getWidth() - 10.0f * s, 1.5f);
            }
            g.setColour (scaled (base, 0.5882353f));
            g.drawRoundedRectangle (r, corner, 0.8f);
        }

        void stroke (juce::Graphics& g, const juce::Path& p, float w, bool curvedJoints = false)
        {
            g.strokePath (p, juce::PathStrokeType (w, curvedJoints ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::rounded));
        }

        // One action's icon in the box (x, y, size); points are fractions of the box.
        void drawIcon (juce::Graphics& g, int index, float x, float y, float ib, juce::Colour colour)
        {
            // P maps box fractions to drawing coordinates, and dot takes its radius as a fraction
            // too. The stroke widths given to line and stroke are not fractions: they stay the
            // same when the bar shrinks.
            const auto P = [&] (float fx, float fy) { return juce::Point<float> (x + fx * ib, y + fy * ib); };
            const auto dot = [&] (juce::Point<float> c, float r) { g.fillEllipse (c.x - r * ib, c.y - r * ib, 2 * r * ib, 2 * r * ib); };
            const auto line = [&] (float ax, float ay, float bx, float by, float w) {
                juce::Path p;
                p.startNewSubPath (P (ax, ay));
                p.lineTo (P (bx, by));
                stroke (g, p, w);
            };
            g.setColour (colour);
            switch (index)
            {
                case QuickBarState::ramp:
                {
                    juce::Path p;
                    p.startNewSubPath (P (0.14f, 0.72f));
                    p.lineTo (P (0.5f, 0.28f));
                    p.lineTo (P (0.86f, 0.28f));
                    stroke (g, p, 2.3f);
                    for (auto pt : {P (0.14f, 0.72f), P (0.5f, 0.28f), P (0.86f, 0.28f)})
                        dot (pt, 0.09f);
                    break;
                }
                case QuickBarState::lfo:
                {
                    // A cubic with both handles at height a peaks at three quarters of it, so a of
                    // about 0.433 gives humps roughly 0.325 of the box high. y grows downwards, so
                    // the first hump, with 0.5 - a, rises.
                    const float a = 0.34f * 1.2734f, half = 0.4f;
                    juce::Path p;
                    p.startNewSubPath (P (0.1f, 0.5f));
                    p.cubicTo (P (0.1f + 0.3642f * half, 0.5f - a), P (0.1f + 0.6358f * half, 0.5f - a), P (0.5f, 0.5f));
                    p.cubicTo (P (0.5f + 0.3642f * half, 0.5f + a), P (0.5f + 0.6358f * half, 0.5f + a), P (0.9f, 0.5f));
                    stroke (g, p, 2.3f, true);
                    g.setColour (colour.withMultipliedAlpha (0.55f));
                    line (0.1f, 0.5f, 0.9f, 0.5f, 0.9f);
                    // line and dot draw in whatever colour the context holds, so the full colour
                    // has to return before the end dots.
                    g.setColour (colour);
                    dot (P (0.1f, 0.5f), 0.09f);
                    dot (P (0.9f, 0.5f), 0.09f);
                    break;
                }
                case QuickBarState::strum:
                    line (0.625f, 0.208f, 0.875f, 0.208f, 3.0f);
                    line (0.375f, 0.5f, 0.875f, 0.5f, 3.0f);
                    line (0.125f, 0.792f, 0.875f, 0.792f, 3.0f);
                    break;
                case QuickBarState::join:
                {
                    juce::Path p;
                    p.startNewSubPath (P (0.04f, 0.76f));
                    p.lineTo (P (0.3f, 0.76f));
                    p.lineTo (P (0.7f, 0.24f));
                    p.lineTo (P (0.96f, 0.24f));
                    stroke (g, p, 2.5f, true);
                    break;
                }
                case QuickBarState::chop:
                {
                    const float ring = ib / 6.0f;
                    g.drawEllipse (x + ib / 12.0f, y + 0.25f * ib, ring, ring, 1.8f);
                    g.drawEllipse (x + ib / 12.0f, y + 7.0f / 12.0f * ib, ring, ring, 1.8f);
                    line (0.2258f, 0.3925f, 1.0f / 3.0f, 0.5f, 2.0f);
                    line (7.0f / 12.0f, 0.25f, 0.2258f, 0.6075f, 2.0f);
                    line (0.45f, 0.6167f, 7.0f / 12.0f, 0.75f, 2.0f);
                    line (7.0f / 12.0f, 0.5f, 2.0f / 3.0f, 0.5f, 2.0f);
                    line (5.0f / 6.0f, 0.5f, 11.0f / 12.0f, 0.5f, 2.0f);
                    break;
                }
                case QuickBarState::detune:
                    for (float ey : {0.2f, 0.5f, 0.8f})
                    {
                        line (0.16f, 0.5f, 0.84f, ey, 2.3f);
                        dot (P (0.84f, ey), 0.085f);
                    }
                    // The hub is drawn last to cover the place where the three lines meet.
                    dot (P (0.16f, 0.5f), 0.105f);
                    break;
                case QuickBarState::arpeggiate:
                {
                    const float u = ib / 24.0f;
                    for (auto [bx, by] : {std::pair {2.0f, 15.0f}, std::pair {9.5f, 9.5f}, std::pair {17.0f, 4.0f}})
                        g.fillRoundedRectangle (x + bx * u, y + by * u, 5.0f * u, 4.0f * u, 1.2f * u);
                    break;
                }
                case QuickBarState::quantize:
                    line (0.08f, 0.04f, 0.08f, 0.96f, 2.6f);
                    g.fillRoundedRectangle (x + 0.26f * ib, y + 0.12f * ib, 0.68f * ib, 0.28f * ib, 2.0f);
                    g.fillRoundedRectangle (x + 0.26f * ib, y + 0.58f * ib, 0.44f * ib, 0.28f * ib, 2.0f);
                    break;
                default:
                    break;
            }
        }

        // The flip icon of a kind (0 reverse in time, 1 mirror pitch) in units of ib / 256.
        void drawFlipIcon (juce::Graphics& g, int kind, float x, float y, float ib, juce::Colour colour)
        {
            // The triangle corners lie on a 256-unit square. Each pair leaves a gap from 104 to
            // 152 round the middle, across x for kind 0 and across y for the other.
            const float v = ib / 256.0f;
            const auto tri = [&] (float ax, float ay, float bx, float by, float cx, float cy) {
                juce::Path p;
                p.addTriangle (x + ax * v, y + ay * v, x + bx * v, y + by * v, x + cx * v, y + cy * v);
                g.fillPath (p);
            };
            g.setColour (colour);
            if (kind == 0)
            {
                tri (40, 200, 104, 200, 104, 40);
                tri (152, 200, 216, 200, 152, 40);
            }
            else
            {
                tri (56, 104, 216, 104, 56, 40);
                tri (56, 152, 216, 152, 56, 216);
            }
        }

        void mark (const RollFrame& f, const char* label)
        {
            if (f.probe != nullptr)
                f.probe->mark (label);
        }
    } // namespace

    // Returns the factor for every size in the column. 359 is the height of the unfolded column at
    // scale 1: eight steps of 38, a last row of 33, a gap of 4 and the chevron's 18. With k = 1,
    // 250 px free gives about 0.70, while 150 px would give 0.42 and is held at 0.55. At 120 px or
    // less the column is not shrunk at all and k comes back unchanged.
    float barScale (float available, float k) noexcept
    {
        const float full = 359.0f * k;
        if (available > 120.0f && available < full)
            return std::max (available / full, 0.55f) * k;
        return k;
    }

    float columnTop (const RollFrame& f) noexcept
    {
        const auto n = f.view.getNoteArea();
        const float k = f.uiScale;
        // The curve-lane buttons share the grid's right edge: the column starts below them.
        const auto lastLane = curvelanes::buttonRect (curvelanes::buttonCount - 1, (float) f.view.width, n[1], k);
        // Zero means the lane buttons do not count: when the last one ends below the note area,
        // the max falls back to the plain margin of 8 * k under the area's top.
        const float below = lastLane.getBottom() <= n[1] + n[3] ? lastLane.getBottom() + 6.0f * k : 0.0f;
        return std::max (n[1] + 8.0f * k, below);
    }

    // Measures from columnTop down to the nearest obstacle: the limit from getQuickBarTopY, the
    // bottom of the note area or an open help overlay. The result can be negative in a very low
    // view; barScale accepts that and returns its unshrunk scale.
    float availableHeight (const RollFrame& f) noexcept
    {
        const auto n = f.view.getNoteArea();
        const float k = f.uiScale;
        float limit = std::min (getQuickBarTopY (f.view, f.state, k, f.isPlugin && f.hasProcessor) - 4.0f, n[1] + n[3]);
        if (f.panels != nullptr && f.panels->helpOverlayOpen && f.panels->helpOverlayTop > 0.0f)
            limit = std::min (limit, f.panels->helpOverlayTop);
        return limit - columnTop (f) - 6.0f;
    }

    // Moves the slide to where it belongs at time now and returns true while it is still running.
    // The value depends on now and the stored start, not on the number of calls, so calling it
    // twice in one frame with the same target gives the same result. drawQuickActionBar and
    // paintBar rely on this.
    bool advanceSlide (QuickBarSlide& a, float target, double now) noexcept
    {
        // A new target restarts the clock from the value reached so far, so a slide reversed half
        // way turns back without a jump.
        if (target != a.target)
        {
            a.startMs = now;
            a.startValue = a.value;
            a.target = target;
        }
        const double q = std::clamp ((now - a.startMs) / slideMs, 0.0, 1.0);
        // Cubic ease-out, fast at first: at half the time, 1 - 0.5³ = 0.875 of the way is done.
        const double e = 1.0 - std::pow (1.0 - q, 3.0);
        a.value = (float) (a.startValue + (a.target - a.startValue) * e);
        return q < 1.0;
    }

    juce::Colour actionIconColour (bool hot, bool target, bool lightBase) noexcept
    {
        // White is for the accent face, which paintBar draws only when the button is hot and notes
        // are selected. A hot button with nothing selected keeps the normal face, so it falls
        // through to a colour that contrasts with that face.
        if (hot && target)
            return juce::Colours::white;
        const juce::Colour c (lightBase ? 0xFF1E293Bu : 0xFFDBE4F0u);
        return c.withAlpha (hot ? 1.0f : target ? 0.72f : 0.32f);
    }

    juce::Colour flipIconColour (bool hovered, bool target, bool lightBackground) noexcept
    {
        if (hovered && target)
            return lightBackground ? juce::Colour (0xFF0F172Au) : juce::Colours::white;
        const juce::Colour c (lightBackground ? 0xFF1E293Bu : 0xFFFFFFFFu);
        return c.withAlpha (hovered ? 1.0f : target ? 0.72f : 0.28f);
    }

    bool hasTarget (const RollFrame& f) noexcept { return !f.state.selection.empty(); }

    namespace
    {
    void paintBar (juce::Graphics& g, const RollFrame& f)
    {
        auto& q = f.panels->quickBar;
        // Old rectangles go before any return or skipped part below, so a folded column, a hidden
        // flyout or an empty note area leaves nothing behind that could still be pressed.
        q.clearRects();
        q.collapse = {};

        const auto n = f.view.getNoteArea();
        const float k = f.uiScale;
        const float s = barScale (availableHeight (f), k);
        mark (f, "  qab: after fit rule");
        if (n[2] <= 0.0f || n[3] <= 0.0f)
            return; // no note area: no bar
        // Under the help overlay the overlay's own buttons answer: nothing is recorded for presses.
        const bool record = !f.panels->helpOverlayOpen;
        const auto keep = [record] (juce::Rectangle<float> r) { return record ? r : juce::Rectangle<float>(); };

        const float W = (float) f.view.width;
        const float bw = 36.0f * s, bh = 33.0f * s, st = bh + 5.0f * s, corner = 5.0f * s, ib = 16.5f * s;
        // The 36-wide buttons end 4 * s short of the right edge. columnTop includes a margin of 8
        // * k; it is swapped for 8 * s here so the margin shrinks with the buttons.
        const float x0 = W - 40.0f * s, y0 = columnTop (f) - 8.0f * k + 8.0f * s;
        const auto rowY = [&] (int i) { return y0 + (float) i * st; };
        const bool target = hasTarget (f);
        const bool light = PianoColors::isPerceivedLight();
        const auto accent = juce::Colour (f.colours.accent);
        // A zero means the theme gives no button colour, and the default face colour stands in.
        // base is used only to judge whether the action icons should be dark or light.
        const juce::uint32 themeButton = themeButtonColour (PianoColors::currentTheme());
        const juce::Colour base (themeButton != 0 ? themeButton : (light ? 0xFFE2E8F0u : 0xFF0A0E18u));
        const bool lightBase = perceivedBrightness (base) > 0.5f;
        const auto clip = g.getClipBounds();
        bool moving = false;

        if (!f.state.quickBarCollapsed)
        {
            for (int i = 0; i < QuickBarState::actionCount; ++i)
            {
                const juce::Rectangle<float> r (x0, rowY (i), bw, bh);
                // Recorded before the clip test, because a partial repaint skips the drawing of a
                // button that is still on screen and must still answer.
                q.actions[(size_t) i] = keep (r);
                // The 8 px cover the shadow, which reaches 3 px down plus 3 px of growth and up to
                // 1 px of rounding.
                if (!clip.intersects (r.expanded (8.0f).getSmallestIntegerContainer()))
                    continue;
                // A button whose gear is out stays hot while the pointer is on the gear, and is
                // spared the dimming for an empty selection. At emphasis 1, an idle button has
                // strength 0.75 with a selection and about 0.26 without.
                const bool armed = q.gearShown && q.gearIndex == i;
                const bool hot = q.hoveredButton == i || armed;
                const float strength = q.emphasis * (hot ? 1.0f : 0.75f) * (target || armed ? 1.0f : 0.35f);
                shadow (g, r, corner, strength);
                if (hot && target)
                    drawActive (g, r, corner, s, accent, true);
                else
                    drawNormal (g, r, corner, s, std::min (strength, 1.0f), true, light);
                drawIcon (g, i, x0 + (bw - ib) / 2.0f, rowY (i) + (bh - ib) / 2.0f, ib, actionIconColour (hot, target, lightBase));
            }
            mark (f, "  qab: after 8 buttons");

            // The flip pair in row 8.
            const double now = f.hiResMs;
            // After a press the pair stays open until lingerMs has passed. The flags must drop
            // before advanceSlide reads flipHovered, so that the slide back starts in this same
            // frame.
            if (q.flipFlash && now - q.flipPressedMs > lingerMs)
                q.flipHovered = q.flipFlash = false;
            moving |= advanceSlide (q.flipSlide, q.flipHovered ? 1.0f : 0.0f, now) || q.flipFlash;
            const float y8 = rowY (8);
            const juce::Rectangle<float> main (x0, y8, bw, bh);
            q.flipMain = keep (main);
            const float fm = q.emphasis * (q.flipHovered ? 1.0f : 0.75f) * (target ? 1.0f : 0.35f);
            const float p = q.flipSlide.value;
            if (p > 0.01f)
            {
                // The side button offers the kind not used last. It starts exactly under the main
                // button and moves one step left; drawing it first makes it come out from behind.
                const juce::Rectangle<float> side (x0 - st * p, y8, bw, bh);
                q.flipSide = keep (side);
                shadow (g, side, corner, fm * p);
                drawNormal (g, side, corner, s, std::min (fm * p, 1.0f), false, light);
                drawFlipIcon (g, 1 - q.lastFlipKind, side.getX() + (bw - ib) / 2.0f, y8 + (bh - ib) / 2.0f, ib,
                              juce::Colour (light ? 0xFF1E293Bu : 0xFFFFFFFFu).withAlpha (0.72f * p));
            }
            shadow (g, main, corner, fm);
            if (q.flipHovered && target)
            {
                const auto play = juce::Colour (PianoColors::playColour());
                drawActive (g, main, corner, s, play, false);
            }
            else
                drawNormal (g, main, corner, s, std::min (fm, 1.0f), false, light);
            drawFlipIcon (g, q.lastFlipKind, x0 + (bw - ib) / 2.0f, y8 + (bh - ib) / 2.0f, ib, flipIconColour (q.flipHovered, target, light));
            mark (f, "  qab: after flip pair");

            // The gear flyout beside its action button.
            const int j = std::min (q.gearIndex < 0 ? 3 : q.gearIndex, 7);
            if (q.gearLeaving && now - q.gearLeavingSinceMs > lingerMs)
                q.gearShown = q.gearLeaving = false;
            moving |= advanceSlide (q.gearSlide, q.gearShown ? 1.0f : 0.0f, now) || q.gearLeaving;
            const float gp = q.gearSlide.value;
            if (gp > 0.01f && hasQuickActionSettings (j))
            {
                const juce::Rectangle<float> gear (x0 - gp * st, rowY (j), bh, bh);
                q.gear = keep (gear);
                shadow (g, gear, corner, gp);
                const auto c = normalColours (light);
                g.setGradientFill (juce::ColourGradient::vertical (timesAlpha (c.top, gp), gear.getY(), timesAlpha (c.bottom, gp), gear.getBottom()));
                g.fillRoundedRectangle (gear, corner);
                if (q.gearMouseInside)
                {
                    g.setColour (accent.withMultipliedAlpha (gp));
                    g.drawRoundedRectangle (gear, corner, 1.2f);
                }
                else
                {
                    g.setColour (timesAlpha (c.border, gp));
                    g.drawRoundedRectangle (gear, corner, 0.8f);
                }
                const auto gearColour = perceivedBrightness (juce::Colour (c.top)) > 0.5f ? juce::Colour (0xFF1E293Bu) : juce::Colours::white;
                const auto inner = gear.reduced (0.24f * bh);
                static const juce::Path gear24 = juce::Drawable::parseSVGPath (gearPath); // parsed once
                // applyTransform changes the path in place, so each paint works on a copy and the
                // shared parsed outline stays on its 24-unit grid.
                auto outline = gear24;
                outline.applyTransform (juce::AffineTransform::scale (inner.getWidth() / 24.0f).translated (inner.getX(), inner.getY()));
                g.setColour (gearColour.withMultipliedAlpha (gp));
                g.strokePath (outline, juce::PathStrokeType (1.7f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            mark (f, "  qab: after join flyout");
        }
        mark (f, "  qab: before chevron");

        // The chevron folds and unfolds the column.
        const float yc = f.state.quickBarCollapsed ? y0 : y0 + 8.0f * st + bh + 4.0f;
        const juce::Rectangle<float> chev (W - 38.0f * s, yc, 32.0f * s, 18.0f * s);
        q.collapse = keep (chev);
        if (q.collapseHovered)
        {
            g.setColour (juce::Colour (0xCC1E293Bu));
            g.fillRoundedRectangle (chev, 3.0f);
            g.setColour (juce::Colour (0xFF334155u));
            g.drawRoundedRectangle (chev, 3.0f, 0.7f);
        }
        const auto chevColour = q.collapseHovered ? juce::Colour (0xFFCBD5E1u).withAlpha (0.85f)
                                : PianoColors::isLight()   ? juce::Colour (0xFF1E293Bu).withAlpha (0.45f)
                                                           : juce::Colour (0xFFCBD5E1u).withAlpha (0.22f);
        const float cx = chev.getCentreX(), cy = chev.getCentreY();
        const float dir = f.state.quickBarCollapsed ? -1.0f : 1.0f; // up while expanded
        juce::Path v;
        v.startNewSubPath (cx - 9.0f, cy + 2.4f * dir);
        v.lineTo (cx, cy - 3.6f * dir);
        v.lineTo (cx + 9.0f, cy + 2.4f * dir);
        g.setColour (chevColour);
        stroke (g, v, 2.0f);

        // The flag is only ever raised, never cleared, so a request made by another painter of the
        // frame survives.
        if (moving && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
    } // namespace

    void drawQuickActionBar (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        auto& q = f.panels->quickBar;
        // Settle the slide-outs first: only a bar at rest is drawn from the cache.
        const double now = f.hiResMs;
        if (q.flipFlash && now - q.flipPressedMs > lingerMs)
            q.flipHovered = q.flipFlash = false;
        if (q.gearLeaving && now - q.gearLeavingSinceMs > lingerMs)
            q.gearShown = q.gearLeaving = false;
        bool moving = advanceSlide (q.flipSlide, q.flipHovered ? 1.0f : 0.0f, now) || q.flipFlash;
        // advanceSlide comes first in the chain on purpose. With moving in front, a running flip
        // slide would short-circuit the expression and the gear slide would stand still.
        moving = advanceSlide (q.gearSlide, q.gearShown ? 1.0f : 0.0f, now) || q.gearLeaving || moving;
        const bool probing = f.probe != nullptr && f.probe->armed;
        // The kept picture has one pixel per unit, so it fits only a physical scale of 1. An armed
        // probe also needs the real painting, because the marks are made inside paintBar.
        if (moving || probing || f.physicalScale != 1.0f)
        {
            paintBar (g, f);
            return;
        }

        // A bar at rest looks the same frame after frame: one picture of the column, kept while
        // nothing it shows changes, is copied instead of drawing its dozens of shapes again.
        struct Cache
        {
            std::size_t key = 0;
            juce::Image image;
            juce::Point<int> at;
            QuickBarState rects;
        };
        // One picture serves every caller. Two views with different keys replace each other's
        // picture, and each change costs a full paint.
        static Cache cache; // message thread only
        const auto n = f.view.getNoteArea();
        const juce::uint32 themeButton = themeButtonColour (PianoColors::currentTheme());
        std::size_t key = 1469598103934665603ull;
        const auto mix = [&key] (double v) { key = (key ^ std::hash<double>{} (v)) * 1099511628211ull; };
        // Whatever paintBar reads to choose a shape, colour or position has to be in this list; a
        // new input left out would keep an outdated picture on screen. flipFlash and gearLeaving
        // can stay out, because either one counts as moving and never gets this far.
        for (double v : {(double) f.view.width, (double) f.view.height, (double) n[0], (double) n[1], (double) n[2], (double) n[3],
                         (double) f.uiScale, (double) availableHeight (f), (double) columnTop (f), (double) hasTarget (f),
                         (double) PianoColors::isPerceivedLight(), (double) PianoColors::isLight(), (double) f.colours.accent,
                         (double) PianoColors::playColour(), (double) themeButton, (double) f.state.quickBarCollapsed,
                         (double) f.panels->helpOverlayOpen, (double) q.hoveredButton, (double) q.emphasis, (double) q.collapseHovered,
                         (double) q.gearShown, (double) q.gearIndex, (double) q.gearMouseInside, (double) q.gearSlide.value,
                         (double) q.flipHovered, (double) q.lastFlipKind, (double) q.flipSlide.value,
                         (double) PianoColors::buttonColour (0), (double) PianoColors::buttonPressedColour (0),
                         (double) PianoColors::buttonOutlineColour (0), (double) PianoColors::buttonHoverOverlay (0)})
            mix (v);
        if (key != cache.key || !cache.image.isValid())
        {
            const float s = barScale (availableHeight (f), f.uiScale);
            const float st = 38.0f * s;
            // Room for the buttons, one step to the left for the flyouts and 12 px for their
            // shadows. At s = 1 the picture is 90 px wide and 402 px high, while the column with
            // its top margin needs 367.
            const int left = (int) std::floor ((float) f.view.width - 40.0f * s - st - 12.0f);
            const int top = (int) std::floor (columnTop (f) - 8.0f * f.uiScale);
            const int height = (int) std::ceil (8.0f * s + 9.0f * st + 40.0f * s + 12.0f);
            cache.image = juce::Image (juce::Image::ARGB, std::max (1, f.view.width - left), std::max (1, height), true);
            cache.at = {left, top};
            {
                juce::Graphics gi (cache.image);
                // Shifting the origin lets paintBar work in view coordinates as usual, so the
                // rectangles it records are right for the view and not relative to the picture.
                // The inner scope closes this context before the image is drawn from.
                gi.setOrigin (-cache.at);
                paintBar (gi, f);
            }
            cache.rects = q;
            cache.key = key;
        }
        else
        {
            // Only the rectangles are copied back. Assigning the whole kept state would overwrite
            // the live hover, timer and slide fields with those from when the picture was made.
            q.actions = cache.rects.actions;
            q.flipMain = cache.rects.flipMain;
            q.flipSide = cache.rects.flipSide;
            q.gear = cache.rects.gear;
            q.collapse = cache.rects.collapse;
        }
        g.drawImageAt (cache.image, cache.at.x, cache.at.y);
    }
} // namespace quillotone::quickbar
