#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/NotePassSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace quillotone
{

struct RollFrame;
class PaintPool;

// The notes layer painted whole as pieces of device pixels side by side (columns, cut into bands
// of rows as the notes' boxes are tall or wide), on the threads of the roll's paint pool. Each piece
// goes through the layer's whole drawing order into an image of its own with its own context (the
// software renderer shares nothing between images), then is copied into the layer's image; a
// piece gathers only the notes near it from the time index. Once every piece is in, their zones
// merge into the order one whole paint records them. A paint may stop at a deadline in the middle
// of a piece (between two of its drawing steps) and go on in a later frame while the notes and
// view stay the same, so pieces can be few and large: a note crossing into several pieces is
// painted once in each. Message thread: the pool's threads run only inside paintSome, which waits
// for them, so nothing they read moves while they paint.
class TiledLayerPaint
{
public:
    // Pieces over the note area of an image of `imageBounds` (device pixels of the layer painted
    // at `scale`), about `pieces` of them, none narrower than minColumnPixels nor lower than
    // minBandPixels. They are cut in the first paintSome, once every note near the area has its
    // paint box (measured on the pool): each piece then holds about as many notes as another, and
    // they are shaped like the boxes (tall boxes, tall pieces) so that few notes cross into
    // several. The costliest pieces go first, so the last ones taken are the small ones.
    void begin (const RollFrame&, juce::Rectangle<int> imageBounds, float scale, int pieces);
    static constexpr int minColumnPixels = 16;

    // Only the pieces of the note area within `xs` (device pixels), painted into the image as it
    // stands (nothing else of it is cleared): what a scroll along time moved in. Each range is cut
    // into columns and, when there are too few for the threads, into bands of rows, about `pieces`
    // in all. Each of `boxes` (device pixels; notes cut at the old edges) outside the ranges is a
    // piece of its own, so a note there repaints its own rows, not a column of every row. The zones
    // are then the caller's to record.
    void beginStrips (const RollFrame&, juce::Rectangle<int> imageBounds, float scale, const std::vector<juce::Range<int>>& xs,
                      int pieces, const std::vector<juce::Rectangle<int>>& boxes = {});
    static constexpr int minBandPixels = 32;
    // A strip's bands are taller: a strip is a few pixels wide, so what its pieces cost is the
    // notes they gather, and a curved note's box, a few rows tall, is painted again in each band
    // it meets (96 against 32 cut the pool's time on a steady scroll by about a fifth, the
    // frame's no later).
    static constexpr int minStripBandPixels = 96;
    // The pieces not painted yet, and those the last call painted (device pixels).
    std::vector<juce::Rectangle<int>> unpainted() const;
    const std::vector<juce::Rectangle<int>>& paintedLastCall() const noexcept { return lastPainted; }
    // Every piece in the order the threads take them (device pixels; none before the first call
    // has cut them).
    std::vector<juce::Rectangle<int>> pieces() const;

    // Paints pieces into `image` until all are in or the high-resolution clock reaches
    // `deadlineMs` (every thread that took a piece paints at least one step of it a call); the
    // first call clears the image. Notes copied elsewhere since it began start it again. True once
    // it is done.
    // With `beside`, the pieces go to the pool's threads, the caller taking a few only while no
    // thread has joined (see PaintPool::runBeside), and `beside` runs once beside them on the first
    // of the pool's threads to join (on the caller after the pieces when none did): it must only
    // read what the pieces read, and not touch the image or what the pieces write.
    bool paintSome (PaintPool&, juce::Image& image, const RollFrame&, double deadlineMs, const std::function<void()>& beside = {});
    bool finished() const noexcept { return started && planned && painted == columns.size(); }

    // Once finished: the zones in the order one whole paint records them.
    std::vector<HitZone> zones (const RollFrame&) const;

    // About how much of the paint is done, 0 to 1: a piece begun counts as half done.
    double progress() const noexcept;

    int columnCount() const noexcept { return (int) columns.size(); }
    int columnsPainted() const noexcept { return (int) painted; }
    int restarts() const noexcept { return restarted; }

private:
    // A piece begun but stopped at a deadline: its run and its pixels, kept for the next call.
    struct Progress;
    struct Column
    {
        juce::Rectangle<int> px; // device pixels of the layer's image
        std::vector<HitZone> zones;
        LfoTopEdgeCache lfoTops;
        bool lfoDrawnWhilePlaying = false;
        bool done = false;
        std::shared_ptr<Progress> progress;
    };

    // `across` × `bands` pieces over xs × ys (device pixels), in that order.
    void addPieces (juce::Range<int> xs, int across, juce::Range<int> ys, int bands);
    // The boxes of the notes near the area, then the pieces cut by them (see begin).
    void plan (PaintPool&, const RollFrame&);
    // What every column would otherwise refresh for itself in the frame's shared caches.
    void prepareShared (const RollFrame&);
    void mergeOutputs (const RollFrame&);

    std::vector<Column> columns;
    juce::Rectangle<int> area; // the note area in device pixels, for the pieces still to cut
    int wanted = 1;
    bool planned = false;
    // Each note's paint box (component pixels) by index in the local notes, for the notes near
    // the area (empty: not measured); every piece reads them instead of measuring its own.
    std::vector<juce::Rectangle<int>> boxes;
    std::vector<juce::Rectangle<int>> lastPainted;
    bool strips = false;
    std::size_t painted = 0;
    float scale = 1.0f;
    bool started = false, cleared = false, sharedReady = false;
    const void* notesAt = nullptr;
    std::size_t noteCount = 0;
    bool lfoDrawnBefore = false;
    double columnCostMs = 0.0; // running estimate of one column's paint on one thread
    int restarted = 0;
};

} // namespace quillotone
