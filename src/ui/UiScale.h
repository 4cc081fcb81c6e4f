#pragma once

#include <juce_core/juce_core.h>

class AppSettings;

// The interface scale every hand-sized measure is multiplied by. The standalone program uses the
// user's "uiScale"; a plug-in uses its own choice, else what fits the display, clamped to 75..200.
int uiScalePercent (const AppSettings& settings);
float uiScaleFactor (const AppSettings& settings);
// The window report's line about the scale: the effective scale, the plug-in flag, the stored
// values and the fit and default scales.
juce::String describeUiScale (const AppSettings& settings);
// The scale of the process-wide settings: what painting and layout code calls.
float currentUiScaleFactor();
