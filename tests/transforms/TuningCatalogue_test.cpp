// The built-in tunings: their order, names and kinds, every degree's cents worked out here from its
// ratio or its cents (1200 · log2 (ratio)), the builders' rules, and a cross-check against the
// scale tables SuperCollider ships, read by a small parser of its own.

#include "transforms/TuningCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace quillotone;

namespace
{
// A text without a slash fills n alone and d stays 1, so "3" is 3. Text with no number gives 0,
// whose cents are minus infinity, so a mistyped ratio in a table fails its comparison instead of
// passing unseen.
double ratio (const char* text)
{
    // Parsed here with the C library rather than the code under test.
    double n = 0.0, d = 1.0;
    if (std::sscanf (text, "%lf/%lf", &n, &d) < 1)
        return 0.0;
    return n / d;
}

// An octave, 2/1, is 1200 cents; 3/2 is about 701.955.
double centsOf (double r) { return 1200.0 * std::log2 (r); }

// The cents of every degree of a twelve-degree offset tuning, above its root.
std::vector<double> degreeCents (const TuningPreset& t)
{
    // Offsets are stored relative to the twelve-tone key of the same degree, so 100 cents per
    // degree are added back: degree 4 at -13.69 becomes 386.31.
    std::vector<double> out;
    for (size_t i = 0; i < t.centOffsets.size(); ++i)
        out.push_back (t.centOffsets[i] + 100.0 * (double) i);
    return out;
}

// Takes a list written in braces, as the shruti check does; the overload below takes the named
// tables.
std::vector<double> fromRatios (std::initializer_list<const char*> ratios)
{
    std::vector<double> out;
    for (const auto* r : ratios)
        out.push_back (centsOf (ratio (r)));
    return out;
}

// The size check comes first because the loop indexes both lists. A failed ASSERT leaves just this
// helper, and the calling test goes on.
void expectDegrees (const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                    const juce::String& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << what << " degree " << i;
}

// One ratio per semitone above the root, so the position in the list is the degree: 4 is 5/4 and 7
// is 3/2.
const std::vector<const char*> fiveLimit { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "16/9", "15/8" };

// Works on a copy of the five-limit table. The keys are degrees and index the list unchecked, so
// they must lie from 0 to 11.
std::vector<const char*> fiveLimitWith (std::map<int, const char*> changes)
{
    auto t = fiveLimit;
    for (const auto& [d, r] : changes)
        t[(size_t) d] = r;
    return t;
}

std::vector<double> fromRatios (const std::vector<const char*>& ratios)
{
    std::vector<double> out;
    for (const auto* r : ratios)
        out.push_back (centsOf (ratio (r)));
    return out;
}
} // namespace

TEST (TuningCatalogue, OrderNamesAndKinds)
{
    const auto c = buildTuningCatalogue();
    // Stops here if the size is wrong, because the loop below reads 23 entries by index.
    ASSERT_EQ (c.size(), 23u);
    struct Row
    {
        const char* name;
        const char* category;
        char kind; // r ratios, c cents, e equal division, s scale
        bool rootDependent;
        int n;
    };
    // The order matters: the tests further down pick tunings by index, and 7-EDO sits at 19, apart
    // from the other equal divisions. A new entry in the middle would shift them.
    const Row rows[23] = {
        { "5-Limit Major", "Just Intonation", 'r', true, 12 },   { "5-Limit Minor", "Just Intonation", 'r', true, 12 },
        { "7-Limit", "Just Intonation", 'r', true, 12 },         { "11-Limit", "Just Intonation", 'r', true, 12 },
        { "13-Limit", "Just Intonation", 'r', true, 12 },        { "12-EDO", "EDO", 'e', false, 12 },
        { "17-EDO", "EDO", 'e', false, 17 },                     { "19-EDO", "EDO", 'e', false, 19 },
        { "22-EDO", "EDO", 'e', false, 22 },                     { "24-EDO", "EDO", 'e', false, 24 },
        { "31-EDO", "EDO", 'e', false, 31 },                     { "53-EDO", "EDO", 'e', false, 53 },
        { "Pythagorean", "Historical", 'r', true, 12 },          { "Meantone (1/4 comma)", "Historical", 'c', true, 12 },
        { "Werckmeister III", "Historical", 'c', true, 12 },     { "Kirnberger III", "Historical", 'c', true, 12 },
        { "Slendro (Gamelan)", "World", 's', false, 5 },         { "Pelog (Gamelan)", "World", 's', false, 7 },
        { "Maqam Rast", "World", 'c', true, 12 },                { "7-EDO", "EDO", 'e', false, 7 },
        { "Harmonic Series", "Special", 'r', true, 12 },         { "Carlos Harmonic", "Special", 'r', true, 12 },
        { "22 Shruti (Indian)", "World", 's', true, 22 },
    };
    for (size_t i = 0; i < 23; ++i)
    {
        const auto& t = c[i];
        const auto& r = rows[i];
        SCOPED_TRACE (juce::String ((int) i) + " " + r.name);
        EXPECT_EQ (t.name, juce::String (r.name));
        EXPECT_EQ (t.category, juce::String (r.category));
        EXPECT_EQ (t.rootDependent, r.rootDependent);
        EXPECT_EQ (t.numIntervals, r.n);
        EXPECT_TRUE (t.builtIn);
        EXPECT_TRUE (t.sourcePath.isEmpty() && t.kbmName.isEmpty() && t.keyboardCents.empty());
        EXPECT_EQ (t.kbmMiddleNote, -1);
        EXPECT_EQ (t.kbmShiftCents, 0.0);
        EXPECT_EQ (t.periodCents, 1200.0);
        // A tuning fills one of two lists. Scales keep cents above the root in scaleCents,
        // starting at 0; the other kinds keep distances from twelve-tone keys in centOffsets. Code
        // that reads the wrong list finds it empty.
        if (r.kind == 's')
        {
            EXPECT_EQ ((int) t.scaleCents.size(), r.n);
            EXPECT_TRUE (t.centOffsets.empty());
            EXPECT_EQ (t.scaleCents.front(), 0.0);
        }
        else
        {
            EXPECT_EQ ((int) t.centOffsets.size(), r.n);
            EXPECT_TRUE (t.scaleCents.empty());
        }
        // Ratio and cents tunings carry twelve labels, some of which may be empty; equal divisions
        // and scales have none.
        EXPECT_EQ (t.degreeNames.size(), r.kind == 'r' || r.kind == 'c' ? 12u : 0u);
    }
    EXPECT_EQ (c[7].name, "19-EDO");

    // Building again must give the same values exactly, so a repeated build doesn't depend on the
    // first.
    const auto again = buildTuningCatalogue();
    ASSERT_EQ (again.size(), c.size());
    for (size_t i = 0; i < c.size(); ++i)
    {
        EXPECT_EQ (again[i].name, c[i].name);
        EXPECT_EQ (again[i].centOffsets, c[i].centOffsets);
        EXPECT_EQ (again[i].scaleCents, c[i].scaleCents);
        EXPECT_EQ (again[i].degreeNames, c[i].degreeNames);
    }
}

TEST (TuningCatalogue, DegreeCentsTable)
{
    const auto c = buildTuningCatalogue();
    struct Row
    {
        int index;
        std::vector<double> cents;
        // Compared as text, so the spelling of a ratio matters too, not just its value. An empty
        // label marks a degree for which no ratio is shown.
        std::vector<const char*> labels; // empty: the ratios themselves
    };
    const std::vector<const char*> pythagorean { "1/1", "256/243", "9/8", "32/27", "81/64", "4/3", "729/512", "3/2", "128/81", "27/16", "16/9", "243/128" };
    const std::vector<const char*> harmonic { "1/1", "17/16", "9/8", "19/16", "5/4", "21/16", "23/16", "3/2", "25/16", "27/16", "7/4", "15/8" };
    // Differs from the harmonic table above at two degrees: 11/8 instead of 23/16 at 6, and 13/8
    // instead of 25/16 at 8.
    const std::vector<const char*> carlos { "1/1", "17/16", "9/8", "19/16", "5/4", "21/16", "11/8", "3/2", "13/8", "27/16", "7/4", "15/8" };
    // Uses one list twice, for the expected cents and for the expected labels.
    const auto ratioRow = [] (int index, const std::vector<const char*>& ratios) { return Row { index, fromRatios (ratios), ratios }; };
    const std::vector<Row> rows {
        ratioRow (0, fiveLimit),
        ratioRow (1, fiveLimitWith ({ { 10, "9/5" } })),
        ratioRow (2, fiveLimitWith ({ { 6, "7/5" }, { 10, "7/4" } })),
        ratioRow (3, fiveLimitWith ({ { 6, "11/8" }, { 10, "7/4" } })),
        ratioRow (4, fiveLimitWith ({ { 6, "11/8" }, { 8, "13/8" }, { 10, "7/4" } })),
        ratioRow (12, pythagorean),
        ratioRow (20, harmonic),
        ratioRow (21, carlos),
        { 13, { 0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843, 1082.892 },
          { "1/1", "", "", "", "5/4", "", "", "", "", "", "", "" } },
        { 14, { 0, 90.225, 192.18, 294.135, 390.225, 498.045, 588.27, 696.09, 792.18, 888.27, 996.09, 1092.18 },
          { "1/1", "256/243", "", "32/27", "", "4/3", "1024/729", "", "128/81", "", "16/9", "" } },
        { 15, { 0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.18, 889.735, 996.09, 1088.269 },
          { "1/1", "256/243", "", "32/27", "5/4", "4/3", "45/32", "", "128/81", "", "16/9", "15/8" } },
        { 18, { 0, 100, 204, 300, 351, 498, 600, 702, 800, 906, 1000, 1050 },
          { "1/1", "", "9/8", "", "", "4/3", "", "3/2", "", "27/16", "", "" } },
    };
    for (const auto& r : rows)
    {
        const auto& t = c[(size_t) r.index];
        // Meantone's table is given to three decimals; the others are exact.
        expectDegrees (degreeCents (t), r.cents, r.index == 13 ? 5e-4 : 1e-9, t.name);
        // Checked before the loop, which indexes degreeNames by the expected labels.
        ASSERT_EQ (t.degreeNames.size(), r.labels.size()) << t.name;
        for (size_t i = 0; i < r.labels.size(); ++i)
            EXPECT_EQ (t.degreeNames[i], juce::String (r.labels[i])) << t.name << " label " << i;
    }

    // The spelled-out offsets of the five-limit major table.
    const double major[12] = { 0, 11.73, 3.91, 15.64, -13.69, -1.96, -9.78, 1.96, 13.69, -15.64, -3.91, -11.73 };
    // These are distances from the keys, rounded to two decimals, hence the 0.005: 5/4 is 386.314
    // cents, 400 less than that key gives -13.686, written -13.69.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR (c[0].centOffsets[(size_t) i], major[i], 0.005) << i;

    // Whole cents are held exactly by a double, so this scale and the next are compared with no
    // tolerance.
    expectDegrees (c[16].scaleCents, { 0, 231, 474, 717, 955 }, 0.0, "slendro");
    expectDegrees (c[17].scaleCents, { 0, 120, 270, 540, 670, 800, 950 }, 0.0, "pelog");
    expectDegrees (c[22].scaleCents,
                   fromRatios ({ "1", "256/243", "16/15", "10/9", "9/8", "32/27", "6/5", "5/4", "81/64", "4/3", "27/20", "45/32",
                                 "729/512", "3/2", "128/81", "8/5", "5/3", "27/16", "16/9", "9/5", "15/8", "243/128" }),
                   1e-9, "shruti");
}

TEST (TuningCatalogue, EqualDivisions)
{
    const auto c = buildTuningCatalogue();
    // The positions of the eight equal divisions in the catalogue.
    for (const int index : { 5, 6, 7, 8, 9, 10, 11, 19 })
    {
        const auto& t = c[(size_t) index];
        const int n = t.numIntervals;
        ASSERT_EQ ((int) t.centOffsets.size(), n) << t.name;
        for (int i = 0; i < n; ++i)
        {
            const double e = 1200.0 * i / n;
            // Adding 0.5 before floor sends a half up. Degree 1 of 19-EDO is 63.158 cents, nearest
            // key 100, offset -36.842; degree 2 is 126.316, also nearest 100, offset 26.316. Two
            // degrees can thus share a key.
            const double nearestKey = 100.0 * std::floor (e / 100.0 + 0.5);
            EXPECT_NEAR (t.centOffsets[(size_t) i], e - nearestKey, 1e-9) << t.name << " degree " << i;
            EXPECT_LE (std::abs (t.centOffsets[(size_t) i]), 50.0 + 1e-9);
        }
    }
    // Twelve divisions fall on the keys, so the offsets must be exactly 0, not just close to it.
    for (double v : c[5].centOffsets)
        EXPECT_EQ (v, 0.0);
    EXPECT_NEAR (c[7].centOffsets[1], -36.84, 0.005);
    EXPECT_NEAR (c[7].centOffsets[2], 26.32, 0.005);
    // 24-EDO's quarter tones lie exactly half way: the halves round away from zero (up).
    EXPECT_NEAR (c[9].centOffsets[1], -50.0, 1e-9);

    EXPECT_EQ (makeEdoTuning (5).name, "5-EDO");
    // A count of 0 or less makes no degrees, but numIntervals still holds the number that was
    // passed in, so it can't be used as the size of the list.
    EXPECT_TRUE (makeEdoTuning (0).centOffsets.empty());
    EXPECT_TRUE (makeEdoTuning (-3).centOffsets.empty());
    EXPECT_EQ (makeEdoTuning (-3).numIntervals, -3);
}

TEST (TuningCatalogue, Builders)
{
    struct RatioRow
    {
        const char* text;
        double cents;
    };
    // Reading stops at the first character that isn't part of a number, on either side of the
    // slash, so "5x/4y" is 5/4. A zero or negative value, a zero divisor, an overflow and text
    // with no number all give 0 cents instead of an infinity or an error.
    for (const auto& r : { RatioRow { "3", centsOf (3.0) }, RatioRow { "3/2", centsOf (1.5) }, RatioRow { "0/4", 0.0 },
                           RatioRow { "abc", 0.0 }, RatioRow { "5/0", 0.0 }, RatioRow { "-3/2", 0.0 },
                           RatioRow { "7/4 harmonic", centsOf (1.75) }, RatioRow { " 9/8", centsOf (1.125) },
                           RatioRow { "5x/4y", centsOf (1.25) }, RatioRow { "1e999/1", 0.0 }, RatioRow { "", 0.0 } })
        EXPECT_NEAR (ratioTextToCents (r.text), r.cents, 1e-9) << r.text;
    EXPECT_NEAR (ratioTextToCents ("3"), 1901.955, 5e-4);

    // numIntervals is 12 however many ratios are given, so here it differs from the size of the
    // list.
    const auto t = makeRatioTuning ("R", "Cat", { "1/1", "3", "x" });
    EXPECT_EQ (t.numIntervals, 12);
    EXPECT_TRUE (t.rootDependent);
    ASSERT_EQ (t.centOffsets.size(), 3u);
    // "3" stands at degree 1, so the key's 100 cents come off: 1901.955 - 100 = 1801.955.
    EXPECT_NEAR (t.centOffsets[1], centsOf (3.0) - 100.0, 1e-9);
    EXPECT_NEAR (t.centOffsets[2], -200.0, 1e-9) << "an unreadable ratio is 0 cents";
    EXPECT_EQ (t.degreeNames, (std::vector<juce::String> { "1/1", "3", "x" }));

    // 90 - 100 = -10 at degree 1 and 210 - 200 = 10 at degree 2.
    const auto cents = makeCentsTuning ("C", "Cat", { 0.0, 90.0, 210.0 }, { "1/1", "", "9/8" });
    expectDegrees (cents.centOffsets, { 0.0, -10.0, 10.0 }, 1e-12, "cents tuning");
    EXPECT_EQ (cents.degreeNames.size(), 3u);

    // The list doesn't start at 0, so a 0 is put in front and counted: two values give three
    // intervals.
    const auto s = makeScaleTuning ("S", "Cat", { 120, 270 }, 1200.0, true);
    EXPECT_EQ (s.scaleCents, (std::vector<double> { 0, 120, 270 }));
    EXPECT_EQ (s.numIntervals, 3);
    EXPECT_TRUE (s.centOffsets.empty());
    // A first value of 1e-10 passes for the root and is kept as it is. The 1e-8 further down
    // doesn't, and gets a 0 in front, so it ends with two intervals. A period of 0.5 is replaced
    // by 1200, while 1900 is kept.
    const auto near0 = makeScaleTuning ("S", "Cat", { 0.0000000001, 500 }, 0.5, false);
    EXPECT_EQ (near0.scaleCents, (std::vector<double> { 0.0000000001, 500 }));
    EXPECT_EQ (near0.numIntervals, 2);
    EXPECT_EQ (near0.periodCents, 1200.0);
    EXPECT_FALSE (near0.rootDependent);
    // An empty list still gives a scale with its root.
    EXPECT_EQ (makeScaleTuning ("S", "Cat", {}, 1900.0, true).scaleCents, (std::vector<double> { 0.0 }));
    EXPECT_EQ (makeScaleTuning ("S", "Cat", { 1e-8 }, 1900.0, true).periodCents, 1900.0);
    EXPECT_EQ (makeScaleTuning ("S", "Cat", { 1e-8 }, 1900.0, true).numIntervals, 2);
}

namespace
{
// A reader for the few forms SuperCollider's tuning table uses: numbers, a/b, (x), x.sqrt, x ** y,
// products and quotients.
struct ScExpression
{
    // A reference, so the text must outlive the reader. The position p is shared by the methods:
    // product calls power, power calls primary, and primary goes back to product inside brackets.
    const std::string& s;
    size_t p = 0;
    // Once false it stays false, so an error deep inside brackets still shows at the end.
    bool ok = true;

    void skip()
    {
        // The cast keeps a byte above 127 from becoming a negative argument, for which isspace is
        // undefined.
        while (p < s.size() && std::isspace ((unsigned char) s[p]))
            ++p;
    }
    double primary()
    {
        skip();
        double v = 0.0;
        if (p < s.size() && s[p] == '(')
        {
            ++p;
            v = product();
            skip();
            ok = ok && p < s.size() && s[p] == ')';
            ++p;
        }
        else
        {
            const size_t start = p;
            while (p < s.size() && std::isdigit ((unsigned char) s[p]))
                ++p;
            // A point belongs to the number only when a digit follows. In "2.sqrt" it is left in
            // place for the check at the end of this method.
            if (p + 1 < s.size() && s[p] == '.' && std::isdigit ((unsigned char) s[p + 1]))
                for (++p; p < s.size() && std::isdigit ((unsigned char) s[p]); ++p) {}
            // No digits at the position means an error, and the value stays 0.
            ok = ok && p > start;
            if (p > start)
                v = std::stod (s.substr (start, p - start));
        }
        if (s.compare (p, 5, ".sqrt") == 0)
        {
            p += 5;
            v = std::sqrt (v);
        }
        return v;
    }
    // Binds tighter than a product and takes one exponent: 2 ** (1/12) is read whole. In a chain
    // such as 2 ** 3 ** 2 the second ** is left over, and evaluateSc then reports the text as
    // unreadable.
    double power()
    {
        double v = primary();
        skip();
        if (s.compare (p, 2, "**") == 0)
        {
            p += 2;
            v = std::pow (v, primary());
        }
        return v;
    }
    // Works from left to right, so 12/4*2 is 6. A "**" is not taken for a multiplication.
    double product()
    {
        double v = power();
        for (;;)
        {
            skip();
            if (p < s.size() && s[p] == '*' && s.compare (p, 2, "**") != 0)
                ++p, v *= power();
            else if (p < s.size() && s[p] == '/')
                ++p, v /= power();
            else
                return v;
        }
    }
};

// Clears ok but doesn't set it, so one flag can cover a whole list of expressions. Text left over
// after the expression counts as an error too. The value is returned either way, so the caller
// must look at ok.
double evaluateSc (const std::string& text, bool& ok)
{
    ScExpression e { text };
    const double v = e.product();
    e.skip();
    ok = ok && e.ok && e.p == text.size();
    return v;
}

// The degrees of one entry of the table in cents: a list of ratios (".ratiomidi") or an equal
// division "(0 .. n-1) * step" in semitones. Empty when the entry is missing or unreadable.
std::vector<double> scTuningCents (const std::string& source, const std::string& key)
{
    // The backslash in front and the arrow behind make this match a whole key, not the start or
    // the end of a longer one.
    const auto at = source.find ("\\" + key + " ->");
    if (at == std::string::npos)
        return {};
    const auto call = source.find ("Tuning.new(", at);
    if (call == std::string::npos)
        return {};
    // "Tuning.new(" has 11 characters, so this is the first one of its argument.
    const auto open = call + 11;
    bool ok = true;
    std::vector<double> out;
    if (source[open] == '(')
    {
        // (0 .. last) * step
        const auto dots = source.find ("..", open);
        const auto close = source.find (')', dots);
        const int last = std::stoi (source.substr (dots + 2, close - dots - 2));
        const auto comma = source.find (',', close);
        const auto star = source.find ('*', close);
        // The step is what stands between the star and the next comma. With a last index of 18 and
        // a step of 12/19 semitones there are 19 degrees, and degree 1 is 63.158 cents.
        const double step = evaluateSc (source.substr (star + 1, comma - star - 1), ok);
        for (int i = 0; i <= last; ++i)
            out.push_back (100.0 * i * step);
        // An unreadable step gives an empty list, which then fails the caller's size check.
        return ok ? out : std::vector<double> {};
    }
    const auto close = source.find (']', open);
    const auto body = source.substr (open + 1, close - open - 1);
    size_t start = 0;
    int depth = 0;
    // Runs one past the end so that the last item, with no comma after it, is taken too. The depth
    // keeps a comma inside brackets from splitting an item.
    for (size_t i = 0; i <= body.size(); ++i)
    {
        if (i < body.size() && body[i] == '(')
            ++depth;
        if (i < body.size() && body[i] == ')')
            --depth;
        if (i == body.size() || (body[i] == ',' && depth == 0))
        {
            auto item = body.substr (start, i - start);
            // Trimmed at both ends, line breaks included, since a list may run over several lines.
            // An item of blanks alone becomes empty and makes the entry unreadable.
            item.erase (0, item.find_first_not_of (" \t\r\n"));
            item.erase (item.find_last_not_of (" \t\r\n") + 1);
            out.push_back (centsOf (evaluateSc (item, ok)));
            start = i + 1;
        }
    }
    // Without this suffix the numbers aren't ratios, and turning them into cents above would be
    // wrong, so the entry is refused.
    if (source.compare (close + 1, 10, ".ratiomidi") != 0)
        return {};
    return ok ? out : std::vector<double> {};
}

// Asks the package manager where the table is installed. Where dpkg can't be started, the package
// is absent or the listed file is gone, the result is an empty File, and the test is skipped
// rather than failed.
juce::File supercolliderScaleFile()
{
    juce::ChildProcess dpkg;
    if (!dpkg.start ("dpkg -L supercollider-common", juce::ChildProcess::wantStdOut))
        return {};
    const auto listing = dpkg.readAllProcessOutput();
    for (const auto& line : juce::StringArray::fromLines (listing))
        if (line.endsWith ("/Scale.sc") && juce::File (line).existsAsFile())
            return juce::File (line);
    return {};
}
} // namespace

TEST (TuningCatalogue, AgreesWithSuperCollider)
{
    const auto file = supercolliderScaleFile();
    if (file == juce::File())
        GTEST_SKIP() << "supercollider-common is not installed (scripts/install-deps installs it)";
    const auto source = file.loadFileAsString().toStdString();
    const auto c = buildTuningCatalogue();

    struct Row
    {
        const char* key;
        int index;
    };
    // Twelve-degree offset tunings compared degree by degree in cents above the root.
    for (const auto& r : { Row { "pythagorean", 12 }, Row { "just", 1 }, Row { "sept2", 2 }, Row { "wcHarm", 21 },
                           Row { "kirnberger", 15 } })
    {
        // Twelve values are required before comparing, so a missing key fails here by name. Note
        // that "just" goes with index 1, the table with 9/5 at degree 10, not with index 0.
        const auto theirs = scTuningCents (source, r.key);
        ASSERT_EQ (theirs.size(), 12u) << r.key;
        expectDegrees (degreeCents (c[(size_t) r.index]), theirs, 0.001, r.key);
    }
    expectDegrees (c[22].scaleCents, scTuningCents (source, "sruti"), 0.001, "sruti");
    // Equal divisions: each degree's distance from its nearest twelve-tone key.
    for (const auto& r : { Row { "et19", 7 }, Row { "et22", 8 }, Row { "et24", 9 }, Row { "et31", 10 }, Row { "et53", 11 } })
    {
        // Their degrees are cents above the root, ours distances from a key, so the nearest key is
        // taken off theirs first. std::round sends a half away from zero, the direction the
        // quarter tones need: 50 goes to 100 and gives -50.
        const auto theirs = scTuningCents (source, r.key);
        const auto& ours = c[(size_t) r.index];
        ASSERT_EQ (theirs.size(), ours.centOffsets.size()) << r.key;
        for (size_t i = 0; i < theirs.size(); ++i)
            EXPECT_NEAR (ours.centOffsets[i], theirs[i] - 100.0 * std::round (theirs[i] / 100.0), 0.001) << r.key << " " << i;
    }
}
