/*
 * Stands in for the clock and the MIDI devices, so that port code can be tested without hardware.
 * Each direction has a world struct owned by the test, a provider that lists and opens ports from
 * it, and port objects that write back what happens to them. Providers and ports hold the world by
 * reference, so it must outlive them and whatever code owns them. The output world is locked where
 * messages are recorded, as they may come from a sending thread; the input world has no lock.
 */
#pragma once

#include "processor/midi/MidiBridgeOut.h"
#include "processor/midi/MidiInputPorts.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace midiiotest
{
    // A settable clock in milliseconds.
    struct ManualClock
    {
        // Shared, so copies of the clock and the functions it hands out all read the same counter.
        std::shared_ptr<std::atomic<std::uint32_t>> value = std::make_shared<std::atomic<std::uint32_t>> (100000);
        std::function<std::uint32_t()> function() const
        {
            // Captures the shared pointer and not this, so the function stays valid even after the
            // clock is gone.
            auto v = value;
            return [v] { return v->load(); };
        }
        void set (std::uint32_t ms) { value->store (ms); }
        void advance (std::uint32_t ms) { value->fetch_add (ms); }
    };

    // Input ports that exist by name; counts how often each was opened and whether it runs.
    struct FakeInputWorld
    {
        struct PortState
        {
            // Counts successful opens; an attempt refused through failOpen leaves it as it was.
            int opens = 0;
            bool running = false;
            bool failOpen = false;
            juce::MidiInputCallback* callback = nullptr;
        };
        // Kept by name and not by port object, so the counts outlive a closed port. Adding an
        // entry makes a device appear in the list, erasing it makes the device vanish.
        std::map<juce::String, PortState> ports;
    };

    class FakeInputPort : public quillotone::MidiInputPort
    {
    public:
        FakeInputPort (FakeInputWorld& w, juce::String n) : world (w), name (std::move (n)) {}
        // Dropping the callback shows the test that the port was closed. operator[] adds a missing
        // entry, so destroying a port whose name was erased meanwhile puts that name back in the
        // list.
        ~FakeInputPort() override { world.ports[name].callback = nullptr; }
        void start() override { world.ports[name].running = true; }
        void stop() override { world.ports[name].running = false; }
        juce::String getName() const override { return name; }

    private:
        FakeInputWorld& world;
        juce::String name;
    };

    class FakeInputProvider : public quillotone::MidiInputPortProvider
    {
    public:
        explicit FakeInputProvider (FakeInputWorld& w) : world (w) {}
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
        {
            juce::Array<juce::MidiDeviceInfo> list;
            for (const auto& [name, state] : world.ports)
                list.add ({name, "id:" + name});
            return list;
        }
        std::unique_ptr<quillotone::MidiInputPort> openDevice (const juce::String& identifier,
                                                               juce::MidiInputCallback& callback) override
        {
            // Undoes the "id:" prefix given in getAvailableDevices. The name is not checked
            // against the list: an unknown one gets a new entry and opens.
            const auto name = identifier.fromFirstOccurrenceOf ("id:", false, false);
            auto& state = world.ports[name];
            if (state.failOpen)
                return nullptr;
            ++state.opens;
            state.callback = &callback;
            return std::make_unique<FakeInputPort> (world, name);
        }

    private:
        FakeInputWorld& world;
    };

    // Output ports that record what was sent to them.
    struct FakeOutputWorld
    {
        // Held by the ports while they write sent and clears. names and failingName are read
        // without it, so set them before another thread can list or open ports.
        std::mutex lock;
        std::condition_variable changed;
        std::vector<juce::String> names{"Synth Port", "Other Port"};
        juce::String failingName;
        std::vector<std::vector<std::uint8_t>> sent;
        int clears = 0;

        std::vector<std::vector<std::uint8_t>> takeSent()
        {
            std::lock_guard<std::mutex> l (lock);
            // Leaves an empty list behind, so the next check sees just what arrived since this
            // call.
            return std::exchange (sent, {});
        }
        // Waits (bounded) until at least `count` messages arrived.
        bool waitForSent (size_t count)
        {
            std::unique_lock<std::mutex> l (lock);
            // Returns at once if enough has already arrived, and false after ten seconds. Messages
            // removed by takeSent no longer count.
            return changed.wait_for (l, std::chrono::seconds (10), [&] { return sent.size() >= count; });
        }
    };

    class FakeOutputPort : public quillotone::MidiOutputPort
    {
    public:
        explicit FakeOutputPort (FakeOutputWorld& w) : world (w) {}
        void sendMessageNow (const juce::MidiMessage& m) override
        {
            std::lock_guard<std::mutex> l (world.lock);
            // Copies the raw bytes, since the message need not live beyond this call. Every output
            // port appends to the same list, which does not tell which port was used.
            world.sent.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
            world.changed.notify_all();
        }
        void clearPendingMessages() override
        {
            std::lock_guard<std::mutex> l (world.lock);
            ++world.clears;
        }

    private:
        FakeOutputWorld& world;
    };

    class FakeOutputProvider : public quillotone::MidiOutputPortProvider
    {
    public:
        explicit FakeOutputProvider (FakeOutputWorld& w) : world (w) {}
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
        {
            juce::Array<juce::MidiDeviceInfo> list;
            for (const auto& n : world.names)
                list.add ({n, "out:" + n});
            return list;
        }
        std::unique_ptr<quillotone::MidiOutputPort> openDevice (const juce::String& identifier) override
        {
            // A port named in failingName is still listed, which lets a test tell "found but does
            // not open" from "not found".
            if (identifier == "out:" + world.failingName)
                return nullptr;
            return std::make_unique<FakeOutputPort> (world);
        }

    private:
        FakeOutputWorld& world;
    };
} // namespace midiiotest
