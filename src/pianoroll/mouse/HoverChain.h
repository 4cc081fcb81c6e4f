#pragma once

#include "pianoroll/mouse/Chain.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>

class PianoRollEditor;

// The roll's hover: one walk over named rows in a fixed order for every pointer move with no button
// held. The first row that answers sets the cursor, writes its hover values and hint, repaints
// where a highlight changed and ends the walk; rows marked as continuing only write state. Panels
// and modals come first, then the bars, the ruler and the lanes, then the tool under the pointer.
// Every hover repaint goes through `repaint` here, and the answering row is kept for tests.
// Message thread.
namespace quillotone::hoverchain
{
    struct Target
    {
        PianoRollEditor& roll;
        RollContext& ctx;
        RollMouse& mouse;
        RollPointerAdapter pointer;
        double nowMs = 0.0;
    };

    struct Event
    {
        const juce::MouseEvent& e;
        juce::Point<float> p; // the event's whole-pixel position as floats
    };

    using Row = chain::Row<Target, Event>;
    std::span<const Row> rows();

    // The whole move: the rows in order; the answering row is recorded in the pointer's hover state.
    chain::Taker run (PianoRollEditor& roll, RollContext& ctx, RollMouse& mouse, const juce::MouseEvent& e);

    // The roll's hint card for a control: new texts wait 500 ms again (the roll's timer repaints
    // when they are due), the same texts only move the anchor.
    void setHoverHint (Target&, juce::Rectangle<float> anchor, const juce::String& title, const juce::String& body,
                       const juce::String& tip);
    // The card's texts just changed: the roll's timer shows it when its delay is over.
    void armHintCard (Target&);

    // The rows' cursor: a standard one as the program draws it, or one of the roll's own.
    void cursor (Target&, juce::MouseCursor::StandardCursorType);
    void cursor (Target&, const juce::MouseCursor&);

    // The one way a hover repaints: an empty area is the whole roll, any other is taken to whole pixels.
    void repaint (Target&, juce::Rectangle<float> area = {});

    // A recorded rectangle holds the pointer: not empty, left and top edges in, right and bottom out.
    inline bool holds (juce::Rectangle<float> r, juce::Point<float> p) noexcept
    {
        return r.getWidth() > 0.0f && r.getHeight() > 0.0f && p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight()
               && p.y < r.getBottom();
    }
} // namespace quillotone::hoverchain
