#pragma once

#include "settings/AppSettings.h"

namespace rollrig
{
// Sets the interface scale (percent, program and plug-in alike) for one test and puts it back.
struct ScaleGuard
{
    explicit ScaleGuard (int percent) : before (AppSettings::instance().uiScale), beforePlugin (AppSettings::instance().uiScalePlugin)
    {
        AppSettings::instance().uiScale = AppSettings::instance().uiScalePlugin = percent;
    }
    ~ScaleGuard()
    {
        AppSettings::instance().uiScale = before;
        AppSettings::instance().uiScalePlugin = beforePlugin;
    }
    ScaleGuard (const ScaleGuard&) = delete;
    ScaleGuard& operator= (const ScaleGuard&) = delete;
    int before, beforePlugin;
};
} // namespace rollrig
