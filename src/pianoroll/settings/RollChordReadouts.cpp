// The status bar's chord readouts and the Stamp tool's current chord.

#include "pianoroll/PianoRollEditor.h"

#include "processor/QuillotoneAudioProcessor.h"

const quillotone::ChordType& PianoRollEditor::getCurrentStampChord()
{
    // The custom family reads the store the roll loaded; the copy follows it when that family shows.
    if (chords.selection.family == 6)
        chords.selection.custom = quillotone::chordTypesOf (assets.customChords);
    return quillotone::currentStampChord (chords.selection);
}

std::set<int> PianoRollEditor::getRollHeldPitches() const
{
    auto held = chords.heldPitches;
    const auto& audition = mouse.audition;
    for (const int p : { audition.auditionNote, audition.keyPreviewNote })
        if (p >= 0)
            held.insert (p);
    for (const auto& [code, note] : keys.keyboard.held)
        held.insert (note);
    return held;
}

juce::String PianoRollEditor::getHeldChordText()
{
    if (processor == nullptr || processor->getPlaybackMode() == 1)
        return {};
    const auto [low, high] = processor->getHeldInputMasks();
    const auto rollHeld = getRollHeldPitches();
    if ((low | high) == 0 && rollHeld.empty() && chords.liveInputNotes.empty())
        return {};
    const auto pitches = quillotone::collectHeldChordPitches (low, high, rollHeld, chords.liveInputNotes,
                                                              processor->getEffectivePitchBendRange());
    return quillotone::nameChordFromPitches (pitches, getKeySpelling());
}

juce::String PianoRollEditor::getPlayheadChordText()
{
    if (!isPlaying())
        return {};
    return quillotone::nameChordAtBeat (getLocalNotes(), getPlayheadBeat(), getKeySpelling());
}
