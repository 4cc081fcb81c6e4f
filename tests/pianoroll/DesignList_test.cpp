// The note design editor's data: its stop list, the saved designs kept with the sketch, the colour
// bars' painting, and the animated reference picture stepping on its clock.

#include "pianoroll/RollRig.h"
#include "pianoroll/settings/DesignEditing.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (DesignList, TheEditedDesignAsStopsAndTheSavedDesignsOfTheSketch)
{
    EXPECT_EQ (designGradientStops (0xFF000001, {}, 0xFF000002),
               (std::vector<ColourStop> { { 0.0f, 0xFF000001 }, { 1.0f, 0xFF000002 } }));
    EXPECT_EQ (designGradientStops (0xFF000001, { { 0.4f, 0xFF000003 } }, 0xFF000002),
               (std::vector<ColourStop> { { 0.0f, 0xFF000001 }, { 0.4f, 0xFF000003 }, { 1.0f, 0xFF000002 } }));

    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& design = rig->getMenus().design;
    design.colourA = juce::Colour (0xFF112233);
    design.colourB = juce::Colour (0xFF445566);
    design.gradient = true;
    EXPECT_EQ (rig->getDesignGradientStops().size(), 2u);

    // Unnamed designs are numbered after the count; gradient on without middle stops keeps no list.
    ASSERT_TRUE (rig->saveCurrentDesign ({}));
    design.innerStops = { { 0.5f, 0xFF778899 } };
    ASSERT_TRUE (rig->saveCurrentDesign ("  Dusk "));
    design.gradient = false;
    ASSERT_TRUE (rig->saveCurrentDesign ({}));
    const auto& list = processor.getSavedDesigns();
    ASSERT_EQ (rig->countSavedDesigns(), 3);
    EXPECT_EQ (list[0].name, "Design 1");
    EXPECT_TRUE (list[0].colStops.empty());
    EXPECT_EQ (list[1].name, "Dusk");
    ASSERT_EQ (list[1].colStops.size(), 3u);
    EXPECT_EQ (list[1].colStops[1].colour, 0xFF778899u);
    EXPECT_EQ (list[1].colStops[2].colour, 0xFF445566u);
    EXPECT_EQ (list[2].name, "Design 3");
    EXPECT_TRUE (list[2].colStops.empty()) << "no gradient, no stop list";

    // Loading puts a design back in the editor; erasing moves the later ones down.
    design = {};
    ASSERT_TRUE (rig->loadSavedDesign (1));
    EXPECT_TRUE (design.gradient);
    EXPECT_EQ (design.colourA.getARGB(), 0xFF112233u);
    EXPECT_EQ (design.innerStops, (std::vector<ColourStop> { { 0.5f, 0xFF778899 } }));
    EXPECT_FALSE (rig->loadSavedDesign (3));
    EXPECT_FALSE (rig->deleteSavedDesign (-1));
    ASSERT_TRUE (rig->deleteSavedDesign (0));
    ASSERT_EQ (rig->countSavedDesigns(), 2);
    EXPECT_EQ (list[0].name, "Dusk");
    EXPECT_EQ (list[1].name, "Design 3");

    // The design panel's name field saves through the same list.
    rig->getKeys().saveDesign ("Typed");
    EXPECT_EQ (processor.getSavedDesigns().back().name, "Typed");
    EXPECT_EQ (rig->getKeys().savedDesignCount(), 3);

    rollrig::RollRig bare;
    EXPECT_FALSE (bare->saveCurrentDesign ("x")) << "no processor, nowhere to keep it";
    EXPECT_EQ (bare->countSavedDesigns(), 0);
}

TEST (DesignList, ColourBarsPaintTheirColumnsOutlineAndMarker)
{
    juce::Image image (juce::Image::ARGB, 240, 60, true);
    juce::Graphics g (image);
    ColourBarCursor cursor { 4.0f, 4.0f, 1.0f, 216.0f, 10.0f };
    const EditedHsb hsb { 0.0f, 1.0f, 1.0f };
    juce::Rectangle<float> hue, saturation, brightness;
    drawHueBar (g, cursor, hue, { 0.5f, 1.0f, 1.0f });
    drawSaturationBar (g, cursor, saturation, hsb);
    drawBrightnessBar (g, cursor, brightness, { 0.0f, 1.0f, 0.0f });

    EXPECT_EQ (hue, juce::Rectangle<float> (20.0f, 4.0f, 200.0f, 10.0f));
    EXPECT_FLOAT_EQ (saturation.getY(), 17.0f) << "rows 3 px apart";
    EXPECT_FLOAT_EQ (cursor.y, 43.0f);
    // Hue runs red to cyan to red; saturation runs white to the edited red; brightness from black.
    const auto at = [&image] (float x, const juce::Rectangle<float>& bar) { return image.getPixelAt ((int) x, (int) bar.getCentreY()); };
    EXPECT_GT (at (25, hue).getRed(), 200);
    EXPECT_GT (at (118, hue).getBlue(), 200);
    EXPECT_LT (at (118, hue).getRed(), 40);
    EXPECT_GT (at (23, saturation).getGreen(), 220) << "unsaturated end is white";
    EXPECT_LT (at (215, saturation).getGreen(), 30);
    EXPECT_LT (at (23, brightness).getRed(), 20);
    // The hue marker at 0.5 is a white column; brightness 0 puts its marker on the left edge.
    const auto marker = at (120, hue);
    EXPECT_TRUE (marker.getRed() > 240 && marker.getGreen() > 240 && marker.getBlue() > 240);
    const auto left = image.getPixelAt (20, (int) brightness.getY() - 1);
    EXPECT_GT (left.getBrightness(), 0.9f) << "the marker reaches a pixel above the bar";

    // A bar narrower than a pixel has no columns but still its marker.
    juce::Image tiny (juce::Image::ARGB, 40, 20, true);
    juce::Graphics gt (tiny);
    ColourBarCursor narrow { 0.0f, 4.0f, 1.0f, 16.5f, 10.0f };
    juce::Rectangle<float> bar;
    drawHueBar (gt, narrow, bar, { 0.0f, 1.0f, 1.0f });
    EXPECT_LT (bar.getWidth(), 1.0f);
    EXPECT_GT (tiny.getPixelAt (16, 3).getAlpha(), 0) << "marker above the bar";
}

TEST (DesignList, TheAnimatedPictureStepsWhenTheFrameTimeIsUp)
{
    rollrig::RollRig rig;
    auto& ref = rig->getReferenceImage();
    const auto solid = [] (juce::Colour c)
    {
        juce::Image i (juce::Image::ARGB, 4, 4, false);
        i.clear (i.getBounds(), c);
        return i;
    };
    ref.frames = { solid (juce::Colours::red), solid (juce::Colours::green), solid (juce::Colours::blue) };
    ref.frameDelaysMs = { 0, 250, 40 }; // a frame without a time shows for 100 ms
    ref.image = ref.frames[0];
    ref.loaded = true;
    ref.animationStartMs = 5000.0;

    const struct
    {
        double now;
        bool stepped;
        int frame;
    } steps[] = {
        { 5033.0, false, 0 }, { 5099.0, false, 0 }, { 5100.0, true, 1 },  { 5349.0, false, 1 },
        { 5350.0, true, 2 },  { 5390.0, true, 0 },  { 5489.0, false, 0 }, { 5490.0, true, 1 },
    };
    for (const auto& s : steps)
    {
        EXPECT_EQ (rig->advanceOverlayAnimation (s.now), s.stepped) << s.now;
        EXPECT_EQ (ref.frameIndex, s.frame) << s.now;
    }
    EXPECT_EQ (ref.image.getPixelAt (1, 1), juce::Colour (juce::Colours::green));

    // A late step moves one frame and keeps the rest of the time for the next.
    EXPECT_TRUE (rig->advanceOverlayAnimation (6000.0));
    EXPECT_EQ (ref.frameIndex, 2);
    EXPECT_TRUE (rig->advanceOverlayAnimation (6000.0));
    EXPECT_EQ (ref.frameIndex, 0);

    ref.loaded = false;
    EXPECT_FALSE (rig->advanceOverlayAnimation (9000.0)) << "a hidden picture stays";
}
