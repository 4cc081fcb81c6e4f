/*
 * Marks the notes that scrub voices are sounding, in two passes that share drawScrubAudition: one
 * clipped to the note area, one to the key column. A voice leads to its note by id, and isBent
 * then decides the drawing. Flat notes are finished after their outline; bent ones go on to a halo
 * and dot, or to a tick over the keys. Dot and tick take their height from the same dotFraction,
 * so they line up across the two passes.
 */
#include "pianoroll/paint/ScrubOverlay.h"

#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/DrawingPrimitives.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scrub
{
    // An LFO entry counts whatever its settings, without a look at the pitch points.
    bool isBent (const NoteData& n) noexcept
    {
        if (!n.pitchLfos.empty())
            return true;
        return std::any_of (n.pitchPoints.begin(), n.pitchPoints.end(), [] (const PitchPoint& p) { return std::abs (p.value) >= 0.0001; });
    }

    double dotFraction (const NoteData& n, double beat) noexcept
    {
        // Avoids dividing by a zero length. Otherwise a note at beat 4 with length 2 gives 0.5 at
        // beat 5 and 1.0 at beat 7.
        if (n.lengthBeats <= 1e-9)
            return 0.0;
        return std::clamp ((beat - n.startBeat) / n.lengthBeats, 0.0, 1.0);
    }

    void drawScrubAudition (juce::Graphics& g, const RollFrame& f, bool keys)
    {
        if (f.mouse == nullptr)
            return;
        const auto& audition = f.mouse->audition;
        // A negative scrub beat draws nothing, even while voices are listed.
        if (audition.scrubVoices.empty() || audition.scrubBeat < 0.0)
            return;
        const auto& v = f.view;
        const auto a = v.getNoteArea();
        const float kw = (float) v.keyColumnWidth, rowH = v.getRowHeight(), ppb = v.getPixelsPerBeat();
        const float cursorX = v.beatToX (audition.scrubBeat);
        // Held to the component's height so the clip height below cannot go negative.
        const float top = std::min (a[1], (float) v.height);
        const auto accent = juce::Colour (f.colours.accent);

        juce::Graphics::ScopedSaveState saved (g);
        if (keys)
            g.reduceClipRegion (juce::Rectangle<float> (0.0f, top, kw, (float) v.height - top).getSmallestIntegerContainer());
        else
        {
            g.reduceClipRegion (juce::Rectangle<float> (a[0], top, a[2], (float) v.height - top).toNearestInt());
            // Panels without area are passed over; the others are cut out of the clip, so the
            // marks stay off them.
            if (f.panels != nullptr)
                for (const auto& panel : {f.panels->brushPanel, f.panels->chordStampPanel})
                    if (panel.getWidth() > 0.0f && panel.getHeight() > 0.0f)
                        g.excludeClipRegion (panel.getSmallestIntegerContainer());
        }

        for (const auto& voice : audition.scrubVoices)
        {
            // A voice whose note is not in the model's list is skipped, and the rest still draw.
            const auto it = std::find_if (f.model.localNotes.begin(), f.model.localNotes.end(), [&voice] (const NoteData& n) { return n.id == voice.noteId; });
            if (it == f.model.localNotes.end())
                continue;
            const auto& n = *it;
            const double p = n.exactPitch();
            const float baseY = v.pitchToY (p), x0 = v.beatToX (n.startBeat), wPx = ppb * (float) n.lengthBeats;
            const bool bent = isBent (n);
            if (!keys && !bent)
            {
                g.setColour (accent.withAlpha ((juce::uint8) 230));
                g.drawRoundedRectangle (x0 - 1.0f, baseY - 1.0f, std::max (0.0f, wPx + 2.0f), std::max (0.0f, rowH + 2.0f), 3.0f, 1.5f);
                continue;
            }
            if (!bent)
                continue; // flat notes leave the keys alone
            if (!keys)
            {
                double cycles = 0.0;
                for (const auto& l : n.pitchLfos)
                    cycles += l.cycles;
                // One segment per 3 pixels or 16 per LFO cycle, whichever is more: 300 pixels with
                // 10 cycles gives max(100, 160) = 160. The floor of 8 keeps the division by N
                // valid, and the cap of 2000 bounds the path.
                const int N = std::clamp (std::max ((int) (wPx / 3.0f), (int) (16.0 * cycles)), 8, 2000);
                juce::Path centre;
                for (int i = 0; i <= N; ++i)
                {
                    const double t = (double) i / N;
                    const juce::Point<float> pt (x0 + (float) t * wPx, baseY + rowH * 0.5f + v.pitchSpanToPixels (p, n.pitchOffsetAtFraction (t)));
                    if (i == 0)
                        centre.startNewSubPath (pt);
                    else
                        centre.lineTo (pt);
                }
                // Steps below a semitone narrow the height the line width is scaled from: a 20
                // pixel row at 0.5 gives 10. Larger steps keep the row height.
                const float h = std::min (rowH, rowH * (float) v.getPitchStepSemitones());
                // A negative width on the note stands for the roll's default fraction.
                const float fraction = n.lineWidth >= 0.0f ? n.lineWidth : f.state.defaultLineWidthFraction;
                juce::Path ribbon;
                // Stroking to a path and then stroking that path's edge gives a hollow halo, its
                // edge 1.5 pixels beyond the scaled line width on either side.
                juce::PathStrokeType (scaledLineWidth (h, fraction) + 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createStrokedPath (ribbon, centre);
                g.setColour (accent.withAlpha ((juce::uint8) 230));
                g.strokePath (ribbon, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            }
            const double u = dotFraction (n, audition.scrubBeat);
            const float y = baseY + rowH * 0.5f + v.pitchSpanToPixels (p, n.pitchOffsetAtFraction (u));
            if (keys)
            {
                g.setColour (accent);
                g.fillRect (kw - 10.0f, y - 1.5f, 10.0f, 3.0f);
                continue;
            }
            // With the cursor at or left of the key column the line would have no positive width.
            if (cursorX > kw)
            {
                g.setColour (accent.withAlpha ((juce::uint8) 71));
                g.fillRect (kw, std::trunc (y), cursorX - kw, 1.0f);
            }
            g.setColour (juce::Colours::white);
            g.fillEllipse (cursorX - 4.0f, y - 4.0f, 8.0f, 8.0f);
            g.setColour (accent);
            // The 1.5 pixel ring spans radii 4.75 to 6.25, leaving a thin gap round the white dot
            // of radius 4.
            g.drawEllipse (cursorX - 5.5f, y - 5.5f, 11.0f, 11.0f, 1.5f);
        }
    }

    void drawOverNotes (juce::Graphics& g, const RollFrame& f, HitZones&) { drawScrubAudition (g, f, false); }
    void drawOverKeys (juce::Graphics& g, const RollFrame& f, HitZones&) { drawScrubAudition (g, f, true); }
} // namespace quillotone::scrub
