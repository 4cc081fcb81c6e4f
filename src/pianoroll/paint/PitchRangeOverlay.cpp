/*
 * Draws the two edges of one note's pitch band over the roll. The pass fills a scene with
 * references from the frame; drawPitchRangeOverlay checks that the band still applies, clips to
 * the note area and draws a line and a label per edge. The label boxes go back to the caller, and
 * nothing is kept between calls.
 */
#include "pianoroll/paint/PitchRangeOverlay.h"

#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/paint/RollFrame.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone
{
bool isPitchRangeOverlayActive (const PitchColourBand& band, const std::vector<NoteData>& notes) noexcept
{
    // The band must name a note that still exists and whose exprColourMode is 3, so a deleted or
    // recoloured note ends the overlay even while the band's flags stay on.
    if (!band.shown || !band.on || band.noteId < 0)
        return false;
    const auto note = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.id == band.noteId; });
    return note != notes.end() && note->exprColourMode == 3;
}

float rowCentreY (const RollView& v, double pitch) noexcept
{
    // Adds half the distance between this pitch and the next: with pitchToY giving 400 for 60 and
    // 380 for 61, the result is 410.
    return v.pitchToY (pitch) + (v.pitchToY (pitch) - v.pitchToY (pitch + 1.0)) / 2.0f;
}

PitchRangeDrawn drawPitchRangeOverlay (juce::Graphics& g, const PitchRangeScene& s)
{
    PitchRangeDrawn drawn;
    if (!isPitchRangeOverlayActive (s.band, s.notes))
        return drawn;
    const auto area = s.view.getNoteArea();
    // Capped at the roll's height, so the clip below gets no negative height when the roll is
    // shorter than the note area's top.
    const float top = std::min (area[1], (float) s.rollHeight);
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (area[0], top, area[2], (float) s.rollHeight - top).getSmallestIntegerContainer());
    const float sc = s.scale;
    const auto font = juraSemiBoldFont (10.0f);
    for (int edge = 1; edge <= 2; ++edge)
    {
        const double pitch = edge == 1 ? s.band.low : s.band.high;
        const float y = rowCentreY (s.view, pitch);
        // A line just out of view can still have a label reaching into it, hence the margin; the
        // clip cuts off the rest.
        if (y < area[1] - 20.0f || y > (float) s.rollHeight + 20.0f)
            continue;
        const bool strong = s.highlighted == edge;
        g.setColour (s.colour.withAlpha (strong ? 0.95f : 0.65f));
        const float dashes[] = {6.0f * sc, 4.0f * sc};
        g.drawDashedLine ({area[0], y, area[0] + area[2], y}, dashes, 2, strong ? 2.0f * sc : 1.2f * sc);

        const auto text = juce::String (edge == 1 ? "MIN  " : "MAX  ") + (s.readout ? s.readout (pitch) : juce::String (pitch, 2));
        const float w = font.getStringWidthFloat (text) + 14.0f * sc;
        const float h = std::max (font.getHeight() + 4.0f * sc, 16.0f * sc);
        const juce::Rectangle<float> box (area[0] + 6.0f * sc, edge == 1 ? y + 2.0f * sc : y - h - 2.0f * sc, w, h);
        g.setColour (juce::Colour (0xEE0E1220u));
        g.fillRoundedRectangle (box, 3.0f * sc);
        g.setColour (s.colour.withAlpha (strong ? 1.0f : 0.8f));
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * sc, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, false);
        (edge == 1 ? drawn.minLabel : drawn.maxLabel) = box;
    }
    return drawn;
}

void drawPitchRangeOverlayPass (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto& band = f.state.pitchColourBand;
    const auto& naming = f.state.naming;
    // The scene and its readout hold references into the frame, so neither may outlive this call.
    drawPitchRangeOverlay (g, {f.view, band, f.model.localNotes, f.view.height, f.uiScale,
                               f.pitchBandHighlight, juce::Colour (PianoColors::playColour()),
                               [&naming] (double p) { return formatPitchReadout (naming.cached, p, naming.frequencyReadout, naming.referenceHz); }});
}
} // namespace quillotone
