// Our JACK device type against a private dummy server: the clients it offers as devices, the
// samples another client plays reaching the device's callback on the right channels, and channels
// that come and go with connections made from outside while the audio runs (the process thread
// reads which ports are connected every period, and the samples cross from client to client
// through port buffers; `make test-tsan` checks both).

#include "audiodevices/AudioDeviceTypes.h"
#include "audiodevices/JackBufferOrder.h"
#include "audiodevices/JackDeviceType.h"
#include "support/JackServer.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A client "tone" with two outputs, each holding a level of its own.
struct ToneClient
{
    static constexpr float levels[2] = { 0.25f, -0.5f };
    const std::string name = testenv::JackDummyServer::clientName ("tone");
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};
    std::atomic<int> periods { 0 };
    // Time taken over each period, as a client on a loaded machine takes it; in a synchronous
    // server the whole period waits for it.
    std::atomic<int> slowMs { 0 };

    bool open()
    {
        client = jack_client_open (name.c_str(), JackNoStartServer, nullptr);
        if (client == nullptr)
            return false;
        ports[0] = jack_port_register (client, "a", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        ports[1] = jack_port_register (client, "b", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, &ToneClient::process, this);
        return ports[0] != nullptr && ports[1] != nullptr && jack_activate (client) == 0;
    }

    ~ToneClient()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    // The device reads these buffers in the same period, after this client, in the order JACK
    // keeps; the buffers are handed over as the device hands its own, so the tool sees that order.
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<ToneClient*> (arg);
        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (self.ports[c], frames));
            quillotone::jackorder::periodBegins (out);
            for (jack_nframes_t i = 0; i < frames; ++i)
                out[i] = levels[c];
            quillotone::jackorder::periodEnds (out);
        }
        self.periods.fetch_add (1);
        if (const int ms = self.slowMs.load(); ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        return 0;
    }
};

// What the device's callback was given, block by block, for the test thread.
struct Listener : juce::AudioIODeviceCallback
{
    std::atomic<int> blocks { 0 }, inputs { -1 }, outputs { -1 }, blocksAfterStop { 0 };
    std::atomic<int> preparedSize { 0 }, lastSize { 0 }, blocksOfAnotherSize { 0 }, starts { 0 };
    std::atomic<float> first { 0.0f }, second { 0.0f };
    std::atomic<bool> started { false }, stopped { false };
    juce::String error; // message thread

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIns, float* const* out, int numOuts, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (stopped.load())
            blocksAfterStop.fetch_add (1);
        if (numSamples != preparedSize.load())
            blocksOfAnotherSize.fetch_add (1);
        lastSize.store (numSamples);
        first.store (numIns > 0 ? in[0][numSamples - 1] : 0.0f);
        second.store (numIns > 1 ? in[1][numSamples - 1] : 0.0f);
        for (int c = 0; c < numOuts; ++c)
            juce::FloatVectorOperations::fill (out[c], 0.125f, numSamples);
        inputs.store (numIns);
        outputs.store (numOuts);
        blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        preparedSize.store (device->getCurrentBufferSizeSamples());
        stopped.store (false);
        started.store (true);
        starts.fetch_add (1);
    }
    void audioDeviceStopped() override { stopped.store (true); }
    void audioDeviceError (const juce::String& message) override { error = message; }

    // Blocks seen from now on with these channel counts.
    bool waitForBlocks (int ins, int outs, int count = 3)
    {
        const int from = blocks.load();
        return testenv::waitFor ([&] { return inputs.load() == ins && outputs.load() == outs && blocks.load() >= from + count; });
    }
};

// Synchronous: each period waits for every client, so a slow one (under a sanitizer) is never
// overtaken by the next period of the client whose buffer it reads.
struct Server
{
    testenv::JackDummyServer jack { juce::File (testenv::makeTempSubfolder ("jack").string()), "device", 1, 2, true };
    bool up = jack.waitUntilRunning ([] (int ms) { juce::Thread::sleep (ms); });
};

// Takes tone's second port off the device's second input and gives it back, again and again from
// tone's own client, while the audio runs: each time the device's channels follow, and the blocks
// its callback gets have the channels and the samples of the connections as they are.
void cutAndRemakeTheSecondInput (ToneClient& tone, juce::AudioIODevice& device, Listener& listener, int rounds)
{
    const juce::String ourSecondInput = testenv::JackDummyServer::programClientName() + ":in_2";
    const juce::String toneSecondOutput = tone.name + ":b";
    juce::BigInteger both;
    both.setRange (0, 2, true);
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (jack_disconnect (tone.client, toneSecondOutput.toRawUTF8(), ourSecondInput.toRawUTF8()), 0);
        EXPECT_TRUE (testenv::waitFor ([&] { return device.getActiveInputChannels() == juce::BigInteger (1); }));
        ASSERT_TRUE (listener.waitForBlocks (1, 2));
        EXPECT_EQ (listener.first.load(), ToneClient::levels[0]);

        ASSERT_EQ (jack_connect (tone.client, toneSecondOutput.toRawUTF8(), ourSecondInput.toRawUTF8()), 0);
        EXPECT_TRUE (testenv::waitFor ([&] { return device.getActiveInputChannels() == both; }));
        ASSERT_TRUE (listener.waitForBlocks (2, 2));
        EXPECT_EQ (listener.second.load(), ToneClient::levels[1]);
    }
}

// A device of our type playing into "system" and recording from `input` (none when empty), opened
// with every channel and running into the listener; none if any step fails.
std::unique_ptr<juce::AudioIODevice> startDevice (const std::string& input, int inputs, Listener& listener)
{
    auto type = quillotone::createJackDeviceType();
    type->scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", juce::String (input)));
    juce::BigInteger ins, outs;
    ins.setRange (0, inputs, true);
    outs.setRange (0, 2, true);
    if (device == nullptr || device->open (ins, outs, 44100.0, 512).isNotEmpty())
        return nullptr;
    device->start (&listener);
    if (!listener.waitForBlocks (inputs, 2))
        return nullptr;
    return device;
}
} // namespace

// Every test here against a server of its own.
class JackDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testenv::JackDummyServer::available())
            GTEST_SKIP() << "no jackd";
        server = std::make_unique<Server>();
        ASSERT_TRUE (server->up) << server->jack.logText();
    }

    std::unique_ptr<Server> server;
};

// The server's clients as devices (to record from those with outputs, to play into those with
// inputs); a device of "tone" and "system" hears tone's two ports on its two channels in order,
// and loses and regains a channel as a connection to it is taken away and made again from outside.
TEST_F (JackDevice, OffersTheServersClientsAndFollowsConnectionsMadeWhileItRuns)
{
    ToneClient tone;
    ASSERT_TRUE (tone.open());

    auto type = quillotone::createJackDeviceType();
    EXPECT_EQ (type->getTypeName(), "JACK");
    type->scanForDevices();
    const auto ins = type->getDeviceNames (true), outs = type->getDeviceNames (false);
    const juce::String toneName (tone.name);
    EXPECT_TRUE (ins.contains ("system") && ins.contains (toneName)) << ins.joinIntoString (", ");
    EXPECT_TRUE (outs.contains ("system") && !outs.contains (toneName)) << outs.joinIntoString (", ");
    EXPECT_EQ (outs[type->getDefaultDeviceIndex (false)], "system");
    EXPECT_EQ (type->createDevice ("nobody", "nobody either"), nullptr);

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", toneName));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getInputChannelNames(), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "playback_1", "playback_2" }));
    EXPECT_EQ (type->getIndexOfDevice (device.get(), true), ins.indexOf (toneName));

    juce::BigInteger both;
    both.setRange (0, 2, true);
    ASSERT_EQ (device->open (both, both, 48000.0, 128), "");
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0) << "the server's own rate";
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);
    EXPECT_EQ (device->getActiveInputChannels(), both);
    EXPECT_EQ (device->getActiveOutputChannels(), both);

    Listener listener;
    device->start (&listener);
    EXPECT_TRUE (listener.started.load());
    ASSERT_TRUE (listener.waitForBlocks (2, 2));
    EXPECT_EQ (listener.first.load(), ToneClient::levels[0]);
    EXPECT_EQ (listener.second.load(), ToneClient::levels[1]);

    // Connections changed by another client, again and again, while the process thread runs.
    cutAndRemakeTheSecondInput (tone, *device, listener, 8);

    // Once stop returns the callback is done with: the server's clock goes on, the callback is
    // never called again.
    device->stop();
    EXPECT_TRUE (listener.stopped.load());
    EXPECT_FALSE (device->isPlaying());
    const int seen = listener.blocks.load(), periods = tone.periods.load();
    EXPECT_TRUE (testenv::waitFor ([&] { return tone.periods.load() >= periods + 4; }));
    EXPECT_EQ (listener.blocks.load(), seen);
    EXPECT_EQ (listener.blocksAfterStop.load(), 0);
    device->close();
    EXPECT_FALSE (device->isOpen());
}

// The program's manager offers one "JACK" type, ours, and opens the server's outputs through it
// with the channels a saved setup names.
TEST_F (JackDevice, TheProgramsManagerOpensJackThroughOurType)
{

    quillotone::AudioDevices manager;
    int jackTypes = 0;
    for (auto* t : manager.getAvailableDeviceTypes())
        if (t->getTypeName() == "JACK")
        {
            ++jackTypes;
            EXPECT_TRUE (quillotone::isOwnJackDeviceType (t));
        }
    EXPECT_EQ (jackTypes, 1);
    EXPECT_FALSE (quillotone::addProjectDeviceTypes (manager)) << "one of ours is enough";

    // A manager of the framework's own gets ours in place of any JACK type it has.
    juce::AudioDeviceManager plain;
    EXPECT_TRUE (quillotone::addProjectDeviceTypes (plain));
    jackTypes = 0;
    for (auto* t : plain.getAvailableDeviceTypes())
        jackTypes += t->getTypeName() == "JACK" && quillotone::isOwnJackDeviceType (t) ? 1 : 0;
    EXPECT_EQ (jackTypes, 1);
    EXPECT_EQ (plain.getAvailableDeviceTypes().size(), manager.getAvailableDeviceTypes().size());

    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", "system");
    saved.setAttribute ("audioDeviceOutChans", "10"); // the second output only
    ASSERT_EQ (manager.initialise (0, 2, &saved, false), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getName(), "system");
    EXPECT_EQ (device->getActiveOutputChannels(), juce::BigInteger (2));

    Listener listener;
    manager.addAudioCallback (&listener);
    EXPECT_TRUE (listener.waitForBlocks (0, 1));
    manager.removeAudioCallback (&listener);
    manager.closeAudioDevice();
}

// On a loaded machine the server's periods run late. JACK tells its clients of a connection change
// at once, but takes the change into the graph it runs only when its next period begins, and a
// client asking about its ports meanwhile waits about one period and is then answered from the old
// graph. Here a client takes four periods' time over every period, so the change lands long after
// the device was told of it: the device's channels still end as the connections are, and a device
// opened then reports at once the channels it opened.
TEST_F (JackDevice, FollowsConnectionsWhenTheServersPeriodsRunLate)
{
    ToneClient tone;
    ASSERT_TRUE (tone.open());
    ASSERT_TRUE (testenv::waitFor ([&] { return tone.periods.load() > 0; }));
    const int periodMs = (int) std::ceil (1000.0 * jack_get_buffer_size (tone.client) / jack_get_sample_rate (tone.client));
    tone.slowMs.store (4 * periodMs);

    auto type = quillotone::createJackDeviceType();
    type->scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", juce::String (tone.name)));
    ASSERT_NE (device, nullptr);
    juce::BigInteger both;
    both.setRange (0, 2, true);
    ASSERT_EQ (device->open (both, both, 44100.0, 512), "");
    EXPECT_EQ (device->getActiveInputChannels(), both);
    EXPECT_EQ (device->getActiveOutputChannels(), both);
    Listener listener;
    device->start (&listener);
    ASSERT_TRUE (listener.waitForBlocks (2, 2));

    cutAndRemakeTheSecondInput (tone, *device, listener, 8);
    tone.slowMs.store (0);

    device->stop();
    device->close();
}

// The server changes its period while the audio runs (as a user does in JACK's own settings): the
// device tells its callback again, so the manager's setup names the new size and no block comes of
// a size the callback was not prepared for.
TEST_F (JackDevice, FollowsTheServerChangingItsPeriodWhileItRuns)
{
    ToneClient tone;
    ASSERT_TRUE (tone.open());

    quillotone::AudioDevices manager;
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", "system");
    saved.setAttribute ("audioDeviceOutChans", "11");
    ASSERT_EQ (manager.initialise (0, 2, &saved, false), "");
    Listener listener;
    manager.addAudioCallback (&listener);
    ASSERT_TRUE (listener.waitForBlocks (0, 2));
    ASSERT_EQ (manager.getAudioDeviceSetup().bufferSize, 512);

    for (const int size : { 256, 1024, 512 })
    {
        SCOPED_TRACE (size);
        ASSERT_EQ (jack_set_buffer_size (tone.client, (jack_nframes_t) size), 0);
        EXPECT_TRUE (testenv::waitFor ([&] { return manager.getAudioDeviceSetup().bufferSize == size && listener.lastSize.load() == size; }));
        EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), size);
        EXPECT_EQ (listener.preparedSize.load(), size);
        EXPECT_TRUE (listener.waitForBlocks (0, 2));
    }
    EXPECT_EQ (listener.blocksOfAnotherSize.load(), 0);
    EXPECT_EQ (listener.starts.load(), 4) << "told once at the start and once a change";
    manager.removeAudioCallback (&listener);
    manager.closeAudioDevice();
}

// The server goes away under a running device: the callback hears why and that the device has
// stopped, the device counts as closed, and closing it afterwards is safe.
TEST_F (JackDevice, ReportsTheServerShuttingDownUnderIt)
{
    Listener listener;
    auto device = startDevice ({}, 0, listener);
    ASSERT_NE (device, nullptr);

    server->jack.askToStop();
    EXPECT_TRUE (testenv::waitFor ([&] { return listener.stopped.load(); }));
    EXPECT_TRUE (listener.error.contains ("JACK server has shut down")) << listener.error;
    EXPECT_FALSE (device->isOpen());
    EXPECT_FALSE (device->isPlaying());
    // Closed at once, as a program would: the server, still ending, may then fail to tell this
    // client of the connections it takes down and die of it before it gives its registry place
    // back; the rig's next server of its name takes that place back.
    device->close();
    EXPECT_EQ (listener.blocksAfterStop.load(), 0);
}

namespace
{
// The clients that register with the server, in the order it takes them.
struct RegistrationWatcher
{
    jack_client_t* client = nullptr;
    std::mutex lock;
    std::vector<std::string> names;

    bool open()
    {
        client = jack_client_open (testenv::JackDummyServer::clientName ("watch").c_str(), JackNoStartServer, nullptr);
        if (client == nullptr)
            return false;
        jack_set_client_registration_callback (client, &RegistrationWatcher::registered, this);
        return jack_activate (client) == 0;
    }

    ~RegistrationWatcher()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    static void registered (const char* name, int isRegistration, void* arg)
    {
        if (isRegistration == 0)
            return;
        auto* self = static_cast<RegistrationWatcher*> (arg);
        const std::lock_guard<std::mutex> held (self->lock);
        self->names.emplace_back (name);
    }

    // Registers a client of the given tag and waits until it is seen: every registration the
    // server took before it has been seen by then.
    bool mark (const char* tag)
    {
        const auto name = testenv::JackDummyServer::clientName (tag);
        auto* marker = jack_client_open (name.c_str(), JackNoStartServer, nullptr);
        if (marker == nullptr)
            return false;
        jack_client_close (marker);
        return testenv::waitFor ([&] { return indexOf (name) >= 0; });
    }

    int indexOf (const std::string& name)
    {
        const std::lock_guard<std::mutex> held (lock);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return (int) i;
        return -1;
    }

    // Our scanning clients between the marks of two tags.
    int scansBetween (const char* fromTag, const char* toTag)
    {
        const int from = indexOf (testenv::JackDummyServer::clientName (fromTag));
        const int to = indexOf (testenv::JackDummyServer::clientName (toTag));
        const std::lock_guard<std::mutex> held (lock);
        int scans = 0;
        for (int i = from + 1; i < to; ++i)
            scans += names[(size_t) i].rfind ("quillotone-scan-", 0) == 0 ? 1 : 0;
        return scans;
    }
};
} // namespace

// A program started on another device type gets ours added and scanned, yet asks the server
// nothing until a list of JACK devices is wanted; then once per scan.
TEST_F (JackDevice, AsksTheServerForItsClientsOnlyWhenAListIsWanted)
{
    RegistrationWatcher watcher;
    ASSERT_TRUE (watcher.open());
    ASSERT_TRUE (watcher.mark ("start"));

    juce::AudioDeviceManager plain;
    ASSERT_TRUE (quillotone::addProjectDeviceTypes (plain));
    juce::AudioIODeviceType* ours = nullptr;
    for (auto* t : plain.getAvailableDeviceTypes())
        if (quillotone::isOwnJackDeviceType (t))
            ours = t;
    ASSERT_NE (ours, nullptr);
    ours->scanForDevices();
    ASSERT_TRUE (watcher.mark ("added"));
    EXPECT_EQ (watcher.scansBetween ("start", "added"), 0);

    EXPECT_TRUE (ours->getDeviceNames (false).contains ("system"));
    EXPECT_EQ (ours->getDeviceNames (false)[ours->getDefaultDeviceIndex (false)], "system");
    EXPECT_TRUE (ours->getDeviceNames (true).contains ("system"));
    ASSERT_TRUE (watcher.mark ("listed"));
    EXPECT_EQ (watcher.scansBetween ("added", "listed"), 1);

    // A client that came since is listed after the next scan, not before.
    ToneClient tone;
    ASSERT_TRUE (tone.open());
    EXPECT_FALSE (ours->getDeviceNames (true).contains (juce::String (tone.name)));
    ours->scanForDevices();
    EXPECT_TRUE (ours->getDeviceNames (true).contains (juce::String (tone.name)));
    ASSERT_TRUE (watcher.mark ("rescanned"));
    EXPECT_EQ (watcher.scansBetween ("listed", "rescanned"), 1);
}
