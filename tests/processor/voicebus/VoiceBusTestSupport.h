/*
 * Gives a voice-bus test segment names built from a tag and the process id, so that test processes
 * running side by side do not share memory.
 */
#pragma once

#include "processor/voicebus/SharedMemorySegment.h"
#include "processor/voicebus/VoiceBus.h"

#include <string>
#include <unistd.h>

namespace midiiotest
{
    // Segment names of our own (never the real "QuillotoneVoiceBus_"), unlinked when done.
    struct ScopedBusNames
    {
        explicit ScopedBusNames (const std::string& tag)
            : prefix ("QtTestVoiceBus_" + tag + "_" + std::to_string (::getpid()) + "_")
        {
            // A run that was killed never reached its destructor, and process ids are reused, so
            // old segments are removed before the first open.
            unlinkAll();
        }
        ~ScopedBusNames() { unlinkAll(); }
        void unlinkAll() const
        {
            for (int i = 0; i < quillotone::voiceBusCount; ++i)
                quillotone::SharedMemorySegment::unlink (quillotone::VoiceBus::segmentName (prefix, i));
        }
        std::string name (int index) const { return quillotone::VoiceBus::segmentName (prefix, index); }

        std::string prefix;
    };
} // namespace midiiotest
