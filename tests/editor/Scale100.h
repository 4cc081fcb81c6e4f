#pragma once

// The interface scale at 100 outside a plug-in for one test, put back after it.

#include "settings/AppSettings.h"

namespace edtest
{
    struct Scale100
    {
        AppSettings& s = AppSettings::instance();
        int scale = s.uiScale, pluginScale = s.uiScalePlugin;
        bool inPlugin = s.isPluginInstance;
        Scale100()
        {
            s.isPluginInstance = false;
            s.uiScale = s.uiScalePlugin = 100;
        }
        ~Scale100()
        {
            s.uiScale = scale;
            s.uiScalePlugin = pluginScale;
            s.isPluginInstance = inPlugin;
        }
    };
} // namespace edtest
