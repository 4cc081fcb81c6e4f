// The paint's timed sections, the reference image under the notes and the help overlay's fade-in.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PaintProbe.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using quillotone::PaintTimings;
using quillotone::PassTimer;

TEST (PaintSections, ATimerKeepsADecayingPeakAndFinishesOnce)
{
    struct Row
    {
        bool enabled;
        float before, maxBefore;
    };
    for (const auto& r : {Row {true, 10.0f, 100.0f}, Row {true, 0.0f, -1.0f}, Row {false, 10.0f, -1.0f}})
    {
        float target = r.before, allTime = r.maxBefore;
        {
            PassTimer timer (target, r.enabled, &allTime);
            timer.finish();
            timer.finish(); // a second finish, and the one at the end of the scope, do nothing
        }
        if (!r.enabled)
        {
            EXPECT_EQ (target, r.before);
            EXPECT_EQ (allTime, r.maxBefore);
            continue;
        }
        // A quick section lets a high peak decay by 0.5 %; a low one rises to the time taken.
        EXPECT_NEAR (target, std::max (r.before * 0.995f, 0.0f), 0.5f) << r.before;
        EXPECT_GE (target, r.before * 0.995f);
        EXPECT_GE (allTime, r.maxBefore < 0.0f ? 0.0f : r.maxBefore);
    }
}

TEST (PaintSections, TheRollTimesItsSectionsOnlyWhileTheStatisticsAreOn)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    for (int i = 0; i < 40; ++i)
        rig.addNote (60 + i % 12, i * 0.5, 1.0);
    auto& timings = rig->getPaintTimings();
    rig.paint();
    EXPECT_EQ (timings.total, 0.0f) << "off: no clock read";
    for (float section : timings.sections)
        EXPECT_EQ (section, 0.0f);

    processor.perfOverlayOn = true;
    rig.paint();
    EXPECT_GT (timings.total, 0.0f);
    EXPECT_GE (timings.totalMax, timings.total);
    for (int s : {PaintTimings::prep, PaintTimings::grid, PaintTimings::notes, PaintTimings::control, PaintTimings::dialogs})
    {
        EXPECT_GT (timings.sections[s], 0.0f) << PaintTimings::labels[s];
        EXPECT_LE (timings.sections[s], timings.total) << PaintTimings::labels[s];
    }
    processor.perfOverlayOn = false;
}

namespace
{
    bool isRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }

    int redIn (const juce::Image& img, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (img.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += isRed (img.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
} // namespace

TEST (PaintSections, TheReferenceImageStaysOnItsBeatAndPitchWhileTheViewZooms)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.scrollY = 60.0f; // row 60 near the top of the view at every zoom below
    auto& ref = rig->getReferenceImage();
    ref.image = juce::Image (juce::Image::ARGB, 60, 40, true);
    ref.image.clear (ref.image.getBounds(), juce::Colours::red);
    ref.loaded = true;
    ref.anchorBeat = 4.0;
    ref.anchorPitch = 60.7; // drawn from the top of row 60
    ref.zoomXAtPlacement = v.zoomX;
    ref.zoomYAtPlacement = v.zoomY;

    auto box = [&] (float scaleX, float scaleY) {
        return juce::Rectangle<float> (v.beatToX (4.0), v.noteNumberToY (60), 60.0f * scaleX, 40.0f * scaleY).toNearestInt();
    };
    struct Row
    {
        float zoomX, zoomY; // over the zoom at placement
    };
    for (const auto& r : {Row {1.0f, 1.0f}, Row {2.0f, 1.0f}, Row {1.0f, 1.5f}, Row {0.5f, 2.0f}})
    {
        SCOPED_TRACE (juce::String (r.zoomX) + " x " + juce::String (r.zoomY));
        v.zoomX = ref.zoomXAtPlacement * r.zoomX;
        v.zoomY = ref.zoomYAtPlacement * r.zoomY;
        v.scrollX = 0.0f;
        const auto image = rig.paint();
        rig.savePng (image, ("reference-" + juce::String (r.zoomX) + "-" + juce::String (r.zoomY) + ".png").toRawUTF8());
        const auto b = box (r.zoomX, r.zoomY);
        const int inside = redIn (image, b.reduced (3));
        EXPECT_EQ (inside, b.reduced (3).getWidth() * b.reduced (3).getHeight()) << b.toString();
        // Nothing red beyond its box.
        EXPECT_EQ (redIn (image, image.getBounds()), redIn (image, b.expanded (1)));
    }

    // Scrolled so it lies left of the note area: the key column hides it.
    v.zoomX = ref.zoomXAtPlacement;
    v.zoomY = ref.zoomYAtPlacement;
    v.scrollX = 5.0f;
    EXPECT_EQ (redIn (rig.paint(), {0, 0, v.keyColumnWidth, v.height}), 0);

    // Half opacity: half-way from the grid to red.
    v.scrollX = 0.0f;
    ref.loaded = false;
    const auto bare = rig.paint();
    ref.loaded = true;
    ref.opacity = 0.5f;
    const auto half = rig.paint();
    const auto c = box (1.0f, 1.0f).getCentre();
    const auto under = bare.getPixelAt (c.x, c.y), mixed = half.getPixelAt (c.x, c.y);
    EXPECT_NEAR (mixed.getRed(), (under.getRed() + 255) / 2, 3);
    EXPECT_NEAR (mixed.getGreen(), under.getGreen() / 2, 3);
}

TEST (PaintSections, TheHelpOverlayFadesInOverAHundredAndFiftyMilliseconds)
{
    rollrig::RollRig rig;
    auto& panels = rig->getPanels();
    panels.helpOverlayOpen = true;
    // The opening frame: nothing of the overlay shows yet (the panels it hides are gone already).
    const auto first = rig.paint();
    rig.advance (150);
    const auto full = rig.paint();
    rig.savePng (first, "help-first.png");
    rig.savePng (full, "help-full.png");
    // The pixel the fade changes most.
    juce::Point<int> at;
    int most = 0;
    for (int y = 0; y < full.getHeight(); y += 3)
        for (int x = 0; x < full.getWidth(); x += 3)
        {
            const auto a = first.getPixelAt (x, y), b = full.getPixelAt (x, y);
            const int d = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            if (d > most)
            {
                most = d;
                at = {x, y};
            }
        }
    ASSERT_GT (most, 150) << "the overlay shows once faded in";
    const auto under = first.getPixelAt (at.x, at.y), over = full.getPixelAt (at.x, at.y);
    rig.advance (500);
    EXPECT_EQ (rig.paint().getPixelAt (at.x, at.y), over) << "opaque from then on";

    // 1 − (1 − p)² of the way: 0.75 at half time, 0.4375 at a quarter.
    auto expectMix = [&] (int elapsedMs, float alpha) {
        rig->getPanels().helpOverlayOpen = false;
        rig.paint(); // closing resets the opening time
        rig->getPanels().helpOverlayOpen = true;
        rig.paint();
        rig.advance (elapsedMs);
        const auto p = rig.paint().getPixelAt (at.x, at.y);
        for (auto [got, a, b] : {std::tuple (p.getRed(), under.getRed(), over.getRed()), std::tuple (p.getGreen(), under.getGreen(), over.getGreen()),
                                 std::tuple (p.getBlue(), under.getBlue(), over.getBlue())})
            EXPECT_NEAR (got, a + alpha * (b - a), 4.0f) << elapsedMs << " ms";
    };
    expectMix (75, 0.75f);
    expectMix (37, 1.0f - (1.0f - 37.0f / 150.0f) * (1.0f - 37.0f / 150.0f));
    panels.helpOverlayOpen = false;
}
