#pragma once

#include "pianoroll/menus/RollMenus.h"

#include <functional>
#include <utility>
#include <vector>

// "Save as Chop Rhythm...": the selected notes' timing saved as a MIDI file in the rhythm library
// (the application-data folder, then "Rhythms"), which the Chop dialog lists. The file is written
// beside its target and moved over it only when complete, so a failed write leaves the old rhythm;
// the folder is made when missing. Message thread.
namespace quillotone::rhythm
{
    struct ChopRhythm
    {
        std::vector<std::pair<double, double>> spans; // (start, end) in beats from the first start
        double loopLength = 0.0;                     // beats, raised to a whole bar
    };

    // The selected notes' spans (notes of positive length) from the beat the earliest one starts in;
    // the loop ends at the bar after the last end (at least one bar).
    ChopRhythm collect (const MenuTarget&);
    // The spans as the file holds them: sorted, starts within 0.0001 beat merged (the later end
    // kept), each ended no later than the next start, and none under 0.001 beat.
    std::vector<std::pair<double, double>> rhythmEvents (std::vector<std::pair<double, double>> spans);

    juce::File rhythmsFolder();

    // Writes the rhythm as a one-track MIDI file (960 ticks a beat, one note per span, the track
    // ending at the loop length) through a temporary sibling file. False when anything failed.
    bool writeRhythmFile (const juce::File& target, const ChopRhythm&);

    using Writer = std::function<bool (const juce::File&, const ChopRhythm&)>;

    // The name prompt's answer: cleaned into a file name (an empty result saves nothing), the
    // replace question when the rhythm exists, then the write; a failed write shows the warning.
    void handleRhythmName (MenuTarget&, const ChopRhythm&, const juce::String& text, const juce::File& folder, Writer writer);

    // Opens the "Save as Chop Rhythm" prompt for the selection.
    void openSaveChopRhythmPrompt (MenuTarget&);
} // namespace quillotone::rhythm
