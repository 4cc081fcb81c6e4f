/*
 * Checks how pitches are written as text, first through the free naming functions with hand-filled
 * spelling tables, then through a roll that builds its table from its scale settings. Note numbers
 * map to octaves by whole twelves, so 60 is C5 unless an octave offset moves it. In the last test
 * the roll works out the spelling of its key, keeps it until the key changes, and gives the same
 * table to the processor, whose custom row names in turn replace the roll's.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/core/EdoNames.h"
#include "pianoroll/core/PitchNames.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }
} // namespace

TEST (PitchNames, NamesInAKey)
{
    PitchSpelling none; // spells nothing: sharps
    EXPECT_EQ (formatNoteNameInKey (none, 61, 0), "C#5");
    EXPECT_EQ (formatNoteNameInKey (none, 58, 0), "A#4");
    EXPECT_EQ (formatNoteNameInKey (none, 0, 0), "C0");
    EXPECT_EQ (formatNoteNameInKey (none, 60, -1), "C4");
    PitchSpelling flat;
    flat.preferFlat = true;
    EXPECT_EQ (formatNoteNameInKey (flat, 61, 0), "Db5");
    EXPECT_EQ (formatNoteNameFromSpelling (flat, 70), "Bb");
    PitchSpelling bSharp;
    // The letters count from C as 0 to B as 6 and are indexed by pitch class. Note 60 spelled as B
    // sharp takes the octave of the B it is raised from, 59, and so reads B#4.
    bSharp.letters[0] = 6;
    bSharp.accidentals[0] = 1;
    EXPECT_EQ (formatNoteNameInKey (bSharp, 60, 0), "B#4");
    PitchSpelling cFlat;
    cFlat.letters[11] = 0;
    cFlat.accidentals[11] = -1;
    EXPECT_EQ (formatNoteNameInKey (cFlat, 71, 0), "Cb6");
    PitchSpelling doubles;
    doubles.letters[2] = 0;
    doubles.accidentals[2] = 2;
    EXPECT_EQ (formatNoteNameFromSpelling (doubles, 62), "Cx");
}

TEST (PitchNames, EdoNamesReadoutsAndHint)
{
    EXPECT_EQ (edoNoteName (61.0, 12), "C#5");
    EXPECT_EQ (edoNoteName (63.0, 12), "D#5");
    EXPECT_EQ (edoNoteName (60.5, 24), "^C5");
    EXPECT_EQ (edoNoteName (60.0, 0), "");
    PitchSpelling none;
    struct Case { double pitch; bool hz; const char* text; };
    // 60.004 is 0.4 cents up, which rounds to 0, so no cents are written.
    for (const auto& c : { Case { 60.2, false, "C5 +20c" }, Case { 59.9, false, "C5 -10c" }, Case { 60.004, false, "C5" },
                           Case { 69.0, true, "440 Hz" }, Case { 40.0, true, "82.4 Hz" } })
        EXPECT_EQ (formatPitchReadout (none, c.pitch, c.hz, 440.0), c.text) << c.pitch;
    EXPECT_EQ (edoGridHint (19), "19-EDO grid: load a 19-note scale to tune its rows");
}

TEST (PitchNames, RowLabelsWithScaleDegrees)
{
    PitchSpelling none;
    const auto major = scaleMaskOf (0);
    // Bit n stands for the semitone n above the root: 0, 2, 4, 5, 7, 9 and 11 are set.
    EXPECT_EQ (major, 0x0AB5);
    struct Case { int note; const char* label; };
    for (const auto& c : { Case { 60, "C5\xc2\xb7" "1" }, Case { 61, "C#5\xc2\xb7" "2\xe2\x99\xad" },
                           Case { 66, "F#5\xc2\xb7" "5\xe2\x99\xad" }, Case { 71, "B5\xc2\xb7" "7" } })
        EXPECT_EQ (rowLabelFor (none, c.note, {}, true, major, 0), utf8 (c.label)) << c.note;
    EXPECT_EQ (rowLabelFor (none, 61, {}, false, major, 0), "C#5");
    EXPECT_EQ (rowLabelFor (none, 61, "Snare", true, major, 0), "Snare");
    // Between degrees the one above (flat) is asked first; far from every degree the semitone
    // count plus one stands in.
    EXPECT_EQ (rowLabelFor (none, 70, {}, true, (std::uint16_t) 0x0801, 0), utf8 ("A#5\xc2\xb7" "2\xe2\x99\xad"));
    // Only the root is in this mask, so neither neighbour of semitone 6 is a degree and the label
    // is 6 + 1 = 7.
    EXPECT_EQ (rowLabelFor (none, 66, {}, true, (std::uint16_t) 0x0001, 0), utf8 ("F#5\xc2\xb7" "7"));
}

TEST (PitchNames, TheRollSpellsInItsKeyAndHandsTheTableToTheProcessor)
{
    // Declared before the rig, which is given a pointer to it, so that it is destroyed after the
    // rig.
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& state = rig->getState();
    EXPECT_EQ (rig->getRowLabel (61), "C#5");
    state.scaleHighlight = true;
    state.scaleRoot = 5; // F major spells B flat
    state.naming.flatKeyName = true;
    EXPECT_EQ (rig->getRowLabel (70), "Bb5");
    EXPECT_EQ (processor.getNoteSpelling(), state.naming.cached);
    EXPECT_EQ (rig->formatPitchReadout (70.25), "Bb5 +25c");
    const int key = state.naming.cacheKey;
    EXPECT_FALSE (refreshKeySpelling (state.naming, true, state.scaleIndex, 5)); // same key: kept
    EXPECT_EQ (state.naming.cacheKey, key);
    processor.getCustomNoteRows()[62] = { "Kick", 0, 0xFF22C55Eu };
    EXPECT_EQ (rig->getRowLabel (62), "Kick");
    state.naming.showScaleDegrees = true;
    EXPECT_EQ (rig->getRowLabel (65), utf8 ("F5\xc2\xb7" "1"));
    rig->getView().edoDivisions = 24;
    EXPECT_EQ (rig->getEdoNoteName (60.5), "^C5");
}
