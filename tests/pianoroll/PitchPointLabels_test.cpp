// The tags over edited pitch points: their texts, merging, placement, fading, which points get one,
// and one drawn over a selected point.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PitchPointLabels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;
using namespace quillotone::pointlabels;

namespace
{
    TextInputs rows (bool cents)
    {
        TextInputs in;
        in.cents = cents;
        in.rowLabel = [] (int note) { return "row" + juce::String (note); };
        return in;
    }
    const juce::String cent = juce::String::charToString ((juce::juce_wchar) 0x00A2);
} // namespace

TEST (PitchPointLabels, TextsFollowTheCentsSetting)
{
    struct Case
    {
        bool cents;
        double microPitch, value;
        const char *name, *detail;
        juce::String extra;
    } cases[] = {
        {false, 0.0, 2.4, "row62", "+2.4st", ""},
        {false, 0.3, 2.4, "row62", "+2.4st", ""}, // the name ignores the micro-pitch
        {false, 0.0, -1.25, "row59", "-1.2st", ""},
        {true, 0.0, 0.25, "row60", "0st", "+25.00" + cent},
        {true, 0.0, 2.0, "row62", "+2st", ""},
        {true, 0.0, -0.75, "row59", "-1st", "+25.00" + cent},
        {true, 0.2, 0.1, "row60", "0st", "+30.00" + cent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + (c.cents ? " cents" : " semitones"));
        const auto l = labelLines (rows (c.cents), 60, c.microPitch, c.value);
        EXPECT_EQ (l.name, c.name);
        EXPECT_EQ (l.detail, c.detail);
        EXPECT_EQ (l.extra, c.extra);
    }
    EXPECT_EQ (centsText (-12.345), "-12.35" + cent);
    EXPECT_EQ (centsText (0.001), "0.00" + cent);

    // An equal division: the step's name with its degree, then the cents off the step.
    auto edo = rows (true);
    edo.divisions = 24;
    edo.edoName = [] (double p) { return "e" + juce::String (p, 1); };
    const auto l = labelLines (edo, 60, 0.0, 0.6);
    EXPECT_EQ (l.name, "e60.5  1\\24");
    EXPECT_EQ (l.detail, "+10.00" + cent);
    EXPECT_TRUE (tuningIntervalLabel (rows (true), 60, 61.0).isEmpty()) << "no tuning loaded: no interval";
}

TEST (PitchPointLabels, ALabellingTuningNamesTheIntervalFromTheFirstRootItFits)
{
    KeyTuning just;
    just.snapOn = just.loaded = just.intervalLabels = true;
    just.period = 12;
    just.degreeCents = {0.0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 1017.596, 1088.269};
    for (const char* name : {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8"})
        just.degreeNames.add (name);
    auto in = rows (true);
    in.tuning = &just;

    // A just third above the note's own C names itself, after the cents.
    const double third = 3.86314;
    EXPECT_EQ (tuningIntervalLabel (in, 60, 60.0 + third), "5/4");
    const auto l = labelLines (in, 60, 0.0, third);
    EXPECT_EQ (l.name, "row64");
    EXPECT_EQ (l.extra, "-13.69" + cent + " " + juce::String::charToString ((juce::juce_wchar) 0x00B7) + " 5/4");
    EXPECT_TRUE (tuningIntervalLabel (in, 60, 60.0 + third + 0.001).isEmpty()) << "a tenth of a cent off every degree";

    // A fifth above an A bass lies on no degree of C or E: only the harmony's root names it.
    const double fifthOverA = 57.0 + 7.01955;
    EXPECT_TRUE (tuningIntervalLabel (in, 60, fifthOverA).isEmpty());
    in.harmonyRoots = {9};
    EXPECT_EQ (tuningIntervalLabel (in, 60, fifthOverA), "3/2");
    EXPECT_EQ (tuningIntervalLabel (in, 60, 60.0 + third), "5/4") << "the note's own root is still tried";

    // A tuning that keeps its root on the key root tries that root alone.
    just.mode = 1;
    in.keyRoot = 9;
    in.harmonyRoots.clear();
    EXPECT_EQ (tuningIntervalLabel (in, 60, fifthOverA), "3/2");
    EXPECT_TRUE (tuningIntervalLabel (in, 60, 60.0 + third).isEmpty());

    // Snap off, or rows of another division: no interval.
    just.mode = 0;
    just.snapOn = false;
    EXPECT_TRUE (tuningIntervalLabel (in, 60, 60.0 + third).isEmpty());
    just.snapOn = true;
    in.divisions = 24;
    EXPECT_TRUE (tuningIntervalLabel (in, 60, 60.0 + third).isEmpty());
}

TEST (PitchPointLabels, EqualTagsMergeAndTagsStayInsideTheNoteArea)
{
    const Placement place {40.0f, 900.0f, 10.0f, 1.0f};
    Tag one;
    one.lines = labelLines (rows (false), 60, 0.0, 2.0);
    one.key = keyOf (one.lines);
    auto a = one, b = one;
    a.x = 300.0f, a.y = 200.0f;
    b.x = 400.0f, b.y = 180.0f;
    const auto merged = mergeTags ({a, b});
    ASSERT_EQ (merged.size(), 1u);
    EXPECT_FLOAT_EQ (merged[0].x, 350.0f);
    EXPECT_FLOAT_EQ (merged[0].y, 180.0f);
    EXPECT_EQ (merged[0].count, 2);
    const auto w = measure (one.lines, 1.0f);
    auto single = b;
    single.x = 350.0f;
    const auto mergedBox = tagBox (merged[0], w, place), singleBox = tagBox (single, w, place);
    EXPECT_FLOAT_EQ (mergedBox.getCentreX(), 350.0f) << "centred between them";
    EXPECT_FLOAT_EQ (singleBox.getY() - mergedBox.getY(), 9.0f) << "raised by 9";

    auto right = one;
    right.x = 895.0f, right.y = 200.0f;
    EXPECT_FLOAT_EQ (tagBox (right, w, place).getRight(), 900.0f - 4.0f);
    auto left = one;
    left.x = 30.0f, left.y = 200.0f;
    EXPECT_FLOAT_EQ (tagBox (left, w, place).getX(), 40.0f + 4.0f);

    // The second of two overlapping boxes fades to 35 %; one clear of its neighbour does not.
    const auto k = fades ({{100, 100, 80, 26}, {150, 110, 80, 26}, {400, 100, 80, 26}});
    EXPECT_EQ (k, (std::vector<float> {1.0f, 0.35f, 1.0f}));
}

TEST (PitchPointLabels, SelectedPointsGetATagButNotUnderAPitchLfo)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (68, 2.0, 4.0);
    rig.sequence.editNote (id, [] (NoteData& n) {
        n.pitchPoints = {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}};
        PitchLfo lfo;
        lfo.startTime = 0.8;
        lfo.endTime = 1.0;
        lfo.generatedPoints = {{0.8, 0.0}, {0.9, 0.5}, {1.0, 0.0}};
        n.pitchLfos = {lfo};
    });
    rig->resyncFromSequence();
    auto& selected = rig->getMouse().selectedPoints;
    selected = {{id, 1}, {id, 2}};
    const auto before = rig.paint();
    RollFrameColours colours;
    RollFrame frame {.view = rig->getView(), .model = rig->getModel(), .state = rig->getState(), .colours = colours};
    frame.mouse = &rig->getMouse();
    frame.selectedPoints = &selected;
    EXPECT_EQ (labelledPoints (frame, rig->getLocalNotes().front()), std::vector<int> {1}) << "the last point lies under the LFO";

    // On screen: the dark tag above the point at +2.
    const auto image = rig.paint();
    rig.savePng (image, "pitch-point-tag.png");
    const auto point = rig.at (4.0, 70.0);
    int tagPixels = 0;
    for (int y = (int) point.y - 45; y < (int) point.y - 15; ++y)
        for (int x = (int) point.x - 20; x < (int) point.x + 20; ++x)
            tagPixels += image.getPixelAt (x, y).getPerceivedBrightness() > 0.85f ? 1 : 0; // the white name
    EXPECT_GT (tagPixels, 15);
    selected.clear();
    const auto cleared = rig.paint();
    int after = 0;
    for (int y = (int) point.y - 45; y < (int) point.y - 15; ++y)
        for (int x = (int) point.x - 20; x < (int) point.x + 20; ++x)
            after += cleared.getPixelAt (x, y).getPerceivedBrightness() > 0.85f ? 1 : 0;
    EXPECT_LT (after, tagPixels / 4) << "no tag without a selected point";
    juce::ignoreUnused (before);
}

// The roll's own tuning: once Tuning Snap loads a tuning that names its degrees, a point on one of
// them carries the degree's name after its cents, and the tag grows to hold it.
TEST (PitchPointLabels, TheLoadedTuningNamesTheIntervalOnTheRollsTags)
{
    rollrig::RollRig rig;
    const double justThird = 12.0 * std::log2 (5.0 / 4.0); // 3.8631 semitones over the note
    const int id = rig.addNote (60, 2.0, 4.0);
    rig.sequence.editNote (id, [justThird] (NoteData& n) { n.pitchPoints = {{0.0, 0.0}, {0.5, justThird}, {1.0, 0.0}}; });
    rig->resyncFromSequence();
    rig->getMouse().selectedPoints = {{id, 1}};
    RollFrameColours colours;
    RollFrame frame {.view = rig->getView(), .model = rig->getModel(), .state = rig->getState(), .colours = colours};
    frame.timeline = &rig->getTimelinePaint();
    const auto extra = [&] { return labelLinesFor (frame, rig->getLocalNotes().front(), justThird).extra; };
    const auto middot = juce::String::charToString ((juce::juce_wchar) 0x00B7);
    // Pixels of the tag's band (above the point) that differ between two pictures.
    const auto tagChanges = [&rig] (const juce::Image& a, const juce::Image& b) {
        const auto point = rig.at (4.0, 60.0 + 3.8631);
        int changed = 0;
        for (int y = (int) point.y - 42; y < (int) point.y - 16; ++y)
            for (int x = (int) point.x - 150; x < (int) point.x + 150; ++x)
                changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return changed;
    };

    EXPECT_EQ (extra(), "-13.69" + cent) << "no tuning loaded";
    const auto plain = rig.paint();

    auto& state = rig->getState();
    state.tuningSnapOn = true;
    state.tuningId = 0; // the catalogue's first: 5-Limit Major, every degree named by its ratio
    rig->loadSelectedTuning();
    EXPECT_EQ (extra(), "-13.69" + cent + " " + middot + " 5/4");
    EXPECT_EQ (labelLinesFor (frame, rig->getLocalNotes().front(), justThird + 0.01).extra, "-12.69" + cent) << "off the degree";
    const auto named = rig.paint();
    rig.savePng (plain, "tag-without-tuning.png");
    rig.savePng (named, "tag-with-interval.png");
    EXPECT_GT (tagChanges (named, plain), 150) << "the tag holds the interval's name";
    EXPECT_EQ (tagChanges (rig.paint(), named), 0);

    state.tuningSnapOn = false;
    rig->loadSelectedTuning();
    EXPECT_EQ (extra(), "-13.69" + cent) << "snap off: no interval";
}
