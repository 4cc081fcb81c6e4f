/*
 * Builds tuning records in two forms. Ratio, cents and equal-step tunings store each degree's
 * deviation in cents from a twelve-tone key, while scale tunings store the degrees themselves with
 * a repeat period. Ratio texts pass through ratioTextToCents on their way into either form, and
 * buildTuningCatalogue calls the builders in a fixed order. No state is shared between calls.
 */
#include "transforms/TuningCatalogue.h"

#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{
namespace
{
using Texts = std::vector<juce::String>;

// The five-limit major scale every just table starts from, with one degree changed or two.
Texts justRatios (std::initializer_list<std::pair<int, const char*>> changes)
{
    Texts t { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "16/9", "15/8" };
    // The change { 10, "9/5" } replaces "16/9" and leaves the other degrees alone. Degrees must
    // lie in 0..11, as the index is not checked.
    for (const auto& [degree, ratio] : changes)
        t[(size_t) degree] = ratio;
    return t;
}

// Twelve labels, named ones given by degree.
Texts labels (std::initializer_list<std::pair<int, const char*>> named)
{
    // Degrees that are not named keep an empty label.
    Texts t (12);
    for (const auto& [degree, ratio] : named)
        t[(size_t) degree] = ratio;
    return t;
}

// Quarter-comma meantone: eleven fifths of a quarter of the syntonic comma narrower than pure,
// from three flats (k = -3) to eight sharps (k = 8), reduced into one octave.
TuningPreset quarterCommaMeantone()
{
    // Four of these fifths make the ratio 5/1, a pure major third plus two octaves, so one fifth
    // is the fourth root of 5, about 696.578 cents.
    const double fifth = 1200.0 * std::log2 (std::pow (5.0, 0.25));
    double cents[12] = {};
    // A fifth spans seven keys, and twelve consecutive values of k reach each degree exactly once.
    // C++ keeps the sign in %, hence the added 12: k = -3 gives -21, then -9, then degree 3.
    // Adding ten octaves keeps fmod's input positive without changing the remainder, so that
    // degree gets 9910.265 mod 1200 = 310.265 cents.
    for (int k = -3; k <= 8; ++k)
        cents[((7 * k) % 12 + 12) % 12] = std::fmod (k * fifth + 12000.0, 1200.0);

    TuningPreset t;
    t.name = "Meantone (1/4 comma)";
    t.category = "Historical";
    t.rootDependent = true;
    t.numIntervals = 12;
    t.degreeNames.assign (12, {});
    // Stored as the distance from the equal-tempered key: degree 3 at 310.265 cents becomes
    // +10.265.
    for (int i = 0; i < 12; ++i)
        t.centOffsets.push_back (cents[i] - 100.0 * i);
    t.degreeNames[0] = "1/1";
    // The tempered fifths make the major third pure; label it only when that holds.
    if (std::abs (cents[4] - 386.3137) <= 0.01)
        t.degreeNames[4] = "5/4";
    return t;
}

TuningPreset shrutiScale()
{
    // The first entry has no slash and yields exactly 0 cents, so makeScaleTuning puts no extra 0
    // in front and the scale keeps 22 degrees.
    const char* ratios[] = { "1",     "256/243", "16/15", "10/9", "9/8",     "32/27", "6/5",    "5/4",
                             "81/64", "4/3",     "27/20", "45/32", "729/512", "3/2",   "128/81", "8/5",
                             "5/3",   "27/16",   "16/9",  "9/5",  "15/8",    "243/128" };
    std::vector<double> cents;
    for (const auto* r : ratios)
        cents.push_back (ratioTextToCents (r));
    return makeScaleTuning ("22 Shruti (Indian)", "World", std::move (cents), 1200.0, true);
}
} // namespace

double ratioTextToCents (const juce::String& ratio)
{
    const int slash = ratio.indexOfChar ('/');
    const double numerator = safefiles::leadingNumber (slash < 0 ? ratio : ratio.substring (0, slash));
    const double denominator = slash < 0 ? 1.0 : safefiles::leadingNumber (ratio.substring (slash + 1));
    // Written as negated comparisons so that NaN is rejected along with zero and negative numbers.
    // The fallback of 0 cents is the same value a unison gives, so callers cannot tell the two
    // apart.
    if (!(numerator > 0.0) || !(denominator > 0.0))
        return 0.0;
    const double cents = 1200.0 * std::log2 (numerator / denominator);
    return std::isfinite (cents) ? cents : 0.0;
}

TuningPreset makeRatioTuning (const juce::String& name, const juce::String& category, const std::vector<juce::String>& ratioTexts)
{
    TuningPreset t;
    t.name = name;
    t.category = category;
    t.rootDependent = true;
    t.numIntervals = 12;
    t.degreeNames = ratioTexts;
    // The position in the list decides the key: "5/4" at index 4 is 386.314 cents and is stored as
    // -13.686. The interval count is fixed at 12, so callers pass twelve texts.
    for (size_t i = 0; i < ratioTexts.size(); ++i)
        t.centOffsets.push_back (ratioTextToCents (ratioTexts[i]) - 100.0 * (double) i);
    return t;
}

TuningPreset makeCentsTuning (const juce::String& name, const juce::String& category, const std::vector<double>& cents,
                              const std::vector<juce::String>& labelTexts)
{
    TuningPreset t;
    t.name = name;
    t.category = category;
    t.rootDependent = true;
    t.numIntervals = 12;
    t.degreeNames = labelTexts;
    // The labels play no part in the numbers: 351 cents at index 4 is stored as -49 whether or not
    // that degree has a label.
    for (size_t i = 0; i < cents.size(); ++i)
        t.centOffsets.push_back (cents[i] - 100.0 * (double) i);
    return t;
}

TuningPreset makeEdoTuning (int n)
{
    TuningPreset t;
    t.name = juce::String (n) + "-EDO";
    t.category = "EDO";
    t.rootDependent = false;
    t.numIntervals = n;
    for (int i = 0; i < n; ++i)
    {
        const double e = 1200.0 * i / n;
        // In 19-EDO step 1 lies at 63.158 cents, nearest to 100, and is stored as -36.842. A step
        // midway between two keys goes to the upper one, so 50 cents in 24-EDO becomes -50.
        t.centOffsets.push_back (e - 100.0 * std::round (e / 100.0));
    }
    return t;
}

TuningPreset makeScaleTuning (const juce::String& name, const juce::String& category, std::vector<double> scaleCents,
                              double periodCents, bool rootDependent)
{
    // An empty list becomes the single degree 0. The negated test also puts a 0 in front of a NaN
    // first degree.
    if (scaleCents.empty() || !(std::abs (scaleCents.front()) <= 1e-9))
        scaleCents.insert (scaleCents.begin(), 0.0);
    TuningPreset t;
    t.name = name;
    t.category = category;
    t.rootDependent = rootDependent;
    // The count is taken before the vector is moved out on the next line, and it includes a 0 that
    // was put in front.
    t.numIntervals = (int) scaleCents.size();
    t.scaleCents = std::move (scaleCents);
    t.periodCents = periodCents > 1.0 ? periodCents : 1200.0;
    return t;
}

std::vector<TuningPreset> buildTuningCatalogue()
{
    const char* just = "Just Intonation";
    std::vector<TuningPreset> c;
    // The entries below number exactly 23. Since positions are stored, a new tuning can only go at
    // the end.
    c.reserve (23);
    c.push_back (makeRatioTuning ("5-Limit Major", just, justRatios ({})));
    c.push_back (makeRatioTuning ("5-Limit Minor", just, justRatios ({ { 10, "9/5" } })));
    c.push_back (makeRatioTuning ("7-Limit", just, justRatios ({ { 6, "7/5" }, { 10, "7/4" } })));
    c.push_back (makeRatioTuning ("11-Limit", just, justRatios ({ { 6, "11/8" }, { 10, "7/4" } })));
    c.push_back (makeRatioTuning ("13-Limit", just, justRatios ({ { 6, "11/8" }, { 8, "13/8" }, { 10, "7/4" } })));
    // These seven take positions 5 to 11, with 12-EDO at 5.
    for (int n : { 12, 17, 19, 22, 24, 31, 53 })
        c.push_back (makeEdoTuning (n));
    c.push_back (makeRatioTuning ("Pythagorean", "Historical",
                                  { "1/1", "256/243", "9/8", "32/27", "81/64", "4/3", "729/512", "3/2", "128/81", "27/16",
                                    "16/9", "243/128" }));
    c.push_back (quarterCommaMeantone());
    // The cents are given directly and labels only for some degrees; degree 7 at 696.09 is stored
    // as -3.91 and stays unlabelled.
    c.push_back (makeCentsTuning ("Werckmeister III", "Historical",
                                  { 0, 90.225, 192.18, 294.135, 390.225, 498.045, 588.27, 696.09, 792.18, 888.27, 996.09,
                                    1092.18 },
                                  labels ({ { 0, "1/1" }, { 1, "256/243" }, { 3, "32/27" }, { 5, "4/3" }, { 6, "1024/729" },
                                            { 8, "128/81" }, { 10, "16/9" } })));
    c.push_back (makeCentsTuning ("Kirnberger III", "Historical",
                                  { 0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.18, 889.735,
                                    996.09, 1088.269 },
                                  labels ({ { 0, "1/1" }, { 1, "256/243" }, { 3, "32/27" }, { 4, "5/4" }, { 5, "4/3" },
                                            { 6, "45/32" }, { 8, "128/81" }, { 10, "16/9" }, { 11, "15/8" } })));
    // The list already starts at 0, so the record has five intervals per 1200-cent period.
    c.push_back (makeScaleTuning ("Slendro (Gamelan)", "World", { 0, 231, 474, 717, 955 }, 1200.0, false));
    c.push_back (makeScaleTuning ("Pelog (Gamelan)", "World", { 0, 120, 270, 540, 670, 800, 950 }, 1200.0, false));
    c.push_back (makeCentsTuning ("Maqam Rast", "World", { 0, 100, 204, 300, 351, 498, 600, 702, 800, 906, 1000, 1050 },
                                  labels ({ { 0, "1/1" }, { 2, "9/8" }, { 5, "4/3" }, { 7, "3/2" }, { 9, "27/16" } })));
    // Kept apart from the other equal divisions because it holds position 19; moving it into the
    // loop above would shift the entries in between.
    c.push_back (makeEdoTuning (7));
    c.push_back (makeRatioTuning ("Harmonic Series", "Special",
                                  { "1/1", "17/16", "9/8", "19/16", "5/4", "21/16", "23/16", "3/2", "25/16", "27/16",
                                    "7/4", "15/8" }));
    // Differs from the preceding table only at degrees 6 and 8, where 11/8 and 13/8 replace 23/16
    // and 25/16. Degree 6 is therefore stored as -48.682 here and as +28.274 there.
    c.push_back (makeRatioTuning ("Carlos Harmonic", "Special",
                                  { "1/1", "17/16", "9/8", "19/16", "5/4", "21/16", "11/8", "3/2", "13/8", "27/16", "7/4",
                                    "15/8" }));
    c.push_back (shrutiScale());
    return c;
}

} // namespace quillotone
