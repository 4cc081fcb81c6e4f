#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

// The standalone program's audio device window, the saving of the device setup on every change,
// and the five-line report header. In a plug-in there is no device of our own: the window is not
// shown and the saver does nothing.
namespace quillotone
{
    // What the standalone holder keeps: its settings and its "mute input" value. Null in plug-ins.
    struct StandaloneSettings
    {
        juce::PropertySet* properties = nullptr;
        juce::Value* muteInput = nullptr;
    };
    using StandaloneSettingsLookup = StandaloneSettings (*)();
    void setStandaloneSettingsLookup (StandaloneSettingsLookup lookup) noexcept;
    StandaloneSettings getStandaloneSettings();

    // The window's size and item height at an interface scale, within a display's user area.
    struct AudioWindowSize
    {
        int width, height, itemHeight;
    };
    AudioWindowSize audioSettingsWindowSize (float uiScale, juce::Rectangle<int> userArea);

    inline constexpr const char* audioSettingsTitle = "Audio Settings  (MIDI: gear > MIDI Settings)";

    // Opens the window over the device manager (nothing without one); gives back the content.
    juce::Component* showAudioSettingsWindow (juce::AudioDeviceManager* manager, float uiScale);

    // Stores "audioSetup" and "shouldMuteInput" into the holder's settings on every device change.
    class DeviceStateSaver : public juce::ChangeListener
    {
    public:
        explicit DeviceStateSaver (juce::AudioDeviceManager* manager);
        ~DeviceStateSaver() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        int getSavesForTests() const noexcept { return saves; }

    private:
        juce::AudioDeviceManager* manager = nullptr;
        int saves = 0;
    };

    // Hides the standalone window's own "Options" button (the gear menu has its items); true when
    // one was found.
    bool hideStandaloneOptionsButton (juce::Component& editor);

    // Five lines: program, wrapper and host, processor, audio device, display (four without one).
    juce::StringArray buildWindowReportHeader (const juce::AudioProcessor& processor, juce::AudioDeviceManager* manager,
                                               bool standalone, const juce::Displays::Display* display, float uiScale);
} // namespace quillotone
