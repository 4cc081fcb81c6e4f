#pragma once

class AppSettings;

namespace quillotone::gridlook
{
// The grid page's sliders written into the settings store in memory (the design panel saves them).
// Control 0 beat lines, 1 all subdivisions together, 2 pitch rows, 3 detail, 4..8 one subdivision's
// strength, 9..13 the zoom at which a subdivision appears; position 0..1 (clamped). False for an
// unknown control.
bool setFromSlider (AppSettings&, int control, float position);

// Where a slider's knob sits for a value on a logarithmic range.
float sliderPositionFromLogValue (float value, float low, float high) noexcept;
} // namespace quillotone::gridlook
