#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AppSettings;
class ToolCatalog;

// The Help overlay: a card over the roll's lower right corner ("Quick Start // Help") with seven
// tabs of gesture lines, the ways to the shortcut list and the online documentation, and a footer
// of quick settings (show on startup, dark or light theme, interface scale, the compatibility
// renderer). The paint records every control in RollPanels::help; the press reads them back, so a
// press always acts on what is on screen. Message thread.
namespace quillotone::help
{
    constexpr int tabCount = 7;
    constexpr int slotsPerTab = 9;
    constexpr int scalePercents[6] = {75, 100, 125, 150, 175, 200};

    // The tab shown, shared by every roll of the process (0 at start).
    int& selectedTab();

    const char* tabLabel (int tab);
    // The first key character bound to a tool, upper-cased (empty when none).
    juce::String toolKeyLabel (const ToolCatalog& catalog, int toolId);
    // The lines of a tab with the keys bound now, up to the first empty slot.
    juce::StringArray tabLines (int tab, const ToolCatalog& catalog, int rightClickMode);

    // The overlay's rectangle: grows left and up from the "?" button's lower right corner.
    juce::Rectangle<float> overlayBounds (juce::Rectangle<float> helpButton, float rollWidth, float ui, int lineCount,
                                          bool compatExpanded);
    // Where the "?" button is, or where it would be while the roll has not painted one.
    juce::Rectangle<float> anchorButton (const RollPanels& panels, float rollWidth, float gridBottom, float ui);

    // One tab or switch segment's outline: a middle one is a rectangle; the first rounds its top-left
    // and chamfers its bottom-left corner, the last chamfers its top-right and rounds its bottom-right.
    juce::Path tabShape (juce::Rectangle<float> r, float corner, float chamfer, bool first, bool last);
    void drawHelpTabShape (juce::Graphics& g, juce::Rectangle<float> r, float corner, float chamfer, bool first, bool last);
    void drawHelpPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool active, juce::Colour accent,
                       float ui);

    // The paint pass (while the overlay is open) and its opacity fade; the rectangles are recorded
    // in panels.help. Rectangles are cleared while the overlay is not drawn.
    void drawHelpOverlay (juce::Graphics&, const RollFrame&, HitZones&);
    void clearRects (const RollFrame&);

    // What the overlay's presses reach outside the roll's panel state. Every hook may be empty.
    struct Environment
    {
        AppSettings& settings;
        bool darkTheme = true; // the current theme's background brightness is below one half
        std::function<void (const juce::String& address)> openAddress {}; // the documentation page
        std::function<void()> openShortcuts {};             // the shortcut list, on its reference face
        std::function<void (int presetIndex)> choosePresetTheme {};
        std::function<void (int percent)> chooseScale {};   // only called with a scale that differs
        std::function<void (bool software)> switchRenderer {};
    };

    // A press while the overlay is open. True when it lies inside (every such press is taken,
    // whether or not it hits a control); the roll repaints after it.
    bool press (RollPanels& panels, juce::Point<float> p, Environment& env);
    // The pointer over the overlay: which header pill is hovered (1 docs, 2 shortcuts, 0 none).
    // True when that changed.
    bool hover (RollPanels& panels, juce::Point<float> p);
    // Whether a point is on one of the overlay's controls (the pointing hand shows there).
    bool overControl (const RollPanels& panels, juce::Point<float> p);

    // The documentation address the settings give, only when it is a web address.
    juce::String docsAddress (const AppSettings& settings);
} // namespace quillotone::help
