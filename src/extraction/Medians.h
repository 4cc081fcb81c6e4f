#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quillotone::extract
{
    // The middle value (the upper of the two middle ones for an even count), 0 for none: for
    // levels and pitches read over a span, where a few outliers must not move the reading.
    inline double upperMedianOf (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        const size_t mid = v.size() / 2;
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)mid, v.end());
        return v[mid];
    }

    // The middle value (the mean of the two middle ones for an even count), 0 for none: for a
    // typical value of a few readings, where which of two middle ones is taken would matter.
    inline double medianOf (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        const size_t mid = v.size() / 2;
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)mid, v.end());
        if (v.size() % 2 == 1)
            return v[mid];
        return 0.5 * (v[mid] + *std::max_element (v.begin(), v.begin() + (std::ptrdiff_t)mid));
    }
} // namespace quillotone::extract
