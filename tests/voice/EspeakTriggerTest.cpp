// Percussion triggers on real sounds: espeak-ng's "k", "t" and "ch" through the recorder's whole
// analysis (short window on) into the engine. Three triggers are taught in capture mode from the
// English and Spanish versions and must tell the German and Italian ones apart; a sung vowel fires
// nothing; noise bursts and clicks made here check the open threshold and the hit's quiet end.

#include "EspeakFixtures.h"
#include "RecorderTestSupport.h"

#include "voice/VoiceEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int hop = 256;

    std::vector<PitchTracker::Frame> framesOf (const juce::File& file)
    {
        InputRecorder recorder;
        recorder.shortWindowOn.store (true);
        recorder.startFromHost (rate, false);
        juce::String error;
        std::vector<PitchTracker::Frame> frames;
        if (recorder.decodeFileInput (file, rate, error))
            recorder.analyseFileInput (frames, hop);
        return frames;
    }

    std::vector<PitchTracker::Frame> framesOf (const std::vector<float>& samples)
    {
        const auto file = juce::File (juce::String (testenv::makeTempSubfolder ("hits").string())).getChildFile ("x.wav");
        if (!testsignals::writeWav (file, samples, rate))
            return {};
        return framesOf (file);
    }

    const juce::File& hitFile (const std::string& name)
    {
        for (const auto& [n, f] : espeakfix::hits())
            if (n == name)
                return f;
        static const juce::File none;
        return none;
    }

    struct Engine
    {
        VoiceEngine engine;

        Engine()
        {
            engine.beginVoiceFrameAnalysis (rate, hop, 48.0, [] (const juce::MidiMessage&) {});
        }

        void run (const std::vector<PitchTracker::Frame>& frames)
        {
            for (const auto& f : frames)
            {
                engine.clockSample.store (engine.clockSample.load() + hop);
                engine.processFrame (f);
            }
        }

        // The notes the triggers fired, from the engine's hit log.
        std::vector<int> triggerNotes() const
        {
            double positions[256];
            std::int32_t notes[256], velocities[256];
            const int n = engine.collectTriggerHits (positions, notes, velocities, -1.0e9);
            return {notes, notes + n};
        }

        std::string lastDecision() const
        {
            const auto& d = engine.triggerRecords.decision;
            return "similarity " + std::to_string (d[0].load()) + " verdict " + std::to_string ((int)d[5].load())
                   + " best " + std::to_string ((int)d[8].load()) + " level " + std::to_string (d[2].load());
        }
    };

    // The capture of every hit in the frames: 32 band features and the mean brightness.
    std::vector<std::array<float, 33>> capture (const std::vector<PitchTracker::Frame>& frames)
    {
        Engine e;
        e.engine.triggerCaptureArmed.store (true);
        std::vector<std::array<float, 33>> takes;
        std::uint32_t seen = 0;
        for (const auto& f : frames)
        {
            e.run ({f});
            const auto counter = e.engine.triggerRecords.captureCounter.load();
            if (counter != seen && counter % 2 == 0)
            {
                seen = counter;
                std::array<float, 33> take{};
                for (size_t k = 0; k < 32; ++k)
                    take[k] = e.engine.triggerRecords.capturedTake[k].load();
                take[32] = e.engine.triggerRecords.capturedTake[34].load() * 0.25f;
                takes.push_back (take);
            }
        }
        // Silence after the sound closes a hit still open.
        e.run (std::vector<PitchTracker::Frame> (12, PitchTracker::Frame{}));
        if (e.engine.triggerRecords.captureCounter.load() != seen)
        {
            std::array<float, 33> take{};
            for (size_t k = 0; k < 32; ++k)
                take[k] = e.engine.triggerRecords.capturedTake[k].load();
            take[32] = e.engine.triggerRecords.capturedTake[34].load() * 0.25f;
            takes.push_back (take);
        }
        return takes;
    }

    std::vector<float> noiseBurst (float peak, int length, std::mt19937& random)
    {
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> x ((size_t)length);
        for (auto& v : x)
            v = u (random) * peak;
        return x;
    }
} // namespace

TEST (EspeakTriggers, TaughtConsonantsFireTheirOwnNotesAndASungVowelNone)
{
    const auto skip = espeakfix::missingTools();
    if (skip.isNotEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ (espeakfix::hits().size(), 12u) << "the script made no hits";

    const std::map<std::string, int> notes = {{"k", 36}, {"t", 38}, {"ch", 42}};
    std::array<VoiceTriggerEntry, 3> table{};
    int index = 0;
    for (const auto& [sound, note] : notes)
    {
        auto& e = table[(size_t)index++];
        e.note = note;
        e.armed = true;
        e.featureWeights.fill (1.0f);
        for (int teach : {0, 2})
        {
            const auto takes = capture (framesOf (hitFile (sound + "_" + std::to_string (teach))));
            ASSERT_EQ (takes.size(), 1u) << sound << " " << teach << ": one burst, one take";
            e.takeShapes[(size_t)e.takeCount++] = takes[0];
        }
    }

    // A fresh sequence from the languages the triggers never heard.
    const std::vector<std::string> sequence = {"k_1", "t_1", "ch_1", "t_3", "k_3", "ch_3", "t_1", "k_1"};
    Engine run;
    run.engine.triggersActive.store (1);
    run.engine.triggerTable.publish (table.data(), (int)table.size());
    std::vector<int> expected;
    for (const auto& name : sequence)
    {
        run.run (framesOf (hitFile (name)));
        expected.push_back (notes.at (name.substr (0, name.find ('_'))));
        SCOPED_TRACE (name);
        EXPECT_EQ (run.triggerNotes().size(), expected.size()) << name << ": " << run.lastDecision();
    }
    EXPECT_EQ (run.triggerNotes(), expected);

    // A sung vowel with the same triggers armed fires none of them.
    const auto before = run.engine.triggerRecords.fireCounter.load();
    for (const auto& v : espeakfix::vowels())
        if (v.name == "male_a" || v.name == "female_i")
            run.run (framesOf (v.file));
    EXPECT_EQ (run.engine.triggerRecords.fireCounter.load(), before);
}

// The open threshold of armed entries with quietDb -30: 10^(-36/20) = 0.016 lies under the floor of
// 0.02, so a burst peaking at 0.015 opens no hit and one at 0.06 does; a click's hit closes in its
// quiet end, so the next click is a hit of its own.
TEST (EspeakTriggers, NoiseBurstsAndClicksOpenAndCloseHits)
{
    std::mt19937 random (7);
    VoiceTriggerEntry armed;
    armed.armed = true;
    armed.defaultShape.fill (1.0f);
    const auto silence = std::vector<float> (12000, 0.0f);

    struct Case
    {
        const char* what;
        float peak;
        int length;
        bool opens;
    };
    for (const Case c : {Case{"quiet noise", 0.015f, 2400, false}, Case{"noise", 0.06f, 2400, true},
                         Case{"click", 0.5f, 48, true}})
    {
        Engine e;
        e.engine.triggersActive.store (1);
        e.engine.triggerTable.publish (&armed, 1);
        std::vector<float> signal = silence;
        for (int burst = 0; burst < 3; ++burst)
        {
            const auto b = noiseBurst (c.peak, c.length, random);
            signal.insert (signal.end(), b.begin(), b.end());
            signal.insert (signal.end(), silence.begin(), silence.end());
        }
        const auto frames = framesOf (signal);
        ASSERT_FALSE (frames.empty());
        int opened = 0;
        bool wasOpen = false;
        for (const auto& f : frames)
        {
            e.run ({f});
            const bool open = e.engine.getTriggerState().hitOpen;
            if (open && !wasOpen)
                ++opened;
            wasOpen = open;
        }
        EXPECT_FALSE (wasOpen) << c.what << ": the last hit closed in the silence";
        EXPECT_EQ (opened, c.opens ? 3 : 0) << c.what;
        // Each hit is decided once: the decision record moves by two per hit.
        EXPECT_EQ (e.engine.triggerRecords.decisionCounter.load(), c.opens ? 6u : 0u) << c.what;
    }
}
