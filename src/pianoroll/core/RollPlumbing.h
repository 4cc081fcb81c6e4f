#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/core/LiveAudition.h"
#include "pianoroll/core/RollHelpers.h"
#include "pianoroll/core/StampPreview.h"
#include "pianoroll/stamps/PatternLibrary.h"
#include "pianoroll/stamps/StampAudition.h"
#include "pianoroll/stamps/StampTool.h"
#include "ui/DelayedCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class PianoRollEditor;

namespace quillotone
{
    // Why an edit that switches the sequence's state must wait: the first that applies, or empty.
    struct EditBlockInputs
    {
        bool freeTransformActive = false;
        bool lfoGeneratorOpen = false;
        bool editingLinkedStates = false; // the processor shows a linked instance's states
        bool performRecording = false;
        bool processorRecording = false;
        bool adjustTimingOpen = false; // the Adjust Timing panel previews on the notes
    };
    juce::String editBlockedText (const EditBlockInputs&);

    // Flat two-point pressure, slide and pan curves (no handles), in that order.
    void applyFlatExpression (NoteSequence&, int noteId, double pressure, double slide, double pan);

    // The colour stops of a design on a note: three or more as its gradient, two as colours A and B
    // (first and last), one as both; none leaves it.
    void applyColourStopsToNote (NoteSequence&, int noteId, const std::vector<ColourStop>& stops);

    // The automation lane of host parameter i (controller number -1000 - i): the existing one, or a
    // new one named name, else mappedName (i), else "Param " + (i + 1). Returns its id.
    int ensureParameterLane (NoteSequence&, int parameterIndex, const juce::String& name,
                             const std::function<juce::String (int)>& mappedName);

    // The earliest start and latest end over the ids that name notes; false when none does.
    bool selectionBeatRange (NoteSequence&, const std::set<int>& ids, double& start, double& end);

    // The selection of pitch points and curve segments as the painters and menus ask about it.
    struct PointSelectionView
    {
        const std::set<std::pair<int, int>>& points;   // (note id, point index)
        const std::set<std::pair<int, int>>& segments; // (note id, segment index)
        std::pair<int, int> pressedSegment { -1, -1 };
        bool boxSelection = false; // the points came from a box or a select-all
        int tool = 0;

        bool isPitchPointHighlighted (int noteId, int point) const;
        bool hasGroupSelection() const;
        bool isPointInGroupSelection (int noteId, int point) const;
        // Runs of consecutive selected segments as (first point, last point), ascending.
        std::vector<std::pair<int, int>> selectedPointRuns (int noteId) const;
    };

    // max (0, snapped beat).
    inline double snapBeatNonNegative (double snappedBeat) noexcept { return snappedBeat > 0.0 ? snappedBeat : 0.0; }

    // What the roll keeps for its dialogs, guards, live audition and Perform capture.
    struct RollPlumbing
    {
        DialogSlots dialogs;
        bool freeTransformActive = false; // until Free Transform brings its own state
        std::function<bool()> editingLinkedStates; // unset: never

        // Live chord audition and Perform capture.
        live::ChordAuditionState chord;
        live::PerformState perform;
        double stampLengthBeats = 4.0; // a click's placement length; a drag sets it
        StampToolState stampTool;
        PatternLibraryState patterns; // the Patterns tab and the Save as Pattern form
        float lastMouseX = -1.0f;
        // The stamp notes the selected-root mode plays on a root note; unset, the chord built on
        // the root note (the roll's cached list).
        std::function<std::vector<live::StampTone> (const NoteData& root)> stampTonesOn;
        // Whether the audition key is down now (the space key by default).
        std::function<bool (int keyCode)> keyIsDown = [] (int code)
        { return juce::KeyPress::isKeyCurrentlyDown (code == 32 ? juce::KeyPress::spaceKey : code); };
        // Where the pointer is over the roll (roll pixels); unset, the framework's position.
        std::function<juce::Point<float>()> pointer;
        // Unset, the processor's own pitch-bend mode (0 without a processor).
        std::optional<int> pitchBendModeOverride;
        // The click audition and hold to hear, and the chord choice they last heard.
        stampaudition::State stampAudition;
        std::uint64_t lastHeardChordKey = 0;
        // Runs a call after a delay on the message thread; unset, the roll's own calls, so one
        // still waiting goes with the roll.
        std::function<void (int delayMs, std::function<void()>)> scheduleAfter;
        DelayedCalls ownCalls;

        // The stamp preview's ghost and the gate's memory; the roll lives in its own desktop window
        // when stampPreview.desktopWindow is set, and the test below says whether that window is
        // decorated (unset: the roll's top-level peer's styles).
        live::StampGhost stampGhost;
        live::StampPreviewMemory stampPreview;
        std::function<bool()> desktopWindowHasStyles;
        live::GateStep lastGateStep = live::GateStep::noPreviewMode;

        // Asynchronous results and small services of the roll (core/RollHelpers.cpp).
        double scanRangeMinHz = 0.0, scanRangeMaxHz = 0.0; // both 0: no range
        TargetMarker targetMarker;
        PatternAudition patternAudition;
        DeleteFxTimer deleteFxTimer;
    };

    // Puts the audition and capture into the roll's loop and the drawing defaults into note creation.
    void installRollPlumbing (PianoRollEditor&);
} // namespace quillotone
