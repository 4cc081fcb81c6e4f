#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

// What a painted rectangle is, for the mouse code that reads it back.
enum class HitRegion
{
    none,
    noteBody,      // index: note index in the local notes, id: note id
    noteLeftEdge,
    noteRightEdge,
    pitchPoint,    // sub: point index
    handleIn,      // sub: point index
    handleOut,     // sub: point index
    pianoKey,      // index: MIDI note
    keyResizeEdge,
    ruler,
    timelineBar,
    navBar,
    toolButton,    // index: tool slot
    bottomBar,
    statesPanelButton,
    linkPanelRow,
    panel,         // an in-canvas panel's body; index names the panel
    noteEndHandle, // the arrowhead at a selected bent note's end; index, id as for the body
};

struct HitZone
{
    juce::Rectangle<float> rect;
    HitRegion region = HitRegion::none;
    int index = -1;
    int id = -1;
    int sub = -1;
};

// The rectangles the last painted frame recorded, in paint order. Paint clears and refills them;
// the mouse handlers read them, so a press always tests what is on screen. Message thread only.
class HitZones
{
public:
    HitZones() { zones.reserve (1024); }

    void clear() noexcept { zones.clear(); }
    void add (const HitZone& z) { zones.push_back (z); }
    void add (const std::vector<HitZone>& more) { zones.insert (zones.end(), more.begin(), more.end()); }
    void add (juce::Rectangle<float> r, HitRegion region, int index = -1, int id = -1, int sub = -1)
    {
        zones.push_back ({ r, region, index, id, sub });
    }

    // The zone painted last (so drawn on top) that contains p, optionally of one region only.
    const HitZone* topmostAt (juce::Point<float> p) const noexcept;
    const HitZone* topmostAt (juce::Point<float> p, HitRegion region) const noexcept;
    int count (HitRegion region) const noexcept;
    // Drops every zone of a region (a panel that closed).
    void removeRegion (HitRegion region);

    const std::vector<HitZone>& all() const noexcept { return zones; }

private:
    std::vector<HitZone> zones;
};

} // namespace quillotone
