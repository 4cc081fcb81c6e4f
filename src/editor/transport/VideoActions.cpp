/*
 * Builds, fills and closes the reference video window and carries its data both ways.
 * getSketchVideoRecord gathers the sketch's video fields into a record, and writeVideoRecordBack
 * copies the window's record into the sketch when the window reports a change. makeVideoOptions
 * supplies the callbacks through which the window reads beat, tempo and colours and asks for a
 * seek or its own closing. syncVideoWindowFromSketch goes the other way and raises
 * updatingFromSketch while it does so. installVideoHooks lets the transport drive the window;
 * without a window its hooks do nothing.
 */
#include "model/ProgramVersion.h"
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/UiScale.h"

// The reference video window as the editor owns it: created wired to the editor through callbacks
// that hold a safe pointer (nothing happens once the editor is gone), kept in step with the
// sketch's video record, and writing its changes back into it.

VideoWindow::Record QuillotoneAudioProcessorEditor::getSketchVideoRecord() const
{
    const auto& s = processor.getSketchSettings();
    VideoWindow::Record r;
    r.path = s.videoPath;
    r.anchorBeat = s.videoAnchorBeat;
    r.anchorSeconds = s.videoAnchorSec;
    r.frameRate = s.videoFps;
    r.timeOffset = s.videoTimeOffset;
    r.alwaysOnTop = s.videoOnTop;
    for (const auto& m : processor.getSketchDocument().videoMarkers)
        r.markers.emplace_back (m.time, m.label);
    return r;
}

void QuillotoneAudioProcessorEditor::writeVideoRecordBack()
{
    if (videoWindow == nullptr)
        return;
    // Mirrors getSketchVideoRecord field for field: a field added to only one of the two would be
    // lost on the way.
    const auto& r = videoWindow->record;
    auto& s = processor.getSketchSettings();
    s.videoPath = r.path;
    s.videoAnchorBeat = r.anchorBeat;
    s.videoAnchorSec = r.anchorSeconds;
    s.videoFps = r.frameRate;
    s.videoTimeOffset = r.timeOffset;
    s.videoOnTop = r.alwaysOnTop;
    auto& markers = processor.getSketchDocument().videoMarkers;
    // The whole list is replaced, so a marker removed in the window goes from the sketch too.
    markers.clear();
    for (const auto& [time, label] : r.markers)
        markers.push_back ({ time, label });
}

VideoWindow::Palette QuillotoneAudioProcessorEditor::makeVideoPalette() const
{
    const auto& t = PianoColors::currentTheme();
    const bool light = t.isLight();
    // A buttonBg of 0 means the theme names none; buttonLight then stays false, and c[3] and c[9]
    // take their fallbacks.
    const bool buttonLight = t.buttonBg != 0 && argbBrightness (t.buttonBg) > 0.5f;
    VideoWindow::Palette p;
    auto& c = p.colours;
    c[0] = t.background;
    c[1] = t.headerBg;
    c[2] = PianoColors::backgroundRaisedStrong();
    c[3] = t.buttonBg != 0 ? t.buttonBg : (light ? 0xFFE2E8F0u : 0xFF0A0E18u);
    c[4] = light ? 0xFF111111u : 0xFFF1F5F9u;
    c[5] = light ? 0xFF555555u : 0xFFB0BEC5u;
    c[6] = t.accent;
    c[7] = t.playColor;
    c[8] = 0xFFF87171u;
    c[9] = t.buttonBg != 0 ? t.buttonBg : 0xE0080C14u;
    c[10] = PianoColors::buttonPressedColour (0xF0040810u);
    c[11] = buttonLight ? 0x10000000u : 0x15FFFFFFu;
    c[12] = isThemeToolbarLight (t) ? 0x33000000u : 0xFF475569u;
    // The theme's own toolbar colour, when it has one, for the window's bars.
    c[13] = t.toolbarBg != 0 ? t.toolbarBg : t.headerBg;
    c[14] = PianoColors::rulerTextColour();
    c[15] = t.playheadColor;
    return p;
}

juce::StringArray QuillotoneAudioProcessorEditor::videoEnvironmentLines() const
{
    juce::StringArray lines;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    lines.add ("app Quillotone " + juce::String (quillotone::programVersion) + " | exe "
               + exe.getLastModificationTime().toISO8601 (true) + " | os " + juce::SystemStats::getOperatingSystemName());
    const bool standalone = !isPluginBuild();
    lines.add ("wrapper " + juce::String (juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType)) + " | host "
               + (standalone ? juce::String ("Standalone") : juce::String (juce::PluginHostType().getHostDescription())));
    lines.add ("processor sample_rate " + juce::String (processor.getSampleRate(), 1) + " | block " + juce::String (processor.getBlockSize())
               + " | plugin_latency_samples " + juce::String (processor.getLatencySamples()) + " (processing latency only)");
    // Only the standalone asks for a device manager; in a plugin device stays null and the
    // fallback line is written.
    auto* manager = standalone ? QuillotoneAudioProcessor::getStandaloneDeviceManager() : nullptr;
    auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
    if (device != nullptr)
        lines.add ("audio_device " + device->getTypeName() + " / " + device->getName() + " | rate "
                   + juce::String (device->getCurrentSampleRate(), 1) + " | buffer " + juce::String (device->getCurrentBufferSizeSamples())
                   + " | output_latency_samples " + juce::String (device->getOutputLatencyInSamples())
                   + " | input_latency_samples " + juce::String (device->getInputLatencyInSamples()));
    else
        lines.add ("audio_device unknown (plugin: the host owns the device and its output latency)");
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        lines.add ("primary_display scale " + juce::String (display->scale, 2) + " | " + juce::String (display->totalArea.getWidth()) + "x"
                   + juce::String (display->totalArea.getHeight()) + " logical | refresh unknown | ui_scale "
                   + juce::String (uiScaleFactor (AppSettings::instance()), 2));
    return lines;
}

VideoWindow::Options QuillotoneAudioProcessorEditor::makeVideoOptions()
{
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> self (this);
    VideoWindow::Options o;
    o.position = [self] { return self != nullptr ? self->pianoRoll.getState().playMarkerBeat : 0.0; };
    o.tempo = [self] { return self != nullptr ? self->processor.getTempoBpm() : 120.0; };
    o.seek = [self] (double beat)
    {
        // Only a resting transport follows the video's timeline.
        if (self == nullptr || self->processor.isMidiRecordArmed() || self->transport->isPlaying())
            return;
        self->transport->followRollMarkerAgain();
        // A beat below 0 is held at 0, so the marker can't lie before the sketch's start.
        self->pianoRoll.getState().playMarkerBeat = std::max (0.0, beat);
        self->pianoRoll.repaint();
    };
    o.stateChanged = [self]
    {
        if (self != nullptr)
            self->writeVideoRecordBack();
    };
    o.close = [self]
    {
        // The release() below empties videoWindow, so a second close before the deletion ends
        // here.
        if (self == nullptr || self->videoWindow == nullptr)
            return;
        // Deleted later on the message thread, never inside the window's own callback.
        std::shared_ptr<VideoWindow> window (self->videoWindow.release());
        window->setVisible (false);
        // The empty lambda holds a copy of the shared pointer: this function's own copy goes on
        // return, and the window is deleted when the message loop has run and dropped the lambda.
        juce::MessageManager::callAsync ([window] {});
    };
    o.palette = [self] { return self != nullptr ? self->makeVideoPalette() : VideoWindow::Palette{}; };
    o.reportHeader = [self] { return self != nullptr ? self->videoEnvironmentLines() : juce::StringArray(); };
    o.status = [self] (const juce::String& text)
    {
        if (self != nullptr)
            self->pianoRoll.showStatusMessage (text, 6000);
    };
    return o;
}

void QuillotoneAudioProcessorEditor::showVideoWindow (bool import)
{
    if (import)
    {
        juce::Component::SafePointer<QuillotoneAudioProcessorEditor> self (this);
        // Runs once a file is picked, perhaps long after this call returned, hence the safe
        // pointer; a cancelled chooser gives an empty File, which changes nothing.
        auto chosen = [self] (const juce::File& file)
        {
            if (self == nullptr || file == juce::File() || file.isDirectory())
                return;
            // Creates the window if there is none, which the dereference on the next line relies
            // on.
            self->showVideoWindow (false);
            auto& w = *self->videoWindow;
            // Another file loses the markers of the one before; every import starts from no
            // anchor (the offset and always-on-top stay).
            if (!w.record.path.equalsIgnoreCase (file.getFullPathName()))
            {
                w.clearFrameCache();
                w.record.markers.clear();
            }
            w.record.anchorBeat = w.record.anchorSeconds = w.record.frameRate = 0.0;
            juce::String error;
            // Either a false return or a text in error counts as a failure and shows the toast.
            if (!w.loadVideo (error, file) || error.isNotEmpty())
                self->showToast ("Could not open " + file.getFileName(), error);
        };
        // A chooser set here takes the place of the system dialog and gets the same continuation.
        if (chooseVideoFile)
        {
            chooseVideoFile (chosen);
            return;
        }
        // Kept as a member because launchAsync returns at once and the chooser must live until its
        // callback has run.
        videoChooser = std::make_unique<juce::FileChooser> ("Import Video", juce::File::getSpecialLocation (juce::File::userMoviesDirectory),
                                                            "*.mp4;*.mov;*.m4v");
        videoChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
        return;
    }
    if (videoWindow == nullptr)
    {
        auto record = getSketchVideoRecord();
        videoWindow = makeVideoWindow ? makeVideoWindow (makeVideoOptions(), record)
                                      : std::make_unique<VideoWindow> (makeVideoOptions(), record);
        videoWindow->setVisible (true);
        videoWindow->setAlwaysOnTop (record.alwaysOnTop);
    }
    if (videoWindow->isMinimised())
        videoWindow->setMinimised (false);
    videoWindow->toFront (true);
}

void QuillotoneAudioProcessorEditor::closeVideoWindow (bool forget)
{
    if (videoWindow == nullptr)
        return;
    if (forget)
    {
        videoWindow->stopPlayback();
        videoWindow->record.path = {};
        videoWindow->refreshContent();
        // While the sketch is being read into the window, the cleared record isn't written back.
        if (!videoWindow->updatingFromSketch)
            writeVideoRecordBack();
        // The alignment goes with the video; its offset and markers stay with the sketch.
        auto& s = processor.getSketchSettings();
        // Cleared here as well, so the sketch forgets the path and anchors even when the
        // write-back above was skipped.
        s.videoPath = {};
        s.videoAnchorBeat = s.videoAnchorSec = s.videoFps = 0.0;
    }
    videoWindow = nullptr;
}

void QuillotoneAudioProcessorEditor::syncVideoWindowFromSketch()
{
    if (videoWindow == nullptr)
        return;
    const auto record = getSketchVideoRecord();
    // A sketch without a video path closes the window, and nothing is written back.
    if (record.path.isEmpty())
    {
        videoWindow = nullptr;
        return;
    }
    auto& w = *videoWindow;
    // The former value is kept and restored at the end, so a nested sync doesn't clear the flag
    // too early; closeVideoWindow reads the flag to hold back its write-back.
    const bool wasUpdating = std::exchange (w.updatingFromSketch, true);
    // Compared before w.record is overwritten below; playback of the former file stops while its
    // record is still in place.
    const bool pathChanged = w.record.path != record.path;
    if (pathChanged && w.hasVideo())
        w.stopPlayback();
    w.record = record;
    // Stamps far below any clock reading and a drift count of 0 drop what was kept from the former
    // record.
    w.syncStamps = { -1.0e300, -1.0e300, -1.0e300 };
    w.driftCount = 0;
    juce::String error;
    // Called on each sync, also when the path is unchanged: pathChanged decides only whether
    // playback stops first.
    w.loadVideo (error, juce::File (record.path));
    w.setAlwaysOnTop (record.alwaysOnTop);
    w.refreshContent();
    w.updatingFromSketch = wasUpdating;
}

// The hooks capture the bare this, unlike the safe pointer in makeVideoOptions, so they may run
// only while the editor lives.
void QuillotoneAudioProcessorEditor::installVideoHooks (quillotone::EditorTransport::Hooks& hooks)
{
    hooks.syncVideo = [this] (double beat, bool playing, const juce::String& source)
    {
        if (videoWindow == nullptr)
            return;
        // The status text is rebuilt only when the label differs, not on each tick.
        if (videoWindow->sourceLabel != source)
        {
            videoWindow->sourceLabel = source;
            videoWindow->updateStatusText();
        }
        // Stamped before syncToBeat, in seconds: a counter of 2500 ms gives 2.5. Both fields get
        // the same reading.
        videoWindow->tickStartSeconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        videoWindow->tickTransportSeconds = videoWindow->tickStartSeconds;
        videoWindow->syncToBeat (beat, playing);
    };
    hooks.pauseVideo = [this] (const juce::String& source)
    {
        if (videoWindow == nullptr)
            return;
        if (videoWindow->sourceLabel != source)
        {
            videoWindow->sourceLabel = source;
            videoWindow->updateStatusText();
        }
        videoWindow->pauseSync();
    };
}
