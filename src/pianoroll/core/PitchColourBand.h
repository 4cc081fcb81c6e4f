#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollView.h"

#include <vector>

namespace quillotone
{

// The MIN/MAX band that fixes the pitch range a pitch-coloured note's gradient spans, shown on one
// note while its design is edited.
struct PitchColourBand
{
    bool shown = false;
    int noteId = -1;
    bool on = false;
    double low = 0.0, high = 127.0;
    bool inHz = false;                      // the range is shown and typed as frequencies
    juce::Rectangle<float> minBox {}, maxBox {}; // where the design panel drew the two values
    int draggedEdge = 0;                    // 1 MIN, 2 MAX while the roll drags that edge
};

// Which band edge lies under (x, y): 0 none, 1 the low (MIN) edge, 2 the high (MAX) edge. Only
// while the band is shown and on, its note is among `notes` and colours by pitch, and x lies over
// the note area. An edge sits at the vertical centre of its row; both within the tolerance of
// 6 px × the interface scale, the nearer wins and a tie goes to the low edge.
int hitTestPitchColourBandEdge (const RollView&, const PitchColourBand&, const std::vector<NoteData>& notes, float x, float y,
                                float uiScale) noexcept;

} // namespace quillotone
