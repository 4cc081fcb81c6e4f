// Learn in the synth area's mapping strip, driven tick by tick: which synth or FX parameter the
// user touched, which automation slot it lands in, and the Learn button's captions on the way.

#include "HostFakes.h"
#include "TestBundles.h"

#include "mixer/SynthControlPanels.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ComponentPictures.h"
#include "support/MessagePump.h"
#include "editor/Scale100.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace hostfakes;

namespace
{
    // A strip wired to a processor whose synth host holds a fake synth with three knobs. The tests
    // call learnTick themselves, so a move can be placed at an exact tick. The strip is declared
    // after the processor, so it is destroyed first, while the processor it points to still
    // exists.
    struct LearnStrip : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        ParamMappingStrip strip;
        // The fixture never deletes this or the knobs; SetUp hands the synth to the host.
        FakeSynth* fake = nullptr;
        std::array<FakeSynth::Switch*, 3> knobs{};

        void SetUp() override
        {
            processor.getSynthHost().prepareToPlay (48000.0, 512);
            fake = new FakeSynth (std::make_shared<FakeRecord>());
            // The order matters: the tests take knobs[i] to be synth parameter i, so one number
            // serves for the nudge and for slotOf.
            knobs = {fake->addSwitch ("Alpha"), fake->addSwitch ("Beta"), fake->addSwitch ("Gamma")};
            ASSERT_TRUE (insert (processor.getSynthHost(), fake, describe ("Learn Fake")));
            // With the built-in rows still mapped, the first free slot would not be slot 0, which
            // most expectations here rely on.
            unmapAll();
            strip.setProcessor (&processor);
        }

        // Every automation slot free (the processor's own reset gives the built-in synth's rows).
        void unmapAll()
        {
            for (int slot = 0; slot < ParamMappingStrip::numSlots; ++slot)
                processor.unmapParameter (slot);
        }

        // Ticks until the learn ends (at most the limit and one); `before` moves knobs ahead of
        // each tick, given that tick's number from 0.
        void runLearn (const std::function<void (int)>& before)
        {
            // The limit is included because the time-out falls on tick number learnTickLimit,
            // counted from 0. The bound also keeps a learn that never ends from looping for good;
            // the caller then sees isLearning() still true.
            for (int tick = 0; tick <= ParamMappingStrip::learnTickLimit && strip.isLearning(); ++tick)
            {
                if (before)
                    before (tick);
                strip.learnTick();
            }
        }

        // The slot mapped to synth parameter `index` (-1 none).
        int slotOf (int index) const
        {
            // The kind is compared as well as the index, since an effect's parameter can have the
            // same index as a synth's. The lowest matching slot wins.
            for (int slot = 0; slot < ParamMappingStrip::numSlots; ++slot)
                if (auto* p = processor.getMappableParameter (slot); p != nullptr && p->isMapped() && p->getTarget() == index
                                                                     && p->getTargetKind() == quillotone::hostedOrBuiltInOwner)
                    return slot;
            return -1;
        }
        // Counts mappings of whatever kind or index, so it also notices a binding to the wrong
        // parameter, which slotOf would report only as -1.
        int mappedCount() const
        {
            int n = 0;
            for (int slot = 0; slot < ParamMappingStrip::numSlots; ++slot)
                n += processor.getMappableParameter (slot)->isMapped() ? 1 : 0;
            return n;
        }
    };
} // namespace

// Which move binds, into which slot, and what the button says then.
TEST_F (LearnStrip, TheTouchedParameterBindsIntoTheChosenOrFirstFreeSlot)
{
    struct Case
    {
        const char* what;
        std::function<void (LearnStrip&)> setUp;      // mappings and the chosen slot
        std::function<void (LearnStrip&, int)> moves; // before each tick
        // Both count from 0, so slot 2 is the one the case texts call the third slot or slot 3.
        int boundIndex, slot;
        const char* caption;
    };
    // Adds to the knob's present value, so repeated nudges pile up: two of 0.015 from 0.5 end at
    // 0.53.
    const auto nudge = [] (LearnStrip& t, int knob, float by) { t.knobs[(size_t)knob]->setValue (t.knobs[(size_t)knob]->getValue() + by); };
    const std::vector<Case> cases{
        {"a knob moving by itself needs a jump; another knob's 0.03 turn binds that one", nullptr,
         [&] (LearnStrip& t, int tick)
         {
             // The small moves on ticks 1 and 2, with no hand on the knob, mark knob 0 as one that
             // moves by itself. Its 0.1 at tick 10 would bind a quiet knob but stays under the 0.2
             // such a knob needs, so knob 1's 0.03 wins although it is the smaller move.
             if (tick == 1 || tick == 2)
                 nudge (t, 0, 0.01f);
             if (tick == 10)
             {
                 nudge (t, 0, 0.1f);
                 nudge (t, 1, 0.03f);
             }
         },
         1, 0, "Bound: Beta"},
        {"the jittery knob's jump above 0.2 binds it", nullptr,
         [&] (LearnStrip& t, int tick)
         {
             if (tick == 1 || tick == 2)
                 nudge (t, 0, 0.01f);
             if (tick == 10)
                 nudge (t, 0, 0.1f);
             // Knob 0 goes from 0.62 to 0.87 here, a jump above 0.2 whether taken from the tick
             // before (0.25) or from the start (0.37).
             if (tick == 12)
                 nudge (t, 0, 0.25f);
         },
         0, 0, "Bound: Alpha"},
        {"moves below 0.02 add up until they pass it", nullptr,
         [&] (LearnStrip& t, int tick)
         {
             // Neither 0.015 reaches 0.02 alone, but together they make 0.03. Comparing each tick
             // only with the one before would miss this slow turn.
             if (tick == 9 || tick == 11)
                 nudge (t, 2, 0.015f);
         },
         2, 0, "Bound: Gamma"},
        {"a change gesture binds at the next tick without a value change", nullptr,
         [&] (LearnStrip& t, int tick)
         {
             // The gesture comes at tick 3, earlier than the moves that bind by value in the other
             // cases, and the knob's value stays at 0.5, so only the gesture can explain the
             // binding.
             if (tick == 3)
             {
                 t.knobs[1]->beginChangeGesture();
                 t.knobs[1]->endChangeGesture();
             }
         },
         1, 0, "Bound: Beta"},
        {"the third slot chosen takes it even when mapped",
         [] (LearnStrip& t)
         {
             // Target 7 is none of the three knobs, so slotOf finds slot 2 only if the learn has
             // replaced this mapping.
             t.processor.mapParameter (2, 7, "Elsewhere", quillotone::hostedOrBuiltInOwner);
             // The mapping was made on the processor directly, so the strip has to read the names
             // again to show it.
             t.strip.refreshParamNames ([&t] (int s) { return t.processor.getMappedParameterName (s); });
             t.strip.selectSlot (2);
         },
         [&] (LearnStrip& t, int tick) { if (tick == 9) nudge (t, 1, 0.05f); }, 1, 2, "Bound: Beta"},
        {"nothing chosen with slots 1 and 2 mapped: slot 3",
         [] (LearnStrip& t)
         {
             t.processor.mapParameter (0, 7, "A", quillotone::hostedOrBuiltInOwner);
             t.processor.mapParameter (1, 8, "B", quillotone::hostedOrBuiltInOwner);
         },
         [&] (LearnStrip& t, int tick) { if (tick == 9) nudge (t, 2, 0.05f); }, 2, 2, "Bound: Gamma"},
        {"every slot mapped: slot 1",
         [] (LearnStrip& t)
         {
             // Targets from 100 up cannot be mistaken for a knob. With no slot free and none
             // chosen, the learn falls back to index 0 and replaces "Full 0".
             for (int s = 0; s < ParamMappingStrip::numSlots; ++s)
                 t.processor.mapParameter (s, 100 + s, "Full " + juce::String (s), quillotone::hostedOrBuiltInOwner);
         },
         [&] (LearnStrip& t, int tick) { if (tick == 9) nudge (t, 0, 0.05f); }, 0, 0, "Bound: Alpha"},
    };
    for (const auto& c : cases)
    {
        // The cases share one fixture. A bound slot stays chosen, so without clearing the choice
        // the next case would bind into the slot of the case before.
        unmapAll();
        strip.selectSlot (-1);
        // Done before the learn starts, so that going back to 0.5 is not itself taken for a move.
        for (auto* k : knobs)
            k->setValue (0.5f);
        if (c.setUp)
            c.setUp (*this);
        strip.toggleLearn();
        ASSERT_TRUE (strip.isLearning()) << c.what;
        runLearn ([&] (int tick) { c.moves (*this, tick); });
        EXPECT_FALSE (strip.isLearning()) << c.what;
        EXPECT_EQ (slotOf (c.boundIndex), c.slot) << c.what;
        EXPECT_EQ (strip.getSelectedSlot(), c.slot) << c.what << ": the bound slot stays chosen";
        EXPECT_EQ (strip.getLearnCaption(), juce::String (c.caption)) << c.what;
        // The list shows the bare name, so "Bound: Beta" is cut down to "Beta" for the comparison.
        EXPECT_EQ (strip.getSlotList().getItemText (c.slot), juce::String (c.caption).fromFirstOccurrenceOf ("Bound: ", false, false))
            << c.what;
        // The caption gives way to "Learn" after its 60 ticks.
        for (int i = 0; i < ParamMappingStrip::boundMessageTicks; ++i)
            strip.learnTick();
        EXPECT_EQ (strip.getLearnCaption(), "Learn") << c.what;
    }
}

TEST_F (LearnStrip, TheCountdownRunsTwelveSecondsThenSaysNoMoveWasSeen)
{
    strip.toggleLearn();
    EXPECT_EQ (strip.getLearnCaption(), "Move a knob");
    juce::StringArray captions;
    // One tick more than the limit: captions[i] is the caption after tick i, and the last one, at
    // index 360, is where the time runs out.
    for (int tick = 0; tick <= ParamMappingStrip::learnTickLimit; ++tick)
    {
        strip.learnTick();
        captions.add (strip.getLearnCaption());
    }
    // Thirty ticks make a second, and the caption shows 12 less the whole seconds gone: tick 29
    // still gives 12, tick 30 gives 11, and ticks 330 to 359 give 1.
    EXPECT_EQ (captions[0], "Move a knob  12s");
    EXPECT_EQ (captions[29], "Move a knob  12s");
    EXPECT_EQ (captions[30], "Move a knob  11s");
    EXPECT_EQ (captions[330], "Move a knob  1s");
    EXPECT_EQ (captions[359], "Move a knob  1s");
    EXPECT_EQ (captions[360], "No knob move seen");
    EXPECT_FALSE (strip.isLearning());
    EXPECT_EQ (mappedCount(), 0);
    // Starts at 1 to stop one tick short of the message's end, so the two checks below pin the
    // exact tick on which the caption changes.
    for (int i = 1; i < ParamMappingStrip::missMessageTicks; ++i)
        strip.learnTick();
    EXPECT_EQ (strip.getLearnCaption(), "No knob move seen") << "44 ticks later";
    strip.learnTick();
    EXPECT_EQ (strip.getLearnCaption(), "Learn") << "45 ticks later";
}

TEST_F (LearnStrip, ASecondClickCancelsAndATimedOutLearnTakesTheSynthsLargestMove)
{
    strip.toggleLearn();
    for (int tick = 0; tick < 20; ++tick)
        strip.learnTick();
    // No tick follows before the second click, so this gesture is reported but not yet acted on
    // when the learn is cancelled.
    knobs[1]->beginChangeGesture();
    knobs[1]->endChangeGesture();
    strip.toggleLearn();
    EXPECT_FALSE (strip.isLearning());
    EXPECT_EQ (strip.getLearnCaption(), "Learn");
    EXPECT_EQ (mappedCount(), 0) << "a cancel binds nothing, even with a gesture waiting";
    // The synth host keeps a learn state of its own, which the cancel has to end along with the
    // strip's.
    EXPECT_FALSE (processor.getSynthHost().isLearning());
    // A late tick must not pick up the gesture left over from the cancelled learn.
    strip.learnTick();
    EXPECT_EQ (mappedCount(), 0);

    // A move too small to bind while polling is the fallback when the time runs out.
    strip.toggleLearn();
    // 0.01 stays below the 0.02 that binds while polling, so the learn runs to its limit. There
    // the largest move seen is bound, where a learn without moves ends in "No knob move seen".
    runLearn ([&] (int tick) { if (tick == 20) knobs[2]->setValue (knobs[2]->getValue() + 0.01f); });
    EXPECT_EQ (slotOf (2), 0);
    EXPECT_EQ (strip.getLearnCaption(), "Bound: Gamma");
}

TEST_F (LearnStrip, WithoutAnythingLoadedLearnAsksForASynth)
{
    // A processor of its own, because the fixture's already has the fake synth loaded.
    QuillotoneAudioProcessor bare;
    ParamMappingStrip lone;
    lone.toggleLearn();
    EXPECT_EQ (lone.getLearnCaption(), "Learn") << "no processor: nothing";
    lone.setProcessor (&bare);
    lone.toggleLearn();
    EXPECT_FALSE (lone.isLearning());
    EXPECT_EQ (lone.getLearnCaption(), "Load a synth first");
    // Stops one tick before the message runs out; the tick after the check brings "Learn" back.
    for (int i = 1; i < ParamMappingStrip::loadMessageTicks; ++i)
        lone.learnTick();
    EXPECT_EQ (lone.getLearnCaption(), "Load a synth first");
    lone.learnTick();
    EXPECT_EQ (lone.getLearnCaption(), "Learn");
}

TEST_F (LearnStrip, ClearUnmapsTheChosenSlotOnly)
{
    processor.mapParameter (4, 1, "Beta", quillotone::hostedOrBuiltInOwner);
    processor.mapParameter (5, 2, "Gamma", quillotone::hostedOrBuiltInOwner);
    strip.refreshParamNames ([this] (int s) { return processor.getMappedParameterName (s); });
    EXPECT_EQ (strip.getSlotList().getNumItems(), ParamMappingStrip::numSlots);
    EXPECT_EQ (strip.getSlotList().getItemText (4), "Beta");
    // A free slot is shown by its number counted from 1, so index 6 reads "Param 7".
    EXPECT_EQ (strip.getSlotList().getItemText (6), "Param 7");
    strip.clearSelectedMapping();
    EXPECT_EQ (mappedCount(), 2) << "nothing chosen, nothing unmapped";
    strip.selectSlot (4);
    strip.clearSelectedMapping();
    EXPECT_FALSE (processor.getMappableParameter (4)->isMapped());
    EXPECT_TRUE (processor.getMappableParameter (5)->isMapped());
    EXPECT_EQ (strip.getSlotList().getItemText (4), "Param 5");
    EXPECT_EQ (strip.getSelectedSlot(), 4) << "the choice stays";
}

// Gestures reported by two threads at once: exactly one parameter binds.
TEST_F (LearnStrip, OfTwoGesturesAtOnceExactlyOneBinds)
{
    // How the two threads interleave differs from run to run, so one round would prove little.
    for (int round = 0; round < 20; ++round)
    {
        unmapAll();
        strip.selectSlot (-1);
        strip.toggleLearn();
        // Both threads spin on this flag, which brings their gestures as close together as
        // possible.
        std::atomic<bool> go{false};
        std::thread a ([&] { while (!go.load()) {} knobs[0]->beginChangeGesture(); knobs[0]->endChangeGesture(); });
        std::thread b ([&] { while (!go.load()) {} knobs[2]->beginChangeGesture(); knobs[2]->endChangeGesture(); });
        go.store (true);
        // Both threads are joined before the tick, so both gestures have been reported by the time
        // it chooses one.
        a.join();
        b.join();
        strip.learnTick();
        ASSERT_FALSE (strip.isLearning()) << round;
        EXPECT_EQ (mappedCount(), 1) << round;
        // Comparing the two results with "not equal" holds when exactly one of the knobs sits in
        // slot 0; neither or both would fail.
        EXPECT_NE ((slotOf (0) == 0), (slotOf (2) == 0)) << round;
    }
}

// An effect's parameter binds with its slot in the label, by its gesture or by a turn of its value.
TEST_F (LearnStrip, AnEffectsParameterBindsWithItsSlotNamed)
{
    // Two flags, because done ends the wait even when the load fails, and ok then tells which it
    // was.
    bool done = false, ok = false;
    // Effect slots count from 0 here but from 1 in the label, so slot 1 appears as "FX2".
    processor.getFxChain().loadSlot (1, testbundles::bundle ("Test Gain").getFullPathName(), processor.getSynthHost().getFormatManager(),
                                     [&] (bool good, juce::String)
                                     {
                                         done = true;
                                         ok = good;
                                     });
    ASSERT_TRUE (testenv::pumpUntil ([&] { return done; }, 10000));
    ASSERT_TRUE (ok);
    auto* gain = testbundles::parameterNamed (*processor.getFxChain().getSlot (1).plugin, "Gain");
    ASSERT_NE (gain, nullptr);

    for (const bool byGesture : {true, false})
    {
        unmapAll();
        strip.selectSlot (-1);
        strip.toggleLearn();
        // Lets the first ticks pass with the parameter at rest, so it is not taken for one that
        // moves by itself and a turn of its value can still bind it.
        for (int tick = 0; tick < 12; ++tick)
            strip.learnTick();
        ASSERT_TRUE (strip.isLearning()) << byGesture;
        // The turn goes down from above 0.5 and up otherwise, for example 0.75 to 0.65 or 0.5 to
        // 0.6, so it stays within 0 to 1 and is always a change of 0.1. No gesture goes with it,
        // which leaves polling as the way to notice it.
        if (byGesture)
        {
            gain->beginChangeGesture();
            gain->endChangeGesture();
        }
        else
            gain->setValue (gain->getValue() > 0.5f ? gain->getValue() - 0.1f : gain->getValue() + 0.1f);
        strip.learnTick();
        EXPECT_FALSE (strip.isLearning()) << byGesture;
        EXPECT_EQ (strip.getLearnCaption(), "Bound: FX2: Gain") << byGesture;
        auto* slot = processor.getMappableParameter (0);
        EXPECT_TRUE (slot->isMapped()) << byGesture;
        EXPECT_EQ (slot->getTarget(), gain->getParameterIndex()) << byGesture;
        EXPECT_EQ (slot->getTargetKind(), 1) << byGesture;
        EXPECT_EQ (strip.getSlotList().getItemText (0), "FX2: Gain") << byGesture;
        EXPECT_FALSE (processor.getSynthHost().isLearning()) << "the synth side ended too";
        EXPECT_FALSE (processor.getFxChain().isLearning());
    }
    // An FX parameter that moved during the first ticks binds by its gesture only.
    unmapAll();
    strip.toggleLearn();
    for (int tick = 0; tick < 12; ++tick)
    {
        if (tick == 2)
            gain->setValue (gain->getValue() > 0.5f ? gain->getValue() - 0.01f : gain->getValue() + 0.01f);
        strip.learnTick();
    }
    // A jump of 0.3 would bind even a jittery synth knob, whose limit is 0.2; an effect parameter
    // has no such way back.
    gain->setValue (gain->getValue() > 0.5f ? gain->getValue() - 0.3f : gain->getValue() + 0.3f);
    for (int tick = 0; tick < 5; ++tick)
        strip.learnTick();
    EXPECT_TRUE (strip.isLearning()) << "a jittery effect parameter never binds by polling";
    gain->beginChangeGesture();
    gain->endChangeGesture();
    strip.learnTick();
    EXPECT_EQ (strip.getLearnCaption(), "Bound: FX2: Gain");
}

// The strip's own glow while its Learn is at home: two rings whose strength follows the phase.
TEST_F (LearnStrip, WhileLearningTwoRingsPulseAroundLearn)
{
    edtest::Scale100 scale;
    strip.setSize (1200, 32);
    strip.setTarget ("Learn Fake", "", 0);
    const auto learn = strip.getLearnButton().getBounds();
    // The ring is measured up to 6 px right of Learn, so no control may lie in those columns.
    ASSERT_LT (learn.getRight() + 10, strip.getSpaceLockButton().getX());
    // Painted before the learn starts, as the ground that the ring's strength is measured against.
    const auto idle = testenv::paintInto (strip);
    testenv::savePng (idle, "strip-idle.png");
    // The share of the ring's green over the idle picture at a column right of Learn (free of controls).
    const auto green = [&idle, &learn] (const juce::Image& image, int column)
    {
        const auto bg = idle.getPixelAt (column, learn.getCentreY()), p = image.getPixelAt (column, learn.getCentreY());
        // 0 is the bare ground and 1 the ring's full green of 0xC5 (197). With a ground of 37, a
        // pixel of 85 gives 48 / 160 = 0.3.
        return (float) (p.getGreen() - bg.getGreen()) / (float) (0xC5 - bg.getGreen());
    };
    strip.toggleLearn();
    ASSERT_TRUE (strip.isLearning());
    // The sine is 1 at the first phase and -1 at the second, so the pulse is tested at its two
    // ends, 0.55 and 0.05.
    for (const float phase : {juce::MathConstants<float>::halfPi, 3.0f * juce::MathConstants<float>::halfPi})
    {
        strip.glowPhase = phase;
        const float pulse = std::sin (phase) * 0.25f + 0.3f;
        EXPECT_FLOAT_EQ (strip.learnPulse(), pulse);
        const auto lit = testenv::paintInto (strip);
        testenv::savePng (lit, phase < 2.0f ? "strip-glow-055.png" : "strip-glow-005.png");
        EXPECT_NEAR (green (lit, learn.getRight() + 2), pulse, 0.03f) << phase << ": the inner ring, 3 px out";
        // The outer ring may fall on either of two pixel columns, so the stronger one counts. It
        // may reach at most 0.4 of the pulse plus the tolerance: 0.25 at the bright end, 0.05 at
        // the dim one.
        const float outer = std::max (green (lit, learn.getRight() + 5), green (lit, learn.getRight() + 6));
        EXPECT_GT (outer, 0.0f) << phase << ": the outer ring, 6 px out";
        EXPECT_LE (outer, pulse * 0.4f + 0.03f) << phase;
    }
    strip.toggleLearn();
    // A negative pulse stands for no ring at all; while learning it does not drop below 0.05, so
    // the two cannot be confused.
    EXPECT_LT (strip.learnPulse(), 0.0f);
    const auto after = testenv::paintInto (strip);
    EXPECT_FLOAT_EQ (green (after, learn.getRight() + 2), 0.0f) << "no ring once the learn ends";
}
