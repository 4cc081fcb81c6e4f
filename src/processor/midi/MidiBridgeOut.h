#pragma once

#include "processor/midi/MidiEchoGuard.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quillotone
{
    // One opened MIDI output port.
    class MidiOutputPort
    {
    public:
        virtual ~MidiOutputPort() = default;
        // Sends at once; may block in the operating system.
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
        // Forgets messages the device itself scheduled for later.
        virtual void clearPendingMessages() {}
    };

    // The machine's MIDI outputs: JUCE's devices in the program, a fake in tests.
    class MidiOutputPortProvider
    {
    public:
        virtual ~MidiOutputPortProvider() = default;
        virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;
        virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;

        static std::unique_ptr<MidiOutputPortProvider> createSystemProvider();
    };

    // A wake-up signal the audio thread can give without taking a lock (a POSIX semaphore).
    class WakeSignal
    {
    public:
        WakeSignal();
        ~WakeSignal();
        void signal() noexcept;
        // Waits for a signal for at most the given time; true when signalled.
        bool wait (int milliseconds) noexcept;

    private:
        sem_t semaphore;
    };

    // Takes the MIDI the audio block produced to a MIDI output port on its own thread, "Quillotone
    // MIDI out": the audio thread drops the block's events into a lock-free ring, the thread sends
    // them, optionally thinning each expression stream (pitch bend, pressure, most controllers) to
    // a maximum rate by holding values that come too fast and sending the newest one once the
    // stream's interval has passed.
    class MidiBridgeOut : private juce::Thread
    {
    public:
        static constexpr int ringCapacity = 8192;
        static constexpr int numStreams = 2096;
        // Long messages (system exclusive) are copied into this fixed byte ring beside the slots.
        static constexpr int longMessageArenaBytes = 65536;
        static constexpr int wakeIntervalMs = 5;
        static constexpr int stopTimeoutMs = 500;

        using Clock = std::function<std::uint32_t()>;
        enum class Servicing
        {
            ownThread, // opening a port starts the thread
            manual     // nothing starts it; the owner calls serviceOnce (tests)
        };

        // Null provider: the framework's devices. Null clock: the framework's millisecond counter.
        explicit MidiBridgeOut (std::unique_ptr<MidiOutputPortProvider> provider = nullptr, Clock clock = nullptr,
                                Servicing servicing = Servicing::ownThread);
        ~MidiBridgeOut() override;

        // ---- Audio thread ----
        // The block's outgoing events, and the events that arrived on the MIDI inputs during the
        // block (left out when MIDI thru is off). Never blocks or allocates.
        void enqueue (const juce::MidiBuffer& blockEvents, const juce::MidiBuffer& incomingEvents) noexcept;

        // ---- Message thread ----
        // Closes, then opens the named port (exact name). An empty name leaves it closed and returns
        // true; a port that is not there or does not open returns false.
        bool openOutput (const juce::String& name);
        void closeOutput();
        // Closes the port and opens ports through another provider from now on (null: the framework's).
        void setProvider (std::unique_ptr<MidiOutputPortProvider> newProvider);
        // Where what is sent is remembered, so that it is not taken back in from the same port.
        void setEchoGuard (MidiEchoGuard* guard) noexcept { echoGuard = guard; }

        // ---- Any thread ----
        juce::String getOutputName() const;
        bool isOutputOpen() const noexcept { return deviceOpen.load (std::memory_order_acquire); }
        bool isSendingThreadRunning() const noexcept { return isThreadRunning(); }
        void setMidiThru (bool on) noexcept { midiThru.store (on); }
        bool getMidiThru() const noexcept { return midiThru.load(); }
        // Messages per second per expression stream; 0 or less sends everything.
        void setRate (int messagesPerSecond) noexcept { rate.store (messagesPerSecond); }
        int getRate() const noexcept { return rate.load(); }
        std::uint32_t getDuplicatesSkipped() const noexcept { return duplicatesSkipped.load(); }
        std::uint32_t getHeldOrDropped() const noexcept { return heldOrDropped.load(); }

        // One pass of the thread's work: send what the ring holds, then the held values whose
        // interval has passed. The sending thread calls it; in manual servicing a test does.
        void serviceOnce();

        // The coalescing rules.
        static int streamKey (const std::uint8_t* bytes, int size) noexcept; // -1 = none
        static bool isSentAtOnce (const std::uint8_t* bytes, int size) noexcept;
        static std::uint32_t intervalFor (const std::uint8_t* bytes, int size, std::uint32_t baseMs) noexcept;

        static constexpr const char* threadName = "Quillotone MIDI out";

    private:
        struct Slot
        {
            std::int32_t sample = 0;
            std::int32_t size = 0;
            std::uint8_t bytes[3]{};
            std::uint32_t arenaStart = 0; // free-running position of a long message's bytes
        };
        struct Stream
        {
            std::uint8_t bytes[3]{};
            std::uint8_t size = 0;
            bool held = false;
            bool sentBefore = false;
            std::uint32_t lastSentMs = 0;
        };

        void run() override;
        void send (const std::uint8_t* bytes, int size, int sample);
        void takeSlot (const Slot& slot, std::uint32_t nowMs, int currentRate, std::uint32_t baseMs);
        void discardWaiting() noexcept;
        void resetStreams() noexcept;
        std::uint32_t now() const noexcept { return clock ? clock() : juce::Time::getMillisecondCounter(); }

        std::atomic<bool> midiThru{false};
        std::atomic<std::uint32_t> duplicatesSkipped{0};
        std::atomic<int> rate{0};
        std::atomic<std::uint32_t> heldOrDropped{0};

        std::array<Slot, ringCapacity> ring{};
        std::atomic<int> readIndex{0}, writeIndex{0};
        std::array<std::uint8_t, longMessageArenaBytes> arena{};
        std::atomic<std::uint32_t> arenaWrite{0}, arenaRead{0};

        std::unique_ptr<MidiOutputPortProvider> provider;
        Clock clock;
        MidiEchoGuard* echoGuard = nullptr;
        const Servicing servicing;
        std::unique_ptr<MidiOutputPort> device;
        std::atomic<bool> deviceOpen{false};
        mutable std::mutex nameLock;
        juce::String deviceName;
        WakeSignal wake;
        std::array<Stream, numStreams> streams{};
    };
} // namespace quillotone
