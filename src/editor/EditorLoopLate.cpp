// The interface loop from the update notice on (steps 31 to 52); the order is in EditorLoop.cpp.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/PerfTrace.h"
#include "pianoroll/expression/CcLaneMenus.h"
#include "pianoroll/keys/KeyboardNotes.h"

#include "editor/loop/WindowReport.h"
#include "ui/PlatformWindowing.h"
#include "ui/UiScale.h"
#include "hosting/LoadBreadcrumbs.h"
#include "model/MusicHelpers.h"
#include "processor/PendingSketchFiles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "dialogs/WhatsNewDialog.h"
#include "services/WhatsNewStore.h"
#include "pianoroll/core/RollSettings.h"
#include "settings/AppSettings.h"

#include <cmath>

void QuillotoneAudioProcessorEditor::stepUpdateAndWhatsNew()
{
    if (!updateBanner.isVisible() && quillotone::UpdateBanner::isNoticePending())
    {
        updateBanner.setVisible (true);
        resized();
    }
    auto& store = quillotone::WhatsNewStore::instance();
    store.poll();
    if (loop.whatsNewDone || nowMs() - editorStartMs < 1400 || isModalPanelOpen())
        return;
    auto& settings = AppSettings::instance();
    if (!settings.showWhatsNewOnStartup)
        return;
    const bool unseen = store.unseenCount() > 0;
    if (store.suppressed)
    {
        quillotone::WhatsNewStore::recordWhatsNewVersion (settings, quillotone::whatsNewVersion);
        loop.whatsNewDone = true;
        return;
    }
    if (unseen || settings.lastSeenWhatsNewVersion != quillotone::whatsNewVersion)
    {
        loop.whatsNewDone = true;
        quillotone::WhatsNewStore::recordWhatsNewVersion (settings, quillotone::whatsNewVersion);
        showWhatsNew (unseen);
    }
}

bool QuillotoneAudioProcessorEditor::isModalPanelOpen() const
{
    // The sketch chooser and the first-run output-mode choice; the framework's own modal windows
    // count as well.
    return (fileActions != nullptr && fileActions->getOpenDialog() != nullptr) || onboardingDialog != nullptr
           || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

void QuillotoneAudioProcessorEditor::showWhatsNew (bool unseenNews)
{
    // One at a time: asking again while it is up does nothing.
    if (whatsNewDialog != nullptr)
        return;
    auto dialog = std::make_unique<WhatsNewDialog> (unseenNews, quillotone::whatsNewVersion);
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    dialog->onClose = [safe]
    {
        if (safe != nullptr)
            safe->closeWhatsNewDialog();
    };
    auto* shown = dialog.get();
    showWhatsNewDialog (std::move (dialog));
    if (shown->isShowing())
        shown->grabKeyboardFocus();
    ++whatsNewShownForTests;
}

namespace
{
    // Whether the log has said if the start card came: once per process, like the card itself.
    bool quickStartMomentLogged = false;
} // namespace

void QuillotoneAudioProcessorEditor::stepQuickStartCard()
{
    auto& state = pianoRoll.getState();
    const bool pending = state.showQuickStart && !state.quickStartCardShown;
    if (!pending && quickStartMomentLogged)
        return;
    if (nowMs() - editorStartMs < 1400 || isModalPanelOpen())
        return;
    // The log says it either way, so whoever waits on the program can tell "not opened" from "not yet".
    quickStartMomentLogged = true;
    if (!pending)
    {
        juce::Logger::writeToLog ("Quillotone: quick start not shown");
        return;
    }
    state.showQuickStart = false;
    state.quickStartCardShown = true;
    // Once per process: later editors do not bring it up again.
    quillotone::quickStartShownInProcess() = true;
    pianoRoll.getPanels().helpOverlayOpen = true; // the Help overlay, with its Quick Start tabs
    pianoRoll.repaint();
    juce::Logger::writeToLog ("Quillotone: quick start shown");
}

void QuillotoneAudioProcessorEditor::stepHeaderPlayingFlag()
{
    auto& shared = SharedLoopState::get();
    const bool playing = processor.isHostPlaying() || processor.isInternalTransportPlaying();
    if (playing != shared.playing)
    {
        shared.playing = playing;
        repaint (0, 0, getWidth(), 40);
    }
}

bool QuillotoneAudioProcessorEditor::tempoNeedsRelayout (double before, double after)
{
    auto fractional = [] (double t) { return std::abs (t - std::round (t)) > 0.0005; };
    return fractional (before) != fractional (after);
}

void QuillotoneAudioProcessorEditor::stepTempoDisplay()
{
    auto& d = bpmDisplay;
    double* target = d.followHost ? &d.hostTempo : (!d.hostDriven ? &d.tempo : nullptr);
    const double tempo = processor.getSketchSettings().tempoBpm;
    if (target == nullptr || tempo <= 0.0 || tempo == *target)
        return;
    const bool relayout = tempoNeedsRelayout (*target, tempo);
    *target = tempo;
    d.repaint();
    if (relayout)
    {
        ++loop.relayoutsForTests;
        resized();
    }
}

// The timing overlay's repaint comes with the overlay (F10).
// The performance box is drawn again where it was last drawn.
void QuillotoneAudioProcessorEditor::stepPerfOverlay()
{
    if (loop.perfOverlayOn && perfTrace != nullptr && !perfTrace->overlay.area.isEmpty())
        repaint (perfTrace->overlay.area);
}

// In this order: the notice fades, this editor's own processor is checked for too many voices and
// for voices left sounding, then the roll's segment hold and its held right presses.
void QuillotoneAudioProcessorEditor::stepToastsAndHints()
{
    pianoRoll.fadeStatusToast();
    toast.fadeTick();
    const bool playing = processor.isHostPlaying() || processor.isInternalTransportPlaying();
    const auto held = processor.getHeldInputMasks();
    const bool inputHeld = held.first != 0 || held.second != 0;
    const auto hints = tickPlaybackHints (loop.playbackHints, soundingVoicesForTests != nullptr ? soundingVoicesForTests() : processor.getPlayEngine().getActiveCount(), playing,
                                          processor.isPanicPending() || inputHeld);
    if (hints.polyphony)
        pianoRoll.showPolyphonyNotice();
    if (hints.stuckNotes)
        pianoRoll.showStuckNotesNotice();
    pianoRoll.checkSegmentHold();
    pianoRoll.openHeldPressMenus();
    // The roll's idle refresh and deferred actions run on the roll's own timer.
}

void QuillotoneAudioProcessorEditor::stepActiveNotes()
{
    pianoRoll.refreshSoundingPitchSignature(); // the key column lights what sounds under the playhead
    // The key strip lights the keys a built-in instrument sounds.
    if (!processor.hasBuiltInInstrument())
        return;
    std::pair<std::uint64_t, std::uint64_t> mask {};
    auto& synth = processor.getBuiltInSynth();
    for (int n = 0; n < 128; ++n)
        if (synth.isNoteHeld (n))
            (n < 64 ? mask.first : mask.second) |= (std::uint64_t)1 << (n & 63);
    if (mask != loop.activeNoteMask)
    {
        loop.activeNoteMask = mask;
        pianoRoll.repaint (0, 0, pianoRoll.getWidth(), pianoRoll.getView().noteAreaTop + 4);
    }
}

// Releasing keyboard-played notes behind the synth view comes with the synth view.
void QuillotoneAudioProcessorEditor::stepKeyboardNotes()
{
    // The roll's own Space goes to the host as the sketch says, in a plug-in only.
    auto& keys = pianoRoll.getKeys();
    keys.spaceToDaw = isPluginBuild() && processor.getSketchSettings().spaceBarDAW;
    // Notes the computer keyboard holds in the synth view end when keyboard play goes off or another
    // program takes the keyboard (its key releases would never reach us).
    if (activeTab != synthViewTab || keys.keyboard.held.empty())
        return;
    const bool foreground = isForegroundProcess ? isForegroundProcess() : juce::Process::isForegroundProcess();
    if (!keys.keyboardMidiOn || !foreground)
    {
        auto ctx = pianoRoll.context();
        quillotone::KeyTarget target {ctx, pianoRoll.getMouse(), keys};
        quillotone::releaseKeyboardNotes (target);
    }
}

void QuillotoneAudioProcessorEditor::stepMetronomeFlash()
{
    auto& transportRef = *transport;
    if (transportRef.updateMetronomeFlash())
        bpmDisplay.repaint();
    const auto& flash = transportRef.getBeatFlash();
    metronomeButton.lastTickMs = flash.lastTickMs;
    metronomeButton.accentTick = flash.accentTick;
    if (metronomeButton.on && flash.flashing (juce::Time::getMillisecondCounterHiRes()))
        metronomeButton.repaint();
}

void QuillotoneAudioProcessorEditor::stepFilesHandedOver()
{
    // Files the system handed to the program (its command line, a second launch).
    const auto& windowing = PlatformWindowing::get();
    if (!windowing.isStandalone() || !windowing.isOnDesktop (*this))
        return;
    auto& pending = quillotone::PendingSketchFiles::instance();
    if (fileActions->getOpenDialog() != nullptr || pending.size() == 0)
        return;
    // One sketch at a time: the first one opens, the others are only noted. A file handed over by
    // another launch asks first what to take from it (the sketch on screen may be unsaved work).
    const bool ask = pending.shouldAskFirst();
    bool opened = false;
    for (const auto& file : pending.drain())
    {
        if (!opened && file.hasFileExtension ("qo"))
        {
            opened = true;
            if (ask)
            {
                fileActions->openSketchFile (file);
                juce::Logger::writeToLog ("Quillotone: asked how to open " + file.getFullPathName());
            }
            else if (openSketchFile (file, true))
                juce::Logger::writeToLog ("Quillotone: opened sketch " + file.getFullPathName());
            else
                juce::Logger::writeToLog ("Quillotone: could not open " + file.getFullPathName());
        }
        else
            juce::Logger::writeToLog ("Quillotone: not opened (one sketch at a time) " + file.getFullPathName());
    }
}

void QuillotoneAudioProcessorEditor::stepStatusBar()
{
    if (pianoRoll.resyncFromSequence())
        pianoRoll.repaint();
    const auto& settings = AppSettings::instance();
    const bool chordsOn = settings.getShowChordReadout();
    const auto chord = chordsOn && (activeTab == pianoRollTab || activeTab == synthViewTab) && chordReadoutText != nullptr
                           ? chordReadoutText()
                           : juce::String();
    const auto chordPrefix = juce::String::charToString (0x266B);
    // The roll's whole line (its message, hints or the tool's keys) with the icon that goes with it.
    juce::Image rollIcon;
    auto rollText = [this, &rollIcon]
    {
        const juce::Image* icon = nullptr;
        const auto text = pianoRoll.getStatusBarText (icon);
        rollIcon = icon != nullptr ? *icon : juce::Image();
        return text;
    };
    auto show = [this, &rollIcon] (const juce::String& prefix, const juce::String& text)
    {
        if (text.isEmpty())
            statusBar.clearMessage();
        else
            statusBar.setMessage (prefix, text, rollIcon);
    };
    if (hoverHint.isNotEmpty())
        show ({}, hoverHint);
    else if (const auto rollHint = pianoRoll.getTooltip(); rollHint.isNotEmpty() && activeTab == pianoRollTab)
        show ({}, rollHint); // what the roll's panel control under the pointer does
    else if (chord.isNotEmpty())
        show (chordPrefix, chord);
    else if (activeTab == pianoRollTab)
    {
        if (!(processor.isHostPlaying() || processor.isInternalTransportPlaying()))
            show ({}, rollText());
        else
        {
            // The chord under the playhead changes slowly: it is asked again every 15 ticks.
            auto& shared = SharedLoopState::get();
            if (shared.playheadChordTicks++ % 15 == 0)
                shared.playheadChord = playheadChordText != nullptr ? playheadChordText() : juce::String();
            if (chordsOn && shared.playheadChord.isNotEmpty())
                show (chordPrefix, shared.playheadChord);
            else
                show ({}, rollText());
        }
    }
    else
        statusBar.clearMessage();
    const bool overChord = statusBar.isChordCard() && !statusBar.getCardBounds().isEmpty() && isShowing()
                           && statusBar.getCardBounds().contains (statusBar.getMouseXYRelative().toFloat());
    statusBar.chordHover = overChord;
    statusBar.animate();
    placeStatusBar();
    const bool anchored = !statusAnchorReported || (statusAnchor.getWidth() >= 1 && statusAnchor.getHeight() >= 1);
    const bool shown = settings.getShowStatusHints() && activeTab == pianoRollTab && anchored;
    if (statusBar.isVisible() != shown)
        statusBar.setVisible (shown);
}

// stepHostedSynth (43) lives with the hosted synth's other links in panels/HostedSynthWiring.cpp.

void QuillotoneAudioProcessorEditor::stepTransportAndPlayhead()
{
    transport->tick();
}

void QuillotoneAudioProcessorEditor::stepSpaceLock()
{
    transport->tickSpaceLock();
}

void QuillotoneAudioProcessorEditor::stepSoundButton()
{
    const bool on = !processor.isOutputMuted();
    if (soundButton.outputOn != on)
    {
        soundButton.outputOn = on;
        soundButton.repaint();
    }
    const float level = processor.getBlockDisplay().peakOverall();
    const bool lit = soundButton.lit ? level >= 0.0008f : level >= 0.004f;
    if (lit != soundButton.lit)
    {
        soundButton.lit = lit;
        soundButton.repaint();
    }
}

void QuillotoneAudioProcessorEditor::stepPlayheadRepaint()
{
    transport->repaintPlayhead();
}

int QuillotoneAudioProcessorEditor::wantedTimerInterval (bool playing, bool mouseDownOnRoll, int tab)
{
    return (playing || mouseDownOnRoll) && tab == pianoRollTab ? 16 : 33;
}

void QuillotoneAudioProcessorEditor::stepTimerRate()
{
    const bool playing = processor.isHostPlaying() || processor.isInternalTransportPlaying();
    bool mouseOnRoll = mouseDownOnRollForTests;
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() != nullptr
            && (source.getComponentUnderMouse() == &pianoRoll || pianoRoll.isParentOf (source.getComponentUnderMouse())))
            mouseOnRoll = true;
    const int target = wantedTimerInterval (playing, mouseOnRoll, activeTab);
    if (std::abs (getTimerInterval() - target) > 5)
        startTimer (target);
}

void QuillotoneAudioProcessorEditor::stepRollInvalidation()
{
    auto& shared = SharedLoopState::get();
    const int now = processor.rollInvalidation.load();
    if (now != shared.rollInvalidation)
    {
        shared.rollInvalidation = now;
        pianoRoll.repaint();
    }
}

void QuillotoneAudioProcessorEditor::stepRecordedNotes()
{
    transport->drainRecorded();
}

void QuillotoneAudioProcessorEditor::beginCcLearn (int laneId)
{
    quillotone::beginCcLearn (pianoRoll, laneId);
}

void QuillotoneAudioProcessorEditor::stepCcLearn()
{
    // The counter first, then the code and channel of one message (the newest when several came).
    const auto probe = processor.getLearnProbe();
    quillotone::captureCcLearn (pianoRoll, probe.counter, probe.code, probe.channel);
}

void QuillotoneAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    windowKeys.attach();
}

void QuillotoneAudioProcessorEditor::stepRollFocus()
{
    // The roll takes the keys while the window has them but nothing inside the editor does: when the
    // window gains the focus the framework hands it to the window itself.
    if (!pianoRoll.isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || (focused != this && focused->isParentOf (this)))
        pianoRoll.grabKeyboardFocus();
}

void QuillotoneAudioProcessorEditor::showToast (const juce::String& title, const juce::String& subtitle)
{
    pianoRoll.showStatusToast (title, subtitle); // tells noteToast through the keys' hook
}

void QuillotoneAudioProcessorEditor::noteToast (const juce::String& title, const juce::String& subtitle)
{
    lastToastTitle = title;
    ++toastsShownForTests;
    toast.placeIn (pianoRoll.getBounds(), currentUiScaleFactor());
    toast.show (title, subtitle);
}

juce::File QuillotoneAudioProcessorEditor::getWindowReportFile()
{
    return getAppDataFolder().getChildFile ("window-report.txt");
}

void QuillotoneAudioProcessorEditor::writeStartupWindowReport()
{
    const auto text = startupWindowReportText (writeWindowReport (*this, currentUiScaleFactor()), loop.fitLog, hostScaleHistory);
    writeWindowReportFile (getWindowReportFile(), text);
}
