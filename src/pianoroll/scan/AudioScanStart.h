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

    // What the Scan Audio dialog hands to the add-layer operation.
    struct ScanLayerRequest
    {
        juce::String path, name;
        double projectBpm = 120.0, beatOffset = 0.0;
        int origin = 0; // 0 an audio file, 1 audio the program rendered
        bool replaceActive = false, ownsFile = false;
        double audioBpm = 0.0; // not above 0: the file has no tempo of its own
        int channel = 0, detail = 1;
        double sectionStart = -1.0, sectionEnd = -1.0; // -1, -1: the whole file
    };

    // A new layer (or the active one replaced) from the request, made active; its analyser starts
    // decoding at once on its own thread. Refused without a change when the path is no file or 8
    // layers exist and nothing is replaced.
    StartResult addSpectralLayer (ScanLayerList&, const ScanLayerRequest&);

    // Appends the file as a new layer of the list and makes it the active one; the analyser
    // starts decoding at once on its own thread.
    StartResult addFileAsScanLayer (ScanLayerList&, const juce::File&, double projectBpm);

    // The roll's own scan start: a new layer in its processor's list, with a status line that
    // says what happened.
    StartResult startScanFromRoll (PianoRollEditor&, const juce::File&);
} // namespace quillotone::scan
