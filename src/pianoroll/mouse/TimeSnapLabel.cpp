/*
 * Builds the Time Snap text from the grid settings; the editor's methods pass their state to the
 * free functions.
 */
#include "pianoroll/mouse/TimeSnapLabel.h"

#include "pianoroll/PianoRollEditor.h"

namespace quillotone::snaplabel
{
    juce::String formatGridDivision (int d, bool triplet)
    {
        if (d <= 0)
            return "Bar";
        if (triplet)
            return d == 1 ? juce::String ("1/4") : "1/" + juce::String (d / 3 * 8) + "T";
        // Four divisions to a beat are sixteenths, so a beat counts as a quarter note.
        return "1/" + juce::String (d * 4);
    }

    juce::String getTimeSnapLabel (int k, bool dotted, bool triplet, int divisionsPerBeat)
    {
        // Dotted wins over triplet. The upper limit keeps the result within an int: k = 29 gives
        // 2^30, while 30 would overflow.
        if (dotted && k >= 1 && k < 30)
            return "1/" + juce::String (4 * (1 << (k - 1))) + "D";
        const auto text = formatGridDivision (divisionsPerBeat, triplet);
        return k < 0 ? "Auto " + text : text;
    }
} // namespace quillotone::snaplabel

juce::String PianoRollEditor::formatGridDivision (int divisionsPerBeat) const
{
    return quillotone::snaplabel::formatGridDivision (divisionsPerBeat, state.tripletGrid);
}

juce::String PianoRollEditor::getTimeSnapLabel() const
{
    return quillotone::snaplabel::getTimeSnapLabel (state.gridDivisionChoice, state.dottedGrid, state.tripletGrid, getGridDivisions());
}
