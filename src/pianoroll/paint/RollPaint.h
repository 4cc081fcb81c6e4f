#pragma once

#include "pianoroll/core/RollContext.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PaintProbe.h"
#include "pianoroll/paint/ReferenceImage.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
namespace toolhint { struct State; }
struct RollMouse;
struct UnisonPreviewState;


// What the roll's paint needs beyond the context: its probe, caches and the transport as read now.
struct PaintSupport
{
    PaintProbe& probe;
    GridCache& gridCache;
    NotesCache& notesCache;
    ChopSliceCache& chopCache;
    PaintTimings& timings;
    const ReferenceImage& referenceImage;
    bool playing = false;
    double playheadBeat = 0.0;
    bool isPlugin = false;
    bool hasProcessor = false;
    int soloCount = 0;
    const std::set<std::pair<int, int>>* selectedPoints = nullptr;
    const MidiRecorder::PreviewSet* liveVoices = nullptr;
    NotePassSupport* notePass = nullptr;
    TimelinePaint* timeline = nullptr;
    toolhint::State* toolHint = nullptr; // the mouse's hint bubble
    const NotePops* notePops = nullptr;
    RollMouse* mouse = nullptr; // the gestures the overlays show
    const RollCursors* cursors = nullptr; // the roll's cursors and tool pictures
    const RollToast* toast = nullptr;     // the roll's notice
    const std::vector<NoteData>* extractPreview = nullptr; // notes an extraction would insert
    const ScanPanelPainter* scanPanel = nullptr;           // the scan panel (null: none)
    const VoiceTrace* voiceTrace = nullptr;                // the live voice trace
    ScanPaintCache* scanPaintCache = nullptr;              // the spectrogram pass's state
    double scanRangeMinHz = 0.0, scanRangeMaxHz = 0.0;     // the scan display range
    bool hostBypassed = false, keyboardMidiOn = false;
    float liveVoicePitch = 0.0f, previousVoicePitch = 0.0f;
    const juce::Rectangle<float>* scanPanelBounds = nullptr; // where the scan panel was painted
    UnisonPreviewState* unison = nullptr;                    // Detuned Unison's state (null: none)
};

// The roll's whole paint: frame preparation, the background, then the passes in order. Records
// the frame's hit zones afresh.
void paintRoll (juce::Graphics&, RollContext&, const PaintSupport&);

// The active theme's colours for the painters.
RollFrameColours currentRollColours();
// The note painter's colours and switches from the theme, the settings and the roll's state.
NotePaintStyle currentNotePaintStyle (const RollState&, float uiScale);

} // namespace quillotone
