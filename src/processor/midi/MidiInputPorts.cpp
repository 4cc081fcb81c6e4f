/*
 * Opens MIDI input ports by name and carries their messages to a ring that the audio block drains.
 * A port callback and pushWithPreciseValue both end in handleMessage, which drops echoes, stamps
 * the port's activity, applies the enabled flag and the status filter, then pushes the bytes. The
 * chosen names are kept apart from the opened ports, so a name can stay chosen while its port is
 * absent; reopenChosenDevices brings the two back together. Callbacks share only atomics, the echo
 * guard and the ring with the port-management methods, and look monitored names up by hash rather
 * than by string.
 */
#include "processor/midi/MidiInputPorts.h"
#include "processor/midi/MidiDeviceLookup.h"

namespace quillotone
{
    namespace
    {
        class SystemMidiInputPort : public MidiInputPort
        {
        public:
            // The device must not be null, since the other methods dereference it unchecked;
            // openDevice below tests for that before it builds this wrapper.
            explicit SystemMidiInputPort (std::unique_ptr<juce::MidiInput> d) : device (std::move (d)) {}
            void start() override { device->start(); }
            void stop() override { device->stop(); }
            juce::String getName() const override { return device->getName(); }

        private:
            std::unique_ptr<juce::MidiInput> device;
        };

        class SystemMidiInputProvider : public MidiInputPortProvider
        {
        public:
            juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
            {
                return juce::MidiInput::getAvailableDevices();
            }
            std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                                       juce::MidiInputCallback& callback) override
            {
                auto device = juce::MidiInput::openDevice (identifier, &callback);
                if (device == nullptr)
                    return nullptr;
                return std::make_unique<SystemMidiInputPort> (std::move (device));
            }
        };
    } // namespace

    std::unique_ptr<MidiInputPortProvider> MidiInputPortProvider::createSystemProvider()
    {
        return std::make_unique<SystemMidiInputProvider>();
    }

    MidiInputPorts::MidiInputPorts (std::unique_ptr<MidiInputPortProvider> p, Clock c)
        : provider (p != nullptr ? std::move (p) : MidiInputPortProvider::createSystemProvider()), clock (std::move (c))
    {
    }

    MidiInputPorts::~MidiInputPorts()
    {
        // Needed although `opened` owns its ports: members are destroyed in reverse order, so the
        // ring and the activity table would go before `opened` while a started port could still
        // call back into them.
        closeAll();
    }

    // Leaves the chosen names alone, so reopenChosenDevices can open the same ports again.
    void MidiInputPorts::closeAll()
    {
        for (auto& port : opened)
            port->stop();
        opened.clear();
        inputEnabled.store (false);
    }

    void MidiInputPorts::setProvider (std::unique_ptr<MidiInputPortProvider> newProvider)
    {
        closeAll();
        provider = newProvider != nullptr ? std::move (newProvider) : MidiInputPortProvider::createSystemProvider();
    }

    // Compares the whole status byte, so channel messages (0x80 to 0xEF) pass on every channel, as
    // do the system statuses not listed, such as 0xFF.
    bool MidiInputPorts::isFilteredStatus (std::uint8_t status) noexcept
    {
        switch (status)
        {
            case 0xFE: // active sensing
            case 0xF8: // clock
            case 0xFA: // start
            case 0xFC: // stop
            case 0xFB: // continue
            case 0xF0: // system exclusive
            case 0xF2: // song position
                return true;
            default:
                return false;
        }
    }

    std::uint64_t MidiInputPorts::hashName (const juce::String& name) noexcept
    {
        // FNV-1a over the UTF-8 text; 0 is kept for "unused".
        std::uint64_t h = 14695981039346656037ull;
        for (auto* p = name.toRawUTF8(); *p != 0; ++p)
        {
            // Without the unsigned cast, a UTF-8 byte above 0x7F could sign-extend and flip the
            // upper 56 bits too.
            h ^= (std::uint8_t)*p;
            h *= 1099511628211ull;
        }
        return h == 0 ? 1 : h;
    }

    void MidiInputPorts::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
    {
        // NaN means "no precise value": drainInto tests for it and then skips onPrecise. A null
        // source gives an empty name, which bypasses both the echo check and the activity table.
        handleMessage (source != nullptr ? source->getName() : juce::String(), message,
                       std::numeric_limits<float>::quiet_NaN());
    }

    void MidiInputPorts::pushWithPreciseValue (const juce::String& sourceName, const juce::MidiMessage& message,
                                               float value)
    {
        handleMessage (sourceName, message, value);
    }

    void MidiInputPorts::handleMessage (const juce::String& sourceName, const juce::MidiMessage& message,
                                        float preciseValue)
    {
        const auto* bytes = message.getRawData();
        const int size = message.getRawDataSize();
        if (size < 1)
            return;
        const std::uint8_t status = bytes[0];
        // Comes before the activity stamps so that an echo does not show as activity. A match uses
        // up the guard's entry, so ask once per message.
        if (echoGuard != nullptr && sourceName.isNotEmpty() && echoGuard->isEcho (sourceName, bytes, size, now()))
            return;

        if (sourceName.isNotEmpty())
        {
            const auto t = now();
            const auto h = hashName (sourceName);
            const int count = monitoredCount.load (std::memory_order_acquire);
            for (int i = 0; i < count; ++i)
            {
                auto& a = activity[(size_t)i];
                if (a.nameHash.load (std::memory_order_relaxed) != h)
                    continue;
                a.lastMessageMs.store (t);
                // Clock or active sensing moves only lastMessageMs, so a port that is merely
                // connected can be told from one being played. Both stamps precede the filter
                // below, which would otherwise hide such traffic.
                if (status >= 0x80 && status <= 0xEF)
                    a.lastChannelVoiceMs.store (t);
                break;
            }
        }

        if (!inputEnabled.load())
            return;
        if (isFilteredStatus (status))
            return;
        ring.push (bytes, size, preciseValue);
    }

    bool MidiInputPorts::hasInputBacklog() const
    {
        const auto stamp = blockStamp.load();
        // A stamp of 0 means no block has drained yet. The unsigned difference survives counter
        // wrap: stamp 0xFFFFFFF0 and now 0x10 give 32 ms. Exactly 250 ms is not yet a backlog.
        return inputEnabled.load() && stamp != 0 && ring.getNumWaiting() > 0 && now() - stamp > backlogAfterMs;
    }

    bool MidiInputPorts::setMidiInputEnabled (const juce::String& name, bool on)
    {
        if (on)
        {
            // A name already chosen counts as done, whether or not its port is open.
            if (name.isEmpty() || chosen.contains (name, false))
                return true;

            const auto identifier = findMidiDeviceIdentifier (provider->getAvailableDevices(), name);
            if (!identifier.has_value())
                return false;

            auto port = provider->openDevice (*identifier, *this);
            if (port == nullptr)
                return false;
            port->start();
            opened.push_back (std::move (port));
            chosen.add (name);
            inputEnabled.store (true);
            return true;
        }

        // The name is forgotten even when no open port bears it, and input stays enabled while
        // another port remains open.
        for (auto it = opened.begin(); it != opened.end(); ++it)
            if ((*it)->getName() == name)
            {
                (*it)->stop();
                opened.erase (it);
                break;
            }
        chosen.removeString (name, false);
        inputEnabled.store (!opened.empty());
        return true;
    }

    void MidiInputPorts::setMidiInputDevices (const juce::StringArray& names)
    {
        chosen = names;
    }

    juce::StringArray MidiInputPorts::getMidiInputDevices() const
    {
        return chosen;
    }

    // With A, B and C chosen, A already open and B unplugged, A is kept, B fails and C is opened:
    // the result is {B} and the chosen list is again A, B, C. Empty names drop out, since enabling
    // one succeeds without adding it.
    juce::StringArray MidiInputPorts::reopenChosenDevices()
    {
        // Enabling appends to the chosen list, so start from the saved names.
        const auto wanted = chosen;
        chosen.clear();
        juce::StringArray failed;
        for (const auto& name : wanted)
        {
            bool open = false;
            for (auto& port : opened)
                if (port->getName() == name)
                    open = true;
            if (open)
                chosen.addIfNotAlreadyThere (name);
            else if (!setMidiInputEnabled (name, true))
            {
                // Kept so that the sketch still remembers the port for when it comes back.
                chosen.addIfNotAlreadyThere (name);
                failed.add (name);
            }
        }
        return failed;
    }

    void MidiInputPorts::setMonitoredPorts (const juce::StringArray& names)
    {
        const int count = juce::jmin (maxMonitoredPorts, names.size());
        // Hide the table while it changes so a callback never pairs a new name with old times.
        monitoredCount.store (0, std::memory_order_release);
        for (int i = 0; i < count; ++i)
        {
            auto& a = activity[(size_t)i];
            a.nameHash.store (hashName (names[i]), std::memory_order_relaxed);
            a.lastMessageMs.store (0);
            a.lastChannelVoiceMs.store (0);
        }
        // Position i here must match activity[i], because getActivityTimes uses the index of the
        // name. Of 20 names, the last 4 are cut.
        monitoredNames = names;
        monitoredNames.removeRange (count, monitoredNames.size());
        monitoredCount.store (count, std::memory_order_release);
    }

    std::pair<std::uint32_t, std::uint32_t> MidiInputPorts::getActivityTimes (const juce::String& name) const
    {
        const int index = monitoredNames.indexOf (name);
        if (index < 0 || index >= maxMonitoredPorts)
            return {0, 0};
        const auto& a = activity[(size_t)index];
        return {a.lastMessageMs.load(), a.lastChannelVoiceMs.load()};
    }
} // namespace quillotone
