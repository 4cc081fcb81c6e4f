#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollState.h"

#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class ThemeRegistry;
struct SavedTheme;

namespace quillotone
{
    class ThemeSlotEditor;
    struct RollViewValues;
    struct PlayheadPicture;
}

// What a press, drag, release or wheel turn does on the open design panel, against the rectangles
// its last paint recorded. The roll's side effects arrive as an environment, so a test can run
// every control without a window. Message thread.
namespace quillotone::designpanel
{
    struct Environment
    {
        Environment (RollPanels& p, RollState& s, ThemeRegistry& r, AppSettings& a, std::vector<SavedTheme>& saved)
            : panels (p), state (s), registry (r), settings (a), savedThemes (saved)
        {
        }

        RollPanels& panels;
        RollState& state;
        ThemeRegistry& registry;
        AppSettings& settings;
        std::vector<SavedTheme>& savedThemes;
        ThemeSlotEditor* slots = nullptr;
        RollViewValues* values = nullptr;
        PlayheadPicture* picture = nullptr;

        std::function<void()> repaint;                         // the roll and its window
        std::function<void (int percent)> chooseScale;         // a "UI Scale" segment
        std::function<void()> themeApplied;                    // notes and grid follow the active theme
        std::function<void()> displayValuesChanged;            // the per-sketch display values moved
        std::function<void (juce::Rectangle<float>)> openHexField;
        std::function<void (bool apply)> closeHexField;
        std::function<void (juce::Rectangle<float> box)> showSavedThemesMenu;
        std::function<void()> choosePicture;
        std::function<bool()> hexFieldOpen = [] { return false; };
        // Opens (true) or closes the eyedropper over the window; its open state is
        // designState.eyedropperArmed.
        std::function<void (bool open)> openEyedropper;
    };

    // The rectangle of a recorded control (empty when it was not painted).
    juce::Rectangle<float> controlRect (const HitZones&, Control kind, int sub = -1);

    void selectTab (Environment&, int tab);
    // Esc: closed, the drags ended, the content back at its top (the caller closes the eyedropper).
    void closeFromEscape (RollPanels&);
    // A colour the eyedropper picked: with a slot being edited, the editor's hue, saturation and
    // brightness from it, then into the slot as any edit goes (a preset seeds Custom first, the
    // playhead slot recolours the roll's playhead); nothing without one.
    void pickColour (Environment&, juce::Colour);
    void closePanel (Environment&);

    // Every press while the panel is open is taken.
    void press (const HitZones&, Environment&, juce::Point<float> p, bool rightButton);
    void drag (const HitZones&, Environment&, juce::Point<float> p);
    void release (Environment&);
    // A move over the roll while the panel is open: the tabs' hover looks follow it; the cursor is
    // the crosshair while the eyedropper waits, the hand over anything pressable.
    enum class HoverCursor
    {
        normal,
        hand,
        crosshair
    };
    HoverCursor hover (const HitZones&, RollPanels&, juce::Point<float> p);

    // The wheel scrolls the tab's content (60 px a unit; the next paint bounds the far end); true
    // while the panel is open, which keeps the wheel from the roll.
    bool wheel (RollPanels&, float deltaY);

    // The saved-theme menu's answer: 1..n applies saved theme n - 1 to "Custom", 1000 + k deletes
    // saved theme k - 1 (and its file); anything else does nothing.
    void savedThemeChosen (Environment&, int result);
    // "OK" or Return in the name entry: saves the active theme under the trimmed name ("My Theme"
    // when empty) and ends the entry.
    void saveNamedTheme (Environment&);
    // A preset theme becomes current, copied first into "Custom" (the Help overlay's Dark / Light
    // switch); the notes, the grid and the playhead follow.
    void choosePresetTheme (Environment&, int presetIndex);
} // namespace quillotone::designpanel
