// The roll's snapping and pitch queries: its members handed to the pure grid rules.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/EdoNames.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/core/ScaleQueries.h"
#include "pianoroll/paint/GridBody.h"
#include "processor/QuillotoneAudioProcessor.h"

using namespace quillotone;

// The five appearance settings are read afresh on each call, so the result follows the current
// view and settings without a cache to invalidate.
int PianoRollEditor::getGridDivisions() const
{
    std::array<float, 5> appear {};
    for (int i = 0; i < 5; ++i)
        appear[(size_t) i] = gridAppearSetting (i);
    return quillotone::getGridDivisions (view, state.gridDivisionChoice, state.tripletGrid, state.dottedGrid,
                                         gridDetailSetting(), appear);
}

// Built anew from the editor's state for each query, so a changed toggle, scale or groove takes
// effect on the next snap. A new input of the grid rules has to be filled in here to reach the
// queries that pass this bundle on.
SnapInputs PianoRollEditor::snapInputs() const
{
    SnapInputs in;
    in.timeSnapOn = state.timeSnapOn;
    in.pitchSnapOn = state.pitchSnapOn;
    in.divisionChoice = state.gridDivisionChoice;
    in.dotted = state.dottedGrid;
    // The resolved division count goes in beside the raw choice above, so the rules have both.
    in.gridDivisions = getGridDivisions();
    in.numerator = view.numerator;
    in.denominator = view.denominator;
    in.edoDivisions = view.edoDivisions;
    in.scaleHighlight = state.scaleHighlight;
    in.snapToScale = state.snapToScale;
    in.root = state.scaleRoot;
    in.scaleIndex = state.scaleIndex;
    in.groove = state.grooveSettings;
    return in;
}

// The namespace has to be spelled out in these forwarders: inside a member function the
// unqualified name finds the member first, which hides the free function despite the using
// directive.
double PianoRollEditor::snapBeat (double beat, bool bypass) const { return quillotone::snapBeat (snapInputs(), beat, bypass); }
double PianoRollEditor::snapBeatToGrid (double beat) const { return quillotone::snapBeatToGrid (snapInputs(), beat); }
double PianoRollEditor::getGridStepBeats() const { return quillotone::getGridStepBeats (snapInputs()); }
double PianoRollEditor::snapPitchToDivision (double p) const { return quillotone::snapPitchToDivision (snapInputs(), p); }
double PianoRollEditor::snapPitchDelta (double p, double d) const { return quillotone::snapPitchDelta (snapInputs(), p, d); }

NotePitch PianoRollEditor::transposePitchBySteps (NotePitch p, int steps) const
{
    return quillotone::transposePitchBySteps (snapInputs(), p, steps);
}

double PianoRollEditor::snapPitchOffsetToScale (int note, double offset) const
{
    return quillotone::snapPitchOffsetToScale (snapInputs(), note, offset);
}

// The limit depends on the note's own number, so the note is looked up by id in the model's local
// list and the first match decides. An id that is not found gives the delta back unclamped.
double PianoRollEditor::clampPitchDeltaForNote (int noteId, double delta) const
{
    for (const auto& n : model.localNotes)
        if (n.id == noteId)
            return quillotone::clampPitchDeltaForNote (n.noteNumber, delta);
    return delta;
}

int PianoRollEditor::getEdoRootDegree() const { return quillotone::getEdoRootDegree (snapInputs()); }

// Without a processor a range of 48 stands in, and the second argument tells the rule whether the
// range came from a processor. pitchBendValueAt passes the same pair, so keep the two alike.
double PianoRollEditor::getBendUnitsPerSemitone() const
{
    return quillotone::getBendUnitsPerSemitone (processor != nullptr ? processor->getEffectivePitchBendRange() : 48,
                                                processor != nullptr);
}

int PianoRollEditor::pitchBendValueAt (const NoteData& note, double position) const
{
    return quillotone::pitchBendValueAt (note, position, processor != nullptr ? processor->getEffectivePitchBendRange() : 48,
                                         processor != nullptr);
}

bool PianoRollEditor::isPitchInScale (int note) const { return quillotone::isPitchInScale (note, state.scaleRoot, state.scaleIndex); }

// Unlike isPitchInScale, this also passes the highlight and snap toggles, so the result can depend
// on them as well as on the scale.
int PianoRollEditor::snapNoteToScale (int note) const
{
    return quillotone::snapNoteToScale (note, state.scaleHighlight, state.snapToScale, state.scaleRoot, state.scaleIndex);
}

bool PianoRollEditor::isTuningSnapActive() const
{
    // An equal-division grid is tuned only by a tuning with exactly its steps.
    const bool fits = state.hasActiveTuning && quillotone::tuningHasStepCount (state.activeTuning, view.edoDivisions);
    return quillotone::isTuningSnapActive (state.tuningSnapOn, view.edoDivisions, fits);
}

// Not const, because asking for the spelling may refresh the cache in the naming state. The
// returned reference is to that cache, so a later call can change what it shows.
const PitchSpelling& PianoRollEditor::getKeySpelling()
{
    auto& naming = state.naming;
    // The refresh stands first in the condition so that it also runs without a processor; the
    // processor is told only when the refresh reports true.
    if (refreshKeySpelling (naming, state.scaleHighlight, state.scaleIndex, state.scaleRoot) && processor != nullptr)
        processor->setNoteSpelling (naming.cached);
    return naming.cached;
}

// Looked up by scale index alone; the root is not applied here, and getRowLabel hands it on
// separately.
std::uint16_t PianoRollEditor::getScaleTableMask() const { return scaleMaskOf (state.scaleIndex); }

juce::String PianoRollEditor::getEdoNoteName (double pitch) const { return edoNoteName (pitch, view.edoDivisions); }

juce::String PianoRollEditor::getRowLabel (int note)
{
    // Stays empty when there is no processor or no custom row for this note.
    juce::String custom;
    if (processor != nullptr)
        if (const auto it = processor->getCustomNoteRows().find (note); it != processor->getCustomNoteRows().end())
            custom = it->second.name;
    // Fetched through the getter rather than from the cache, so a label never uses a spelling from
    // before a scale change; this can also send the new spelling to the processor.
    const auto& spelling = getKeySpelling();
    return rowLabelFor (spelling, note, custom, state.naming.showScaleDegrees, getScaleTableMask(), state.scaleRoot);
}

juce::String PianoRollEditor::formatPitchReadout (double pitch)
{
    const auto& spelling = getKeySpelling();
    return quillotone::formatPitchReadout (spelling, pitch, state.naming.frequencyReadout, state.naming.referenceHz);
}

// Made on the first request and reused afterwards, so an editor that never asks creates no client.
MtsClient& PianoRollEditor::getMtsClient()
{
    if (mtsClient == nullptr)
        mtsClient = makeLibraryMtsClient();
    return *mtsClient;
}
