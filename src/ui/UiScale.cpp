/*
 * Reduces the stored settings to one effective interface scale. uiScalePercent makes the choice
 * and the clamp, and both the factor and the report line go through it, so they agree.
 */
#include "ui/UiScale.h"

#include "settings/AppSettings.h"

#include <algorithm>

int uiScalePercent (const AppSettings& s)
{
    int percent = s.uiScale;
    if (s.isPluginInstance)
    {
        percent = s.uiScalePlugin;
        // Negative means no plug-in scale is stored: a chosen uiScale of 150 with a fit of 120
        // gives 120.
        if (percent < 0)
            percent = s.uiScaleChosen ? std::min (s.pluginFitScale, s.uiScale) : s.pluginAutoScale;
    }
    return std::clamp (percent, 75, 200);
}

juce::String describeUiScale (const AppSettings& s)
{
    return "ui_scale " + juce::String (uiScalePercent (s)) + " | plugin_context " + juce::String ((int)s.isPluginInstance)
           + " | uiScale " + juce::String (s.uiScale) + " chosen " + juce::String ((int)s.uiScaleChosen)
           + " | uiScalePlugin " + juce::String (s.uiScalePlugin) + " | fit " + juce::String (s.pluginFitScale)
           + " default " + juce::String (s.pluginAutoScale);
}

float uiScaleFactor (const AppSettings& s)
{
    return (float)uiScalePercent (s) / 100.0f;
}

float currentUiScaleFactor()
{
    return uiScaleFactor (AppSettings::instance());
}
