/*
 * Pins the exact results of the roll's colour helpers and of the sorting that decides which note
 * is painted over which. The colour tests build a small theme or a literal ARGB value, call one
 * helper and compare channels, mostly exactly, so a change of rounding shows up as a failure. The
 * order tests sort pointers to notes rather than the notes themselves, and compare the result with
 * a reference sort or a list of ids. The tests share no state and need no window or running roll.
 */
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/RollColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace quillotone;

namespace
{
// Sets the background alone and leaves the other theme fields at their defaults, so a test depends
// only on the background and on what it fills in itself.
ThemeColours themeWith (juce::uint32 background)
{
    ThemeColours t;
    t.background = background;
    return t;
}
} // namespace

TEST (RollColours, BrighterDarkerAndRowShades)
{
    // The channels are 100, 64 and 32. Darkening by 1.0 halves them to 50, 32 and 16. Brightening
    // halves the distance to 255, so red gives 255 - 155 / 2 = 177.5, cut to 177 (0xB1). Alpha
    // stays 0x80 in both directions.
    const juce::Colour c (0x80644020u);
    EXPECT_EQ (rollDarker (c, 1.0f), juce::Colour (0x80322010u));
    EXPECT_EQ (rollBrighter (c, 1.0f), juce::Colour (0x80B19F8Fu)); // 255 − (255 − c) / 2, truncated
    EXPECT_EQ (rollDarker (c, 0.0f), c);

    // Near-white and near-black greys make the shading choose its direction: kinds 0 and 1 darken
    // a light background and brighten a dark one, with a different amount in each case.
    const auto light = themeWith (0xFFF0F0F0u), dark = themeWith (0xFF101010u);
    const juce::Colour lightBg (light.background), darkBg (dark.background);
    EXPECT_EQ (shadeRowColour (light, 0, lightBg), rollDarker (lightBg, 0.02f));
    EXPECT_EQ (shadeRowColour (dark, 0, darkBg), rollBrighter (darkBg, 0.08f));
    EXPECT_EQ (shadeRowColour (light, 1, lightBg), rollDarker (lightBg, 0.07f));
    EXPECT_EQ (shadeRowColour (dark, 1, darkBg), rollBrighter (darkBg, 0.03f));
    for (int kind : { 3, 7 }) // kind 3 and above always darken
    {
        // Comparing red is enough here because both backgrounds are greys with three equal
        // channels.
        EXPECT_LT (shadeRowColour (light, kind, lightBg).getRed(), lightBg.getRed());
        EXPECT_LT (shadeRowColour (dark, kind, darkBg).getRed(), darkBg.getRed());
    }
    // Kind 2 also raises the saturation by a tenth, which a grey could not show, so this
    // background has a hue. The expected value is capped at 1, and the tolerance covers the
    // rounding to 8-bit channels.
    const auto tinted = themeWith (0xFF203040u);
    const auto shade2 = shadeRowColour (tinted, 2, juce::Colour (tinted.background));
    EXPECT_NEAR (shade2.getSaturation(), std::min (1.0f, rollBrighter (juce::Colour (tinted.background), 0.06f).getSaturation() * 1.1f), 0.01f);
}

TEST (RollColours, BackgroundGradientPositions)
{
    // With no stops filled in, the position has no influence, even outside 0 to 1.
    auto single = themeWith (0xFF112233u);
    for (float t : { -1.0f, 0.0f, 0.5f, 2.0f })
        EXPECT_EQ (themeBackgroundColourAt (single, t), juce::Colour (0xFF112233u)) << t;

    auto stops = themeWith (0xFF000000u);
    // Two stops share position 0.5 to make a hard edge. A quarter of the way along is halfway from
    // black to blue, 127.5, which is cut to 127. Exactly on the edge the earlier stop wins, and
    // positions beyond the ends take the end colours.
    stops.rollStops = { { 0.0f, 0xFF000000u }, { 0.5f, 0xFF0000FFu }, { 0.5f, 0xFFFF0000u }, { 1.0f, 0xFFFFFFFFu } };
    EXPECT_EQ (themeBackgroundColourAt (stops, 0.25f).getBlue(), 127);
    EXPECT_EQ (themeBackgroundColourAt (stops, 0.5f), juce::Colour (0xFF0000FFu)); // the first stop reaching t
    EXPECT_EQ (themeBackgroundColourAt (stops, 5.0f), juce::Colour (0xFFFFFFFFu));
    EXPECT_EQ (themeBackgroundColourAt (stops, -5.0f), juce::Colour (0xFF000000u));
}

TEST (RollColours, TintLuminanceAndReadableText)
{
    const juce::Colour c (0x80336699u);
    // The sign of the amount chooses white or black and its size says how far to go. An amount as
    // small as 0.0005 returns the colour untouched, and the alpha of 0x80 survives even a full
    // tint.
    EXPECT_EQ (tintTowardsWhiteOrBlack (0.0005f, c), c);
    EXPECT_EQ (tintTowardsWhiteOrBlack (1.0f, c), juce::Colour (0x80FFFFFFu));
    EXPECT_EQ (tintTowardsWhiteOrBlack (-1.0f, c), juce::Colour (0x80000000u));
    EXPECT_NEAR (relativeLuminance (juce::Colours::white), 1.0, 1e-9);
    EXPECT_NEAR (relativeLuminance (juce::Colours::black), 0.0, 1e-9);
    // The dark text colour is a near-black, 0xFF05070A, while the light one is plain white.
    EXPECT_EQ (pickReadableTextColour (juce::Colour (0xFFFFFFFFu)), juce::Colour (0xFF05070Au));
    EXPECT_EQ (pickReadableTextColour (juce::Colour (0xFF000000u)), juce::Colours::white);
    EXPECT_EQ (pickReadableTextColour (juce::Colour (0xFFFBBF24u)), juce::Colour (0xFF05070Au)); // amber reads dark
    EXPECT_EQ (pickReadableTextColour (juce::Colour (0xFF1E3A8Au)), juce::Colours::white);        // navy reads light
}

TEST (RollColours, CuePaletteAndPercentText)
{
    // Index 8 comes round to the colour of index 0, and a negative index still has to give a
    // palette colour.
    EXPECT_EQ (triggerCueColour (8), triggerCueColour (0));
    EXPECT_EQ (triggerCueColour (-1), juce::Colour (0xFFFB923Cu));
    EXPECT_EQ (triggerCueColour (1), juce::Colour (0xFFF59E0Bu));
    // Small percentages keep one decimal and larger ones drop it: 0.05 becomes 5.0% but 0.5
    // becomes 50%.
    EXPECT_EQ (formatPercent (0.05f), "5.0%");
    EXPECT_EQ (formatPercent (0.5f), "50%");
    EXPECT_EQ (formatPercent (1.0f), "100%");
}

TEST (RollColours, InteriorStopsOnlyWithThreeOrMore)
{
    juce::ColourGradient g (juce::Colours::black, 0, 0, juce::Colours::white, 10, 0, false);
    // The gradient already holds its two end colours, so a list of two stops has nothing to add
    // and the count stays at 2.
    addInteriorGradientStops (g, { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } }, 1.0f);
    EXPECT_EQ (g.getNumColours(), 2);
    // Only the two middle stops are added, giving 2 + 2 colours. The one at 0.0 is moved to 0.001,
    // since JUCE replaces the first colour when given a position of 0 or less. The opacity of 0.5
    // scales alpha 0x80 from 128 to 64.
    addInteriorGradientStops (g, { { 0.0f, 0xFF000000u }, { 0.0f, 0xFF00FF00u }, { 0.6f, 0x80FF0000u }, { 1.0f, 0xFFFFFFFFu } },
                              0.5f);
    ASSERT_EQ (g.getNumColours(), 4);
    EXPECT_NEAR (g.getColourPosition (1), 0.001, 1e-9); // clamped off the end
    EXPECT_EQ (g.getColour (2).getAlpha(), 64);
}

// Thousands of notes in a few starts, pitches and lengths (most of them tied with many others),
// given in a scattered order, some starts and lengths infinite, and once with a start that is no
// number: the drawing order is the stable sort's by start, note number and longer first, ties
// kept in the order given.
TEST (DrawOrder, ManyTiedNotesKeepTheOrderTheyCameIn)
{
    const auto reference = [] (std::vector<const NoteData*> order) {
        std::stable_sort (order.begin(), order.end(), [] (const NoteData* a, const NoteData* b) {
            if (a->startBeat != b->startBeat)
                return a->startBeat < b->startBeat;
            if (a->noteNumber != b->noteNumber)
                return a->noteNumber < b->noteNumber;
            return a->lengthBeats > b->lengthBeats;
        });
        return order;
    };
    for (const bool withNaN : { false, true })
    {
        std::vector<NoteData> notes (3000);
        for (int i = 0; i < (int) notes.size(); ++i)
        {
            // Every 11th note starts at infinity and the others on one of nine quarter-beat steps
            // from 0 to 2. With four pitches and lengths of 0.5 or infinity, 3000 notes must tie
            // in large groups.
            auto& n = notes[(size_t) i];
            n.id = i;
            n.startBeat = (i * 7) % 11 == 0 ? std::numeric_limits<double>::infinity() : 0.25 * ((i * 13) % 9);
            n.noteNumber = 60 + (i * 5) % 4;
            n.lengthBeats = i % 17 == 0 ? std::numeric_limits<double>::infinity() : 0.5 * (1 + (i * 3) % 3);
        }
        if (withNaN)
            notes[1234].startBeat = std::numeric_limits<double>::quiet_NaN();
        std::vector<const NoteData*> order;
        // 1237 and 3000 have no common factor, so the product modulo 3000 reaches each index
        // exactly once. The pointers stay valid because the vector of notes is not resized
        // afterwards.
        for (int i = 0; i < (int) notes.size(); ++i)
            order.push_back (&notes[(size_t) ((i * 1237) % (int) notes.size())]); // every note once, scattered
        const auto expected = reference (order);
        sortForNotePainter (order);
        // The vectors hold addresses, so two tied notes that changed places would fail here even
        // with equal fields.
        EXPECT_EQ (order, expected) << (withNaN ? "with a start that is no number" : "");
    }
}

TEST (DrawOrder, StartThenNoteThenLongerFirstSoloedLast)
{
    std::vector<NoteData> notes (5);
    auto set = [&] (int i, double start, int note, double len, bool solo) {
        notes[(size_t) i].id = i;
        notes[(size_t) i].startBeat = start;
        notes[(size_t) i].noteNumber = note;
        notes[(size_t) i].lengthBeats = len;
        notes[(size_t) i].solo = solo;
    };
    set (0, 2.0, 60, 1.0, false);
    set (1, 1.0, 64, 1.0, true);
    set (2, 1.0, 60, 1.0, false);
    set (3, 1.0, 60, 3.0, false);
    set (4, 0.5, 70, 1.0, false);
    std::vector<const NoteData*> order;
    for (auto& n : notes)
        order.push_back (&n);
    sortForNotePainter (order);
    std::vector<const NoteData*> soloed;
    // The soloed note leaves the main list for the second one. The remaining order is 4 at beat
    // 0.5, then 3 before 2 because it is longer at the same start and pitch, then 0 at beat 2.
    moveSoloedNotesLast (order, soloed);
    std::vector<int> ids;
    for (auto* n : order)
        ids.push_back (n->id);
    EXPECT_EQ (ids, (std::vector<int> { 4, 3, 2, 0 }));
    ASSERT_EQ (soloed.size(), 1u);
    EXPECT_EQ (soloed[0]->id, 1);

    // Snapshots (the delete fade) take start, then note number, and keep the given order on ties:
    // the shorter note 2 stays before the longer note 3, and the soloed note keeps its place.
    std::vector<const NoteData*> snapshot;
    for (auto& n : notes)
        snapshot.push_back (&n);
    sortForSnapshot (snapshot);
    ids.clear();
    for (auto* n : snapshot)
        ids.push_back (n->id);
    EXPECT_EQ (ids, (std::vector<int> { 4, 2, 3, 1, 0 }));

    // A note without pitch points gets two, the last one at time 1 and marked as an automatic end.
    // A single point keeps its value as the first of the pair, and three points pass through
    // unchanged.
    NoteData flat;
    const auto two = withTwoPitchPoints (std::move (flat));
    ASSERT_EQ (two.pitchPoints.size(), 2u);
    EXPECT_TRUE (two.pitchPoints[1].autoEndPoint);
    EXPECT_DOUBLE_EQ (two.pitchPoints[1].time, 1.0);
    NoteData one;
    one.pitchPoints = { PitchPoint { 0.3, 1.5 } };
    EXPECT_DOUBLE_EQ (withTwoPitchPoints (std::move (one)).pitchPoints[0].value, 1.5);
    NoteData three;
    three.pitchPoints = { PitchPoint { 0.0, 1.0 }, PitchPoint { 0.5, 2.0 }, PitchPoint { 1.0, 3.0 } };
    // Copied first, because the note is moved into the call and its own points can't be relied on
    // afterwards.
    const auto kept = three.pitchPoints;
    EXPECT_EQ (withTwoPitchPoints (std::move (three)).pitchPoints, kept);
}
