#pragma once

#include <juce_core/juce_core.h>

class PianoRollEditor;
class ScanLayerList;

// Starting a scan of an audio file from the roll (a drop, the Scan Audio chooser): the file
// becomes a new scan layer whose spectrogram is decoded and analysed in the background, mapped
// at the sketch's tempo. Message thread.
namespace quillotone::scan
{
    // A tempo written in a file name ("Song_128bpm", "loop 95 BPM", "Track 120"), or 0.
    double guessBpmFromFileName (const juce::String& name);

    enum class StartResult
    {
        started,
        noLayerList,
        notAFile,
        layersFull,
    };

    // Appends the file as a new layer of the list and makes it the active one; the analyser
    // starts decoding at once on its own thread.
    StartResult addFileAsScanLayer (ScanLayerList&, const juce::File&, double projectBpm);

    // The roll's own scan start: a new layer in its processor's list, with a status line that
    // says what happened.
    StartResult startScanFromRoll (PianoRollEditor&, const juce::File&);
} // namespace quillotone::scan
