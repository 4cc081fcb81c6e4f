#pragma once

#include "model/NoteSequence.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

// The per-note and per-step rules of the roll's running drags that touch the model or the view:
// the vertical pitch drag of each dragged note, the start offsets it keeps, the curve offset it
// undoes, CC points carried with a note, the pan re-anchor, the mark stroke and the end of the
// design panel's slider drags. Message thread.
namespace quillotone::drag
{
    // One multi-note edit as one publish: begins a batch and ends it on every way out.
    class ScopedEditBatch
    {
    public:
        explicit ScopedEditBatch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
        ~ScopedEditBatch() { sequence.endBatch(); }
        ScopedEditBatch (const ScopedEditBatch&) = delete;
        ScopedEditBatch& operator= (const ScopedEditBatch&) = delete;

    private:
        NoteSequence& sequence;
    };

    // What a vertical note drag remembers and is told per event.
    struct PitchDrag
    {
        int mainNoteId = -1;
        int notesInDrag = 0;
        std::optional<double> mainStartOffset;     // the main note's pitch offset at the press
        std::map<int, double> startOffsets;         // the other dragged notes' offsets
        double accumulatedCurveOffset = 0.0;        // semitones the curves were shifted so far
        double delta = 0.0;                         // the fine-pitch delta of this event
        bool moved = false;                         // the drag's "moved" flag
        bool notesMoved = false;                    // recorded by the roll once a note moved
        bool finePitchMode = false, curveOffsetMode = false, scaleLockOn = false, ctrlHeld = false;
        bool twelveToneScaleSnap = false;
    };

    // The main note's own value when it is the main note of a drag of fewer than two, else its map entry.
    std::optional<double> findDragStartOffset (const PitchDrag&, int noteId);

    // The fine-pitch rule over the drag's values; false when it did not apply.
    bool applyFinePitchDelta (NoteSequence&, const PitchDrag&, int noteId, double delta);

    // When the fine-pitch rule does not apply with delta 0, the note's points go back by the
    // accumulated curve offset. True when they were shifted.
    bool undoCurveOffset (NoteSequence&, const PitchDrag&, int noteId);

    // The per-note step of a vertical drag, in order: moved flag, start offset restore, fine pitch,
    // curve shift.
    void applyPitchDragToNote (NoteSequence&, PitchDrag&, int noteId);

    // Appends every point of the lane whose time lies in [beat, beat + note length] (1 beat when the
    // note is gone) to the moving list.
    void collectCcPointsUnderNote (NoteSequence&, int laneId, int noteId, double beat,
                                   std::vector<NoteSequence::CCPointRef>& moving);

    // The middle-button pan restarting from a point with the current scroll as its base.
    struct PanAnchor
    {
        float x = 0.0f, y = 0.0f;
        double scrollBeats = 0.0, scrollRows = 0.0;
    };
    PanAnchor reanchorPan (float x, float y, double scrollBeats, double scrollRows) noexcept;

    // The note under the point (ghosted notes included) is marked unless the stroke has it already.
    // True when a note was marked.
    bool markNoteAt (float x, float y, const std::function<int (float, float)>& findNoteIdAtIncludingGhosted,
                     std::set<int>& strokeNotes, const std::function<void (int)>& mark);

    // The MPE expression-default slider being dragged: 0 pressure, 1 slide, otherwise pan.
    juce::Rectangle<float> draggedMpeDefaultSliderRect (int which, juce::Rectangle<float> pressure,
                                                        juce::Rectangle<float> slide, juce::Rectangle<float> pan) noexcept;

    // The design panel's slider drags as the release ends them.
    struct DesignPanelDrags
    {
        bool gridTone = false, shading = false;
        bool otherSliders[4] = {};
        bool savingSliders[2] = {};
        unsigned char pressedButtons[3] = {};
    };
    struct DesignPanelSettings
    {
        juce::String themeName;
        float gridTone = 0.0f;     // the current theme's tone as dragged
        std::map<juce::String, float>* themeGridTone = nullptr; // "themeGridTone"
        float* noteShadingDepth = nullptr;                       // "noteShadingDepth"
        std::function<void()> save;
    };
    // Stores and saves what was dragged and clears every flag; true when the settings were saved.
    bool endDesignPanelDrags (DesignPanelDrags&, const DesignPanelSettings&);
} // namespace quillotone::drag
