/*
 * Tests a point against the play-start marker, as a free function on any view and as an editor
 * member that passes its own view and marker beat.
 */
#include "pianoroll/paint/PlayStartMarker.h"

#include "pianoroll/PianoRollEditor.h"

#include <cmath>

namespace quillotone
{
    bool hitTestPlayStartMarker (const RollView& v, double playStartBeat, float x, float y)
    {
        const float mx = v.beatToX (playStartBeat);
        if (mx < (float) v.keyColumnWidth || mx > (float) v.width)
            return false;
        const float top = (float) v.noteAreaTop, dx = std::abs (x - mx);
        // The tab is tested first because it is wider than the line and reaches above the grid
        // top.
        if (dx <= 7.0f && y >= top - 10.0f && y <= top + 4.0f)
            return true;
        return dx <= 3.0f && y > top;
    }
} // namespace quillotone

bool PianoRollEditor::hitTestPlayStartMarker (float x, float y)
{
    return quillotone::hitTestPlayStartMarker (view, state.playMarkerBeat, x, y);
}
