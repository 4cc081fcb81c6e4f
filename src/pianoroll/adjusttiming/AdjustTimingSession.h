#pragma once

#include "pianoroll/adjusttiming/AdjField.h"
#include "transforms/AdjustTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class PianoRollEditor;

namespace quillotone
{
// One Adjust Timing edit of the roll, and the panel's rectangles as its last paint laid them out.
// The open flag is the roll's RollPanels::adjustTimingOpen; the params and the panel's offset live
// on between openings. Owned by the roll; message thread.
struct AdjustTimingSession
{
    std::uint32_t target = adjusttiming::notes;
    std::uint32_t lane = 1;
    std::set<int> noteIds;
    std::set<std::pair<int, int>> points;
    std::vector<NoteData> originals; // the targeted notes when the panel opened, in the roll's order
    AdjustTimingParams params;
    juce::String error, info;
    std::unique_ptr<AdjField> field;
    // The roll's tempo, signature, start bar and grid step, read afresh for every computation.
    std::function<AdjustTimingClock()> readClock;

    // ---- Recorded by every paint (zero: not shown, cannot be hit) ----
    juce::Rectangle<float> panelRect, closeRect, applyRect, cancelRect, minusRect, plusRect, fieldRect, dragRect;
    std::array<juce::Rectangle<float>, 2> modeRects;
    std::array<juce::Rectangle<float>, 6> unitRects;
    std::array<juce::Rectangle<float>, 3> whatMovesRects;
    std::array<juce::Rectangle<float>, 2> formatRects;
    juce::Point<float> dragOffset, dragStartMouse, dragStartOffset;
    bool dragging = false;
    bool pressTaken = false; // the roll's current press went to the panel: its drags and release too
    juce::Point<float> pointer { -1.0e6f, -1.0e6f }; // the last mouse position, for the hover looks

    AdjustTimingClock clock() const { return readClock ? readClock() : AdjustTimingClock {}; }
    AdjustTimingInput input() const { return { target, lane, originals, points }; }
    // The field takes the keys a moment after the panel opens; owned here, so a call still pending
    // when the roll goes is dropped with it.
    struct FocusLater final : juce::Timer
    {
        std::function<void()> call;
        void timerCallback() override
        {
            stopTimer();
            if (call)
                call();
        }
    } focusField;
};

// The edit's life on the roll: opening, the live preview (one batch, one publish per change),
// steps and segment choices, apply as one undo step or cancel back to the snapshot, and the repeat.
namespace adjusttiming
{
    void open (PianoRollEditor&, std::uint32_t target);
    // Applies when asked and the checks pass (else the panel stays with its error); otherwise
    // writes the snapshot back. Nothing when the panel is closed.
    void close (PianoRollEditor&, bool apply);
    // Closes without writing anything: the notes it kept belong to a sketch that was replaced.
    void discard (PianoRollEditor&);
    void preview (PianoRollEditor&);
    void step (PianoRollEditor&, int direction);
    void setMode (PianoRollEditor&, int mode);
    void setUnit (PianoRollEditor&, int unit);
    void setWhatMoves (PianoRollEditor&, int whatMoves);
    void setPositionFormat (PianoRollEditor&, int format);
    void syncField (PianoRollEditor&);
    void onFieldTextChanged (PianoRollEditor&);
    bool repeat (PianoRollEditor&);
    // Target 1 when pitch points or curve segments are selected, else 0.
    std::uint32_t selectionTarget (PianoRollEditor&);
} // namespace adjusttiming
} // namespace quillotone
