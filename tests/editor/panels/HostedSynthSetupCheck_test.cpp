// The once-a-second check of a hosted Vital against what the sketch sends, on a real editor whose
// host holds a fake plug-in named "Vital" with MPE, bend and voice parameters, on a test clock.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "hosting/HostFakes.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // A parameter that shows whole numbers from lo to hi ("48 st" style text).
    struct NumberParameter : juce::AudioPluginInstance::HostedParameter
    {
        // The range and name are set before the body runs, because set() divides by hi - lo. The
        // two must therefore differ.
        NumberParameter (juce::String n, double l, double h, double v) : name (std::move (n)), lo (l), hi (h) { set (v); }
        // Stores the number as its share of the range, the 0 to 1 form that hosts exchange. 24 in
        // 0..48 becomes 0.5, and 8 in 1..32 becomes 7/31.
        void set (double number) { value = (float) ((number - lo) / (hi - lo)); }
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.0f; }
        juce::String getName (int maximum) const override { return name.substring (0, maximum); }
        juce::String getLabel() const override { return {}; }
        // Reverses set() and rounds, which hides the small error of the float: 0.5 in 0..48 reads
        // "24".
        juce::String getText (float v, int) const override { return juce::String (juce::roundToInt (lo + v * (hi - lo))); }
        // getDoubleValue() reads the number at the start of the text, so "12" and "12 st" both
        // give 0.25 in a range of 0..48.
        float getValueForText (const juce::String& t) const override { return (float) ((t.getDoubleValue() - lo) / (hi - lo)); }
        juce::String getParameterID() const override { return name; }
        juce::String name;
        // Changing hi alone changes the number shown, as only the share is stored: a value of 1.0
        // means 48 with hi at 48 and 96 with hi at 96.
        double lo, hi;
        float value = 0.0f;
    };

    struct FakeVital : hostfakes::FakeSynth
    {
        // Each raw pointer is taken before its parameter is moved into the plug-in, which owns it
        // from then on. The pointers are good for as long as the plug-in lives.
        explicit FakeVital (int outputPairs = 1) : FakeSynth (std::make_shared<hostfakes::FakeRecord>(), outputPairs)
        {
            mpe = addSwitch ("MPE Enabled");
            auto b = std::make_unique<NumberParameter> ("Pitch Bend Range", 0.0, 48.0, 48.0);
            bend = b.get();
            addHostedParameter (std::move (b));
            auto v = std::make_unique<NumberParameter> ("Polyphony", 1.0, 32.0, 8.0);
            voices = v.get();
            addHostedParameter (std::move (v));
        }
        Switch* mpe = nullptr;
        NumberParameter *bend = nullptr, *voices = nullptr;
    };

    struct VitalCheckTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        FakeVital* vital = nullptr;
        // The editor reads this field as its clock, so time moves only when a test moves it, and
        // no test has to wait real seconds.
        juce::uint32 now = 100000;

        void SetUp() override
        {
            AppSettings::instance().showSynthQuickStart = false;
            processor.prepareToPlay (48000.0, 512);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setupCheckClock = [this] { return now; };
        }
        void TearDown() override
        {
            editor = nullptr;
            processor.releaseResources();
        }
        // Leaves Vital with MPE on, a bend of 48 and 16 voices. Tests then change just the
        // settings they are about.
        void load (int outputPairs = 1)
        {
            auto* fake = new FakeVital (outputPairs);
            ASSERT_TRUE (hostfakes::insert (processor.getSynthHost(), fake, hostfakes::describe ("Vital")));
            // Set only once the host has taken the plug-in. After a failed insert the ASSERT
            // returns and the pointer stays null.
            vital = fake;
            vital->mpe->setValue (1.0f);
            vital->bend->set (48.0);
            vital->voices->set (16.0);
        }
        // One check a second later; the dialog it left open, if any.
        ConfirmDialog* checkOnce()
        {
            // The clock moves on a full second first, because a check that comes sooner after the
            // last one is skipped.
            now += 1000;
            editor->checkHostedSynthSetup();
            return editor->getConfirmDialog();
        }
        // Runs up to n checks and stops at the first dialog. A null result means that none of the
        // n checks asked, while a dialog may have come before the last of them.
        ConfirmDialog* checkTimes (int n)
        {
            ConfirmDialog* shown = nullptr;
            for (int i = 0; i < n && shown == nullptr; ++i)
                shown = checkOnce();
            return shown;
        }
        // Needs an open dialog, since the pointer is used without a test. The effects of the
        // answer can be checked once this has returned.
        void answer (bool yes)
        {
            editor->getConfirmDialog()->onResult (yes);
            ASSERT_TRUE (testenv::runPostedCalls()); // the answer is posted, so the dialog goes first
        }
        // Sets the sketch's side of the comparison, the bend range that Quillotone sends.
        void sends (int bend) { processor.getSketchSettings().mpePitchBendRange = bend; }
        // The starts are 0.1 beat apart and each note lasts 4 beats. Ten notes start between 0 and
        // 0.9, before the first ends at 4, so all ten sound together.
        void addOverlappingNotes (int count)
        {
            NoteSequence::NoteList notes;
            for (int i = 0; i < count; ++i)
            {
                NoteData n;
                n.noteNumber = 60 + i;
                n.startBeat = i * 0.1;
                n.lengthBeats = 4.0;
                notes.push_back (n);
            }
            processor.getLiveSequence().setNotes (notes);
        }
    };
} // namespace

TEST_F (VitalCheckTest, AMismatchSeenOnFourChecksAsksWithItsSizeWordAndButton)
{
    load();
    struct Case
    {
        double vitalBend, vitalMax;
        int sent;
        const char* text;
        const char* button;
    };
    // The size word is Vital's bend divided by the one sent: 48/24 is 200%, 12/48 a quarter and
    // 48/96 half. In the last case 96 is above Vital's maximum of 48, so there is nothing to set
    // in Vital and the button reads OK.
    const Case cases[] = {
        {48.0, 48.0, 24, "Vital's BEND is 48 st but Quillotone sends 24 st, so bends play at 200% of their size. Fix it sets Vital to MPE on, BEND 24.", "Fix it"},
        {12.0, 48.0, 48, "Vital's BEND is 12 st but Quillotone sends 48 st, so bends play at a quarter of their size. Fix it sets Vital to MPE on, BEND 48.", "Fix it"},
        {48.0, 48.0, 96, "Vital's BEND is 48 st but Quillotone sends 96 st, so bends play at half their size. Vital's BEND stops at 48: lower Quillotone's range in MIDI Settings.", "OK"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        // The maximum goes first, because set() works out the stored share from it.
        vital->bend->hi = c.vitalMax;
        vital->bend->set (c.vitalBend);
        sends (c.sent);
        // Three checks stay silent and the next one asks. The previous case's answer does not get
        // in the way, because this case has a different text.
        EXPECT_EQ (checkTimes (3), nullptr) << "not before the fourth check";
        auto* dialog = checkOnce();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTitle(), juce::String ("Vital doesn't match Quillotone"));
        EXPECT_EQ (dialog->getMessage(), juce::String (c.text));
        EXPECT_EQ (dialog->getConfirmText(), juce::String (c.button));
        EXPECT_EQ (dialog->getCancelText(), juce::String ("Not now"));
        // Either is accepted, since a panel without a plug-in editor has nothing that would need
        // hiding.
        EXPECT_TRUE (editor->getHostedPanel().isHiddenForModal() || !editor->getHostedPanel().hasPluginEditor());
        answer (false);
        EXPECT_EQ (editor->getConfirmDialog(), nullptr);
        EXPECT_EQ (processor.handledMismatchText, juce::String (c.text));
        // Six checks are more than the four that raised the dialog, so the silence comes from the
        // remembered text and not from too short a wait.
        EXPECT_EQ (checkTimes (6), nullptr) << "an answered text is not asked again";
    }
}

TEST_F (VitalCheckTest, FixItSetsVitalsBendAndMpe)
{
    load();
    // Two settings are wrong at once, and the test expects one dialog that names both.
    vital->mpe->setValue (0.0f);
    vital->bend->set (12.0);
    sends (24);
    auto* dialog = checkTimes (4);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getMessage(),
               juce::String ("Vital's MPE is off and its BEND is 12 st (Quillotone: 24 st), so bends play wrong. Fix it sets Vital to MPE on, BEND 24."));
    // Cleared first, so that finding it set afterwards proves that the fix itself reported a
    // change.
    processor.synthSetupChanged.store (false);
    answer (true);
    EXPECT_GE (vital->mpe->getValue(), 0.5f);
    // Turns the stored share back into a number: 0 + 0.5 * 48 gives 24.
    EXPECT_EQ (juce::roundToInt (vital->bend->lo + vital->bend->getValue() * (vital->bend->hi - vital->bend->lo)), 24);
    EXPECT_TRUE (processor.synthSetupChanged.load());
    EXPECT_EQ (checkTimes (6), nullptr) << "everything matches now";
    // Has to follow the checks above, as it is a check finding a match that empties the text.
    EXPECT_TRUE (processor.handledMismatchText.isEmpty()) << "a match forgets the answered text";
}

TEST_F (VitalCheckTest, ATextThatChangesEverySecondNeverAsks)
{
    load();
    sends (24);
    for (int i = 0; i < 12; ++i)
    {
        // 36 and 12 both differ from the 24 sent, but the text names the bend and so changes at
        // each check. No text is seen four times in a row.
        vital->bend->set (i % 2 == 0 ? 36.0 : 12.0);
        ASSERT_EQ (checkOnce(), nullptr) << "check " << i;
    }
    // The clock then stands still, so the six calls below all come 300 ms after the last counted
    // check. If they counted, the steady bend of 36 would be enough to ask.
    now += 300; // checks closer than a second apart do nothing
    vital->bend->set (36.0);
    for (int i = 0; i < 6; ++i)
        editor->checkHostedSynthSetup();
    EXPECT_EQ (editor->getConfirmDialog(), nullptr);
}

TEST_F (VitalCheckTest, OnlyMpeOutputOnOneSetOfChannelsIsChecked)
{
    load();
    // This mismatch stays in place for the whole test, so the output settings alone decide whether
    // it is asked about.
    vital->bend->set (12.0);
    sends (48);
    processor.getSketchSettings().midiOutputMode = 1;
    // Eight checks are twice what a mismatch normally needs, which leaves no doubt that it is
    // being ignored.
    EXPECT_EQ (checkTimes (8), nullptr) << "single-channel output";
    processor.getSketchSettings().midiOutputMode = 0;
    processor.getSketchSettings().multiChannelOut = true;
    EXPECT_EQ (checkTimes (8), nullptr) << "multi-channel output";
    processor.getSketchSettings().multiChannelOut = false;
    // Nothing but the output settings has changed back, so the dialog shows that they were what
    // held it off.
    EXPECT_NE (checkTimes (4), nullptr) << "MPE output asks";
}

TEST_F (VitalCheckTest, NothingIsAskedWhileTheRollShowsOneOfItsPanels)
{
    load();
    vital->bend->set (12.0);
    sends (48);
    auto& panels = editor->getPianoRoll().getPanels();
    // The flags are raised one at a time, so each panel has to hold off the question by itself.
    for (bool* flag : {&panels.preferencesOpen, &panels.exportModalOpen, &panels.helpOverlayOpen, &panels.midiSettingsOpen})
    {
        *flag = true;
        EXPECT_EQ (checkTimes (8), nullptr);
        *flag = false;
    }
    // Confirms that the mismatch was there all along; without this the silence above could also
    // mean that nothing was wrong.
    EXPECT_NE (checkTimes (4), nullptr) << "with the panels closed the mismatch is asked about";
}

TEST_F (VitalCheckTest, TooFewVoicesAskForMoreOnceUntilTheCountChanges)
{
    load();
    vital->voices->set (8.0);
    addOverlappingNotes (10);
    // Confirms the sketch's side first: the ten notes really count as ten at once, against Vital's
    // eight voices.
    EXPECT_EQ (editor->getMaxPolyphony(), 10);
    EXPECT_EQ (checkTimes (3), nullptr);
    auto* dialog = checkOnce();
    ASSERT_NE (dialog, nullptr) << "the fourth check asks";
    EXPECT_EQ (dialog->getTitle(), juce::String ("Vital needs more voices"));
    // The fix offers 14 voices, four more than the ten the sketch needs.
    EXPECT_EQ (dialog->getMessage(), juce::String ("Vital plays 8 notes at once, but this sketch has up to 10 at the same time, so some "
                                                   "will cut out. Fix it sets Vital's voices to 14."));
    EXPECT_EQ (dialog->getConfirmText(), juce::String ("Fix it"));
    answer (false);
    // The declined count is remembered as a number, not as a text, so the question stays away
    // while Vital remains at 8.
    EXPECT_EQ (processor.handledVoices, 8);
    EXPECT_EQ (checkTimes (10), nullptr) << "not again while Vital stays at 8";

    // 6 is not the remembered 8, so the answer given before no longer applies.
    vital->voices->set (6.0);
    ASSERT_NE (checkTimes (4), nullptr) << "a new count asks again";
    answer (true);
    // The voices range runs from 1 to 32, so the stored 13/31 reads back as 1 + 13 = 14.
    EXPECT_EQ (juce::roundToInt (1.0 + vital->voices->getValue() * 31.0), 14);
}

TEST_F (VitalCheckTest, AnotherSynthIsNeverChecked)
{
    auto* fake = new FakeVital();
    // The same fake with the same parameters goes in under another name, so the name is the one
    // thing that sets it apart from Vital. load() is not used, and the fixture's pointer stays
    // null.
    ASSERT_TRUE (hostfakes::insert (processor.getSynthHost(), fake, hostfakes::describe ("Odin 2")));
    fake->bend->set (12.0);
    fake->voices->set (4.0);
    // Both the bend and the voices would give cause to ask if this were Vital: four voices face
    // ten notes at once.
    addOverlappingNotes (10);
    EXPECT_EQ (checkTimes (10), nullptr);
}
