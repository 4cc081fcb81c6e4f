#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{
    struct RollFrame;
    class HitZones;
    // The paint pass of the bubble, late among the panels (after the header tip).
    void drawToolHint (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone

// The two-line bubble beside the pointer that says which modifier gestures are available now: while
// a Cut line is drawn, which modifier deletes which side (at once); in the Pencil and Point tools,
// with the box-select modifier held over empty grid, that dragging selects notes and right-dragging
// points (after 450 ms). A 33 ms poll of the live modifier keys keeps it current while the pointer
// rests. Message thread.
namespace quillotone::toolhint
{
    inline constexpr double kDelayMs = 450.0;

    struct State
    {
        juce::String line1, line2; // the bubble exists while line1 is not empty
        bool warning = false;
        juce::Point<float> anchor;
        double showAtMs = 0.0;
        bool painted = false;
        juce::Rectangle<int> paintedRect;
        int modifiers = 0; // Shift 1, Ctrl 2, Alt 4 as the last poll saw them
    };

    // What the texts are built from.
    struct Inputs
    {
        bool cutLineActive = false;
        int modifiers = 0;    // Shift 1, Ctrl 2, Alt 4
        bool blocked = false; // a modal or the help overlay open, the pointer off the roll, a button down
        int tool = 0;         // 0 Pencil, 1 Point
        int bindingCode = -1; // the box-select binding's modifier: 0 and 3 Ctrl, 1 Alt, 2 Shift; -1 none
        juce::String bindingLabel;
        bool inNoteArea = false, overNote = false;
        juce::Point<float> pointer;
        double nowMs = 0.0;
    };

    struct Texts
    {
        juce::String line1, line2;
        bool warning = false, immediate = false;
    };
    Texts textsFor (const Inputs&);

    // The bubble's measures: interface scale, the roll's size, the font's line height and text widths.
    struct Metrics
    {
        float ui = 1.0f;
        int rollWidth = 0, rollHeight = 0;
        float fontHeight = 11.0f;
        std::function<float (const juce::String&)> textWidth;
    };
    Metrics metricsFor (float ui, int rollWidth, int rollHeight);

    using Repaint = std::function<void (juce::Rectangle<int>)>;

    // Rebuilds the texts and places the bubble at the pointer, repainting the old and new areas.
    void update (State&, const Inputs&, const Metrics&, const Repaint&);
    // Removes the bubble, repainting where it was painted.
    void clear (State&, const Repaint&);
    juce::Rectangle<float> bounds (const State&, const Metrics&);
    // Paints the bubble once its time has come; records it as painted when it lay wholly in the clip.
    void paint (juce::Graphics&, State&, const Metrics&, double nowMs);
    // The poll: false when it should stop (the pointer left and no cut runs; the bubble is cleared).
    bool pollTick (State&, const Inputs&, bool pointerOverRoll, const Metrics&, const Repaint&);

    // The roll's 33 ms modifier poll.
    struct ModTipPoll : juce::Timer
    {
        std::function<bool()> tick; // false: stop
        void timerCallback() override
        {
            if (!tick || !tick())
                stopTimer();
        }
    };
} // namespace quillotone::toolhint
