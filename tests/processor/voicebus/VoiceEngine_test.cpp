/*
 * Checks the voice engine's settings and the ways they travel: the defaults of a new engine, the
 * preset section held as XML attributes, and the voice routes shared with the processor's saved
 * state. Reading a section changes only what it names, so a partial preset works as an edit on top
 * of the current values. The last test goes the whole way round: one processor saves its state, a
 * second loads it and sends MIDI from sung frames, then a preset changes the routes and a new save
 * is inspected.
 */
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceEngineTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
    TEST (VoiceEngine, NewEngineStartsFromItsDefaults)
    {
        VoiceEngine engine;
        EXPECT_FLOAT_EQ (engine.sensitivity.load(), 0.45f);
        EXPECT_FLOAT_EQ (engine.gateOn.load(), 0.126f);
        EXPECT_FLOAT_EQ (engine.gateOff.load(), 0.05f);
        EXPECT_EQ (engine.tuneScaleMask.load(), 4095);
        EXPECT_EQ (engine.mouthTarget.load(), 74);
        EXPECT_EQ (engine.loudTarget.load(), -1);
        EXPECT_EQ (engine.pitchSmoothWin.load(), 5);
        EXPECT_FLOAT_EQ (engine.rangeHighNote.load(), 84.0f);
        EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), 36.0f);
        // -1 means that no note is held; a held note is 0 or higher.
        EXPECT_EQ (engine.getHeldNote(), -1);
        EXPECT_FLOAT_EQ (engine.quietLevelDb.load(), -34.0f);
        EXPECT_DOUBLE_EQ (engine.hostBpm.load(), 120.0);
        EXPECT_EQ (engine.triggerVelocity.load(), 100);
    }

    TEST (VoiceEngine, PresetSectionHoldsExactlyTheKeyedSettings)
    {
        VoiceEngine engine;
        juce::XmlElement section ("Engine");
        engine.writeEngineSettings (section);

        // Compares text and not numbers, so floats must be written in their short form: 0.45f
        // widened to a double would otherwise appear as 0.449999988 and so on.
        const struct
        {
            const char* key;
            const char* text;
        } rows[] = {{"sensitivity", "0.45"}, {"gateOn", "0.126"},   {"gateOff", "0.05"},  {"tuneScaleMask", "4095"},
                    {"noiseCC", "2"},        {"loudTarget", "-1"},  {"releaseMs", "30"},  {"trigWait", "2"},
                    {"cc14bit", "0"},        {"renoteCents", "60"}, {"formantScale", "1"}};
        for (const auto& row : rows)
            EXPECT_EQ (section.getStringAttribute (row.key), row.text) << row.key;

        // Unnamed fields are not part of the preset; keys are unique.
        std::set<juce::String> keys;
        int keyed = 0;
        // The visitor is also handed settings whose key is null. Those are left out of the count,
        // so the section matches only when it has one attribute for a keyed setting and none for
        // the others. The generic parameters are needed because settings differ in type.
        engine.forEachSetting (
            [&] (const char* key, auto&, auto)
            {
                if (key != nullptr)
                {
                    ++keyed;
                    // insert() reports false for a key already seen. Two settings with one key
                    // would overwrite each other's attribute, and one value would be lost on
                    // saving.
                    EXPECT_TRUE (keys.insert (key).second) << key;
                }
            });
        EXPECT_EQ (section.getNumAttributes(), keyed);
        EXPECT_FALSE (section.hasAttribute ("rangeLowNote"));
    }

    TEST (VoiceEngine, ReadingAPresetChangesOnlyWhatItHolds)
    {
        VoiceEngine engine;
        juce::XmlElement section ("Engine");
        section.setAttribute ("sensitivity", 0.8);
        section.setAttribute ("mouthTarget", 20);
        section.setAttribute ("tuneScaleMask", 0x0AB5);
        engine.readEngineSettings (section);
        EXPECT_FLOAT_EQ (engine.sensitivity.load(), 0.8f);
        EXPECT_EQ (engine.mouthTarget.load(), 20);
        EXPECT_EQ (engine.tuneScaleMask.load(), 0x0AB5);
        EXPECT_FLOAT_EQ (engine.gateOn.load(), 0.126f) << "absent keys stay";

        // Round trip through the written section, then back to the defaults.
        juce::XmlElement saved ("Engine");
        engine.writeEngineSettings (saved);
        VoiceEngine other;
        // Read into a second engine, since the first already holds these values and would pass
        // even if nothing had been written.
        other.readEngineSettings (saved);
        EXPECT_FLOAT_EQ (other.sensitivity.load(), 0.8f);
        EXPECT_EQ (other.mouthTarget.load(), 20);
        engine.resetSettingsToDefaults();
        EXPECT_FLOAT_EQ (engine.sensitivity.load(), 0.45f);
        EXPECT_EQ (engine.mouthTarget.load(), 74);
    }

    TEST (VoiceEngine, NewProfileDefaults)
    {
        VoiceProfile profile;
        EXPECT_TRUE (profile.name.isEmpty());
        EXPECT_FLOAT_EQ (profile.noiseFloorDb, -100.0f);
        EXPECT_FLOAT_EQ (profile.inputGainDb, 999.0f);
        for (const auto& v : profile.vowels)
            EXPECT_EQ (v.f1 + v.f2 + v.brightness + (float)v.reps, 0.0f);
        EXPECT_FALSE (profile.haveLevels || profile.haveChain);
        EXPECT_FALSE (profile.fullyCalibrated());
    }

    // Saves the processor as a host would and turns the binary block back into XML. The result is
    // null when the block does not hold XML in JUCE's wrapping, so the caller checks it before
    // use.
    std::unique_ptr<juce::XmlElement> sketchOf (QuillotoneAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    }

    // Null when the section or the named route is missing. The pointer leads into the sketch
    // passed in and is valid only while that lives.
    const juce::XmlElement* savedRoute (const juce::XmlElement& sketch, const char* name)
    {
        if (const auto* routes = sketch.getChildByName ("VoiceRoutes"))
            for (const auto* r : routes->getChildWithTagNameIterator ("R"))
                if (r->getStringAttribute ("n") == name)
                    return r;
        return nullptr;
    }

    // The sketch's voice routes and the engine's route settings are one store: what a sketch holds
    // is what the engine sends, and what the preset's keys change is what the next sketch holds.
    TEST (VoiceRouteStore, SketchRoutesDriveTheEngineAndPresetKeysReachTheSketch)
    {
        // Outlives the block below: the writer is destroyed before the reader is made, so the
        // routes can reach the reader only through these bytes.
        juce::MemoryBlock saved;
        {
            QuillotoneAudioProcessor writer;
            auto& routes = writer.getVoiceRoutes();
            // Two routes with different controller numbers, so that what one sends can be told
            // from what the other sends.
            for (const auto& [route, target] : {std::pair{3, 20}, std::pair{5, 21}})
            {
                routes.routes[(size_t)route].on.exchange (1);
                routes.routes[(size_t)route].target.exchange (target);
            }
            writer.getStateInformation (saved);
        }

        QuillotoneAudioProcessor reader;
        reader.setStateInformation (saved.getData(), (int)saved.getSize());
        auto& engine = reader.getVoiceEngine();
        EXPECT_TRUE (engine.routeSettings (3).on);
        EXPECT_EQ (engine.routeSettings (5).target, 21);
        std::vector<voiceengine::Sent> sent;
        engine.autoTuneAmount.exchange (0.0f);
        engine.beginVoiceFrameAnalysis (48000.0, 256, 48.0, [&] (const juce::MidiMessage& m) {
            const auto* b = m.getRawData();
            // A MIDI message may be shorter than three bytes; a missing data byte is recorded as 0
            // and not read past the end.
            sent.push_back ({0, b[0], m.getRawDataSize() > 1 ? b[1] : 0, m.getRawDataSize() > 2 ? b[2] : 0});
        });
        for (int i = 0; i < 40; ++i)
        {
            // The test moves the clock itself, by one 256-sample step a frame. Forty frames make
            // 10240 samples, about 0.21 s at 48000 Hz.
            engine.clockSample.store (engine.clockSample.load() + 256);
            engine.processFrame (voiceengine::sung (60.0f));
        }
        ASSERT_GE (engine.getHeldNote(), 0) << "the sung frames hold a note";
        auto controllers = [&] (int number) {
            int n = 0;
            for (const auto& s : sent)
                if ((s.status & 0xF0) == 0xB0 && s.data1 == number)
                    ++n;
            return n;
        };
        EXPECT_GT (controllers (20), 0) << "the tongue route loaded from the sketch";
        EXPECT_GT (controllers (21), 0) << "the pitch route loaded from the sketch";
        // The jaw route has a target number even while it is off, so a count of zero shows that
        // the switch is what holds it back.
        EXPECT_EQ (controllers (engine.jawTarget.load()), 0) << "a route the sketch left off";

        // The preset's "Engine" keys switch routes; the next sketch holds the change.
        juce::XmlElement preset ("Engine");
        preset.setAttribute ("jawRouteOn", 1);
        preset.setAttribute ("jawTarget", 30);
        preset.setAttribute ("jawSmooth", 0.6);
        preset.setAttribute ("tongueRouteOn", 0);
        engine.readEngineSettings (preset);
        // Kept in a local because the two route pointers below lead into it.
        const auto sketch = sketchOf (reader);
        ASSERT_NE (sketch, nullptr);
        const auto* jaw = savedRoute (*sketch, "jaw");
        const auto* tongue = savedRoute (*sketch, "tongue");
        ASSERT_NE (jaw, nullptr);
        ASSERT_NE (tongue, nullptr);
        EXPECT_EQ (jaw->getIntAttribute ("on"), 1);
        EXPECT_EQ (jaw->getIntAttribute ("t"), 30);
        // 0.6 has no exact binary form, so a small tolerance covers its way through the engine and
        // back into text.
        EXPECT_NEAR (jaw->getDoubleAttribute ("s"), 0.6, 1e-6);
        EXPECT_EQ (tongue->getIntAttribute ("on"), 0);
        EXPECT_EQ (tongue->getIntAttribute ("t"), 20) << "the target the sketch loaded stays";
    }
} // namespace
