#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class ToolCatalog;

// The shortcut overlay: a card over the whole roll listing every gesture and key of the editor
// (rebuilt from the current bindings on every paint), filtered by a category tab and a typed
// search, and its second face where tool keys and gesture modifiers are rebound. The keys edit the
// state; the paint stores the rectangles the pointer code reads. Message thread.
namespace quillotone
{
    struct ShortcutsOverlayState
    {
        bool open = false;
        juce::String search;
        float scroll = 0.0f;
        bool editMode = false; // the customisation face
        bool captureArmed = false;
        int captureToolId = -1;
        bool captureAlternate = false;
        juce::String status;
        // The roll's panel flag (the top bar's help button and the menus set it) as last taken in.
        bool panelFlagSeen = false;
        int tab = 0;          // 0 all, 1..7 one category
        int customiseTab = 0; // 0 keys, 1 modifiers

        // The card's move away from the centre (kept by the paint so the card stays inside the
        // roll), and what a move's press remembered.
        juce::Point<float> offset, offsetAtPress, pressPos;
        // The list's scroll bar as last painted (empty while there is nothing to scroll), the
        // largest scroll it allows and where on the thumb the dragging press took it.
        juce::Rectangle<float> scrollTrack, scrollThumb;
        float maxScroll = 0.0f, scrollGrab = 0.0f;
        bool shortcutsThumbHovered = false; // the pointer is on the thumb: the paint lights it

        // As last painted (empty while not drawn).
        std::array<juce::Rectangle<float>, 8> tabRects;
        juce::Rectangle<float> customiseButton, closeButton, resetButton, doneButton, listHeader;
        juce::Rectangle<float> card;                        // the whole panel
        juce::Rectangle<float> moveGrip;                    // the title band a press moves the card by
        std::array<juce::Rectangle<float>, 2> customiseTabRects; // Keys, Modifiers
        juce::Rectangle<float> listArea;                    // the customisation face's list (its clip)
        struct KeyRow
        {
            int toolId = -1;
            juce::Rectangle<float> row, primary, alternate;
        };
        std::vector<KeyRow> keyRows; // the Keys list's rows, scrolled, as painted
        struct ModifierRow
        {
            int bindingId = -1;
            juce::Rectangle<float> row, button;
        };
        std::vector<ModifierRow> modifierRows;
        int shownRows = 0;
    };

    struct ShortcutRow
    {
        juce::String keys, action;
        int category = 0; // 1 Tools, 2 Drawing, 3 Editing, 4 Select, 5 Navigate, 6 Express., 7 Playback
    };

    // The tab captions: "All" and the seven categories.
    const std::array<const char*, 8>& shortcutTabCaptions();
    // Every row, in order, with the keys bound now.
    std::vector<ShortcutRow> buildShortcutRows (const ToolCatalog& catalog);
    // The rows a tab and a search show: a plain substring test on the lower-cased key and action.
    std::vector<ShortcutRow> filterShortcutRows (const std::vector<ShortcutRow>& rows, int tab, const juce::String& search);

    // Paints the overlay over the roll's bounds and stores its rectangles in the state.
    void drawShortcutOverlay (juce::Graphics& g, juce::Rectangle<float> roll, ShortcutsOverlayState& state,
                              const ToolCatalog& catalog, float scale, juce::Colour accent);

    // The tab under a point of the last paint, or -1.
    int shortcutTabAt (const ShortcutsOverlayState& state, juce::Point<float> p);

    // A press while the overlay is open (it takes every press). On the list: a tab selects it,
    // CLOSE or a press outside the card closes, CUSTOMIZE SHORTCUTS turns to the customisation face.
    // There: Done returns to the list unless a modifier conflict stands ("Fix conflicts first!",
    // the Modifiers tab shown), Reset Defaults restores the bindings, a key row starts a capture
    // (a right press on a key box clears or promotes keys), a modifier button cycles its modifier,
    // and a press outside closes everything unless a conflict stands on the Modifiers tab.
    // Changes are saved through the hook. The open and customisation flags are the roll's.
    // A press on the scroll bar (either face) comes first: on the thumb it keeps where the thumb
    // was taken, elsewhere on the track the list jumps so the thumb centres on the press; either
    // way the drags that follow scroll the list. A press on the title band (no control there)
    // starts a move of the card. The result names the drag the press armed.
    enum class ShortcutDrag
    {
        none,
        scrollThumb,
        move
    };
    ShortcutDrag pressShortcutOverlay (ShortcutsOverlayState& state, bool& open, bool& customising, ToolCatalog& catalog,
                                       juce::Point<float> p, const std::function<void()>& saveBindings, bool rightButton = false);

    // The drags those presses arm: the thumb follows the pointer's y over the track, the card the
    // pointer's travel since the press (the paint keeps it inside the roll).
    void dragShortcutOverlayScroll (ShortcutsOverlayState& state, float y);
    void dragShortcutOverlayMove (ShortcutsOverlayState& state, juce::Point<float> p);
    // The wheel: 80 px a unit, within 0 .. the largest scroll.
    void wheelShortcutOverlay (ShortcutsOverlayState& state, float deltaY);
} // namespace quillotone
