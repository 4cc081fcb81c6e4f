/*
 * Computes and writes one event of a pitch-point drag. Point times are fractions of the note's
 * length, so dragging the first or last point resizes the note and re-times the other points to
 * hold their beats, dropping those the moving edge crowds out. A middle point leaves the note's
 * span alone and goes straight to movePitchPoint. Callers continue with the returned index, since
 * points can be dropped or reordered.
 */
#include "pianoroll/mouse/drags/PointDrag.h"

#include "pianoroll/mouse/drags/NoteDrags.h"

#include <algorithm>

namespace quillotone::drag
{
    namespace
    {
        // A fraction of the note's length, not beats, as it is added to point times.
        constexpr double kNeighbourGap = 0.0001;

        // The shortest span that keeps a point at distance p from the moving edge inside the note.
        double keepInside (double p) noexcept { return std::max (p / 0.998, p + 1.0 / 128.0); }

        // Handle x offsets are scaled like the point times, so a handle keeps its width in beats
        // when the length changes: from 2 to 4 beats the factor is 0.5.
        void scaleHandles (PitchPoint& p, double factor) noexcept
        {
            p.handleInX *= factor;
            p.handleOutX *= factor;
        }
    } // namespace

    PointValue limitPointValue (int noteNumber, double v, int bendRange) noexcept
    {
        // The playable limit comes first, so the flag reports only a cut by the bend range. With
        // range 48, note 120 and v 10 give 7, not limited; note 60 and v 60 give 67 - 60 = 7, also
        // not limited; note 60 and v -55 give -48, limited.
        const double playable = std::clamp (v, -static_cast<double> (noteNumber), 127.0 - noteNumber);
        const double range = static_cast<double> (bendRange);
        const double w = std::clamp (playable, -range, range);
        return {w, w != playable};
    }

    juce::String maxBendHint (int bendRange, const juce::String& noteName)
    {
        return "Max bend reached: +/-" + juce::String (bendRange) + " st from " + noteName
               + " - drag the note's body to move the whole note";
    }

    PointDragResult applySinglePointDrag (NoteSequence& sequence, const NoteData& note, int index, double t, double w,
                                          bool altHeld, bool ctrlHeld)
    {
        const auto& points = note.pitchPoints;
        const int n = static_cast<int> (points.size());
        if (index < 0 || index >= n)
            return {index, 0};

        const double start = note.startBeat, length = note.lengthBeats;
        // A length of almost nothing becomes 0 here, which makes the handle factor 1 below instead
        // of collapsing the handles.
        const double factorBase = length <= 0.0001 ? 0.0 : length;
        const auto beatOf = [&] (const PitchPoint& p) { return start + p.time * length; };

        if (index == n - 1)
        {
            // The last point is the note's end.
            double newLength;
            if (t > 1.0)
                newLength = std::max (start + t * length, start + kMinLength) - start;
            else
            {
                newLength = std::max (kMinLength, t * length);
                // Shrinking stops just past the previous point. At 0.9 of a 2-beat note it sits at
                // beat 1.8, so the length stays at least 1.8078 and the point lands near 0.996.
                if (n >= 2)
                    newLength = std::max (newLength, keepInside (length * points[(size_t) n - 2].time));
            }
            const double factor = factorBase > 0.0 ? length / newLength : 1.0;
            std::vector<PitchPoint> rebuilt;
            for (int k = 0; k < n; ++k)
            {
                PitchPoint p = points[(size_t) k];
                if (k == index)
                {
                    p.time = 1.0;
                    p.value = w;
                    p.autoEndPoint = false;
                }
                else
                {
                    // Back to beats with the old length, then to a fraction of the new one: 0.5 of
                    // 2 beats is beat 1, or 0.25 of 4 beats.
                    const double nt = (beatOf (p) - start) / newLength;
                    if (nt > 0.999 && newLength < length)
                        continue; // the end moved in over it
                    p.time = std::clamp (nt, 0.0, 0.999);
                }
                scaleHandles (p, factor);
                rebuilt.push_back (p);
            }
            sequence.beginBatch();
            sequence.setNoteLength (note.id, newLength);
            // Length and points belong in one batch, because the rebuilt times are only right
            // against the new length.
            sequence.setPitchPoints (note.id, rebuilt);
            sequence.endBatch();
            return {static_cast<int> (rebuilt.size()) - 1, 0};
        }

        if (index == 0)
        {
            // The first point is the note's start; the end stays.
            const double end = start + length;
            // A lone point is also the last one and was handled above, so points[1] exists in this
            // branch.
            double newStart, newLength;
            if (t < 0.0)
            {
                // The start stops at beat 0 and the length follows from it: start 1, length 2 and
                // t -1 give start 0, length 3.
                newStart = std::max (0.0, start + t * length);
                newLength = std::max (kMinLength, end - newStart);
            }
            else
            {
                newLength = std::max (kMinLength, end - (start + t * length));
                newLength = std::max (newLength, keepInside (end - beatOf (points[1])));
                // The start is derived from the limited length, so reaching a limit holds the
                // start back and never pushes the end.
                newStart = end - newLength;
            }
            const double factor = factorBase > 0.0 ? length / newLength : 1.0;
            std::vector<PitchPoint> rebuilt;
            for (int k = 0; k < n; ++k)
            {
                PitchPoint p = points[(size_t) k];
                if (k == 0)
                {
                    p.time = 0.0;
                    p.value = w;
                }
                else
                {
                    const double nt = (beatOf (p) - newStart) / newLength;
                    // Points too close to either new edge go, but the last point is exempt from
                    // the upper test because it normally sits at 1.0.
                    if ((k < n - 1 && nt > 0.999) || nt < 0.001)
                        continue;
                    p.time = std::clamp (nt, 0.001, 1.0);
                }
                scaleHandles (p, factor);
                rebuilt.push_back (p);
            }
            sequence.beginBatch();
            sequence.resizeNote (note.id, newStart, newLength);
            sequence.setPitchPoints (note.id, rebuilt);
            sequence.endBatch();

            int change = 0;
            if (!ctrlHeld)
            {
                // The row follows the first point: its whole semitones move into the note number.
                const int before = note.noteNumber;
                // The rebase works on the curve's start, so it has to follow the batch that wrote
                // w. The note is then looked up again to read its new number.
                if (sequence.rebasePitchOnCurveStart (note.id))
                    if (const auto after = sequence.findNote (note.id))
                        change = after->noteNumber - before;
            }
            return {0, change};
        }

        // A middle point stays between its neighbours unless Alt lets it pass them.
        if (!altHeld)
            t = std::min (std::max (t, points[(size_t) index - 1].time + kNeighbourGap),
                          points[(size_t) index + 1].time - kNeighbourGap);
        // Without Alt, neighbours at 0.2 and 0.5 hold a t of 0.7 at 0.4999. If they are closer
        // than two gaps, the upper bound wins, which min over max allows and std::clamp would not.
        // With Alt the point can pass a neighbour, so the index is taken from the sequence.
        const int newIndex = sequence.movePitchPoint (note.id, index, t, w);
        return {newIndex, 0};
    }
} // namespace quillotone::drag
