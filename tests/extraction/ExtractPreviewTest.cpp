// Extracted notes as the roll previews them in each notes mode, and the bend-range warnings.
#include "extraction/ExtractPreview.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    // Every test starts from this one note, so a changed field is the only difference. Curve
    // points hold time as a fraction of the note first, then cents; an empty curve means the
    // extraction found no bend to show.
    ExtractedNote note (std::vector<ExtractedPitchPoint> curve = {}, double centsOffset = 0.0)
    {
        ExtractedNote n;
        n.midiNote = 64;
        n.startBeat = 1.0;
        n.lengthBeats = 0.5;
        n.velocity = 90;
        n.centsOffset = centsOffset;
        n.pitchCurve = std::move (curve);
        return n;
    }

    // The status is Notes whatever is passed in. The warnings given here stand for those of the
    // extraction itself, which the preview adds after its own.
    ExtractionResult resultOf (std::vector<ExtractedNote> notes, std::vector<std::string> warnings = {})
    {
        ExtractionResult r;
        r.status = ExtractionStatus::Notes;
        r.notes = std::move (notes);
        r.warnings = std::move (warnings);
        return r;
    }

    // Flattens the pitch lane to pairs so that a whole lane can be compared at once. Values are
    // semitones, while the extracted curve is in cents: 30 cents reads 0.3 here.
    std::vector<std::pair<double, double>> points (const NoteData& n)
    {
        std::vector<std::pair<double, double>> out;
        for (const auto& p : n.pitchPoints)
            out.emplace_back (p.time, p.value);
        return out;
    }
} // namespace

TEST (ExtractPreview, OutOfRangeValuesAreClampedAndEmptyLanesGetTheirDefaultLines)
{
    auto loud = note();
    loud.midiNote = 130;
    loud.velocity = 0;
    // A length of zero has to come out as the 0.001 beat minimum, so the previewed note still has
    // an extent.
    loud.lengthBeats = 0.0;
    auto low = note();
    low.midiNote = -4;
    low.velocity = 400;
    const auto preview = buildExtractPreview (resultOf ({loud, low}), notesStraight, 48);
    ASSERT_EQ (preview.notes.size(), 2u);
    const auto& a = preview.notes[0];
    EXPECT_EQ (a.noteNumber, 127);
    EXPECT_EQ (a.velocity, 1);
    EXPECT_DOUBLE_EQ (a.lengthBeats, 0.001);
    EXPECT_DOUBLE_EQ (a.startBeat, 1.0);
    EXPECT_EQ (preview.notes[1].noteNumber, 0);
    EXPECT_EQ (preview.notes[1].velocity, 127);
    // Without a curve the lane still gets two points, at the note's start and end, both at zero
    // bend.
    EXPECT_EQ (points (a), (std::vector<std::pair<double, double>> {{0.0, 0.0}, {1.0, 0.0}}));
    ASSERT_EQ (a.pressurePoints.size(), 2u);
    // The default lines differ by lane: pressure rests at 1.0, slide and pan at the middle, 0.5.
    EXPECT_EQ (a.pressurePoints[1].value, 1.0);
    EXPECT_EQ (a.slidePoints[0].value, 0.5);
    EXPECT_EQ (a.panPoints[1].value, 0.5);
}

TEST (ExtractPreview, BentNotesTakeTheCurveHeldOutToBothEnds)
{
    struct Case
    {
        const char* what;
        std::vector<ExtractedPitchPoint> curve;
        std::vector<std::pair<double, double>> expected;
    };
    // In the first case nothing sits at 0 or 1, so 0.3 is copied back to 0 and -0.5 on to 1,
    // making four points of two. In the second, -0.2 and 1.5 clamp to exactly 0 and 1, the ends
    // are taken and no copy is added.
    const Case cases[] = {
        {"inner points are copied out to 0 and 1", {{0.1, 30.0, 1.0}, {0.7, -50.0, 1.0}},
         {{0.0, 0.3}, {0.1, 0.3}, {0.7, -0.5}, {1.0, -0.5}}},
        {"times outside the note are clamped, without copies", {{-0.2, 10.0, 1.0}, {1.5, 20.0, 1.0}}, {{0.0, 0.1}, {1.0, 0.2}}},
        {"points are sorted by time", {{0.8, 20.0, 1.0}, {0.0, 0.0, 1.0}, {1.0, 40.0, 1.0}}, {{0.0, 0.0}, {0.8, 0.2}, {1.0, 0.4}}},
    };
    for (const auto& c : cases)
    {
        const auto preview = buildExtractPreview (resultOf ({note (c.curve)}), notesBent, 48);
        ASSERT_EQ (preview.notes.size(), 1u) << c.what;
        const auto got = points (preview.notes[0]);
        // The loop below indexes both lists by i, so a differing length has to end the test first.
        ASSERT_EQ (got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (got[i].first, c.expected[i].first) << c.what << " #" << i;
            EXPECT_NEAR (got[i].second, c.expected[i].second, 1e-12) << c.what << " #" << i;
        }
        // In bent mode the points carry the deviation, so microPitch stays at zero.
        EXPECT_EQ (preview.notes[0].microPitch, 0.0) << c.what;
    }
}

TEST (ExtractPreview, BendsBeyondTheReceiversRangeAreWarnedAboutButKept)
{
    struct Case
    {
        const char* what;
        double cents;
        int range;
        const char* warning; // empty: none
    };
    // The limit is range * 100 cents, with a range of 0 raised to 1, and only a bend strictly
    // beyond it warns: 200 over 2 semitones passes, 250 does not. The size of the bend counts, so
    // -130 is reported as 130, and notes are numbered from 1.
    const Case cases[] = {
        {"+250 cents over 2 semitones", 250.0, 2,
         "note 1 bends 250 cents, beyond the receiver's 200 - kept as extracted; split it or raise the bend range"},
        {"exactly +200 cents over 2 semitones", 200.0, 2, ""},
        {"-130 cents over a range of 0, counted as 1", -130.0, 0,
         "note 1 bends 130 cents, beyond the receiver's 100 - kept as extracted; split it or raise the bend range"},
        {"100 cents over a range of 0", 100.0, 0, ""},
    };
    for (const auto& c : cases)
    {
        const auto preview = buildExtractPreview (resultOf ({note ({{0.0, 0.0, 1.0}, {0.5, c.cents, 1.0}})}), notesBent, c.range);
        if (*c.warning == 0)
            EXPECT_TRUE (preview.warnings.empty()) << c.what;
        else
        {
            ASSERT_EQ (preview.warnings.size(), 1u) << c.what;
            EXPECT_EQ (preview.warnings[0], c.warning) << c.what;
        }
        // Point 1 is the bend at 0.5, since the curve already has a point at 0. A warning never
        // limits the value: 250 cents stays 2.5 semitones.
        EXPECT_NEAR (preview.notes[0].pitchPoints[1].value, c.cents / 100.0, 1e-12) << c.what << ": kept as extracted";
    }
}

TEST (ExtractPreview, KeepTuningTakesTheMedianOfTheNotesMiddleAndStraightDropsTheBendWarnings)
{
    // The middle of a straight climb from 0 to 80 cents is 40, hence a microPitch of 0.4.
    const auto ramp = note ({{0.0, 0.0, 1.0}, {0.5, 40.0, 1.0}, {1.0, 80.0, 1.0}});
    // Only the middle 60 % counts: the spike at the start never moves the median.
    const auto spiky = note ({{0.0, 900.0, 1.0}, {0.1, 10.0, 1.0}, {1.0, 10.0, 1.0}});
    // With no curve to take a median from, the note's own cents offset is used: -23 becomes -0.23.
    const auto plain = note ({}, -23.0);
    const auto single = note ({{0.4, 12.0, 1.0}});
    const auto result = resultOf ({ramp, spiky, plain, single}, {"the result's own"});

    const auto kept = buildExtractPreview (result, notesKeepTuning, 2);
    ASSERT_EQ (kept.notes.size(), 4u);
    EXPECT_NEAR (kept.notes[0].microPitch, 0.4, 1e-9);
    EXPECT_NEAR (kept.notes[1].microPitch, 0.1, 1e-9);
    EXPECT_NEAR (kept.notes[2].microPitch, -0.23, 1e-12);
    EXPECT_NEAR (kept.notes[3].microPitch, 0.12, 1e-12);
    // The tuning now sits in microPitch, so the lane falls back to its two default points.
    for (const auto& n : kept.notes)
        EXPECT_EQ (n.pitchPoints.size(), 2u) << "flat";

    // At range 2 the limit is 200 cents; only the 900 cent spike passes it, which gives one bend
    // warning.
    const auto bent = buildExtractPreview (result, notesBent, 2);
    ASSERT_EQ (bent.warnings.size(), 2u) << "the spike's bend, then the result's own";
    EXPECT_EQ (bent.warnings[1], "the result's own");
    // Straight mode discards the curves, so no bend is left to warn about, and the -23 cents of
    // the plain note are dropped too.
    const auto straight = buildExtractPreview (result, notesStraight, 2);
    EXPECT_EQ (straight.warnings, (std::vector<std::string> {"the result's own"}));
    for (const auto& n : straight.notes)
        EXPECT_EQ (n.microPitch, 0.0);

    // Notes without curves preview alike straight and bent.
    const auto flat = resultOf ({note(), note()});
    const auto a = buildExtractPreview (flat, notesStraight, 48), b = buildExtractPreview (flat, notesBent, 48);
    ASSERT_EQ (a.notes.size(), b.notes.size());
    for (size_t i = 0; i < a.notes.size(); ++i)
        EXPECT_EQ (a.notes[i], b.notes[i]);
    // An unknown mode number must not fail or fall back to straight.
    EXPECT_EQ (buildExtractPreview (flat, 7, 48).notes[0], b.notes[0]) << "a mode past bent is bent";
}
