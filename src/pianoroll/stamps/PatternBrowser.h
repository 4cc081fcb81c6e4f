#pragma once

#include "pianoroll/stamps/StampStore.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The Patterns tab of the stamp palette: the search row, the tag chips with "All", a two-column grid
// of cards (miniature, name, tags) that scrolls, the empty state, the hint line and the "Open
// Folder" and "Rescan" buttons. One layout serves the painter and the presses, like the palette's;
// the search field itself is a real text editor the roll owns (stamps/PatternLibrary.cpp).
// Message thread.
namespace quillotone::patternbrowser
{
    // The browser's area inside a palette rectangle: 18 s in from the sides, 46 s + (10 s above
    // scale 1.2, else 6 s) below the top, 10 s above the bottom.
    juce::Rectangle<float> areaInPanel (juce::Rectangle<float> panel, float scale) noexcept;

    struct Inputs
    {
        float scale = 1.0f;
        juce::Rectangle<float> area;
        const StampStore* store = nullptr;
        juce::String searchText, tagFilter;
        float scroll = 0.0f;
        int selectedStamp = -1;
        juce::Point<float> mouse { -1.0f, -1.0f };
    };

    struct Chip
    {
        juce::Rectangle<float> bounds;
        juce::String text; // "All" or a library tag
        bool all = false, selected = false;
    };

    struct Card
    {
        juce::Rectangle<float> bounds; // in roll pixels, the scroll applied
        int stampIndex = -1;
        bool selected = false;
        bool visible = false; // overlaps the visible grid
    };

    struct Layout
    {
        float scale = 1.0f;
        juce::Rectangle<float> area, searchRow, searchEditor, magnifier;
        std::vector<Chip> chips; // empty when the library has no tags
        float gridTop = 0.0f, visibleHeight = 0.0f, contentHeight = 0.0f, cardWidth = 0.0f;
        float scroll = 0.0f; // clamped to 0..max(0, content - visible)
        std::vector<Card> cards; // every filtered stamp in order
        bool empty = true;       // nothing to show: the empty state, no hint, no buttons
        juce::Rectangle<float> scrollThumb, hint, openFolder, rescan;
        juce::Point<float> mouse { -1.0f, -1.0f };
        juce::Rectangle<float> visibleGrid() const noexcept
        {
            return { area.getX(), gridTop, area.getWidth(), std::max (0.0f, visibleHeight) };
        }
    };

    Layout layout (const Inputs&);
    // Paints the browser; renders a card's miniature first when its stamp's is dirty.
    void paint (juce::Graphics&, const Layout&, StampStore&, juce::Colour accent);
    // One footer button, hovered when the mouse is inside it.
    void drawBrowserButton (juce::Graphics&, juce::Rectangle<float>, const juce::String& label, float scale,
                            juce::Point<float> mouse, juce::Colour accent);

    enum class Press
    {
        none,       // outside the browser, or where nothing reacts
        search,     // the search row
        allChip,    // "All"
        tagChip,    // a tag chip (tag says which)
        card,       // a card (stampIndex says which)
        openFolder,
        rescan
    };
    struct Hit
    {
        Press press = Press::none;
        juce::String tag;
        int stampIndex = -1;
    };
    Hit hitTest (const Layout&, juce::Point<float>);
} // namespace quillotone::patternbrowser
