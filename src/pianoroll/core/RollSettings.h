#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{

// The settings the roll's core reads, from the settings store in one place.
struct RollSettings
{
    float uiScale = 1.0f;
    bool viewBeforeBarOne = true;
    bool autoExpandTimeline = false;
    bool navBarVisible = true;
    bool scanOverlayOnTop = false;
    bool useSoftwareRenderer = false;
    float cameraFollowSmoothing = 0.5f;
    float cameraShake = 0.0f; // the camera panel's runtime amount, 0..1
};
RollSettings readRollSettings();

// Process-wide: the quick start was shown once already (the main editor sets it when it shows it),
// so later rolls open without it.
bool& quickStartShownInProcess() noexcept;

// Named readers of the settings the painters use.
bool showPitchPointsSetting();
bool showStopLine2Setting();
bool showStartLineSetting();
bool showLfoGenesisSetting();
bool deleteAnimationSetting();
float playheadImageSizeSetting();
float playheadImageAnchorXSetting();
float playheadImageAnchorYSetting();
float gridDetailSetting();
float gridBeatPctSetting();
float gridRowPctSetting();
// Five-entry arrays, read with the index clamped to 0..4.
float gridSubPctSetting (int index);
float gridAppearSetting (int index);

// Note dialogs the roll hosts mark themselves so the roll keeps them inside its note area.
void markAsHostedNoteDialog (juce::Component& dialog);
bool isHostedNoteDialog (const juce::Component& c);

// Where a hosted dialog goes so it stays in the note area: one larger than the free area stays
// put; otherwise it is pulled right of x = 0 and below the note area's top, and inside the rest.
juce::Rectangle<int> keepDialogInsideNoteArea (juce::Rectangle<int> bounds, int rollWidth, int rollHeight,
                                               int noteAreaTop, float uiScale);

} // namespace quillotone
