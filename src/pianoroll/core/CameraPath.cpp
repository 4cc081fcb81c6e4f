/*
 * Finds the first pair of neighbouring points around a beat and blends their values by the elapsed
 * fraction of the time between them.
 */
#include "pianoroll/core/CameraPath.h"

#include <cstddef>

namespace quillotone
{

double evaluateCameraPath (const std::vector<PitchPoint>& path, double beat) noexcept
{
    if (path.empty())
        return 0.0;
    if (beat <= path.front().time)
        return path.front().value;
    if (beat >= path.back().time)
        return path.back().value;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const auto& p0 = path[i];
        const auto& p1 = path[i + 1];
        if (!(p0.time <= beat && p1.time >= beat))
            continue;
        const double span = p1.time - p0.time;
        const double t = span > 0.0 ? (beat - p0.time) / span : 0.0;
        const double a = p0.value, b = p1.value;
        if (!p0.hasHandles() && !p1.hasHandles())
            return (1.0 - t) * a + t * b;
        // The time fraction serves directly as the curve parameter, so only the handles' vertical
        // offsets shape the result. Halfway, the four weights are 1/8, 3/8, 3/8 and 1/8.
        const double u = 1.0 - t;
        // The second and fourth handle fields: hiy of the first point, hoy of the second.
        return u * u * u * a + 3.0 * u * u * t * (a + p0.handleInY) + 3.0 * u * t * t * (b + p1.handleOutY) + t * t * t * b;
    }
    // A NaN beat fails every comparison above and ends here.
    return 0.0;
}

} // namespace quillotone
