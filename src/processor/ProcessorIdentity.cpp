/*
 * Supplies the plug-in's name, tail length, host check and CLAP note-port answers, and writes CLAP
 * note events to an output queue. The two basic senders fill one event on the stack and push it by
 * its header. The channel-wide functions build on them by walking the notes the tracker holds: a
 * release sends a note-off for each and empties the channel, while an expression leaves the
 * tracker unchanged.
 */
#include "processor/ProcessorIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillotone
{
    juce::String processorName (bool midiEffectBuild)
    {
        return midiEffectBuild ? "Quillotone MIDI FX" : "Quillotone";
    }

    double processorTailLengthSeconds() noexcept
    {
        // Long enough for the reverb and the longest release to ring out after the host stops.
        return 10.0;
    }

    // The match is case-sensitive and may sit anywhere in the path, so a folder with that name
    // counts as well as the program itself.
    bool hostPathIsBitwig (const juce::String& hostPath)
    {
        return hostPath.contains ("Bitwig Studio");
    }

    bool isHostBitwig()
    {
        // A function-local static: initialised once, thread-safely, on the first call.
        static const bool answer = juce::PluginHostType().isBitwigStudio();
        return answer;
    }

    namespace clapcaps
    {
        bool isInputMainPort (int portIndex) noexcept
        {
            return portIndex == 0;
        }

        bool supportsOutboundEvents (bool clapNoteOutputOn, bool writerOutputOpen) noexcept
        {
            return clapNoteOutputOn || writerOutputOpen;
        }

        bool supportsClapNoteDialect (bool isInputPort, bool hostIsBitwig) noexcept
        {
            return !isInputPort && hostIsBitwig;
        }

        // Adds one condition to supportsClapNoteDialect, so a preferred dialect is also a
        // supported one. The two must keep agreeing when either is changed.
        bool prefersClapNoteDialect (bool isInputPort, bool hostIsBitwig, bool clapNoteOutputOn) noexcept
        {
            return !isInputPort && hostIsBitwig && clapNoteOutputOn;
        }
    } // namespace clapcaps

    void sendClapNoteEvent (clap::OutputEventQueue& queue, std::uint16_t type, std::uint32_t time, std::int32_t noteId,
                            int channel, int key, double velocity) noexcept
    {
        clap::NoteEvent e;
        // In CLAP the size counts the whole event, header included, so the queue can copy all of
        // it through the header reference before e goes out of scope.
        e.header.size = sizeof (clap::NoteEvent);
        e.header.time = time;
        e.header.type = type;
        e.noteId = noteId;
        e.channel = (std::int16_t)channel;
        e.key = (std::int16_t)key;
        e.velocity = velocity;
        queue.tryPush (e.header);
    }

    void sendClapNoteExpression (clap::OutputEventQueue& queue, std::uint32_t time, std::int32_t expressionId,
                                 std::int32_t noteId, int channel, int key, double value) noexcept
    {
        clap::NoteExpressionEvent e;
        e.header.size = sizeof (clap::NoteExpressionEvent);
        e.header.time = time;
        e.header.type = clap::noteExpression;
        e.expressionId = expressionId;
        e.noteId = noteId;
        e.channel = (std::int16_t)channel;
        e.key = (std::int16_t)key;
        e.value = value;
        queue.tryPush (e.header);
    }

    // A channel outside the tracker's range does nothing. With two held notes, two note-offs go
    // out at the same time stamp, each with its own note id and key and velocity 0.
    void releaseClapNotesOfChannel (clap::NoteTracker& tracker, clap::OutputEventQueue& queue, std::uint32_t time,
                                    int channel) noexcept
    {
        if (channel < 0 || channel >= clap::NoteTracker::numChannels)
            return;
        auto& held = tracker.channels[(size_t)channel];
        for (int i = 0; i < held.count; ++i)
            sendClapNoteEvent (queue, clap::noteOff, time, held.notes[(size_t)i].noteId, channel,
                               held.notes[(size_t)i].key, 0.0);
        // Reset after the loop, which still reads the count. A second release of this channel then
        // sends nothing.
        held.count = 0;
    }

    void releaseAllClapNotes (clap::NoteTracker& tracker, clap::OutputEventQueue& queue, std::uint32_t time) noexcept
    {
        for (int ch = 0; ch < clap::NoteTracker::numChannels; ++ch)
            releaseClapNotesOfChannel (tracker, queue, time, ch);
    }

    // Spreads one channel-wide value over the notes held there: three held notes give three events
    // with the same value, each addressed by its own id and key. With no note held, nothing is
    // sent.
    void sendClapChannelExpression (const clap::NoteTracker& tracker, clap::OutputEventQueue& queue, std::uint32_t time,
                                    int channel, std::int32_t expressionId, double value) noexcept
    {
        if (channel < 0 || channel >= clap::NoteTracker::numChannels)
            return;
        const auto& held = tracker.channels[(size_t)channel];
        for (int i = 0; i < held.count; ++i)
            sendClapNoteExpression (queue, time, expressionId, held.notes[(size_t)i].noteId, channel,
                                    held.notes[(size_t)i].key, value);
    }
} // namespace quillotone
