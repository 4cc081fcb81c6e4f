// The voice panel's curve pad: what it publishes, the bend shape, snapped and clamped point drags,
// the right-click edits and the grab of the nearest point, through synthesized mouse events.
#include "editor/voice/CurvePad.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, clicks, false);
    }

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST (CurvePad, PublishesItsCurveAndBendsSegments)
{
    CurvePad pad;
    std::array<float, 33> last{};
    int published = 0;
    pad.onCurveChanged = [&] (const std::array<float, 33>& s) {
        last = s;
        ++published;
    };
    CurvePoints store;
    pad.setCurveStorage (&store);
    EXPECT_EQ (store, defaultCurvePoints()) << "an empty list receives the pad's points";
    EXPECT_EQ (published, 0);
    for (int k = 0; k <= 32; ++k)
        EXPECT_FLOAT_EQ (sampleCurvePoints (pad.getPoints())[(size_t)k], (float)k / 32.0f);

    // A filled list gives the pad its points and they are published at once.
    CurvePoints bent{{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}};
    pad.setCurveStorage (&bent);
    EXPECT_EQ (published, 1);
    EXPECT_FLOAT_EQ (pad.evaluate (0.5f), 0.0625f) << "bend +1: x^4";
    EXPECT_FLOAT_EQ (last[16], 0.0625f);
    bent[0].bend = -1.0f;
    CurvePad other;
    other.setCurveStorage (&bent);
    EXPECT_FLOAT_EQ (other.evaluate (0.5f), 1.0f - 0.0625f);
}

TEST (CurvePad, DragsSnapAndClampRightClicksEditAFarPressGrabsTheNearest)
{
    CurvePad pad;
    pad.setSize (212, 121); // a plot of 200 x 100 inside the 6-pixel inset, the meter band below
    CurvePoints store;
    pad.setCurveStorage (&store);

    // Point 1 (x 0.25) dragged to x 0.33 snaps to 0.375; with neighbours at 0.3 and 0.35 it stops
    // at the right neighbour less 0.02.
    struct Drag
    {
        const char* what;
        CurvePoints start;
        size_t index;
        float wantX;
    };
    for (const auto& d : {Drag{"snapped", defaultCurvePoints(), 1, 0.375f},
                          Drag{"clamped", {{0, 0, 0}, {0.3f, 0.3f, 0}, {0.32f, 0.32f, 0}, {0.35f, 0.35f, 0}, {1, 1, 0}}, 2, 0.33f}})
    {
        store = d.start;
        pad.setCurveStorage (&store);
        const auto index = d.index;
        const auto from = pad.toPixel (d.start[index].x, d.start[index].y);
        pad.mouseDown (mouseAt (pad, from, left));
        pad.mouseDrag (mouseAt (pad, pad.toPixel (0.33f, 0.6f), left));
        pad.mouseUp (mouseAt (pad, pad.toPixel (0.33f, 0.6f)));
        EXPECT_NEAR (store[index].x, d.wantX, 1e-5f) << d.what;
        EXPECT_NEAR (store[index].y, 0.6f, 0.011f) << d.what;
    }

    store = defaultCurvePoints();
    pad.setCurveStorage (&store);
    pad.mouseDown (mouseAt (pad, pad.toPixel (0.0f, 0.0f), right));
    EXPECT_EQ (store.size(), 5u) << "the first point stays";
    pad.mouseDown (mouseAt (pad, pad.toPixel (0.5f, 0.5f), right));
    EXPECT_EQ (store.size(), 4u) << "an interior point goes";
    store[0].bend = 0.8f;
    pad.setCurveStorage (&store);
    pad.mouseDown (mouseAt (pad, pad.handlePixel (0), right));
    EXPECT_EQ (store[0].bend, 0.0f) << "the handle straightens its segment";

    // A press far from every point moves the nearest one (the last) to the mouse.
    store = defaultCurvePoints();
    pad.setCurveStorage (&store);
    pad.mouseDown (mouseAt (pad, {211.0f, 60.0f}, left));
    pad.mouseUp (mouseAt (pad, {211.0f, 60.0f}));
    EXPECT_EQ (store[4].x, 1.0f) << "the last point keeps its x";
    EXPECT_NEAR (store[4].y, pad.toValue ({211.0f, 60.0f}).y, 1e-5f);
    EXPECT_LT (store[4].y, 0.6f);

    // A double click on empty space adds a point between its neighbours, at most twelve.
    store = defaultCurvePoints();
    pad.setCurveStorage (&store);
    for (int i = 0; i < 10; ++i)
        pad.mouseDoubleClick (mouseAt (pad, pad.toPixel (0.52f + 0.05f * (float)i, 0.1f), left, 2));
    EXPECT_EQ (store.size(), 12u);
    for (size_t i = 1; i < store.size(); ++i)
        EXPECT_LE (store[i - 1].x, store[i].x);
}
