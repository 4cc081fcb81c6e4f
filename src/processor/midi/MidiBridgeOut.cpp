/*
 * Carries the block's outgoing MIDI from the audio thread to an output port and thins out dense
 * controller streams on the way. enqueue copies events into a ring, and long ones into a byte
 * arena, then signals; serviceOnce, called by run when the object has its own thread, empties the
 * ring through takeSlot. takeSlot sends a message or holds it as the newest value of its stream,
 * and serviceOnce sends held values once their interval has passed. openOutput and closeOutput
 * change the device with the thread stopped, and deviceOpen tells enqueue whether to accept
 * anything.
 */
#include "processor/midi/MidiBridgeOut.h"
#include "processor/midi/MidiDeviceLookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace quillotone
{
    namespace
    {
        class SystemMidiOutputPort : public MidiOutputPort
        {
        public:
            // Takes over a device that must not be null, as the methods use it unchecked;
            // openDevice tests for that first.
            explicit SystemMidiOutputPort (std::unique_ptr<juce::MidiOutput> d) : device (std::move (d)) {}
            void sendMessageNow (const juce::MidiMessage& message) override { device->sendMessageNow (message); }
            void clearPendingMessages() override { device->clearAllPendingMessages(); }

        private:
            std::unique_ptr<juce::MidiOutput> device;
        };

        class SystemMidiOutputProvider : public MidiOutputPortProvider
        {
        public:
            juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
            {
                return juce::MidiOutput::getAvailableDevices();
            }
            std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
            {
                auto device = juce::MidiOutput::openDevice (identifier);
                if (device == nullptr)
                    return nullptr;
                return std::make_unique<SystemMidiOutputPort> (std::move (device));
            }
        };
    } // namespace

    std::unique_ptr<MidiOutputPortProvider> MidiOutputPortProvider::createSystemProvider()
    {
        return std::make_unique<SystemMidiOutputProvider>();
    }

    //==============================================================================================
    WakeSignal::WakeSignal()
    {
        ::sem_init (&semaphore, 0, 0);
    }

    WakeSignal::~WakeSignal()
    {
        ::sem_destroy (&semaphore);
    }

    void WakeSignal::signal() noexcept
    {
        // One pending signal is enough: the waiter takes everything that is ready.
        int value = 0;
        // Two callers may both see 0 and both post; wait takes the surplus, so this needs no lock.
        if (::sem_getvalue (&semaphore, &value) == 0 && value > 0)
            return;
        ::sem_post (&semaphore);
    }

    bool WakeSignal::wait (int milliseconds) noexcept
    {
        // An absolute deadline on the monotonic clock: a retry after an interrupt does not
        // lengthen the wait, and a change of the wall clock has no effect.
        timespec until{};
        ::clock_gettime (CLOCK_MONOTONIC, &until);
        // The nanoseconds must stay below one second. From 998000000, a wait of 5 ms gives
        // 1003000000, which becomes one more second and 3000000.
        until.tv_nsec += (long)milliseconds * 1000000L;
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        int r;
        do
            r = ::sem_clockwait (&semaphore, CLOCK_MONOTONIC, &until);
        while (r != 0 && errno == EINTR);
        // Takes any further posts so that a burst causes one wake-up. Nothing is lost, because the
        // caller empties the ring after this returns.
        while (::sem_trywait (&semaphore) == 0)
        {
        }
        return r == 0;
    }

    //==============================================================================================
    MidiBridgeOut::MidiBridgeOut (std::unique_ptr<MidiOutputPortProvider> p, Clock c, Servicing s)
        : juce::Thread (threadName),
          provider (p != nullptr ? std::move (p) : MidiOutputPortProvider::createSystemProvider()),
          clock (std::move (c)), servicing (s)
    {
    }

    MidiBridgeOut::~MidiBridgeOut()
    {
        // The thread has to end here, while the ring, the semaphore and the device it uses still
        // exist.
        closeOutput();
    }

    int MidiBridgeOut::streamKey (const std::uint8_t* bytes, int size) noexcept
    {
        if (size < 1)
            return -1;
        const int status = bytes[0];
        // Each channel has 131 keys: its 128 controllers, then bend and pressure, with the last
        // unused. Channel 1 has controllers at 0..127, bend at 128 and pressure at 129; controller
        // 74 on channel 2 is 131 + 74 = 205.
        const int c = status >= 0xF0 ? 1 : (status & 0x0F) + 1;
        switch (status & 0xF0)
        {
            case 0xE0:
                return c * 131 - 3;
            case 0xD0:
                return c * 131 - 2;
            case 0xB0:
                return size >= 2 ? (c - 1) * 131 + (bytes[1] & 0x7F) : -1;
            default:
                return -1;
        }
    }

    bool MidiBridgeOut::isSentAtOnce (const std::uint8_t* bytes, int size) noexcept
    {
        // Past this test the key is valid, so a controller message is known to have its second
        // byte. takeSlot relies on the same thing when it indexes the streams.
        if (streamKey (bytes, size) < 0)
            return true; // notes, program changes, polyphonic pressure, system messages
        if ((bytes[0] & 0xF0) == 0xB0)
        {
            // Data entry, LSBs, switches (sustain and friends), (N)RPN selection and channel mode
            // messages carry meaning in every single message.
            const int n = bytes[1] & 0x7F;
            // Sustain (64) falls in 32..69 and gives true. Volume (7) gives false: a newer value
            // fully replaces an older one, so it may be thinned.
            return n == 6 || (n >= 32 && n <= 69) || (n >= 98 && n <= 101) || n >= 120;
        }
        return false;
    }

    std::uint32_t MidiBridgeOut::intervalFor (const std::uint8_t* bytes, int size, std::uint32_t baseMs) noexcept
    {
        // With a base of 10 ms, bends may go every 10 ms, channel pressure and controller 74 every
        // 20 ms, and other controllers every 40 ms.
        const int type = bytes[0] & 0xF0;
        if (type == 0xE0)
            return baseMs;
        if (type == 0xD0 || (type == 0xB0 && size >= 2 && bytes[1] == 74))
            return 2 * baseMs;
        return 4 * baseMs;
    }

    //==============================================================================================
    void MidiBridgeOut::enqueue (const juce::MidiBuffer& blockEvents, const juce::MidiBuffer& incomingEvents) noexcept
    {
        // With no port open the ring may have no reader, so nothing is put in.
        if (!deviceOpen.load (std::memory_order_acquire))
            return;
        if (blockEvents.isEmpty())
            return;

        // With thru off, events that also came in this block are left out; without input there is
        // nothing to compare.
        const bool skipThru = !midiThru.load() && !incomingEvents.isEmpty();
        int w = writeIndex.load (std::memory_order_relaxed);

        for (const auto meta : blockEvents)
        {
            const auto* data = meta.data;
            const int size = meta.numBytes;
            if (size < 1)
                continue;

            if (skipThru)
            {
                bool duplicate = false;
                // Compares the bytes only, so an event that was moved to another sample still
                // matches.
                for (const auto in : incomingEvents)
                    if (in.numBytes == size && std::memcmp (in.data, data, (size_t)size) == 0)
                    {
                        duplicate = true;
                        break;
                    }
                if (duplicate)
                {
                    duplicatesSkipped.fetch_add (1);
                    continue;
                }
            }

            const int next = (w + 1) % ringCapacity;
            // The acquire pairs with the reader's release, so a slot is overwritten only after the
            // reader has finished with it. One slot stays empty to tell full from empty.
            if (next == readIndex.load (std::memory_order_acquire))
            {
                heldOrDropped.fetch_add (1);
                // Gives up the rest of the block, and the counter rises by one however many events
                // that is. The signal below still goes out, so the reader makes room.
                break;
            }

            auto& slot = ring[(size_t)w];
            slot.sample = meta.samplePosition;
            slot.size = size;
            if (size <= 3)
            {
                std::memcpy (slot.bytes, data, (size_t)size);
            }
            else
            {
                // Long messages go to the fixed arena, kept contiguous so the thread can send them
                // in one piece; one that does not fit is dropped and counted, never allocated.
                std::uint32_t start = arenaWrite.load (std::memory_order_relaxed);
                // The arena positions keep counting up; only the remainder is an offset into the
                // storage.
                const std::uint32_t offset = start % (std::uint32_t)longMessageArenaBytes;
                // Skips the tail when the message would run over the end. In an arena of 1000
                // bytes, a start of 1950 and a size of 100 move the start to 2000, offset 0, and
                // the end to 2100.
                if (offset + (std::uint32_t)size > (std::uint32_t)longMessageArenaBytes)
                    start += (std::uint32_t)longMessageArenaBytes - offset;
                const std::uint32_t end = start + (std::uint32_t)size;
                // The difference counts the bytes not yet released, skipped tail included.
                if (size > longMessageArenaBytes ||
                    end - arenaRead.load (std::memory_order_acquire) > (std::uint32_t)longMessageArenaBytes)
                {
                    // Neither w nor arenaWrite has moved, so the next event reuses this slot.
                    heldOrDropped.fetch_add (1);
                    continue;
                }
                std::memcpy (arena.data() + (start % (std::uint32_t)longMessageArenaBytes), data, (size_t)size);
                slot.arenaStart = start;
                arenaWrite.store (end, std::memory_order_release);
            }
            w = next;
            // Publishes the slot, so it must follow the writes to the slot and the arena. The
            // reader may start on this event before the block is finished.
            writeIndex.store (w, std::memory_order_release);
        }

        wake.signal();
    }

    //==============================================================================================
    void MidiBridgeOut::send (const std::uint8_t* bytes, int size, int sample)
    {
        if (device == nullptr)
            return;
        // Noted before the port gets the bytes, so even an immediate echo comes after the record.
        if (echoGuard != nullptr)
            echoGuard->noteSent (bytes, size, now());
        device->sendMessageNow (juce::MidiMessage (bytes, size, (double)sample));
    }

    void MidiBridgeOut::takeSlot (const Slot& slot, std::uint32_t nowMs, int currentRate, std::uint32_t baseMs)
    {
        if (slot.size > 3)
        {
            const auto offset = slot.arenaStart % (std::uint32_t)longMessageArenaBytes;
            if (device != nullptr)
                send (arena.data() + offset, slot.size, slot.sample);
            const std::uint32_t end = slot.arenaStart + (std::uint32_t)slot.size;
            // Reached without a device as well, or the arena would fill up. The signed difference
            // survives the counter's wrap and never moves the position back: an end of 10 against
            // 4294967290 gives 16.
            if ((std::int32_t) (end - arenaRead.load (std::memory_order_relaxed)) > 0)
                arenaRead.store (end, std::memory_order_release);
            return;
        }
        if (device == nullptr)
            return;
        if (currentRate <= 0 || isSentAtOnce (slot.bytes, slot.size))
        {
            send (slot.bytes, slot.size, slot.sample);
            return;
        }

        auto& stream = streams[(size_t)streamKey (slot.bytes, slot.size)];
        const auto interval = intervalFor (slot.bytes, slot.size, baseMs);
        // The unsigned difference stays right when the millisecond clock wraps. With a 10 ms
        // interval and a bend sent at 100, those at 104 and 108 are held, the second replacing the
        // first, and serviceOnce sends it from 110 on.
        if (stream.sentBefore && nowMs - stream.lastSentMs < interval)
        {
            std::memcpy (stream.bytes, slot.bytes, 3);
            stream.size = (std::uint8_t)slot.size;
            stream.held = true;
            heldOrDropped.fetch_add (1);
            return;
        }
        send (slot.bytes, slot.size, slot.sample);
        stream.lastSentMs = nowMs;
        stream.sentBefore = true;
        // A value still held is older than the one just sent and must not follow it.
        stream.held = false;
    }

    void MidiBridgeOut::serviceOnce()
    {
        const std::uint32_t nowMs = now();
        const int currentRate = rate.load();
        // Whole milliseconds: a rate of 60 gives 16, and a rate above 1000 gives 0, which holds
        // nothing back.
        const std::uint32_t baseMs = currentRate > 0 ? (std::uint32_t) (1000 / currentRate) : 0;

        int r = readIndex.load (std::memory_order_relaxed);
        const int w = writeIndex.load (std::memory_order_acquire);
        while (r != w)
        {
            takeSlot (ring[(size_t)r], nowMs, currentRate, baseMs);
            r = (r + 1) % ringCapacity;
        }
        // Stored once after the whole batch, so enqueue sees these slots as free only when all
        // have been handled.
        readIndex.store (r, std::memory_order_release);

        // Runs after the ring is empty, so a held value is the newest one its stream received.
        if (currentRate > 0 && device != nullptr)
            for (auto& stream : streams)
            {
                if (!stream.held)
                    continue;
                if (nowMs - stream.lastSentMs < intervalFor (stream.bytes, stream.size, baseMs))
                    continue;
                // The value's sample position belonged to an earlier block, so 0 is used.
                send (stream.bytes, stream.size, 0);
                stream.lastSentMs = nowMs;
                stream.held = false;
            }
    }

    void MidiBridgeOut::run()
    {
        while (!threadShouldExit())
        {
            // The timeout matters as much as the signal: held values must still go out when no new
            // events arrive.
            wake.wait (wakeIntervalMs);
            // closeOutput wakes the thread to end it; whatever still waits is then discarded, not
            // sent.
            if (threadShouldExit())
                break;
            serviceOnce();
        }
    }

    //==============================================================================================
    void MidiBridgeOut::discardWaiting() noexcept
    {
        // Consumer-side: only while the sending thread is stopped.
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
        // Releases the arena bytes of the discarded slots too, skipped tails included.
        const auto end = arenaWrite.load (std::memory_order_acquire);
        if ((std::int32_t) (end - arenaRead.load (std::memory_order_relaxed)) > 0)
            arenaRead.store (end, std::memory_order_release);
    }

    void MidiBridgeOut::resetStreams() noexcept
    {
        // Forgets the send times, so the first value for a new port goes out at once, and nothing
        // held for the old one remains.
        for (auto& s : streams)
            s = Stream{};
    }

    bool MidiBridgeOut::openOutput (const juce::String& name)
    {
        // Stops the thread before anything is replaced. An empty name therefore just closes the
        // port and counts as success, while a failed lookup or open leaves it closed.
        closeOutput();
        if (name.isEmpty())
            return true;

        const auto identifier = findMidiDeviceIdentifier (provider->getAvailableDevices(), name);
        if (!identifier.has_value())
            return false;

        auto opened = provider->openDevice (*identifier);
        if (opened == nullptr)
            return false;

        // Assigned without a lock, which holds only because the sending thread is not running yet.
        device = std::move (opened);
        {
            const std::lock_guard<std::mutex> lock (nameLock);
            deviceName = name;
        }
        resetStreams();
        discardWaiting();
        if (echoGuard != nullptr)
            echoGuard->setOutputName (name);
        // Comes after the ring has been emptied and the device set; earlier, discardWaiting could
        // throw away events meant for the new port.
        deviceOpen.store (true, std::memory_order_release);
        if (servicing == Servicing::ownThread && !isThreadRunning())
            startThread (juce::Thread::Priority::high);
        return true;
    }

    void MidiBridgeOut::setProvider (std::unique_ptr<MidiOutputPortProvider> newProvider)
    {
        // The old port is closed before the provider that opened it is destroyed.
        closeOutput();
        provider = newProvider != nullptr ? std::move (newProvider) : MidiOutputPortProvider::createSystemProvider();
    }

    void MidiBridgeOut::closeOutput()
    {
        // Shuts the gate first so that enqueue stops adding, then stops the thread, and only then
        // releases the device the thread sends through.
        deviceOpen.store (false, std::memory_order_release);
        if (echoGuard != nullptr)
            echoGuard->setOutputName ({});
        if (isThreadRunning())
        {
            // The flag has to be set before the signal: a thread woken earlier could miss it and
            // wait another interval.
            signalThreadShouldExit();
            wake.signal();
            stopThread (stopTimeoutMs);
        }
        if (device != nullptr)
        {
            device->clearPendingMessages();
            device.reset();
        }
        {
            const std::lock_guard<std::mutex> lock (nameLock);
            deviceName.clear();
        }
        // Whatever waited for the old port is not sent to the next one.
        discardWaiting();
    }

    juce::String MidiBridgeOut::getOutputName() const
    {
        // The copy is made under the lock, as openOutput or closeOutput may be changing the string
        // on another thread.
        const std::lock_guard<std::mutex> lock (nameLock);
        return deviceName;
    }
} // namespace quillotone
