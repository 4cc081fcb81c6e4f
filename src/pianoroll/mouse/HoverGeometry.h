#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <functional>

// What the pointer leaves on the roll while it hovers, and the small geometry the hover and the press
// share: the Perform tool's row and pitch label, the expression-lane hint, the choice between nearby
// candidates by the direction the pointer came from. When the pointer leaves the roll only the areas
// its decorations covered are repainted. Message thread.
namespace quillotone::hover
{
    inline constexpr int kNone = INT_MIN;

    struct Decorations
    {
        bool sweepLastPointValid = false; // the audition sweep interpolates from its last point
        int repeatSpanHoverPart = 0;
        juce::String hoverHintTitle;      // the hover hint bubble, shown while this is not empty
        int performHoverPitch = kNone;
        int performLabelX = kNone, performLabelY = kNone;
    };

    // The Perform tool's pitch label near the pointer, and the row it highlights.
    juce::Rectangle<int> performLabelBounds (int x, int y) noexcept;
    juce::Rectangle<int> performRowBounds (const RollView& view, int pitch) noexcept;

    struct Repaint
    {
        std::function<void()> all;
        std::function<void (juce::Rectangle<int>)> area;
    };

    // The pointer left the roll: the sweep forgets its point, the tool hint goes (clearToolHint), the
    // repeat span's hover and the hover hint go with a whole repaint; with the Perform tool only its
    // row and label are repainted and both reset.
    void exitRoll (Decorations& d, const RollView& view, bool performTool, const std::function<void()>& clearToolHint,
                   const Repaint& repaint);

    // The hint over a lane point (within 10 px) or over the lane's curve (within 12 px) of a note in
    // the expression panel; lane 1 pressure, 2 slide, else pan. True when it set a hint.
    bool updateLaneHoverHint (const RollView& view, juce::Rectangle<float> lane, float px, float py, const NoteData& note,
                              int exprPanelLane, juce::String& hint);

    struct Candidate
    {
        int id = -1, kind = -1;
        float score = -1.0e30f;
    };
    // Offers candidate c (with its reference point r) for the pointer p within radius: score
    // 3 x cos (angle between r - c and p - c) - distance; a higher score wins, ties keep the earlier.
    void pickCandidateByDirection (Candidate& best, int id, int kind, juce::Point<float> c, juce::Point<float> r,
                                   juce::Point<float> p, float radius) noexcept;

    // The hover's rectangle tests.
    inline bool contains (juce::Rectangle<float> r, float x, float y) noexcept
    {
        return r.getX() <= x && x < r.getRight() && r.getY() <= y && y < r.getBottom();
    }
    inline bool containsShown (juce::Rectangle<float> r, float x, float y) noexcept
    {
        return r.getWidth() > 0 && r.getHeight() > 0 && contains (r, x, y);
    }
    inline bool containsInBody (juce::Rectangle<float> r, juce::Rectangle<float> body, float x, float y) noexcept
    {
        return containsShown (r, x, y) && contains (body, x, y);
    }
} // namespace quillotone::hover
