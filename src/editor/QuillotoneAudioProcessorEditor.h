#pragma once

#include "editor/AudioSettingsWindow.h"
#include "editor/HostedSynthStrip.h"
#include "editor/SketchFileActions.h"
#include "editor/SmartZOrderListener.h"
#include "editor/WindowKeyForwarder.h"
#include "editor/header/HeaderControls.h"
#include "editor/header/HeaderFit.h"
#include "editor/header/HeaderPanels.h"
#include "editor/header/MetronomeVolumePopup.h"
#include "editor/loop/FeedbackCheck.h"
#include "instrumentpanels/BuiltInPanels.h"
#include "instrumentpanels/BuiltInSynthShell.h"
#include "mixer/FxMixerPanel.h"
#include "playlist/PlaylistView.h"
#include "mixer/HostedPluginEditor.h"
#include "mixer/DetachedSynthWindow.h"
#include "mixer/SynthControlPanels.h"
#include "editor/panels/HostedSynthCheck.h"
#include "editor/panels/HostedSynthSetupCheck.h"
#include "editor/panels/AudioRenderJob.h"
#include "editor/panels/MpeCheckDialog.h"
#include "editor/panels/MpeCheckJob.h"
#include "editor/panels/MpeCheckMeasure.h"
#include "ui/DelayedCalls.h"
#include "editor/loop/FirstRunMidi.h"
#include "editor/loop/LoopState.h"
#include "editor/loop/ToastCard.h"
#include "ui/StyleLookAndFeels.h"
#include "ui/ViewSwitchTip.h"
#include "editor/transport/EditorTransport.h"
#include "ui/WindowTools.h"
#include "editor/voice/VoiceStrip.h"
#include "editor/voice/VoiceSettingsWindow.h"
#include "editor/voice/VoiceTakes.h"
#include "dialogs/ConfirmDialog.h"
#include "dialogs/HouseModal.h"
#include "dialogs/ModeOnboardingDialog.h"
#include "dialogs/RoutingDialog.h"
#include "dialogs/StretchTempoPanel.h"
#include "export/NoteFileActions.h"
#include "export/PluginOptionsMenu.h"
#include "model/CCAutomationLane.h"
#include "pianoroll/PianoRollEditor.h"
#include "playlist/VideoWindow.h"
#include "services/GamepadManager.h"
#include "services/UpdateBanner.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QuillotoneAudioProcessor;
namespace quillotone
{
class PerfTrace;
}

// The instrument's window: the header bar with its controls, the piano roll filling the rest, the
// status bar, and the 30 Hz loop. Construction (order of members and steps) is in this file's
// .cpp; layout in EditorLayout.cpp, painting in EditorPainting.cpp, sizing in EditorWindow.cpp.
class QuillotoneAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer, public EditorWindowHost
{
public:
    using WindowGrip = ::WindowGrip;
    using OutputModePill = ::OutputModePill;
    using PillCalloutHit = ::PillCalloutHit;
    using StatusBar = ::StatusBar;
    enum Tab
    {
        pianoRollTab = 0,
        synthViewTab = 1
    };

    explicit QuillotoneAudioProcessorEditor (QuillotoneAudioProcessor& processor);
    ~QuillotoneAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    // Keys the roll leaves: Space plays or stops from the roll's marker.
    bool keyPressed (const juce::KeyPress&) override;
    // A key the editor itself holds, given to the roll while the roll shows; false otherwise.
    bool passKeyToRoll (const juce::KeyPress&);
    // In the synth view with the roll's keyboard play on, key releases end the notes it plays.
    bool keyStateChanged (bool isKeyDown) override;
    // Keeps the window's own keys reaching the roll (WindowKeyForwarder) as the window changes.
    void parentHierarchyChanged() override;
    void setScaleFactor (float newScale) override;

    // Reads a sketch file into the processor; false when it is not a readable sketch. Quietly: no
    // message for a file that cannot be read (the caller reports, or nobody should).
    bool openSketchFile (const juce::File& file, bool quiet = false);

    SketchFileActions& getFileActions() noexcept { return *fileActions; }
    NoteFileActions& getNoteFileActions() noexcept { return *noteFileActions; }
    // "Export MPE File": the chooser, then the MPE sketch writer.
    void exportMpeFile();
    // The two-choice export prompt's answer: 1 exports an MPE file, 2 shows the roll with its Export
    // panel on the first page, anything else nothing. Safe to call once the editor is gone.
    static void handleExportPrompt (juce::Component::SafePointer<QuillotoneAudioProcessorEditor> editor, int result);
    PianoRollEditor& getPianoRoll() noexcept { return pianoRoll; }
    // The one tooltip window of the editor, drawn with the program's tip look.
    juce::TooltipWindow& getTooltipWindow() noexcept { return *tooltipWindow; }
    // Play, stop and record arming for the header's buttons and keys (EditorTransport.h).
    quillotone::EditorTransport& getTransport() noexcept { return *transport; }

    // The reference video window (VideoActions.cpp): import shows the chooser first; forget also
    // drops the sketch's video (its offset and markers stay); the sketch's record is followed after
    // a load and written back on every change the window reports.
    void showVideoWindow (bool import);
    void closeVideoWindow (bool forget);
    void syncVideoWindowFromSketch();
    VideoWindow::Record getSketchVideoRecord() const;
    VideoWindow::Palette makeVideoPalette() const;
    // The video window's report of where it runs: program, wrapper, processor, audio device and
    // primary display, one line each.
    juce::StringArray videoEnvironmentLines() const;
    VideoWindow* getVideoWindow() const noexcept { return videoWindow.get(); }

    // The two main views (panels/SynthView.cpp): the roll, or the synth view with the built-in
    // instruments' shell or the hosted plug-in's panel. The synth tab toggles them.
    void setActiveTab (int tab);
    void flushPendingRollToast();
    // Hides the shell for another view (a floating panel comes home first); the chosen page is
    // forgotten.
    void hideBuiltInShell();
    // The card's close button: as hideBuiltInShell, and the synth view shows the hosted panel.
    void closeBuiltInShell();
    // Switches the roll to a pattern of the sketch placed at the offset (panels/PatternInRoll.cpp);
    // an unknown id changes nothing.
    void showPatternInRoll (int patternId, double offsetBeats);
    // The card under the synth tab: placed, shown or hidden (never again once dismissed, never
    // over an open dialog).
    void updateViewSwitchTip();
    ViewSwitchTip& getViewSwitchTip() noexcept { return viewSwitchTip; }
    // Whether a dialog or panel over the editor is open (tips and hints wait for it).
    bool isAnyOverlayOpen() const;
    // The synth quick-start card opens once per process, across editors.
    static bool quickStartShownThisRun;

    // The children's requests (panels/PanelCallbacks.cpp).
    void installPanelCallbacks();
    // A mapped parameter as a CC lane of the sketch (controller -1000 - index), shown in the roll.
    void parameterToLane (int index, const juce::String& name);
    // The glow the mixer and side panel draw: -1 while off.
    float panelPulse() const;
    bool pulseOn = false;
    float pulsePhase = 0.0f;
    // What the roll's export panel edits, and the beats a render covers for a range mode (0 the
    // notes to whole bars, at least four bars; 1 the loop start to the playback end; 2 the selected
    // notes).
    struct ExportSettings
    {
        double sampleRate = 48000.0;
        int bitDepth = 24;
        bool compressed = false, secondFlag = false, effectsIncluded = true;
        int rangeMode = 1;
        double tailSeconds = 2.0;
        // The render for a scan: 0 the whole track, 1 the loop; replace the active layer instead of
        // adding one.
        int scanRange = 1;
        bool replaceActiveLayer = false;
    } exportSettings;
    std::pair<double, double> computeRenderRange (int mode);
    int effectiveRenderRangeMode() const;
    // "16 beats · 0:10 · ~2.7 MB": length, duration and estimated size of the render.
    juce::String exportSummary();
    // Renders the sketch with the instrument, or says that there is none to render with.
    void exportAudioFromRoll();
    // The render itself and whether one runs (empty: none can run); the information box is
    // `showInfoBox` below.
    std::function<void (int purpose)> startAudioExport;
    // The render itself when nothing else is put above (panels/AudioExport.cpp): the notes with a
    // private copy of the built-in synth, on the render job's thread; its end on the message thread.
    struct RenderOutcome
    {
        std::atomic<float> progress{0.0f};
        int midiEvents = 0, noteOns = 0;
        float peak = 0.0f;
        bool ok = false, cancelled = false;
        double totalSeconds = 0.0;
        juce::String description;
        // Why a render asked to be normalised kept its level (empty: it was normalised or not asked).
        juce::String normalizeFailure;
    };
    // Renders with a copy of the instrument in use (a hidden copy of the hosted synth, private
    // copies of the sampler, kit or SoundFont player, else the built-in synth) and, when the export
    // includes them, a copy of the FX chain. For a scan it renders a 32-bit WAV of the scan range
    // and ends in a scan layer; otherwise the "Audio rendered" frame shows.
    void startAudioExportRender (bool forScan);
    void finishAudioExport (const RenderOutcome& outcome, const juce::File& rendered);
    void finishScanRender (const RenderOutcome& outcome, const juce::File& rendered, double tempo, double startBeat,
                           const juce::String& label);
    // The Scan Audio entry and the render's frames (panels/ScanEntry.cpp). Each frame sits in its
    // own slot; closing takes it off the editor at once and deletes it by a posted call.
    void openScanEntry();
    void closeScanAudioModal();
    void closeAudioResultModal();
    void closeRenderProgressModal();
    // The progress frame's Cancel: the render stops at its next block (or before it starts).
    void cancelRender();
    HouseModal* getScanAudioModal() const noexcept { return scanAudioModal.get(); }
    HouseModal* getAudioResultModal() const noexcept { return audioResultModal.get(); }
    HouseModal* getRenderProgressModal() const noexcept { return renderProgressModal.get(); }
    // The scan render's choices in the export settings, kept for the next opening.
    int& scanRangeMode = exportSettings.scanRange;
    bool& scanReplaceLayer = exportSettings.replaceActiveLayer;
    // The detached window of the hosted synth's editor, when one is open, takes no input while a
    // render plays the plug-in.
    void setDetachedSynthWindowEnabled (bool enabled);
    // The roll's export card covers the roll: the plug-in's native editor is hidden while it is open,
    // however it opened or closed (the loop calls this every tick).
    void followExportModal();
    bool isExportModalCovering() const noexcept { return exportModalCovering; }
    bool renderCancelRequested = false;
    // Whether a render is being set up (its copies loading) or runs.
    bool isRenderBusy() const;
    // Makes the render's hidden copy of the hosted synth; empty: the host's format manager.
    std::function<void (const juce::PluginDescription&, double sampleRate,
                        std::function<void (std::unique_ptr<juce::AudioPluginInstance>, const juce::String& error)>)>
        makeRenderInstance;
    std::shared_ptr<RenderOutcome> lastRenderOutcome;
    juce::File lastRenderedFile;
    std::function<bool()> isAudioRenderRunning;
    // The offline render's thread, cancelled and joined when the editor closes.
    quillotone::AudioRenderJob& getRenderJob() noexcept { return *renderJob; }
    // The roll's requests (local play, files, previews, exports) answered by the editor.
    void installRollRequests();
    // The game controller's snapshots for the roll (standalone, "gamepadEnabled"); empty: dropped.
    std::function<void (const quillotone::GamepadState&, const quillotone::ButtonEdges&)> gamepadToRoll;
    bool gamepadStarted = false;

    // The synth controls and the detached instrument window (panels/SynthControls.cpp). The side
    // panel shows in the synth view while the strip names a synth; the strip's four controls live in
    // the side panel while it shows, else in the mixer.
    void updateAutomationSidePanel();
    void rehomeSynthControls();
    // Which header shows the hosted synth: the mapping strip in the synth view, the hosted synth
    // strip above the roll; layOut lays the editor out again after a change.
    void updateSynthHeader (bool layOut);
    int getSynthControlsHome() const noexcept { return synthControlsHome; }
    ParamMappingStrip& getParamStrip() noexcept { return paramStrip; }
    AutomationSidePanel& getSidePanel() noexcept { return sidePanel; }
    // The shell's current panel in a window of its own (1020 x 840, centred), and back into the
    // card.
    void detachSynthView();
    void closeSynthView();
    DetachedSynthWindow* getDetachedWindow() const noexcept { return detachedWindow.get(); }
    FloatContentHost* getDetachedContent() const noexcept { return detachedContent.get(); }
    // One of the four built-in instruments as the sound (page 0 synth, 1 sampler, 2 SoundFont,
    // 3 kit; any other page the synth); replaceHosted unloads the hosted plug-in first.
    void selectBuiltInInstrument (int page, bool replaceHosted);

    // The synth picker (panels/SynthPicker.cpp): items 50 "Quillotone Synth", 51 "Quillotone
    // Sampler", 52 "Quillotone SF Loader" (the active one checked), 1 "Browse for VST3...", the
    // detected synths (100 + their index), 3 the scan and, with a plug-in loaded, 2 "Unload: ".
    struct DetectedSynths
    {
        std::vector<std::pair<juce::String, juce::String>> entries; // (name, file path)
        bool deepScanDone = false;
    };
    // The scanner's list, read under its lock; empty: no synths detected.
    std::function<DetectedSynths()> detectedSynths;
    std::function<void()> startDeepScan;
    std::vector<PluginMenuEntry> buildSynthPickerMenu() const;
    void showSynthPicker();
    // With no scan results and no cached list, the hosted panel starts a quick scan.
    void ensureSynthList();
    void handleSynthPickerResult (int id);
    // The window sized to the hosted plug-in's editor (a dense display counts a large editor in
    // its logical pixels; nothing in full screen); without an embedded editor, 1400 x 850.
    void fitWindowToHostedPlugin();
    // The most notes of the sketch sounding at once, counted again when the notes change.
    int getMaxPolyphony();
    // The display's scale for the fit (empty: the display holding the editor's centre).
    std::function<double()> displayScaleForFit;
    // The size lock: answering true, a new interface scale leaves the editor's size (empty: unlocked).
    std::function<bool()> sizeLocked;
    // Once a second from the loop: a hosted Vital's MPE, bend range and voices against what the
    // sketch sends, asked about in the confirm dialog (panels/HostedSynthWiring.cpp).
    void checkHostedSynthSetup();
    // The check's clock in milliseconds; empty: the system's millisecond counter.
    std::function<juce::uint32()> setupCheckClock;
    // Whether this program owns the foreground window (empty: the framework asks the system).
    std::function<bool()> isForegroundProcess;
    // The plug-in scanner behind the picker's list, the guide and the MPE category.
    void installScannerHooks();
    // The hosted panel's, the mapping strip's and the synth host's requests (panels/HostedPanelRows.cpp).
    void installHostedPanelRows();
    // A chosen plug-in file: the panel says it loads (its name from the file), the synth view shows
    // and the host loads it; hideChrome hides the panel's strip meanwhile.
    void startHostedLoad (const juce::String& path, bool hideChrome, bool markArrival);
    // The built-in synth instead of the hosted plug-in (the panel's back button).
    void backToBuiltInSynth();
    // The one way the editor hides the hosted plug-ins' editors (a native window would stay on top)
    // while a modal panel or menu of its own shows, and brings them back after it
    // (panels/PluginEditorsModal.cpp).
    void hidePluginEditorsForModal();
    void showPluginEditorsAfterModal();
    // The hosted panel's insets along the bottom and right edges: 28 pixels, grown with the scale.
    static int hostedPanelInset (float scale);
    // A guide over the editor (the MPE guide, the automation guide); empty: no guide can be shown.
    std::function<std::unique_ptr<juce::Component> (const juce::String& title, const juce::String& text,
                                                    std::function<void()> onClose)> makeGuideDialog;
    // The MPE check of the loaded plug-in (panels/MpeCheckRun.cpp): a hidden copy with the same
    // patch, measured on a thread of its own, its verdicts in the report over the editor. Ignored
    // without a plug-in or while a check runs.
    void startMpeCheck();
    void showMpeCheckResults (const quillotone::MpeCheckReading& reading, const juce::String& synthName);
    void handleMpeCheckAction (int index, const juce::StringArray& labels, int rangeToMatch);
    void switchOutputToPitchWheel();
    // A two-choice prompt's answer: 0 checks, any other closes the report and uses Pitch Wheel.
    void handleMpePrompt (int choice);
    void ensureMpeCheckDialog();
    void closeMpeCheckDialog();
    MpeCheckDialog* getMpeCheckDialog() const noexcept { return mpeCheckDialog.get(); }
    bool isMpeCheckRunning() const noexcept { return mpeCheckRunning; }
    // Makes the hidden copy and answers on the message thread; empty: the host's format manager.
    using CheckInstanceReady = std::function<void (std::unique_ptr<juce::AudioPluginInstance>, const juce::String& error)>;
    std::function<void (const juce::PluginDescription&, double sampleRate, CheckInstanceReady)> makeCheckInstance;
    static constexpr const char* automationGuideText =
        "Pick a Param slot -- or let Learn take the first free one,Click Learn -- it glows green with a countdown,"
        "Turn ONE knob on the synth or an FX plugin,It binds on the first move and shows Bound: <name>,"
        "Confirm in the Param dropdown -- then automate from your DAW,Use the X button to remove a mapping,"
        "The built-in Synth / Sampler / SF Loader are early beta -- work in progress";
    static constexpr const char* noGuideText =
        "No specific MPE guide for this synth yet, Enable MPE in the synth's settings, Set its MPE pitch bend range to 48 "
        "(match the MPE pill)";
    // The hosted synth's state the loop compares against (ready, and the load serial).
    bool lastSynthReady = false;
    juce::uint32 lastSynthGeneration = 0;
    // The loop's and the load's 500 ms re-dock of a docked plug-in's window.
    void redockHostedPanelLater (const juce::String& pluginName);

    // A hosted synth's load finished (panels/HostedSynthLoad.cpp): on success its editor goes into
    // the hosted panel (breadcrumbs "[9]" to "[12]"), the instrument becomes the plug-in, the
    // mappings are released to it and the synth view shows; on failure "Failed to load plugin"
    // with the host's text, and the earlier plug-in keeps its editor.
    void onHostedSynthLoaded (bool success, const juce::String& text);
    // The MPE guide the parameter strip shows for the hosted synth.
    void refreshSynthGuide();
    const juce::String& getGuideText() const noexcept { return guideText; }
    struct SynthGuideSources
    {
        std::vector<std::pair<juce::String, juce::String>> entries; // the scanner's (name, guide)
        std::map<juce::String, juce::String> remoteGuides, builtInGuides; // by lower-cased name
    };
    std::function<SynthGuideSources()> synthGuideSources;
    // The scanner's category of a synth (name, path): 0 MPE-capable, 1 not compatible, 3 unlisted.
    std::function<int (const juce::String& name, const juce::String& path)> synthCategory;
    juce::String guideText;
    std::uint32_t hostedEditorGeneration = 0;
    int getShownPatternId() const noexcept { return shownPatternId; }
    juce::String soundingInstrumentName() const;
    BuiltInSynthShell& getBuiltInShell() noexcept { return builtInShell; }
    BuiltInSynthPanel& getBuiltInSynthPanel() noexcept { return synthPanel; }
    BuiltInInstrumentPanel& getInstrumentPanel (int page) noexcept;
    // The floating panel comes back into the card.
    void dockShellBack();
    HostedPluginEditor& getHostedPanel() noexcept { return hostedPanel; }
    SynthTabButton& getSynthTab() noexcept { return synthTab; }
    // A toast for the roll that waits until the roll view is shown.
    juce::String pendingToastTitle, pendingToastSubtitle;
    // Tests put a window of their own and a chosen file here.
    std::function<std::unique_ptr<VideoWindow> (VideoWindow::Options, VideoWindow::Record)> makeVideoWindow;
    std::function<void (std::function<void (const juce::File&)>)> chooseVideoFile;

    // Layout services other parts call.
    void placeStatusBar();
    // The status bar's bounds cut short on the right so its card ends before the roll's mode pills
    // (given in editor coordinates; empty while hidden) where they share its band.
    static juce::Rectangle<int> statusBarBesidePills (juce::Rectangle<int> bar, juce::Rectangle<float> pills, float s);
    void placeMixerPanel();
    // The floating mixer and the playlist strip, shown or hidden (their header buttons do this).
    void setMixerPanelOpen (bool open);
    void setPlaylistOpen (bool open);
    // Every tick: the strip's visibility follows "playlistOpen" (another editor or a sketch may
    // have changed it), and the playlist button is always there.
    void syncPlaylistView();
    FxMixerPanel& getMixerPanel() noexcept { return mixerPanel; }
    PlaylistView& getPlaylistView() noexcept { return playlistView; }
    void setStatusAnchor (juce::Rectangle<int> areaInRoll);
    // The playlist strip's height for its track count (sized for 1 to 6) within the rows' room.
    static int playlistStripHeight (int tracks, int remaining, float s);
    static juce::Rectangle<int> mixerPanelBounds (int editorW, int editorH, int panelW, int panelH, int savedX, int savedY, float s);
    const HeaderLayout& getHeaderLayout() const noexcept { return headerLayout; }
    const HeaderPlacement& getHeaderPlacement() const noexcept { return headerPlacement; }
    juce::Rectangle<float> getTransportGroup() const noexcept { return transportGroup; }
    juce::Rectangle<float> getLogoArea() const noexcept { return logoArea; }
    juce::Rectangle<float> getCalloutArea() const noexcept { return calloutArea; }
    const juce::String& getHostScaleHistory() const noexcept { return hostScaleHistory; }
    juce::uint32 getEditorStartMs() const noexcept { return editorStartMs; }
    bool hasFullscreenButton() const noexcept { return fullscreenButton.getParentComponent() == this && fullscreenButton.isVisible(); }
    void updateSynthTabLabel (const juce::String& name);

    // Loading a VST3 file as the hosted synth (the synth tab opens the chooser until the synth view
    // exists); the outcome shows in the status line and in the hosted synth's text.
    void chooseHostedSynthFile();
    // markArrival: the completion's arrival on the message thread goes into the load breadcrumbs
    // ("[8b]"), as for a synth the scanner detected.
    void loadHostedSynthFile (const juce::String& path, bool markArrival = false);
    juce::String getHostedSynthText() const { return hostedSynthText; }
    // The hosted synth's strip (name, latency, its editor, Learn), shown below the header while a
    // hosted synth is loaded.
    quillotone::HostedSynthStrip& getHostedSynthStrip() noexcept { return *synthStrip; }
    // The voice strip (voice switch, gain, voice file, takes): a row below the header, opened by
    // the mic button (a click also switches voice input, a right click only shows or hides it).
    VoiceStrip& getVoiceStrip() noexcept { return *voiceStrip; }
    void showVoiceStrip (bool show);
    // Voice input, microphone takes and voice printing (editor/voice/VoiceTakes.h).
    quillotone::VoiceTakes& getVoiceTakes() noexcept { return *voiceTakes; }
    // Opens the voice settings window, or brings the open one to the front.
    void showVoiceSettingsDialog();
    quillotone::VoiceSettingsDialog& getVoiceSettings() noexcept { return *voiceSettings; }
    // Opens the audio settings (device and inputs); called when a take or voice input finds no input.
    std::function<void()> onShowAudioSettings;

    // A message in the status line for the given time (the status bar fades it out).
    void showStatusMessage (const juce::String& text, int durationMs);
    juce::String getStatusMessage() const { return statusBar.getShownText(); }

    // The status text the header shows now ("IDLE", "PLAYING ROLL", ...) and its colour.
    std::pair<juce::String, juce::Colour> statusIndicator (bool applyShort) const;

    // The header's transport button: plays or pauses from the roll's marker. Empty: the roll's own
    // toggle (the transport work may put its own here).
    std::function<void()> headerTransportToggle;
    void togglePlaybackFromHeader();
    // The status bar's chord readouts: the chord of the selection, and the chord sounding at the
    // playhead while playing (asked every 15 ticks). Empty: no readout.
    std::function<juce::String()> chordReadoutText, playheadChordText;
    // The hover hint of the control under the mouse; it goes before everything else.
    juce::String hoverHint;
    // Whether the host's loop drives playback (then the loop button is dimmed); empty: the roll's
    // isHostLoopInCharge.
    std::function<bool()> hostLoopInCharge;
    // The metronome's pop-up while it is open (tests), else null.
    juce::CallOutBox* getHeaderCallOut() const noexcept { return headerCallOut.getComponent(); }
    // The header buttons, for tests that paint or click them.
    struct HeaderButtons
    {
        FileButton& file;
        UndoRedoButton &undo, &redo;
        SettingsButton& settings;
        FullscreenButton& fullscreen;
        MixerNavButton& mixer;
        PlaylistNavButton& playlist;
        FollowButton& follow;
        RevealButton& reveal;
        RecordButton& record;
        MicButton& mic;
        PlayButton& play;
        SoundButton& sound;
        BpmDisplay& bpm;
        MetronomeButton& metronome;
        LoopButton& loop;
        OutputModePill& pill;
        HeaderScope& scope;
        StatusBar& status;
    };
    HeaderButtons headerButtons() noexcept
    {
        return {fileButton, undoButton, redoButton, settingsButton, fullscreenButton, mixerNavButton, playlistNavButton,
                followButton, revealButton, recordButton, micButton, playButton, soundButton, bpmDisplay, metronomeButton,
                loopButton, outputPill, headerScope, statusBar};
    }

    // Opens the logo's address; tests put in their own.
    std::function<void (const juce::URL&)> openLink;

    // The size the window starts at, and the minima, from a saved size and the display.
    struct StartSize
    {
        int width, height, minWidth, minHeight;
    };
    static StartSize chooseStartSize (int savedW, int savedH, float s, std::optional<juce::Rectangle<int>> userArea);

    // The loop's rules, for tests: the timer interval wanted, whether a tempo change relays the
    // header out (a fraction appears or goes), the record pulse's next phase.
    static int wantedTimerInterval (bool playing, bool mouseDownOnRoll, int tab);
    static bool tempoNeedsRelayout (double before, double after);
    static float advancePulse (float phase);
    void runLoopTickForTests() { timerCallback(); }
    int getLoopIntervalForTests() const { return getTimerInterval(); }
    int getRelayoutsForTests() const noexcept { return loop.relayoutsForTests; }
    const juce::String& getLastToastTitle() const noexcept { return lastToastTitle; }
    const EditorLoopState& getLoopState() const noexcept { return loop; }
    int getActiveTab() const noexcept { return activeTab; }
    // The tick's own count of sounding voices, in place of the play engine's.
    std::function<int()> soundingVoicesForTests;
    // The MIDI inputs the first tick switches on (and the teardown detaches from), in place of the
    // program's device manager. Shared, so the editor's teardown never reaches a source that has
    // already gone, whatever order a test declares them in.
    std::shared_ptr<StandaloneMidiInputs> midiInputsForTests;
    // The performance trace and overlay (loop/PerfTrace.cpp), switched by F10: once a second a line
    // in "perf-trace.txt" and the history, the box over the roll, and the report "c" copies.
    void setPerfOverlay (bool on);
    bool isPerfOverlayOn() const noexcept { return loop.perfOverlayOn; }
    void updatePerfTrace();
    static juce::File getPerfTraceFile();
    void paintPerfOverlay (juce::Graphics&);
    static juce::String formatPerfLine (const juce::String& label, double value);
    juce::String buildPerfReport() const;
    quillotone::PerfTrace& getPerfTrace() noexcept { return *perfTrace; }
    // The trace's clock (milliseconds, high resolution); empty: the system's.
    std::function<double()> perfClock;
    // Not the standalone program (the wrapper says so, or the windowing does in tests).
    bool isPluginBuild() const;
    // The loop's millisecond clock; tests put in their own.
    std::function<juce::uint32()> loopClock;
    juce::uint32 nowMs() const { return loopClock != nullptr ? loopClock() : juce::Time::getMillisecondCounter(); }
    // A two-line message on the roll (title, subtitle), faded by the loop.
    // Posts the roll's notice (the roll draws it; the card keeps its texts and place for the editor).
    void showToast (const juce::String& title, const juce::String& subtitle);
    // What the editor keeps of every notice the roll shows, whoever posted it.
    void noteToast (const juce::String& title, const juce::String& subtitle);
    const ToastCard& getToast() const noexcept { return toast; }
    const quillotone::UpdateBanner& getUpdateBanner() const noexcept { return updateBanner; }
    // Waits for the next controller the processor learns, for a CC lane of the live notes.
    void beginCcLearn (int laneId);
    // The start-up report a plug-in writes ("window-report.txt" in the application-data folder).
    void writeStartupWindowReport();
    static juce::File getWindowReportFile();
    // Whether a panel that holds the user's attention is open (the loop's start-up notices wait).
    bool isModalPanelOpen() const;
    // Opens the release notes (unseen news or a new version).
    void showWhatsNew (bool unseenNews);
    int whatsNewShownForTests = 0, toastsShownForTests = 0;
    int getHeaderBackdropRebuilds() const noexcept { return headerBackdrop.rebuilds; }
    bool mouseDownOnRollForTests = false;
    // Rings of the test's making in place of the processor's (read when the check runs).
    std::function<FeedbackReadout()> feedbackRingsForTests;

    // Stretching the sketch to a new tempo (StretchToTempo.cpp): the panel over the roll with
    // "from" and "to" at the current tempo, and the stretch itself as one undo step.
    void showStretchToBpmPanel();
    // The panel itself, both fields at the value (the roll's openFromToFields comes here).
    void openStretchPanelAt (double bpm);
    void stretchMidiToBpm (double fromBpm, double toBpm, bool applyTempo);
    StretchTempoPanel* getStretchPanel() const noexcept { return stretchPanel.get(); }

    // MIDI routing (EditorRouting.cpp): the dialog on a page (negative: the page shown last).
    void openRoutingDialog (int page);
    void refreshRoutingPorts();
    RoutingDialog* getRoutingDialog() const noexcept { return routingDialog.get(); }
    static int chooseRoutingPage (int requested, int lastShown) noexcept;
    // The first-run choice of the output mode: only on a fresh start, until a mode was chosen.
    void showModeOnboarding();
    ModeOnboardingDialog* getModeOnboarding() const noexcept { return onboardingDialog.get(); }
    // The MIDI port names the dialog lists; empty: the framework's devices (tests put in their own).
    std::function<juce::StringArray()> listMidiInputs, listMidiOutputs;

    // The header's four menus (EditorMenus.cpp), built afresh as data each time they open.
    using MenuEntries = std::vector<PluginMenuEntry>;
    MenuEntries buildFileMenu() const;
    MenuEntries buildSettingsMenu() const;
    MenuEntries buildRecordMenu (const std::vector<CCAutomationLane>& lanes) const;
    MenuEntries buildSynthTabMenu() const; // empty without a hosted synth
    void showFileMenu();
    void showSettingsMenu();
    void showRecordMenu();
    void showSynthTabMenu();
    void fileMenuResult (int id);
    void settingsMenuResult (int id);
    void recordMenuResult (int id, const std::vector<CCAutomationLane>& lanes);
    void synthTabMenuResult (int id);
    // The overlay picture from a file (decoded by its content); false with a toast when it cannot be read.
    bool importOverlayImage (const juce::File& file);
    // Where "Report a Problem..." and the links go; tests put in their own.
    std::function<void (const juce::String& address)> openAddress;
    // The full-screen switch of the gear menu, the header button, F11 and the preferences row
    // (EditorFullscreen.cpp); standalone only.
    void toggleFullscreen();
    bool isFullscreenOn() const noexcept { return fullscreenOn; }
    // Resize limits from the displays: the minimum fitted to the editor's display (by its window,
    // else the main one in the standalone, the one under the pointer in a plug-in), the maximum
    // the displays together, raised to hold a wanted size (0 or less: none) with 200 px to spare.
    void updateResizeLimits (int wantedW, int wantedH);
    // The editor's size kept inside its display (nothing in full screen).
    void clampWindowToDisplay();
    // One header row: 28 px at the interface scale, never less.
    int headerRowHeight() const;
    // The live resize's state, for tests.
    bool isResizing() const noexcept { return resizing; }
    bool isResizePending() const noexcept { return pendingResize; }
    juce::Point<int> getPendingResizeSize() const noexcept { return pendingSize; }
    bool isDragFlushRunning() const noexcept { return dragFlush.isTimerRunning(); }
    int getDragFlushInterval() const noexcept { return dragFlush.getTimerInterval(); }
    void fireDragFlushForTests() { dragFlush.timerCallback(); }
    SmartZOrderListener* getZOrderListener() const noexcept { return zOrderListener.get(); }
    // Where the window goes when it leaves full screen: the saved bounds when they fit the display's
    // user area with room to spare, else 1280 x 860 at most, centred; always inside the area.
    static juce::Rectangle<int> windowedBoundsAfterFullscreen (juce::Rectangle<int> saved, juce::Rectangle<int> area);

    // New Workspace and Clear All Scans (EditorWorkspace.cpp): asked in the one confirm-dialog slot.
    void confirmNewWorkspace();
    void confirmClearScans();
    void resetWorkspace();
    ConfirmDialog* getConfirmDialog() const noexcept { return confirmDialog.get(); }

    // Templates (EditorTemplates.cpp): a sketch's setup without notes, cues and lanes.
    static juce::File getTemplatesFolder();
    void showOpenTemplateDialog();
    void showSaveTemplateDialog();
    void saveTemplateFile (const juce::File& chosen);
    bool applyTemplateFile (const juce::File& file, bool quiet);
    // The warning boxes of the template and file commands; default: the framework's message box.
    std::function<void (const juce::String& title, const juce::String& text)> showWarningBox;
    // The information boxes of Import, Merge and the export summary; default: the framework's message box.
    std::function<void (const juce::String& title, const juce::String& text)> showInfoBox;
    void applyDefaultTemplateIfEmpty();

    // The audio dialogs' answers (EditorFileCompletions.cpp). A finished render saved under the chosen
    // name with the render's extension (toasts either way; the render is kept when the copy fails),
    // and a recording chosen for the spectrogram scan, handed to the roll's scan (false for none or a folder).
    bool saveRenderedAudioAs (const juce::File& render, const juce::String& wantedExtension, const juce::File& chosen);
    void showSaveAudioAsDialog (const juce::File& render, const juce::String& wantedExtension);
    bool scanAudioFileChosen (const juce::File& file);
    void showScanAudioDialog();
    // The editor's own file dialogs; empty: the framework's (tests answer them here).
    ChooseFileHook chooseFile;

    // Takes an overlay out of its slot and off the editor at once; it is deleted on the message
    // thread once the handler that asked (often its own click or key) has returned. An empty slot
    // does nothing. The posted call owns it, so a call dropped at shutdown still deletes it.
    template <typename Overlay>
    void dismissOverlay (std::unique_ptr<Overlay>& slot)
    {
        if (slot == nullptr)
            return;
        removeChildComponent (slot.get());
        std::shared_ptr<Overlay> gone (slot.release());
        juce::MessageManager::callAsync ([gone] {});
    }

    // The guides and the release notes over the editor, one of each at a time (EditorDialogAnswers.cpp):
    // a guide hides the hosted plug-in's editor while it is up; closing brings it back.
    void showGuideDialog (std::unique_ptr<juce::Component> dialog);
    void closeGuideDialog();
    juce::Component* getGuideDialog() const noexcept { return guideDialog.get(); }
    void showWhatsNewDialog (std::unique_ptr<juce::Component> dialog);
    void closeWhatsNewDialog();
    juce::Component* getWhatsNewDialog() const noexcept { return whatsNewDialog.get(); }

    // The standalone program's audio device window (AudioSettingsWindow.h); nothing in a plug-in.
    void showAudioSettingsWindow();
    quillotone::DeviceStateSaver* getDeviceStateSaver() const noexcept { return deviceSaver.get(); }
    juce::StringArray buildWindowReportHeader() const;

    // Hover hints (EditorHints.cpp): the control's hint in the status bar while the mouse is over it.
    juce::MouseListener& attachHoverHint (juce::Component& control, const juce::String& text);
    // "Switch Synth?": the hosted synth goes and the instrument is off until one is chosen.
    void confirmSwitchSynth();
    // How to bring a microphone in through the Audio Send plug-in, for this host (or the one given).
    static juce::String audioSendRoutingHint (int bus, std::optional<juce::PluginHostType::HostType> host = std::nullopt);
    static bool isStandaloneMidiInputEnabled (juce::AudioDeviceManager* manager, const juce::MidiDeviceInfo& device);

    // The synth quick-start card (QuickStartPanel.cpp), painted over every child while open.
    struct QuickStartPanelLayout
    {
        float scale = 1.0f, margin = 32.0f;
        juce::Rectangle<float> card, gotItArea, boxArea, boxHitArea;
        float contentBottom = 0.0f;
    };
    static QuickStartPanelLayout layoutQuickStartPanel (juce::Rectangle<int> bounds);
    static float quickStartEase (float progress) noexcept;
    void showQuickStartPanel();
    void paintQuickStartPanel (juce::Graphics&);
    bool hitTestQuickStartControls (float x, float y) const;
    void clickQuickStart (float x, float y);
    bool quickStartOpen = false, quickStartDontShowAgain = false;
    float quickStartProgress = 0.0f;
    juce::Component* getQuickStartOverlay() const noexcept { return quickStartOverlay.get(); }

    // EditorWindowHost
    juce::Component& windowComponent() override { return *this; }
    void beginWindowResize() override;
    void dragWindowResize (int dx, int dy) override;
    void flushPendingResize() override;
    void endWindowResize() override;
    void applyInitialWindowSize (int width, int height, int minWidth, int minHeight) override;
    bool isFullscreenWindow() const override { return fullscreenOn; }

private:
    void showRollView();
    void closeStretchPanel();
    void toggleRoutingInput (const juce::String& name, bool enable);
    void chooseRoutingOutput (const juce::String& name);
    void applyRoutingOutputSettings();
    void syncOutputPill();
    // The one switch of per-note expressions; the toast names where Internal Audio is switched,
    // which depends on whether the routing dialog (with the switch above) or Preferences asked.
    enum class NoteExpressionsFrom { routingDialog, preferences };
    void setNoteExpressions (bool on, NoteExpressionsFrom from = NoteExpressionsFrom::routingDialog);
    void closeRoutingDialog();
    void showConfirm (std::unique_ptr<ConfirmDialog> dialog, std::function<void (bool)> onAnswer);
    void closeConfirm();
    void launchFileChooser (const FileChooserRequest& request, FileChooserCallback onChosen);
    void warnBox (const juce::String& title, const juce::String& text);
    void infoBox (const juce::String& title, const juce::String& text);
    void showMenuOn (juce::Component& target, const MenuEntries& entries, std::function<void (QuillotoneAudioProcessorEditor&, int)> answer);
    std::unique_ptr<StretchTempoPanel> stretchPanel;
    void attachHeaderHints();
    void closeQuickStart();
    std::vector<std::unique_ptr<juce::MouseListener>> hoverHints;
    std::unique_ptr<juce::Component> quickStartOverlay;
    juce::uint32 midiSettingsRefreshMs = 0;
    std::unique_ptr<quillotone::DeviceStateSaver> deviceSaver;
    std::unique_ptr<RoutingDialog> routingDialog;
    std::unique_ptr<ModeOnboardingDialog> onboardingDialog;
    void modeOnboardingChosen (int mode);
    int routingPage = -1;
    std::unique_ptr<ConfirmDialog> confirmDialog;
    std::unique_ptr<juce::Component> guideDialog, whatsNewDialog;
    std::shared_ptr<juce::FileChooser> imageChooser;
    void installSynthHostHandlers();
    void installHeaderActions(); // HeaderActions.cpp
    std::vector<double> soundingPitches() const;
    void undoOrRedo (bool redo);
    void showMetronomePopup();
    void clickLoop();
    void installVoiceStrip();
    void installVoiceTakes();
    void installRollKeyActions();
    void installTransport();
    void installPerfTrace();
    void installVideoHooks (quillotone::EditorTransport::Hooks&);
    void installSynthView();
    void placeSynthView (juce::Rectangle<int> area);
    VideoWindow::Options makeVideoOptions();
    void writeVideoRecordBack();
    void updateHostedSynthLabel();
    std::unique_ptr<juce::FileChooser> synthChooser;
    std::unique_ptr<quillotone::HostedSynthStrip> synthStrip;
    std::unique_ptr<VoiceStrip> voiceStrip;
    std::unique_ptr<quillotone::VoiceTakes> voiceTakes;
    // The voice settings window (goes before the voice takes its panel sets).
    std::unique_ptr<quillotone::VoiceSettingsDialog> voiceSettings;
    juce::uint32 seenLoadSerial = 0;
    bool seenReady = false;
    juce::String hostedSynthText;
    struct WindowDragFlush : juce::Timer
    {
        explicit WindowDragFlush (QuillotoneAudioProcessorEditor& e) : owner (e) {}
        void timerCallback() override
        {
            stopTimer();
            owner.flushPendingResize();
        }
        QuillotoneAudioProcessorEditor& owner;
    };

    void timerCallback() override;
    // The loop's steps (EditorLoop.cpp and EditorLoopLate.cpp), in their order; later work fills
    // the empty ones at their place.
    void stepViewSwitchTip();        // 1
    void stepPerfTrace();            // 3
    void stepHostMenu();             // 4
    void stepNotePreview();          // 5
    void shrinkToFitDisplay();       // 6
    void stepHostedSynthSetup();     // 7
    void stepHostedPanelStrip();     // 8
    void stepLoopButton();           // 9
    void stepReportedLatency();      // 10
    void stepAutosave();             // 11
    void stepVoiceRoutes();          // 12
    void stepNativeTitleBar();       // 14
    void stepInputWanted();          // 15
    void stepFeedbackCheck();        // 16
    void stepVoiceTake();            // 17
    void stepLiveTakeSegments();     // 18
    void stepFirstRunMidi();         // 19
    void stepHeldNotes();            // 20
    void stepVoiceCaptureState();    // 21
    void stepVoiceInputRestart();    // 22
    void stepVoicePreview();         // 23
    void stepDebugLog();             // 24
    void stepThemeMenus();           // 25
    void stepUndoRedoButtons();      // 26
    void stepHeaderPlayingPair();    // 27
    void stepQuickStartPanel();      // 28
    void stepRecordButton();         // 29
    void stepOutputPill();           // 30
    void stepUpdateAndWhatsNew();    // 31
    void stepQuickStartCard();       // 32
    void stepHeaderPlayingFlag();    // 33
    void stepTempoDisplay();         // 34
    void stepPerfOverlay();          // 35
    void stepToastsAndHints();       // 36
    void stepActiveNotes();          // 37
    void stepRollLayoutCheck();      // 38
    void stepKeyboardNotes();        // 39
    void stepMetronomeFlash();       // 40
    void stepFilesHandedOver();      // 41
    void stepStatusBar();            // 42
    bool stepHostedSynth();          // 43: false ends the tick
    void stepTransportAndPlayhead(); // 44
    void stepSpaceLock();            // 45
    void stepSoundButton();          // 46
    void stepPlayheadRepaint();      // 47
    void stepTimerRate();            // 48
    void stepRollInvalidation();     // 49
    void stepMidiSettingsRefresh();  // 50
    void stepRecordedNotes();        // 51
    void stepCcLearn();              // 52
    void stepRollFocus();
    // Teardown (EditorTeardown.cpp): the editor's state back into the processor for the next one.
    void storeEditorState();
    void detachMidiInputCallbacks();
    void buildHeader();
    void layoutHeader();
    HeaderMeasures measureHeader() const;
    void paintHeaderBackdrop (juce::Graphics&, bool lightHeader, juce::Colour topBar, int headerH);
    std::vector<juce::int64> headerBackdropKey (float pixelScale, int headerH) const;
    void paintBrandBlock (juce::Graphics&, bool lightHeader, juce::Colour topBar);
    void paintStatusIndicator (juce::Graphics&, bool lightHeader, juce::Colour topBar);
    void paintCallout (juce::Graphics&);
    void rebuildLogo (const std::array<juce::uint32, 4>& key);
    void postRelayout();
    int getMaxEditorWidth() const;
    int getMaxEditorHeight() const;
    double resizeClockMs() const;

    // The header pop-ups' call-out look, made on first use; it outlives every box it draws.
    std::unique_ptr<GlassCallOutLookAndFeel> glassLookAndFeel;
    juce::Component::SafePointer<juce::CallOutBox> headerCallOut;
    // Every setTooltip text of the editor's children shows through this window; the look outlives it.
    VoiceStyle::TipLnF tipLook;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // Children, in construction order.
    PillCalloutHit pillCalloutHit;
    QuillotoneAudioProcessor& processor;
    std::array<std::unique_ptr<WindowGrip>, 3> grips;
    WindowDragFlush dragFlush {*this};
    SynthTabButton synthTab;
    ViewSwitchTip viewSwitchTip;
    FileButton fileButton;
    UndoRedoButton undoButton, redoButton;
    SettingsButton settingsButton;
    FullscreenButton fullscreenButton;
    MixerNavButton mixerNavButton;
    PlaylistNavButton playlistNavButton;
    FollowButton followButton;
    RevealButton revealButton;
    HeaderScope headerScope;
    RecordButton recordButton;
    MicButton micButton;
    PlayButton playButton;
    SoundButton soundButton;
    BpmDisplay bpmDisplay;
    MetronomeButton metronomeButton;
    LoopButton loopButton;
    OutputModePill outputPill;
    StatusBar statusBar;
    quillotone::UpdateBanner updateBanner;
    ToastCard toast;
    PlaylistView playlistView;
    FxMixerPanel mixerPanel;

    // Fields.
    int activeTab = pianoRollTab;
    int shownPatternId = 1;
    juce::uint32 editorStartMs = 0;
    bool fullscreenOn = false;
    bool fullscreenRestorePending = false, fullscreenSavedResizable = true, fullscreenSavedNativeTitleBar = false;
    juce::Rectangle<int> fullscreenSavedBounds;
    int fullscreenSavedTitleBarHeight = 0;
    bool playlistShown = false;
    HeaderLayout headerLayout;
    HeaderPlacement headerPlacement;
    juce::Rectangle<float> transportGroup;
    float brandWideRight = 0.0f, brandNarrowRight = 0.0f;
    // The header's static drawing, and what it was drawn for.
    struct HeaderBackdrop
    {
        juce::Image image;
        std::vector<juce::int64> key;
        int rebuilds = 0;
    } headerBackdrop;
    std::unique_ptr<juce::Drawable> logoDrawable;
    std::array<juce::uint32, 4> logoColourKey {};
    juce::Rectangle<float> logoArea, calloutArea, calloutCloseArea;
    bool logoHovered = false;
    juce::Rectangle<int> statusAnchor;
    bool statusAnchorReported = false;
    juce::String hostScaleHistory;
    // The live resize: the bounds and desktop pointer at its start, the size waiting for the flush
    // timer, and when the last size was applied (the resize clock's milliseconds; 0 at the start).
    bool resizing = false;
    juce::Rectangle<int> resizeStart;
    juce::Point<int> resizeStartMouse;
    juce::Point<int> pendingSize;
    bool pendingResize = false;
    double lastResizeAppliedMs = 0.0;
    juce::String lastStatusText;
    EditorLoopState loop;
    // The editor's own delayed calls (window settling, onboarding, reports): they go with it.
    quillotone::DelayedCalls delayedCalls;
    juce::String lastToastTitle;

    std::unique_ptr<SketchFileActions> fileActions;
    std::unique_ptr<NoteFileActions> noteFileActions;

    // Last, so it goes first: nothing of the roll outlives the editor's other parts.
    PianoRollEditor pianoRoll;
    // After the roll, so it goes before it (its display-refresh attachment lives on the roll).
    std::unique_ptr<quillotone::EditorTransport> transport;
    std::unique_ptr<VideoWindow> videoWindow;
    // The four built-in instruments' panels, each on its engine, before the shell that pages them.
    BuiltInSynthPanel synthPanel;
    BuiltInSamplerPanel samplerPanel;
    BuiltInSoundFontPanel soundFontPanel;
    BuiltInKitPanel kitPanel;
    BuiltInSynthShell builtInShell;
    HostedPluginEditor hostedPanel;
    ParamMappingStrip paramStrip;
    AutomationSidePanel sidePanel;
    int synthControlsHome = 0; // where the strip's four controls live: 1 side panel, 2 mixer
    quillotone::MaxPolyphonyCache polyphonyCache;
    quillotone::HostedSynthSetupCheck setupCheck;
    std::unique_ptr<PluginOptionsActions> pluginOptions;
    std::unique_ptr<quillotone::AudioRenderJob> renderJob;
    std::unique_ptr<HouseModal> scanAudioModal, audioResultModal, renderProgressModal;
    bool exportModalCovering = false;
    bool renderPreparing = false;
    void showHouseModal (std::unique_ptr<HouseModal>& slot, std::unique_ptr<HouseModal> modal);
    void closeHouseModal (std::unique_ptr<HouseModal>& slot);
    juce::Point<int> hostedResizeMouseStart;
    std::unique_ptr<FloatContentHost> detachedContent;
    std::unique_ptr<DetachedSynthWindow> detachedWindow;
    std::unique_ptr<juce::FileChooser> videoChooser;
    std::unique_ptr<MpeCheckDialog> mpeCheckDialog;
    // From the copy's loading to the report.
    bool mpeCheckRunning = false;
    quillotone::MpeCheckJob mpeCheckJob;
    std::unique_ptr<SmartZOrderListener> zOrderListener;
    std::unique_ptr<quillotone::PerfTrace> perfTrace;
    quillotone::WindowKeyForwarder windowKeys {*this, pianoRoll};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillotoneAudioProcessorEditor)
};
