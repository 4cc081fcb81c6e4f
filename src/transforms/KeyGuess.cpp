/*
 * Builds a histogram of pitch classes weighted by note length and correlates it with a major and a
 * minor profile at twelve roots. The profile half of that correlation is prepared once by centre,
 * the histogram half is redone per root, and the best pair then decides the flat spelling.
 */
#include "transforms/KeyGuess.h"

#include "model/MusicHelpers.h"

#include <array>
#include <cmath>

namespace quillotone
{
namespace
{
    using Profile = std::array<double, 12>;
    constexpr Profile majorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    constexpr Profile minorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    struct Centred
    {
        Profile values {};
        double sumOfSquares = 0.0;
    };

    // Taking the mean away makes the later dot product a correlation, so overall note length does
    // not sway the score.
    Centred centre (const Profile& p)
    {
        double mean = 0.0;
        for (double v : p)
            mean += v / 12.0;
        Centred c;
        for (size_t k = 0; k < 12; ++k)
        {
            c.values[k] = p[k] - mean;
            c.sumOfSquares += c.values[k] * c.values[k];
        }
        return c;
    }
} // namespace

std::optional<GuessedKey> guessKeyFromNotes (const std::vector<NoteData>& notes)
{
    std::array<double, 12> histogram {};
    bool any = false;
    for (const auto& n : notes)
    {
        if (n.ghosted || !(n.lengthBeats > 0.0))
            continue;
        // The second modulo is for negative note numbers, as % keeps the sign: -1 gives -1, then
        // 11.
        histogram[(size_t) (((n.noteNumber % 12) + 12) % 12)] += n.lengthBeats;
        any = true;
    }
    if (!any)
        return std::nullopt;

    static const Centred major = centre (majorProfile), minor = centre (minorProfile);
    // Below the lowest possible correlation of -1, so the first candidate is taken.
    double best = -2.0;
    GuessedKey key;
    for (int r = 0; r < 12; ++r)
    {
        Profile x {};
        double mean = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            // Rotation puts the candidate root at index 0: with r = 7, x[0] reads histogram[7].
            x[(size_t) k] = histogram[(size_t) ((r + k) % 12)];
            mean += x[(size_t) k] / 12.0;
        }
        double s = 0.0;
        for (auto& v : x)
        {
            v -= mean;
            s += v * v;
        }
        for (int scale = 0; scale < 2; ++scale)
        {
            const auto& p = scale == 0 ? major : minor;
            double dot = 0.0;
            for (size_t k = 0; k < 12; ++k)
                dot += x[k] * p.values[k];
            // Twelve equal weights leave s at zero; scoring 0 avoids dividing by it.
            const double score = s > 0.0 ? dot / std::sqrt (s * p.sumOfSquares) : 0.0;
            if (score > best + 1.0e-12)
            {
                best = score;
                key.root = r;
                key.scaleIndex = scale;
            }
        }
    }
    key.useFlats = preferFlatSpelling (key.root, key.scaleIndex == 0 ? kMajorScaleMask : kNaturalMinorScaleMask);
    return key;
}

} // namespace quillotone
