/*
 * Finds where the loop's flags stand, tells which one a point hits, and paints them with the
 * shading outside the loop. Both overloads of loopFlagSpots feed the same placement code, and an
 * empty spot means that the flag is not shown. Painting takes the visible flags from these spots
 * and loopFlagAt tests against them, so a flag can be hit only where its spot places it. While
 * s.unbounded is set the loop is off: the shading and the start flag disappear, and an end flag is
 * drawn faintly.
 */
#include "pianoroll/paint/LoopMarker.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/mouse/RollServices.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    // x is the flag's upright edge and T its top; the tip lies 13 to the side, halfway down the
    // height of 14. The shadow goes first so that the body covers it, then a light upper and a
    // dark lower edge give relief.
    void drawLoopFlag (juce::Graphics& g, float T, float x, bool pointsRight, float a, bool highlighted, juce::Colour fill,
                       juce::Colour outline, float outlineWidth)
    {
        const float tipX = pointsRight ? x + 13.0f : x - 13.0f;
        juce::Path flag;
        flag.addTriangle (x, T, tipX, T + 7.0f, x, T + 14.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f * a));
        g.fillPath (flag, juce::AffineTransform::translation (1.0f, 1.5f));
        g.setColour (fill.withAlpha (highlighted ? a : 0.9f * a));
        g.fillPath (flag);
        g.setColour (juce::Colours::white.withAlpha (0.55f * a));
        g.drawLine (x, T, tipX, T + 7.0f, 1.2f);
        g.setColour (juce::Colours::black.withAlpha (0.45f * a));
        g.drawLine (tipX, T + 7.0f, x, T + 14.0f, 1.2f);
        // The outline colour is used as passed, without the factor a, so callers have to work any
        // fading into it themselves.
        if (outlineWidth > 0.0f)
        {
            g.setColour (outline);
            g.strokePath (flag, juce::PathStrokeType (outlineWidth));
        }
    }

    namespace
    {
        // The end flag's beat: the sketch's length while the loop is on; while off, the set end or
        // the notes' end in whole bars.
        // From the notes' latest end and whether there are none.
        double endFlagBeat (const RollView& v, const RollState& s, double notesEnd, bool noNotes)
        {
            if (!s.unbounded)
                return getSketchLengthBeatsFrom (v, s, notesEnd, noNotes, false);
            return s.loopEndSet && s.loopEnd > 0.0 ? s.loopEnd : getNotesEndInWholeBarsFrom (notesEnd, noNotes, v.beatsPerBar());
        }

        LoopFlagSpots flagSpots (const RollView& v, const RollState& s, double notesEnd, bool noNotes)
        {
            LoopFlagSpots spots;
            const float W = (float) v.width, L = (float) v.keyColumnWidth;
            const float xs = v.beatToX (s.loopStart);
            // The tolerance of 1 on the left keeps the flag when rounding puts a start at the
            // grid's edge slightly inside the key column.
            if (!s.unbounded && xs >= L - 1.0f && xs <= W)
                spots.start = xs;
            // The ghost takes the place of a missing end flag, so at most one of the two spots is
            // set.
            if (loopKindOf (s) == LoopKind::none)
            {
                if (const float xg = xs + 16.0f; xg >= L && xg <= W)
                    spots.ghost = xg;
            }
            else if (const float e = v.beatToX (endFlagBeat (v, s, notesEnd, noNotes)); e >= L && e <= W)
                spots.end = e;
            return spots;
        }
    } // namespace

    LoopFlagSpots loopFlagSpots (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes)
    {
        // With no notes the end stays 0, and the separate empty flag tells this case apart. The
        // overload below takes the end already held by the model and needs no scan.
        double end = 0.0;
        for (const auto& n : notes)
            end = std::max (end, n.startBeat + n.lengthBeats);
        return flagSpots (v, s, end, notes.empty());
    }

    LoopFlagSpots loopFlagSpots (const RollView& v, const RollState& s, const RollModel& model)
    {
        return flagSpots (v, s, model.notesEnd, model.localNotes.empty());
    }

    // The test uses each flag's bounding box widened by 2, not its triangle. Boxes can overlap,
    // and the order decides: with the start at 100 its flag covers 100 to 113 and the ghost 103 to
    // 116, so a point at 110 hits the ghost.
    LoopFlag loopFlagAt (const LoopFlagSpots& spots, float T, juce::Point<float> p) noexcept
    {
        constexpr float spare = 2.0f;
        if (p.y < T - spare || p.y > T + 14.0f + spare)
            return LoopFlag::none;
        const auto pointingLeftAt = [&] (float x) { return p.x >= x - 13.0f - spare && p.x <= x + spare; };
        if (spots.end && pointingLeftAt (*spots.end))
            return LoopFlag::end;
        if (spots.ghost && pointingLeftAt (*spots.ghost))
            return LoopFlag::ghost;
        if (spots.start && p.x >= *spots.start - spare && p.x <= *spots.start + 13.0f + spare)
            return LoopFlag::start;
        return LoopFlag::none;
    }

    void drawLoopMarker (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const auto& v = f.view;
        const auto& s = f.state;
        const float W = (float) v.width, H = (float) v.height;
        const float L = (float) v.keyColumnWidth, T = (float) v.noteAreaTop;
        const auto X = [&v] (double b) { return v.beatToX (b); };
        const auto accent = juce::Colour (f.colours.accent);
        const auto kind = loopKindOf (s);
        const bool ghosted = s.unbounded;
        const double start = s.loopStart;
        // Calculated apart from the spots, because spots.end is empty when the flag is out of view
        // and the shading still needs the position.
        const float e = X (endFlagBeat (v, s, f.model.notesEnd, f.model.localNotes.empty()));
        const auto spots = loopFlagSpots (v, s, f.model);

        if (!ghosted)
        {
            // An end scrolled past the left edge shades the whole grid but leaves the key column
            // untouched.
            const float after = std::max (L, e);
            if (e < W && W - after > 0.0f)
            {
                g.setColour (juce::Colour (0x50000000));
                g.fillRect (after, T, W - after, H - T);
            }
            const float xs = X (start);
            // Shading the part before the start only when it lies at least one pixel left of the
            // end keeps the two shaded areas from overlapping and darkening twice.
            if (start > 0.001 && xs <= e - 1.0f)
            {
                const float x1 = std::clamp (xs, L, W);
                if (x1 > L)
                {
                    g.setColour (juce::Colour (0x50000000));
                    g.fillRect (L, T, x1 - L, H - T);
                }
            }
            if (spots.start)
            {
                g.setColour (accent.withAlpha (s.loopStartFlagLit ? 0.8f : 0.5f));
                // Dropping the fraction puts the line on a whole pixel, so it stays one sharp
                // column; the flag keeps the exact position.
                g.fillRect ((float) (int) xs, T, 1.0f, H - T);
                drawLoopFlag (g, T, xs, true, 1.0f, s.loopStartFlagLit, accent, {}, 0.0f);
            }
        }

        if (kind == LoopKind::none)
        {
            if (spots.ghost)
            {
                const float xg = *spots.ghost;
                const float a = s.loopGhostFlagLit ? 1.0f : 0.62f;
                drawLoopFlag (g, T, xg, false, a, false, accent, juce::Colour (0xFF64748B).withAlpha (0.5f * a), 1.0f);
            }
        }
        else if (spots.end)
        {
            const float gAlpha = ghosted ? 0.2f : 1.0f;
            g.setColour (accent.withAlpha ((s.loopEndFlagLit ? 0.8f : 0.5f) * gAlpha));
            g.fillRect ((float) (int) e, T, 1.0f, H - T);
            // An automatic end is drawn at half strength until the pointer lights it, while a set
            // one is always full. With the loop off this factor is 1 and gAlpha alone dims the
            // flag to 0.2.
            const float fa = (kind == LoopKind::set || ghosted || s.loopEndFlagLit || s.loopGhostFlagLit) ? 1.0f : 0.5f;
            juce::Colour outline;
            float width = 0.0f;
            if (ghosted)
                outline = juce::Colour (0xFF64748B).withAlpha ((juce::uint8) 0x59), width = 1.0f;
            else if (kind == LoopKind::automatic)
                outline = juce::Colours::white.withAlpha ((s.loopEndFlagLit ? 1.0f : 0.85f) * fa), width = 1.6f;
            drawLoopFlag (g, T, e, false, fa * gAlpha, s.loopEndFlagLit, accent, outline, width);

            const auto* p = f.processor;
            // The label appears only inside a host whose own loop is active, and sits in the
            // timeline strip above the grid.
            if (p != nullptr && !p->runsAsStandaloneProgram() && p->isHostLoopActive())
            {
                g.setColour (juce::Colour (0xE694A3B8));
                g.setFont (sairaSemiBoldFont (8.0f));
                const float rh = (float) v.timelineHeight;
                g.drawText ("HOST", juce::Rectangle<float> ((float) juce::roundToInt (e + 4.0f), T - rh, 34.0f, rh),
                            juce::Justification::centredLeft, false);
            }
        }

        // These two flags mark the ruler selection that could become the loop. They are not among
        // the spots, so loopFlagAt never reports them.
        if (canLoopSelection (s))
        {
            const auto amber = juce::Colour (0xFFFBBF24), edge = juce::Colour (0xE6FBBF24);
            const float a = X (s.rulerRange.start), b = X (s.rulerRange.end);
            if (a >= L - 1.0f && a <= W)
                drawLoopFlag (g, T, a, true, 0.55f, false, amber, edge, 1.2f);
            if (b >= L - 1.0f && b <= W)
                drawLoopFlag (g, T, b, false, 0.55f, false, amber, edge, 1.2f);
        }
    }
} // namespace quillotone
