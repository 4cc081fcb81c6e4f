#pragma once

#include "voice/VoiceFrameIn.h"

#include <array>
#include <functional>
#include <vector>

class NoteSequence;
class VoiceEngine;

// Analysed voice frames turned into controller data: a reader per voice route (its value for
// each frame, with the little state a route keeps between frames), and global CC lanes written
// over the span of a take. Message thread only.

namespace quillotone
{
// The lane names of the eleven routes, in route order.
extern const char* const voiceRouteLaneNames[11];

using VoiceRouteReader = std::function<float (const VoiceFrameIn&)>;

// A fresh reader for a route (0..10), its value through the route's curve; empty for any other
// number. The jaw and tongue readers pull their held pair toward the calibrated vowels.
// `tempoBpm` is read on every call.
VoiceRouteReader makeVoiceRouteReader (const VoiceEngine& engine, int route, std::function<double()> tempoBpm);
// The reader of the first switched-on route aimed at this controller (10, 74 or -1); empty if none.
VoiceRouteReader getVoiceRouteReaderForCc (const VoiceEngine& engine, int controller, std::function<double()> tempoBpm);

struct RouteLaneSettings
{
    double tempoBpm = 120.0;
    std::array<int, 11> subdivisions{}; // per route; 0 uses ccWindowMs
    int ccWindowMs = 20;
};

// Writes a lane per switched-on route aimed at a global controller over the frames' span,
// keeping the lane's points outside it. True when any lane was written.
bool writeVoiceRouteLanes (const std::vector<VoiceFrameIn>& frames, NoteSequence& sequence, const VoiceEngine& engine,
                           const RouteLaneSettings& settings);
} // namespace quillotone
