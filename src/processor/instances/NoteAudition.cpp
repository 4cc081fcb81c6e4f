/*
 * Plays a note list through a separate sequence by driving the processor's own transport, and
 * appends diagnostic lines to a log file. startPreview fills the sequence, sets the beat range and
 * then raises the active and playing flags; stopPreview lowers them and posts a stop request.
 * updatePreview swaps notes and range while the flags stay up, and toggleTransport works the same
 * transport directly. The audition and transport state is held by reference and shared with the
 * audio block, so the order of the stores matters.
 */
#include "processor/instances/NoteAudition.h"

#include "settings/AppSettings.h"

namespace quillotone
{
    namespace
    {
        juce::String flag (bool on)
        {
            return on ? "1" : "0";
        }
        juce::String beats (double b)
        {
            return juce::String (b, 2);
        }
    } // namespace

    juce::File breadcrumbLogFile()
    {
        return getAppDataFolder().getChildFile ("plugin_load_breadcrumbs.log");
    }

    void writeBreadcrumb (const juce::String& message)
    {
        const auto file = breadcrumbLogFile();
        // The folder is not created here: until it exists, messages are dropped.
        if (!file.getParentDirectory().isDirectory())
            return;
        // JUCE positions a stream on an existing file at its end, so earlier lines are kept.
        juce::FileOutputStream out (file, 16384);
        if (!out.openedOk())
            return;
        auto text = juce::Time::getCurrentTime().formatted ("%H:%M:%S") + message;
        // CR LF pairs shrink to one LF first; otherwise the CR and the LF of a pair would each
        // turn into a line end of their own.
        text = text.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
        out.writeText (text + "\r\n", false, false, nullptr);
    }

    NoteAudition::NoteAudition (NoteSequence& seq, AuditionTransport& a, InternalTransport& t,
                                const std::atomic<bool>& host, const PlaylistFlags& p)
        : sequence (seq), audition (a), transport (t), hostPlaying (host), playlist (p)
    {
    }

    // Works on a copy, so the caller's notes keep their own group, ghost and solo values.
    NoteData NoteAudition::prepared (const NoteData& note)
    {
        NoteData n = note;
        n.stackGroup = 0;
        n.ghosted = false;
        n.solo = true;
        return n;
    }

    bool NoteAudition::startPreview (const NoteSequence::NoteList& notes, double startBeat, double lengthBeats,
                                     bool loop, int source)
    {
        if (source == editorPreview)
            writeBreadcrumb ("startPreview: notes=" + juce::String ((int)notes.size()) + " first=" +
                             (notes.empty() ? juce::String ("-") : juce::String (notes.front().noteNumber)) +
                             " start=" + beats (startBeat) + " len=" + beats (lengthBeats) + " | before: active=" +
                             flag (audition.active.load()) + " local=" + flag (transport.playing.load()) +
                             " host=" + flag (hostPlaying.load()) + " beat=" + beats (transport.position.load()) +
                             " pendingStop=" + flag (transport.stopRequest.load()));

        if (notes.empty() || hostPlaying.load())
            return false;
        // In playlist mode a running audition may still be replaced by a new one.
        if (playlist.playlistMode.load() && !audition.active.load())
            return false;

        // Either branch leaves the transport stopped with a stop request posted before the
        // sequence is refilled.
        if (audition.active.load())
            stopPreview (-1);
        else if (transport.playing.load())
        {
            transport.playing.store (false);
            transport.stopRequest.store (true);
        }

        // Zero means no updatePreview has succeeded since this start.
        versionAtUpdate = 0;
        sequence.clearNotes();
        sequence.beginBatch();
        for (const auto& note : notes)
            sequence.insertNote (prepared (note));
        sequence.endBatch();

        audition.start = startBeat;
        // A start of 4 with a length of 0.1 ends at 4.25, so a zero or negative length still gives
        // a range to play.
        audition.end = startBeat + std::max (lengthBeats, kMinLengthBeats);
        audition.loop = loop;
        audition.source = source;
        audition.generation.fetch_add (1);
        // Raised after the range and source, and playing after the position, so a reader that sees
        // a flag go up finds the values that belong to it.
        audition.active.store (true);
        transport.returnPosition = startBeat;
        transport.position.store (startBeat);
        transport.playing.store (true);

        if (source == editorPreview)
            writeBreadcrumb ("startPreview: STARTED, previewSeq notes=" + juce::String (sequence.getNoteCount()) +
                             " gen=" + juce::String ((juce::int64)sequence.getVersion()));
        return true;
    }

    void NoteAudition::stopPreview (int sourceFilter)
    {
        if (!audition.active.load())
            return;
        if (sourceFilter >= 0 && sourceFilter != audition.source)
            return;
        if (audition.source == editorPreview)
            writeBreadcrumb ("stopPreview: active=1 local=" + flag (transport.playing.load()));
        // With the transport already stopped, only the active flag is left to lower.
        if (transport.playing.load())
        {
            transport.playing.store (false);
            transport.stopRequest.store (true);
        }
        audition.active.store (false);
    }

    bool NoteAudition::updatePreview (const NoteSequence::NoteList& notes, double startBeat, double lengthBeats)
    {
        if (!audition.active.load() || audition.source != chordStampAudition || notes.empty())
            return false;
        NoteSequence::NoteList list;
        list.reserve (notes.size());
        for (const auto& note : notes)
            list.push_back (prepared (note));
        // Position, loop and generation stay as they are, which is what lets playback carry on
        // through the swap.
        sequence.setNotesRenumbered (list);
        audition.start = startBeat;
        audition.end = startBeat + std::max (lengthBeats, kMinLengthBeats);
        // Read after the swap, so a later difference from the sequence's version means something
        // else changed the notes.
        versionAtUpdate = sequence.getVersion();
        return true;
    }

    void NoteAudition::toggleTransport (double startBeat)
    {
        // The transport decides here, not the audition, and neither the host nor playlist mode is
        // consulted.
        if (!transport.playing.load())
        {
            transport.returnPosition = startBeat;
            transport.position.store (startBeat);
            transport.playing.store (true);
        }
        else
        {
            transport.playing.store (false);
            audition.active.store (false);
            transport.stopRequest.store (true);
        }
    }
} // namespace quillotone
