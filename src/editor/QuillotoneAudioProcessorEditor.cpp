#include "editor/QuillotoneAudioProcessorEditor.h"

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
    for (auto* label : {&title, &sketchLabel, &transportLabel, &statusLine})
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }

    const auto& sketch = processor.getSketchSettings();
    setResizable (true, true);
    setResizeLimits (480, 320, 4096, 4096);
    setSize (juce::jlimit (480, 4096, sketch.editorW), juce::jlimit (320, 4096, sketch.editorH));

    SketchFileActions::Hooks hooks;
    hooks.showStatus = [this] (const juce::String& text, int) { sketchLabel.setText (text, juce::dontSendNotification); };
    fileActions = std::make_unique<SketchFileActions> (processor, AppSettings::instance(), std::move (hooks), this);
    NoteFileActions::Hooks noteHooks;
    noteHooks.repaintRoll = [this] { repaint(); };
    noteFileActions = std::make_unique<NoteFileActions> (processor, AppSettings::instance(), std::move (noteHooks));

    installSynthHostHandlers();
    updateStatus();
    startTimerHz (30);
}

QuillotoneAudioProcessorEditor::~QuillotoneAudioProcessorEditor()
{
    stopTimer();
    auto& host = processor.getSynthHost();
    host.onBeforeRelease = nullptr;
    host.onAudioFault = nullptr;
}

void QuillotoneAudioProcessorEditor::installSynthHostHandlers()
{
    auto& host = processor.getSynthHost();
    // The hosted plug-in's own windows close before its instance goes (none are shown yet).
    host.onBeforeRelease = [] {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
    };
    // A plug-in that crashed while rendering was unloaded: the built-in synth takes over.
    host.onAudioFault = [this] (const juce::String& name) {
        processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
        showStatusMessage (name + " crashed while processing audio and was unloaded. The built-in synth is active; "
                                  "reload the plugin to try again.",
                           9000);
    };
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
