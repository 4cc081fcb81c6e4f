/*
 * Keeps the two button rectangles in the frame's hit zones and reads them back from there, with
 * the button's number stored as the zone's sub value.
 */
#include "pianoroll/paint/SelectionActionPair.h"

namespace quillotone::selectionactions
{
    void record (HitZones& zones, Button b, juce::Rectangle<float> r) { zones.add (r, HitRegion::panel, zoneIndex, -1, (int) b); }

    std::array<juce::Rectangle<float>, 2> buttonRects (const HitZones& zones)
    {
        std::array<juce::Rectangle<float>, 2> r {};
        std::array<bool, 2> found {};
        // The sub test comes before found is indexed, since other values would overrun the two
        // slots. The first match per button wins.
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == zoneIndex && (z.sub == lfoButton || z.sub == chopButton) && !found[(size_t) z.sub])
            {
                r[(size_t) z.sub] = z.rect;
                found[(size_t) z.sub] = true;
            }
        return r;
    }

    juce::Rectangle<float> buttonRect (const HitZones& zones, Button b) { return buttonRects (zones)[(size_t) b]; }
} // namespace quillotone::selectionactions
