#pragma once

#include "export/PluginOptionsMenu.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The voice panel's route menus as plain data (read by tests without showing them), the route
// destination choices, and the pitch range a loaded voice file gives. Message thread.

namespace quillotone
{
namespace voiceroutemenu
{
    inline constexpr int maxRoutes = 11;
    enum Id
    {
        learn = 1,
        flip = 2,
        removeRoute = 3,
        detailBase = 10,  // 10..14
        channelBase = 21, // 21..23
        noteEndBase = 30, // 30..35
        noiseBase = 40    // 40, 41
    };

    // The print detail intervals (ms), the CC channel modes and the note-end behaviours by item.
    inline constexpr int detailMs[5] = {0, 30, 15, 8, 4};
    inline constexpr int noteEnds[6] = {0, 1, 250, 500, 1000, 2000};

    // What a row's menu shows: its route, whether it is the learn route, and its settings.
    struct RowState
    {
        int route = 0;
        bool learning = false, flipped = false;
        int detailMs = 0, ccChannelMode = 1, noteEnd = 0, noiseMode = 0, target = 0;
    };
    std::vector<PluginMenuEntry> buildRouteRowMenu (const RowState& row);

    // The add-route menu: item route + 1 for each route not yet shown.
    std::vector<PluginMenuEntry> buildAddRouteMenu (const std::vector<int>& shownRoutes);

    // The destination combo's ten choices (ids 1..10) with their section titles, the controller
    // each stores (-1 channel pressure), and the combo's tooltip.
    struct Destination
    {
        int id;
        const char* text;
        int controller;
        const char* section; // the title above it, or nullptr
    };
    const std::vector<Destination>& destinations();
    int destinationController (int id); // 0 for an unknown id
    int destinationIdFor (int controller); // 0 when the controller is none of the ten
    extern const char* const destinationTooltip;

    // The monitor and record sets' output menus: "Notes", "Expression", "Trigger hits" (1..3).
    std::vector<PluginMenuEntry> buildOutputMenu (bool notes, bool expression, bool hits);
} // namespace voiceroutemenu

// A singer's range from a file's analysed frames: the confident pitches (clarity above 0.6,
// strictly inside 24..108), at least 30 of them; low = the 4 % pitch less 3, high = the 96 % pitch
// plus 3; none when they lie less than 5 apart.
struct FrameForRange
{
    float pitch = 0.0f, clarity = 0.0f;
};
std::optional<std::pair<float, float>> voiceRangeFromPitches (const std::vector<FrameForRange>& frames);
// A whole note's sharp name with middle C (60) as "C5": 57 is "A4".
juce::String voiceRangeNoteName (float note);
} // namespace quillotone
