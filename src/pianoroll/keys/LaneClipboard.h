#pragma once

#include "pianoroll/keys/NoteKeys.h"

namespace quillotone
{

// Ctrl+C, Ctrl+V and Delete on the expression panel's lanes: a time range of a CC lane or of a
// note's Pressure, Slide or Pan curve copied into the lane clips (both filled by every copy, so a
// CC range pastes into a note lane and the reverse), pasted over a range or at a marker, and lane
// points deleted down to two. Each returns false when its case does not apply, leaving the key to
// the note commands.
bool laneCopy (KeyTarget&);
bool lanePaste (KeyTarget&);
bool laneDelete (KeyTarget&);

// A CC lane's value at a beat: linear between neighbours, handles ignored; 0.5 without points.
double ccLaneValueAt (const std::vector<AutomationPoint>& points, double beat) noexcept;

} // namespace quillotone
