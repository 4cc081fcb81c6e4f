#include "app/QuillotoneStandaloneApp.h"

#include "app/CommandLineFiles.h"
#include "audiodevices/AudioDeviceTypes.h"
#include "editor/AudioSettingsWindow.h"
#include "processor/PendingSketchFiles.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <csignal>

namespace
{
    // A termination request (a session manager logging out, `kill`) becomes an ordinary quit request
    // on the message thread, so the state is saved as when the user quits.
    volatile std::sig_atomic_t terminationRequested = 0;

    // The holder opens its saved device as it is made, before a device type of ours can be added, so
    // a saved JACK setup would find no JACK type and open (and play into) the first type's default
    // device until ours reopened it. While the holder is made it sees no saved setup and is asked
    // for the saved device names, which no framework type offers, so it opens nothing; the setup is
    // put back as soon as the holder is made, before the message loop runs (nothing is saved
    // meanwhile), and opened once our type is in.
    class SavedJackSetupKeptBack
    {
    public:
        explicit SavedJackSetupKeptBack (juce::PropertySet* settingsToUse)
        {
            if (settingsToUse == nullptr)
                return;
            saved = settingsToUse->getXmlValue ("audioSetup");
            if (saved == nullptr || saved->getStringAttribute ("deviceType") != "JACK")
            {
                saved.reset();
                return;
            }
            settings = settingsToUse;
            const auto both = saved->getStringAttribute ("audioDeviceName");
            names.outputDeviceName = both.isNotEmpty() ? both : saved->getStringAttribute ("audioOutputDeviceName");
            names.inputDeviceName = both.isNotEmpty() ? both : saved->getStringAttribute ("audioInputDeviceName");
            // Empty names would be filled with the first type's defaults.
            if (names.outputDeviceName.isEmpty() && names.inputDeviceName.isEmpty())
                names.outputDeviceName = "JACK";
            // The settings' fallback set (the program's common settings, the same file here)
            // would answer for the setup too.
            fallback = settings->getFallbackPropertySet();
            settings->setFallbackPropertySet (nullptr);
            settings->removeValue ("audioSetup");
        }

        ~SavedJackSetupKeptBack()
        {
            if (settings == nullptr)
                return;
            settings->setValue ("audioSetup", saved.get());
            settings->setFallbackPropertySet (fallback);
        }

        // The setup the holder opens instead; none when nothing is kept back.
        const juce::AudioDeviceManager::AudioDeviceSetup* holdersSetup() const { return settings != nullptr ? &names : nullptr; }

    private:
        juce::PropertySet* settings = nullptr;
        juce::PropertySet* fallback = nullptr;
        std::unique_ptr<juce::XmlElement> saved;
        juce::AudioDeviceManager::AudioDeviceSetup names;
    };

    // With our type in, a saved JACK setup is opened on it.
    void addOwnDeviceTypes (juce::StandalonePluginHolder* holder)
    {
        if (holder == nullptr || !quillotone::addProjectDeviceTypes (holder->deviceManager))
            return;
        const auto saved = holder->settings != nullptr ? holder->settings->getXmlValue ("audioSetup") : nullptr;
        if (saved != nullptr && saved->getStringAttribute ("deviceType") == "JACK")
            holder->reloadAudioDeviceState (holder->processor->getMainBusNumInputChannels() > 0, {}, nullptr);
    }

    extern "C" void onTerminationSignal (int)
    {
        terminationRequested = 1;
    }
} // namespace

QuillotoneStandaloneApp::QuillotoneStandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quillotone";
    options.filenameSuffix = ".settings";
    // The program's folder in the user's application-data folder.
    options.folderName = "~/.config/Quillotone";
    options.osxLibrarySubFolder = "Application Support";
    appProperties.setStorageParameters (options);
}

QuillotoneStandaloneApp::~QuillotoneStandaloneApp() = default;

void QuillotoneStandaloneApp::initialise (const juce::String& commandLine)
{
    const auto files = quillotone::parseCommandLineFiles (commandLine);
    // The processor's live voice path uses the holder's device.
    QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup ([]() -> juce::AudioDeviceManager* {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        return holder != nullptr ? &holder->deviceManager : nullptr;
    });
    quillotone::setStandaloneSettingsLookup ([]() -> quillotone::StandaloneSettings {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        if (holder == nullptr)
            return {};
        return {holder->settings.get(), &holder->shouldMuteInput};
    });

    lock = std::make_unique<quillotone::InstanceLock> (quillotone::standaloneLockName);
    channel = quillotone::createInstanceChannel (quillotone::standaloneLockName);

    if (!lock->tryEnter())
    {
        lock.reset();
        if (!files.isEmpty())
        {
            // Another instance is running: it opens the files, this one goes away.
            if (!channel->send (quillotone::buildOpenFilesMessage (files), 2000))
                juce::Logger::writeToLog ("Quillotone: no running instance took the files");
            channel.reset();
            quit();
            return;
        }
        // Started without files: an independent second instance that does not listen.
        channel.reset();
    }
    else
    {
        channel->startListening ([this] (const juce::String& message) { actionListenerCallback (message); });
    }

    std::signal (SIGTERM, onTerminationSignal);
    startTimer (200);

    if (juce::Desktop::getInstance().getDisplays().displays.size() > 0)
    {
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window.reset();
        {
            SavedJackSetupKeptBack keptBack (appProperties.getUserSettings());
            window = std::make_unique<juce::StandaloneFilterWindow> (
                "Quillotone", background, appProperties.getUserSettings(), false, juce::String(), keptBack.holdersSetup(),
                juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
        }
        addOwnDeviceTypes (window->pluginHolder.get());
        window->setVisible (true);
    }
    else
    {
        {
            SavedJackSetupKeptBack keptBack (appProperties.getUserSettings());
            headlessHolder = std::make_unique<juce::StandalonePluginHolder> (
                appProperties.getUserSettings(), false, juce::String(), keptBack.holdersSetup(),
                juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
        }
        addOwnDeviceTypes (headlessHolder.get());
    }

    if (!files.isEmpty())
        queueFiles (files);
}

void QuillotoneStandaloneApp::shutdown()
{
    stopTimer();
    if (lock != nullptr)
    {
        if (channel != nullptr)
            channel->stopListening();
        channel.reset();
        lock->exit();
        lock.reset();
    }
    appProperties.saveIfNeeded();
    headlessHolder.reset();
    window.reset();
    appProperties.saveIfNeeded();
}

void QuillotoneStandaloneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    queueFiles (quillotone::parseCommandLineFiles (commandLine), true);
}

void QuillotoneStandaloneApp::systemRequestedQuit()
{
    if (headlessHolder != nullptr)
        headlessHolder->savePluginState();
    if (window != nullptr)
        window->pluginHolder->savePluginState();
    appProperties.saveIfNeeded();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        quitRetry.after (100,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
    }
    else
    {
        quit();
    }
}

void QuillotoneStandaloneApp::actionListenerCallback (const juce::String& message)
{
    if (const auto files = quillotone::parseOpenFilesMessage (message))
        queueFiles (*files, true);
}

void QuillotoneStandaloneApp::timerCallback()
{
    if (terminationRequested != 0)
    {
        terminationRequested = 0;
        systemRequestedQuit();
    }
}

void QuillotoneStandaloneApp::queueFiles (const juce::Array<juce::File>& files, bool fromAnotherLaunch)
{
    if (files.isEmpty())
        return;
    quillotone::PendingSketchFiles::instance().append (files, fromAnotherLaunch);
    for (const auto& f : files)
        juce::Logger::writeToLog ("Quillotone: queued sketch " + f.getFullPathName());

    if (window != nullptr)
    {
        if (window->isMinimised())
            window->setMinimised (false);
        window->toFront (true);
    }
}

// The framework's standalone wrapper asks for the application object through this hook.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QuillotoneStandaloneApp();
}
