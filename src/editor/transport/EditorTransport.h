#pragma once

#include "editor/transport/RecordDrainStep.h"
#include "editor/transport/SpaceLock.h"
#include "editor/transport/TransportMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

class QuillotoneAudioProcessor;
class PianoRollEditor;
class PlaylistView;

namespace quillotone
{
    // The editor's transport: what plays and where, the roll's drawn playhead (eased at the tick,
    // moved on at display rate between ticks), its repaint strip, the loop written back to the
    // processor, and the actions the header's buttons and keys call. Message thread only; the editor
    // owns one and destroys it before the roll.
    class EditorTransport
    {
    public:
        struct Hooks
        {
            // Where the roll's strip repaints go (the roll's repaint when empty; tests spy on it).
            std::function<void (juce::Rectangle<int>)> repaintRoll;
            std::function<double()> nowSeconds;  // high-resolution clock in seconds when empty
            std::function<int()> activeTab;      // 0 while the roll is shown
            std::function<void (bool playing)> playingChanged; // the play button's flag
            std::function<void()> pressSpace;          // a Space key press into the editor
            std::function<void*()> hostedEditorWindow;  // the hosted plug-in editor's native window
            std::function<void()> sketchLoaded;         // a freshly loaded sketch counts as saved
            std::function<PlaylistView*()> playlistView; // the playlist strip (none: no playlist)
            std::function<void()> syncPlaylistView;      // the strip's visibility follows the setting first
            std::function<int()> shownPatternId;         // the pattern the roll shows
            // The reference video: where its playhead is and where the beat comes from.
            std::function<void (double beat, bool playing, const juce::String& source)> syncVideo;
            std::function<void (const juce::String& source)> pauseVideo;
        };

        EditorTransport (QuillotoneAudioProcessor& processor, PianoRollEditor& roll, Hooks hooks);
        ~EditorTransport();

        //==========================================================================================
        // Actions for the header's buttons and the keys.
        // Plays from the roll's marker (or its ruler range, after a count-in when one is wanted), or
        // stops what plays: what the header's Play button calls.
        void togglePlay();
        void play (double fromBeat);
        // Stops the own transport; the playhead returns to the marker.
        void stop();
        bool isPlaying() const;
        // Arms or disarms MIDI recording.
        void setRecordArmed (bool armed);
        void toggleRecordArm();

        //==========================================================================================
        // The loop's steps: transport and playhead (44), playhead repaint (47), the drain (51).
        void tick();
        void repaintPlayhead();
        void drainRecorded() { drain.tick(); }
        // Step 45: Space while the hosted synth's window has the focus.
        bool tickSpaceLock();
        // The display-refresh callback's work: moves the drawn playhead on between ticks.
        void extrapolatePlayhead();
        // Step 40: the metronome beats whose time has come (the header draws them from getBeatFlash)
        // and, every 60 ticks, the output latency of the standalone program's device. True when the
        // tempo display's beat changed.
        bool updateMetronomeFlash();
        const BeatFlash& getBeatFlash() const noexcept { return beatFlash; }

        //==========================================================================================
        // What tests and the editor read.
        const TransportPosition& getPosition() const noexcept { return position; }
        const PlayheadMotion& getMotion() const noexcept { return motion; }
        bool hasVBlankAttachment() const noexcept { return vblank != nullptr; }
        int getLastPlayheadX() const noexcept { return lastPlayheadX; }
        int getLastHostCursorX() const noexcept { return lastCursorX; }
        const TriggerSlotStrips& getTriggerSlotStrips() const noexcept { return slotStrips; }
        RecordDrainStep& getDrain() noexcept { return drain; }
        // How far either side of the playhead line its repaint reaches.
        int getPlayheadRepaintMargin() const;
        // Reads the processor and the roll as the tick does (exposed for tests).
        TransportReading read() const;

        // Playlist playback: mode 1 plays the arrangement and the roll shows where its pattern is
        // heard. Moving the roll's marker leaves it; the playlist's cursor enters it.
        int getPlaylistMode() const noexcept { return playlistMode; }
        void setPlaylistMode (int mode) noexcept { playlistMode = mode; }
        void moveToPlaylistCursor (double beat);
        // The shown pattern's beat while the playlist plays (-1: the pattern is silent now).
        double getPlaylistBeat() const noexcept { return playlistBeat; }
        // The label of where the video's beat comes from, as the video window shows it.
        const juce::String& getPlayheadSource() const noexcept { return playheadSource; }
        bool isPlugin = false; // plug-in builds follow the host's cursor while stopped
        // The video follows the roll's marker again until the host's cursor moves once more.
        void followRollMarkerAgain() noexcept { cursorMoved = false; }

        // The sketch's view values into the roll, and back.
        // A sketch loaded anew brings its own loop; an editor reopened over the same sketch takes up
        // the processor's loop as the last one left it.
        void restoreView (bool sketchLoaded);
        void storeView();

    private:
        void trackRecordedLength();
        void writeLoopBack();
        void tickPlaylist();
        void repaintRulerWhenChanged();
        void repaintHostCursor();
        void repaintTriggerSlots (double beat, int margin);
        void tickVideoSource();
        void writeSnapSettings();
        void updateVBlank();
        void repaintStrip (int x, int width);
        double now() const;
        int tab() const;

        QuillotoneAudioProcessor& processor;
        PianoRollEditor& roll;
        Hooks hooks;
        RecordDrainStep drain;

        TransportHold hold;
        TransportPosition position;
        PlayheadMotion motion;
        int lastPlayheadX = -1;
        float lastZoomX = 0.0f, lastScrollX = 0.0f, lastZoomY = 0.0f;
        bool playButtonPlaying = false;
        BeatFlash beatFlash;
        bool timeSnapSeen = true, pitchSnapSeen = true;
        SpaceLock spaceLock;
        int latencyTicks = 0;
        std::unique_ptr<juce::VBlankAttachment> vblank;
        int playlistMode = 0;
        double playlistBeat = -1.0;
        double lastRollMarkerBeat = -1.0e9;
        std::int64_t playlistVersionSum = -1;
        double lastCursorSeen = -1.0e9;
        bool cursorMoved = false;
        juce::String playheadSource;
        std::uint64_t lastRulerKey = 0;
        int lastCursorX = -1;
        TriggerSlotStrips slotStrips;
    };
} // namespace quillotone
