#include "pianoroll/mouse/drags/GroupMove.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drags
{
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
        const int down = static_cast<int> (std::ceil ((0.0 - lowest) / stepSemitones - 1e-9));
        const int up = static_cast<int> (std::floor ((127.0 - highest) / stepSemitones + 1e-9));
        return down <= up ? std::clamp (steps, down, up) : 0;
    }

    std::pair<int, double> transposeBySteps (int noteNumber, double micro, int steps, double stepSemitones) noexcept
    {
        const double exact = noteNumber + micro + steps * stepSemitones;
        const int n = static_cast<int> (std::lround (exact));
        return {n, exact - n};
    }

    namespace
    {
        void followCCPoints (RollPointer& roll, double dt)
        {
            const int lane = roll.activeCCLaneId();
            if (!roll.ccPointsFollowNotes() || lane < 0)
                return;
            auto& g = roll.gestures();
            auto& seq = roll.sequence();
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
            seq.shiftCCPoints (lane, g.ccPointsUnderNotes, g.ccShiftApplied, shift);
            g.ccShiftApplied = shift;
        }
    } // namespace

    void placeMovedNotes (RollPointer& roll, const PointerEvent& e, double dt, int rows)
    {
        auto& g = roll.gestures();
        auto& seq = roll.sequence();
        double semitones = rows;
        if (roll.isEdoMode())
        {
            const double step = 12.0 / std::max (1, roll.pitchDivisions());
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
        else
        {
            drag::applyMove (seq, g.moveSnapshot, dt, rows);
        }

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
                const int wheel = std::clamp (
                    static_cast<int> (std::lround (audition.bendUnitsPerSemitone() * semitones)) + v.wheel, 0, 16383);
                audition.send (juce::MidiMessage::pitchWheel (v.channel, wheel));
            }
    }
} // namespace quillotone::drags
