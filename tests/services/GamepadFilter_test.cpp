// The game controller's polls without a controller: the radial dead zone, the rest calibration of
// the sticks and the button edges.
#include "services/GamepadManager.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (GamepadFilter, TheRadialDeadZoneRemovesRestAndRescalesTheRest)
{
    GamepadFilter filter;
    struct Case
    {
        float x, y, outX, outY;
    };
    const Case cases[] = {
        {0.1f, 0.1f, 0.0f, 0.0f},         // magnitude 0.141 < 0.15
        {0.15f, 0.0f, 0.0f, 0.0f},        // the zone's edge
        {1.0f, 0.0f, 1.0f, 0.0f},
        {0.575f, 0.0f, 0.5f, 0.0f},       // (0.575 - 0.15) / 0.85
        {0.0f, -0.575f, 0.0f, -0.5f},
        {1.0f, 1.0f, 0.70711f, 0.70711f}, // beyond full deflection: clamped to 1 along the direction
    };
    for (const auto& c : cases)
    {
        const auto [x, y] = filter.applyRadialDeadZone (c.x, c.y);
        EXPECT_NEAR (x, c.outX, 1.0e-4f) << c.x << "," << c.y;
        EXPECT_NEAR (y, c.outY, 1.0e-4f) << c.x << "," << c.y;
    }
}

TEST (GamepadFilter, ThirtyPollsAtRestSetTheCentreAndMovedSticksDoNotCount)
{
    GamepadFilter filter;
    GamepadState state;
    ButtonEdges edges;
    filter.recentre();
    GamepadReading rest;
    rest.leftX = 0.2f;
    rest.leftY = -0.1f;
    rest.rightX = 0.6f; // pushed: the right stick's magnitude is above 0.5, so the poll is left out
    for (int i = 0; i < 10; ++i)
    {
        filter.apply (rest, state, edges);
        EXPECT_EQ (state.leftX, 0.0f) << "no stick values while calibrating";
    }
    rest.rightX = 0.05f;
    for (int i = 0; i < 19; ++i)
        filter.apply (rest, state, edges);
    EXPECT_TRUE (filter.isCalibrating());
    filter.apply (rest, state, edges); // the 30th poll
    EXPECT_FALSE (filter.isCalibrating());
    EXPECT_NEAR (filter.centreLeftX, 0.2f, 1.0e-5f);
    EXPECT_NEAR (filter.centreLeftY, -0.1f, 1.0e-5f);
    EXPECT_NEAR (filter.centreRightX, 0.05f, 1.0e-5f) << "only the twenty polls at rest";

    GamepadReading moved = rest;
    moved.leftX = 0.2f + 0.575f;
    filter.apply (moved, state, edges);
    EXPECT_NEAR (state.leftX, 0.5f, 1.0e-4f) << "measured from the centre";
    EXPECT_NEAR (state.leftY, 0.0f, 1.0e-6f);

    // A centre far off is clamped to 0.35.
    filter.recentre();
    GamepadReading drifting;
    drifting.leftX = 0.45f;
    for (int i = 0; i < 30; ++i)
        filter.apply (drifting, state, edges);
    EXPECT_NEAR (filter.centreLeftX, 0.35f, 1.0e-5f);
}

TEST (GamepadFilter, EdgesAreTrueOnlyOnThePollOfTheChange)
{
    GamepadFilter filter;
    GamepadState state;
    ButtonEdges edges;
    GamepadReading r;
    r.buttons[0] = true;  // A
    r.buttons[4] = true;  // d-pad up
    r.buttons[14] = true; // guide: no edge
    r.leftTrigger = -0.2f;
    filter.apply (r, state, edges);
    EXPECT_TRUE (edges.aPressed);
    EXPECT_TRUE (edges.dpadUp);
    EXPECT_FALSE (edges.aReleased);
    EXPECT_EQ (state.leftTrigger, 0.0f) << "negative trigger values are raised to 0";
    filter.apply (r, state, edges);
    EXPECT_FALSE (edges.aPressed) << "held, no new edge";
    EXPECT_FALSE (edges.dpadUp);
    r.buttons[0] = false;
    r.buttons[4] = false;
    filter.apply (r, state, edges);
    EXPECT_TRUE (edges.aReleased);
    EXPECT_FALSE (edges.dpadUp) << "the d-pad has pressed edges only";
    EXPECT_TRUE (state.buttons[14]);
}
