#pragma once

#include "pianoroll/mouse/TriggerCueList.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quillotone
{
    // The elements of the roll's top bar left of the tool buttons, in the order a press tests them.
    enum class TopBarElement
    {
        space,            // where Space goes: "PLUGIN" or "DAW"
        autoMode,         // AUTO
        trigger,          // TRIGGER
        off,              // OFF
        playbackSettings, // the playback settings (the trigger list in TRIGGER mode)
        tuningSnap,
        snapping,
        groove,
        scale,
        menu, // the roll settings menu
        help,
        count
    };

    // The top bar's rectangles as its painter last recorded them (all empty while it is not drawn),
    // and the playback bar's own state. Part of the roll's panels; message thread.
    struct TopBarRects
    {
        std::array<juce::Rectangle<float>, (size_t) TopBarElement::count> bounds {};
        juce::Rectangle<float>& operator[] (TopBarElement e) { return bounds[(size_t) e]; }
        const juce::Rectangle<float>& operator[] (TopBarElement e) const { return bounds[(size_t) e]; }
        void clear() { bounds = {}; }

        // x just after the tool cluster's last drawn part (the navigation row's layout reads it),
        // and the key label's box (empty while the scale highlight is off).
        float toolClusterEnd = 0.0f;
        juce::Rectangle<float> keyLabel;

        bool spaceGoesToDaw = false;
        int playbackMode = 0; // 0 AUTO, 1 TRIGGER
        // Whether playback runs at all: owned outside the roll, absent in tests and previews.
        std::atomic<bool>* playbackEnabled = nullptr;
        // The MIDI trigger list while it is open (its cues are edited on the ruler in TRIGGER mode).
        juce::WeakReference<TriggerCueList> triggerList;

        // The bar as its painter last painted it (device pixels), for what it painted it from: a
        // frame whose bar is unchanged copies it instead of painting it again.
        juce::Image picture;
        std::uint64_t pictureKey = 0;
        bool keepPicture = true; // off: painted afresh every frame
        int picturePaints = 0;   // paints into the picture (for tests)
        // The picture with the tool buttons painted over it, and what they were painted from: the
        // buttons' pass copies it where the frame still holds the bar's picture under them.
        juce::Image toolsPicture;
        std::uint64_t toolsKey = 0;
        int toolsPaints = 0; // paints into it (for tests)
    };
} // namespace quillotone
