// The voice panel's route rows, guard learn and output menus, the voice file's range, the latency
// beep's end and the calibration save, in a real editor: menus read as data and answered through
// their handlers, delayed calls run by the test.
#include "editor/EditorRig.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/voice/VoiceProfileFiles.h"
#include "editor/voice/VoiceRouteMenus.h"
#include "editor/voice/VoiceTakes.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "voice/VoiceEngine.h"

#include "extraction/SyntheticAudio.h"
#include "pianoroll/paint/StatusToast.h"
#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    const PluginMenuEntry* find (const std::vector<PluginMenuEntry>& entries, const juce::String& text)
    {
        for (const auto& e : entries)
        {
            if (e.text == text)
                return &e;
            if (const auto* inner = find (e.children, text))
                return inner;
        }
        return nullptr;
    }

    const PluginMenuEntry* findId (const std::vector<PluginMenuEntry>& entries, int id)
    {
        for (const auto& e : entries)
        {
            if (e.kind == PluginMenuEntry::Kind::item && e.id == id)
                return &e;
            if (const auto* inner = findId (e.children, id))
                return inner;
        }
        return nullptr;
    }

    struct PanelRig
    {
        PanelRig()
        {
            editor.setSize (1400, 850);
            auto& takes = editor.getVoiceTakes();
            takes.setDelayedCallsForTest ([this] (int ms, std::function<void()> call) {
                delays.push_back (ms);
                pending.push_back (std::move (call));
            });
            takes.setUiMidiForTest ([this] (const juce::MidiMessage& m) { midi.push_back (m); });
            editor.getVoiceSettings().show();
        }
        VoiceSettingsComponent& panel() { return *editor.getVoiceSettings().getPanel(); }
        VoiceEngine& engine() { return processor.getVoiceEngine(); }
        const RollToast& toast() { return editor.getPianoRoll().getStatusToast(); }
        // Runs the delayed calls made so far (not those they make).
        void runDelayed()
        {
            auto calls = std::move (pending);
            pending.clear();
            for (auto& c : calls)
                c();
        }

        QuillotoneAudioProcessor processor;
        QuillotoneAudioProcessorEditor editor{processor};
        std::vector<int> delays;
        std::vector<std::function<void()>> pending;
        std::vector<juce::MidiMessage> midi;
    };

    std::shared_ptr<std::vector<PitchTracker::Frame>> framesOf (const std::vector<float>& pitches, float clarity = 0.9f)
    {
        auto frames = std::make_shared<std::vector<PitchTracker::Frame>>();
        for (float p : pitches)
        {
            PitchTracker::Frame f;
            f.midiNote = p;
            f.confidence = clarity;
            frames->push_back (f);
        }
        return frames;
    }
} // namespace

TEST (VoiceRoutePage, RowsAddRemoveLearnAndTheirMenus)
{
    PanelRig rig;
    auto& takes = rig.editor.getVoiceTakes();
    takes.setRouteLayout ({0, 4, 5, 6, 7}, takes.getRouteSpacingMs());
    rig.editor.getVoiceSettings().rebuildPanel();
    auto& panel = rig.panel();
    ASSERT_EQ (panel.routeRows.size(), 5u);
    for (int r : {0, 4, 5, 6, 7})
        panel.setRouteEnabled (r, true);

    // Only the noise row offers the noise reading; the channel choice is gone for pressure and CC74.
    for (size_t i = 0; i < panel.routeRows.size(); ++i)
        EXPECT_EQ (find (panel.routeRowMenu ((int)i), "Noise reading") != nullptr, panel.routeRows[i].route == 4) << i;
    EXPECT_EQ (rig.engine().loudTarget.load(), -1);
    EXPECT_EQ (find (panel.routeRowMenu (0), "CC channel (this route)"), nullptr) << "the loud row sends pressure";
    EXPECT_NE (find (panel.routeRowMenu (1), "CC channel (this route)"), nullptr);

    // Learn twice on one row starts, then stops sweeping.
    EXPECT_EQ (find (panel.routeRowMenu (2), "MIDI Learn - sweep this CC")->id, voiceroutemenu::learn);
    panel.onRouteRowMenuResult (2, voiceroutemenu::learn);
    EXPECT_EQ (panel.getLearnRoute(), 5);
    EXPECT_EQ (panel.getSelectedRoute(), 5);
    EXPECT_NE (find (panel.routeRowMenu (2), "Stop sweeping (MIDI Learn)"), nullptr);
    EXPECT_EQ (panel.routeRows[2].menu->getButtonText(), "LEARN");
    panel.onRouteRowMenuResult (2, voiceroutemenu::learn);
    EXPECT_EQ (panel.getLearnRoute(), -1);

    // Flip, print detail (saved with the sketch's route texts), channel, note end and noise reading.
    panel.onRouteRowMenuResult (1, voiceroutemenu::flip);
    EXPECT_TRUE (rig.engine().routeInvert[4].load());
    EXPECT_TRUE (findId (panel.routeRowMenu (1), voiceroutemenu::flip)->ticked);
    panel.onRouteRowMenuResult (1, voiceroutemenu::detailBase + 2);
    EXPECT_EQ (takes.getRouteSpacingMs()[4], 15);
    EXPECT_EQ (juce::StringArray::fromTokens (rig.processor.getVoiceRoutes().getSpacing(), ",", "")[4].trim(), "15");
    EXPECT_TRUE (findId (panel.routeRowMenu (1), voiceroutemenu::detailBase + 2)->ticked);
    panel.onRouteRowMenuResult (1, voiceroutemenu::channelBase + 1);
    EXPECT_EQ (rig.engine().routeCcScope[4].load(), 2);
    panel.onRouteRowMenuResult (1, voiceroutemenu::noteEndBase + 4);
    EXPECT_EQ (rig.engine().routeReleaseMs[4].load(), 1000);
    panel.onRouteRowMenuResult (1, voiceroutemenu::noiseBase + 1);
    EXPECT_EQ (rig.engine().noiseMode.load(), 1);
    panel.onRouteRowMenuResult (1, 0);
    EXPECT_EQ (rig.engine().noiseMode.load(), 1) << "0 changes nothing";

    // The destination combo: ten choices, its tooltip, the chosen one's controller.
    ASSERT_EQ (panel.routeRows[3].target->getNumItems(), 10);
    EXPECT_EQ (panel.routeRows[3].target->getTooltip(),
               "Where this route's value goes - mix and match freely (noise to Slide, mouth to Pressure, anything).");
    panel.routeRows[3].target->setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (rig.engine().routeStore.routes[6].target.load(), 10);
    panel.routeRows[3].target->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.engine().routeStore.routes[6].target.load(), -1);

    // Removing row 2 of 5 keeps the other four in order and switches the route off.
    panel.onRouteRowMenuResult (1, voiceroutemenu::removeRoute);
    ASSERT_EQ (panel.routeRows.size(), 4u);
    std::vector<int> rows;
    for (const auto& r : panel.routeRows)
        rows.push_back (r.route);
    EXPECT_EQ (rows, (std::vector<int>{0, 5, 6, 7}));
    EXPECT_EQ (takes.getRouteSlots(), rows);
    EXPECT_FALSE (rig.engine().routeSettings (4).on);
    EXPECT_EQ (panel.getHeight(), VoiceSettingsComponent::panelHeight + 4 * VoiceSettingsComponent::routeRowHeight);

    // Adding: the menu offers the routes not shown; a route joins at the end, enabled and selected,
    // and with eleven rows a twelfth is ignored.
    EXPECT_EQ (findId (panel.addRouteMenu(), 1), nullptr) << "LOUD is shown already";
    ASSERT_NE (findId (panel.addRouteMenu(), 5), nullptr);
    panel.onAddRouteResult (5);
    EXPECT_EQ (takes.getRouteSlots().back(), 4);
    EXPECT_TRUE (rig.engine().routeSettings (4).on);
    EXPECT_EQ (panel.getSelectedRoute(), 4);
    for (int r = 1; r <= 11; ++r)
        panel.onAddRouteResult (r);
    EXPECT_EQ (takes.getRouteSlots().size(), 11u);
    EXPECT_EQ (panel.routeRows.size(), 11u);

    // Guard learn: measuring on, the result cleared, the toast.
    ASSERT_EQ (panel.guardLearnMenu().size(), 1u);
    EXPECT_EQ (panel.guardLearnMenu()[0].text, "Set from your two fastest hits...");
    panel.onGuardLearnResult (0);
    EXPECT_EQ (rig.engine().guardMeasuring.load(), 0);
    panel.onGuardLearnResult (1);
    EXPECT_FLOAT_EQ (rig.engine().guardResult.load(), -1.0f);
    EXPECT_EQ (rig.engine().guardMeasuring.load(), 1);
    EXPECT_EQ (rig.toast().title, "GUARD: play it");
    EXPECT_EQ (rig.toast().subtitle, "Hit this pad TWICE, as fast as you would ever play.");

    // The record set's menu: its Notes switch off raises the mirror flag; the monitor set gates the engine.
    ASSERT_TRUE (takes.options.printLiveOn);
    panel.onOutputMenuResult (false, 1);
    EXPECT_FALSE (takes.options.printLiveOn);
    EXPECT_TRUE (takes.recordMirror);
    EXPECT_FALSE (panel.printLive.getToggleState());
    panel.onOutputMenuResult (true, 2);
    EXPECT_FALSE (takes.options.monExpr);
    EXPECT_TRUE (rig.engine().routesMuted.load());
    const auto menu = voiceroutemenu::buildOutputMenu (true, false, true);
    ASSERT_EQ (menu.size(), 3u);
    EXPECT_EQ (menu[1].text, "Expression");
    EXPECT_FALSE (menu[1].ticked);
}

TEST (VoiceRoutePage, RangeFromTheFileAndItsRetries)
{
    PanelRig rig;
    auto& panel = rig.panel();
    auto& engine = rig.engine();

    // 100 confident pitches between 48 and 72 (with unconfident and out-of-range ones beside them).
    std::vector<float> pitches;
    for (int i = 0; i < 100; ++i)
        pitches.push_back (48.0f + 24.0f * (float)((i * 37) % 100) / 99.0f);
    auto frames = framesOf (pitches);
    for (float stray : {20.0f, 24.0f, 108.0f, 115.0f})
        frames->push_back (framesOf ({stray})->front());
    frames->push_back (framesOf ({30.0f}, 0.6f)->front());
    auto sorted = pitches;
    std::sort (sorted.begin(), sorted.end());
    panel.onFileFramesForRange (frames, 0);
    EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), sorted[4] - 3.0f);
    EXPECT_FLOAT_EQ (engine.rangeHighNote.load(), sorted[96] + 3.0f);
    EXPECT_FLOAT_EQ (rig.editor.getVoiceTakes().getProfiles().getCurrent().pitchLoNote, sorted[4] - 3.0f);
    EXPECT_EQ (rig.toast().title, "Range set from file");
    EXPECT_EQ (rig.toast().subtitle, voiceRangeNoteName (sorted[4] - 3.0f) + " to " + voiceRangeNoteName (sorted[96] + 3.0f)
                                         + ", with margin. The RANGE knobs on TUNE adjust it.");
    EXPECT_EQ (voiceRangeNoteName (57.0f), "A4");
    EXPECT_EQ (voiceRangeNoteName (60.9f), "C5");

    // 29 confident pitches change nothing (nor do 40 unconfident ones); 30 are enough.
    engine.rangeLowNote.store (40.0f);
    panel.onFileFramesForRange (framesOf (std::vector<float> (29, 60.0f)), 0);
    panel.onFileFramesForRange (framesOf (std::vector<float> (40, 60.0f), 0.6f), 0);
    EXPECT_FALSE (voiceRangeFromPitches ({}).has_value());
    EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), 40.0f);
    panel.onFileFramesForRange (framesOf (std::vector<float> (30, 60.0f)), 0);
    EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), 57.0f);
    EXPECT_FLOAT_EQ (engine.rangeHighNote.load(), 63.0f);
    EXPECT_TRUE (rig.pending.empty()) << "frames that arrived are not asked again";

    // Frames not ready: asked again 900 ms later, at most eight times. Nothing is loaded, so each
    // request comes back empty through the background analysis.
    panel.onFileFramesForRange (nullptr, 0);
    auto& recorder = rig.processor.getInputRecorder();
    int asked = 0;
    while (!rig.pending.empty())
    {
        ASSERT_LE (++asked, 20);
        rig.runDelayed();
        // The request's answer is posted before the worker lets go of its busy flag.
        ASSERT_TRUE (testenv::waitFor ([&] { return !recorder.isImportBusy(); }));
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }
    EXPECT_EQ (asked, 8);
    EXPECT_EQ (rig.delays, std::vector<int> (8, 900));
}

TEST (VoiceRoutePage, LatencyBeepEndsWithItsNoteOff)
{
    PanelRig rig;
    rig.editor.getVoiceTakes().playLatencyBeep();
    ASSERT_EQ (rig.midi.size(), 1u);
    EXPECT_TRUE (rig.midi[0].isNoteOn());
    EXPECT_EQ (rig.midi[0].getChannel(), 16);
    EXPECT_EQ (rig.midi[0].getNoteNumber(), 81);
    EXPECT_EQ (rig.midi[0].getVelocity(), 127);
    ASSERT_EQ (rig.delays, std::vector<int> {220});
    rig.runDelayed();
    ASSERT_EQ (rig.midi.size(), 2u);
    const auto* bytes = rig.midi[1].getRawData();
    ASSERT_EQ (rig.midi[1].getRawDataSize(), 3);
    EXPECT_EQ (bytes[0], 0x8F);
    EXPECT_EQ (bytes[1], 0x51);
    EXPECT_EQ (bytes[2], 0x00);
    EXPECT_EQ (rig.midi[1].getTimeStamp(), 0.0);
}

TEST (VoiceRoutePage, CalibrationSaveNamesAndFailures)
{
    PanelRig rig;
    auto& panel = rig.panel();
    const auto docs = AppSettings::getDocumentsFolder();
    const auto profiles = getVoiceProfilesFolder (docs);
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    profiles.getChildFile ("Take 2 warm.xml").replaceWithText ("<VoiceProfile/>");

    panel.getGuidedSetup().onCalibrationFileChosen (desktop.getChildFile ("Take #2, warm.qvc"));
    EXPECT_TRUE (profiles.getChildFile ("Take 2 warm.qvc").existsAsFile());
    EXPECT_FALSE (profiles.getChildFile ("Take 2 warm.xml").existsAsFile()) << "the stale profile is gone";
    EXPECT_FALSE (desktop.getChildFile ("Take #2, warm.qvc").existsAsFile());
    EXPECT_FALSE (desktop.getChildFile ("Take 2 warm.qvc").existsAsFile());
    EXPECT_EQ (rig.toast().title, "Profile saved");
    EXPECT_EQ (rig.toast().subtitle, "Take #2, warm");
    EXPECT_EQ (panel.profileList.getText(), "Take 2 warm") << "the list was refreshed";

    // A profiles folder that cannot hold files (a plain file in its place) gives the failure toast.
    ASSERT_TRUE (profiles.deleteRecursively());
    ASSERT_TRUE (profiles.replaceWithText ("in the way"));
    panel.getGuidedSetup().onCalibrationFileChosen (desktop.getChildFile ("Alto.qvc"));
    EXPECT_EQ (rig.toast().title, "Could not save profile");
    EXPECT_EQ (rig.toast().subtitle, profiles.getChildFile ("Alto.qvc").getFullPathName());
    ASSERT_TRUE (profiles.deleteFile());

    // A voice preset gets its extension; one that cannot be written says so.
    auto& takes = rig.editor.getVoiceTakes();
    const auto presets = juce::File (juce::String (testenv::makeTempSubfolder ("presets").string()));
    EXPECT_TRUE (takes.saveVoicePreset (presets.getChildFile ("Mine")));
    EXPECT_TRUE (presets.getChildFile ("Mine.qvp").existsAsFile());
    EXPECT_EQ (rig.toast().title, "Preset saved: Mine");
    ASSERT_TRUE (presets.getChildFile ("blocked").replaceWithText ("a file"));
    EXPECT_FALSE (takes.saveVoicePreset (presets.getChildFile ("blocked").getChildFile ("Mine.qvp")));
    EXPECT_EQ (rig.toast().title, "Could not save preset");
    EXPECT_EQ (rig.toast().subtitle, presets.getChildFile ("blocked").getChildFile ("Mine.qvp").getFullPathName());
}

// A load completion that arrives after the panel has closed does nothing.
TEST (VoiceRoutePage, AFileLoadAnsweredAfterThePanelClosedDoesNothing)
{
    PanelRig rig;
    const auto wav = juce::File (juce::String (testenv::makeTempSubfolder ("voice-file").string())).getChildFile ("hum.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w (format.createWriterFor (wav.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        juce::AudioBuffer<float> b (1, 44100);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, 0.3f * std::sin (0.0628f * (float)i));
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    rig.panel().loadVoiceFile (wav);
    rig.editor.getVoiceSettings().closeWindow();
    auto& recorder = rig.processor.getInputRecorder();
    ASSERT_TRUE (testenv::waitFor ([&] {
        testenv::runPostedCalls (1);
        return !recorder.isImportBusy();
    }));
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_NE (rig.toast().title, "Loaded: hum.wav");
    EXPECT_FALSE (recorder.fileInputOn.load());

    // With the panel open the same load lands: the toast, the file input, and a range request.
    rig.editor.getVoiceSettings().show();
    rig.panel().loadVoiceFile (wav);
    ASSERT_TRUE (testenv::waitFor ([&] {
        testenv::runPostedCalls (1);
        return rig.toast().title == "Loaded: hum.wav";
    }));
    EXPECT_EQ (rig.toast().subtitle, "Play + PRINT, or arm record to place sections at the playhead.");
    EXPECT_TRUE (recorder.fileInputOn.load());
    EXPECT_EQ (recorder.filePath, wav.getFullPathName());

    rig.panel().onVoiceFileLoaded (wav.getSiblingFile ("bad.wav"), false, "Unreadable audio file");
    EXPECT_EQ (rig.toast().title, "Could not load bad.wav");
    EXPECT_EQ (rig.toast().subtitle, "Unreadable audio file");
    ASSERT_TRUE (testenv::waitFor ([&] {
        testenv::runPostedCalls (1);
        return !recorder.isImportBusy();
    }));
}

// The editor in a window of its own: a click on the voice strip's settings button opens the voice
// settings window; a sung file chosen there sets the singer's range (its toast painted in the
// roll), and a calibration saved under a typed name keeps that range.
TEST (VoiceRoutePage, RealWindowRangeFromAFileKeptByTheSavedCalibration)
{
    edtest::EditorRig rig;
    rig.processor.prepareToPlay (44100.0, 512); // the recorder analyses at the audio rate
    auto& editor = rig.e();
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    editor.showVoiceStrip (true);
    auto& settingsButton = editor.getVoiceStrip().getSettingsButton();
    ASSERT_TRUE (testenv::waitFor ([&] { return settingsButton.isShowing(); }));

    // A synthesized click: press and release over the button.
    const auto centre = settingsButton.getLocalBounds().getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (source, centre, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &settingsButton, &settingsButton, now, centre, now, 1, false);
    const juce::MouseEvent release (source, centre, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                    &settingsButton, &settingsButton, now, centre, now, 1, false);
    auto& button = static_cast<juce::Component&> (settingsButton);
    button.mouseDown (press);
    button.mouseUp (release);
    auto& dialog = editor.getVoiceSettings();
    ASSERT_TRUE (testenv::waitFor ([&] { return dialog.isOpen() && dialog.getWindow()->isShowing(); }));
    auto* panel = dialog.getPanel();
    ASSERT_NE (panel, nullptr);

    // A sung line from 50 to 66 (two seconds of each of five notes), as the file dialog's answer.
    std::vector<synth::Tone> tones;
    for (int i = 0; i < 5; ++i)
    {
        synth::Tone t;
        t.midi = 50.0 + 4.0 * i;
        t.onset = 2.0 * i;
        t.duration = 1.9;
        t.amplitude = 0.4;
        t.harmonics = {0.5, 0.25};
        tones.push_back (t);
    }
    constexpr double rate = 44100.0;
    const auto samples = synth::render (tones, 10.0, rate);
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("voice-range-window").string()));
    const auto wav = folder.getChildFile ("sung line.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w (format.createWriterFor (wav.createOutputStream().release(), rate, 1, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        juce::AudioBuffer<float> b (1, (int)samples.size());
        b.copyFrom (0, 0, samples.data(), (int)samples.size());
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    panel->loadVoiceFile (wav);

    // The toast, as the roll paints it: light text inside its box.
    auto& roll = editor.getPianoRoll();
    int lightPixels = 0;
    juce::Image shot;
    ASSERT_TRUE (testenv::waitFor ([&] {
        if (roll.getStatusToast().title != "Range set from file")
            return false;
        shot = roll.createComponentSnapshot (roll.getLocalBounds(), true, 1.0f);
        const auto box = quillotone::toastpaint::layoutFor (roll.getStatusToast(), (float)roll.getWidth(), (float)roll.getHeight(), 1.0f)
                             .title.toNearestInt();
        lightPixels = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                lightPixels += shot.getPixelAt (x, y).getBrightness() > 0.8f;
        return lightPixels > 50;
    })) << roll.getStatusToast().title << " " << lightPixels;
    {
        juce::FileOutputStream out (folder.getChildFile ("range-toast.png"));
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    auto& engine = rig.processor.getVoiceEngine();
    const float low = engine.rangeLowNote.load(), high = engine.rangeHighNote.load();
    EXPECT_NEAR (low, 47.0f, 0.6f) << "the lowest sung note less the margin";
    EXPECT_NEAR (high, 69.0f, 0.6f);
    EXPECT_EQ (roll.getStatusToast().subtitle, voiceRangeNoteName (low) + " to " + voiceRangeNoteName (high)
                                                   + ", with margin. The RANGE knobs on TUNE adjust it.");

    // The save dialog's answer with a typed name: the profile in the test HOME holds the range.
    panel->getGuidedSetup().onCalibrationFileChosen (folder.getChildFile ("Line range.qvc"));
    const auto saved = getVoiceProfilesFolder (AppSettings::getDocumentsFolder()).getChildFile ("Line range.qvc");
    ASSERT_TRUE (saved.existsAsFile());
    const auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_FLOAT_EQ ((float)xml->getDoubleAttribute ("pitchLoNote"), low);
    EXPECT_FLOAT_EQ ((float)xml->getDoubleAttribute ("pitchHiNote"), high);
    EXPECT_EQ (roll.getStatusToast().title, "Profile saved");
    dialog.closeWindow();
    ASSERT_TRUE (testenv::waitFor ([&] { return !rig.processor.getInputRecorder().isImportBusy(); }));
}
