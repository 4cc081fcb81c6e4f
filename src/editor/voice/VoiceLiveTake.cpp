/*
 * Cuts a running take into sung segments by level and prepares their frames for becoming notes.
 * LiveSegmenter keeps its position and any open segment between calls, so each frame is looked at
 * once as the take grows. The other functions hold no state: they split frames at loop jumps, give
 * unpitched segments one pitch, and word the messages.
 */
#include "editor/voice/VoiceLiveTake.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
std::vector<std::pair<std::uint64_t, std::uint64_t>> LiveSegmenter::advance (std::span<const PitchTracker::Frame> frames,
                                                                             std::uint64_t count, float gateOn,
                                                                             float gateOff, bool flush)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ended;
    // Bounded by the reported count, the span and maxFrames, so no frame outside the span is read.
    const auto end = std::min<std::uint64_t> ({count, (std::uint64_t)frames.size(), maxFrames});
    for (; processed < end; ++processed)
    {
        const float level = frames[(size_t)processed].peak;
        peakLevel = std::max (peakLevel, level);
        if (openSegment < 0)
        {
            // Opening needs gateOn but closing needs a level below gateOff, so a level wavering
            // between the two does not chop a segment.
            if (level >= gateOn)
            {
                openSegment = (std::int64_t)processed;
                lowFrames = 0;
            }
            continue;
        }
        if (level < gateOff)
        {
            // Three low frames in a row close it. Opened at 10 and low at 20, 21 and 22, it ends
            // as (10, 22). A louder frame in between restarts the count.
            if (++lowFrames >= 3)
            {
                ended.emplace_back ((std::uint64_t)openSegment, processed);
                openSegment = -1;
                lowFrames = 0;
            }
        }
        else
            lowFrames = 0;
    }
    if (flush && openSegment >= 0 && processed > 0)
    {
        ended.emplace_back ((std::uint64_t)openSegment, processed - 1);
        openSegment = -1;
        lowFrames = 0;
    }
    return ended;
}

std::vector<std::vector<VoiceFrameIn>> splitAtLoopWraps (const std::vector<VoiceFrameIn>& frames, bool loopOn, double loopEnd)
{
    std::vector<std::vector<VoiceFrameIn>> pieces;
    std::vector<VoiceFrameIn> piece;
    for (const auto& f : frames)
    {
        // A beat that goes back marks a wrap. The small tolerance ignores rounding noise.
        if (!piece.empty() && f.beat < piece.back().beat - 1.0e-6)
        {
            if (loopOn && loopEnd > 0.0)
            {
                // Repeating the last frame at loopEnd lets a held note reach the end of the loop.
                auto atEnd = piece.back();
                atEnd.beat = loopEnd;
                piece.push_back (atEnd);
            }
            pieces.push_back (std::move (piece));
            piece.clear();
        }
        piece.push_back (f);
    }
    if (!piece.empty())
        pieces.push_back (std::move (piece));
    return pieces;
}

void applyFixedPitch (std::vector<VoiceFrameIn>& segment, std::span<const PitchTracker::Frame> frames,
                      std::uint64_t segmentFirst)
{
    int longest = 0, run = 0;
    for (const auto& f : segment)
    {
        run = (f.pitch > 20.0f && f.pitch < 120.0f && f.confidence > 0.35f) ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    // Four good frames in a row are enough for the segment to keep its own pitches.
    if (longest > 3)
        return;
    float pitch = 60.0f;
    const auto from = std::min<std::uint64_t> (segmentFirst, frames.size());
    // Looks for the nearest confident pitch before the segment, at most 4000 frames back. If there
    // is none, as for a segment starting at frame 0, pitch stays 60.
    for (std::uint64_t back = 1; back <= 4000 && back <= from; ++back)
    {
        const auto& f = frames[(size_t)(from - back)];
        if (f.confidence > 0.5f && f.midiNote > 20.0f && f.midiNote < 120.0f)
        {
            pitch = f.midiNote;
            break;
        }
    }
    for (auto& f : segment)
    {
        f.pitch = pitch;
        f.confidence = 1.0f;
    }
}

juce::String takeStoppedTitle (int placed, const juce::String& fileName, double seconds)
{
    if (placed < 1)
        return "Take saved: " + fileName + "  (" + juce::String (seconds, 1) + "s)";
    return juce::String (placed) + " note" + (placed == 1 ? "" : "s") + " placed from voice  (" + juce::String (seconds, 1)
           + "s take)";
}

juce::String droppedAudioTitle (std::uint64_t droppedSamples, double sampleRate)
{
    // No decimals: a string of a double with 0 places would keep them all.
    return "Take analysis dropped " + juce::String ((juce::int64) std::llround ((double)droppedSamples * 1000.0 / std::max (sampleRate, 1.0)))
           + " ms of audio";
}
} // namespace quillotone
