// The reference picture's IMAGE panel: what it draws and records, and the presses and drags it
// takes, on the roll rig.
#include "pianoroll/paint/ImagePanel.h"

#include "RollRig.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using quillotone::ReferenceImage;
namespace imagepanel = quillotone::imagepanel;

namespace
{
    void showPicture (rollrig::RollRig& rig)
    {
        auto& ref = rig->getReferenceImage();
        ref.image = juce::Image (juce::Image::ARGB, 64, 64, true);
        ref.image.clear (ref.image.getBounds(), juce::Colours::orange);
        ref.loaded = true;
    }

    // The centre line of a slider's track from its hit rectangle (scale 1).
    float trackY (const juce::Rectangle<float>& hit) { return hit.getY() + 4.0f + 3.0f; }
} // namespace

TEST (ImagePanel, DrawsItsRowsWhereThePicturesValuesPutThem)
{
    rollrig::RollRig rig;
    showPicture (rig);
    auto& ref = rig->getReferenceImage();
    ref.opacity = 0.375f;
    ref.anchorPitch = -30.0;
    const auto image = rig.paint();
    rig.savePng (image, "image-panel.png");
    const auto& rects = ref.panelRects;
    ASSERT_FALSE (rects.panel.isEmpty());
    const auto area = rig.view().getNoteArea();
    EXPECT_FLOAT_EQ (rects.panel.getRight(), area[0] + area[2] - 8.0f) << "at the note area's right edge";
    EXPECT_FLOAT_EQ (rects.panel.getWidth(), 150.0f);
    EXPECT_FLOAT_EQ (rects.panel.getHeight(), 210.0f);
    EXPECT_FLOAT_EQ (rects.panel.getCentreY(), area[1] + area[3] * 0.5f);

    EXPECT_EQ (imagepanel::sliderValueText (ref, 0), "37%");
    EXPECT_EQ (imagepanel::sliderValueText (ref, 2), "-30");
    // Opacity: the fill covers three eighths of the track.
    const auto& opacity = rects.sliders[0];
    const float y0 = trackY (opacity);
    EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (image, opacity.getX() + opacity.getWidth() * 0.30f, y0), juce::Colour (0xFFA78BFAu), 40));
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (image, opacity.getX() + opacity.getWidth() * 0.47f, y0), juce::Colour (0xFFA78BFAu), 40));
    // Position Y below the range: the knob at the track's left end.
    const auto& posY = rects.sliders[2];
    EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (image, posY.getX() + 1.0f, trackY (posY)), juce::Colour (0xFFF1F5F9u), 40));
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (image, posY.getX() + 20.0f, trackY (posY)), juce::Colour (0xFFF1F5F9u), 40));
    // The title in its colour.
    bool titleSeen = false;
    for (int x = (int) rects.panel.getX() + 6; x < (int) rects.panel.getX() + 40 && !titleSeen; ++x)
        for (int y = (int) rects.panel.getY() + 4; y < (int) rects.panel.getY() + 16 && !titleSeen; ++y)
            titleSeen = rollrig::nearColour (image.getPixelAt (x, y), juce::Colour (0xFFA78BFAu), 30);
    EXPECT_TRUE (titleSeen) << "the IMAGE title";
    for (const auto& r : rects.sliders)
        EXPECT_TRUE (rects.panel.contains (r)) << "each row inside the panel";
    EXPECT_TRUE (rects.panel.contains (rects.lock));
    EXPECT_TRUE (rects.panel.contains (rects.clear));
}

TEST (ImagePanel, SitsBelowAnOpenScanPanel)
{
    quillotone::RollView view;
    view.width = 1000;
    view.height = 600;
    quillotone::RollModel model;
    quillotone::RollState state;
    quillotone::RollFrameColours colours;
    ReferenceImage ref;
    ref.image = juce::Image (juce::Image::ARGB, 8, 8, true);
    ref.loaded = true;
    quillotone::RollFrame frame { .view = view, .model = model, .state = state, .colours = colours };
    frame.referenceImage = &ref;
    frame.uiScale = 1.5f;
    const juce::Rectangle<float> scan (600.0f, 120.0f, 300.0f, 380.0f);
    frame.scanPanelBounds = &scan;
    juce::Image image (juce::Image::ARGB, 1000, 800, true);
    juce::Graphics g (image);
    quillotone::HitZones zones;
    imagepanel::drawImageOverlayPanel (g, frame, zones);
    EXPECT_FLOAT_EQ (ref.panelRects.panel.getY(), scan.getBottom() + 8.0f * 1.5f) << "even past the note area's bottom";
    EXPECT_FLOAT_EQ (ref.panelRects.panel.getWidth(), 150.0f * 1.5f);
    // A closed scan panel (empty bounds) puts it back at the centre.
    const juce::Rectangle<float> closed;
    frame.scanPanelBounds = &closed;
    imagepanel::drawImageOverlayPanel (g, frame, zones);
    const auto area = view.getNoteArea();
    EXPECT_FLOAT_EQ (ref.panelRects.panel.getY(), area[1] + area[3] * 0.5f - 105.0f * 1.5f);
}

TEST (ImagePanel, WithoutAPictureNothingIsRecordedAndPressesReachTheNotes)
{
    rollrig::RollRig rig;
    showPicture (rig);
    rig.paint();
    const auto panel = rig->getReferenceImage().panelRects.panel;
    ASSERT_FALSE (panel.isEmpty());
    // A note under the panel.
    const auto centre = panel.getCentre();
    const double beat = rig.view().xToBeat (centre.x) - 0.5;
    const int pitch = (int) std::round (rig.view().yToPitch (centre.y));
    const int id = rig.addNote (pitch, beat, 1.0);
    rig.paint();
    const auto onNote = rig.at (beat + 0.5, pitch);
    ASSERT_TRUE (panel.contains (onNote));
    rig.press (onNote);
    rig.release (onNote);
    EXPECT_FALSE (rig->getState().selection.isSelected (id)) << "the panel takes the press";

    rig->getReferenceImage().loaded = false;
    rig.paint();
    const auto& rects = rig->getReferenceImage().panelRects;
    EXPECT_TRUE (rects.panel.isEmpty());
    for (const auto& r : rects.sliders)
        EXPECT_TRUE (r.isEmpty());
    EXPECT_TRUE (rects.lock.isEmpty());
    EXPECT_TRUE (rects.clear.isEmpty());
    rig.press (onNote);
    rig.release (onNote);
    EXPECT_TRUE (rig->getState().selection.isSelected (id)) << "the press falls through to the note";
}

TEST (ImagePanel, SlidersLockAndClearImage)
{
    rollrig::RollRig rig;
    showPicture (rig);
    auto& ref = rig->getReferenceImage();
    ref.aspectLocked = true;
    rig.paint();
    const auto rects = ref.panelRects;
    // Presses land on whole pixels: a value is within one pixel's share of the track.
    const auto at = [] (const juce::Rectangle<float>& r, float t) { return juce::Point<float> (r.getX() + t * r.getWidth(), r.getCentreY()); };
    const float pixel = 9.9f / rects.sliders[3].getWidth() * 1.5f;

    // Locked: either scale moves both.
    rig.press (at (rects.sliders[3], 0.5f));
    rig.release (at (rects.sliders[3], 0.5f));
    EXPECT_NEAR (ref.scaleX, 0.1f + 9.9f * 0.5f, pixel);
    EXPECT_FLOAT_EQ (ref.scaleY, ref.scaleX);
    rig.press (at (rects.sliders[4], 0.25f));
    rig.release (at (rects.sliders[4], 0.25f));
    EXPECT_NEAR (ref.scaleY, 0.1f + 9.9f * 0.25f, pixel);
    EXPECT_FLOAT_EQ (ref.scaleX, ref.scaleY);
    const float quarter = ref.scaleY;

    // Free: each on its own; locking again copies W into H.
    rig.press (rects.lock.getCentre());
    rig.release (rects.lock.getCentre());
    EXPECT_FALSE (ref.aspectLocked);
    rig.paint();
    rig.press (at (rects.sliders[3], 0.99f));
    rig.release (at (rects.sliders[3], 0.99f));
    EXPECT_NEAR (ref.scaleX, 0.1f + 9.9f * 0.99f, pixel);
    EXPECT_FLOAT_EQ (ref.scaleY, quarter);
    rig.press (rects.lock.getCentre());
    rig.release (rects.lock.getCentre());
    EXPECT_TRUE (ref.aspectLocked);
    EXPECT_FLOAT_EQ (ref.scaleY, ref.scaleX);

    // Position X over the canvas in whole beats, a span never below one beat; position Y -20..147.
    rig.paint();
    rig.view().canvasLengthBeats = 64;
    rig.press (at (rects.sliders[1], 0.5f));
    rig.release (at (rects.sliders[1], 0.5f));
    EXPECT_NEAR (ref.anchorBeat, 32.0, 64.0 / rects.sliders[1].getWidth() * 1.5);
    EXPECT_TRUE (imagepanel::press (ref, at (rects.sliders[1], 0.5f), 0));
    EXPECT_NEAR (ref.anchorBeat, 0.5, 1.5 / rects.sliders[1].getWidth()) << "no canvas still spans one beat";
    rig.press (at (rects.sliders[2], 0.0f) - juce::Point<float> (0.0f, 0.0f));
    rig.release (at (rects.sliders[2], 0.0f));
    EXPECT_DOUBLE_EQ (ref.anchorPitch, -20.0);

    // A slider drag keeps following the same slider (drag entry 63).
    rig.paint();
    rig.dragGesture (at (rects.sliders[0], 0.1f), at (rects.sliders[0], 0.8f) + juce::Point<float> (0.0f, 60.0f));
    EXPECT_NEAR (ref.opacity, 0.8f, 0.02f);
    EXPECT_NEAR (ref.anchorBeat, 0.5, 1.5 / rects.sliders[1].getWidth()) << "only the pressed slider moves";

    // Clear Image: the picture goes and the panel with it.
    rig.press (rects.clear.getCentre());
    rig.release (rects.clear.getCentre());
    EXPECT_FALSE (ref.isShown());
    EXPECT_FALSE (ref.image.isValid());
    EXPECT_TRUE (ref.panelRects.panel.isEmpty());
    EXPECT_FALSE (imagepanel::press (ref, rects.sliders[0].getCentre(), 64)) << "no press taken once cleared";
}

// The slider a press took keeps following the pointer: the position sliders through drag entry
// 62, the look sliders through 63, each value by the slider's rule; the release lets it go, so a
// later drag of a note moves the note and leaves the picture alone.
TEST (ImagePanel, SliderDragsFollowTheirEntriesAndEndAtTheRelease)
{
    rollrig::RollRig rig;
    showPicture (rig);
    auto& ref = rig->getReferenceImage();
    ref.aspectLocked = true;
    rig.paint();
    rig.view().canvasLengthBeats = 32;
    const auto rects = ref.panelRects;
    const auto& gestures = rig->getMouse().gestures;
    const auto at = [] (const juce::Rectangle<float>& r, float t) { return juce::Point<float> (r.getX() + t * r.getWidth(), r.getCentreY()); };

    struct Case
    {
        int slider, entry;
        float from, to;
        std::function<double()> value;
        double expected, tolerancePerPixel;
    };
    const Case cases[] = {
        {0, 63, 0.2f, 0.6f, [&] { return (double) ref.opacity; }, 0.6, 1.0},
        {1, 62, 0.1f, 0.75f, [&] { return ref.anchorBeat; }, 0.75 * 32.0, 32.0},
        {2, 62, 0.9f, 0.3f, [&] { return ref.anchorPitch; }, -20.0 + 167.0 * 0.3, 167.0},
        {3, 63, 0.5f, 0.2f, [&] { return (double) ref.scaleX; }, 0.1 + 9.9 * 0.2, 9.9},
        // Dragged past the track's right end (and off it vertically) the value stays at the top.
        {4, 63, 0.5f, 1.6f, [&] { return (double) ref.scaleY; }, 10.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slider);
        const auto& r = rects.sliders[(size_t) c.slider];
        rig.dragGesture (at (r, c.from), at (r, c.to) + juce::Point<float> (0.0f, 40.0f));
        EXPECT_EQ (gestures.lastDragTaker, c.entry);
        EXPECT_NEAR (c.value(), c.expected, c.tolerancePerPixel * 1.5 / r.getWidth() + 1.0e-4);
        EXPECT_EQ (ref.draggedSlider, -1) << "the release lets the slider go";
    }
    EXPECT_FLOAT_EQ (ref.scaleX, ref.scaleY) << "locked scales move together";

    // A note away from the panel, dragged after the slider drags: the note moves, the picture stays.
    const int id = rig.addNote (60, 2.0, 1.0);
    rig.paint();
    const double beatBefore = ref.anchorBeat;
    const float opacityBefore = ref.opacity;
    const auto from = rig.at (2.5, 60);
    ASSERT_FALSE (ref.panelRects.panel.contains (from));
    rig.dragGesture (from, rig.at (4.5, 60));
    EXPECT_NE (gestures.lastDragTaker, 62);
    EXPECT_NE (gestures.lastDragTaker, 63);
    EXPECT_DOUBLE_EQ (ref.anchorBeat, beatBefore);
    EXPECT_FLOAT_EQ (ref.opacity, opacityBefore);
    const auto& notes = rig->getLocalNotes();
    const auto moved = std::find_if (notes.begin(), notes.end(), [&] (const auto& n) { return (int) n.id == id; });
    ASSERT_NE (moved, notes.end());
    EXPECT_GT (moved->startBeat, 3.0) << "the note followed the drag";
}
