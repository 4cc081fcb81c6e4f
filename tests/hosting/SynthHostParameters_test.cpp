// Parameter learn, the plug-in's editor and Vital's set-up, with fakes and the real test bundles.

#include "HostFakes.h"
#include "TestBundles.h"

#include "support/ForkedChild.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <cstdlib>

using namespace hostfakes;
using quillotone::SynthHost;

// Creates a real test bundle and hands it to the fixture's host. The raw pointer is released into
// insert, so nothing here may use the instance afterwards; a bundle that can't be created gives
// false and leaves the host as it was.
bool hostfakes::HostTest::insertBundleNamed (const juce::String& name)
{
    juce::PluginDescription d;
    auto instance = testbundles::create (name, d);
    return instance != nullptr && insert (host, instance.release(), d);
}

namespace
{
    // A voice count 1..32 over 0..1; its text lookup can be made useless so only a search finds a value.
    struct Voices : FakeSynth::Switch
    {
        explicit Voices (bool lookupWorks) : FakeSynth::Switch ("Voices"), works (lookupWorks) {}
        juce::String getText (float v, int) const override
        {
            // Counted in a const method, hence the mutable field. The count tells a direct lookup
            // from a search, which has to read many texts.
            ++texts;
            // 0 shows "1 voices" and 1 shows "32 voices". For 8 voices the value is 7/31, about
            // 0.226, and 31 times that rounds to 7, plus 1. Values outside 0..1 are clamped, so
            // they show one of the two ends.
            return juce::String (1 + (int)std::lround (31.0f * juce::jlimit (0.0f, 1.0f, v))) + " voices";
        }
        float getValueForText (const juce::String& t) const override
        {
            // The inverse of getText: "8 voices" gives 7/31. The useless variant answers 0.9 to
            // everything, which displays as 29 voices (27.9 rounds to 28, plus 1), so a caller
            // that trusts it without reading the text back ends up wrong.
            return works ? (float)(t.getIntValue() - 1) / 31.0f : 0.9f;
        }
        bool works;
        mutable int texts = 0;
    };

    struct LearnTest : HostTest
    {
        // Plain pointers for the tests to move; the synth is handed to insert in SetUp and is not
        // deleted here. The switches are added in the order a, b, c, which makes their parameter
        // indices 0, 1 and 2.
        FakeSynth* fake = nullptr;
        FakeSynth::Switch *a = nullptr, *b = nullptr, *c = nullptr;
        juce::String name;

        void SetUp() override
        {
            HostTest::SetUp();
            fake = new FakeSynth (std::make_shared<FakeRecord>());
            a = fake->addSwitch ("Alpha");
            b = fake->addSwitch ("Beta");
            c = fake->addSwitch ("Gamma");
            ASSERT_TRUE (insert (host, fake, describe ("Learn Fake")));
        }

        // Polls up to count times and stops at the first learned index, so a result that comes
        // early is not overwritten by a later poll. -1 means no poll learned anything.
        int polls (int count)
        {
            int result = -1;
            for (int i = 0; i < count && result < 0; ++i)
                result = host.pollParameterLearn (name);
            return result;
        }
    };
} // namespace

TEST_F (LearnTest, AMovedValueIsLearnedAfterTheListeningPolls)
{
    host.startParameterLearn();
    b->setValue (0.03f);
    EXPECT_EQ (polls (8), -1) << "the first eight polls only listen";
    EXPECT_EQ (host.pollParameterLearn (name), -1) << "the move happened before the listening ended";
    // The 0.03 set during the listening polls has become the resting value and selects nothing.
    // Moving on to 0.06 afterwards is enough for a single poll.
    b->setValue (0.06f);
    EXPECT_EQ (host.pollParameterLearn (name), 1);
    EXPECT_EQ (name, juce::String ("Beta"));
    EXPECT_FALSE (host.isLearning());

    host.startParameterLearn();
    EXPECT_EQ (polls (8), -1);
    c->setValue (0.01f);
    EXPECT_EQ (polls (5), -1) << "0.01 is too small to select";
    EXPECT_EQ (host.stopParameterLearn (name), 2) << "but it is the best candidate when the user stops";
    EXPECT_EQ (name, juce::String ("Gamma"));

    // A new start must forget the last round's candidate: if Gamma were still remembered, this
    // stop would return 2.
    host.startParameterLearn();
    EXPECT_EQ (host.stopParameterLearn (name), -1) << "nothing moved";
}

TEST_F (LearnTest, GesturesWinAtOnceAndTheFirstOneCounts)
{
    host.startParameterLearn();
    // Gamma has the higher index but begins first, so the result of 2 shows that time decides and
    // not the order of the parameters. No value is moved: the gesture alone is enough.
    c->beginChangeGesture();
    a->beginChangeGesture();
    EXPECT_EQ (host.pollParameterLearn (name), 2) << "even during the listening polls";
    EXPECT_EQ (name, juce::String ("Gamma"));
    // JUCE expects every begun gesture to be ended before its parameter is destroyed.
    c->endChangeGesture();
    a->endChangeGesture();
}

TEST_F (LearnTest, ParametersThatMoveByThemselvesNeedAJump)
{
    host.startParameterLearn();
    // Alpha creeps from 0.01 to 0.08 while the learner listens, which marks it as noisy. The step
    // of 0.07 to 0.15 is then ignored, though Beta was learned above after moving from 0.03 to
    // 0.06; the step of 0.25 to 0.40 counts.
    for (int i = 0; i < 8; ++i)
    {
        a->setValue (0.01f * (float)(i + 1));
        ASSERT_EQ (host.pollParameterLearn (name), -1);
    }
    a->setValue (0.15f);
    EXPECT_EQ (host.pollParameterLearn (name), -1) << "a noisy parameter's drift is no touch";
    a->setValue (0.40f);
    EXPECT_EQ (host.pollParameterLearn (name), 0);
}

TEST_F (HostTest, LearningTheRealSinesGestureAndIgnoringItsDrift)
{
    juce::PluginDescription d;
    auto instance = testbundles::create ("Test MPE Sine", d);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (insert (host, instance.release(), d));
    host.warmupSamples.store (0);
    const auto& parameters = host.getPluginInstance()->getParameters();
    // The indices are looked up by name, and -1 stays when a name is missing, which the two
    // assertions below catch before the index is used.
    int level = -1, drift = -1;
    for (int i = 0; i < parameters.size(); ++i)
    {
        level = parameters[i]->getName (64) == "Level" ? i : level;
        drift = parameters[i]->getName (64) == "Drift" ? i : drift;
    }
    ASSERT_GE (level, 0);
    ASSERT_GE (drift, 0);

    juce::String name;
    host.startParameterLearn();
    host.process (buffer, midi);
    EXPECT_EQ (host.pollParameterLearn (name), -1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 100), 0); // the synth moves "Level" itself
    host.process (buffer, midi);
    // Cleared so that the later blocks do not send the controller again and move "Level" during
    // the drift check.
    midi.clear();
    // The plug-in makes its gesture on its own message thread.
    int learned = -1;
    // Seven polls here and the one above make eight, so the gesture has to be noticed while the
    // learner is still listening. Pumping before each poll gives the plug-in's message a chance to
    // arrive.
    for (int poll = 0; poll < 7 && learned < 0; ++poll)
    {
        testenv::pumpFor (100);
        learned = host.pollParameterLearn (name);
    }
    EXPECT_EQ (learned, level) << "its own gesture, during the listening polls";
    EXPECT_EQ (name, juce::String ("Level"));

    host.startParameterLearn();
    // Twelve polls go four beyond the eight that only listen, so the drift gets real chances to be
    // picked up by mistake.
    for (int i = 0; i < 12; ++i)
    {
        host.process (buffer, midi);
        ASSERT_EQ (host.pollParameterLearn (name), -1) << "the drifting parameter is not learned, poll " << i;
    }
    parameters[drift]->setValue (parameters[drift]->getValue() + 0.3f);
    EXPECT_EQ (host.pollParameterLearn (name), drift) << "only a jump selects it";
}

TEST_F (HostTest, VitalsSetUpReadsAndSetsItsParameters)
{
    SynthHost::VitalStatus status;
    ASSERT_TRUE (insertBundleNamed ("Test MPE Sine"));
    // A wrong value on purpose: the 0 expected below shows that the read resets the whole status
    // for a synth that isn't Vital, where a field left untouched would still hold 99.
    status.voices = 99;
    host.readVitalStatus (status);
    EXPECT_FALSE (status.mpeFound || status.bendRangeFound || status.voicesFound) << "not Vital: the defaults";
    EXPECT_TRUE (status.mpeEnabled);
    EXPECT_EQ (status.bendRange, 48.0);
    EXPECT_EQ (status.voices, 0);
    EXPECT_EQ (status.voicesMax, 32);
    EXPECT_FALSE (host.setVitalVoices (8));
    host.releasePluginInstance();

    ASSERT_TRUE (insertBundleNamed ("Test Revitalise Sine"));
    host.readVitalStatus (status);
    EXPECT_TRUE (status.mpeFound && status.bendRangeFound && status.voicesFound);
    EXPECT_TRUE (status.mpeEnabled) << "raised when it was loaded";
    EXPECT_EQ (status.bendRange, 48.0);
    EXPECT_EQ (status.bendRangeMax, 96.0);
    EXPECT_EQ (status.voices, 16);
    EXPECT_EQ (status.voicesMax, 32);
    EXPECT_TRUE (host.configureVitalMpe (24));
    EXPECT_TRUE (host.setVitalVoices (8));
    host.readVitalStatus (status);
    EXPECT_EQ (status.bendRange, 24.0);
    EXPECT_EQ (status.voices, 8);
    // The range ends at 96, so no setting of the parameter can show 500 and the call must report
    // failure.
    EXPECT_FALSE (host.configureVitalMpe (500)) << "no value displays it";
}

// A plug-in's display text is outside input: an exponent too long for an int reads as any
// out-of-range number does, not as the value its digits wrap round to.
TEST (VitalSetUp, ALongExponentInAParameterTextReadsAsOutOfRange)
{
    // Shows the same text whatever the value, so the 0.5 passed below has no influence on the
    // number read.
    struct Shown : FakeSynth::Switch
    {
        Shown() : FakeSynth::Switch ("Shown") {}
        juce::String getText (float, int) const override { return text; }
        juce::String text;
    };
    // In 32 bits the long exponents would wrap to 1, 0 and 1, and the texts would read as 10, -2.5
    // and 70. The exponents of 400 fit an int but lie beyond the range of a double, so they give
    // the out-of-range result to compare with.
    const std::pair<const char*, const char*> rows[] = {
        {"1e4294967297 voices", "1e400 voices"},
        {" -2.5E4294967296", "-2.5e400"},
        {"7e-4294967295 dB", "7e-400 dB"},
    };
    Shown shown;
    for (const auto& [longText, shortText] : rows)
    {
        shown.text = shortText;
        const double expected = SynthHost::parameterTextNumber (shown, 0.5f);
        shown.text = longText;
        EXPECT_EQ (SynthHost::parameterTextNumber (shown, 0.5f), expected) << longText;
    }
}

TEST (VitalSetUp, TheTextLookupIsTriedBeforeASearch)
{
    for (const bool works : {true, false})
    {
        SCOPED_TRACE (works);
        Voices voices (works);
        EXPECT_TRUE (SynthHost::setNormalisedForNumber (voices, 8.0));
        EXPECT_EQ (SynthHost::parameterTextNumber (voices, voices.getValue()), 8.0);
        // The count includes the read made by the check just above, so both limits leave room for
        // it.
        if (works)
            EXPECT_LE (voices.texts, 3) << "no search";
        else
            EXPECT_GE (voices.texts, 30) << "a bisection";
        // With the working lookup 40 gives 39/31, about 1.26, which is clamped and displays as 32
        // voices. The answer has to be read back and compared, or this would pass as a success.
        EXPECT_FALSE (SynthHost::setNormalisedForNumber (voices, 40.0));
    }
}

TEST_F (HostTest, ThePluginsEditorOpensAndACrashingOneIsQuarantined)
{
    ASSERT_TRUE (insertBundleNamed ("Test MPE Sine"));
    EXPECT_EQ (host.getPluginName(), juce::String ("Test MPE Sine"));
    // The caller owns the editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.createPluginEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (host.getPluginInstance()->getActiveEditor(), editor.get());
    // The editor has to go before its plug-in: a JUCE editor refers to its processor, also while
    // it is being destroyed.
    editor = nullptr;
    host.releasePluginInstance();
    EXPECT_EQ (host.getPluginName(), juce::String());
}

TEST_F (HostTest, APluginThatCrashesMakingItsEditorIsUnloadedAndKept)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    const int result = testenv::runInForkedChild (
        [this]
        {
            // Set inside the child, so the variable does not reach the tests that run later in the
            // parent.
            setenv ("QUILLOTONE_TEST_FAULT", "editor", 1);
            int faults = 0;
            host.onAudioFault = [&] (const juce::String&) { ++faults; };
            // Each failure has its own exit code from 2 to 5, so the parent's message tells which
            // step went wrong.
            if (!insertBundleNamed ("Test Fault"))
                return 2;
            if (host.createPluginEditor() != nullptr)
                return 3;
            if (host.getPluginInstance() != nullptr || host.isReady() || host.getFaultedCount() != 1)
                return 4;
            return faults == 1 ? 0 : 5;
        },
        20000);
    EXPECT_EQ (result, 0);
}

TEST (HostedSynthMapping, MappedHostParametersReachThePublishedSynthOnly)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto record = std::make_shared<FakeRecord>();
    auto* fake = new FakeSynth (record);
    fake->addSwitch ("Alpha");
    auto* beta = fake->addSwitch ("Beta");
    ASSERT_TRUE (insert (processor.getSynthHost(), fake, describe ("Mapped Fake")));
    // Ties slot 5 to the hosted parameter with index 1, named "Beta"; Alpha is added first so that
    // the index isn't simply 0.
    processor.mapParameter (5, 1, "Beta", quillotone::hostedOrBuiltInOwner);
    processor.getMappableParameter (5)->setValueNotifyingHost (0.7f);
    EXPECT_FLOAT_EQ (beta->getValue(), 0.7f);

    processor.getSynthHost().releasePluginInstance();
    // The synth may be destroyed some time after the release, so the test waits for it. From here
    // on fake and beta dangle and must not be used; the record is shared and outlives them.
    ASSERT_TRUE (testenv::waitFor ([&record] { return record->destroyed.load(); })) << "the synth is gone before the next write";
    ASSERT_EQ (processor.getSynthHost().getPluginInstance(), nullptr);
    processor.getMappableParameter (5)->setValueNotifyingHost (0.2f); // nothing hosted: nowhere to go
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (processor.getMappableParameter (5))->getValue(), 0.2f) << "the mapped slot keeps its own value";

    // A synth loaded afterwards starts from its own value, not from a write made while none was there.
    auto* next = new FakeSynth (std::make_shared<FakeRecord>());
    auto* nextBeta = next->addSwitch ("Beta");
    // Read before the insert, so the comparison shows that neither the 0.7 nor the 0.2 of the
    // mapped slot was pushed into the new synth by loading it.
    const float nextStart = nextBeta->getValue();
    ASSERT_TRUE (insert (processor.getSynthHost(), next, describe ("Next Fake")));
    EXPECT_FLOAT_EQ (nextBeta->getValue(), nextStart);
}
