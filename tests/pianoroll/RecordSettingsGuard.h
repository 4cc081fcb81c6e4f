#pragma once

#include "settings/AppSettings.h"

// Keeps the process-wide take reduction settings for a test's lifetime and puts them back after
// it, however the test ends.
namespace rollrig
{
    struct RecordSettingsGuard
    {
        AppSettings& s = AppSettings::instance();
        const int mode = s.recordSimplifyMode;
        const float strength = s.recordSimplifyStrength, strengthExpr = s.recordSimplifyStrengthExpr;
        const bool captureLfos = s.recordCaptureLFOs;

        ~RecordSettingsGuard()
        {
            s.recordSimplifyMode = mode;
            s.recordSimplifyStrength = strength;
            s.recordSimplifyStrengthExpr = strengthExpr;
            s.recordCaptureLFOs = captureLfos;
        }
    };
} // namespace rollrig
