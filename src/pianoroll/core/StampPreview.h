#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <functional>
#include <vector>

// The Stamp tool's preview ghost and the gate the roll's loop runs before its chord audition: the
// ghost follows the processor's preview playback, the hover, or the held audition key, and is
// cleared as soon as none of them holds any more. Message thread.
namespace quillotone::live
{
    // One note of the ghost: its own id (the highlights name it), row and span in beats.
    struct StampGhostNote
    {
        int id = 0;
        int note = 60;
        double start = 0.0, length = 1.0;
        std::vector<PitchPoint> pitchPoints {}; // the tone on the tuning in force (empty: on its row)
    };

    struct StampGhost
    {
        std::vector<StampGhostNote> notes;
        int row = -1; // the row the ghost was built on (-1 none)
    };

    // The ids of the ghost notes whose span [start, start + length) holds the beat, in ghost order.
    std::vector<int> ghostNotesAt (const StampGhost&, double beat);

    // The key of a preview: the stamp state's hash times the FNV prime, plus the row under the
    // mouse plus one.
    std::uint64_t stampPreviewKey (std::uint64_t stampStateHash, int row) noexcept;
    // FNV-1a over the chord choice, the inversion, the length (1/4096 beat) and the arpeggio flag.
    std::uint64_t stampStateHash (int family, int index, int inversion, double lengthBeats, bool arpeggiate) noexcept;

    // What the gate reads this tick.
    struct StampPreviewInputs
    {
        bool followsPlayback = false, hoverPreview = false;
        bool processorPlaysPreview = false; // mode on, kind 1 or 2, internal playback running
        bool stampTool = false;
        bool auditionKeyArmed = false, auditionKeyDown = false;
        bool hasRootNote = false;
        // The key of the stamp state and the row under the mouse now. Asked only where the gate
        // compares it: it reads the pointer, a round trip to the display server.
        std::function<std::uint64_t()> previewKey;
        double hiResNow = 0.0;        // ms
        double previewPlayheadBeat = 0.0;
        std::function<bool()> desktopWindowHasStyles; // a desktop window showing the roll is decorated
    };

    // What the gate keeps between ticks (the roll's members).
    struct StampPreviewMemory
    {
        std::uint64_t stampPreviewKey = 0;
        double stampPreviewAt = 0.0; // ms of the last preview request
        bool desktopWindow = false;  // the roll lives in its own desktop window
        std::vector<int> highlightNotes;
    };

    struct StampPreviewActions
    {
        std::function<void()> clearGhost;
        std::function<void (bool force)> refreshPreview;
        std::function<void()> repaintKeyStrip;
    };

    // How far the gate got (tests read it; the audition runs after it either way).
    enum class GateStep
    {
        noPreviewMode,      // neither mode is on
        notPlayingPreview,  // follows playback but the processor plays no preview: ghost cleared
        otherTool,          // ghost cleared
        auditionKeyUp,      // ghost cleared
        previewRefreshed,   // the armed key's preview moved with the mouse
        previewExpired,     // no request for 600 ms and no decorated window: ghost cleared
        passed
    };

    GateStep runStampPreviewGate (const StampPreviewInputs&, StampPreviewMemory&, const StampGhost&,
                                  const StampPreviewActions&);
} // namespace quillotone::live
