/*
 * Maps slider positions from 0 to 1 onto the grid's appearance settings, and gives the inverse for
 * the logarithmic ones. The editor's entry point passes a position on and repaints only if the
 * control number was known.
 */
#include "pianoroll/menus/GridAppearance.h"

#include "pianoroll/PianoRollEditor.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::gridlook
{
namespace
{
// The finer divisions' shares relative to the first, as the defaults have them.
constexpr float defaultRatios[4] = { 0.948718f, 0.6923078f, 0.5641026f, 0.43589747f };

float share (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }
} // namespace

bool setFromSlider (AppSettings& s, int control, float position)
{
    // A position that is not a finite number counts as 0.
    const float p = std::isfinite (position) ? std::clamp (position, 0.0f, 1.0f) : 0.0f;
    if (control == 0)
        s.gridBeatPct = p;
    else if (control == 1)
    {
        // One slider for all subdivisions keeps their proportions; from nothing it restores the defaults'.
        const float old = s.gridSubPct[0];
        // The first share is replaced only after the loop. With shares 0.5 and 0.25, moving to 0.8
        // gives 0.8 and 0.4.
        for (int i = 1; i < 5; ++i)
        {
            const float ratio = old <= 0.001f ? defaultRatios[i - 1] : s.gridSubPct[(size_t) i] / old;
            s.gridSubPct[(size_t) i] = share (p * ratio);
        }
        s.gridSubPct[0] = p;
    }
    else if (control == 2)
        s.gridRowPct = p;
    else if (control == 3)
    {
        // Positions 0, 0.5 and 1 give 0.5, 1 and 2.
        float detail = std::clamp (0.5f * std::pow (4.0f, p), 0.5f, 2.0f);
        if (std::abs (detail - 1.0f) <= 0.03f)
            detail = 1.0f; // the middle clicks into the plain grid
        s.gridDetail = detail;
    }
    else if (control >= 4 && control <= 8)
        s.gridSubPct[(size_t) (control - 4)] = p;
    else if (control >= 9 && control <= 13)
        s.gridAppear[(size_t) (control - 9)] = std::clamp ((float) std::round (10.0 * std::pow (400.0, (double) p)), 8.0f, 4000.0f);
    else
        return false;
    return true;
}

// For 200 between 10 and 4000 this gives 0.5. The negated comparisons also turn NaN away.
float sliderPositionFromLogValue (float value, float low, float high) noexcept
{
    if (!(value > 0.0f) || !(low > 0.0f) || !(high > low))
        return 0.0f;
    return std::clamp (std::log (value / low) / std::log (high / low), 0.0f, 1.0f);
}
} // namespace quillotone::gridlook

void PianoRollEditor::setGridAppearanceFromSlider (int control, float position)
{
    if (quillotone::gridlook::setFromSlider (AppSettings::instance(), control, position))
        repaint();
}
