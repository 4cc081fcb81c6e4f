#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <functional>

// A game controller as a stream of plain state snapshots: the first connected controller, polled
// every 16 ms on the message thread, its sticks calibrated at rest and passed through a radial dead
// zone, button presses and releases as edges, plugging and unplugging followed. What the buttons
// mean is the consumer's business.
namespace quillotone
{
    struct GamepadState
    {
        float leftX = 0, leftY = 0, rightX = 0, rightY = 0; // -1..1, right and down positive
        float leftTrigger = 0, rightTrigger = 0;            // 0..1
        // A, B, X, Y, d-pad up, down, left, right, left and right shoulder, left and right stick,
        // start, back, guide, touchpad click.
        std::array<bool, 16> buttons {};
        bool finger0Down = false;
        float finger0X = 0, finger0Y = 0;
        bool finger1Down = false;
        float finger1X = 0, finger1Y = 0;
        int touchpadCount = 0;
        bool connected = false;
        juce::String name;
    };

    // True only on the poll where the change happened: A, B, X and Y pressed and released, then
    // pressed only for the d-pad, shoulders, stick presses, start, back and touchpad click.
    struct ButtonEdges
    {
        bool aPressed = false, aReleased = false, bPressed = false, bReleased = false;
        bool xPressed = false, xReleased = false, yPressed = false, yReleased = false;
        bool dpadUp = false, dpadDown = false, dpadLeft = false, dpadRight = false;
        bool leftShoulder = false, rightShoulder = false, leftStick = false, rightStick = false;
        bool start = false, back = false, touchpadClick = false;
    };

    // One poll's raw readings (axes already divided by 32767).
    struct GamepadReading
    {
        float leftX = 0, leftY = 0, rightX = 0, rightY = 0, leftTrigger = 0, rightTrigger = 0;
        std::array<bool, 16> buttons {};
        int touchpadCount = 0;
        bool finger0Down = false, finger1Down = false;
        float finger0X = 0, finger0Y = 0, finger1X = 0, finger1Y = 0;
    };

    // The calibration, dead zone and edges of the polls, without the controller.
    class GamepadFilter
    {
    public:
        float deadZone = 0.15f;
        // (0, 0) inside the dead zone, else the direction scaled so that the zone's edge is 0.
        std::pair<float, float> applyRadialDeadZone (float x, float y) const;
        // Starts measuring the rest position over the next 30 polls.
        void recentre();
        // The state and edges for this poll; previous is the last state delivered.
        void apply (const GamepadReading& raw, GamepadState& state, ButtonEdges& edges);
        bool isCalibrating() const noexcept { return calibrationPollsLeft > 0; }
        float centreLeftX = 0, centreLeftY = 0, centreRightX = 0, centreRightY = 0;

    private:
        float sumLeftX = 0, sumLeftY = 0, sumRightX = 0, sumRightY = 0;
        int calibrationPollsLeft = 0, calibrationSamples = 0;
    };

    class GamepadManager : private juce::Timer
    {
    public:
        static GamepadManager& getInstance();

        // Opens SDL's controller support and the first controller; false when SDL cannot start.
        bool start();
        void stop();
        void recentre() { filter.recentre(); }
        bool isStarted() const noexcept { return initialised; }

        std::function<void (const GamepadState&, const ButtonEdges&)> onState;
        float stickScale = 1.0f; // read by the consumer
        const GamepadState& getState() const noexcept { return state; }

    private:
        GamepadManager() = default;
        void timerCallback() override;
        void openFirstController();

        void* controller = nullptr; // SDL_GameController*
        bool initialised = false;
        bool justRemoved = false;
        GamepadState state;
        ButtonEdges edges;
        GamepadFilter filter;
    };
} // namespace quillotone
