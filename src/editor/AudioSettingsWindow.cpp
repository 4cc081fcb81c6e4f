/*
 * Opens the audio device window, writes the device setup into the standalone holder's settings,
 * builds the report header and hides the framework's own button. The holder is reached through one
 * shared function pointer: setStandaloneSettingsLookup installs it, and DeviceStateSaver asks
 * through getStandaloneSettings at each change. Until a lookup is installed that answer holds null
 * pointers, and nothing is saved.
 */
#include "model/ProgramVersion.h"
#include "editor/AudioSettingsWindow.h"

#include "ui/SetupLookAndFeels.h"

#include <atomic>
#include <cmath>

namespace quillotone
{
namespace
{
    // Atomic, so that setting the lookup and reading it from different threads is not a data race.
    std::atomic<StandaloneSettingsLookup> settingsLookup {nullptr};
} // namespace

void setStandaloneSettingsLookup (StandaloneSettingsLookup lookup) noexcept { settingsLookup.store (lookup); }

StandaloneSettings getStandaloneSettings()
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread replaces it in between.
    const auto lookup = settingsLookup.load();
    return lookup != nullptr ? lookup() : StandaloneSettings {};
}

// The scale is held between 1 and 2, then the window is cut to leave 80 pixels free in each
// direction. At scale 1.5 the wish is 960 x 840 with items 36 high; on a 1280 x 800 user area the
// width stays 960 and the height drops to 720. The item height is not reduced, since the content
// scrolls.
AudioWindowSize audioSettingsWindowSize (float uiScale, juce::Rectangle<int> userArea)
{
    const float s = juce::jlimit (1.0f, 2.0f, uiScale);
    int w = juce::roundToInt (640.0f * s), h = juce::roundToInt (560.0f * s);
    // An empty area means no display was found. Cutting to it would give a negative size, so the
    // scaled size stands.
    if (!userArea.isEmpty())
    {
        w = std::min (w, userArea.getWidth() - 80);
        h = std::min (h, userArea.getHeight() - 80);
    }
    return {w, h, juce::roundToInt (24.0f * s)};
}

namespace
{
    // The selector sizes its own height to its rows; the window keeps its size and scrolls it.
    class AudioSettingsContent : public juce::Component
    {
    public:
        // Offers up to 8 inputs and 8 outputs, with none required, and shows channels as stereo
        // pairs. Both MIDI lists are off.
        AudioSettingsContent (juce::AudioDeviceManager& manager, int itemHeight)
            : selector (manager, 0, 8, 0, 8, false, false, true, false)
        {
            selector.setItemHeight (itemHeight);
            // False leaves ownership here: the selector is a member, and a viewport that owned it
            // would delete it a second time.
            view.setViewedComponent (&selector, false);
            view.setScrollBarsShown (true, false);
            addAndMakeVisible (view);
        }
        void resized() override
        {
            view.setBounds (getLocalBounds());
            // The view gets its bounds first because the visible width depends on them. The
            // selector's height is passed back unchanged, at least 10, so only its width follows
            // the window.
            selector.setSize (view.getMaximumVisibleWidth(), std::max (selector.getHeight(), 10));
        }
        // Declared before the viewport, so it is destroyed after the viewport that shows it.
        juce::AudioDeviceSelectorComponent selector;
        juce::Viewport view;
    };
} // namespace

juce::Component* showAudioSettingsWindow (juce::AudioDeviceManager* manager, float uiScale)
{
    if (manager == nullptr)
        return nullptr;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto size = audioSettingsWindowSize (uiScale, display != nullptr ? display->userArea : juce::Rectangle<int>());
    auto content = std::make_unique<AudioSettingsContent> (*manager, size.itemHeight);
    auto& lnf = VoiceStyle::AudioSetupLnF::instance();
    if (&content->getLookAndFeel() != &lnf)
        content->setLookAndFeel (&lnf);
    // The dialog takes its size from its content, so this has to come before the launch.
    content->setSize (size.width, size.height);
    // Kept before release gives the content to the dialog. The caller gets a pointer it does not
    // own, valid only while the window is open.
    auto* shown = content.get();

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content.release());
    options.dialogTitle = audioSettingsTitle;
    options.dialogBackgroundColour = lnf.findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
    return shown;
}

// The saver registers itself with the manager and unregisters on destruction, so a manager that is
// passed in must outlive it.
DeviceStateSaver::DeviceStateSaver (juce::AudioDeviceManager* m) : manager (m)
{
    if (manager != nullptr)
        manager->addChangeListener (this);
}

DeviceStateSaver::~DeviceStateSaver()
{
    if (manager != nullptr)
        manager->removeChangeListener (this);
}

void DeviceStateSaver::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto settings = getStandaloneSettings();
    if (manager == nullptr || settings.properties == nullptr)
        return;
    // JUCE gives back no XML when there is no explicit setup to store; the value saved earlier
    // then stays as it is. The mute value is written either way.
    if (auto xml = manager->createStateXml())
        settings.properties->setValue ("audioSetup", xml.get());
    if (settings.muteInput != nullptr)
        settings.properties->setValue ("shouldMuteInput", (bool)settings.muteInput->getValue());
    ++saves;
}

juce::StringArray buildWindowReportHeader (const juce::AudioProcessor& processor, juce::AudioDeviceManager* manager, bool standalone,
                                           const juce::Displays::Display* display, float uiScale)
{
    juce::StringArray lines;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // When the executable can't be found as a file, the time falls back to the epoch, so the line
    // keeps its form.
    const auto written = exe.existsAsFile() ? exe.getLastModificationTime() : juce::Time (0);
    lines.add (juce::String ("app Quillotone ") + quillotone::programVersion + " | exe " + written.toISO8601 (true) + " | os " + juce::SystemStats::getOperatingSystemName());
    lines.add (juce::String ("wrapper ") + juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType) + " | host "
               + (standalone ? juce::String ("Standalone") : juce::String (juce::PluginHostType().getHostDescription())));
    lines.add ("processor sample_rate " + juce::String (processor.getSampleRate(), 1) + " | block " + juce::String (processor.getBlockSize())
               + " | plugin_latency_samples " + juce::String (processor.getLatencySamples()) + " (processing latency only)");
    // A plug-in gets null here even when a manager is passed.
    auto* device = standalone && manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
    if (device != nullptr)
        lines.add ("audio_device " + device->getTypeName() + " / " + device->getName() + " | rate "
                   + juce::String (device->getCurrentSampleRate(), 1) + " | buffer " + juce::String (device->getCurrentBufferSizeSamples())
                   + " | output_latency_samples " + juce::String (device->getOutputLatencyInSamples()) + " | input_latency_samples "
                   + juce::String (device->getInputLatencyInSamples()));
    else
        lines.add ("audio_device unknown (plugin: the host owns the device and its output latency)");
    if (display != nullptr)
        lines.add ("primary_display scale " + juce::String (display->scale, 2) + " | " + juce::String (display->totalArea.getWidth()) + "x"
                   + juce::String (display->totalArea.getHeight()) + " logical | refresh unknown | ui_scale " + juce::String (uiScale, 2));
    return lines;
}
} // namespace quillotone

namespace quillotone
{
bool hideStandaloneOptionsButton (juce::Component& editor)
{
    auto* top = editor.getTopLevelComponent();
    // A component without a parent is its own top level, so an editor that is not yet in a window
    // gives false.
    if (top == nullptr || top == &editor)
        return false;
    // The framework's standalone window puts an "Options" button in its title bar; the gear's
    // Audio Settings and MIDI Settings take its place.
    bool hidden = false;
    // A std::function rather than a plain auto lambda, because the body calls itself by name.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // The editor's own subtree is skipped, so a button of ours labelled "Options" stays
            // visible.
            if (child == &editor)
                continue;
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
            {
                button->setVisible (false);
                hidden = true;
            }
            // The walk goes on after a match, so every such button outside the editor is hidden.
            visit (*child);
        }
    };
    visit (*top);
    return hidden;
}
} // namespace quillotone
