#pragma once

#include "editor/HostedSynthStrip.h"
#include "editor/SketchFileActions.h"
#include "export/NoteFileActions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class QuillotoneAudioProcessor;

// The instrument's window. For now it shows the sketch and the transport and runs the 30 Hz loop
// that opens sketch files handed to the program; the piano roll and the panels come later.
class QuillotoneAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QuillotoneAudioProcessorEditor (QuillotoneAudioProcessor& processor);
    ~QuillotoneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Reads a sketch file into the processor; false when it is not a readable sketch.
    bool openSketchFile (const juce::File& file);

    // Open, Save, Save As and autosave (the File menu and the roll call these).
    SketchFileActions& getFileActions() noexcept { return *fileActions; }
    // Export MIDI File, Export MPE File, Import and Merge (the File menu and the roll call these).
    NoteFileActions& getNoteFileActions() noexcept { return *noteFileActions; }

    // "Load VST3...": the chooser, and what its choice does (loads the file as the hosted synth and
    // shows the outcome in the status line).
    void chooseHostedSynthFile();
    void loadHostedSynthFile (const juce::String& path);
    juce::String getHostedSynthText() const { return synthLabel.getText(); }
    quillotone::HostedSynthStrip& getHostedSynthStrip() noexcept { return *synthStrip; }

    // A message in the status line for the given time, then the line empties again.
    void showStatusMessage (const juce::String& text, int durationMs);
    juce::String getStatusMessage() const { return statusLine.getText(); }

private:
    void timerCallback() override;
    void installSynthHostHandlers();
    void updateStatus();

    QuillotoneAudioProcessor& processor;
    void updateHostedSynthLabel();
    juce::Label title, sketchLabel, transportLabel, statusLine, synthLabel;
    juce::TextButton loadSynthButton{juce::String::fromUTF8 ("Load VST3\xe2\x80\xa6")};
    std::unique_ptr<juce::FileChooser> synthChooser;
    std::unique_ptr<quillotone::HostedSynthStrip> synthStrip;
    juce::uint32 seenLoadSerial = 0;
    bool seenReady = false;
    double statusLineUntilMs = 0.0;
    juce::String lastStatus;
    std::unique_ptr<SketchFileActions> fileActions;
    std::unique_ptr<NoteFileActions> noteFileActions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillotoneAudioProcessorEditor)
};
