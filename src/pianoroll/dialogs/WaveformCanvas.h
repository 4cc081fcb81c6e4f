#pragma once

#include "model/PitchPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillotone
{

// The small editable curve view the shape dialogs embed: one curve of points (t 0..1 across the
// width, v in the owner's value range) on a dark grid, edited with the mouse.
// - Left press: picks up a point or a shown handle end, or adds a point (t 0.01..0.99) and drags it;
//   end points move only vertically, inner ones stay 0.005 from their neighbours; Shift snaps points
//   to the grid and locks a handle drag to one axis; near an axis a handle snaps flat or upright.
// - Holding still 400 ms on a handle breaks or joins the pair, on a point lets the drag pull out
//   new symmetric handles; a ring shows the hold from 120 ms.
// - Right press removes an inner point (three or more left); middle press (or Alt) drags the
//   point's out-handle, and a plain middle click makes a corner; double click toggles corner and
//   smooth, or on a handle end removes that handle alone.
// - The link button at the top right ties the end values together.
// Every edit ends in onChange. The owner sets the public members and reads `points`; the canvas
// never clamps or rescales what it is given. Message thread.
class WaveformCanvas : public juce::Component, private juce::Timer
{
public:
    WaveformCanvas();

    std::vector<PitchPoint> points;
    double minValue = -1.0, maxValue = 1.0;
    juce::String topLabel, bottomLabel;
    juce::uint32 curveColour;
    bool tiedEndpoints = false;
    int gridColumns = 8, gridRows = 8;
    std::function<void()> onChange;
    std::function<void (int, double, double)> onPointMoved;
    // The millisecond counter press-and-hold reads; tests step their own.
    std::function<juce::uint32()> holdClock;

    // Replaces the curve, drops the selection and any drag, repaints and notifies.
    void setShape (std::vector<PitchPoint> shape);
    // Mirrors the curve in time (handles swapped and negated), re-sorted; repaints and notifies.
    void reverseShape();
    // Delays the cyclic shape by the fractional part of `cycles` (-1/8 delays by 7/8), splitting
    // the segment at the cut when no point lies there.
    void rotatePhase (double cycles);

    int getSelectedIndex() const noexcept { return selectedIndex; }
    bool isHoldPending() const noexcept { return hold.kind != HoldKind::none && !hold.fired; }
    bool isHoldFired() const noexcept { return hold.kind != HoldKind::none && hold.fired; }
    bool isHoldTimerRunning() const noexcept { return isTimerRunning(); }
    // Where the last paint put the link button; empty until a paint with points.
    juce::Rectangle<float> getLinkButtonBounds() const noexcept { return linkButton; }
    // Pixels of a curve position, and back.
    juce::Point<float> toPixel (double t, double v) const noexcept;
    double timeAt (float x) const noexcept;
    double valueAt (float y) const noexcept;
    // The screen end of point i's out-handle (side +1) or in-handle (side -1).
    juce::Point<float> handleEnd (int index, int side) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    enum class Target { point, outHandle, inHandle };
    enum class Lock { none, horizontal, vertical };
    enum class HoldKind { none, handle, point };

    struct Hold
    {
        HoldKind kind = HoldKind::none;
        bool fired = false;
        int side = 0; // +1 out-handle, -1 in-handle, 0 the point
        juce::uint32 start = 0;
        juce::Point<float> position;
    };

    void timerCallback() override;
    void startHold (HoldKind, int side, juce::Point<float> position);
    void cancelHold();
    void checkHold();
    juce::uint32 now() const;
    bool validSelection() const noexcept { return selectedIndex >= 0 && selectedIndex < (int) points.size(); }
    double range() const noexcept;
    void dragPoint (juce::Point<int> mouse, bool snap);
    void dragHandle (juce::Point<int> mouse, bool shift, bool alt);
    void changed();
    void paintGrid (juce::Graphics&, float s) const;
    void paintLabels (juce::Graphics&, float s) const;
    void paintPoints (juce::Graphics&, float s) const;
    void paintHoldRing (juce::Graphics&, float s) const;
    void paintLinkButton (juce::Graphics&, float s);

    int selectedIndex = -1;
    bool dragging = false;
    Target target = Target::point;
    bool middleMadeHandles = false, handleMoved = false;
    juce::Point<float> dragStart;
    bool axisDecided = false, axisHorizontal = false;
    Lock shownLock = Lock::none;
    juce::Rectangle<float> linkButton;
    Hold hold;
    bool pullingHandles = false;
};

} // namespace quillotone
