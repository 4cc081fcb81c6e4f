#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class PianoRollEditor;
class ScanLayerList;
class SpectralAnalyzer;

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
    // beforeLoad, when set, sees the new layer's analyser before its load starts.
    StartResult addSpectralLayer (ScanLayerList&, const ScanLayerRequest&,
                                  const std::function<void (SpectralAnalyzer&)>& beforeLoad = {});

    // Appends the file as a new layer of the list and makes it the active one; the analyser
    // starts decoding at once on its own thread.
    StartResult addFileAsScanLayer (ScanLayerList&, const juce::File&, double projectBpm);

    // The roll's one way to add a layer (drops, the Scan Audio dialog, a voice print): nothing
    // for an empty path or a folder; with eight layers and nothing replaced, the toast says so and
    // a file the layer would have owned is deleted; the first layer of the list switches the scan
    // panel to its layer tab. The new layer shows the first colour scheme, its analyser's pictures
    // repaint the roll, and the roll's timer runs to follow the load.
    StartResult addLayerToRoll (PianoRollEditor&, const ScanLayerRequest&);

    // Each analyser of the list tells the roll when a new picture is ready, through a posted
    // repaint that does nothing once the roll is gone; detaching leaves them telling no one.
    void attachScanListeners (PianoRollEditor&, ScanLayerList&);
    void detachScanListeners (ScanLayerList&);

    // The roll's own scan start: a new layer in its processor's list, with a status line that
    // says what happened.
    StartResult startScanFromRoll (PianoRollEditor&, const juce::File&);
} // namespace quillotone::scan
