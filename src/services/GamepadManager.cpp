/*
 * Turns an SDL game controller into state snapshots and button edges that are handed to onState.
 * On each timer tick GamepadManager first drains SDL's event queue to follow plugging and
 * unplugging, then reads axes, buttons and touchpad into a GamepadReading. GamepadFilter converts
 * that reading into the shared state, which still holds the previous poll when apply begins and so
 * serves to find the edges. After a controller is opened the sticks report zero while their rest
 * position is measured.
 */
#include "services/GamepadManager.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace quillotone
{
    // Works on the stick's distance from the centre, so the direction is kept. With a dead zone of
    // 0.15, (0.575, 0) gives 0.425 / 0.85 = 0.5, and a corner reading of (1, 1) is capped to about
    // (0.71, 0.71). deadZone must lie above 0 and below 1: the early return also keeps a zero
    // distance out of the division.
    std::pair<float, float> GamepadFilter::applyRadialDeadZone (float x, float y) const
    {
        const float m = std::sqrt (x * x + y * y);
        if (m < deadZone)
            return {0.0f, 0.0f};
        const float scaled = std::min ((m - deadZone) / (1.0f - deadZone), 1.0f);
        return {x / m * scaled, y / m * scaled};
    }

    // At 16 ms a poll the measurement lasts about half a second. The old centres stay in place
    // until it ends with at least one usable sample.
    void GamepadFilter::recentre()
    {
        calibrationPollsLeft = 30;
        calibrationSamples = 0;
        sumLeftX = sumLeftY = sumRightX = sumRightY = 0.0f;
    }

    void GamepadFilter::apply (const GamepadReading& raw, GamepadState& state, ButtonEdges& edges)
    {
        // Copied before anything is overwritten, because state is both last poll's result and this
        // poll's output.
        const auto previous = state;
        if (calibrationPollsLeft < 1)
        {
            std::tie (state.leftX, state.leftY) = applyRadialDeadZone (raw.leftX - centreLeftX, raw.leftY - centreLeftY);
            std::tie (state.rightX, state.rightY) = applyRadialDeadZone (raw.rightX - centreRightX, raw.rightY - centreRightY);
        }
        else
        {
            // Only readings of sticks at rest count towards their centre.
            const auto magnitude = [] (float x, float y) { return std::sqrt (x * x + y * y); };
            // Both sticks must be near rest for a sample to count, since the four sums share one
            // sample counter.
            if (magnitude (raw.leftX, raw.leftY) < 0.5f && magnitude (raw.rightX, raw.rightY) < 0.5f)
            {
                sumLeftX += raw.leftX;
                sumLeftY += raw.leftY;
                sumRightX += raw.rightX;
                sumRightY += raw.rightY;
                ++calibrationSamples;
            }
            // The countdown runs on rejected samples too, so calibration ends after 30 polls even
            // if a stick is held over. With no samples the former centres remain and nothing is
            // divided by zero.
            if (--calibrationPollsLeft == 0 && calibrationSamples > 0)
            {
                // A sum of 1.5 over 30 samples gives a centre of 0.05. The limit keeps a stick
                // held slightly over from moving the centre by more than 0.35.
                const auto centre = [this] (float sum) { return std::clamp (sum / (float) calibrationSamples, -0.35f, 0.35f); };
                centreLeftX = centre (sumLeftX);
                centreLeftY = centre (sumLeftY);
                centreRightX = centre (sumRightX);
                centreRightY = centre (sumRightY);
            }
            state.leftX = state.leftY = state.rightX = state.rightY = 0.0f;
        }
        state.leftTrigger = std::max (0.0f, raw.leftTrigger);
        state.rightTrigger = std::max (0.0f, raw.rightTrigger);
        state.buttons = raw.buttons;
        state.touchpadCount = raw.touchpadCount;
        state.finger0Down = raw.finger0Down;
        // A lifted finger reports position 0, not the last place it touched.
        state.finger0X = raw.finger0Down ? raw.finger0X : 0.0f;
        state.finger0Y = raw.finger0Down ? raw.finger0Y : 0.0f;
        state.finger1Down = raw.finger1Down;
        state.finger1X = raw.finger1Down ? raw.finger1X : 0.0f;
        state.finger1Y = raw.finger1Down ? raw.finger1Y : 0.0f;

        // The indices below follow the button order of GamepadState::buttons, which timerCallback
        // fills from its own table; a change to one needs the same change in the other.
        const auto pressed = [&] (int b) { return state.buttons[(size_t) b] && !previous.buttons[(size_t) b]; };
        const auto released = [&] (int b) { return !state.buttons[(size_t) b] && previous.buttons[(size_t) b]; };
        edges.aPressed = pressed (0);
        edges.aReleased = released (0);
        edges.bPressed = pressed (1);
        edges.bReleased = released (1);
        edges.xPressed = pressed (2);
        edges.xReleased = released (2);
        edges.yPressed = pressed (3);
        edges.yReleased = released (3);
        edges.dpadUp = pressed (4);
        edges.dpadDown = pressed (5);
        edges.dpadLeft = pressed (6);
        edges.dpadRight = pressed (7);
        edges.leftShoulder = pressed (8);
        edges.rightShoulder = pressed (9);
        edges.leftStick = pressed (10);
        edges.rightStick = pressed (11);
        edges.start = pressed (12);
        edges.back = pressed (13);
        edges.touchpadClick = pressed (15); // the guide button (14) has no edge
    }

    //==============================================================================================
    GamepadManager& GamepadManager::getInstance()
    {
        static GamepadManager* manager = new GamepadManager(); // lives as long as the process
        return *manager;
    }

    // Succeeds without a controller too: the timer keeps polling and opens one when SDL reports
    // it. A failed start leaves initialised false, so it can be tried again.
    bool GamepadManager::start()
    {
        if (initialised)
            return true;
        if (SDL_Init (SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
            return false;
        SDL_GameControllerEventState (SDL_ENABLE);
        initialised = true;
        openFirstController();
        startTimer (16);
        return true;
    }

    void GamepadManager::stop()
    {
        if (!initialised)
            return;
        // The timer goes first so that no tick can use a closed controller, and the controller is
        // closed before SDL shuts down.
        stopTimer();
        if (controller != nullptr)
            SDL_GameControllerClose (static_cast<SDL_GameController*> (controller));
        controller = nullptr;
        SDL_Quit();
        initialised = false;
        state.connected = false;
    }

    void GamepadManager::openFirstController()
    {
        if (controller != nullptr)
            return;
        // Joysticks that SDL has no controller mapping for are passed over, and a device that
        // fails to open lets the next one be tried.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController (i))
                if (auto* opened = SDL_GameControllerOpen (i))
                {
                    controller = opened;
                    state.connected = true;
                    state.name = juce::String::fromUTF8 (SDL_GameControllerName (opened));
                    // The rest position differs between controllers, so a newly opened one is
                    // measured afresh.
                    filter.recentre();
                    return;
                }
    }

    void GamepadManager::timerCallback()
    {
        if (!initialised)
            return;
        SDL_Event event;
        while (SDL_PollEvent (&event) != 0)
        {
            // For a removal, which is an instance ID, so it is compared with the open controller's
            // own ID; other devices being unplugged change nothing.
            if (event.type == SDL_CONTROLLERDEVICEADDED && controller == nullptr)
                openFirstController();
            else if (event.type == SDL_CONTROLLERDEVICEREMOVED && controller != nullptr
                     && event.cdevice.which == SDL_JoystickInstanceID (SDL_GameControllerGetJoystick (static_cast<SDL_GameController*> (controller))))
            {
                SDL_GameControllerClose (static_cast<SDL_GameController*> (controller));
                controller = nullptr;
                // Cleared before openFirstController, which fills in connected and name for a
                // replacement.
                state = {};
                justRemoved = true;
                openFirstController();
            }
        }
        if (auto* pad = static_cast<SDL_GameController*> (controller))
        {
            GamepadReading raw;
            const auto axis = [pad] (SDL_GameControllerAxis a) { return (float) SDL_GameControllerGetAxis (pad, a) / 32767.0f; };
            raw.leftX = axis (SDL_CONTROLLER_AXIS_LEFTX);
            raw.leftY = axis (SDL_CONTROLLER_AXIS_LEFTY);
            raw.rightX = axis (SDL_CONTROLLER_AXIS_RIGHTX);
            raw.rightY = axis (SDL_CONTROLLER_AXIS_RIGHTY);
            raw.leftTrigger = axis (SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            raw.rightTrigger = axis (SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
            // This order defines the button indices used by GamepadFilter::apply.
            static constexpr SDL_GameControllerButton order[16] = {
                SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_START,
                SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_TOUCHPAD};
            for (size_t b = 0; b < 16; ++b)
                raw.buttons[b] = SDL_GameControllerGetButton (pad, order[b]) != 0;
            raw.touchpadCount = SDL_GameControllerGetNumTouchpads (pad);
            const auto finger = [pad, &raw] (int f, bool& down, float& x, float& y)
            {
                Uint8 fingerState = 0;
                float fx = 0, fy = 0, pressure = 0;
                // Without a touchpad, or when the call fails, the finger keeps the reading's
                // defaults: up, at 0.
                if (raw.touchpadCount > 0 && SDL_GameControllerGetTouchpadFinger (pad, 0, f, &fingerState, &fx, &fy, &pressure) == 0)
                {
                    down = fingerState != 0;
                    x = fx;
                    y = fy;
                }
            };
            finger (0, raw.finger0Down, raw.finger0X, raw.finger0Y);
            finger (1, raw.finger1Down, raw.finger1X, raw.finger1Y);
            filter.apply (raw, state, edges);
            if (onState)
                onState (state, edges);
        }
        else if (justRemoved)
        {
            // One zero snapshot, so the consumer lets go of what it held.
            justRemoved = false;
            // Removal has already reset state; clearing the edges keeps the last poll's presses
            // from being delivered again.
            edges = {};
            if (onState)
                onState (state, edges);
        }
    }
} // namespace quillotone
