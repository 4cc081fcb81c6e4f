/*
 * Runs the transport's playlist and video follow-up. One step takes the playlist mode from cursor
 * and marker moves, publishes it to the processor as flags and refreshes the strip. The other
 * picks the beat, playing state and label the video gets. Both read the position the transport
 * holds, and the mode set by the first decides which source the second prefers.
 */
#include "editor/transport/EditorTransport.h"

#include "pianoroll/PianoRollEditor.h"
#include "playlist/PlaylistView.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>

namespace quillotone
{
    void EditorTransport::moveToPlaylistCursor (double beat)
    {
        beat = std::max (0.0, beat);
        playlistMode = 1;
        roll.getState().playMarkerBeat = beat;
        lastRollMarkerBeat = beat; // the cursor's own move does not leave the playlist
        roll.repaint();
    }

    void EditorTransport::tickPlaylist()
    {
        if (hooks.syncPlaylistView)
            hooks.syncPlaylistView();
        // Moving the roll's marker leaves playlist playback; the first tick only records it.
        const double marker = roll.getState().playMarkerBeat;
        // An exact comparison is enough, because the remembered beat is a plain copy of the
        // marker. The start value of -1.0e9 marks "nothing seen yet".
        if (marker != lastRollMarkerBeat)
        {
            if (lastRollMarkerBeat > -1.0e8)
                playlistMode = 0;
            lastRollMarkerBeat = marker;
        }
        auto* view = hooks.playlistView ? hooks.playlistView() : nullptr;
        const bool visible = view != nullptr && view->isVisible();
        auto& flags = processor.getPlaylistFlags();
        flags.playlistMode.store (playlistMode == 1);
        // Mode 1 alone is not enough for playback: hiding the strip switches this flag off while
        // the mode itself stays, so showing the strip again resumes it.
        flags.playlistPlayback.store (visible && playlistMode == 1 && !processor.isPlaylistTrivial());
        // Comes after the flags are stored and before the early returns, so it also runs with no
        // playlist view.
        processor.refreshPlaylistSequence();
        if (view == nullptr)
            return;
        view->followsPlaylist = processor.getPlaybackMode() == 1 || playlistMode == 1;
        if (!visible)
            return;
        if (playlistMode == 1 && position.playingNow)
            view->setPlayheadBeat (position.transportBeat);
        // The sum of all pattern versions is a cheap change test: one version going from 5 to 6
        // moves it and repaints the strip once.
        std::int64_t sum = 0;
        for (const auto& p : processor.getPatternBank().patterns())
            if (p->sequence != nullptr)
                sum += (std::int64_t) p->sequence->getVersion();
        if (sum != playlistVersionSum)
        {
            playlistVersionSum = sum;
            view->repaint();
        }
    }

    void EditorTransport::tickVideoSource()
    {
        // Where the video's beat comes from: the roll, its marker while stopped, the playlist, or
        // the host's cursor once it moved.
        juce::String source = "roll";
        double beat = position.transportBeat;
        bool playing = position.playingNow;
        // Set when the playlist runs but the shown pattern is not heard; the video is then paused
        // instead of synced.
        bool silent = false;
        if (!position.playingNow)
        {
            source = "roll marker";
            beat = roll.getState().playMarkerBeat;
        }
        bool hostCursorTest = !position.playingNow;
        if (playlistMode == 1)
        {
            hostCursorTest = false;
            if (playlistBeat >= 0.0)
            {
                source = "playlist";
                beat = playlistBeat;
                playing = true;
            }
            else if (position.playingNow)
            {
                source = "playlist (pattern silent)";
                silent = true;
            }
            else
            {
                source = "roll marker";
                beat = roll.getState().playMarkerBeat;
                hostCursorTest = true;
            }
        }
        if (hostCursorTest && isPlugin && processor.isHostPositionValid() && !processor.isHostPlaying())
        {
            const double cursor = processor.getHostPosition();
            if (std::abs (cursor - lastCursorSeen) > 1e-6)
            {
                // The first reading only records where the host's cursor rests.
                if (lastCursorSeen > -1.0e8)
                    cursorMoved = true;
                lastCursorSeen = cursor;
            }
            if (!cursorMoved)
                source = "roll marker (DAW cursor idle)";
            else
            {
                source = "DAW cursor";
                // Host beats count from the song's start, the sketch's from its loop bar. With
                // start bar 5 and 4 beats per bar the offset is 16, so cursor 18 gives beat 2,
                // while cursor 10 lies before the sketch and leaves the marker's beat.
                const double offset = (processor.getSketchSettings().loopStartBar - 1.0) * processor.getBeatsPerBar();
                if (cursor - offset >= 0.0)
                    beat = cursor - offset;
            }
        }
        // The standalone program shows no source label outside playlist mode, though the beat is
        // still sent.
        if (!isPlugin && playlistMode != 1)
            source = {};
        playheadSource = source;
        if (silent)
        {
            if (hooks.pauseVideo)
                hooks.pauseVideo (source);
        }
        else if (hooks.syncVideo)
            hooks.syncVideo (beat, playing, source);
    }
} // namespace quillotone
