#pragma once

#include "pianoroll/chords/RollChords.h"
#include "pianoroll/core/LiveAudition.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/expression/ExpressionPanel.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/mouse/RollMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The roll's wheel and pinch: one wheel event does exactly one thing, the first of a fixed list of
// branches that applies (an open overlay under the pointer, then the tools' own uses, then zoom and
// scroll). Zooms keep the beat or row under the pointer where it is. X11 never marks wheel events
// smooth or inertial and never delivers a pinch; those paths are reached by calling in directly
// with such details. Message thread.
namespace quillotone::wheel
{
    struct Event
    {
        float x = 0.0f, y = 0.0f;
        float dx = 0.0f, dy = 0.0f;
        bool smooth = false, inertial = false;
        bool shift = false, ctrl = false, alt = false;

        static Event from (const juce::MouseEvent& e, const juce::MouseWheelDetails& w);
    };

    // Changes zoom and scroll only (no repaint). The canvas length is asked for again after the
    // zoom, since it depends on the view; with the timeline not expanding on its own the visible
    // beat span survives a change of that length.
    void zoomHorizontalAround (RollView& view, float x, float factor, const std::function<int()>& canvasLength);
    void zoomVerticalAround (RollView& view, float y, float factor);

    // Everything a wheel event reads or writes.
    struct Target
    {
        RollContext& roll;
        RollMouse& mouse;
        RollKeys& keys;
        std::function<int()> canvasLength {};
        float wheelSpeed = 1.0f;     // "mouseWheelSpeed"
        float trackpadSpeed = 4.0f;  // "trackpadScrollSpeed"
        RollChords* chords = nullptr; // the Stamp tool's chord choice; null: no chord stepping
        live::ChordAuditionState* audition = nullptr; // the live chord audition (sounding while the roll's state says so)
        float uiScale = 1.0f;
        ExpressionPanelState* expression = nullptr; // the expression panel's tab row; null: none
        int scanLayerCount = 0;                     // rows of the scan panel's LAYERS list
        std::function<int (int)> snapToScale = [] (int note) { return note; };
        std::function<void()> wakeTimer {}; // the roll's 33 ms timer
        // The scan panel: whether (x, y) is on it, and its content scrolled by a wheel step (true
        // when it moved). Unset: no panel.
        std::function<bool (float x, float y)> overScanPanel {};
        std::function<bool (float x, float y, float dy)> scrollScanPanel {};
    };

    // The wheel event's branch: its name ("" when none applied) and whether the roll repaints.
    struct Outcome
    {
        const char* branch = "";
        bool repaint = false;
    };
    Outcome handleWheel (Target& t, const Event& e);

    // The Stamp tool's wheel (WheelStamp.cpp): Ctrl steps the chord family, Shift the inversion, a
    // plain wheel the chord; a sounding audition is voiced again on channels 2..15.
    Outcome stepStampChord (Target& t, const Event& e, float v);
    // Sends the chord the stamp shows at its hover row, after note-offs for the one sounding.
    void revoiceChordAudition (Target& t);

    // The pinch: horizontal zoom about x, then vertical about y, by the same factor.
    void handleMagnify (Target& t, float x, float y, float scale);
} // namespace quillotone::wheel
