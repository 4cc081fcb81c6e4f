#pragma once

#include "editor/voice/VoiceRouteLanes.h"
#include "voice/PitchTracker.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The live side of a microphone take: sung segments cut from the analysis frames as they arrive,
// split where the loop wraps, the fixed-pitch rule for short hums, and the take's messages.
// Message thread only.

namespace quillotone
{
struct LiveSegmenter
{
    static constexpr std::uint64_t maxFrames = 262144;
    std::int64_t openSegment = -1;
    int lowFrames = 0;
    std::uint64_t processed = 0;
    float peakLevel = 0.0f;

    // Looks at frames [processed, count): a segment opens at a level at or above gateOn and ends
    // at its third frame in a row below gateOff. Returns the (first, last) frames of each ended
    // segment; flush also ends the one still open at the last frame looked at.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> advance (std::span<const PitchTracker::Frame> frames,
                                                                  std::uint64_t count, float gateOn, float gateOff,
                                                                  bool flush);
};

// Cuts a segment's frames where the beat jumps back (a loop wrap). Every piece before a wrap gets
// a copy of its last frame at the loop end when the loop is on, so its note reaches the wrap.
std::vector<std::vector<VoiceFrameIn>> splitAtLoopWraps (const std::vector<VoiceFrameIn>& frames, bool loopOn,
                                                         double loopEnd);

// Fixed-pitch mode: a segment whose longest voiced run is 3 frames or shorter takes the pitch of
// the nearest clear frame among the 4000 before it (60 when none), at full confidence.
void applyFixedPitch (std::vector<VoiceFrameIn>& segment, std::span<const PitchTracker::Frame> frames,
                      std::uint64_t segmentFirst);

// "Take saved: take_...wav  (3.2s)" or "2 notes placed from voice  (3.2s take)".
juce::String takeStoppedTitle (int placed, const juce::String& fileName, double seconds);
// "Take analysis dropped 12 ms of audio".
juce::String droppedAudioTitle (std::uint64_t droppedSamples, double sampleRate);
} // namespace quillotone
