/*
 * Puts a dot on a beat circle for each hit reported as the playhead moves on, then fades it out.
 * tick collects the new hits, moves the held dots and drops the expired ones; paint draws the
 * remaining list without changing it. A dot either sustains, following the playhead without
 * ageing, or fades by its age since born, so whatever ends a sustain must also set born to the
 * current time. paintControls stores the rectangles that press and drag work from.
 */
#include "pianoroll/scope/GrooveView.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scope
{
    namespace
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
    }

    bool GrooveView::tick (const std::function<double()>& playheadBeat, const Hits& hits, double now)
    {
        // Without both callbacks no dots are added or moved, but the ageing below still runs.
        if (playheadBeat && hits)
        {
            const double b = playheadBeat();
            // When a loop returns from beat 15.98 to 0.01, the query starts at -0.01, so a hit
            // right at the loop's start is still found.
            if (lastQueryBeat < 0.0 || lastQueryBeat > b)
                lastQueryBeat = b - 0.02; // a jump back (a loop restart) looks back a little only
            if (b > lastQueryBeat)
            {
                for (const auto& h : hits (lastQueryBeat, b))
                {
                    // The offset is a fraction of a turn. Screen y grows downwards, so 0 points
                    // down, 0.25 right, 0.5 up and 0.75 left.
                    const double angle = h.offset * twoPi;
                    dots.push_back ({ (float) std::sin (angle), (float) std::cos (angle), h.strength, now, h.offset, h.start, h.end,
                                      sustain && h.end > b });
                }
                // The next query starts where this one ended, leaving no gap between the ranges.
                lastQueryBeat = b;
            }
            if (b != lastBeatSeen)
                lastBeatSeen = b, lastBeatChangedMs = now;
            // A beat that has not changed for 250 ms counts as a stopped playhead, which releases
            // the held dots instead of freezing them in place.
            const bool stalled = now - lastBeatChangedMs > 250.0;
            for (auto& d : dots)
            {
                if (!d.sustaining)
                    continue;
                if (sustain && !stalled && d.start <= b && b < d.end)
                {
                    // A dot with phase 0.25 that started at beat 4.25 has reached 0.75 of a turn
                    // at beat 4.75, on the left.
                    const double angle = ((b - d.start) + d.phase) * twoPi; // one turn per beat
                    d.dx = (float) std::sin (angle);
                    d.dy = (float) std::cos (angle);
                }
                else
                {
                    d.sustaining = false;
                    // The fade counts from the release, not from the hit; otherwise a long note
                    // would vanish the moment it ended.
                    d.born = now;
                }
            }
        }
        const double life = fade * 1000.0;
        dots.erase (std::remove_if (dots.begin(), dots.end(), [&] (const Dot& d) { return !d.sustaining && now - d.born > life; }), dots.end());
        // New dots are appended, so the front holds the oldest, and those go first, held or not.
        if (dots.size() > (size_t) maxDots)
            dots.erase (dots.begin(), dots.end() - maxDots);
        return !dots.empty();
    }

    void GrooveView::paint (juce::Graphics& g, const ViewFrame& f, double now) const
    {
        const auto plot = f.plot;
        const float s = f.s;
        // The margin of 14 scaled pixels leaves room for glows that reach past the outer ring.
        const float r = std::min (plot.getWidth(), plot.getHeight()) / 2.0f - 14.0f * s;
        if (r < 20.0f * s)
            return;
        const auto c = plot.getCentre();
        const float q = 0.7071f * r;
        g.setColour (juce::Colour (0x16FFFFFFu));
        g.drawLine (c.x - q, c.y - q, c.x + q, c.y + q, 1.0f);
        g.drawLine (c.x - q, c.y + q, c.x + q, c.y - q, 1.0f);
        g.setColour (juce::Colour (0x0AFFFFFFu));
        for (float k : { 0.333f, 0.667f, 1.0f })
            g.drawEllipse (c.x - k * r, c.y - k * r, 2.0f * k * r, 2.0f * k * r, 1.0f);

        const auto font = juraSemiBoldFont (9.0f * s);
        g.setFont (font);
        g.setColour (juce::Colour (0x38FFFFFFu));
        const auto vertical = [&] (const juce::String& text, float top) {
            const float w = std::max (font.getStringWidthFloat (text) + 8.0f * s, 60.0f * s);
            g.drawText (text, juce::Rectangle<float> (c.x - w / 2.0f, top, w, 12.0f * s), juce::Justification::centred, false);
        };
        vertical ("DOWN", c.y + r - 12.0f * s);
        vertical ("UP", c.y - r + 1.0f * s);
        const float sw = std::max (font.getStringWidthFloat ("SYNC") + 6.0f * s, 34.0f * s);
        g.drawText ("SYNC", juce::Rectangle<float> (c.x - r + 2.0f * s, c.y - 6.0f * s, sw, 12.0f * s), juce::Justification::centredLeft, false);
        g.drawText ("SYNC", juce::Rectangle<float> (c.x + r - 2.0f * s - sw, c.y - 6.0f * s, sw, 12.0f * s), juce::Justification::centredRight, false);
        g.setColour (juce::Colour (0x50FFFFFFu));
        g.fillEllipse (c.x - 2.0f * s, c.y - 2.0f * s, 4.0f * s, 4.0f * s);

        for (const auto& d : dots)
        {
            // Falls linearly from 1 to 0 over the fade time. Dots can expire between a tick and a
            // paint, so those at zero are skipped.
            const float life = d.sustaining ? 1.0f : 1.0f - (float) ((now - d.born) / (fade * 1000.0));
            if (life <= 0.0f)
                continue;
            // Harder hits lie farther out: velocity 0 at 0.22 of the radius, 0.5 at 0.61 and 1 on
            // the outer ring.
            const float dist = (0.22f + 0.78f * d.velocity) * r;
            const juce::Point<float> p (c.x + d.dx * dist, c.y + d.dy * dist);
            if (d.sustaining)
            {
                const double a0 = d.phase * twoPi;
                // The angle is recovered from the direction, with the arguments in the sine,
                // cosine order used by tick. Whole turns are lost this way, so after 1.25 beats
                // the trail is a quarter turn long.
                double a = std::atan2 ((double) d.dx, (double) d.dy);
                while (a < a0)
                    a += twoPi;
                const double length = std::min (a - a0, twoPi);
                if (length > 0.02)
                {
                    // About 12 segments per radian, so half a turn gets 37; short arcs get at
                    // least four.
                    const int segments = std::max ((int) (12.0 * length), 4);
                    juce::Path trail;
                    for (int i = 0; i <= segments; ++i)
                    {
                        const double t = a0 + length * i / segments;
                        const juce::Point<float> q2 (c.x + (float) std::sin (t) * dist, c.y + (float) std::cos (t) * dist);
                        if (i == 0)
                            trail.startNewSubPath (q2);
                        else
                            trail.lineTo (q2);
                    }
                    g.setColour (f.colour.withAlpha (0.18f + 0.22f * d.velocity));
                    g.strokePath (trail, juce::PathStrokeType (std::max (1.5f * s, 1.0f)));
                }
            }
            const float size = (4.0f + 8.0f * d.velocity) * s;
            // Squaring life makes the fade quick at first: halfway through, a dot has a quarter of
            // its opacity.
            const float k = (0.3f + 0.7f * d.velocity) * life * life;
            g.setColour (f.colour.withAlpha (0.22f * k));
            g.fillEllipse (p.x - 2.2f * size, p.y - 2.2f * size, 4.4f * size, 4.4f * size);
            g.setColour (f.colour.withAlpha (k));
            g.fillEllipse (p.x - size, p.y - size, 2.0f * size, 2.0f * size);
        }
    }

    void GrooveView::paintControls (juce::Graphics& g, const ViewFrame& f)
    {
        const float s = f.s;
        const auto row = f.lastRow;
        const auto font = juraMediumFont (9.0f * s);
        g.setFont (font);
        const juce::Colour muted (mutedText), bright (0xFFCBD5E1u);
        float x = 0.0f;
        // Maps 0.15..4 seconds to 0..1, the inverse of the formula in drag; the two must change
        // together.
        fadeTrack = paintLabelledTrack (g, row, font, "FADE", 86.0f * s, (fade - 0.15f) / 3.85f, 4.0f * s, juce::String (fade, 1) + " s",
                                        f.accent, s, x);
        x += 8.0f * s;

        const float box = 9.0f * s;
        const auto boxRect = juce::Rectangle<float> (x, row.getCentreY() - box / 2.0f, box, box);
        g.setColour (sustain ? f.accent.withAlpha (0.25f) : juce::Colour (0x18FFFFFFu));
        g.fillRoundedRectangle (boxRect, 2.0f * s);
        g.setColour (sustain ? f.accent : juce::Colour (0xFF64748Bu));
        g.drawRoundedRectangle (boxRect, 2.0f * s, 1.0f);
        if (sustain)
        {
            juce::Path tick;
            tick.startNewSubPath (boxRect.getRelativePoint (0.22f, 0.52f));
            tick.lineTo (boxRect.getRelativePoint (0.44f, 0.75f));
            tick.lineTo (boxRect.getRelativePoint (0.8f, 0.28f));
            g.strokePath (tick, juce::PathStrokeType (1.4f * s));
        }
        const float tw = font.getStringWidthFloat ("SUSTAIN") + 2.0f;
        g.setColour (sustain ? bright : muted);
        g.drawText ("SUSTAIN", juce::Rectangle<float> (boxRect.getRight() + 4.0f * s, row.getY(), tw, row.getHeight()),
                    juce::Justification::centredLeft, false);
        // The press area covers the box, the gap and the word over the full row height, so the
        // label works as well as the box.
        sustainToggle = { boxRect.getX(), row.getY(), box + 4.0f * s + tw, row.getHeight() };
        g.drawText ("down / up / sync", row, juce::Justification::centredRight, true);
    }

    // A press on the fade track goes straight through drag, so the value jumps to the pointer
    // before any movement. Switching sustain on affects only later hits, because tick decides
    // whether a dot is held when it creates it.
    bool GrooveView::press (juce::Point<float> p, double now)
    {
        if (!fadeTrack.isEmpty() && fadeTrack.expanded (6.0f).contains (p))
        {
            fadeDrag = true;
            return drag (p);
        }
        if (sustainToggle.contains (p))
        {
            sustain = !sustain;
            if (!sustain)
                for (auto& d : dots)
                    if (d.sustaining)
                        d.sustaining = false, d.born = now; // they start to fade together
            return true;
        }
        return false;
    }

    bool GrooveView::drag (juce::Point<float> p)
    {
        if (!fadeDrag)
            return false;
        // The middle of the track gives 0.15 + 3.85 x 0.5 = 2.075 seconds. The lower limit also
        // keeps the fade time above zero, which paint divides by.
        fade = std::clamp (0.15f + 3.85f * (p.x - fadeTrack.getX()) / fadeTrack.getWidth(), 0.15f, 4.0f);
        return true;
    }
} // namespace quillotone::scope
