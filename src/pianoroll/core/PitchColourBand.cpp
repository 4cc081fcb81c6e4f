/*
 * Maps a pointer position to a draggable edge of the pitch band: band state, note and horizontal
 * range are ruled out first, and only then are vertical distances compared.
 */
#include "pianoroll/core/PitchColourBand.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

int hitTestPitchColourBandEdge (const RollView& v, const PitchColourBand& band, const std::vector<NoteData>& notes, float x, float y,
                                float uiScale) noexcept
{
    if (!band.shown || !band.on)
        return 0;
    const auto note = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.id == band.noteId; });
    if (note == notes.end() || note->exprColourMode != 3)
        return 0;
    const auto area = v.getNoteArea();
    if (x < area[0] || x > area[0] + area[2])
        return 0;
    // Half a row height is added to reach the middle of a row: with pitch 60 at Y 100 and 61 at Y
    // 80, the centre is 110.
    const auto centre = [&] (double p) { return v.pitchToY (p) + (v.pitchToY (p) - v.pitchToY (p + 1.0)) / 2.0f; };
    const float tolerance = 6.0f * uiScale;
    const float toLow = std::abs (y - centre (band.low)), toHigh = std::abs (y - centre (band.high));
    if (toLow <= tolerance && toLow <= toHigh)
        return 1;
    if (toHigh <= tolerance)
        return 2;
    return 0;
}

} // namespace quillotone
