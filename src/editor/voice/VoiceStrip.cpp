/*
 * Switches live voice analysis on and off, plays a voice file, records takes, and shows the input
 * peak, the held note and a status line. Frames travel from the input recorder through a callback
 * to the voice engine, whose MIDI goes back to the processor. beginVoiceAnalysis sets up that path
 * and endVoiceAnalysis removes it, and both the live switch and the takes use this pair. Playback
 * and levels are shared with the recorder through atomics, which a timer polls to keep the buttons
 * and the display current.
 */
#include "editor/voice/VoiceStrip.h"

#include "ui/StyleFonts.h"
#include "editor/voice/VoiceTakeTiming.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

// Reads the present state into the controls without starting anything, so an analysis that is
// already running is left undisturbed.
VoiceStrip::VoiceStrip (QuillotoneAudioProcessor& p) : processor (p)
{
    auto& recorder = processor.getInputRecorder();
    voiceOn = processor.isVoiceAnalysisWanted();

    voiceButton.setToggleState (voiceOn, juce::dontSendNotification);
    voiceButton.onClick = [this] {
        // When an owner has set this handler, it alone receives the request and the strip switches
        // nothing itself.
        if (onVoiceSwitchRequest)
            onVoiceSwitchRequest (voiceButton.getToggleState());
        else
            setVoiceInputEnabled (voiceButton.getToggleState());
    };
    addAndMakeVisible (voiceButton);

    gainKnob.setRange (-24.0, 24.0, 0.1);
    gainKnob.setValue (recorder.inputGainDb.load(), juce::dontSendNotification);
    gainKnob.valueSuffix = " dB";
    gainKnob.hasResetValue = true;
    gainKnob.resetValue = 0.0;
    gainKnob.arcFromTop = true;
    gainKnob.onValueChange = [this] { processor.getInputRecorder().inputGainDb.exchange ((float)gainKnob.getValue()); };
    addAndMakeVisible (gainKnob);

    fileButton.onClick = [this] {
        chooser = std::make_unique<juce::FileChooser> ("Choose a voice file", AppSettings::getDocumentsFolder(),
                                                       "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
        // The weak pointer expires with the strip's alive member, so an answer that comes after
        // the strip is gone returns before it touches this.
        std::weak_ptr<bool> guard = alive;
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, guard] (const juce::FileChooser& fc) {
                                  if (guard.expired())
                                      return;
                                  // A cancelled dialog gives an empty File and leaves the current
                                  // voice file as it is.
                                  if (fc.getResult() != juce::File())
                                      loadVoiceFile (fc.getResult());
                              });
    };
    addAndMakeVisible (fileButton);
    addAndMakeVisible (settingsButton);
    settingsButton.setTooltip ("Voice / Input Settings: calibration, routes, triggers");
    settingsButton.onClick = [this] {
        if (onSettings)
            onSettings();
    };

    playButton.onClick = [this] {
        auto& r = processor.getInputRecorder();
        const bool play = playButton.getToggleState();
        // With no samples loaded the button is put back up silently, so it never shows a playback
        // that did not start.
        if (play && r.getFileLength() < 1)
        {
            playButton.setToggleState (false, juce::dontSendNotification);
            setStatus ("Load a voice file first");
            return;
        }
        // Has to run before filePlaying is overwritten below. Stopping a file in mid-play still
        // reads true here and keeps the file as the input; if it was no longer playing, the file
        // input goes off.
        r.fileInputOn.store (play || r.filePlaying.load());
        // Play at the last sample starts over: with 48000 samples, a position of 47999 goes back
        // to 0.
        if (play && r.filePosition.load() >= r.getFileLength() - 1)
            r.filePosition.store (0);
        // A file played from the panel is a preview: the editor's loop lets no voice note hang
        // over it until it has played out.
        r.previewEnded.store (false);
        // The preview flag is stored before filePlaying, so playback does not begin as an unmarked
        // file.
        r.previewOn.store (play);
        r.filePlaying.store (play);
    };
    loopButton.onClick = [this] {
        auto& r = processor.getInputRecorder();
        // The loop covers the whole file, and its ends are stored before looping is switched on.
        r.fileLoopStart.store (0);
        r.fileLoopEnd.store (r.getFileLength());
        r.fileLoopOn.store (loopButton.getToggleState());
    };
    addAndMakeVisible (playButton);
    addAndMakeVisible (loopButton);

    recordButton.onClick = [this] {
        if (processor.getInputRecorder().isRecording())
            stopTake();
        else
            startTake();
    };
    addAndMakeVisible (recordButton);

    refreshButtons();
    startTimerHz (30);
}

VoiceStrip::~VoiceStrip()
{
    *alive = false;
    stopTimer();
    if (voiceOn || processor.getInputRecorder().isRecording())
        endVoiceAnalysis();
}

// Falls back from the recorder's rate to the processor's and then to 48000, so callers never get
// zero, even before a device is open.
double VoiceStrip::inputRate() const
{
    const double rate = processor.getInputRecorder().getSampleRate();
    return rate > 0.0 ? rate : (processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0);
}

void VoiceStrip::setStatus (const juce::String& text)
{
    status = text;
    if (onStatus)
        onStatus (text);
    repaint();
}

// The callers start the capture or recording first and store voiceHop before that, so the frames
// match the hop given to the engine here.
void VoiceStrip::beginVoiceAnalysis()
{
    auto& recorder = processor.getInputRecorder();
    auto& engine = processor.getVoiceEngine();
    // Takes the old callback away first, so a frame still being processed ends before the run
    // restarts.
    recorder.setFrameCallback ({});
    engine.beginVoiceFrameAnalysis (inputRate(), voiceHop, (double)processor.getEffectivePitchBendRange(),
                                    [&p = processor] (const juce::MidiMessage& m) { p.pushVoiceMidi (m); });
    recorder.setFrameCallback ([&recorder, &engine] (const PitchTracker::Frame& frame) {
        // The engine's clock is set before the frame is processed, so the frame is handled at the
        // newest input position and not at the previous one.
        engine.clockSample.exchange (recorder.latestFrameInputSample.load());
        engine.processFrame (frame);
    });
}

// Detaches the analysis only; the capture or the recording is stopped by the caller afterwards.
void VoiceStrip::endVoiceAnalysis()
{
    // The callback goes first: endHeldNote must never overlap a frame.
    processor.getInputRecorder().setFrameCallback ({});
    processor.getVoiceEngine().endHeldNote (1024);
}

void VoiceStrip::setVoiceInputEnabled (bool on)
{
    voiceOn = on;
    voiceButton.setToggleState (on, juce::dontSendNotification);
    if (on)
    {
        // Must be stored before the capture starts, because beginVoiceAnalysis tells the engine to
        // expect this hop.
        processor.getInputRecorder().hopSize.store (voiceHop);
        if (!processor.startVoiceCapture())
            setStatus ("Voice input could not start");
        else
        {
            beginVoiceAnalysis();
            setStatus ("Voice input on");
        }
    }
    else
    {
        // The analysis ends while the capture is still there, so the held note is released before
        // its input goes away.
        endVoiceAnalysis();
        processor.stopVoiceCapture();
        setStatus ("Voice input off");
    }
    if (onVoiceSwitched)
        onVoiceSwitched (voiceOn);
}

// Judges by the ending alone and ignores case: "Take.WAV" passes, "take.wav.txt" does not. The
// content is not examined.
bool VoiceStrip::isVoiceFileName (const juce::String& fileName)
{
    for (const char* ext : {".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg"})
        if (fileName.endsWithIgnoreCase (ext))
            return true;
    return false;
}

void VoiceStrip::loadVoiceFile (const juce::File& file)
{
    if (!isVoiceFileName (file.getFileName()))
    {
        setStatus ("Not an audio file: " + file.getFileName());
        return;
    }
    std::weak_ptr<bool> guard = alive;
    const auto name = file.getFileName();
    setStatus ("Loading " + name);
    // The file is loaded for the current input rate. The answer may come late, hence the guard; on
    // failure the recorder's message becomes the status, and the buttons are refreshed either way.
    processor.getInputRecorder().loadFileInput (file, inputRate(), [this, guard, name] (bool ok, juce::String message) {
        if (guard.expired())
            return;
        setStatus (ok ? "Voice file: " + name : message);
        refreshButtons();
    });
}

// The name depends on the current time, so a second call can give another file. startTake calls it
// once and keeps the result.
juce::File VoiceStrip::newTakeFile()
{
    return quillotone::takeFileFor (AppSettings::getDocumentsFolder(), juce::Time::getCurrentTime());
}

void VoiceStrip::startTake()
{
    auto& recorder = processor.getInputRecorder();
    auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager();
    const auto file = newTakeFile();
    file.getParentDirectory().createDirectory();
    // Recording needs the standalone device manager. Without one, the reason is put into lastError
    // so that the status line below reports both kinds of failure the same way.
    bool ok = false;
    recorder.hopSize.store (voiceHop);
    if (manager != nullptr)
        ok = recorder.startRecording (*manager, file, nullptr, true);
    else
        recorder.lastError = "No audio device open";
    // A failed start installs no callback and leaves any running analysis alone.
    if (ok)
        beginVoiceAnalysis();
    setStatus (ok ? "Recording " + file.getFileName() : recorder.lastError);
    refreshButtons();
}

void VoiceStrip::stopTake()
{
    auto& recorder = processor.getInputRecorder();
    // Frames are detached and the held note ended before the recorder stops. An empty file in the
    // result means that nothing was kept.
    endVoiceAnalysis();
    const auto result = recorder.stopRecording();
    setStatus (result.file != juce::File() ? "Take saved: " + result.file.getFullPathName()
                                           : juce::String ("Take too short - nothing saved"));
    // The live voice comes back the way it ran before the take.
    if (voiceOn && processor.startVoiceCapture())
        beginVoiceAnalysis();
    refreshButtons();
}

void VoiceStrip::refreshButtons()
{
    // Playing needs both flags, the file as input and the transport running, and the timer uses
    // the same test to notice a change.
    auto& recorder = processor.getInputRecorder();
    recordButton.setButtonText (recorder.isRecording() ? "Stop" : "Record take");
    playButton.setToggleState (recorder.fileInputOn.load() && recorder.filePlaying.load(), juce::dontSendNotification);
    playButton.setEnabled (recorder.getFileLength() > 0);
    loopButton.setEnabled (recorder.getFileLength() > 0);
}

juce::String VoiceStrip::getHeldNoteText() const
{
    // A negative note means none is held and gives a dash. Octaves are numbered so that note 60
    // reads C4.
    const int held = processor.getVoiceEngine().getHeldNote();
    return held >= 0 ? juce::MidiMessage::getMidiNoteName (held, true, true, 4) : juce::String ("-");
}

bool VoiceStrip::showsFeedbackWarning() const
{
    return processor.getVoiceEngine().feedbackSuspected.load();
}

void VoiceStrip::timerCallback()
{
    const int held = processor.getVoiceEngine().getHeldNote();
    const bool feedback = showsFeedbackWarning();
    // Repaints only on a change from what was last drawn, so an idle strip costs little at 30
    // ticks a second.
    if (held != shownHeldNote || feedback != shownFeedback)
    {
        shownHeldNote = held;
        shownFeedback = feedback;
        repaint();
    }
    const float peak = processor.getInputRecorder().inputPeak.load();
    // Small steps are skipped without updating shownPeak, so a slow drift adds up until it passes
    // 0.002 and is drawn. Only the bar's area is repainted.
    if (std::abs (peak - shownPeak) > 0.002f)
    {
        shownPeak = peak;
        repaint (peakArea);
    }
    auto& recorder = processor.getInputRecorder();
    // Catches playback that stopped or started elsewhere, such as at the end of the file, and
    // brings the button back in line.
    if (playButton.getToggleState() != (recorder.fileInputOn.load() && recorder.filePlaying.load()))
        refreshButtons();
}

void VoiceStrip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF101016));
    // The input peak as a bar, green to the 0.5 mark, amber to 0.89, red above.
    g.setColour (juce::Colour (0xFF1C1C26));
    g.fillRect (peakArea);
    // The peak can exceed 1.0, so it is clamped to keep the bar inside its area. A peak of 0.75
    // fills 67.5 of the 90 pixels, in amber.
    const float p = juce::jlimit (0.0f, 1.0f, shownPeak);
    const auto bar = peakArea.toFloat().withWidth (peakArea.getWidth() * p);
    g.setColour (p > 0.89f ? juce::Colour (0xFFEF4444) : (p > 0.5f ? juce::Colour (0xFFF59E0B) : juce::Colour (0xFF22C55E)));
    g.fillRect (bar);
    g.setColour (juce::Colour (0xFFCBD5E1));
    auto statusArea = getLocalBounds().withLeft (recordButton.getRight() + 8).reduced (4, 0);
    // The sung note, and the feedback warning above everything else.
    g.setFont (sairaSemiBoldFont (16.0f));
    g.drawText (getHeldNoteText(), statusArea.removeFromLeft (44), juce::Justification::centred);
    g.setFont (juraMediumFont (12.0f));
    // The warning takes the place of the status text, which is kept and returns once the warning
    // clears.
    if (shownFeedback)
    {
        g.setColour (juce::Colour (0xFFEF4444));
        g.drawFittedText (feedbackWarning, statusArea, juce::Justification::centredLeft, 2, 0.8f);
    }
    else
        g.drawFittedText (status, statusArea, juce::Justification::centredLeft, 2, 0.8f);
}

void VoiceStrip::resized()
{
    // Controls are cut off the left side one after another, so a changed width shifts everything
    // after it. peakArea is set here too, and paint and the timer rely on it.
    auto area = getLocalBounds().reduced (4, 2);
    voiceButton.setBounds (area.removeFromLeft (70).withSizeKeepingCentre (70, 24));
    gainKnob.setBounds (area.removeFromLeft (48));
    area.removeFromLeft (6);
    peakArea = area.removeFromLeft (90).withSizeKeepingCentre (90, 8);
    area.removeFromLeft (8);
    fileButton.setBounds (area.removeFromLeft (90).withSizeKeepingCentre (90, 24));
    area.removeFromLeft (4);
    playButton.setBounds (area.removeFromLeft (58).withSizeKeepingCentre (58, 24));
    loopButton.setBounds (area.removeFromLeft (58).withSizeKeepingCentre (58, 24));
    area.removeFromLeft (4);
    recordButton.setBounds (area.removeFromLeft (96).withSizeKeepingCentre (96, 24));
    area.removeFromLeft (4);
    settingsButton.setBounds (area.removeFromLeft (84).withSizeKeepingCentre (84, 24));
}

bool VoiceStrip::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepts exactly one file with a known ending, so a drag of several is refused as a whole.
    return files.size() == 1 && isVoiceFileName (files[0]);
}

void VoiceStrip::filesDropped (const juce::StringArray& files, int, int)
{
    // Takes the first file and ignores where it was dropped. loadVoiceFile checks the name again
    // and reports a wrong type.
    if (!files.isEmpty())
        loadVoiceFile (juce::File (files[0]));
}
