/*
 * Turns the stored scale settings into one percentage, held between 75 and 200, and the factor
 * used for drawing.
 */
#include "editor/styles/UiScale.h"

#include "settings/AppSettings.h"

#include <algorithm>

int uiScalePercent (const AppSettings& s)
{
    int percent = s.uiScale;
    if (s.isPluginInstance)
    {
        percent = s.uiScalePlugin;
        // A negative plug-in scale means automatic: with a chosen scale of 125 and a fit of 90 the
        // result is 90.
        if (percent < 0)
            percent = s.uiScaleChosen ? std::min (s.pluginFitScale, s.uiScale) : s.pluginAutoScale;
    }
    return std::clamp (percent, 75, 200);
}

float uiScaleFactor (const AppSettings& s)
{
    return (float)uiScalePercent (s) / 100.0f;
}

float currentUiScaleFactor()
{
    return uiScaleFactor (AppSettings::instance());
}
