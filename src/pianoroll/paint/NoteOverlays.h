#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/NotePassSupport.h"

#include <juce_graphics/juce_graphics.h>

// What the notes pass draws over or beside the note bodies for other tools: the equation preview,
// the ghosts of notes a timing dialog moves, and where a shared pitch-bend channel leaves a note's
// own curve. Message thread, inside the roll's paint.
namespace quillotone
{
    // Each preview note's shape filled faint green with a dashed green outline. Nothing unless the
    // preview is on and has notes.
    void drawEquationPreviewNotes (juce::Graphics&, const RollView&, const NoteOverlays&, float defaultLineWidthFraction);

    // The kept list the ghosts come from: the Adjust Timing panel's while it is open, else the
    // Quantize dialog's; null when neither shows ghosts.
    const std::vector<NoteData>* dragGhostSource (const NoteOverlays&) noexcept;
    // An outline where each moved note was (start or length changed by 1e-6 beats or more; a pitch
    // change alone shows none), in the accent colour.
    void drawDragGhosts (juce::Graphics&, const RollView&, const NoteOverlays&, const NoteSequence::NoteList& notes,
                         juce::Colour accent);

    // Whether the shared bend ever leaves the note's own curve by more than 0.05 semitones.
    bool sharedBendDeviates (const RollView&, const NoteData&, const NoteSequence::NoteList& sharing);
    // The band one row high around the shared curve, its dashed centre and dashed edges, where the
    // one bend of a shared channel departs from the note's own curve; colour A or the accent.
    void drawSharedBendDeviation (juce::Graphics&, const RollView&, const NoteData&, const NoteSequence::NoteList& sharing,
                                  juce::Colour accent);
    // The above for every unghosted note, when at least one unghosted note is bent.
    void drawSharedBendDeviations (juce::Graphics&, const RollView&, const NoteSequence::NoteList& notes, juce::Colour accent);

    // The note as the LFO dialog previews it: two flat ends when it has fewer than two points, the
    // previewed LFOs appended. Null when the dialog previews nothing on it.
    const std::vector<PitchLfo>* lfoPreviewFor (const NoteOverlays&, int noteId);
    NoteData withLfoPreview (const NoteData&, const std::vector<PitchLfo>& lfos);
} // namespace quillotone
