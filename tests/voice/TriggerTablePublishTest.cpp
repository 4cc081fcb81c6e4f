// The tables the panel rewrites while the analysis thread reads them: the trigger table and the
// route curves. Every decision and every curve lookup must come from one whole table, and the
// sanitizer build (make test-tsan) must find no race.

#include "voice/VoiceEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace voiceengine;

namespace
{
    std::array<float, 16> shape (bool low)
    {
        std::array<float, 16> b{};
        for (size_t k = 0; k < 16; ++k)
            b[k] = low ? (k < 4 ? 1.0f : 0.05f) : (k >= 12 ? 1.0f : 0.05f);
        return b;
    }

    VoiceTriggerEntry entry (bool low, int note)
    {
        VoiceTriggerEntry e;
        e.defaultShape = shape (low);
        e.note = note;
        e.cooldownFrames = 1;
        e.armed = true;
        return e;
    }

    PitchTracker::Frame hitFrame (float peak, bool low)
    {
        auto f = sung (0.0f, 0.1f, peak, peak * 0.5f);
        f.bands = shape (low);
        f.bandsValid = true;
        f.brightness = 0.5f;
        return f;
    }
} // namespace

// Table A fires 40 for a low hit and 41 for a high one; table B swaps the shapes and fires 50 for
// a high hit and 51 for a low one. A hit scored against a half-written table could pair A's shape
// with B's note (or the other way round) and fire 50 for a low hit.
TEST (TriggerTablePublish, EveryDecisionComesFromOneWholeTable)
{
    VoiceEngine engine;
    engine.triggersActive.exchange (1);
    engine.trigWait.exchange (1);
    std::vector<int> fired;
    fired.reserve (100000);
    std::vector<bool> lowHit;
    lowHit.reserve (100000);
    bool currentLow = true;
    engine.beginVoiceFrameAnalysis (48000.0, 256, 48.0, [&] (const juce::MidiMessage& m) {
        if (m.isNoteOn() && m.getChannel() == VoiceEngine::voiceChannel)
        {
            fired.push_back (m.getNoteNumber());
            lowHit.push_back (currentLow);
        }
    });
    const VoiceTriggerEntry tableA[] = {entry (true, 40), entry (false, 41)};
    const VoiceTriggerEntry tableB[] = {entry (false, 50), entry (true, 51)};
    engine.triggerTable.publish (tableA, 2);

    std::atomic<bool> stop{false};
    std::atomic<int> rewrites{0}, framesDone{0}, rewrittenAt{0};
    std::thread writer ([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            engine.triggerTable.publish (i % 2 == 0 ? tableB : tableA, 2);
            rewrites.fetch_add (1);
            rewrittenAt.store (framesDone.load());
            // The panel rewrites at the pace of its timer; a writer that never rests would leave
            // the detector no moment to copy the table in. Its rests are counted in the detector's
            // frames, not in time, so that a slow build (the sanitizers) still gives the detector
            // whole frames with a settled table; a rest of none makes bursts of rewrites, and each
            // rewrite lands wherever the detector happens to be in its frame.
            const int until = framesDone.load() + i % 3;
            while (framesDone.load() < until && !stop.load())
                std::this_thread::yield();
        }
    });

    int hits = 0;
    for (; hits < 4000 || rewrites.load() < 1000; ++hits)
    {
        // Nor may the detector run far ahead of the writer: on a loaded machine the writer's
        // thread can be left off the processor for whole time slices.
        while (framesDone.load() - rewrittenAt.load() > 28)
            std::this_thread::yield();
        currentLow = hits % 3 != 0;
        for (int i = 0; i < 3; ++i)
        {
            engine.processFrame (hitFrame (0.5f, currentLow));
            framesDone.fetch_add (1);
        }
        for (int i = 0; i < 4; ++i)
        {
            engine.processFrame (hitFrame (0.001f, currentLow));
            framesDone.fetch_add (1);
        }
        if (hits > 200000)
            break;
    }
    stop.store (true);
    writer.join();

    ASSERT_GT (rewrites.load(), 100);
    ASSERT_GT (fired.size(), 100u) << "hits are decided in the writer's pauses";
    for (size_t i = 0; i < fired.size(); ++i)
    {
        const std::set<int> allowed = lowHit[i] ? std::set<int>{40, 51} : std::set<int>{41, 50};
        ASSERT_TRUE (allowed.count (fired[i]) == 1) << "hit " << i << (lowHit[i] ? " (low)" : " (high)") << " fired "
                                                     << fired[i];
    }
}

// A curve flipped between two flat curves while frames run: every lookup gives one of the two.
TEST (TriggerTablePublish, RouteCurveLookupsNeverMixTwoCurves)
{
    VoiceEngine engine;
    engine.jawRouteOn.exchange (1);
    engine.autoTuneAmount.exchange (0.0f);
    engine.beginVoiceFrameAnalysis (48000.0, 256, 48.0, [] (const juce::MidiMessage&) {});
    const float low[] = {0.2f, 0.2f}, high[] = {0.8f, 0.8f};
    engine.setRouteCurve (voiceroutes::jaw, low, 2);

    std::atomic<bool> stop{false};
    std::atomic<int> rewrites{0};
    std::thread writer ([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            engine.setRouteCurve (voiceroutes::jaw, i % 2 == 0 ? high : low, 2);
            rewrites.fetch_add (1);
        }
    });
    const auto& curve = engine.getRouteState().curves[(size_t)voiceroutes::jaw];
    int odd = 0;
    for (int i = 0; i < 200000 || rewrites.load() < 1000; ++i)
    {
        if (i % 50 == 0)
            engine.processFrame (sung (60.0f));
        const float v = voiceroutes::evaluateRouteCurve (curve, (float)(i % 97) / 96.0f);
        if (v != 0.2f && v != 0.8f)
            ++odd;
        if (i > 5000000)
            break;
    }
    stop.store (true);
    writer.join();
    EXPECT_GT (rewrites.load(), 100);
    EXPECT_EQ (odd, 0);
}

// The table alone, rewritten between and during the reader's copies: every copy the table hands out
// is one whole published table (each entry's shape with its own note); torn ones are refused.
TEST (TriggerTablePublish, ACopyIsOneWholeTableOrRefused)
{
    VoiceTriggerTable table;
    const VoiceTriggerEntry tableA[] = {entry (true, 40), entry (false, 41)};
    const VoiceTriggerEntry tableB[] = {entry (false, 50), entry (true, 51), entry (true, 52)};
    table.publish (tableA, 2);

    std::atomic<bool> stop{false};
    std::atomic<long> attempts{0};
    std::thread writer ([&] {
        // Rests counted in the reader's attempts, from none to a few, whatever the build's speed:
        // copies then begin anywhere in a rewrite and rewrites anywhere in a copy.
        std::uint32_t rest = 1;
        for (int i = 0; !stop.load(); ++i)
        {
            if (i % 2 == 0)
                table.publish (tableB, 3);
            else
                table.publish (tableA, 2);
            rest = rest * 1664525u + 1013904223u;
            const long until = attempts.load() + (long)((rest >> 24) % 4);
            while (attempts.load() < until && !stop.load())
                std::this_thread::yield();
        }
    });
    struct Join
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join()
        {
            stop.store (true);
            thread.join();
        }
    } join{stop, writer};

    std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries> copy{};
    int whole = 0, refused = 0;
    for (long attempt = 0; (whole < 5000 || refused < 100) && attempt < 50000000L; ++attempt)
    {
        std::int32_t count = 0;
        std::uint32_t counter = 0;
        const bool took = table.copyTo (copy, count, counter);
        attempts.fetch_add (1);
        if (!took)
        {
            ++refused;
            continue;
        }
        ++whole;
        EXPECT_EQ (counter % 2u, 0u);
        const bool isA = count == 2;
        ASSERT_TRUE (count == 2 || count == 3) << "count " << count;
        const VoiceTriggerEntry* source = isA ? tableA : tableB;
        for (int k = 0; k < VoiceTriggerTable::maxEntries; ++k)
        {
            const VoiceTriggerEntry expected = k < count ? source[k] : VoiceTriggerEntry{};
            ASSERT_EQ (copy[(size_t)k].note, expected.note) << "entry " << k << " of a copy of " << count;
            ASSERT_TRUE (copy[(size_t)k].defaultShape == expected.defaultShape) << "entry " << k << " mixes two tables";
        }
    }
    EXPECT_GE (whole, 5000);
    EXPECT_GE (refused, 100) << "rewrites came during copies";
}
