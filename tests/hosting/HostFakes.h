#pragma once

// A scripted plug-in instance for the synth host's tests, and a fixture holding a prepared host.

#include "hosting/SynthHost.h"
#include "support/FakeProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <sys/mman.h>

namespace hostfakes
{
    // What a fake reports after it is gone.
    struct FakeRecord
    {
        std::atomic<int> calls{0};
        std::atomic<bool> inside{false}, hold{false}, destroyed{false}, fault{false};
    };

    // A store to a page that allows no access: a real memory fault at an instruction of this
    // program, which the compiler cannot turn into a trap and the undefined-behaviour checks do
    // not take for a fault of the program (a store through null would be one).
    inline void writeToNoAccessPage()
    {
        static void* const page = mmap (nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*> (page) = 1;
    }

    // Channel c of every block carries 0.01 x (c + 1); the first events of each block are kept.
    struct FakeSynth : testenv::FakePluginInstance
    {
        FakeSynth (std::shared_ptr<FakeRecord> r, int stereoPairs = 1)
            : testenv::FakePluginInstance (stereoBuses (stereoPairs)), record (std::move (r))
        {
        }
        ~FakeSynth() override { record->destroyed.store (true); }

        static BusesProperties stereoBuses (int stereoPairs)
        {
            BusesProperties buses;
            for (int i = 0; i < stereoPairs; ++i)
                buses = buses.withOutput ("Out " + juce::String (i), juce::AudioChannelSet::stereo(), i == 0);
            return buses;
        }
        // A plain switch, as a hosted plug-in's parameter.
        struct Switch : juce::AudioPluginInstance::HostedParameter
        {
            explicit Switch (const juce::String& n) : name (n) {}
            float getValue() const override { return value; }
            void setValue (float v) override { value = v; }
            float getDefaultValue() const override { return 0.0f; }
            juce::String getName (int maximum) const override { return name.substring (0, maximum); }
            juce::String getLabel() const override { return {}; }
            float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }
            juce::String getParameterID() const override { return name; }
            juce::String name;
            float value = 0.0f;
        };
        Switch* addSwitch (const juce::String& n)
        {
            auto p = std::make_unique<Switch> (n);
            auto* raw = p.get();
            addHostedParameter (std::move (p));
            return raw;
        }

        bool acceptsMidi() const override { return true; }
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            record->inside.store (true);
            record->calls.fetch_add (1);
            while (record->hold.load())
                std::this_thread::yield();
            if (record->fault.load())
                writeToNoAccessPage();
            eventCount = 0;
            for (const auto meta : midi)
                if (eventCount < (int)firstEvents.size())
                    firstEvents[(size_t)eventCount++] = meta.getMessage();
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.01f * (float)(c + 1),
                                                   buffer.getNumSamples());
            record->inside.store (false);
        }

        std::shared_ptr<FakeRecord> record;
        std::array<juce::MidiMessage, 16> firstEvents;
        int eventCount = 0;
    };

    inline juce::PluginDescription describe (const juce::String& name)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/plugins/" + name + ".vst3";
        return d;
    }

    // Inserts the instance the way the load pipeline does: processing suspended, the lock held.
    inline bool insert (quillotone::SynthHost& host, juce::AudioPluginInstance* instance,
                        const juce::PluginDescription& d)
    {
        auto& graph = host.getGraph();
        graph.suspendProcessing (true);
        bool ok = false;
        {
            const juce::ScopedLock lock (graph.getCallbackLock());
            ok = host.runLoadStepsGuarded (instance, d);
        }
        graph.suspendProcessing (false);
        return ok;
    }

    inline bool isSilent (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            if (b.getMagnitude (c, 0, b.getNumSamples()) != 0.0f)
                return false;
        return true;
    }

    struct HostTest : ::testing::Test
    {
        static constexpr double rate = 48000.0;
        static constexpr int blockSize = 512;
        // The processor's mode switches a test hands the host: declared first, they outlive it.
        std::atomic<int> outputMode { 0 };
        std::atomic<bool> multiChannelOut { false };
        quillotone::SynthHost host;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;

        void SetUp() override { host.prepareToPlay (rate, blockSize); }

        // A test bundle inserted the way a load does.
        bool insertBundleNamed (const juce::String& name);

        // A fake inserted and past its warm-up.
        FakeSynth* load (std::shared_ptr<FakeRecord> record, int stereoPairs = 1, const juce::String& name = "Fake Synth")
        {
            auto* fake = new FakeSynth (std::move (record), stereoPairs);
            if (!insert (host, fake, describe (name)))
                return nullptr;
            host.warmupSamples.store (0);
            return fake;
        }
    };
} // namespace hostfakes
