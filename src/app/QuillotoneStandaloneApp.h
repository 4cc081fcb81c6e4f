#pragma once

#include "model/ProgramVersion.h"
#include "app/InstanceChannel.h"
#include "ui/DelayedCalls.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The standalone program's application object: one window around the framework's plug-in holder,
// a single instance for file opening (later instances hand their files over and quit), and the
// holder's state saved when the system asks the program to quit.
class QuillotoneStandaloneApp : public juce::JUCEApplication, private juce::ActionListener, private juce::Timer
{
public:
    QuillotoneStandaloneApp();
    ~QuillotoneStandaloneApp() override;

    const juce::String getApplicationName() override { return "Quillotone"; }
    const juce::String getApplicationVersion() override { return quillotone::programVersion; }
    // The framework's own single-instance check stays off; the lock below does that work.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

private:
    void actionListenerCallback (const juce::String& message) override;
    void timerCallback() override;
    void queueFiles (const juce::Array<juce::File>& files, bool fromAnotherLaunch = false);

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
    std::unique_ptr<quillotone::InstanceLock> lock;
    std::unique_ptr<quillotone::InstanceChannel> channel;
    // The quit retried after modal windows were cancelled; a retry still waiting goes with the app.
    quillotone::DelayedCalls quitRetry;
};
