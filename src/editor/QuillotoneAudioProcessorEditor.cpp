#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/LoadBreadcrumbs.h"
#include "processor/diagnostics/DebugLog.h"
#include "processor/PendingSketchFiles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

QuillotoneAudioProcessorEditor::QuillotoneAudioProcessorEditor (QuillotoneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The live sketch is a pattern of the bank from the start, as it is after loading a sketch,
    // so a state saved now reads back the same.
    processor.ensureBoundPattern();

    title.setText ("Quillotone", juce::dontSendNotification);
    title.setFont (juce::Font (28.0f, juce::Font::bold));
    for (auto* label : {&title, &sketchLabel, &transportLabel, &statusLine, &synthLabel})
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }

    const auto& sketch = processor.getSketchSettings();
    setResizable (true, true);
    setResizeLimits (480, 320, 4096, 4096);
    setSize (juce::jlimit (480, 4096, sketch.editorW), juce::jlimit (320, 4096, sketch.editorH));

    synthStrip = std::make_unique<quillotone::HostedSynthStrip> (processor.getSynthHost());
    addAndMakeVisible (*synthStrip);
    resized(); // the size was set before the strip existed

    SketchFileActions::Hooks hooks;
    hooks.showStatus = [this] (const juce::String& text, int) { sketchLabel.setText (text, juce::dontSendNotification); };
    hooks.hostedPluginName = [this] { return processor.getSynthHost().getPluginName(); };
    hooks.hidePluginEditor = [this] { synthStrip->hidePluginEditor(); };
    hooks.showPluginEditor = [this] { synthStrip->showPluginEditor(); };
    fileActions = std::make_unique<SketchFileActions> (processor, AppSettings::instance(), std::move (hooks), this);
    NoteFileActions::Hooks noteHooks;
    noteHooks.repaintRoll = [this] { repaint(); };
    noteFileActions = std::make_unique<NoteFileActions> (processor, AppSettings::instance(), std::move (noteHooks));

    installSynthHostHandlers();
    // Until the synth picker exists, a plain command loads a VST3 file as the hosted synth.
    loadSynthButton.onClick = [this] { chooseHostedSynthFile(); };
    addAndMakeVisible (loadSynthButton);
    seenLoadSerial = processor.getSynthHost().loadSerial.load();
    updateHostedSynthLabel();
    updateStatus();
    startTimerHz (30);
}

QuillotoneAudioProcessorEditor::~QuillotoneAudioProcessorEditor()
{
    stopTimer();
    auto& host = processor.getSynthHost();
    synthStrip = nullptr;
    host.onBeforeRelease = nullptr;
    host.onAudioFault = nullptr;
}

void QuillotoneAudioProcessorEditor::installSynthHostHandlers()
{
    auto& host = processor.getSynthHost();
    // The hosted plug-in's own window closes before its instance goes.
    host.onBeforeRelease = [this] {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread() && synthStrip != nullptr)
            synthStrip->closePluginEditor();
    };
    // A plug-in that crashed while rendering was unloaded: the built-in synth takes over.
    host.onAudioFault = [this] (const juce::String& name) {
        processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
        showStatusMessage (name + " crashed while processing audio and was unloaded. The built-in synth is active; "
                                  "reload the plugin to try again.",
                           9000);
    };
}

void QuillotoneAudioProcessorEditor::chooseHostedSynthFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
    if (!folder.isDirectory())
        folder = juce::File ("/usr/lib/vst3");
    synthChooser = std::make_unique<juce::FileChooser> ("Select a VST3 plugin", folder, "*.vst3");
    // A Linux VST3 is a bundle folder, so folders can be chosen as well as files.
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::canSelectDirectories;
    synthChooser->launchAsync (flags,
                               [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (
                                   const juce::FileChooser& chooser)
                               {
                                   const auto file = chooser.getResult();
                                   if (safe != nullptr && file != juce::File())
                                       safe->loadHostedSynthFile (file.getFullPathName());
                               });
}

void QuillotoneAudioProcessorEditor::loadHostedSynthFile (const juce::String& path)
{
    quillotone::appendHostBreadcrumb ("Load VST3 chosen: " + path);
    showStatusMessage ("Loading " + quillotone::SynthHost::pluginNameFromPath (path) + "...", 60000);
    processor.getSynthHost().loadPluginFromFile (
        path,
        [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (bool ok, const juce::String& message)
        {
            quillotone::appendHostBreadcrumb (ok ? juce::String ("Load finished: OK") : "Load failed: " + message);
            if (safe == nullptr)
                return;
            safe->showStatusMessage (ok ? "Loaded " + safe->processor.getSynthHost().getDescription().name : message,
                                     ok ? 3000 : 9000);
            safe->updateHostedSynthLabel();
        });
}

void QuillotoneAudioProcessorEditor::updateHostedSynthLabel()
{
    auto& host = processor.getSynthHost();
    synthLabel.setText (host.isReady() ? "Synth: " + host.getDescription().name : juce::String ("Synth: built-in"),
                        juce::dontSendNotification);
}

void QuillotoneAudioProcessorEditor::showStatusMessage (const juce::String& text, int durationMs)
{
    statusLine.setText (text, juce::dontSendNotification);
    statusLineUntilMs = juce::Time::getMillisecondCounterHiRes() + durationMs;
}

void QuillotoneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QuillotoneAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (40));
    sketchLabel.setBounds (area.removeFromTop (24));
    transportLabel.setBounds (area.removeFromTop (24));
    statusLine.setBounds (area.removeFromTop (24));
    auto synthRow = area.removeFromTop (28);
    loadSynthButton.setBounds (synthRow.removeFromLeft (120));
    synthLabel.setBounds (synthRow.withTrimmedLeft (8));
    if (synthStrip != nullptr)
        synthStrip->setBounds (area.removeFromTop (32).withTrimmedTop (4).withWidth (juce::jmin (area.getWidth(), 640)));
    if (fileActions != nullptr)
        if (auto* dialog = fileActions->getOpenDialog())
            dialog->setBounds (getLocalBounds());
}

bool QuillotoneAudioProcessorEditor::openSketchFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData (data) || data.getSize() > (size_t)std::numeric_limits<int>::max())
        return false;
    if (!processor.loadSketchState (data.getData(), (int)data.getSize()))
        return false;
    fileActions->noteSketchOpened (file);
    return true;
}

void QuillotoneAudioProcessorEditor::timerCallback()
{
    // Support switches the diagnostic log with marker files on the desktop.
    quillotone::pollDebugLogMarkers();
    fileActions->autosaveIfDue();

    for (const auto& file : quillotone::PendingSketchFiles::instance().drain())
    {
        if (openSketchFile (file))
            juce::Logger::writeToLog ("Quillotone: opened sketch " + file.getFullPathName());
        else
            juce::Logger::writeToLog ("Quillotone: could not open " + file.getFullPathName());
    }
    // A newly loaded or unloaded hosted synth shows in its line.
    auto& host = processor.getSynthHost();
    const auto serial = host.loadSerial.load();
    if (serial != seenLoadSerial || host.isReady() != seenReady)
    {
        if (serial != seenLoadSerial)
            quillotone::appendHostBreadcrumb ("Hosted synth now '" + host.getDescription().name + "' (load " +
                                              juce::String (serial) + ")");
        seenLoadSerial = serial;
        seenReady = host.isReady();
        updateHostedSynthLabel();
    }
    if (statusLineUntilMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= statusLineUntilMs)
    {
        statusLineUntilMs = 0.0;
        statusLine.setText ({}, juce::dontSendNotification);
    }
    updateStatus();
}

void QuillotoneAudioProcessorEditor::updateStatus()
{
    const auto& sketch = processor.getSketchSettings();
    const auto path = sketch.sketchPath.isEmpty() ? juce::String ("New sketch") : sketch.sketchPath;
    const bool playing = processor.isInternalTransportPlaying() || processor.isHostPlaying();
    const auto beat = processor.isHostPlaying() ? processor.getHostPosition() : processor.getInternalPosition();
    const auto status = path + "|" + (playing ? "Playing" : "Stopped") + " at beat " + juce::String (beat, 2);
    if (status == lastStatus)
        return;
    lastStatus = status;
    sketchLabel.setText (path, juce::dontSendNotification);
    transportLabel.setText (juce::String (playing ? "Playing" : "Stopped") + " at beat " + juce::String (beat, 2),
                            juce::dontSendNotification);
}
