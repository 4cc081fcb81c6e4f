#pragma once

#include "model/NoteSequence.h"
#include "processor/BlockTransport.h"
#include "processor/StateSwitchAsync.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace quillotone
{
    // Appends "%H:%M:%S" + message + CR LF to the breadcrumb log "plugin_load_breadcrumbs.log" in the
    // program's application-data folder (line ends inside the message become CR LF too). Nothing is
    // written when the file cannot be opened. Message thread.
    void writeBreadcrumb (const juce::String& message);
    juce::File breadcrumbLogFile();

    // Auditions: a note list played once (or looped) through its own sequence on the processor's
    // own transport while the sketch is silent. Dialog "Preview" buttons (source 0) and the piano
    // roll's chord-stamp audition (source 1) use it.
    //
    // Message thread. The audio block reads the audition's flags and beats and the sequence's
    // published snapshot; the block ends a non-looping audition at its end beat itself.
    class NoteAudition
    {
    public:
        enum Source : int
        {
            editorPreview = 0,
            chordStampAudition = 1
        };

        static constexpr double kMinLengthBeats = 0.25;

        NoteAudition (NoteSequence& auditionSequence, AuditionTransport& audition, InternalTransport& transport,
                      const std::atomic<bool>& hostPlaying, const PlaylistFlags& playlist);

        // False (and nothing changes) for an empty list, while the host's transport plays, or in
        // playlist mode with no audition running.
        bool startPreview (const NoteSequence::NoteList& notes, double startBeat, double lengthBeats, bool loop,
                           int source);
        // -1 stops any audition; 0 or 1 only one started by that source.
        void stopPreview (int sourceFilter);
        // Replaces the notes of a running chord-stamp audition without restarting it.
        bool updatePreview (const NoteSequence::NoteList& notes, double startBeat, double lengthBeats);
        // Starts the processor transport at the beat, or stops it (and any audition) when it runs.
        void toggleTransport (double startBeat);

        bool isActive() const noexcept { return audition.active.load(); }
        int getSource() const noexcept { return audition.source; }
        std::uint64_t getVersionAtLastUpdate() const noexcept { return versionAtUpdate; }

    private:
        static NoteData prepared (const NoteData& note);

        NoteSequence& sequence;
        AuditionTransport& audition;
        InternalTransport& transport;
        const std::atomic<bool>& hostPlaying;
        const PlaylistFlags& playlist;
        std::uint64_t versionAtUpdate = 0;
    };
} // namespace quillotone
