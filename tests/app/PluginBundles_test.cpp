/*
 * Loads the built VST3 bundles through JUCE's own VST3 host and compares what a host sees with
 * what is expected. Each test goes from bundle folder to scan, description, live instance and one
 * processed block, and stops at the first step that later ones depend on. The instrument and the
 * MIDI effect share one loop and are checked for their parameters, while the audio send has its
 * own test, which compares samples.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    struct BundleCase
    {
        const char* binary;
        const char* name;
        bool instrument;
        const char* category;
    };

    // A VST3 bundle is the folder three levels above its binary (Name.vst3/Contents/<arch>/Name.so).
    juce::File bundleOf (const char* binary)
    {
        return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    TEST (PluginBundles, LoadInTheFrameworksVst3Host)
    {
        const BundleCase cases[] = {
            {QUILLOTONE_VST3_BINARY, "Quillotone", true, "Instrument|Synth"},
            {QUILLOTONE_MIDIFX_VST3_BINARY, "Quillotone MIDI FX", false, "Fx"},
        };

        juce::VST3PluginFormat format;
        for (const auto& c : cases)
        {
            // Adds the plugin's name to failures inside this pass of the loop.
            SCOPED_TRACE (c.name);
            const auto bundle = bundleOf (c.binary);
            ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
            ASSERT_TRUE (format.fileMightContainThisPluginType (bundle.getFullPathName()));

            // Owns the descriptions found, so it must outlive the reference taken from it below.
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, bundle.getFullPathName());
            ASSERT_EQ (found.size(), 1);
            const auto& d = *found[0];
            EXPECT_EQ (d.name, juce::String (c.name));
            EXPECT_EQ (d.isInstrument, c.instrument);
            EXPECT_EQ (d.category, juce::String (c.category));

            juce::String error;
            auto instance = format.createInstanceFromDescription (d, 48000.0, 512, error);
            // Must stop here on failure, since the lines below dereference the instance; the
            // host's error text explains why.
            ASSERT_NE (instance, nullptr) << error;
            EXPECT_EQ (instance->getName(), juce::String (c.name));
            // The wrapper adds its own parameters (bypass, MIDI controllers) after the processor's 131.
            const auto& params = instance->getParameters();
            // Guards the lookups below, whose highest index is 130.
            ASSERT_GE (params.size(), 131);
            // Indices start at zero, so index 127 is "Param 128" and the three named parameters
            // follow at 128 to 130. The pairs pin both ends of the numbered run and the order
            // after it.
            const std::pair<int, const char*> names[] = {
                {0, "Param 1"}, {127, "Param 128"}, {128, "_internal"}, {129, "Play Trigger"}, {130, "State"}};
            for (const auto& [index, name] : names)
                EXPECT_EQ (params[index]->getName (100), juce::String (name)) << index;
            EXPECT_TRUE (instance->acceptsMidi());
            EXPECT_TRUE (instance->producesMidi());

            instance->prepareToPlay (48000.0, 512);
            // At least two channels, and more if the plugin has more outputs. The samples are
            // neither set nor compared: this block only has to run.
            juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), 512);
            juce::MidiBuffer midi;
            instance->processBlock (buffer, midi);
            instance->releaseResources();
        }
    }

    // The Audio Send: an effect of its own, two channels in and out, no MIDI, and a track's audio
    // passing through untouched.
    TEST (PluginBundles, AudioSendIsAnEffectThatLeavesTheTrackAlone)
    {
        juce::VST3PluginFormat format;
        const auto bundle = bundleOf (QUILLOTONE_AUDIOSEND_VST3_BINARY);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        EXPECT_EQ (bundle.getFileName(), juce::String ("Quillotone Audio Send.vst3"));
        ASSERT_TRUE (format.fileMightContainThisPluginType (bundle.getFullPathName()));

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        const auto& d = *found[0];
        EXPECT_EQ (d.name, juce::String ("Quillotone Audio Send"));
        EXPECT_EQ (d.category, juce::String ("Fx"));
        EXPECT_FALSE (d.isInstrument);
        EXPECT_EQ (d.numInputChannels, 2);
        EXPECT_EQ (d.numOutputChannels, 2);

        juce::String error;
        auto instance = format.createInstanceFromDescription (d, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        EXPECT_EQ (instance->getName(), juce::String ("Quillotone Audio Send"));
        EXPECT_FALSE (instance->acceptsMidi());
        EXPECT_FALSE (instance->producesMidi());
        // The description gave the channel counts found by the scan; these come from the running
        // instance.
        EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        // A ramp that differs per channel: the left runs from -0.256 to 0.255, the right from
        // 0.128 to -0.1275. Swapped, muted, inverted or rescaled channels would therefore show up.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.001f * (float)(i - 256) * (ch == 0 ? 1.0f : -0.5f));
        // processBlock works in place, so the input has to be copied before the call.
        const juce::AudioBuffer<float> before (buffer);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        // Exact comparison without a tolerance, so even a rounding difference fails. The fatal
        // form ends the test at the first differing sample instead of reporting up to 1024 of
        // them.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), before.getSample (ch, i)) << ch << ":" << i;
        EXPECT_TRUE (midi.isEmpty());
        instance->releaseResources();
    }
} // namespace
