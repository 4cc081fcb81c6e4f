/*
 * Finds painted zones by point or region; the searches run from the back because later zones cover
 * earlier ones. The pointers they return lead into the zone list and hold only until it next
 * changes.
 */
#include "pianoroll/core/HitZones.h"

#include <algorithm>

namespace quillotone
{

const HitZone* HitZones::topmostAt (juce::Point<float> p) const noexcept
{
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        if (it->rect.contains (p))
            return &*it;
    return nullptr;
}

const HitZone* HitZones::topmostAt (juce::Point<float> p, HitRegion region) const noexcept
{
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        if (it->region == region && it->rect.contains (p))
            return &*it;
    return nullptr;
}

int HitZones::count (HitRegion region) const noexcept
{
    return (int) std::count_if (zones.begin(), zones.end(), [region] (const HitZone& z) { return z.region == region; });
}

void HitZones::removeRegion (HitRegion region)
{
    // The remaining zones keep their paint order, which topmostAt relies on.
    zones.erase (std::remove_if (zones.begin(), zones.end(), [region] (const HitZone& z) { return z.region == region; }),
                 zones.end());
}

} // namespace quillotone
