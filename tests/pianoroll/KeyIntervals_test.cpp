// The key column's interval labels under a loaded tuning: the texts, the root they count from, the
// fitting rule and what the keys show.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PlayheadPitches.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/tuning/KeyTuning.h"
#include "ui/StyleFonts.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
NoteData note (int id, int number, double start, double length)
{
    NoteData n;
    n.id = id;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

const juce::String cent (juce::CharPointer_UTF8 ("\xc2\xa2"));

KeyTuning justTwelve()
{
    KeyTuning t;
    t.snapOn = t.loaded = t.intervalLabels = true;
    t.degreeCents = { 0.0, 111.731, 203.91, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 1017.596, 1088.269 };
    return t;
}
} // namespace

TEST (KeyIntervals, DegreeTexts)
{
    auto t = justTwelve();
    EXPECT_EQ (keyIntervalText (t, 4), "+386.31" + cent);
    EXPECT_EQ (keyIntervalText (t, -8), "+386.31" + cent); // degrees wrap by the period
    t.degreeCents.resize (3);
    EXPECT_EQ (keyIntervalText (t, 7), "+700.00" + cent); // not in the list: d × 1200 / period
    t.period = 5;
    EXPECT_EQ (keyIntervalText (t, 3), "+720.00" + cent);
    // One name per degree names them; any other count falls back to cents.
    t.degreeNames = { "P1", "m2", "M2", "m3", "M3" };
    EXPECT_EQ (keyIntervalText (t, 4), "M3");
    t.degreeNames.add ("x");
    EXPECT_EQ (keyIntervalText (t, 4), "+960.00" + cent);
    // Labels need snap, a loaded tuning and the label switch together.
    auto off = justTwelve();
    off.loaded = false;
    EXPECT_FALSE (off.labelsOn());
    EXPECT_TRUE (justTwelve().labelsOn());
}

TEST (KeyIntervals, RootFollowsTheHarmonyUnlessFixed)
{
    // A held C3 bass under an E5 that starts later; a lone A4 after both.
    const std::vector<NoteData> notes = { note (1, 48, 0.0, 4.0), note (2, 76, 1.0, 1.0), note (3, 69, 6.0, 1.0),
                                          note (4, 43, 1.0, 2.0) };
    auto t = justTwelve();
    const std::set<int> none, selectedA = { 3 };
    struct Case
    {
        const char* what;
        int mode, keyRoot, current;
        const std::set<int>* selected;
        double cursor;
        int expected;
    };
    const Case cases[] = {
        { "current note over a held bass: the lowest sounding (G2)", 0, 2, 2, &none, 0.0, 7 },
        { "current note alone: its own class (A)", 0, 2, 3, &none, 0.0, 9 },
        { "first selected when there is no current note", 0, 2, -1, &selectedA, 0.0, 9 },
        { "no anchor: the bass at the cursor (C)", 0, 2, -1, &none, 0.5, 0 },
        { "no anchor and nothing at the cursor: the key root", 0, 2, -1, &none, 5.0, 2 },
        { "fixed root mode keeps the key root", 1, 2, 2, &none, 0.5, 2 },
    };
    for (const auto& c : cases)
    {
        t.mode = c.mode;
        IntervalRootInputs in;
        in.keyRoot = c.keyRoot;
        in.currentNoteId = c.current;
        in.selectedNoteIds = c.selected;
        in.cursorBeat = c.cursor;
        EXPECT_EQ (keyIntervalRoot (t, notes, in), c.expected) << c.what;
    }
    // The tuning's offset is taken off the bass before its class is read.
    EXPECT_EQ (findBassPitchClassAt (notes, 0.5, -1, 1.0), 11);
    EXPECT_EQ (findBassPitchClassAt (notes, 5.0, -1, 0.0), -1);
    // The strict note counts only inside its span; others reach a millionth of a beat early.
    EXPECT_EQ (findBassPitchClassAt (notes, 1.0 - 1.0e-7, 4, 0.0), 0);
    EXPECT_EQ (findBassPitchClassAt (notes, 1.0 - 1.0e-7, -1, 0.0), 7);
}

TEST (KeyIntervals, FittingDropsTheOctaveFirst)
{
    const auto font = sairaSemiBoldFont (12.0f);
    const juce::String interval = "+386.31" + cent;
    EXPECT_EQ (fitKeyLabel ("C5", interval, font, 200), "C5  " + interval);
    EXPECT_EQ (fitKeyLabel ("C5", interval, font, 40), "C " + interval);
    EXPECT_EQ (fitKeyLabel ("C#-1", interval, font, 40), "C# " + interval);
    EXPECT_EQ (fitKeyLabel ("C5", {}, font, 10), "C5");
    // At the edge: 1.1 × the box still fits.
    const int exact = (int) std::ceil (font.getStringWidthFloat ("C5  " + interval) / 1.1f);
    EXPECT_EQ (fitKeyLabel ("C5", interval, font, exact), "C5  " + interval);
}

// On the keys: the root's row tinted amber with an amber label, the others labelled with intervals.
TEST (KeyIntervals, KeysShowTheRootTintAndIntervalLabels)
{
    rollrig::RollRig rig;
    rig.sequence.setNotesRenumbered ({ note (0, 64, 0.0, 4.0) });
    rig.tick();
    auto& v = rig.view();
    v.zoomY = 20.0f * 128.0f / (float) (v.height - v.noteAreaTop);
    v.scrollY = 58.0f;
    v.keyColumnWidth = 110;
    const auto plain = rig.paint();
    rig->getTimelinePaint().keyTuning = justTwelve();
    rig->getState().playMarkerBeat = 1.0; // the cursor stands on the E: it is the root
    const auto image = rig.paint();
    rig.savePng (plain, "keys-plain.png");
    rig.savePng (image, "keys-intervals.png");

    const float r = v.getRowHeight();
    const auto rowPixel = [&] (const juce::Image& im, int n, int x) { return im.getPixelAt (x, (int) (v.noteNumberToY (n) + r * 0.5f)); };
    // The E rows carry the amber tint and bar (blue falls away); a D row does not change colour.
    for (int e : { 64, 52 })
    {
        EXPECT_LT (rowPixel (image, e, 108).getBlue() + 60, rowPixel (plain, e, 108).getBlue()) << e;
        EXPECT_LT (rowPixel (image, e, 40).getBlue() + 20, rowPixel (plain, e, 40).getBlue()) << e;
    }
    EXPECT_EQ (rowPixel (image, 62, 108), rowPixel (plain, 62, 108));
    // Labels grow by their interval text: more ink across the row than the plain note name.
    const auto ink = [&] (const juce::Image& im, int n) {
        const auto base = rowPixel (im, n, 106);
        int count = 0;
        const int top = (int) v.noteNumberToY (n);
        for (int x = 2; x < 100; ++x)
            for (int y = top + 2; y < top + (int) r - 2; ++y)
                if (!rollrig::nearColour (im.getPixelAt (x, y), base, 40))
                    ++count;
        return count;
    };
    EXPECT_GT (ink (image, 67), ink (plain, 67) + 20); // G: "G4  +315.64¢" against "G4"
    // The root's label is amber on a dark key.
    bool amber = false;
    const int top = (int) v.noteNumberToY (64);
    for (int x = 2; x < 100 && !amber; ++x)
        for (int y = top + 2; y < top + (int) r - 2 && !amber; ++y)
            amber = rollrig::nearColour (image.getPixelAt (x, y), juce::Colour (0xFFFBBF24u), 50);
    EXPECT_TRUE (amber);
}

// The keys' audition bend: the centre 8192 for every key while no twelve-degree tuning is loaded and
// on; with one, each key bends by its degree's cents off equal temperament plus the global offset.
TEST (KeyIntervals, TheKeysBendByTheirDegreeOnlyWithATuningOn)
{
    KeyTuning just;
    just.degreeCents = { 0, 111.73, 203.91, 315.64, 386.31, 498.04, 590.22, 701.96, 813.69, 884.36, 1017.6, 1088.27 };
    const double units = 8192.0 / 48.0;
    struct Case
    {
        const char* what;
        bool snapOn, loaded;
        int period;
    } off[] = { { "snap off", false, true, 12 }, { "not loaded", true, false, 12 }, { "not twelve degrees", true, true, 19 } };
    for (const auto& c : off)
    {
        auto t = just;
        t.snapOn = c.snapOn;
        t.loaded = c.loaded;
        t.period = c.period;
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ (keyTuningBend (t, 0, n, units), 8192) << c.what << " " << n;
    }
    auto on = just;
    on.snapOn = on.loaded = true;
    on.referenceOffsetSemitones = 0.25;
    // (root, key, wheel): a just fifth is 1.96 cents sharp, a just third 13.69 flat; 48 semitones a range.
    const int table[][3] = { { 0, 60, 8235 }, { 0, 67, 8238 }, { 0, 64, 8211 }, { 7, 67, 8235 }, { 7, 74, 8238 }, { 0, 127, 8238 } };
    for (const auto& [root, n, wheel] : table)
        EXPECT_EQ (keyTuningBend (on, root, n, units), wheel) << root << " " << n;
}

// On an equal division the keys bend to their division step, the tuning's own degree cents counted
// from the root step: the harmony's degree with key-relative degrees, 60 without, the tuning's root
// key when it fixes one. Off, unloaded or with another degree count: the centre for every key.
TEST (KeyIntervals, OnAnEqualDivisionTheKeysBendToTheirStepFromTheRootDegree)
{
    constexpr int n = 19;
    const double step = 12.0 / n, units = 8192.0 / 48.0;
    KeyTuning t;
    t.snapOn = t.loaded = true;
    t.period = n;
    for (int d = 0; d < n; ++d)
        t.degreeCents.push_back (d * 1200.0 / n + (d == 3 ? 30.0 : 0.0)); // degree 3 is 30 cents sharp
    t.referenceOffsetSemitones = 0.1;
    const auto wrap = [] (long v) { return (int) (((v % n) + n) % n); };
    struct Case
    {
        const char* what;
        int degreeRoot;
        bool keyRelative;
        int rootKey;
        int sharpStep; // the steps (mod n) that sound 30 cents sharp; -1 none
    } cases[] = {
        { "no harmony: each key its own root", -1, true, -1, -1 },
        { "the harmony on degree 0", 0, true, -1, 3 },
        { "the harmony on degree 5", 5, true, -1, 8 },
        { "degrees from 60 whatever the harmony", 5, false, -1, 3 },
        { "the tuning's root key 62 (step 3)", 5, true, 62, 6 },
    };
    for (const auto& c : cases)
    {
        auto tuning = t;
        tuning.keyRelative = c.keyRelative;
        tuning.rootKey = c.rootKey;
        for (int key = 0; key < 128; ++key)
        {
            const long s = std::lround ((key - 60) / step);
            const bool sharp = c.sharpStep >= 0 && wrap (s) == c.sharpStep;
            const double pitch = 60.0 + step * (double) s + (sharp ? 0.3 : 0.0) + 0.1;
            const int expected = std::clamp ((int) std::lround (8192.0 + (pitch - key) * units), 0, 16383);
            ASSERT_NEAR (edoKeyTuningBend (tuning, n, key, c.degreeRoot, units), expected, 1) << c.what << " " << key;
        }
    }
    struct Off
    {
        const char* what;
        bool snapOn, loaded;
        int divisions;
    } off[] = { { "snap off", false, true, n }, { "not loaded", true, false, n }, { "another division", true, true, 31 } };
    for (const auto& o : off)
    {
        auto tuning = t;
        tuning.snapOn = o.snapOn;
        tuning.loaded = o.loaded;
        for (int key = 0; key < 128; ++key)
            ASSERT_EQ (edoKeyTuningBend (tuning, o.divisions, key, 0, units), 8192) << o.what << " " << key;
    }
}
