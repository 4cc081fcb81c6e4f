#pragma once

#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/chords/ChordNaming.h"
#include "pianoroll/chords/ChordTables.h"
#include "pianoroll/chords/CustomChordEditor.h"
#include "pianoroll/tuning/StampConform.h"

#include <set>
#include <vector>

namespace quillotone
{
    // What the roll knows about chords: the Stamp tool's selection and the chord it built on a root
    // note, and the pitches held besides the
    // processor's MIDI input (the roll's own held pitches and the live voice or MIDI input notes
    // sounding now, which their sources keep up to date).
    struct RollChords
    {
        ChordSelection selection;
        ChordRootCache rootCache; // the chord on the root note, rebuilt when its key changes
        // The chord a click would build on the hovered note, rebuilt when its key changes (the
        // builds are counted for the tests).
        std::vector<NoteData> hoverChord;
        std::uint64_t hoverChordKey = 0;
        int hoverChordBuilds = 0;
        StampConformCache conform; // the stamp's notes as last fitted to the tuning
        std::set<int> heldPitches;
        std::vector<LiveInputNote> liveInputNotes;
        customchords::EditorState customEditor; // the custom chord editor over the roll
    };
} // namespace quillotone
