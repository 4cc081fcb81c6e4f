/*
 * Gives tests a sound card made of software. openFake registers a FakeType with a
 * juce::AudioDeviceManager, which then creates, opens and starts a FakeDevice through the ordinary
 * device calls. The test thread and the device thread meet in atomics: deliver raises pending, and
 * run lowers it and raises delivered once a block's callback has returned. start must come before
 * deliver, because blocks are made on the thread that start launches.
 */
#pragma once

// An audio device type for tests: one device with a chosen number of input channels that its own
// thread drives. Blocks are delivered on request (deliver), each with a sine tone on every input,
// so a test decides exactly how much audio a callback sees.

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cmath>

namespace testdevice
{
    struct Options
    {
        int inputs = 1;
        double rate = 48000.0;
        int block = 512;
        double toneHz = 440.0;
        float toneLevel = 0.25f;
    };

    class FakeDevice : public juce::AudioIODevice, private juce::Thread
    {
    public:
        FakeDevice (const juce::String& name, Options o)
            : juce::AudioIODevice (name, "Fake"), juce::Thread ("Fake audio device"), options (o)
        {
        }
        // The thread has to end while this object is still whole, because run uses options and the
        // atomics; leaving it to the base class destructor would be too late.
        ~FakeDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
        juce::StringArray getInputChannelNames() override
        {
            juce::StringArray names;
            for (int i = 0; i < options.inputs; ++i)
                names.add ("In " + juce::String (i + 1));
            return names;
        }
        // A rate of 0 or less is offered as 48000 here, while getCurrentSampleRate reports the
        // option unchanged.
        juce::Array<double> getAvailableSampleRates() override { return {options.rate > 0.0 ? options.rate : 48000.0}; }
        juce::Array<int> getAvailableBufferSizes() override { return {options.block}; }
        int getDefaultBufferSize() override { return options.block; }

        // The requested rate and buffer size are ignored, as options fix both. The empty string
        // returned means success.
        juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                           int) override
        {
            activeInputs = inputChannels;
            // Drops requested channels the device does not have: with inputs = 1 and bits 0 and 1
            // requested, bit 1 is cleared and channel 0 stays active.
            activeInputs.setRange (options.inputs, 64, false);
            activeOutputs = outputChannels;
            activeOutputs.setRange (2, 64, false);
            opened = true;
            return {};
        }
        void close() override
        {
            stop();
            opened = false;
        }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback* cb) override
        {
            // A second start while a callback is held does nothing, so one thread and one
            // audioDeviceAboutToStart belong to each stop.
            if (cb == nullptr || callback != nullptr)
                return;
            // The callback hears about the start before the thread exists, and the pointer is
            // stored before startThread so that the first block already finds it.
            cb->audioDeviceAboutToStart (this);
            callback = cb;
            startThread();
        }
        void stop() override
        {
            // The thread is stopped first, so audioDeviceStopped comes after the last block. The
            // exchange empties the pointer, so stop followed by close notifies the callback once.
            stopThread (2000);
            if (auto* cb = callback.exchange (nullptr))
                cb->audioDeviceStopped();
        }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return options.block; }
        double getCurrentSampleRate() override { return options.rate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        // Asks the device thread for count more blocks and waits until they have been delivered.
        bool deliver (int count, int timeoutMs = 10000)
        {
            // The target is read before pending is raised; otherwise a quick thread could finish
            // blocks first and the target would be too high. With 5 delivered and count 3 it is 8.
            const auto target = delivered.load() + (std::uint64_t)count;
            pending.fetch_add (count);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
            while (delivered.load() < target && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (1);
            return delivered.load() >= target;
        }

        std::atomic<std::uint64_t> delivered{0};

    private:
        void run() override
        {
            const int n = options.block;
            // With no inputs the buffer still has one channel, though the callback is told there
            // are 0.
            juce::AudioBuffer<float> in (juce::jmax (1, options.inputs), n), out (2, n);
            // The phase runs on across blocks, so the tone has no jump at a block edge; it
            // restarts at 0 with each start.
            double phase = 0.0;
            while (!threadShouldExit())
            {
                if (pending.load() <= 0)
                {
                    wait (1);
                    continue;
                }
                for (int i = 0; i < n; ++i)
                {
                    const float v = options.toneLevel * (float)std::sin (phase);
                    phase += 2.0 * juce::MathConstants<double>::pi * options.toneHz / (options.rate > 0.0 ? options.rate : 48000.0);
                    for (int ch = 0; ch < options.inputs; ++ch)
                        in.setSample (ch, i, v);
                }
                if (auto* cb = callback.load())
                    cb->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), options.inputs,
                                                          out.getArrayOfWritePointers(), 2, n, {});
                // delivered is raised last, so when deliver returns true the callback has returned
                // for those blocks and pending has been lowered for them.
                pending.fetch_sub (1);
                delivered.fetch_add (1);
            }
        }

        Options options;
        juce::BigInteger activeInputs, activeOutputs;
        bool opened = false;
        std::atomic<juce::AudioIODeviceCallback*> callback{nullptr};
        std::atomic<int> pending{0};
    };

    class FakeType : public juce::AudioIODeviceType
    {
    public:
        explicit FakeType (Options o) : juce::AudioIODeviceType ("Fake"), options (o) {}
        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override { return {"Fake Device"}; }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override { return false; }
        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            // The caller takes ownership of the new device.
            return new FakeDevice (outputName.isNotEmpty() ? outputName : inputName, options);
        }

    private:
        Options options;
    };

    // A manager whose only device type is the fake one, with its device opened (all inputs on).
    inline FakeDevice* openFake (juce::AudioDeviceManager& manager, Options o)
    {
        manager.addAudioDeviceType (std::make_unique<FakeType> (o));
        // The type is selected before the setup is applied, so that "Fake Device" is looked up
        // among this type's names.
        manager.setCurrentAudioDeviceType ("Fake", true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = setup.inputDeviceName = "Fake Device";
        setup.sampleRate = o.rate;
        setup.bufferSize = o.block;
        // With the defaults off, the manager uses the channel masks set below instead of choosing
        // its own.
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        setup.inputChannels.setRange (0, o.inputs, true);
        setup.outputChannels.setRange (0, 2, true);
        const auto error = manager.setAudioDeviceSetup (setup, false);
        // The manager keeps ownership, so the pointer is good only while this device stays its
        // current one. A setup error gives null.
        return error.isEmpty() ? dynamic_cast<FakeDevice*> (manager.getCurrentAudioDevice()) : nullptr;
    }
} // namespace testdevice
