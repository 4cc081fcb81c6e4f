#pragma once

#include "pianoroll/core/RollModel.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/PaintProbe.h"
#include "pianoroll/paint/ReferenceImage.h"

#include <juce_graphics/juce_graphics.h>

#include "processor/midi/MidiRecorder.h"

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class ScanLayerList;
class QuillotoneAudioProcessor;
class NoteSequence;

namespace quillotone
{
namespace toolhint { struct State; }
struct RollMouse;
struct RollToast;
struct UnisonPreviewState;
struct RollHooks;


struct GridCache;
struct NotesCache;
struct NotePaintStyle;
struct ChopSliceCache;
struct NotePassSupport;
struct TimelinePaint;
struct NotePops;
class RollCursors;
struct VoiceTrace;
struct ScanPaintCache;

class HitZones;
using ScanPanelPainter = std::function<void (juce::Graphics&, HitZones&)>;

// Colours of the active theme a frame paints with (ARGB).
struct RollFrameColours
{
    std::uint32_t background = 0xFF01030A;
    std::uint32_t gridLine = 0xFF2A3342;
    std::uint32_t accent = 0xFF22C55E;
    std::uint32_t playhead = 0xFFF8FAFC;
    std::uint32_t noteDefault = 0xFF22C55E;
    std::uint32_t rulerBg = 0xFF0B1220;
    std::uint32_t rulerText = 0xFFCBD5E1;
    bool lightTheme = false;
    float gridOpacity = 0.25f;
};

// Everything one paint reads, gathered once by the roll before the passes run. Passes take it
// const; the caches and panel rectangles they keep are reached through the pointers.
struct RollFrame
{
    const RollView& view;
    const RollModel& model;
    const RollState& state;
    RollPanels* panels = nullptr;
    GridCache* gridCache = nullptr;
    NotesCache* notesCache = nullptr;
    const NotePaintStyle* noteStyle = nullptr;
    ChopSliceCache* chopCache = nullptr;
    NotePassSupport* notePass = nullptr; // the notes pass's caches, overlays and timing
    TimelinePaint* timeline = nullptr;   // the ruler's ticks, range controls, transport reads
    const std::set<std::pair<int, int>>* selectedPoints = nullptr; // (note id, point index), the mouse's
    int soloCount = 0; // the processor's; above 0 while notes are soloed
    // The notes being recorded, as the recorder last handed them over (null without a processor).
    const MidiRecorder::PreviewSet* liveVoices = nullptr;
    PaintTimings* timings = nullptr;
    PaintProbe* probe = nullptr; // for passes that mark steps inside themselves (null: none)
    const ReferenceImage* referenceImage = nullptr;
    const NotePops* notePops = nullptr; // removed notes popping, drawn right after the notes
    bool* wantsAnotherFrame = nullptr; // a fade still running asks for one more paint
    std::uint32_t nowMs = 0;         // millisecond counter at this frame
    double hiResMs = 0.0;            // high-resolution millisecond counter at this frame
    double paintStartMs = 0.0;       // the real clock when this paint began (0: unknown), for time budgets
    bool repaintOfLayer = false;     // the notes layer painted again through a tile: its per-paint caches are current
    // With repaintOfLayer: each note's paint box (notePaintBounds), by index in the local notes,
    // measured once for all the tiles of one repaint (empty: not measured yet).
    std::vector<juce::Rectangle<int>>* noteBoxes = nullptr;
    toolhint::State* toolHint = nullptr; // the pointer's hint bubble
    RollMouse* mouse = nullptr;    // the pointer's gestures and point selection (overlays)
    const ScanLayerList* scanLayers = nullptr; // the processor's audio-scan layers (null without one)
    const std::vector<NoteData>* extractPreview = nullptr; // the extraction's preview notes (null: none)
    const ScanPanelPainter* scanPanel = nullptr; // paints the scan panel and records its zones (null: none)
    const juce::Rectangle<float>* scanPanelBounds = nullptr; // the scan panel as last painted (empty: not shown)
    const VoiceTrace* voiceTrace = nullptr;      // the live voice trace (null: none)
    int pitchBandHighlight = 0;                  // the pitch band edge drawn stronger: 1 MIN, 2 MAX
    double scanRangeMinHz = 0.0, scanRangeMaxHz = 0.0; // the scan display range, used when 0 < min < max
    ScanPaintCache* scanPaintCache = nullptr;    // what the spectrogram pass keeps between paints (null: none)
    QuillotoneAudioProcessor* processor = nullptr; // for the panels that show its state (may be null)
    NoteSequence* sequence = nullptr;              // the roll's pattern, for the panels that list its states
    const RollCursors* cursors = nullptr; // the tool buttons' pictures
    const RollToast* toast = nullptr;     // the two-line notice in the roll's middle
    const RollHooks* hooks = nullptr;     // the editor's callbacks that panels show (may be null)
    UnisonPreviewState* unison = nullptr; // Detuned Unison, whose overlay lays out its hit rectangles
    RollFrameColours colours {};

    double playheadBeat = 0.0;
    bool playing = false;
    bool isPlugin = false;
    bool hasProcessor = false;
    bool hostBypassed = false;   // the host has bypassed the plug-in
    bool keyboardMidiOn = false; // the computer keyboard plays notes
    float liveVoicePitch = 0.0f, previousVoicePitch = 0.0f; // the singing voice's MIDI pitch (0: none)
    bool scanOverlayOnTop = false;
    bool useSoftwareRenderer = false;
    bool optionalRowVisible = true;
    float uiScale = 1.0f;
    float physicalScale = 1.0f;
};

} // namespace quillotone
