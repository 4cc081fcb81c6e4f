#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/DuplicateNotes.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/paint/JoinMarks.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace quillotone
{

// The topmost y of each pitch LFO's ribbon, (note id, LFO index) -> y, written by the note painter
// whenever it draws that LFO; controls drawn above an LFO read it. Cleared once it grows past 4096.
struct LfoTopEdgeCache
{
    static constexpr size_t maxEntries = 4096;
    std::map<std::pair<int, int>, float> tops;

    void store (int noteId, int lfoIndex, float top)
    {
        tops[{ noteId, lfoIndex }] = top;
        if (tops.size() > maxEntries)
            tops.clear();
    }
    const float* find (int noteId, int lfoIndex) const
    {
        const auto it = tops.find ({ noteId, lfoIndex });
        return it == tops.end() ? nullptr : &it->second;
    }
};

// What the dialogs and panels over the roll ask the notes pass to show. The dialogs that fill these
// lists come later; until then the lists stay empty and the pass draws nothing for them.
struct NoteOverlays
{
    // The equation tool's preview: outlines of the notes it would write.
    bool equationPreviewOn = false;
    std::vector<NoteData> equationPreviewNotes;

    // Notes as they were when the Quantize dialog or the Adjust Timing panel opened (ghosts of
    // where a moved note came from).
    bool quantizeOpen = false;
    std::vector<NoteData> quantizeKept;
    bool adjustTimingOpen = false;
    int adjustTimingMode = 0;
    std::vector<NoteData> adjustTimingKept;

    // The open LFO Generator dialog: the note and pitch LFO it edits, and LFOs it previews per note.
    bool lfoDialogOpen = false;
    int lfoDialogNoteId = -1, lfoDialogLfoIndex = -1;
    std::map<int, std::vector<PitchLfo>> lfoPreviewByNote;
    // While the dialog is open on a range of one note's pitch points: that range, the points as
    // they were when it opened, the LFO's span (note times) and the saved point being dragged.
    struct PointRange
    {
        bool present = false;
        int noteId = -1, first = -1, last = -1;
        std::vector<PitchPoint> savedPoints;
        double spanStart = 0.0, spanEnd = 0.0;
        bool dragging = false;
        int draggedIndex = -1;
    } lfoPointRange;

    // Bumped by whoever changes the above, so the kept notes image is redrawn.
    std::uint64_t revision = 0;
};

// The notes pass's own state kept by the roll from one paint to the next.
struct NotePassSupport
{
    LfoTopEdgeCache lfoTopEdges;
    NoteOverlays overlays;
    JoinableNotes joinable; // refreshed by every run of the pass
    // Stacked notes, scanned again only when the model version or the selection moved on.
    DuplicateNotes duplicates;
    // The processor's switches the pass reads (filled by the roll before painting).
    bool performanceStats = false;
    int midiOutputMode = 0; // 1: one channel with a shared pitch bend
    // Whether the active audio-scan layer's analyser holds a source (set by the scan layers' owner).
    bool scanSourceLoaded = false;
    // The decaying peak duration of the pass, milliseconds (kept while statistics are on).
    float notePassTimeMs = 0.0f;
    // The note of the selected pitch LFO was drawn while playback ran; cleared by any note drawn
    // while stopped (the LFO overlay leaves that note's controls alone while it plays).
    bool selectedLfoDrawnWhilePlaying = false;
    // The LFO overlay's published rectangles and its state between paints.
    LfoOverlayState lfo;
    // The expression panel's state between paints and the rectangles it recorded.
    ExpressionPanelState expression;
};

} // namespace quillotone
