/*
 * Places dragged notes from the snapshot taken at the press, so each event sets positions afresh
 * instead of nudging the last ones. placeMovedNotes takes one of four routes: placeBody for a
 * single grabbed note, division steps in EDO mode, steps through tuned rows, or drag::applyMove.
 * After that come the scale lock, the CC points under the notes and the bend of the sounding
 * voices, in that order. Curve and CC shifts are relative edits, so the gesture state remembers
 * how much of each has been applied.
 */
#include "pianoroll/mouse/drags/GroupMove.h"
#include "model/LfoRebuild.h"

#include "pianoroll/mouse/DragOperations.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drags
{
    // Limits the step count for the group as a whole, so its intervals survive at the edges: with
    // the highest note at 125 and steps of one semitone, 5 becomes 2.
    int clampGroupSteps (const drag::PressSnapshot& snapshot, int steps, double stepSemitones) noexcept
    {
        if (snapshot.empty() || stepSemitones <= 0.0)
            return steps;
        double lowest = 1e18, highest = -1e18;
        for (const auto& [id, at] : snapshot)
        {
            lowest = std::min (lowest, at.noteNumber + at.micro);
            highest = std::max (highest, at.noteNumber + at.micro);
        }
        // The 1e-9 margins keep a quotient that should be whole, but comes out a hair off, from
        // losing a step.
        const int down = static_cast<int> (std::ceil ((0.0 - lowest) / stepSemitones - 1e-9));
        const int up = static_cast<int> (std::floor ((127.0 - highest) / stepSemitones + 1e-9));
        // If no step count fits, the bounds cross and the group stays: a lowest pitch of -0.3
        // needs one step up, while a highest of 127 allows none.
        return down <= up ? std::clamp (steps, down, up) : 0;
    }

    // Splits the exact pitch into the nearest note and a rest: 60 plus one step of 12/19 is about
    // 60.632, so note 61 and -0.368. The note number is not limited here; placeMovedNotes clamps
    // it.
    std::pair<int, double> transposeBySteps (int noteNumber, double micro, int steps, double stepSemitones) noexcept
    {
        const double exact = noteNumber + micro + steps * stepSemitones;
        const int n = static_cast<int> (std::lround (exact));
        return {n, exact - n};
    }

    // p is the movement in semitones since the press, and carried the free rest an earlier drag
    // left in the micro-pitch. Only the free case at the end sets fraction.
    BodyPitch bodyPitch (const drag::NoteAtPress& at, double p, bool snapped, double carried, bool edo,
                         const std::function<double (double)>& snapToDivision)
    {
        BodyPitch out;
        if (snapped && edo && snapToDivision)
        {
            // The pitch itself is snapped, not the movement, so the note lands on a division even
            // if it began between two.
            const double pitch = snapToDivision (at.noteNumber + at.micro + p);
            out.noteNumber = std::clamp (static_cast<int> (std::lround (pitch)), 0, 127);
            out.micro = std::clamp (pitch - out.noteNumber, -0.5, 0.5);
            return out;
        }
        if (snapped)
        {
            out.noteNumber = std::clamp (at.noteNumber + static_cast<int> (std::lround (p)), 0, 127);
            // A snapped drag takes the earlier free rest out: micro 0.3 with 0.3 carried returns
            // to 0.
            out.micro = at.micro - carried;
            if (std::abs (out.micro) < 1e-9)
                out.micro = 0.0;
            return out;
        }
        // Rounds halves upward, so the fraction runs from -0.5 up to but not including 0.5: 1.4
        // gives one row and 0.4, 1.7 gives two rows and -0.3.
        const double rows = std::floor (p + 0.5);
        out.fraction = p - rows;
        out.noteNumber = at.noteNumber + static_cast<int> (rows);
        out.micro = at.micro + out.fraction;
        // The rest can pass half a semitone once the note's own micro-pitch is added: 0.3 + 0.4 =
        // 0.7 becomes the next note with -0.3, the same pitch.
        if (out.micro > 0.5)
        {
            ++out.noteNumber;
            out.micro -= 1.0;
        }
        else if (out.micro < -0.5)
        {
            --out.noteNumber;
            out.micro += 1.0;
        }
        out.noteNumber = std::clamp (out.noteNumber, 0, 127);
        return out;
    }

    // The index of the row at or below the note; rows must be in ascending order. Outside them it
    // goes on by one per semitone and so can be negative or past the end: for rows 60, 62, 65,
    // note 63 gives 1, 58 gives -2 and 67 gives 4.
    int tunedRowIndex (const std::vector<int>& rows, int noteNumber) noexcept
    {
        if (rows.empty())
            return noteNumber;
        if (noteNumber <= rows.front())
            return noteNumber - rows.front();
        if (noteNumber >= rows.back())
            return (int) rows.size() - 1 + (noteNumber - rows.back());
        const auto above = std::upper_bound (rows.begin(), rows.end(), noteNumber);
        return (int) (above - rows.begin()) - 1;
    }

    int noteAfterTunedRows (RollPointer& roll, const std::vector<int>& rows, int noteNumber, int rowDelta)
    {
        return drag::dragNoteToRowOffset (noteNumber, rowDelta, rows, tunedRowIndex (rows, noteNumber),
                                          [&roll] (int n) { return roll.snapNoteToScale (n); });
    }

    namespace
    {
        // One note in the snapshot is not enough: it must also be the one grabbed, or the group
        // routes apply.
        bool isBodyDrag (const MouseGestures& g) { return g.moveSnapshot.size() == 1 && g.moveSnapshot.count (g.moveNoteId) != 0; }
        bool snappedPitch (const RollPointer& roll, const PointerEvent& e) { return !e.ctrl && roll.pitchSnapOn(); }

        // Rows between the press and the pointer when the rows are tuned (the view has no row per note).
        int tunedRowDelta (RollPointer& roll, const std::vector<int>& rows, const PointerEvent& e)
        {
            const int pressed = static_cast<int> (std::lround (roll.gestures().movePressPitch));
            return tunedRowIndex (rows, roll.yToNoteNumber (e.y)) - tunedRowIndex (rows, pressed);
        }

        void placeBody (RollPointer& roll, const PointerEvent& e, double dt)
        {
            auto& g = roll.gestures();
            auto& seq = roll.sequence();
            const int id = g.moveNoteId;
            const auto& at = g.moveSnapshot.at (id);
            if (!g.bodyStarted)
            {
                // Taken once, on the first step, because the end of this method overwrites the
                // carried fraction on every event.
                g.bodyStarted = true;
                g.carriedAtPress = g.carriedNoteId == id ? g.carriedFraction : 0.0;
                g.pointsShiftApplied = 0.0;
            }
            const auto* n = roll.findLocal (id);
            const bool curved = n != nullptr && !n->pitchPoints.empty();
            const bool snapped = snappedPitch (roll, e);
            // Measured from the exact pitch under the press, so a note grabbed off its centre does
            // not jump.
            const double p = roll.yToPitch (e.y) - g.movePressExactPitch;
            const auto pitch = bodyPitch (at, p, snapped, curved ? 0.0 : g.carriedAtPress, roll.isEdoMode(),
                                          [&roll] (double q) { return roll.snapPitchToDivision (q); });
            const double start = std::max (0.0, at.start + dt);
            // Tuned rows: a snapped drag steps through the rows, not the semitones.
            const auto rows = snapped && !roll.isEdoMode() ? roll.tunedRowNotes() : std::vector<int>{};
            const int tunedNote = rows.empty() ? -1 : noteAfterTunedRows (roll, rows, at.noteNumber, tunedRowDelta (roll, rows, e));

            seq.beginBatch();
            if (curved)
            {
                // A curved note carries the free rest in its points instead of its micro-pitch.
                int noteNumber = std::clamp (at.noteNumber + static_cast<int> (snapped ? std::lround (p) : std::floor (p + 0.5)), 0, 127);
                if (snapped && !roll.isEdoMode())
                    noteNumber = tunedNote >= 0 ? tunedNote : roll.snapNoteToScale (noteNumber);
                seq.moveNote (id, noteNumber, start);
                // The total shift the curve should have since the press, of which only the part
                // not yet applied is sent: with 0.2 applied and 0.4 wanted, 0.2. A snapped drag
                // wants the earlier rest gone, hence the minus.
                const double wanted = snapped ? -g.carriedAtPress : pitch.fraction;
                if (std::abs (wanted - g.pointsShiftApplied) > 1e-12)
                    seq.offsetPitchPoints (id, wanted - g.pointsShiftApplied);
                g.pointsShiftApplied = wanted;
            }
            else
            {
                const int noteNumber = tunedNote >= 0 ? tunedNote
                                       : snapped && !roll.isEdoMode() ? roll.snapNoteToScale (pitch.noteNumber) : pitch.noteNumber;
                seq.moveNote (id, noteNumber, start);
                if (std::abs (pitch.micro - at.micro) > 1e-12)
                    seq.setMicroPitch (id, pitch.micro);
                else if (n != nullptr && std::abs (n->microPitch - at.micro) > 1e-12)
                    seq.setMicroPitch (id, at.micro);
            }
            seq.endBatch();
            g.carriedNoteId = id;
            g.carriedFraction = snapped ? 0.0 : (std::abs (pitch.fraction) < 1e-4 ? 0.0 : pitch.fraction);
        }

        void followCCPoints (RollPointer& roll, double dt)
        {
            const int lane = roll.activeCCLaneId();
            if (!roll.ccPointsFollowNotes() || lane < 0)
                return;
            auto& g = roll.gestures();
            auto& seq = roll.sequence();
            if (g.duplicateArmed && g.copiesMade && !g.ccCopiesDone)
            {
                // The copies take copies of the points under the merged spans of the notes; those move.
                g.ccCopiesDone = true;
                // The list and shift so far belong to the points gathered before copying; the
                // copies start with a shift of their own.
                g.ccPointsUnderNotes.clear();
                g.ccShiftApplied = 0.0;
                std::vector<std::pair<double, double>> spans;
                for (const auto& [id, at] : g.moveSnapshot)
                    spans.emplace_back (at.start, at.start + at.length);
                // Sorted by start, each span needs comparing only with the last merged one.
                // Merging keeps a point under two overlapping notes from being copied twice: 0-2,
                // 1-3 and 5-6 become 0-3 and 5-6.
                std::sort (spans.begin(), spans.end());
                std::vector<std::pair<double, double>> merged;
                for (const auto& s : spans)
                    if (!merged.empty() && s.first <= merged.back().second)
                        merged.back().second = std::max (merged.back().second, s.second);
                    else
                        merged.push_back (s);
                for (const auto& [t0, t1] : merged)
                {
                    const auto copies = seq.duplicateCCPointsInRange (lane, t0, t1);
                    g.ccPointsUnderNotes.insert (g.ccPointsUnderNotes.end(), copies.begin(), copies.end());
                }
            }
            // Points are gathered once the notes first move in time, from their spans at the
            // press; a drag in pitch alone gathers none.
            if (g.ccPointsUnderNotes.empty() && std::abs (dt) > 1e-9)
                for (const auto& [id, at] : g.moveSnapshot)
                {
                    const auto found = seq.findCCPointsInRange (lane, at.start, at.start + at.length);
                    g.ccPointsUnderNotes.insert (g.ccPointsUnderNotes.end(), found.begin(), found.end());
                }
            if (g.ccPointsUnderNotes.empty())
                return;
            double earliest = 1e18;
            for (const auto& p : g.ccPointsUnderNotes)
                earliest = std::min (earliest, p.time);
            // The points stop at beat 0 while the notes may go on.
            const double shift = std::max (dt, -earliest);
            // Takes the shift already applied as well as the new one, so the new one must be
            // stored for the next event. With the earliest point at beat 1 and dt = -3 the shift
            // is -1 for all points, which keeps their spacing.
            seq.shiftCCPoints (lane, g.ccPointsUnderNotes, g.ccShiftApplied, shift);
            g.ccShiftApplied = shift;
            quillotone::rebuildCcLaneLfoPoints (seq, lane);
        }
    } // namespace

    // Tells, without changing anything, whether a body drag at this pointer position alters the
    // pitch by other than whole rows; in EDO mode any change of division counts.
    bool movesPitchFreely (RollPointer& roll, const PointerEvent& e)
    {
        const auto& g = roll.gestures();
        if (!isBodyDrag (g))
            return false;
        const double p = roll.yToPitch (e.y) - g.movePressExactPitch;
        if (!snappedPitch (roll, e))
            return std::abs (p - std::floor (p + 0.5)) > 1e-9;
        const auto& at = g.moveSnapshot.at (g.moveNoteId);
        if (roll.isEdoMode())
            return std::abs (roll.snapPitchToDivision (at.noteNumber + at.micro + p) - (at.noteNumber + at.micro)) > 1e-9;
        // Before placeBody has run, carriedAtPress is not yet set for this drag, so the same value
        // is worked out from the carried fields.
        const double carried = g.bodyStarted ? g.carriedAtPress : (g.carriedNoteId == g.moveNoteId ? g.carriedFraction : 0.0);
        return carried != 0.0;
    }

    void placeMovedNotes (RollPointer& roll, const PointerEvent& e, double dt, int rows)
    {
        auto& g = roll.gestures();
        auto& seq = roll.sequence();
        // The amount the sounding voices bend by at the end; the EDO route replaces it with its
        // own steps.
        double semitones = rows;
        if (isBodyDrag (g))
        {
            placeBody (roll, e, dt);
        }
        else if (roll.isEdoMode())
        {
            const double step = 12.0 / std::max (1, roll.pitchDivisions());
            // With 19 divisions, a pointer 1.3 semitones up is about 2.06 steps, so the group
            // moves 2 steps, or about 1.263 semitones.
            const int steps = clampGroupSteps (
                g.moveSnapshot, static_cast<int> (std::llround ((roll.yToPitch (e.y) - g.movePressExactPitch) / step)), step);
            semitones = steps * step;
            seq.beginBatch();
            for (const auto& [id, at] : g.moveSnapshot)
            {
                const auto [n, micro] = transposeBySteps (at.noteNumber, at.micro, steps, step);
                seq.moveNote (id, std::clamp (n, 0, 127), std::max (0.0, at.start + dt));
                seq.setMicroPitch (id, micro);
            }
            seq.endBatch();
        }
        else if (const auto tuned = snappedPitch (roll, e) ? roll.tunedRowNotes() : std::vector<int>{}; !tuned.empty())
        {
            // Every note steps through the tuned rows by the same number of rows.
            const int delta = tunedRowDelta (roll, tuned, e);
            seq.beginBatch();
            for (const auto& [id, at] : g.moveSnapshot)
                seq.moveNote (id, noteAfterTunedRows (roll, tuned, at.noteNumber, delta), std::max (0.0, at.start + dt));
            seq.endBatch();
        }
        else
        {
            drag::applyMove (seq, g.moveSnapshot, dt, rows);
        }

        // Runs after the notes have been placed, since it works on what the sequence now holds.
        // Selected points or segments switch it from whole notes to that selection.
        const auto lock = roll.scaleLock();
        if (lock.active && !roll.selectedNoteIds().empty())
        {
            if (roll.selectedPoints().empty() && roll.selectedSegments().empty())
                scale::applyToNotes (seq, lock, roll.selectedNoteIds());
            else
                scale::applyToSelection (seq, lock, roll.selectedPoints(), roll.selectedSegments());
        }
        followCCPoints (roll, dt);

        // The group's sounding voices bend with the move rather than striking again.
        auto& audition = roll.audition();
        if (audition.isAttached())
            for (const auto& v : audition.groupVoices)
            {
                // Each voice bends from its own starting wheel: at 4096 units per semitone, one
                // semitone up from 8192 is 12288. The clamp is the 14-bit range of the wheel
                // message.
                const int wheel = std::clamp (
                    static_cast<int> (std::lround (audition.bendUnitsPerSemitone() * semitones)) + v.wheel, 0, 16383);
                audition.send (juce::MidiMessage::pitchWheel (v.channel, wheel));
            }
    }
} // namespace quillotone::drags
