#pragma once

#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace quillotone
{
    class RollView;
    struct RollFrame;
    struct HitZones;

    // One removed note's pop: its image as drawn and a white outline of its silhouette, where it was
    // (beat, pitch and the box around it at the zoom of the capture) and when it starts.
    struct NotePopImage
    {
        juce::Image noteImage, outlineImage;
        double startBeat = 0.0, pitch = 0.0;
        float boxOffsetX = 0.0f, boxOffsetY = 0.0f, boxWidth = 0.0f, boxHeight = 0.0f;
        float capturePixelsPerBeat = 1.0f, captureRowHeight = 1.0f;
        float intensity = 1.0f;
        double startTimeMs = 0.0;
        juce::Rectangle<int> deviceBox; // repainted by the last tick
    };

    // The roll's pops, in capture order. Message thread.
    struct NotePops
    {
        std::vector<NotePopImage> images;

        static constexpr int maxNotes = 64;
        static constexpr double totalPixelBudget = 8'000'000.0, notePixelBudget = 4'000'000.0;
        static constexpr double staggerMs = 12.0, lifetimeMs = 240.0;
        static constexpr int timerMs = 16;
    };

    // What a capture reads of the roll: the view, the clock, the switches, and the note painter.
    struct PopCapture
    {
        const RollView& view;
        int componentWidth = 0, componentHeight = 0;
        double nowMs = 0.0;
        float deviceScale = 1.0f;      // of the last paint; clamped to 1..3
        bool deleteAnimation = true;   // the "deleteAnimation" setting
        bool showing = true;           // the roll is on screen
        bool soloActive = false;
        // Paints one note (and its points) in roll coordinates; selected = the selected look.
        std::function<void (juce::Graphics&, const NoteData&, bool selected)> paintNote {};
        std::function<bool (int id)> isSelected {};
    };

    // Captures the listed notes into pops (1..64 ids, at most 8,000,000 pixels in all and 4,000,000
    // each), staggered 12 ms apart in start order. Returns how many were added.
    int snapshotNotesImage (NotePops& pops, const PopCapture& capture, const std::vector<NoteData>& localNotes,
                            const std::vector<int>& ids);

    // White where an opaque pixel (alpha above 127) has a transparent one or the border within r
    // pixels straight left, right, up or down; transparent elsewhere.
    juce::Image makeOutlineMask (const juce::Image& noteImage, int r);

    // Where a pop's box lies now: it follows scrolling and zooming.
    juce::Rectangle<float> getNotePopBounds (const NotePopImage& pop, const RollView& view);

    // Draws the pops over the notes (clipped to the note area); accent tints the outline.
    void drawNotePops (juce::Graphics& g, const NotePops& pops, const RollView& view, int componentHeight, double nowMs,
                       juce::Colour accent);

    // The paint step right after the notes: the frame's pops, tinted with its accent.
    void drawNotePopsPass (juce::Graphics& g, const RollFrame& frame, HitZones& zones);

    // Repaints each pop's old and new area and drops the finished ones; false when none is left (the
    // pop timer stops).
    bool tickNotePops (NotePops& pops, const RollView& view, double nowMs,
                       const std::function<void (juce::Rectangle<int>)>& repaint);
} // namespace quillotone
