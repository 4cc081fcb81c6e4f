/*
 * Holds two current levels and a capped list of trace points; a false result lets the roll skip
 * its repaint.
 */
#include "pianoroll/voice/VoiceTrace.h"

namespace quillotone
{
bool VoiceTrace::setLevels (float a, float b) noexcept
{
    if (a == level1 && b == level2)
        return false;
    level1 = a;
    level2 = b;
    return true;
}

void VoiceTrace::reset (int mode)
{
    points.clear();
    points.reserve ((std::size_t)maxPoints);
    laneMode = mode;
}

bool VoiceTrace::append (double beat, float a, float b, float laneValue, int mode, float pressure, float slide, float pan)
{
    if (mode != laneMode)
    {
        // Lane values recorded under another mode become -1, while beats, levels, pressure, slide
        // and pan stay.
        for (auto& p : points)
            p.laneValue = -1.0f;
        laneMode = mode;
    }
    if ((int)points.size() >= maxPoints)
        return false;
    points.push_back ({(float)beat, a, b, laneValue, pressure, slide, pan});
    return true;
}
} // namespace quillotone
