#include "processor/midi/HostMidiWriter.h"

#include <cstring>

namespace quillotone
{
    namespace
    {
        // JUCE 7's MidiBuffer does not say how much storage it has. Its byte array is one heap
        // pointer followed by the allocated and used counts (ArrayBase); the layout is pinned here
        // and checked by the tests against what ensureSize reserves.
        static_assert (sizeof (juce::Array<juce::uint8>) == sizeof (void*) + 2 * sizeof (int));
    } // namespace

    size_t HostMidiWriter::storageOf (const juce::MidiBuffer& buffer) noexcept
    {
        int allocated = 0;
        std::memcpy (&allocated, reinterpret_cast<const char*> (&buffer.data) + sizeof (void*), sizeof (int));
        // A count below what is in use cannot be the storage: treat it as unknown.
        return allocated >= buffer.data.size() ? (size_t)allocated : 0;
    }
    void HostMidiWriter::prepare (int carryBytes)
    {
        carry.ensureSize ((size_t)carryBytes);
        next.ensureSize ((size_t)carryBytes);
        reset();
    }

    void HostMidiWriter::reset() noexcept
    {
        carry.clear();
        next.clear();
        dropped = 0;
    }

    void HostMidiWriter::keep (juce::MidiBuffer& into, const juce::uint8* data, int size) noexcept
    {
        if ((size_t)into.data.size() + bytesOf (size) <= storageOf (into))
            into.addEvent (data, size, 0);
        else
            ++dropped;
    }

    void HostMidiWriter::write (juce::MidiBuffer& host, const juce::MidiBuffer& events) noexcept
    {
        host.clear();
        const size_t room = storageOf (host);
        if (room == 0)
        {
            // Nobody reserved anything: there is no storage to respect.
            for (const auto meta : carry)
                host.addEvent (meta.data, meta.numBytes, 0);
            carry.clear();
            host.addEvents (events, 0, -1, 0);
            return;
        }

        size_t used = 0;
        bool full = false;
        next.clear();
        auto place = [&] (const juce::uint8* data, int size, int sample)
        {
            const size_t need = bytesOf (size);
            if (!full && used + need <= room)
            {
                host.addEvent (data, size, sample);
                used += need;
            }
            else
            {
                // Once one event waits, every later one waits behind it, so the order holds.
                full = true;
                keep (next, data, size);
            }
        };
        for (const auto meta : carry)
            place (meta.data, meta.numBytes, 0);
        for (const auto meta : events)
            place (meta.data, meta.numBytes, meta.samplePosition);
        carry.swapWith (next);
    }
} // namespace quillotone
