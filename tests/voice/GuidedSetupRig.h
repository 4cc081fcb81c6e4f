/*
 * Lets a test drive the guided setup without a window or an audio input. A test sets fields on the
 * two fakes, calls a method of setup or one of the rig's tick methods, and then reads back what
 * the fakes stored. Queries are answered from plain members, and several setters write the same
 * members, so the logic sees its own changes on the next query. Time passes in ticks: the rig has
 * no timer, so a take advances when the test calls for it. Measurements have to be in the engine
 * and the readings before the tick that is meant to judge them.
 */
#pragma once

// A guided setup with a panel and an editor of the test's own: every call the logic makes is
// recorded, the engine is a real one whose display the test writes.

#include "support/TestEnvironment.h"
#include "voice/GuidedSetup.h"
#include "voice/VoiceEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace setuptest
{
inline juce::File makeTestFolder (const char* prefix)
{
    return juce::File (juce::String (testenv::makeTempSubfolder (prefix).string()));
}

struct FakePanel : quillotone::VoiceSetupPanel
{
    bool keyDetection = false, busSignal = false, gainShowing = false, fileInput = false;
    int tab = 0;
    float gainDb = 0.0f;
    // The range starts at 1 dB, above the 0 dB top of a measured range, so a bottom or top still
    // at 1 shows that showLoudnessRange was not called.
    float gateOnShown = 0.0f, gateOffShown = 0.0f, rangeBottomShown = 1.0f, rangeTopShown = 1.0f;
    // Starts as the idle label. A test that expects this text after a run should see "EXIT" in
    // between, or it would pass without any call.
    juce::String setupButtonText = "START GUIDED SETUP";
    std::array<bool, 3> monitorShown{}, recordShown{};
    juce::File chooserOffered;
    int selectTabCalls = 0, layOutCalls = 0, modeButtonCalls = 0, profileListCalls = 0, statusCalls = 0;

    bool isKeyDetectionListening() const override { return keyDetection; }
    bool hasSeenVoiceBusSignal() const override { return busSignal; }
    int getCurrentTab() const override { return tab; }
    bool isGainControlShowing() const override { return gainShowing; }
    float getGainControlDb() const override { return gainDb; }
    // Writes the field that getGainControlDb reads, so after the logic raises the gain both the
    // logic and the test see the new value.
    void setGainControlDb (float db) override { gainDb = db; }
    void showGateControls (float on, float off) override
    {
        gateOnShown = on;
        gateOffShown = off;
    }
    void showLoudnessRange (float bottom, float top) override
    {
        rangeBottomShown = bottom;
        rangeTopShown = top;
    }
    void setSetupButtonText (const juce::String& t) override { setupButtonText = t; }
    // The flags keep their order as indexes 0 to 2, matching outputFlag in the editor, so shown
    // and stored sets can be compared as whole arrays.
    void showMonitorToggles (bool a, bool b, bool c) override { monitorShown = {a, b, c}; }
    void showRecordToggles (bool a, bool b, bool c) override { recordShown = {a, b, c}; }
    bool isFileInput() const override { return fileInput; }
    void launchCalibrationSaveChooser (const juce::File& offered) override { chooserOffered = offered; }
    void refreshCalibrationStatus() override { ++statusCalls; }
    void refreshModeChoiceButtons() override { ++modeButtonCalls; }
    void refreshProfileList() override { ++profileListCalls; }
    void selectTab (int t) override
    {
        tab = t;
        ++selectTabCalls;
    }
    void layOutPage() override { ++layOutCalls; }
    void repaintPanel() override {}
    void refreshCaptureButton() override {}
    void refreshTriggerControls() override {}
    void launchKitChooser (bool, const juce::File&) override {}
};

struct FakeEditor : quillotone::VoiceSetupEditor
{
    VoiceEngine engine;
    quillotone::VoiceSetupReadings readings;
    VoiceProfile profile;
    bool inputOn = false, takeRecording = false, saveSucceeds = true;
    int inputSwitches = 0, applied = 0, currentSaves = 0;
    juce::StringArray namedSaves;
    std::vector<std::pair<juce::String, juce::String>> toasts;
    juce::File profilesFolder, logFile;
    // juce::Time counts months from 0, so 2 is March. The final true reads the fields as local
    // time, which keeps formatted names and log lines the same in every time zone.
    juce::Time fixedNow{2026, 2, 3, 9, 5, 7, 0, true}; // 3 March 2026 09:05:07
    std::array<bool, 3> monitor{true, true, true}, record{true, true, false};
    InputDevice device;
    int busIndex = 0;

    VoiceProfile& currentProfile() override { return profile; }
    VoiceEngine& voiceEngine() override { return engine; }
    const quillotone::VoiceSetupReadings& setupReadings() const override { return readings; }
    bool isVoiceInputOn() const override { return inputOn; }
    // Counts calls, not changes: switching on twice gives two.
    void setVoiceInputEnabled (bool on) override
    {
        inputOn = on;
        ++inputSwitches;
    }
    bool isTakeRecording() const override { return takeRecording; }
    void applyVoiceProfile() override { ++applied; }
    void saveCurrentVoiceProfile() override { ++currentSaves; }
    // The name is noted before saveSucceeds is looked at, so a refused save still appears in
    // namedSaves. A refusal leaves profile.name and the disk as they were.
    bool saveVoiceProfileNamed (const juce::String& name) override
    {
        namedSaves.add (name);
        if (!saveSucceeds)
            return false;
        profile.name = name;
        return profilesFolder.getChildFile (name + ".qvc").replaceWithText ("<VoiceProfile/>");
    }
    juce::File voiceProfilesFolder() override { return profilesFolder; }
    void showStatusToast (const juce::String& t, const juce::String& s) override { toasts.push_back ({t, s}); }
    int voiceBusIndex() const override { return busIndex; }
    juce::File pitchCalibrationLogFile() const override { return logFile; }
    juce::Time now() const override { return fixedNow; }
    // Hands out a reference into the monitor or record array, so the logic both reads and flips
    // the flag through it. An index out of range is clamped: 7 reaches flag 2, -1 reaches flag 0.
    bool& outputFlag (bool monitorSet, int which) override
    {
        return (monitorSet ? monitor : record)[(size_t)juce::jlimit (0, 2, which)];
    }
    InputDevice inputDevice() const override { return device; }

    int toastCount (const juce::String& title) const
    {
        int n = 0;
        for (const auto& t : toasts)
            n += t.first == title ? 1 : 0;
        return n;
    }
};

// Member order matters: setup takes references to panel and editor, so both are declared before
// it, which constructs them first and destroys them last.
struct Rig
{
    FakePanel panel;
    FakeEditor editor;
    quillotone::GuidedSetup setup{panel, editor};

    // One timer tick with the engine showing these measurements.
    void tick (float level, float f1 = 0.0f, float f2 = 0.0f, float pitch = 0.0f, float n1 = 0.3f, float n2 = 0.6f)
    {
        // Level is a linear amplitude, pitch a note number. The default n1 and n2 are what a vowel
        // toast later prints as 30% and 60%. Everything is stored before calibrationTick runs,
        // otherwise the tick would judge the previous values.
        auto& d = editor.engine.display;
        d.formantHzDisplay[0].store (f1);
        d.formantHzDisplay[1].store (f2);
        editor.readings.pitchNote.store (pitch);
        editor.readings.normF1.store (n1);
        editor.readings.normF2.store (n2);
        setup.calibrationTick (level);
    }
    // A PITCH tick: the engine heard this span since the last read.
    void pitchTick (float level, float low, float high)
    {
        // The span is written anew for every tick, in note numbers. The formants and pitchNote
        // keep whatever an earlier tick left there.
        editor.engine.display.rangeLowSeen.store (low);
        editor.engine.display.rangeHighSeen.store (high);
        setup.calibrationTick (level);
    }
};
} // namespace setuptest
