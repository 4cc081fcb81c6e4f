#include "audiodevices/JackDeviceType.h"

#include "audiodevices/JackBufferOrder.h"

#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace quillotone
{
namespace
{
constexpr const char* jackTypeName = "JACK";

// Our client's name in the server's graph. JACK keeps each client's notification socket in one
// folder for the whole machine, named after the client alone, so two processes opening clients of
// one name on two servers at the same moment can take each other's socket. Programs run side by
// side on servers of their own (the tests) name theirs apart through the environment.
juce::String clientName()
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("QUILLOTONE_JACK_CLIENT_NAME", {});
    return named.isNotEmpty() ? named : juce::String ("Quillotone");
}

// The audio ports of the other clients: names "client:port", split at the first colon.
struct PortName
{
    juce::String client, port;
};

PortName splitPortName (const juce::String& full)
{
    const int colon = full.indexOfChar (':');
    if (colon < 0)
        return { full, {} };
    return { full.substring (0, colon), full.substring (colon + 1) };
}

// Full names of the audio ports with these flags, in the server's order. Names are compared as
// text rather than handed to the server's pattern match, so a client name is never read as one.
juce::StringArray audioPorts (jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;
    if (const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            names.add (juce::String::fromUTF8 (ports[i]));
        jack_free (ports);
    }
    return names;
}

juce::StringArray portsOfClient (const juce::StringArray& ports, const juce::String& owner)
{
    juce::StringArray out;
    for (const auto& p : ports)
        if (splitPortName (p).client == owner)
            out.add (p);
    return out;
}

juce::StringArray clientsOf (const juce::StringArray& ports, const juce::String& except)
{
    juce::StringArray clients;
    for (const auto& p : ports)
    {
        const auto owner = splitPortName (p).client;
        if (owner != except)
            clients.addIfNotAlreadyThere (owner);
    }
    return clients;
}

jack_client_t* openClient (const juce::String& name)
{
    jack_status_t status {};
    return jack_client_open (name.toRawUTF8(), JackNoStartServer, &status);
}

// A short-lived client for listing the server's ports, named after this process so two programs
// scanning two servers at once never share a client name.
jack_client_t* openScanClient()
{
    return openClient ("quillotone-scan-" + juce::String ((juce::int64) ::getpid()));
}

class JackDevice : public juce::AudioIODevice
{
public:
    JackDevice (const juce::String& outputClient, const juce::String& inputClient)
        : juce::AudioIODevice (outputClient.isNotEmpty() ? outputClient : inputClient, jackTypeName),
          inputClient (inputClient),
          outputClient (outputClient)
    {
        // The other clients' ports as they are now: our channels, one per port.
        if (auto* scan = openScanClient())
        {
            sources = portsOfClient (audioPorts (scan, JackPortIsOutput), inputClient);
            destinations = portsOfClient (audioPorts (scan, JackPortIsInput), outputClient);
            jack_client_close (scan);
        }
    }

    ~JackDevice() override
    {
        close();
        notice->device = nullptr;
    }

    juce::StringArray getOutputChannelNames() override { return shortNames (destinations); }
    juce::StringArray getInputChannelNames() override { return shortNames (sources); }

    juce::Array<double> getAvailableSampleRates() override
    {
        if (client != nullptr)
            return { (double) jack_get_sample_rate (client) };
        return { serverRate() };
    }

    juce::Array<int> getAvailableBufferSizes() override { return { getDefaultBufferSize() }; }

    int getDefaultBufferSize() override
    {
        if (client != nullptr)
            return (int) jack_get_buffer_size (client);
        int size = 512;
        if (auto* scan = openScanClient())
        {
            size = (int) jack_get_buffer_size (scan);
            jack_client_close (scan);
        }
        return size;
    }

    // The server keeps its own rate and period: the asked-for ones are ignored, as with any JACK
    // client.
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
    {
        close();
        lastError.clear();
        client = openClient (clientName());
        if (client == nullptr)
        {
            lastError = "Cannot connect to the JACK server";
            return lastError;
        }

        for (int i = 0; i < sources.size(); ++i)
            inputs.push_back (jack_port_register (client, ("in_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (int i = 0; i < destinations.size(); ++i)
            outputs.push_back (jack_port_register (client, ("out_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        for (auto* p : inputs)
            if (p == nullptr)
                return failOpen ("Cannot register a JACK input port");
        for (auto* p : outputs)
            if (p == nullptr)
                return failOpen ("Cannot register a JACK output port");

        // Fixed for as long as the client is active: the process thread reads them by index.
        inputActive = std::make_unique<std::atomic<bool>[]> (inputs.size());
        outputActive = std::make_unique<std::atomic<bool>[]> (outputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
            inputActive[i].store (false);
        for (size_t i = 0; i < outputs.size(); ++i)
            outputActive[i].store (false);
        inputBuffers.assign (inputs.size(), nullptr);
        outputBuffers.assign (outputs.size(), nullptr);
        portBuffers.assign (outputs.size(), nullptr);
        // JACK's notification thread, running since the client opened, reads the ports from here on.
        portsReady.store (true, std::memory_order_release);

        link = new ClientLink;
        link->device.store (this);
        jack_set_process_callback (client, &JackDevice::processEntry, link);
        jack_set_xrun_callback (client, &JackDevice::xrunEntry, link);
        jack_set_port_connect_callback (client, &JackDevice::connectEntry, link);
        jack_set_graph_order_callback (client, &JackDevice::graphOrderEntry, link);
        jack_set_buffer_size_callback (client, &JackDevice::bufferSizeEntry, link);
        jack_set_sample_rate_callback (client, &JackDevice::sampleRateEntry, link);
        jack_on_info_shutdown (client, &JackDevice::shutdownEntry, link);
        if (jack_activate (client) != 0)
            return failOpen ("Cannot activate the JACK client");
        active = true;

        juce::BigInteger madeInputs, madeOutputs;
        for (int i = 0; i < (int) inputs.size(); ++i)
            if (inputChannels[i])
                madeInputs.setBit (i, connectedOrWas (jack_connect (client, sources[i].toRawUTF8(), jack_port_name (inputs[(size_t) i]))));
        for (int i = 0; i < (int) outputs.size(); ++i)
            if (outputChannels[i])
                madeOutputs.setBit (i, connectedOrWas (jack_connect (client, jack_port_name (outputs[(size_t) i]), destinations[i].toRawUTF8())));
        waitUntilThePortsReadConnected (madeInputs, madeOutputs);
        return {};
    }

    void close() override
    {
        stop();
        while (inShutdownNotice.load())
            std::this_thread::yield();
        portsReady.store (false, std::memory_order_release);
        // Closing ends the client's threads, so nothing of JACK's reads the ports afterwards. A
        // client whose server has gone is left unclosed, as the framework's own JACK device leaves
        // it: closing it can hang in the library, or cancel its thread inside our code, and no
        // period will come to it again.
        if (client != nullptr && !serverGone.load())
        {
            jack_client_close (client);
            delete link;
        }
        else if (link != nullptr)
        {
            // Its threads stay, and the server, going, can still tell it of connections it takes
            // down: they find no device from here on, and the link goes with the client, never.
            link->device.store (nullptr);
            while (link->users.load() > 0)
                std::this_thread::yield();
        }
        link = nullptr;
        serverGone.store (false);
        client = nullptr;
        active = false;
        inputs.clear();
        outputs.clear();
        inputActive.reset();
        outputActive.reset();
    }

    bool isOpen() override { return client != nullptr && active; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (!isOpen() || newCallback == nullptr)
            return;
        stop();
        prepareAndStart (newCallback);
    }

    void stop() override
    {
        auto* old = callback.exchange (nullptr);
        // The process thread may be inside the old callback: its period ends before it is told.
        while (inCallback.load())
            std::this_thread::yield();
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return getDefaultBufferSize(); }
    double getCurrentSampleRate() override { return client != nullptr ? (double) jack_get_sample_rate (client) : serverRate(); }
    int getCurrentBitDepth() override { return 32; }

    juce::BigInteger getActiveOutputChannels() const override { return activeMask (outputActive.get(), outputs.size()); }
    juce::BigInteger getActiveInputChannels() const override { return activeMask (inputActive.get(), inputs.size()); }

    int getOutputLatencyInSamples() override { return latencyOf (outputs, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return latencyOf (inputs, JackCaptureLatency); }
    int getXRunCount() const noexcept override { return xruns.load(); }

    const juce::String inputClient, outputClient;

private:
    // Told to the message thread when the server goes away; the device may be gone by then.
    struct Notice
    {
        JackDevice* device = nullptr; // message thread only
    };

    static juce::StringArray shortNames (const juce::StringArray& ports)
    {
        juce::StringArray names;
        for (const auto& p : ports)
            names.add (splitPortName (p).port);
        return names;
    }

    static juce::BigInteger activeMask (const std::atomic<bool>* flags, size_t count)
    {
        juce::BigInteger mask;
        for (size_t i = 0; flags != nullptr && i < count; ++i)
            mask.setBit ((int) i, flags[i].load (std::memory_order_acquire));
        return mask;
    }

    double serverRate() const
    {
        double rate = 44100.0;
        if (auto* scan = openScanClient())
        {
            rate = (double) jack_get_sample_rate (scan);
            jack_client_close (scan);
        }
        return rate;
    }

    int latencyOf (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
    {
        jack_nframes_t most = 0;
        for (auto* p : ports)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (p, mode, &range);
            most = std::max (most, range.max);
        }
        return (int) most;
    }

    juce::String failOpen (const juce::String& error)
    {
        close();
        lastError = error;
        return lastError;
    }

    static bool connectedOrWas (int result) { return result == 0 || result == EEXIST; }

    // JACK runs the connections just made from its next period on, and asked before then answers
    // from the old graph: the device waits (a while at most, on a loaded machine) until its ports
    // read as connected, so the channels it reports once open are the ones it opened.
    void waitUntilThePortsReadConnected (const juce::BigInteger& madeInputs, const juce::BigInteger& madeOutputs)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 2000;
        for (;;)
        {
            updateActivePorts();
            const auto ins = getActiveInputChannels(), outs = getActiveOutputChannels();
            if (((ins & madeInputs) == madeInputs && (outs & madeOutputs) == madeOutputs) || juce::Time::getMillisecondCounter() > giveUpAt)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    // A port counts as active while anything is connected to it: the channels asked for, or a
    // connection another program made. Published one flag a port, for the process thread.
    // JACK tells of a connection change at once but runs the changed graph only from its next
    // period on, and asked meanwhile it answers (after waiting about a period) from the old one: on
    // a loaded machine the period can come later than that. So this runs again once the server has
    // switched to the new graph, and the last look always sees every change.
    void updateActivePorts()
    {
        if (!portsReady.load (std::memory_order_acquire))
            return;
        for (size_t i = 0; i < inputs.size(); ++i)
            inputActive[i].store (jack_port_connected (inputs[i]) > 0, std::memory_order_release);
        for (size_t i = 0; i < outputs.size(); ++i)
            outputActive[i].store (jack_port_connected (outputs[i]) > 0, std::memory_order_release);
    }

    // JACK's process thread: no allocation, no lock.
    void process (jack_nframes_t frames)
    {
        int ins = 0, outs = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (inputActive[i].load (std::memory_order_acquire))
            {
                inputBuffers[(size_t) ins] = static_cast<const float*> (jack_port_get_buffer (inputs[i], frames));
                jackorder::periodBegins (inputBuffers[(size_t) ins++]);
            }
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            auto* buffer = portBuffers[i] = static_cast<float*> (jack_port_get_buffer (outputs[i], frames));
            jackorder::periodBegins (buffer);
            if (outputActive[i].load (std::memory_order_acquire))
                outputBuffers[(size_t) outs++] = buffer;
            else
                juce::FloatVectorOperations::clear (buffer, (int) frames);
        }

        inCallback.store (true);
        auto* cb = callback.load();
        // A callback told of another period or rate than the server's now waits, silent, until the
        // message thread has told it again.
        if (cb != nullptr && ((int) frames != preparedFrames.load() || formatPending.load()))
            cb = nullptr;
        if (cb != nullptr)
        {
            cb->audioDeviceIOCallbackWithContext (inputBuffers.data(), ins, outputBuffers.data(), outs, (int) frames, {});
        }
        else
        {
            for (int i = 0; i < outs; ++i)
                juce::FloatVectorOperations::clear (outputBuffers[(size_t) i], (int) frames);
        }
        inCallback.store (false);
        for (int i = 0; i < ins; ++i)
            jackorder::periodEnds (inputBuffers[(size_t) i]);
        for (auto* buffer : portBuffers)
            jackorder::periodEnds (buffer);
    }

    // Message thread. The buffer size is read when the callback is told, so a change arriving
    // meanwhile leaves the two apart and the process thread waits for the next telling.
    void prepareAndStart (juce::AudioIODeviceCallback* cb)
    {
        preparedFrames.store (getCurrentBufferSizeSamples());
        formatPending.store (false);
        cb->audioDeviceAboutToStart (this);
        callback.store (cb);
    }

    // JACK's notification thread, while the server changes its period or rate. The callback was
    // prepared for the old ones: it is told again on the message thread, stopped and started as a
    // device reopened would be, which also tells the device manager the new setup.
    void formatChanged()
    {
        if (callback.load() == nullptr)
            return;
        formatPending.store (true);
        auto n = notice;
        juce::MessageManager::callAsync ([n] {
            if (auto* d = n->device)
                d->restartForNewFormat();
        });
    }

    void restartForNewFormat()
    {
        auto* cb = callback.exchange (nullptr);
        while (inCallback.load())
            std::this_thread::yield();
        if (cb == nullptr)
            return;
        cb->audioDeviceStopped();
        prepareAndStart (cb);
    }

    void serverShutDown (const char* reason)
    {
        // JACK's thread: the client is dead and may only be closed, which the message thread does.
        // The callback hears why, then that the device stopped, as from a device closed.
        auto n = notice;
        auto message = juce::String ("The JACK server has shut down");
        if (reason != nullptr && *reason != 0)
            message << ": " << juce::String::fromUTF8 (reason);
        juce::MessageManager::callAsync ([n, message] {
            if (auto* d = n->device)
            {
                d->active = false;
                if (auto* cb = d->callback.load())
                    cb->audioDeviceError (message);
                d->stop();
            }
        });
    }

    // What JACK's threads are handed in place of the device. A client left unclosed after its
    // server went keeps its threads, and they may still call in after the device has gone: they
    // count themselves in before they look for it, and close() clears it before it waits for the
    // count, so either they find no device or close() waits for them to leave it.
    struct ClientLink
    {
        std::atomic<JackDevice*> device { nullptr };
        std::atomic<int> users { 0 };
    };

    template <typename Step>
    static void withDevice (void* self, Step&& step)
    {
        auto* l = static_cast<ClientLink*> (self);
        l->users.fetch_add (1);
        if (auto* device = l->device.load())
            step (*device);
        l->users.fetch_sub (1);
    }

    static int processEntry (jack_nframes_t frames, void* self)
    {
        withDevice (self, [frames] (JackDevice& d) { d.process (frames); });
        return 0;
    }
    static int xrunEntry (void* self)
    {
        withDevice (self, [] (JackDevice& d) { d.xruns.fetch_add (1); });
        return 0;
    }
    static void connectEntry (jack_port_id_t, jack_port_id_t, int, void* self)
    {
        withDevice (self, [] (JackDevice& d) { d.updateActivePorts(); });
    }
    static int graphOrderEntry (void* self)
    {
        withDevice (self, [] (JackDevice& d) { d.updateActivePorts(); });
        return 0;
    }
    // Closing waits until JACK's thread has left this, as the device may go once it is closed.
    static void shutdownEntry (jack_status_t, const char* reason, void* self)
    {
        withDevice (self, [reason] (JackDevice& d) {
            d.inShutdownNotice.store (true);
            d.serverGone.store (true);
            d.serverShutDown (reason);
            d.inShutdownNotice.store (false);
        });
    }
    static int bufferSizeEntry (jack_nframes_t, void* self)
    {
        withDevice (self, [] (JackDevice& d) { d.formatChanged(); });
        return 0;
    }
    static int sampleRateEntry (jack_nframes_t, void* self)
    {
        withDevice (self, [] (JackDevice& d) { d.formatChanged(); });
        return 0;
    }

    juce::StringArray sources, destinations; // the other clients' ports, our channels in order
    jack_client_t* client = nullptr;
    bool active = false;
    std::vector<jack_port_t*> inputs, outputs;
    std::unique_ptr<std::atomic<bool>[]> inputActive, outputActive;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers; // the active outputs', in order
    std::vector<float*> portBuffers;   // every output port's, this period
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inCallback { false };
    std::atomic<bool> portsReady { false };
    ClientLink* link = nullptr; // the open client's; left with a client whose server went
    std::atomic<bool> inShutdownNotice { false };
    std::atomic<bool> serverGone { false };
    std::atomic<int> preparedFrames { 0 };      // the period the callback was last told of
    std::atomic<bool> formatPending { false };  // told of a change the callback has not heard
    std::atomic<int> xruns { 0 };
    juce::String lastError;
    std::shared_ptr<Notice> notice = std::make_shared<Notice> (Notice { this });
};

class JackDeviceType : public juce::AudioIODeviceType
{
public:
    JackDeviceType() : juce::AudioIODeviceType (jackTypeName) {}

    // The server is asked only once a list is wanted: a program started on another type opens no
    // JACK client at all (a JACK server that exits removes files every client opens, and a client
    // opened meanwhile can fault inside libjack).
    void scanForDevices() override
    {
        scanned = true;
        listStale = true;
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        jassert (scanned);
        listServersClients();
        return wantInputNames ? inputNames : outputNames;
    }

    int getDefaultDeviceIndex (bool forInput) const override
    {
        listServersClients();
        const auto& names = forInput ? inputNames : outputNames;
        return std::max (0, names.indexOf ("system"));
    }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        listServersClients();
        if (auto* d = dynamic_cast<JackDevice*> (device))
            return (asInput ? inputNames : outputNames).indexOf (asInput ? d->inputClient : d->outputClient);
        return -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        jassert (scanned);
        listServersClients();
        const bool outputKnown = outputNames.contains (outputDeviceName);
        const bool inputKnown = inputNames.contains (inputDeviceName);
        if (!outputKnown && !inputKnown)
            return nullptr;
        return new JackDevice (outputKnown ? outputDeviceName : juce::String(), inputKnown ? inputDeviceName : juce::String());
    }

private:
    // The lists as the server has them now, once per scan.
    void listServersClients() const
    {
        if (!listStale)
            return;
        listStale = false;
        inputNames.clear();
        outputNames.clear();
        if (auto* scan = openScanClient())
        {
            // Devices to record from own output ports; devices to play into own input ports.
            const auto self = juce::String (jack_get_client_name (scan));
            inputNames = clientsOf (audioPorts (scan, JackPortIsOutput), self);
            outputNames = clientsOf (audioPorts (scan, JackPortIsInput), self);
            jack_client_close (scan);
        }
        inputNames.removeString (clientName());
        outputNames.removeString (clientName());
    }

    mutable juce::StringArray inputNames, outputNames;
    mutable bool listStale = false;
    bool scanned = false;
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType()
{
    return std::make_unique<JackDeviceType>();
}

bool isOwnJackDeviceType (const juce::AudioIODeviceType* type) noexcept
{
    return dynamic_cast<const JackDeviceType*> (type) != nullptr;
}

} // namespace quillotone
