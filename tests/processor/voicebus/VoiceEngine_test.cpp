#include "voice/VoiceEngine.h"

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
        engine.forEachSetting (
            [&] (const char* key, auto&, auto)
            {
                if (key != nullptr)
                {
                    ++keyed;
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
        other.readEngineSettings (saved);
        EXPECT_FLOAT_EQ (other.sensitivity.load(), 0.8f);
        EXPECT_EQ (other.mouthTarget.load(), 20);
        engine.resetSettingsToDefaults();
        EXPECT_FLOAT_EQ (engine.sensitivity.load(), 0.45f);
        EXPECT_EQ (engine.mouthTarget.load(), 74);
    }

    TEST (VoiceEngine, DefaultResponseCurveIsTheIdentity)
    {
        VoiceEngine engine;
        const auto& table = engine.getResponseCurve();
        for (int i = 0; i < VoiceEngine::responseCurveSize; ++i)
            EXPECT_FLOAT_EQ (table[(size_t)i], (float)i / 32.0f) << i;
        EXPECT_NEAR (engine.applyResponseCurve (0.3f), 0.3f, 1e-6f);

        const VoiceEngine::CurvePoint steep[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
        const auto* before = &engine.getResponseCurve();
        engine.setResponseCurve (steep, 3);
        EXPECT_NE (&engine.getResponseCurve(), before) << "written into the other buffer, then flipped";
        EXPECT_NEAR (engine.applyResponseCurve (0.25f), 0.5f, 1e-6f);
        EXPECT_FLOAT_EQ (engine.applyResponseCurve (0.9f), 1.0f);
        engine.resetResponseCurve();
        EXPECT_NEAR (engine.applyResponseCurve (0.3f), 0.3f, 1e-6f);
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
} // namespace
