// The test bundles read by the framework's own VST3 host code alone, so a bundle that only our
// host could open is caught: the factory's classes and the bundle's moduleinfo.json must agree.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Each row of the table is checked twice: the description the host scan returns must match the
// row, then the JSON must match that same description, so a mismatch shows which side differs.
TEST (TestBundles, TheFrameworksHostReadsEveryBundle)
{
    struct Case
    {
        const char* name;
        bool instrument;
        // Sub-categories joined by "|" in their stored order, the form the scan reports and the
        // last check rebuilds from the JSON.
        const char* category;
        // Zero is a valid expectation: Test Transpose must report no output channels.
        int outputs;
    };
    const Case cases[] = {{"Test MPE Sine", true, "Instrument|Synth", 2},
                          {"Test Revitalise Sine", true, "Instrument|Synth", 2},
                          {"Test Six Out", true, "Instrument|Synth", 2},
                          {"Test Mono Out", true, "Instrument|Synth", 1},
                          {"Test Gain", false, "Fx", 2},
                          {"Test Transpose", false, "Fx", 0},
                          {"Test Fault", true, "Instrument|Synth", 2}};
    juce::VST3PluginFormat format;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bundle = juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (juce::String (c.name) + ".vst3");
        // A failed ASSERT leaves the whole test, so later bundles go unchecked; a failed EXPECT
        // lets the loop go on.
        ASSERT_TRUE (format.fileMightContainThisPluginType (bundle.getFullPathName()));
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        // Guards the found[0] below, and also fails a bundle that offers a second class.
        ASSERT_EQ (found.size(), 1);
        const auto& d = *found[0];
        EXPECT_EQ (d.name, juce::String (c.name));
        EXPECT_FALSE (d.name.containsIgnoreCase ("Quillotone"));
        EXPECT_EQ (d.manufacturerName, juce::String ("Test Plugins"));
        EXPECT_EQ (d.isInstrument, c.instrument);
        EXPECT_EQ (d.category, juce::String (c.category));
        EXPECT_EQ (d.numOutputChannels, c.outputs);

        const auto info = juce::JSON::parse (bundle.getChildFile ("Contents/Resources/moduleinfo.json"));
        // JSON::parse gives a void var for a missing or malformed file, which stops here.
        ASSERT_TRUE (info.isObject());
        EXPECT_EQ (info["Name"].toString(), d.name);
        const auto* classes = info["Classes"].getArray();
        // The null test must come first, as size() is called through the pointer.
        ASSERT_TRUE (classes != nullptr && classes->size() == 1);
        const auto& cls = classes->getReference (0);
        EXPECT_EQ (cls["Name"].toString(), d.name);
        EXPECT_EQ (cls["Vendor"].toString(), d.manufacturerName);
        juce::StringArray sub;
        for (const auto& s : *cls["Sub Categories"].getArray())
            sub.add (s.toString());
        // Order counts: ["Instrument", "Synth"] gives "Instrument|Synth", while the reverse would
        // fail.
        EXPECT_EQ (sub.joinIntoString ("|"), d.category);
    }
}
