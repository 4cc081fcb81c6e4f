/*
 * Both functions count a pitch in whole steps from MIDI 60, so a snapped pitch and its name agree
 * on the same step. Naming then tries letters, accidentals and arrows that land on that step and
 * keeps the cheapest spelling. The octave comes last, since it depends on the spelling that won.
 */
#include "pianoroll/core/EdoNames.h"

#include <cmath>

namespace quillotone
{
namespace
{
double stepOf (int n) { return n < 2 || n == 12 ? 1.0 : 12.0 / n; }
long long roundAway (double v) { return (long long) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5)); }
int modulo (long long a, int n) { return (int) (((a % n) + n) % n); }
} // namespace

double snapPitchToEdoStep (double pitch, int divisions)
{
    const double step = stepOf (divisions);
    return 60.0 + (double) roundAway ((pitch - 60.0) / step) * step;
}

juce::String edoNoteName (double pitch, int n)
{
    if (n < 1)
        return {};
    const double step = stepOf (n);
    const long long k = roundAway ((pitch - 60.0) / step);
    const int target = modulo (k, n);
    const int fifth = (int) roundAway (n * std::log2 (1.5));
    const int sharp = 7 * fifth - 4 * n;
    // When a sharp is a single step, arrows cost more than accidentals, so 61 in 12 divisions is
    // "C#" and not "^C".
    const double arrowCost = sharp < 2 ? 2.5 : 1.0;
    const int range = std::max (sharp / 2 + 1, 3);
    static const int fifths[7] = { 0, 2, 4, -1, 1, 3, 5 };
    static const char* const letters[7] = { "C", "D", "E", "F", "G", "A", "B" };
    int bestL = 0, bestA = 0, bestU = 0;
    double bestCost = 1e18;
    for (int L = 0; L < 7; ++L)
    {
        const int natural = modulo ((long long) fifth * fifths[L], n);
        for (int a = -2; a <= 2; ++a)
        {
            // With a sharp of zero or fewer steps (7 divisions: 7 * 4 - 4 * 7 = 0) accidentals
            // would not raise the pitch, so only arrows are tried.
            if (sharp < 1 && a != 0)
                continue;
            for (int u = -range; u <= range; ++u)
            {
                if (modulo ((long long) natural + (long long) a * sharp + u, n) != target)
                    continue;
                const double cost = std::abs (u) * arrowCost + std::abs (a) * 1.2 + (a < 0 ? 0.01 : 0.0) + L * 0.0001;
                if (cost < bestCost)
                {
                    bestCost = cost;
                    bestL = L;
                    bestA = a;
                    bestU = u;
                }
            }
        }
    }
    // The octave belongs to the bare letter, so accidentals and arrows are taken off first: in 24
    // divisions 59.5 is "vC5", because its C sits at 60. The small addend keeps rounding error
    // from dropping an exact C by an octave.
    const int octave = (int) std::floor (((double) (k - ((long long) bestA * sharp + bestU)) * step + 60.0) / 12.0 + 0.000001);
    juce::String text;
    for (int i = 0; i < std::abs (bestU); ++i)
        text << (bestU < 0 ? "v" : "^");
    text << letters[bestL];
    if (bestA > 0)
        text << juce::String::repeatedString ("#", bestA);
    else if (bestA < 0)
        text << juce::String::repeatedString ("b", -bestA);
    return text + juce::String (octave);
}
} // namespace quillotone
