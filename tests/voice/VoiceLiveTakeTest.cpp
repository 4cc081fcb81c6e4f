// The live side of a take: segments from the analysis frames, loop-wrap pieces, the fixed-pitch
// rule and the take's messages.

#include "editor/voice/VoiceLiveTake.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    std::vector<PitchTracker::Frame> levels (std::initializer_list<float> peaks)
    {
        std::vector<PitchTracker::Frame> frames;
        for (float p : peaks)
        {
            PitchTracker::Frame f;
            f.peak = p;
            frames.push_back (f);
        }
        return frames;
    }

    VoiceFrameIn at (double beat, float pitch = 60.0f, float confidence = 0.9f)
    {
        VoiceFrameIn f;
        f.beat = beat;
        f.pitch = pitch;
        f.confidence = confidence;
        return f;
    }
} // namespace

TEST (VoiceLiveTake, TwoQuietFramesKeepOneSegmentThreeEndIt)
{
    const float on = 0.126f, off = 0.05f, hi = 0.3f, lo = 0.01f;
    const auto frames = levels ({lo, hi, hi, lo, lo, hi, hi, lo, lo, lo, hi, hi});
    LiveSegmenter s;
    // Frames arrive a few at a time; a segment can end in a later call than it opened.
    auto first = s.advance (frames, 6, on, off, false);
    EXPECT_TRUE (first.empty());
    auto second = s.advance (frames, frames.size(), on, off, false);
    ASSERT_EQ (second.size(), 1u);
    EXPECT_EQ (second[0], (std::pair<std::uint64_t, std::uint64_t>{1, 9})) << "2 quiet frames inside, the third ends it";
    EXPECT_EQ (s.openSegment, 10);
    auto flushed = s.advance (frames, frames.size(), on, off, true);
    ASSERT_EQ (flushed.size(), 1u);
    EXPECT_EQ (flushed[0], (std::pair<std::uint64_t, std::uint64_t>{10, 11}));
    EXPECT_FLOAT_EQ (s.peakLevel, hi);
    EXPECT_EQ (s.processed, frames.size());
    // A level between the gates neither opens a segment nor counts as quiet in one.
    LiveSegmenter between;
    EXPECT_TRUE (between.advance (levels ({0.1f, 0.1f, 0.1f, 0.1f}), 4, on, off, true).empty());
}

TEST (VoiceLiveTake, ASegmentAcrossTheLoopEndPrintsAsTwoPieces)
{
    const std::vector<VoiceFrameIn> frames = {at (7.8), at (7.9), at (7.99), at (4.01), at (4.1)};
    const auto pieces = splitAtLoopWraps (frames, true, 8.0);
    ASSERT_EQ (pieces.size(), 2u);
    ASSERT_EQ (pieces[0].size(), 4u);
    EXPECT_EQ (pieces[0].back().beat, 8.0) << "the first piece reaches the loop end";
    EXPECT_EQ (pieces[0].back().pitch, 60.0f);
    EXPECT_EQ (pieces[1].size(), 2u);
    EXPECT_EQ (pieces[1].front().beat, 4.01);
    EXPECT_EQ (splitAtLoopWraps (frames, false, 8.0)[0].size(), 3u) << "no loop: no extension";
    EXPECT_EQ (splitAtLoopWraps ({at (1.0), at (1.0), at (1.0000001)}, true, 8.0).size(), 1u);
}

TEST (VoiceLiveTake, FixedPitchHumsTakeTheHeldNotesPitch)
{
    // Earlier frames: a held 64 long ago, then unclear ones.
    std::vector<PitchTracker::Frame> earlier (5000);
    earlier[900].midiNote = 64.0f;
    earlier[900].confidence = 0.8f;
    std::vector<VoiceFrameIn> hum = {at (1.0, 0.0f, 0.1f), at (1.1, 50.0f, 0.9f), at (1.2, 51.0f, 0.9f), at (1.3, 0.0f, 0.1f)};
    auto a = hum;
    applyFixedPitch (a, earlier, 4000);
    for (const auto& f : a)
    {
        EXPECT_EQ (f.pitch, 64.0f);
        EXPECT_EQ (f.confidence, 1.0f);
    }
    auto b = hum;
    applyFixedPitch (b, earlier, 4901); // frame 900 is more than 4000 back
    EXPECT_EQ (b[0].pitch, 60.0f);
    // A longer voiced run keeps its own pitches.
    std::vector<VoiceFrameIn> sung = {at (1.0, 50.0f), at (1.1, 50.0f), at (1.2, 50.0f), at (1.3, 50.0f)};
    applyFixedPitch (sung, earlier, 4000);
    EXPECT_EQ (sung[0].pitch, 50.0f);
}

TEST (VoiceLiveTake, Messages)
{
    EXPECT_EQ (takeStoppedTitle (0, "take_20261227_070509.wav", 3.24), "Take saved: take_20261227_070509.wav  (3.2s)");
    EXPECT_EQ (takeStoppedTitle (1, "t.wav", 3.0), "1 note placed from voice  (3.0s take)");
    EXPECT_EQ (takeStoppedTitle (2, "t.wav", 12.04), "2 notes placed from voice  (12.0s take)");
    EXPECT_EQ (droppedAudioTitle (576, 48000.0), "Take analysis dropped 12 ms of audio");
    EXPECT_EQ (droppedAudioTitle (10, 0.0), "Take analysis dropped 10000 ms of audio");
}
