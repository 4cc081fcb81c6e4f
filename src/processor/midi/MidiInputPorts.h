#pragma once

#include "processor/midi/MidiEchoGuard.h"
#include "processor/midi/MidiInputRing.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillotone
{
    // One opened MIDI input port.
    class MidiInputPort
    {
    public:
        virtual ~MidiInputPort() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual juce::String getName() const = 0;
    };

    // The machine's MIDI inputs: JUCE's devices in the program, a fake in tests.
    class MidiInputPortProvider
    {
    public:
        virtual ~MidiInputPortProvider() = default;
        virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;
        // Opens a device with callback as its receiver; null when it cannot be opened.
        virtual std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                                           juce::MidiInputCallback& callback) = 0;

        // The framework's devices (ALSA on Linux).
        static std::unique_ptr<MidiInputPortProvider> createSystemProvider();
    };

    // The processor's MIDI input ports: the opened devices and chosen names, the input ring the
    // audio block drains, and per-port activity times for the settings dialog and the header.
    class MidiInputPorts : public juce::MidiInputCallback
    {
    public:
        static constexpr int maxMonitoredPorts = 16;
        // How long a waiting message may sit before the input counts as backed up.
        static constexpr std::uint32_t backlogAfterMs = 250;

        using Clock = std::function<std::uint32_t()>;

        // Null provider: the framework's devices. Null clock: the framework's millisecond counter.
        explicit MidiInputPorts (std::unique_ptr<MidiInputPortProvider> provider = nullptr, Clock clock = nullptr);
        ~MidiInputPorts() override;

        // ---- Message thread ----
        // Opens (on) or closes (off) one port by its exact name; see the .cpp for the rules.
        bool setMidiInputEnabled (const juce::String& name, bool on);
        // Replaces the chosen-name list (the sketch reader); opens nothing.
        void setMidiInputDevices (const juce::StringArray& names);
        juce::StringArray getMidiInputDevices() const;
        // Opens every chosen name that is not open yet; returns the names that failed.
        juce::StringArray reopenChosenDevices();
        void closeAll();
        // Closes every port and lists devices through another provider from now on (a fake port
        // list in tests); the chosen names stay.
        void setProvider (std::unique_ptr<MidiInputPortProvider> newProvider);
        int getNumOpenDevices() const noexcept { return (int)opened.size(); }
        bool isInputEnabled() const noexcept { return inputEnabled.load(); }
        bool getIgnoreHostMidi() const noexcept { return ignoreHost.load(); }
        void setIgnoreHostMidi (bool on) noexcept { ignoreHost.store (on); }

        // The names whose activity is kept (the first 16 are used); their times restart at 0.
        void setMonitoredPorts (const juce::StringArray& names);
        // Messages our own output just sent, arriving back on a port of its name, are dropped here.
        void setEchoGuard (MidiEchoGuard* guard) noexcept { echoGuard = guard; }
        // Millisecond times of a monitored port's last message and last channel-voice message
        // (0 = none); {0, 0} for a name that is not monitored.
        std::pair<std::uint32_t, std::uint32_t> getActivityTimes (const juce::String& name) const;

        // ---- Any thread ----
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
        // As a port callback, with the source given by name and a precise value kept beside the
        // message (the recorder then uses it instead of the 7- or 14-bit value).
        void pushWithPreciseValue (const juce::String& sourceName, const juce::MidiMessage& message, float value);
        std::uint32_t getDroppedCount() const noexcept { return ring.getDroppedCount(); }
        // True when input is enabled and a message has waited since a block last drained the ring
        // more than 250 milliseconds ago.
        bool hasInputBacklog() const;

        // ---- Audio thread ----
        // Stamps the block, then adds every waiting message to `midi` at sample 0, oldest first;
        // messages with a precise value are also handed to onPrecise (message, value), e.g. the
        // sent-expression table. Returns the number taken.
        template <typename PreciseFn> int drainInto (juce::MidiBuffer& midi, PreciseFn&& onPrecise) noexcept
        {
            blockStamp.store (now());
            return ring.drain (
                [&] (const MidiInputRing::Slot& slot)
                {
                    midi.addEvent (slot.bytes, slot.size, 0);
                    if (!std::isnan (slot.preciseValue))
                        onPrecise (slot.bytes, (int)slot.size, slot.preciseValue);
                });
        }
        int drainInto (juce::MidiBuffer& midi) noexcept
        {
            return drainInto (midi, [] (const std::uint8_t*, int, float) {});
        }

        MidiInputRing& getRing() noexcept { return ring; }

        // Messages that never enter the ring: real-time and system-common traffic that the block
        // does not play.
        static bool isFilteredStatus (std::uint8_t status) noexcept;

    private:
        void handleMessage (const juce::String& sourceName, const juce::MidiMessage& message, float preciseValue);
        std::uint32_t now() const noexcept { return clock ? clock() : juce::Time::getMillisecondCounter(); }
        static std::uint64_t hashName (const juce::String& name) noexcept;

        struct Activity
        {
            // Names are compared by a 64-bit hash of their text, so the callback thread never
            // reads a string that the message thread may be replacing.
            std::atomic<std::uint64_t> nameHash{0};
            std::atomic<std::uint32_t> lastMessageMs{0};
            std::atomic<std::uint32_t> lastChannelVoiceMs{0};
        };

        std::unique_ptr<MidiInputPortProvider> provider;
        Clock clock;
        MidiEchoGuard* echoGuard = nullptr;
        std::vector<std::unique_ptr<MidiInputPort>> opened;
        juce::StringArray chosen;
        std::atomic<bool> inputEnabled{false};
        std::atomic<bool> ignoreHost{false};
        MidiInputRing ring;
        std::atomic<std::uint32_t> blockStamp{0};
        std::array<Activity, maxMonitoredPorts> activity;
        std::atomic<int> monitoredCount{0};
        juce::StringArray monitoredNames;
    };
} // namespace quillotone
