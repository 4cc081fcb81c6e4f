// The roll's chord stamps: the chord builder fed with the roll's selection, scale lock and MPE
// defaults, the cached chord on a root note, and the keys that say when the stamp changed.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/chords/ChordBuilding.h"

const std::vector<quillotone::ChordType>& PianoRollEditor::getChordFamilyChords (int family)
{
    if (family == 6) // the store the roll loaded
        chords.selection.custom = quillotone::chordTypesOf (assets.customChords);
    return quillotone::chordFamilyChords (chords.selection, family);
}

std::vector<int> PianoRollEditor::getCurrentChordIntervals() { return getCurrentStampChord().intervals; }

juce::String PianoRollEditor::getCurrentChordName() { return getCurrentStampChord().name; }

// The builders read the selection as it stands (its custom list is the copy getCurrentStampChord
// keeps), so every frame of the ghost, the audition and the keys sees the same chord.
quillotone::ChordBuildContext PianoRollEditor::chordBuildContext()
{
    const auto& a = mouse.audition;
    const double* v = a.mpeDefaultsMode == 0 ? a.mpeLastEdited : a.mpeManualDefaults;
    quillotone::ChordBuildContext c;
    c.selection = &chords.selection;
    c.snapToScale = [this] (int n) { return snapNoteToScale (n); };
    c.pressure = v[0];
    c.slide = v[1];
    c.pan = v[2];
    return c;
}

std::vector<NoteData> PianoRollEditor::buildChordStampNotes (int root, double startBeat, double lengthBeats)
{
    return quillotone::buildChordStampNotes (chordBuildContext(), root, startBeat, lengthBeats);
}

std::vector<NoteData> PianoRollEditor::buildChordOnRootNote (const NoteData& root)
{
    return quillotone::buildChordOnRootNote (chordBuildContext(), root);
}

std::vector<NoteData> PianoRollEditor::arpeggiateChordNotes (const std::vector<NoteData>& notes, int curveMode) const
{
    return quillotone::arpeggiateChordNotes (chords.selection, notes, curveMode);
}

bool PianoRollEditor::isChordStampArpeggio()
{
    return quillotone::isChordStampArpeggio (chords.selection);
}

const std::vector<NoteData>& PianoRollEditor::getCachedStampNotes (const NoteData& root)
{
    return quillotone::cachedChordOnRoot (chords.rootCache, chordBuildContext(), root, model.seenSequenceVersion);
}

std::uint64_t PianoRollEditor::getStampChordKey()
{
    return quillotone::stampChordKey (chords.selection);
}

std::uint64_t PianoRollEditor::getStampHoverKey()
{
    const auto at = plumbing.pointer ? plumbing.pointer() : getMouseXYRelative().toFloat();
    return quillotone::stampHoverKey (chords.selection, view.yToNoteNumber (at.y));
}
