#pragma once

#include <cstdint>

namespace quillotone::rightpress
{
    // The right-button gestures a press leaves for the release: a pending click or a timed hold on a
    // note or a pitch point, and the flag that the press cleared a selection (the right double-click
    // reads it). The release clears them. Message thread.
    struct Records
    {
        struct Pending
        {
            bool active = false;
            int noteId = -1, pointIndex = -1;
            float x = 0.0f, y = 0.0f;
            std::int64_t timeMs = 0; // the monotonic millisecond counter at the press (the holds)
        };
        Pending noteClick, noteHold, pointClick, pointHold;
        Pending canvas; // a press on empty grid with nothing selected: a click there opens the canvas menu
        // The note menu asked for by a held press: its note and where it opens (the menu consumes it).
        struct MenuRequest
        {
            bool active = false;
            int noteId = -1;
            float x = 0.0f, y = 0.0f;
        };
        MenuRequest noteMenuRequest;
        bool clearedSelection = false;
        bool stampErase = false;

        void clearPending() noexcept
        {
            noteClick = noteHold = pointClick = pointHold = canvas = {};
        }
    };

    // A hold shorter than this is a quick click.
    inline constexpr std::int64_t holdMs = 250;
} // namespace quillotone::rightpress
