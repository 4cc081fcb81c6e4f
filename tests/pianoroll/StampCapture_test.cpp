// Selected notes captured as a stamp (LFOs baked into their curves) and the stamp's thumbnail.

#include "pianoroll/stamps/StampCapture.h"

#include "HitFixtures.h"
#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
PitchPoint point (double t, double v) { return hitfix::point (t, v); }

NoteData note (int number, double start, double length) { return testenv::makeNote (number, start, length); }

const juce::Colour background (0xFF0D1117u), accent (0xFF3B82F6u);
} // namespace

TEST (StampCapture, TimesAndPitchesAreRelativeAndLfosAreBakedIn)
{
    const auto empty = captureStampFromNotes ({});
    EXPECT_TRUE (empty.notes.empty());
    EXPECT_TRUE (empty.id.isEmpty());

    auto a = note (64, 3.0, 1.0), b = note (60, 2.5, 0.5), c = note (67, 4.0, 2.0);
    a.microPitch = 0.25;
    a.velocity = 90;
    a.pitchPoints = { point (0.0, 0.0), point (0.1, 0.5), point (0.19, 0.7), point (0.4, 9.0), point (0.61, 0.3), point (0.5, 0.2), point (1.0, 0.0) };
    PitchLfo lfo;
    lfo.startTime = 0.2;
    lfo.endTime = 0.6;
    lfo.generatedPoints = { point (0.6, -1.0), point (0.2, 1.0), point (0.4, -1.0) }; // out of order: sorted after
    a.pitchLfos = { lfo };
    // A pressure LFO over 0.5..1.0; a slide LFO without a generated curve bakes nothing.
    a.pressurePoints = { point (0.0, 0.2), point (0.7, 0.9), point (1.0, 0.4) };
    ExprLfo pressure;
    pressure.lane = 0;
    pressure.startTime = 0.5;
    pressure.endTime = 1.0;
    pressure.generatedPoints = { point (0.5, 0.1), point (0.75, 0.8), point (1.0, 0.1) };
    ExprLfo slide;
    slide.lane = 1;
    slide.startTime = 0.0;
    slide.endTime = 1.0;
    a.slidePoints = { point (0.0, 0.5), point (1.0, 0.5) };
    a.exprLfos = { pressure, slide };

    const auto before = juce::Time::currentTimeMillis();
    const auto s = captureStampFromNotes ({ a, b, c });
    ASSERT_EQ (s.notes.size(), 3u);
    EXPECT_GE (s.id.getLargeIntValue(), before);
    EXPECT_LE (s.id.getLargeIntValue(), juce::Time::currentTimeMillis());
    const auto& n = s.notes[0];
    EXPECT_DOUBLE_EQ (n.time, 0.5);
    EXPECT_EQ (n.pitch, 4);
    EXPECT_DOUBLE_EQ (n.microPitch, 0.25);
    EXPECT_EQ (n.velocity, 90);
    EXPECT_DOUBLE_EQ (s.notes[1].time, 0.0);
    EXPECT_EQ (s.notes[1].pitch, 0);
    EXPECT_EQ (s.notes[2].pitch, 7);

    const auto times = [] (const std::vector<PitchPoint>& points) {
        std::vector<double> t;
        for (const auto& p : points)
            t.push_back (p.time);
        return t;
    };
    EXPECT_EQ (times (n.pitchPoints), (std::vector<double> { 0.0, 0.1, 0.19, 0.2, 0.4, 0.6, 0.61, 1.0 }));
    EXPECT_DOUBLE_EQ (n.pitchPoints[4].value, -1.0) << "the LFO's point replaced the one inside its span";
    EXPECT_DOUBLE_EQ (n.pitchPoints[6].value, 0.3) << "the points after the span stay";
    EXPECT_EQ (times (n.pressurePoints), (std::vector<double> { 0.0, 0.5, 0.75, 1.0 }));
    EXPECT_DOUBLE_EQ (n.pressurePoints[3].value, 0.1);
    EXPECT_EQ (times (n.slidePoints), (std::vector<double> { 0.0, 1.0 }));

    // Bounds: the latest end after the earliest start and the pitch span.
    EXPECT_TRUE (s.boundsValid);
    EXPECT_EQ (s.noteCount, 3);
    EXPECT_DOUBLE_EQ (s.lengthBeats, 3.5);
    EXPECT_EQ (s.pitchSpan, 7);
}

TEST (StampCapture, ThumbnailDrawsEveryNoteAtLeastTwoPixelsAndAShortStampAsOneBeat)
{
    // A tiny, short stamp: 10 px wide, 0.005 beat long (drawn as one beat), two rows 12 apart.
    Stamp s;
    StampNote low, high;
    low.length = high.length = 0.005;
    high.time = 0.0;
    high.pitch = 12;
    s.notes = { low, high };
    updateStampBounds (s);
    renderStampThumbnail (s, 10, 40, accent);
    ASSERT_TRUE (s.thumbnail.isValid());
    EXPECT_EQ (s.thumbnail.getWidth(), 10);
    EXPECT_EQ (s.thumbnail.getHeight(), 40);
    EXPECT_EQ (s.thumbnail.getPixelAt (9, 0), background);
    // Each bar covers at least 2 × 2 px: some pixel of its column at 3..4 is mostly the accent.
    const auto barPixels = [&] (int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 3; x < 5; ++x)
            {
                const auto c = s.thumbnail.getPixelAt (x, y);
                if (std::abs (c.getBlue() - accent.getBlue()) < 60 && c.getRed() < 120)
                    ++count;
            }
        return count;
    };
    // Rows: R = 13, inner height 34, r = max(34 / 14, 2) = 2.43; the low note centres near y 35.7, the high one near 4.3.
    EXPECT_GE (barPixels (33, 39), 2) << "low note";
    EXPECT_GE (barPixels (2, 7), 2) << "high note";
    EXPECT_EQ (barPixels (9, 32), 0) << "nothing between the rows";
    // As one beat long, the 0.005-beat notes are the 2 px minimum, not stretched over the width.
    EXPECT_EQ (s.thumbnail.getPixelAt (8, 35), background);

    // A bent note's band follows its curve: rising one octave, its end sits a row band higher.
    Stamp bent;
    StampNote b;
    b.length = 1.0;
    b.pitchPoints = { point (0.0, 0.0), point (1.0, 12.0) };
    bent.notes = { b };
    updateStampBounds (bent);
    renderStampThumbnail (bent, 200, 60, accent);
    const auto accentRow = [&] (int x) {
        for (int y = 0; y < 60; ++y)
            if (std::abs (bent.thumbnail.getPixelAt (x, y).getBlue() - accent.getBlue()) < 40
                && bent.thumbnail.getPixelAt (x, y).getRed() < 120)
                return y;
        return -1;
    };
    const int start = accentRow (6), end = accentRow (192);
    ASSERT_GE (start, 0);
    ASSERT_GE (end, 0);
    EXPECT_GT (start - end, 30) << start << " " << end;

    // A stamp without notes drops its picture and its bounds flag.
    Stamp none;
    none.boundsValid = true;
    none.thumbnail = juce::Image (juce::Image::ARGB, 4, 4, true);
    renderStampThumbnail (none, 280, 60, accent);
    EXPECT_FALSE (none.thumbnail.isValid());
    EXPECT_FALSE (none.boundsValid);
}
