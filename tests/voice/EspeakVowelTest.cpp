// The tracker's vowel measure on vowels we did not synthesise: espeak-ng speaks them, a Python
// script measures their formants with an LPC of its own, and our medians must agree with it and
// with published adult averages. The F2 pick adds no threshold of its own (it reuses the strength
// and prominence an F2 needs to be kept), so no voice here tuned it.

#include "EspeakFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    struct Range
    {
        double low, high;
    };

    struct Reference
    {
        Range f1, f2;
    };

    // Adult averages: /i/, /a/ and /u/ of a man as the usual vowel charts give them; his /e/ and /o/,
    // and every female vowel, span the means of Peterson and Barney and of Hillenbrand with 15 %
    // either side.
    const Reference& referenceFor (const std::string& name)
    {
        static const std::map<std::string, Reference> male = {
            {"i", {{250, 350}, {2000, 2800}}}, {"e", {{400, 610}, {1560, 2400}}}, {"a", {{650, 850}, {1000, 1400}}},
            {"o", {{420, 660}, {710, 1050}}},  {"u", {{250, 400}, {700, 1000}}},
        };
        static const std::map<std::string, Reference> female = {
            {"i", {{265, 500}, {2350, 3200}}}, {"e", {{410, 840}, {1750, 2900}}}, {"a", {{720, 1080}, {1040, 1780}}},
            {"o", {{470, 680}, {780, 1190}}},  {"u", {{310, 530}, {800, 1270}}},
        };
        const auto split = name.find ('_');
        const auto vowel = name.substr (split + 1);
        return (name.rfind ("female", 0) == 0 ? female : male).at (vowel);
    }
} // namespace

TEST (EspeakVowels, OurFormantsAgreeWithAnIndependentLpcAndTheVowelCharts)
{
    const auto skip = espeakfix::missingTools();
    if (skip.isNotEmpty())
        GTEST_SKIP() << skip.toStdString();
    const auto& fixtures = espeakfix::vowels();
    ASSERT_EQ (fixtures.size(), 20u) << "the script made no vowels";

    std::map<std::string, espeakfix::Measured> ours;
    for (const auto& v : fixtures)
    {
        const auto m = espeakfix::measure (v.file);
        ours[v.name] = m;
        SCOPED_TRACE (v.name + ": ours " + std::to_string (m.f1) + " / " + std::to_string (m.f2) + ", lpc "
                      + std::to_string (v.f1) + " / " + std::to_string (v.f2));
        EXPECT_NEAR (m.f1, v.f1, 0.15 * v.f1);
        EXPECT_NEAR (m.f2, v.f2, 0.15 * v.f2);
        const auto& ref = referenceFor (v.name);
        EXPECT_GE (m.f1, ref.f1.low);
        EXPECT_LE (m.f1, ref.f1.high);
        EXPECT_GE (m.f2, ref.f2.low);
        EXPECT_LE (m.f2, ref.f2.high);
    }

    for (const char* voice : {"male", "female", "male2", "female2"})
    {
        auto at = [&] (const char* vowel) { return ours[std::string (voice) + "_" + vowel]; };
        SCOPED_TRACE (voice);
        EXPECT_GT (at ("i").frontness, at ("e").frontness);
        EXPECT_GT (at ("e").frontness, at ("a").frontness);
        EXPECT_GT (at ("a").frontness, at ("o").frontness);
        EXPECT_GT (at ("a").frontness, at ("u").frontness);
        for (const char* other : {"i", "e", "o", "u"})
            EXPECT_GT (at ("a").openness, at (other).openness) << other;
    }
}
