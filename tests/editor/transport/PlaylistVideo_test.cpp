// The playlist strip and the reference video window as the editor drives them: where the shown
// pattern is heard in the arrangement, playlist playback entered by the playlist's cursor and left
// by moving the roll's marker, the label of where the video's beat comes from, and the video
// window's import, forget, follow and seek rules on a real editor.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "editor/transport/EditorTransport.h"
#include "model/NoteSequence.h"
#include "model/Patterns.h"
#include "playlist/PlaylistView.h"
#include "playlist/VideoWindow.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"

#include "support/TestEnvironment.h"

#include "model/ProgramVersion.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    // Pattern 1 (4 beats) in a clip at 8 of 8 beats (two repeats), offset 1; pattern 2 nowhere;
    // pattern 3 in a muted clip at 0.
    void arrange (PatternBank& bank)
    {
        bank.resetToDefault (4.0);
        bank.addPatternWithId (2, "Two", 4.0);
        bank.addPatternWithId (3, "Three", 4.0);
        auto& track = bank.tracks().empty() ? *bank.addTrackWithId (1, "Lead") : bank.tracks().front();
        track.clips.clear();
        auto& a = bank.addClip (track, 10, 1);
        a.startBeat = 8.0;
        a.lengthBeats = 8.0;
        a.patternOffsetBeats = 1.0;
        a.loopCount = 0;
        auto& m = bank.addClip (track, 11, 3);
        m.startBeat = 0.0;
        m.lengthBeats = 4.0;
        m.muted = true;
    }
} // namespace

TEST (PlaylistBeat, WhereTheShownPatternIsHeard)
{
    PatternBank bank;
    arrange (bank);
    if (auto* p = findPatternById (bank.patterns(), 1))
        p->lengthBeats = 4.0;
    struct Case
    {
        int pattern;
        double timeline;
        std::optional<double> expected;
        const char* what;
    };
    const Case cases[] = {
        {1, 7.99, std::nullopt, "before its clip"},
        {1, 8.0, 1.0, "the clip's start is the offset"},
        {1, 10.5, 3.5, "inside the first window"},
        {1, 11.0, 1.0, "the second window (period 4 - 1) starts again at the offset"},
        {1, 16.0, std::nullopt, "the clip's end"},
        {2, 9.0, std::nullopt, "a pattern no clip uses is silent"},
        {3, 1.0, std::nullopt, "a muted clip is silent"},
        {99, 9.0, std::nullopt, "an unknown pattern"},
    };
    for (const auto& c : cases)
    {
        const auto got = playlistBeatOfPattern (bank, c.pattern, c.timeline);
        ASSERT_EQ (got.has_value(), c.expected.has_value()) << c.what;
        if (got)
        {
            EXPECT_NEAR (*got, *c.expected, 1e-9) << c.what;
        }
    }
    EXPECT_DOUBLE_EQ (firstClipOffsetOfPattern (bank, 1), 7.0);
    EXPECT_DOUBLE_EQ (firstClipOffsetOfPattern (bank, 2), 0.0);
}

TEST (PlaylistView, DrawsTheBanksClipsAgainAfterItsEntriesAreCleared)
{
    PatternBank bank;
    arrange (bank);
    PlaylistView view;
    view.setBounds (0, 0, 800, 100);
    view.setPatternBank (&bank);
    EXPECT_EQ (view.getEntries().size(), 2u);
    bank.addClip (bank.tracks().front(), 12, 2).startBeat = 20.0;
    EXPECT_EQ (view.getEntries().size(), 2u) << "the drawn list stays until it is cleared";
    view.clearEntries();
    EXPECT_EQ (view.getEntries().size(), 3u);

    // A click on a clip opens its pattern where its first clip puts beat 0; elsewhere the cursor moves.
    int opened = -1;
    double offset = -1.0, cursor = -1.0;
    view.openPatternAt = [&] (int id, double o) { opened = id, offset = o; };
    view.cursorMoved = [&] (double b) { cursor = b; };
    const int y = view.getRowArea (0).getCentreY();
    auto click = [&] (double beat)
    {
        const juce::Point<float> p (view.beatToX (beat), (float) y);
        const auto now = juce::Time::getCurrentTime();
        view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          &view, &view, now, p, now, 1, false));
    };
    click (9.0);
    EXPECT_EQ (opened, 1);
    EXPECT_DOUBLE_EQ (offset, 7.0);
    click (30.0);
    EXPECT_NEAR (cursor, 30.0, 0.2);

    juce::Image image (juce::Image::ARGB, 800, 100, true);
    view.setPlayheadBeat (12.0);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    const int x = (int) view.beatToX (12.0);
    EXPECT_EQ (image.getPixelAt (x, 90).getARGB(), juce::Colour (PianoColors::playhead()).getARGB()) << "the playhead line";
    image.convertedToFormat (juce::Image::RGB);
    const auto file = juce::File (juce::String (testenv::makeTempSubfolder ("playlist-view").string())).getChildFile ("strip.png");
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

//==================================================================================================
namespace
{
    // A window that keeps what the editor hands it; loading is the real check of the file.
    struct SpyWindow : VideoWindow
    {
        using VideoWindow::VideoWindow;
        int syncs = 0, pauses = 0;
        void syncToBeat (double beat, bool playing) override
        {
            ++syncs;
            VideoWindow::syncToBeat (beat, playing);
        }
        void pauseSync() override
        {
            ++pauses;
            VideoWindow::pauseSync();
        }
    };

    struct EditorVideoTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        juce::File folder { juce::String (testenv::makeTempSubfolder ("video").string()) };
        juce::File nextChoice;
        juce::StringArray toasts;

        void SetUp() override
        {
            windowing.standalone = true;
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->makeVideoWindow = [] (VideoWindow::Options o, VideoWindow::Record r)
            { return std::make_unique<SpyWindow> (std::move (o), std::move (r)); };
            editor->chooseVideoFile = [this] (std::function<void (const juce::File&)> done) { done (nextChoice); };
        }
        void TearDown() override { editor = nullptr; }

        // A file that opens as an MP4 container (its first box is "ftyp").
        juce::File movie (const char* name)
        {
            const auto f = folder.getChildFile (name);
            const char head[] = { 0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0 };
            f.replaceWithData (head, sizeof (head));
            return f;
        }
        void import (const juce::File& f)
        {
            nextChoice = f;
            editor->showVideoWindow (true);
        }
        SpyWindow& window() { return *dynamic_cast<SpyWindow*> (editor->getVideoWindow()); }
    };
} // namespace

TEST_F (EditorVideoTest, TheSameFileKeepsItsMarkersAnotherClearsThemAndBothResetTheAlignment)
{
    const auto a = movie ("a.mp4"), b = movie ("b.mov");
    import (a);
    ASSERT_NE (editor->getVideoWindow(), nullptr);
    auto& s = processor.getSketchSettings();
    EXPECT_EQ (s.videoPath, a.getFullPathName()) << "the window's change is written back";
    const auto align = [&]
    {
        window().record.anchorBeat = 4.0;
        window().record.frameRate = 25.0;
        window().record.anchorSeconds = 1.5;
        window().record.timeOffset = 0.25;
        window().record.markers = { { 1.0, "Hit" } };
    };
    const auto expectNoAnchor = [&] (const char* when)
    {
        EXPECT_DOUBLE_EQ (window().record.anchorBeat, 0.0) << when;
        EXPECT_DOUBLE_EQ (window().record.frameRate, 0.0) << when;
        EXPECT_DOUBLE_EQ (window().record.anchorSeconds, 0.0) << when;
        EXPECT_DOUBLE_EQ (window().record.timeOffset, 0.25) << when << ": the offset stays";
    };
    align();
    import (a);
    expectNoAnchor ("the same file");
    ASSERT_EQ (window().record.markers.size(), 1u) << "the same video keeps its markers";
    // The same path in other letter case is the same video.
    align();
    import (folder.getChildFile ("A.MP4"));
    EXPECT_EQ (window().record.markers.size(), 1u);
    align();
    import (b);
    expectNoAnchor ("another file");
    EXPECT_TRUE (window().record.markers.empty()) << "another video starts without markers";
    EXPECT_EQ (s.videoPath, b.getFullPathName());
}

namespace
{
    // One output device of a made-up type, open from the start.
    struct FakeDevice : juce::AudioIODevice
    {
        FakeDevice() : juce::AudioIODevice ("Fake Out", "Fake Type") {}
        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
        int getDefaultBufferSize() override { return 256; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { opened = true; return {}; }
        void close() override { opened = false; }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return false; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 256; }
        double getCurrentSampleRate() override { return 44100.0; }
        int getCurrentBitDepth() override { return 24; }
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return 0; }
        int getOutputLatencyInSamples() override { return 77; }
        int getInputLatencyInSamples() override { return 0; }
        bool opened = false;
    };
    struct FakeType : juce::AudioIODeviceType
    {
        FakeType() : juce::AudioIODeviceType ("Fake Type") {}
        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool input) const override { return input ? juce::StringArray() : juce::StringArray ("Fake Out"); }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool input) const override { return d != nullptr && !input ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override { return true; }
        juce::AudioIODevice* createDevice (const juce::String& out, const juce::String&) override
        {
            return out == "Fake Out" ? new FakeDevice() : nullptr;
        }
    };
    juce::AudioDeviceManager* fakeManager = nullptr;
} // namespace

TEST_F (EditorVideoTest, TheEnvironmentGivesFiveLinesWithTheStandalonesDevice)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<FakeType>());
    manager.setCurrentAudioDeviceType ("Fake Type", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Fake Out";
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    fakeManager = &manager;
    QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup ([] { return fakeManager; });

    const auto lines = editor->videoEnvironmentLines();
    ASSERT_EQ (lines.size(), 5) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("app Quillotone " + juce::String (quillotone::programVersion) + " | exe ")) << lines[0];
    EXPECT_TRUE (lines[0].contains (" | os " + juce::SystemStats::getOperatingSystemName())) << lines[0];
    EXPECT_TRUE (lines[1].endsWith (" | host Standalone")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("processor sample_rate ")) << lines[2];
    EXPECT_TRUE (lines[2].endsWith (" (processing latency only)")) << lines[2];
    EXPECT_EQ (lines[3], "audio_device Fake Type / Fake Out | rate 44100.0 | buffer 256 | output_latency_samples 77 | input_latency_samples 0");
    EXPECT_TRUE (lines[4].startsWith ("primary_display scale ")) << lines[4];
    EXPECT_TRUE (lines[4].contains (" logical | refresh unknown | ui_scale ")) << lines[4];

    // In a plug-in the host owns the device.
    windowing.standalone = false;
    const auto plugin = editor->videoEnvironmentLines();
    ASSERT_EQ (plugin.size(), 5);
    EXPECT_EQ (plugin[3], "audio_device unknown (plugin: the host owns the device and its output latency)");
    QuillotoneAudioProcessor::setStandaloneDeviceManagerLookup (nullptr);
    fakeManager = nullptr;
}

TEST_F (EditorVideoTest, AFileThePlayerCannotOpenSaysSoAndLeavesTheWindowEmpty)
{
    const auto text = folder.getChildFile ("notes.mp4");
    text.replaceWithText ("not a video at all");
    for (const auto& f : { text, folder.getChildFile ("missing.mp4") })
    {
        juce::String error;
        VideoWindow w ({}, {});
        EXPECT_FALSE (w.loadVideo (error, f)) << f.getFileName();
        EXPECT_TRUE (error.isNotEmpty());
        EXPECT_FALSE (w.hasVideo());
    }
    import (text);
    ASSERT_NE (editor->getVideoWindow(), nullptr) << "the window stays open";
    EXPECT_FALSE (window().hasVideo());
    EXPECT_EQ (processor.getSketchSettings().videoPath, "") << "nothing was opened";
}

TEST_F (EditorVideoTest, ForgetKeepsOffsetAndMarkersAndASketchWithoutVideoClosesTheWindow)
{
    import (movie ("a.mp4"));
    window().record.timeOffset = 2.25;
    window().record.anchorBeat = 3.0;
    window().record.markers = { { 1.0, "Hit" }, { 4.5, "Drop" } };
    window().options.stateChanged();
    editor->closeVideoWindow (true);
    EXPECT_EQ (editor->getVideoWindow(), nullptr);
    const auto r = editor->getSketchVideoRecord();
    EXPECT_TRUE (r.path.isEmpty());
    EXPECT_DOUBLE_EQ (r.anchorBeat, 0.0);
    EXPECT_DOUBLE_EQ (r.timeOffset, 2.25);
    ASSERT_EQ (r.markers.size(), 2u);
    EXPECT_EQ (r.markers[1].second, "Drop");

    // A loaded sketch that has no video closes an open window; one with a video is followed.
    import (movie ("b.mp4"));
    QuillotoneAudioProcessor other;
    juce::MemoryBlock state;
    other.getStateInformation (state);
    ASSERT_TRUE (processor.loadSketchState (state.getData(), (int) state.getSize()));
    editor->getTransport().tick();
    EXPECT_EQ (editor->getVideoWindow(), nullptr);
}

TEST_F (EditorVideoTest, ASeekWhilePlayingLeavesTheMarkerAndTheSourceLabelFollowsTheTransport)
{
    import (movie ("a.mp4"));
    auto& roll = editor->getPianoRoll();
    roll.getState().playMarkerBeat = 2.0;
    window().options.seek (6.0);
    EXPECT_DOUBLE_EQ (roll.getState().playMarkerBeat, 6.0) << "a resting transport follows the video";

    auto& transport = editor->getTransport();
    transport.isPlugin = false; // as in the standalone program
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "") << "the standalone program shows no label outside playlist mode";
    EXPECT_DOUBLE_EQ (window().getShownBeat(), 6.0) << "stopped, the video shows the roll's marker";

    processor.setInternalPosition (6.0);
    processor.startInternalTransport();
    window().options.seek (1.0);
    EXPECT_DOUBLE_EQ (roll.getState().playMarkerBeat, 6.0) << "playing, the seek leaves the marker";
    processor.stopInternalTransport();

    // Playlist mode: the shown pattern's beat, or silence while it is not heard.
    auto& bank = processor.getPatternBank();
    ASSERT_FALSE (bank.tracks().empty());
    auto& track = bank.tracks().front();
    track.clips.clear();
    const int shown = bank.patterns().front()->id;
    auto& clip = bank.addClip (track, 77, shown);
    clip.startBeat = 8.0;
    clip.lengthBeats = 4.0;
    transport.moveToPlaylistCursor (9.0);
    EXPECT_EQ (transport.getPlaylistMode(), 1);
    EXPECT_DOUBLE_EQ (roll.getState().playMarkerBeat, 9.0);
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "roll marker") << "stopped in playlist mode";
    processor.setInternalPosition (9.5);
    processor.startInternalTransport();
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "playlist");
    EXPECT_NEAR (transport.getPlaylistBeat(), 1.5, 0.05);
    EXPECT_EQ (window().sourceLabel, "playlist");
    const int pausesBefore = window().pauses;
    processor.setInternalPosition (2.0);
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "playlist (pattern silent)");
    EXPECT_EQ (window().pauses, pausesBefore + 1);
    EXPECT_FALSE (roll.getState().externalPlayheadActive) << "the roll hides its playhead while its pattern is silent";
    processor.stopInternalTransport();

    // Moving the roll's marker leaves playlist playback.
    roll.getState().playMarkerBeat = 3.0;
    transport.tick();
    EXPECT_EQ (transport.getPlaylistMode(), 0);
}

TEST_F (EditorVideoTest, InAPluginTheLabelWaitsForTheHostsCursorToMove)
{
    import (movie ("a.mp4"));
    auto& transport = editor->getTransport();
    transport.isPlugin = true;
    editor->getPianoRoll().getState().playbackStartBar = 2.0; // the host's beat 4 is the sketch's beat 0
    processor.setHostPositionForTests (12.0, true);
    transport.tick();
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "roll marker (DAW cursor idle)");
    processor.setHostPositionForTests (20.0, true);
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "DAW cursor");
    EXPECT_DOUBLE_EQ (window().getShownBeat(), 16.0) << "the cursor less the host's offset";
    window().options.seek (1.0);
    transport.tick();
    EXPECT_EQ (transport.getPlayheadSource(), "roll marker (DAW cursor idle)") << "a seek follows the marker again";
}

TEST (VideoPalette, SixteenColoursFromTheTheme)
{
    edtest::Scale100 scale;
    FakeWindowing windowing;
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const auto p = editor.makeVideoPalette();
    const auto& t = PianoColors::currentTheme();
    EXPECT_EQ (p.colours[0], t.background);
    EXPECT_EQ (p.colours[6], t.accent);
    EXPECT_EQ (p.colours[8], 0xFFF87171u);
    EXPECT_EQ (p.colours[15], t.playheadColor);
    EXPECT_EQ (p.colours[4], t.isLight() ? 0xFF111111u : 0xFFF1F5F9u);
}
