/*
 * Carries out single steps of drags in the roll: shifting a note's pitch, gathering controller
 * points, marking notes in a stroke and closing the design panel's drags. The pitch steps share
 * one PitchDrag record and try the fine pitch route first, falling back to shifting the note's
 * curve when that route declines. The functions keep no state of their own; whatever must last
 * between moves lives in the records and sets passed in.
 */
#include "pianoroll/mouse/PitchDragSteps.h"

#include "pianoroll/mouse/DragOperations.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drag
{
    // A lone dragged note uses the offset kept in the record itself. With two or more notes, even
    // the main one is looked up in the map. An empty result means no offset was recorded, which
    // differs from a recorded offset of 0.
    std::optional<double> findDragStartOffset (const PitchDrag& d, int noteId)
    {
        if (noteId == d.mainNoteId && d.notesInDrag < 2)
            return d.mainStartOffset;
        if (const auto it = d.startOffsets.find (noteId); it != d.startOffsets.end())
            return it->second;
        return std::nullopt;
    }

    // Returns false when Ctrl is held or the note is gone, which sends the callers to their curve
    // shift. Otherwise it gathers the note's pitch and the drag's state for the overload that
    // makes the change.
    bool applyFinePitchDelta (NoteSequence& sequence, const PitchDrag& d, int noteId, double delta)
    {
        const auto note = sequence.findNote (noteId);
        if (d.ctrlHeld || !note)
            return false;
        FinePitchInput in;
        in.ctrlHeld = d.ctrlHeld;
        in.hasPitchPoints = !note->pitchPoints.empty();
        in.hasPitchLfos = !note->pitchLfos.empty();
        in.noteNumber = note->noteNumber;
        in.microPitch = note->microPitch;
        in.startOffset = findDragStartOffset (d, noteId);
        in.delta = delta;
        in.accumulatedCurveOffset = d.accumulatedCurveOffset;
        in.twelveToneScaleSnap = d.twelveToneScaleSnap;
        return drag::applyFinePitchDelta (sequence, noteId, in);
    }

    bool undoCurveOffset (NoteSequence& sequence, const PitchDrag& d, int noteId)
    {
        // A delta of 0 asks the fine pitch route to handle the note without any shift. If it
        // accepts, the curve is left alone.
        if (applyFinePitchDelta (sequence, d, noteId, 0.0))
            return false;
        if (!sequence.findNote (noteId) || std::abs (d.accumulatedCurveOffset) <= 0.0)
            return false;
        // An accumulated offset of 1.5 is taken back by shifting the points by -1.5. The record is
        // const and keeps its total, so the caller has to clear it before this can run again for
        // the same note.
        sequence.offsetPitchPoints (noteId, -d.accumulatedCurveOffset);
        return true;
    }

    void applyPitchDragToNote (NoteSequence& sequence, PitchDrag& d, int noteId)
    {
        // Once set, this stays set here: a note dragged away and back to its first row still
        // counts as moved.
        if (d.moved)
            d.notesMoved = true;
        const auto note = sequence.findNote (noteId);
        if (!note)
            return;

        if (!d.finePitchMode && !d.curveOffsetMode && !d.scaleLockOn)
            if (const auto offset = findDragStartOffset (d, noteId); offset && std::abs (*offset) > 1e-6)
                if (note->pitchPoints.empty() && note->pitchLfos.empty())
                {
                    // A plain note that began 0.3 off its row keeps 0.3 until the drag moves it,
                    // then drops to 0 and sits exactly on the row. Notes with points or LFOs are
                    // left out, as are those with no recorded offset or one within 1e-6 of 0.
                    const double target = d.notesMoved ? 0.0 : *offset;
                    if (std::abs (note->microPitch - target) > 1e-6)
                        sequence.setMicroPitch (noteId, target);
                }

        if (!d.finePitchMode)
            return;
        if (applyFinePitchDelta (sequence, d, noteId, d.delta))
            return;
        if (std::abs (d.delta) > 0.0001)
        {
            // A note without pitch points has its endpoints normalised before the shift, because
            // the shift works on points.
            if (note->pitchPoints.empty())
                sequence.normalisePitchEndpoints (noteId);
            sequence.offsetPitchPoints (noteId, d.delta);
        }
    }

    void collectCcPointsUnderNote (NoteSequence& sequence, int laneId, int noteId, double beat,
                                   std::vector<NoteSequence::CCPointRef>& moving)
    {
        // The range starts at the beat passed in, not at the note's own start; only the length
        // comes from the note. Beat 4 with a length of 2 searches 4 to 6, and a missing note
        // counts as 1 beat long. Results are appended, so several notes can fill one list.
        const auto note = sequence.findNote (noteId);
        const double length = note ? note->lengthBeats : 1.0;
        for (const auto& ref : sequence.findCCPointsInRange (laneId, beat, beat + length))
            moving.push_back (ref);
    }

    PanAnchor reanchorPan (float x, float y, double scrollBeats, double scrollRows) noexcept
    {
        return {x, y, scrollBeats, scrollRows};
    }

    bool markNoteAt (float x, float y, const std::function<int (float, float)>& findNoteIdAtIncludingGhosted,
                     std::set<int>& strokeNotes, const std::function<void (int)>& mark)
    {
        const int id = findNoteIdAtIncludingGhosted (x, y);
        // The insert fails for a note already in the set, so one stroke marks a note once however
        // often the pointer crosses it. The caller starts each stroke with an empty set.
        if (id < 0 || !strokeNotes.insert (id).second)
            return false;
        mark (id);
        return true;
    }

    juce::Rectangle<float> draggedMpeDefaultSliderRect (int which, juce::Rectangle<float> pressure,
                                                        juce::Rectangle<float> slide, juce::Rectangle<float> pan) noexcept
    {
        return which == 0 ? pressure : which == 1 ? slide : pan;
    }

    // Ends all the panel's drags at once and saves at most once, however many sliders were held.
    // Returns whether a save was due, even if no save callback is set.
    bool endDesignPanelDrags (DesignPanelDrags& d, const DesignPanelSettings& s)
    {
        bool save = false;
        if (d.gridTone && s.themeGridTone != nullptr)
        {
            (*s.themeGridTone)[s.themeName] = std::clamp (s.gridTone, -1.0f, 1.0f);
            save = true;
        }
        if (d.shading && s.noteShadingDepth != nullptr)
        {
            *s.noteShadingDepth = std::clamp (*s.noteShadingDepth, 0.0f, 2.0f);
            save = true;
        }
        d.gridTone = d.shading = false;
        // These sliders and the pressed buttons are only released; they do not ask for a save. The
        // savingSliders do, though their values are not written here.
        for (auto& f : d.otherSliders)
            f = false;
        if (d.savingSliders[0] || d.savingSliders[1])
            save = true;
        d.savingSliders[0] = d.savingSliders[1] = false;
        for (auto& b : d.pressedButtons)
            b = 0;
        if (save && s.save)
            s.save();
        return save;
    }
} // namespace quillotone::drag
