// Voice triggers taught from captured hits: the teaching run with injected capture records, the
// classification and trimming tables, publication to the engine's table, take samples and kit files.
#include "voice/InputRecorder.h"
#include "voice/TriggerTeaching.h"
#include "voice/VoiceEngine.h"

#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>

using namespace quillotone;

namespace
{
    juce::File testFolder (const char* prefix)
    {
        return juce::File (juce::String (testenv::makeTempSubfolder (prefix).string()));
    }

    using Features = std::array<float, 32>;

    // A feature vector leaning on one group of bands.
    Features shape (int group, float jitter = 0.0f)
    {
        Features f{};
        // Each group is four neighbouring bands, so groups 0 to 7 cover all 32. The jitter is a
        // fixed pattern, not random: with jitter 1 it adds 0 to 0.04 to a band, which makes takes
        // differ slightly but identically on every run.
        for (int i = 0; i < 32; ++i)
            f[(size_t)i] = (i / 4 == group ? 1.0f : 0.05f) + jitter * (float)((i * 7 + group * 3) % 5) * 0.01f;
        return f;
    }

    // Joins a real engine to a teacher whose hooks record what they are asked to do. The hooks
    // capture this, so a rig must stay where it was built and not be copied or moved.
    struct TeachRig
    {
        VoiceEngine engine;
        std::vector<std::pair<juce::String, juce::String>> toasts;
        int publishes = 0, inputOffs = 0;
        juce::File log;
        // Declared last because members are built in order: the engine, the toast list, the
        // counters and the log file exist before the teacher gets its hooks, and they outlive it
        // on destruction.
        TriggerTeacher teacher{engine, [this] {
                                   TriggerTeacher::Hooks h;
                                   h.showToast = [this] (const juce::String& a, const juce::String& b) { toasts.push_back ({a, b}); };
                                   h.switchVoiceInputOff = [this] { ++inputOffs; };
                                   h.publish = [this] { ++publishes; };
                                   h.copyCapturedAudio = [] (float* d) {
                                       for (int i = 0; i < InputRecorder::historyCopySize; ++i)
                                           d[i] = i >= 10000 && i < 12000 ? 0.5f : 0.0f;
                                   };
                                   // Read at the moment of the call, so a test can set log after
                                   // the rig is built.
                                   h.logFile = [this] { return log; };
                                   // A fixed local time makes the log line predictable. JUCE
                                   // counts months from 0, so the 2 is March.
                                   h.now = [] { return juce::Time (2026, 2, 3, 9, 5, 7, 0, true); };
                                   return h;
                               }()};

        TeachRig()
        {
            VoiceTrigger t;
            t.name = "Kick";
            teacher.triggers.push_back (t);
            // Set by hand in place of starting a run, so the first poll already accepts hits.
            teacher.capturing = true;
        }

        // One completed capture record from the detector: counter odd, the fields, counter even.
        void hit (const Features& f, float peak = 0.5f, float mean = 0.2f, float br = 0.3f)
        {
            auto& r = engine.triggerRecords;
            // The order of the steps is the protocol: the first increment makes the counter odd
            // and marks the record as being written, the second makes it even again and releases
            // it. The poll then runs on this same thread, so no waiting is needed.
            r.captureCounter.fetch_add (1);
            for (size_t i = 0; i < 32; ++i)
                r.capturedTake[i].store (f[i]);
            // After the 32 bands come peak, mean level and brightness in slots 32 to 34. Peak and
            // mean are linear here; the teacher turns them into decibels.
            r.capturedTake[32].store (peak);
            r.capturedTake[33].store (mean);
            r.capturedTake[34].store (br);
            r.captureCounter.fetch_add (1);
            teacher.pollTriggerTeaching();
        }
        // Refers into the teacher's vector, so a reference kept by a test holds only while no
        // trigger is added or removed.
        VoiceTrigger& trigger() { return teacher.triggers.front(); }
        juce::String lastTitle() const { return toasts.empty() ? juce::String() : toasts.back().first; }
    };
} // namespace

TEST (TriggerTeaching, HitsBecomeTakesAndTheRunEndsWhenTheBankIsFull)
{
    TeachRig rig;
    rig.log = testFolder ("teach").getChildFile ("trig_teach.log");
    // A record being written (odd) and one already read are skipped.
    rig.engine.triggerRecords.captureCounter.store (1);
    rig.teacher.pollTriggerTeaching();
    EXPECT_EQ (rig.trigger().takeCount, 0);
    // Back to an even value before the first hit. From 1, the two increments in hit would end on
    // 3, and the finished record would look half written.
    rig.engine.triggerRecords.captureCounter.store (0);

    // 10^(-12 / 20) is about 0.251, the linear peak that must come back as -12 dB.
    rig.hit (shape (0), std::pow (10.0f, -12.0f / 20.0f));
    auto& t = rig.trigger();
    EXPECT_EQ (t.takeCount, 1);
    EXPECT_TRUE (t.hasTakeSample) << "the first take is the trigger's own sound";
    EXPECT_TRUE (t.takeHasAudio[0]);
    EXPECT_EQ (t.takeAudio[0].getNumSamples(), 12000 + 2400 - (10000 - 480)) << "trimmed around the hit";
    EXPECT_NEAR (t.takeDb[0], -12.0f, 0.001f);
    rig.teacher.pollTriggerTeaching();
    EXPECT_EQ (t.takeCount, 1) << "the same record is not taken twice";
    // The whole file is compared, so this also shows that the repeated poll above added no second
    // line. The line ends in CR LF.
    EXPECT_EQ (rig.log.loadFileAsString(), "09:05:07  Kick take 1  -12 dB  br 0.30  bal 0.95\r\n");

    // Peaks from -12 to -20 dB: exactly 8 dB of spread gives no warning.
    for (int i = 1; i < 12; ++i)
        rig.hit (shape (0, 1.0f), std::pow (10.0f, (-12.0f - 8.0f * (float)i / 11.0f) / 20.0f));
    // The last take lies at -12 - 8 * 11 / 11 = -20 dB. This pins the spread to the border itself,
    // on which the missing warning below depends.
    EXPECT_FLOAT_EQ (t.takeDb[11] - t.takeDb[0], -8.0f);
    EXPECT_EQ (t.takeCount, 12);
    EXPECT_FALSE (rig.teacher.capturing);
    EXPECT_EQ (rig.lastTitle(), "Taught - triggers are LIVE");
    EXPECT_FALSE (rig.toasts.back().second.contains ("Heads-up")) << rig.toasts.back().second;
    EXPECT_TRUE (rig.toasts.back().second.contains ("Sounds like a Kick"));
    EXPECT_FLOAT_EQ (t.guardMs, 45.0f) << "an Auto trigger classified Kick guards 45 ms";

    // At 12 takes a hit is ignored.
    rig.teacher.capturing = true;
    // Capturing was switched on again by hand, so it is the full bank that turns this hit away.
    rig.hit (shape (1));
    EXPECT_EQ (t.takeCount, 12);

    // A redo replaces one take and ends the run.
    rig.teacher.capturing = true;
    // The index counts from 0 while the toast counts from 1, hence "Take 3". A redo works on a
    // full bank and stores a shape unlike the other takes without holding it back; -1 means that
    // no redo is pending.
    rig.teacher.redoIndex = 2;
    const auto replacement = shape (5);
    rig.hit (replacement, 0.25f);
    EXPECT_EQ (t.bank[2], replacement);
    EXPECT_EQ (rig.teacher.redoIndex, -1);
    EXPECT_FALSE (rig.teacher.capturing);
    EXPECT_EQ (rig.lastTitle(), "Take 3 redone");
}

TEST (TriggerTeaching, OffTemplateHitsAreHeldBackOrLearnedAsAVariant)
{
    {
        // Peaks within 8 dB warn; a guard other than 30 stays.
        TeachRig rig;
        rig.trigger().guardMs = 33.0f;
        for (int i = 0; i < 12; ++i)
            rig.hit (shape (0, (float)i), std::pow (10.0f, (-6.0f - 0.5f * (float)i) / 20.0f));
        // The peaks run from -6 to -11.5 dB, a spread of 5.5 dB and so under the 8 dB that would
        // keep the message quiet.
        EXPECT_TRUE (rig.toasts.back().second.contains (" Heads-up: every take was about the same loudness"));
        EXPECT_FLOAT_EQ (rig.trigger().guardMs, 33.0f);
    }
    {
        TeachRig rig;
        for (int i = 0; i < 3; ++i)
            rig.hit (shape (0, (float)i));
        // An off-template hit is held back; a second one matching it teaches a second sound.
        rig.hit (shape (7));
        EXPECT_EQ (rig.lastTitle(), "Take held back");
        EXPECT_EQ (rig.trigger().takeCount, 3);
        EXPECT_TRUE (rig.teacher.held.valid);
        rig.hit (shape (7, 1.0f));
        // Three takes plus the held one and its match make five: the held hit goes in at index 3
        // and the new one at index 4.
        EXPECT_EQ (rig.trigger().takeCount, 5);
        EXPECT_FALSE (rig.trigger().takeHasAudio[3]) << "the held-back take has no audio";
        EXPECT_TRUE (rig.trigger().takeHasAudio[4]);
        EXPECT_FALSE (rig.teacher.held.valid);
        EXPECT_EQ (rig.toasts[rig.toasts.size() - 1].first, "New variant learned");
    }
    {
        // With 11 takes a second sound has no room: held back each time.
        TeachRig rig;
        for (int i = 0; i < 11; ++i)
            rig.hit (shape (0, (float)i));
        // A second sound needs two places, one for the held hit and one for its match. 11 + 2
        // would pass the limit of 12, so even two equal hits in a row add nothing.
        rig.hit (shape (6));
        rig.hit (shape (6));
        EXPECT_EQ (rig.trigger().takeCount, 11);
        EXPECT_EQ (rig.lastTitle(), "Take held back");
    }
    {
        // A Reject trigger takes every noise and ends without a warning.
        TeachRig rig;
        // For this kind the takes need not resemble each other: the hits below walk through all
        // eight band groups, and none is held back.
        rig.trigger().type = TriggerKind::reject;
        for (int i = 0; i < 12; ++i)
            rig.hit (shape (i % 8));
        EXPECT_EQ (rig.trigger().takeCount, 12);
        EXPECT_EQ (rig.lastTitle(), "Noises taught");
        // The hits all share one peak of 0.5, which would bring the loudness warning for another
        // kind. Comparing the full text shows that it is left out here.
        EXPECT_EQ (rig.toasts.back().second, "12 noises learned - when one is heard live, the system stays SILENT.");
    }
}

TEST (TriggerTeaching, ClassificationAndTrimming)
{
    struct Case
    {
        Features f;
        float br, crest;
        TriggerKind expected;
    };
    auto lowHeavy = shape (0), highHeavy = shape (3), flat = Features{};
    flat.fill (0.5f);
    // The first two rows lean on one band group. The flat rows take band balance out of play:
    // brightness 0.3 gives a kick and 0.6 a hi-hat, while at 0.5 the crest decides, with 6 dB a
    // snare and 5 dB a click.
    const Case cases[] = {
        {lowHeavy, 0.5f, 0.0f, TriggerKind::kick},   {highHeavy, 0.6f, 0.0f, TriggerKind::hiHat},
        {flat, 0.3f, 0.0f, TriggerKind::kick},       {flat, 0.6f, 0.0f, TriggerKind::hiHat},
        {flat, 0.5f, 6.0f, TriggerKind::snare},      {flat, 0.5f, 5.0f, TriggerKind::click},
    };
    for (const auto& c : cases)
    {
        VoiceTrigger t;
        t.takeCount = 2;
        for (int i = 0; i < 2; ++i)
        {
            t.bank[(size_t)i] = c.f;
            t.takeBr[(size_t)i] = c.br;
            t.takeDb[(size_t)i] = -10.0f;
            t.takeDbE[(size_t)i] = -10.0f - c.crest;
        }
        EXPECT_EQ (classifyTriggerSound (t), c.expected) << triggerKindName (c.expected);
        // The same data with a single take counted: one take is too few to classify, so the kind
        // stays Auto.
        t.takeCount = 1;
        EXPECT_EQ (classifyTriggerSound (t), TriggerKind::autoKind);
    }
    // Numbers outside the known kinds fall back to Auto in both directions, and 5, the highest
    // kind, is still accepted.
    EXPECT_EQ (triggerKindName ((TriggerKind)9), "Auto");
    EXPECT_EQ (triggerKindFromInt (9), TriggerKind::autoKind);
    EXPECT_EQ (triggerKindFromInt (-1), TriggerKind::autoKind);
    EXPECT_EQ (triggerKindFromInt (5), TriggerKind::reject);

    struct Trim
    {
        int length, from, to;
        float level;
        int expectStart, expectLength;
    };
    // A trim keeps 480 samples before the sound and 2400 after it, cut to the buffer. A burst at
    // 100 to 200 would start at -380, so it starts at 0 and ends at 2600. A buffer that is loud
    // throughout keeps its 3000 samples, and a silent one keeps 480 instead of becoming empty.
    for (const Trim c : {Trim{24000, 10000, 12000, 0.5f, 9520, 4880}, Trim{24000, 100, 200, 0.5f, 0, 2600},
                         Trim{3000, 0, 3000, 0.5f, 0, 3000}, Trim{24000, 0, 0, 0.0f, 23520, 480}})
    {
        juce::AudioBuffer<float> b (1, c.length);
        b.clear();
        for (int i = c.from; i < c.to; ++i)
            b.setSample (0, i, c.level);
        trimTakeAudio (b);
        EXPECT_EQ (b.getNumSamples(), c.expectLength) << c.from;
    }
}

TEST (TriggerPublication, EntriesThresholdsAndTheActiveSwitch)
{
    // The takes of one trigger are exact copies, so each matches the others with similarity 1, and
    // the crest is 2 dB (-10 less -12).
    auto taught = [] (int takes, int group) {
        VoiceTrigger t;
        t.takeCount = takes;
        t.tmplN = takes;
        for (int i = 0; i < takes; ++i)
        {
            t.bank[(size_t)i] = shape (group);
            t.takeBr[(size_t)i] = 0.3f;
            t.takeDb[(size_t)i] = -10.0f;
            t.takeDbE[(size_t)i] = -12.0f;
        }
        return t;
    };
    std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries> entries{};
    {
        std::vector<VoiceTrigger> nine (9, taught (0, 0));
        // Nine triggers go in, but the returned count stops at 8.
        EXPECT_EQ (buildTriggerEntries (nine, 2.67, entries), 8);
    }
    {
        // A template only: no takes, weights 1, threshold 0.7, and the detector switched on.
        VoiceEngine engine;
        VoiceTrigger t;
        t.tmplN = 1;
        t.tmpl[0] = 1.0f;
        publishVoiceTriggers ({t}, true, 2.67, engine);
        EXPECT_EQ (engine.triggersActive.load(), 1);
        EXPECT_EQ (engine.triggerTable.changeCounter.load() % 2, 0u);
        // One publication adds 2 to the counter, one step before the write and one after it. An
        // odd value would mean a table still being written.
        EXPECT_EQ (engine.triggerTable.changeCounter.load(), 2u);
        std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries> copy{};
        std::int32_t count = 0;
        std::uint32_t seen = 0;
        // With no writer running at the same time the copy has no reason to be refused.
        ASSERT_TRUE (engine.triggerTable.copyTo (copy, count, seen));
        EXPECT_EQ (count, 1);
        EXPECT_EQ (copy[0].takeCount, 0);
        EXPECT_FLOAT_EQ (copy[0].similarityFloor, 0.7f);
        EXPECT_FLOAT_EQ (copy[0].featureWeights[5], 1.0f);
        EXPECT_TRUE (copy[0].armed);
        publishVoiceTriggers ({t}, false, 2.67, engine);
        EXPECT_EQ (engine.triggersActive.load(), 0) << "the toggle off keeps the detector off";
    }
    {
        // Two takes: 0.7. Three equal takes: 1 - margin (0.91, Kick 0.88). Unlike takes clamp at 0.52.
        std::vector<VoiceTrigger> list {taught (2, 0), taught (3, 1), taught (3, 0)};
        list[1].type = TriggerKind::click;
        list[2].type = TriggerKind::kick;
        buildTriggerEntries (list, 2.67, entries);
        // With two takes the floor is a fixed 0.7. From three takes on it comes from the takes
        // themselves: similarity 1 less 0.09 for Click and less 0.12 for Kick.
        EXPECT_FLOAT_EQ (entries[0].similarityFloor, 0.7f);
        EXPECT_NEAR (entries[1].similarityFloor, 0.91f, 1e-5f);
        EXPECT_NEAR (entries[2].similarityFloor, 0.88f, 1e-5f);
        auto mixed = taught (3, 0);
        mixed.bank[1] = shape (4);
        mixed.bank[2] = shape (7);
        mixed.type = TriggerKind::click;
        buildTriggerEntries ({mixed}, 2.67, entries);
        // The three shapes share no strong band: the plain cosine of two of them over the 32 bands
        // is about 0.46 / 4.07 = 0.11. Less the margin that would be close to 0, so the lower
        // limit takes over.
        EXPECT_FLOAT_EQ (entries[0].similarityFloor, 0.52f);
    }
    {
        // Four takes whose best matches are 0.95, 0.95, 0.90 and 0.93. In every dimension one take
        // lies a above the others' 0.1 and one a below (the pairs below, "plus minus"), so every
        // dimension has the same spread, the learned weights are all equal and the weighted
        // similarity is the plain cosine. The floor is the worst best match less the kind's margin.
        const char* spread = "100202022020202020200330121221131331232323323232323232323232323232";
        // Two digits for each of 33 dimensions, the 32 bands and the brightness. The loop below
        // reads up to index 65, so a shorter string would be read past its end.
        ASSERT_EQ (std::strlen (spread), 66u);
        constexpr float a = 0.0418838f;
        VoiceTrigger t;
        t.takeCount = 4;
        for (int k = 0; k < 33; ++k)
            for (int i = 0; i < 4; ++i)
            {
                // The first digit of a pair names the take that is raised by a, the second the one
                // that is lowered; the other two takes keep 0.1.
                const float v = 0.1f + (spread[2 * k] - '0' == i ? a : spread[2 * k + 1] - '0' == i ? -a : 0.0f);
                if (k < 32)
                    t.bank[(size_t)i][(size_t)k] = v;
                else
                    t.takeBr[(size_t)i] = 4.0f * v; // published as a quarter of the brightness
            }
        // The worst best match is 0.90, so Snare with margin 0.09 lands on 0.81 and Kick with 0.12
        // on 0.78.
        for (auto [kind, floor] : {std::pair {TriggerKind::snare, 0.81f}, std::pair {TriggerKind::kick, 0.78f}})
        {
            t.type = kind;
            buildTriggerEntries ({t}, 2.67, entries);
            EXPECT_NEAR (entries[0].similarityFloor, floor, 1e-4f) << triggerKindName (kind);
            // Checks the premise of equal weights on a band and on the brightness. The tolerance
            // is relative because a spread this small gives weights of about 1000.
            EXPECT_NEAR (entries[0].featureWeights[0], entries[0].featureWeights[32], 1e-3f * entries[0].featureWeights[0]);
        }
    }
    {
        // One trigger of three takes learns nothing across triggers: weights 1 / (variance + s).
        auto t = taught (3, 0);
        t.bank[0][0] = 0.0f; // dimension 0: 0, 1, 1 (variance 2/9); every other dimension: none
        buildTriggerEntries ({t}, 2.67, entries);
        // s is a tenth of the mean variance over the 33 dimensions plus 1e-6, about 0.000674. It
        // keeps the division finite where the takes do not vary.
        const double variance = 2.0 / 9.0, s = variance / 33.0 * 0.1 + 1e-6;
        EXPECT_NEAR (entries[0].featureWeights[0], 1.0 / (variance + s), 1e-3);
        // Dimension 0 gets about 4.49 and a steady one about 1483: the less a feature varies
        // between takes, the more it counts. The larger number explains the wider tolerance.
        EXPECT_NEAR (entries[0].featureWeights[1], 1.0 / s, 1.0);
        EXPECT_EQ (entries[0].cooldownFrames, 11) << "30 ms at 2.67 ms hops";
    }
    {
        // Crest is clamped to 0..18; ranges from the takes.
        auto low = taught (2, 0), high = taught (2, 0);
        for (int i = 0; i < 2; ++i)
        {
            low.takeDbE[(size_t)i] = -5.0f;
            high.takeDbE[(size_t)i] = -40.0f;
        }
        // Both takes of low have a mean above their peak, -10 and -20 against -5, so the crest is
        // negative and clamps to 0. For high it is -10 + 40 = 30, clamped to 18. The changed peak
        // also sets the quiet end of low's range.
        low.takeDb[1] = -20.0f;
        buildTriggerEntries ({low, high}, 2.67, entries);
        EXPECT_FLOAT_EQ (entries[0].levelOffsetDb, 0.0f);
        EXPECT_FLOAT_EQ (entries[1].levelOffsetDb, 18.0f);
        EXPECT_FLOAT_EQ (entries[0].quietDb, -20.0f);
        EXPECT_FLOAT_EQ (entries[0].loudDb, -10.0f);
    }
}

TEST (TriggerKits, WriteReadAndRefuse)
{
    const auto folder = testFolder ("kits");
    std::vector<VoiceTrigger> kit (2);
    kit[0].name = "Kick";
    kit[0].note = 36;
    kit[0].takeCount = 3;
    kit[0].tmplN = 3;
    kit[0].simLo = 0.62f;
    kit[0].guardMs = 45.0f;
    kit[0].type = TriggerKind::kick;
    kit[0].cutSelf = true;
    // No such file exists. The path has to survive as text, whether or not the sample can be
    // found.
    kit[0].sample = "/nowhere/kick.wav";
    for (int i = 0; i < 3; ++i)
    {
        kit[0].takeDb[(size_t)i] = -12.3f - (float)i;
        kit[0].takeDbE[(size_t)i] = -20.0f;
        kit[0].takeBr[(size_t)i] = 0.25f;
        kit[0].bank[(size_t)i] = shape (i);
    }
    kit[0].tmpl[3] = 0.5f;
    // One take of three gets audio, so the file must show that the second has sound and the others
    // have none.
    kit[0].takeAudio[1].setSize (1, 4800);
    for (int i = 0; i < 4800; ++i)
        kit[0].takeAudio[1].setSample (0, i, 0.5f * std::sin (0.05f * (float)i));
    kit[0].takeHasAudio[1] = true;
    kit[1].name = "Hat";
    kit[1].note = 42;
    kit[1].vel = false;

    juce::XmlElement root ("QOKit");
    writeTriggerKitFile (root, kit, 48000.0);
    ASSERT_EQ (root.getNumChildElements(), 2);
    const auto* trig = root.getChildElement (0);
    EXPECT_EQ (trig->getTagName(), "Trig");
    // Each value is followed by a comma, the last one too. Levels are written with two decimals
    // and brightness with three.
    EXPECT_EQ (trig->getStringAttribute ("takeDb"), "-12.30,-13.30,-14.30,");
    EXPECT_EQ (trig->getStringAttribute ("takeBr"), "0.250,0.250,0.250,");
    EXPECT_TRUE (trig->hasAttribute ("bank2"));
    // Bands are written for the takes in use: three takes give bank0 to bank2.
    EXPECT_FALSE (trig->hasAttribute ("bank3"));
    EXPECT_FALSE (trig->hasAttribute ("aud0"));
    EXPECT_TRUE (trig->hasAttribute ("aud1"));
    const juce::StringArray order {"name", "note", "vel", "sample", "tmplN", "simLo", "guardMs", "type", "cutSelf", "takeCount",
                                   "takeDb", "takeDbE", "takeBr", "bank0", "bank1", "bank2", "tmpl", "aud1"};
    // The order of the attributes is part of what is checked, so a new attribute placed among
    // these would fail here.
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (trig->getAttributeName (i), order[i]);

    // The round trip keeps every field; 4800 samples at 48000 Hz keep 2205, read back at 44100 as 4410.
    const auto file = folder.getChildFile ("Kit.qokit");
    ASSERT_TRUE (saveTriggerKitFile (file, kit, 48000.0));
    std::vector<VoiceTrigger> back;
    ASSERT_TRUE (loadTriggerKitFile (file, 44100.0, back));
    ASSERT_EQ (back.size(), 2u);
    const auto& k = back[0];
    EXPECT_EQ (k.name, "Kick");
    EXPECT_EQ (k.takeCount, 3);
    EXPECT_EQ (k.tmplN, 3);
    EXPECT_FLOAT_EQ (k.simLo, 0.62f);
    EXPECT_FLOAT_EQ (k.guardMs, 45.0f);
    EXPECT_EQ (k.type, TriggerKind::kick);
    EXPECT_TRUE (k.cutSelf);
    EXPECT_EQ (k.sample, "/nowhere/kick.wav");
    // Two decimals hold -14.3 in full; a level with finer steps would come back rounded.
    EXPECT_FLOAT_EQ (k.takeDb[2], -14.3f);
    EXPECT_FLOAT_EQ (k.takeDbE[0], -20.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 32; ++j)
            EXPECT_NEAR (k.bank[(size_t)i][(size_t)j], kit[0].bank[(size_t)i][(size_t)j], 1e-5f);
    EXPECT_FLOAT_EQ (k.tmpl[3], 0.5f);
    EXPECT_FALSE (k.takeHasAudio[0]);
    ASSERT_TRUE (k.takeHasAudio[1]);
    EXPECT_EQ (k.takeAudio[1].getNumSamples(), 2205 * 2);
    // Sample 882 at 44100 Hz and sample 960 at 48000 Hz both lie 20 ms into the take. The
    // tolerance leaves room for two changes of rate.
    EXPECT_NEAR (k.takeAudio[1].getSample (0, 882), 0.5f * std::sin (0.05f * 960.0f), 0.02f);
    EXPECT_FALSE (back[1].vel);
    EXPECT_EQ (back[1].note, 42);

    // The file is well-formed XML to an outside checker.
    juce::ChildProcess lint;
    // A machine without the tool fails the test here; it is not skipped.
    ASSERT_TRUE (lint.start (juce::StringArray {"/usr/bin/xmllint", "--noout", file.getFullPathName()}))
        << "xmllint (libxml2-utils) checks the written kit";
    // The output is drained before the wait, since a child that fills its pipe would block and not
    // finish.
    const auto output = lint.readAllProcessOutput();
    ASSERT_TRUE (lint.waitForProcessToFinish (testenv::waitCeilingMs));
    EXPECT_EQ (lint.getExitCode(), 0u) << output;

    struct Case
    {
        const char* text;
        std::function<void (const std::vector<VoiceTrigger>&)> check;
    };
    juce::String ten = "<QOKit>";
    for (int i = 0; i < 10; ++i)
        ten << "<Trig name=\"T" << i << "\"/>";
    ten << "</QOKit>";
    // The second case keeps a raw pointer into ten, so ten must stay alive and unchanged until the
    // loop below is done.
    const std::vector<Case> cases = {
        {"<QOKit/>", [] (const auto& t) { ASSERT_EQ (t.size(), 1u); EXPECT_EQ (t[0].name, "Kick"); EXPECT_EQ (t[0].note, 36); }},
        {ten.toRawUTF8(), [] (const auto& t) { EXPECT_EQ (t.size(), 8u); }},
        {"<QOKit><Trig takeCount=\"20\"/><Trig takeCount=\"-3\"/><Trig note=\" +40x\" type=\"9\"/></QOKit>",
         [] (const auto& t) {
             ASSERT_EQ (t.size(), 3u);
             // Take counts are clamped to 0..12, so a file cannot index past the bank.
             EXPECT_EQ (t[0].takeCount, 12);
             EXPECT_EQ (t[1].takeCount, 0);
             EXPECT_EQ (t[0].name, "Trigger");
             // Leading space and a plus sign are accepted, and reading stops at the first
             // character that is not a digit.
             EXPECT_EQ (t[2].note, 40);
             EXPECT_EQ (t[2].type, TriggerKind::autoKind) << "a kind outside 0..5 reads as Auto";
         }},
        {"<QOKit><Pad name=\"Snare\" note=\"38\" sample=\"snare.wav\"/><Pad name=\"Hat\" note=\"42\"/></QOKit>",
         [] (const auto& t) {
             // Pad elements are read as triggers too, with the same name and note attributes.
             ASSERT_EQ (t.size(), 2u);
             EXPECT_EQ (t[0].name, "Snare");
             EXPECT_EQ (t[0].note, 38);
             EXPECT_EQ (t[1].note, 42);
         }},
    };
    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile ("case.qokit");
        f.replaceWithText (c.text);
        std::vector<VoiceTrigger> t;
        ASSERT_TRUE (loadTriggerKitFile (f, 44100.0, t)) << c.text;
        // An ASSERT inside a check leaves just that lambda, so the remaining cases still run.
        c.check (t);
    }
    // Foreign roots, broken text and hostile documents are refused and change nothing.
    for (const char* text : {"<Other/>", "not xml",
                             "<?xml version=\"1.0\"?><!DOCTYPE QOKit [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                             "<QOKit><Trig name=\"&b;\"/></QOKit>"})
    {
        const auto f = folder.getChildFile ("bad.qokit");
        f.replaceWithText (text);
        // The list starts with three entries so that a loader which cleared it before accepting
        // the file would be caught.
        std::vector<VoiceTrigger> t (3);
        EXPECT_FALSE (loadTriggerKitFile (f, 44100.0, t)) << text;
        EXPECT_EQ (t.size(), 3u);
    }
}

TEST (TriggerSamples, DecodingKeepsChannelsAndTheFirstFourSeconds)
{
    const auto folder = testFolder ("samples");
    auto write = [&folder] (const char* name, int channels, double rate, double seconds) {
        const auto f = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (f.createOutputStream().release(), rate, (unsigned)channels, 16, {}, 0));
        juce::AudioBuffer<float> b (channels, (int)(rate * seconds));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, 0.25f * (float)(c + 1) * std::sin (0.01f * (float)i));
        // The writer owns the stream and is destroyed when the lambda returns. That completes the
        // WAV file before the caller opens it.
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        return f;
    };
    juce::AudioBuffer<float> out;
    std::array<float, 48> overview{};
    ASSERT_TRUE (decodeTriggerSample (write ("stereo.wav", 2, 44100.0, 0.5), 44100.0, out, overview));
    EXPECT_EQ (out.getNumChannels(), 2);
    // The second channel is written at 0.5 and the first at 0.25. A mix of the two would peak at
    // 0.375, so this shows that the channels stay apart.
    EXPECT_NEAR (out.getMagnitude (1, 0, out.getNumSamples()), 0.5f, 0.01f);
    ASSERT_TRUE (decodeTriggerSample (write ("mono.wav", 1, 22050.0, 0.5), 44100.0, out, overview));
    EXPECT_EQ (out.getNumChannels(), 1);
    // Half a second at 22050 Hz is 11025 samples, doubled by the change to 44100 Hz.
    EXPECT_EQ (out.getNumSamples(), 22050);
    // Fits one peak per slice: slice 10 of 48 covers source samples 2297 to 2526, and the sine
    // reaches -0.25 near 2356. The value is a magnitude, without the sign.
    EXPECT_NEAR (overview[10], 0.25f, 0.01f);
    ASSERT_TRUE (decodeTriggerSample (write ("long.wav", 1, 48000.0, 10.0), 44100.0, out, overview));
    EXPECT_NEAR (out.getNumSamples(), 4 * 44100, 1) << "the first 4 s at the processor's rate";
    const int longLength = out.getNumSamples();

    // What cannot be decoded leaves the previous sample; a pipe is not opened at all.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    EXPECT_FALSE (decodeTriggerSample (text, 44100.0, out, overview));
    // The output is replaced on success alone, so a failed load keeps the sound that was there.
    EXPECT_EQ (out.getNumSamples(), longLength);
    EXPECT_FALSE (decodeTriggerSample (folder, 44100.0, out, overview));
    const auto pipe = folder.getChildFile ("pipe.wav");
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. The decoder has to refuse it by its file type, or the test would hang.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (decodeTriggerSample (pipe, 44100.0, out, overview));
}
