#pragma once

#include "model/NoteSequence.h"

#include <map>
#include <set>
#include <utility>

// Pressing the first or last pitch point of the current or a selected note while several are
// selected grabs the same point of every selected note (a middle point: the same index in notes with
// as many points), so one drag moves them together; selected notes without a curve change their start
// or end with it, and with Shift the curved notes stretch too, their end point following in pitch.
// Message thread.
namespace quillotone
{
    class RollPointer;
    struct PointerEvent;
} // namespace quillotone

namespace quillotone::drag
{
    struct EndPointMove
    {
        bool active = false;
        int kind = 0; // 1 first point, 2 last point, 3 a middle point
        int pressedNoteId = -1;
        std::map<int, NoteData> originals;                          // the affected notes at the press
        std::set<int> bareNotes;                                     // affected notes without pitch points
        std::map<std::pair<int, int>, std::pair<double, double>> pointsAtPress; // (t, value)
        std::pair<double, double> pressedPoint{0.0, 0.0};

        void clear() { *this = {}; }
    };
} // namespace quillotone::drag

namespace quillotone::press
{
    // The press: true when it started the move (a point of the current or a selected note).
    bool beginEndPointMove (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::press

namespace quillotone::drags
{
    // From the notes as they were at the press: bare notes always, curved ones with stretch, move their
    // start (kinds 1 and 3) or end (kind 2) by deltaBeats; a stretched curve's end point by deltaPitch,
    // within the bend range and 0..127, and into the scale unless free.
    void stretchEndPointNotes (RollPointer& roll, bool stretch, double deltaBeats, double deltaPitch, bool free);

    // One drag event of the move: the notes back to the press, the stretch, then the selected points.
    bool endPointMoveDrag (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drags
