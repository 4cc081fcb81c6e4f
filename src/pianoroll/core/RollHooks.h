#pragma once

#include "export/FileChooserRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace juce
{
class Graphics;
}

namespace quillotone
{
class MtsClient;
class ScreenSampler;

// The three clocks the roll reads. The millisecond counter wraps at 32 bits: take differences with
// elapsedMs. Tests replace them with fakes.
struct RollClocks
{
    std::function<std::uint32_t()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };
    std::function<double()> hiResMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<std::int64_t()> wallMs = [] { return juce::Time::currentTimeMillis(); };

    static std::uint32_t elapsedMs (std::uint32_t now, std::uint32_t then) noexcept { return now - then; }
    // Signed distance to a deadline on the wrapping counter: >= 0 once it is reached.
    static std::int32_t untilReached (std::uint32_t now, std::uint32_t deadline) noexcept
    {
        return (std::int32_t) (now - deadline);
    }
};

// Features of other parts of the roll that its 33 ms loop steps on each tick, filled in by the
// feature that brings them; an empty one is skipped. Those that answer bool report work that keeps
// the loop running.
struct TickFeatures
{
    std::function<bool()> advanceTimedPaintLayers; // true while a timed layer is pending
    std::function<void()> finishGhostClear;         // stops and clears the held ghost
    std::function<void()> updateStatesPanel;        // the sequence-states panel from the processor
    std::function<void()> prepareStampPreview;      // the stamp preview follows the selection
    std::function<void()> updateStampAudition;
    std::function<std::uint64_t()> stampChordKey;   // the chord choice a dismissed root waits to change
    std::function<bool()> pollExternalTuning;       // true when the grid was retuned
    std::function<void()> advanceNoteOperations;    // the timer-driven note operations
    std::function<void()> chordAudition;            // audition key, stamp preview gate, chord audition
    std::function<void()> performCapture;           // one step of a running Perform capture
};

// Side effects of the roll that tests replace: clocks, status text, the host-window key post.
struct RollHooks
{
    RollClocks clocks;
    std::function<void (const juce::String& text, int durationMs)> statusMessage;
    // The Tuning Snap panel's reads: the roll's microtuning client (made on first use) and the
    // count of notes the current tuning setting would change.
    std::function<MtsClient*()> mtsClient;
    std::function<int()> countNotesOffTuning;
    // Asks for a file to open (the tuning import); empty: the framework's own chooser.
    ChooseFileHook chooseFile;
    // Posts a Space key-down and key-up to the top-level native window holding the roll (no-op on
    // Linux unless the windowing layer supplies one).
    std::function<void()> postSpaceToHostWindow;
    // Rebuilds the folded keyboard's rows after a mouse release (empty until folding has its rule).
    std::function<void()> rebuildFoldedRows;
    // Ends an open tool window's edit mode (its dialogs bring it).
    std::function<void()> endToolWindowEdit;
    std::function<void()> showToolCursor; // the roll's cursor becomes its current tool's
    std::function<void()> openMidiSettings; // the editor's MIDI settings dialog (empty: none)
    // Opens a web address in the default browser (the Help overlay's documentation, the privacy page).
    std::function<void (const juce::String& address)> openAddress = [] (const juce::String& address)
    { juce::URL (address).launchInDefaultBrowser(); };
    // The Stretch MIDI to BPM panel over the roll, both tempo fields at the value (empty: none).
    std::function<void (double bpm)> openStretchPanel;
    // The editor's full-screen switch and its state; set in the standalone program only.
    std::function<void()> onToggleFullscreen;
    std::function<bool()> isFullscreenQuery;
    // The editor's size lock: true keeps its size when the interface scale changes (empty: unlocked).
    std::function<bool()> isSizeLocked;
    // Escape on the roll closes an open equation dialog; true when one was open.
    std::function<bool()> closeEquationDialog;
    // What a note drawn by the pointer takes after it went in (its defaults and its row's colour).
    std::function<void (int id, int noteNumber)> finishNewNote;
    // Hands files to another program as an external drag (empty: JUCE's external file drag, XDND
    // on Linux, with moving not allowed); false when no drag started.
    std::function<bool (const juce::StringArray& files)> dragFilesOut;
    // The live tools' left presses in the note grid (core/RollPlumbing.cpp): the Perform tool
    // arms its capture or sounds the pitch, the Stamp tool places its ghost and starts its chord
    // audition. True when the press was taken.
    std::function<bool (float x, float y, bool ctrl)> performPress, stampGridPress;
    // The Perform tool's release: a running capture becomes its note (true when one was running).
    std::function<bool (float x, float y)> performRelease;
    // The Stamp tool's release of a placement, Enter (commit) and Escape (dismiss) on a shown root,
    // and its two painters (stamps/StampTool.cpp). True when taken.
    struct Stamp
    {
        std::function<bool (float x, float y)> release;
        std::function<bool (float x, float y, bool shift)> panelPress;
        std::function<bool (bool escape)> rootKey;
        std::function<void (juce::Graphics&)> drawPreview, drawRootChord, drawPanel, drawPatternGhost, drawSaveForm;
        std::function<void()> panic; // Escape's panic: every chord audition voice ends
    } stamp;
    // The note designer floating over the roll (panels/RollNoteDesigner.cpp): its painter, and the
    // press (true when taken), drag (true while one of its controls follows) and release.
    struct Designer
    {
        std::function<void (juce::Graphics&)> draw;
        std::function<bool (float x, float y, bool right)> press;
        std::function<bool (float x, float y, bool ctrl)> drag;
        std::function<void()> release;
    } designer;
    std::function<void (juce::Graphics&)> drawPerformOverlay; // the Perform tool's overlay
    TickFeatures tick;
    // Reads screen pixels for the eyedropper: one sampler made as it opens, kept until it closes
    // (the program installs the X11 one; empty: no pixel can be read).
    std::function<std::unique_ptr<ScreenSampler>()> makeScreenSampler;
    std::function<void()> closeEyedropper; // the roll's own, for the keys

};

} // namespace quillotone
