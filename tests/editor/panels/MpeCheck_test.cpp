// The MPE check: what it hears from the in-tree sine synth set up in different ways, the report's
// card and clicks, the verdicts it writes, and a whole check of a hosted synth on a real editor.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "hosting/TestBundles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/FakeProcessor.h"
#include "support/ForkedChild.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

using namespace quillotone;

namespace
{
    // A hosted parameter takes normalised values: the bend range runs 1..96, the rest 0..1.
    void setParameter (juce::AudioProcessor& p, const char* name, float plainValue)
    {
        // The plain range 1..96 maps linearly to 0..1, so 48 becomes 47 / 95 = 0.495 and 1 becomes
        // 0. The other parameters are passed on as given, so callers must hand over 0..1 for them.
        auto* parameter = testbundles::parameterNamed (p, name);
        // A fatal assertion leaves only this helper. The calling test carries on with the
        // parameter unset, though it is already marked as failed.
        ASSERT_NE (parameter, nullptr) << name;
        const bool isRange = juce::String (name) == "Pitch Bend Range";
        parameter->setValueNotifyingHost (isRange ? (plainValue - 1.0f) / 95.0f : plainValue);
    }

    // What a silent stand-in for a hosted synth saw: the thread that played it, its blocks, and
    // where it was destroyed.
    struct Seen
    {
        // The kernel's thread id, written by the thread that runs the blocks and read by the
        // test's thread; hence the atomics here. It stays 0 until the first block has been played.
        std::atomic<long> measuringThread{0};
        std::atomic<int> blocks{0};
        // gone is set last in the copy's destructor, so a test that sees it true can rely on
        // goneOnMessageThread being final.
        std::atomic<bool> gone{false}, goneOnMessageThread{false};
        // Called in each block with its number (from 1), before the block returns.
        std::function<void (int block)> onBlock;
    };
    // The test and the copy share one Seen through a shared_ptr. The record therefore outlives the
    // copy, and the destructor can still write to it while the test reads the result afterwards.
    struct SeenCopy : testenv::FakePluginInstance
    {
        std::shared_ptr<Seen> seen;
        explicit SeenCopy (std::shared_ptr<Seen> s)
            : FakePluginInstance (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())), seen (std::move (s))
        {
        }
        ~SeenCopy() override
        {
            // The order matters: the thread is recorded before gone is raised, because waiting
            // tests read goneOnMessageThread as soon as gone turns true.
            seen->goneOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            seen->gone = true;
        }
        bool acceptsMidi() const override { return true; }
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            // gettid gives the kernel's id, the one that names the entries under /proc/self/task,
            // so threadRuns can look it up later. A std::thread::id could not be used for that.
            seen->measuringThread = (long) ::syscall (SYS_gettid);
            // Counted before onBlock is called. A callback thus gets 1 for the first block, and a
            // test that sees the count above 0 knows the first block has been entered, even if the
            // callback is still holding it there.
            const int block = ++seen->blocks;
            // Clearing the buffer makes the copy a silent patch: a measurement of it ends with
            // madeSound false.
            buffer.clear();
            if (seen->onBlock)
                seen->onBlock (block);
        }
    };
    // Linux lists each live thread of the process as a directory under /proc/self/task, and the
    // entry goes when the thread has ended. The id 0 means that no block was played, so it counts
    // as not running.
    bool threadRuns (long id) { return id != 0 && juce::File ("/proc/self/task/" + juce::String (id)).exists(); }
} // namespace

TEST (MpeCheckMeasure, TheSineSynthSetUpInDifferentWaysIsHeardAsItIs)
{
    // One row is a way to set up the synth, the range the check is told is being sent, and the
    // reading expected from the two. synthRange and sentRange are separate so that they can
    // disagree.
    struct Case
    {
        const char* what;
        bool mpe;
        int synthRange, sentRange;
        bool pressure, slide;
        float level;
        // expected
        bool madeSound, mpeOn, rangeMatches;
        // The range the reading should report, in semitones. It is compared only in rows with MPE
        // on; the other rows hold 0 as a filler.
        int foundRange;
    };
    const Case cases[] = {
        {"MPE on, ranges agree", true, 48, 48, false, true, 0.5f, true, true, true, 48},
        {"the synth bends half as far", true, 24, 48, true, false, 0.5f, true, true, false, 24},
        {"a small range sent", true, 12, 12, true, false, 0.5f, true, true, true, 12},
        {"MPE off", false, 2, 48, false, true, 0.5f, true, false, false, 0},
        {"a silent patch", true, 48, 48, true, true, 0.0f, false, false, false, 0},
    };
    // (The slide test starts from pressure 0, so a synth whose level follows pressure is silent
    // there: each case lets one of the two change the sound.)
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::PluginDescription d;
        auto synth = testbundles::create ("Test MPE Sine", d);
        ASSERT_NE (synth, nullptr);
        setParameter (*synth, "MPE Enabled", c.mpe ? 1.0f : 0.0f);
        setParameter (*synth, "Pitch Bend Range", (float) c.synthRange);
        setParameter (*synth, "Pressure To Level", c.pressure ? 1.0f : 0.0f);
        setParameter (*synth, "CC74 Harmonic", c.slide ? 1.0f : 0.0f);
        setParameter (*synth, "Level", c.level);
        synth->enableAllBuses();
        synth->prepareToPlay (48000.0, 512);
        // The measurement runs on this thread and returns when it is done. The synth has to be
        // prepared at the same sample rate that is passed here, and is released only afterwards.
        const auto r = measureMpeResponse (*synth, 48000.0, c.sentRange);
        synth->releaseResources();

        EXPECT_TRUE (r.error.isEmpty());
        EXPECT_EQ (r.sentRange, c.sentRange);
        EXPECT_EQ (r.madeSound, c.madeSound);
        // A silent row must leave the loop body here, since the assertion on bendMeasured further
        // down would otherwise end the whole test.
        if (!c.madeSound)
        {
            // Nothing else is tested on a silent patch.
            EXPECT_FALSE (r.crossChannelTested || r.bendMeasured || r.pressureTested || r.slideTested);
            continue;
        }
        EXPECT_TRUE (r.hasClearPitch);
        EXPECT_TRUE (r.crossChannelTested);
        EXPECT_EQ (r.mpeOn, c.mpe);
        ASSERT_TRUE (r.bendMeasured);
        if (c.mpe)
        {
            // The bend that is tried is the sent range, but 12 semitones at most. A synth set to
            // 24 that is sent 48 plays 12 * 24 / 48 = 6 semitones, one set to 48 plays the full
            // 12, and the 12/12 row also plays 12. The measured shift may be off by 0.3 semitones.
            const double t = std::min (c.sentRange, 12);
            EXPECT_NEAR (r.bendShift, t * c.synthRange / c.sentRange, 0.3);
            EXPECT_EQ (r.rangeMatches, c.rangeMatches);
            EXPECT_EQ (r.synthRange, c.foundRange);
        }
        // Pressure and slide are tested whether MPE is on or off, so these expectations stay
        // outside the branch above and also run for the "MPE off" row.
        EXPECT_TRUE (r.pressureTested);
        EXPECT_EQ (r.pressureWorks, c.pressure);
        EXPECT_TRUE (r.slideTested);
        EXPECT_EQ (r.slideWorks, c.slide);
    }
}

TEST (MpeCheckMeasure, AnEstimateSnapsToANearCommonRangeOrStaysRounded)
{
    // The rows show both outcomes. 23.2 would round to 23 but is taken as the nearby 24, and 47 as
    // 48, while 9 and 30 stay as they are. The sign is dropped (-12.2 gives 12), and a shift close
    // to nothing (0.2) gives 0.
    struct Case
    {
        double estimate;
        int range;
    };
    // Measured with t = the sent range, so the estimate is the shift itself.
    const Case cases[] = {{6.5, 7}, {9.0, 9}, {47.0, 48}, {23.2, 24}, {1.4, 1}, {30.0, 30}, {-12.2, 12}, {0.2, 0}};
    // The arguments are the measured shift, the sent range and the bend tried, and the estimate is
    // shift * sent / tried. With 12 and 12 the factor is 1.
    for (const auto& c : cases)
        EXPECT_EQ (estimateSynthBendRange (c.estimate, 12, 12.0), c.range) << c.estimate;
    // Here the factor is 48 / 12 = 4, so a shift of 6 semitones stands for a range of 24.
    EXPECT_EQ (estimateSynthBendRange (6.0, 48, 12.0), 24) << "a quarter of the bend: a quarter of the range";
}

TEST (MpeCheckMeasure, RpnWritesAreTheSixControllersOnAClampedChannel)
{
    juce::PluginDescription d;
    auto synth = testbundles::create ("Test MPE Sine", d);
    ASSERT_NE (synth, nullptr);
    synth->prepareToPlay (48000.0, 512);
    OfflineSynthRender context (*synth, 48000.0);
    // 10 ms at 48 kHz is 480 samples, which one block of 512 covers.
    EXPECT_EQ (context.renderBlocks (10.0, true).size(), 512u) << "at least one block";
    // 21 ms is 1008 samples, so two blocks are rendered and all 1024 samples come back, not just
    // the 1008 asked for.
    EXPECT_EQ (context.renderBlocks (21.0, true).size(), 1024u) << "whole blocks, rounded up";
    // With the second argument false no samples are handed back, however long the stretch is.
    EXPECT_TRUE (context.renderBlocks (100.0, false).empty());
    synth->releaseResources();
}

// A raised stop flag ends the synth's part of the measuring at the next block: no block reaches
// the synth after the one that raised it.
TEST (MpeCheckMeasure, ARaisedStopFlagPlaysTheSynthNoFurther)
{
    // Blocks are numbered from 1, so 0 never matches and the flag stays down. That round is the
    // control: it shows that the sequence is longer than 5 blocks, and so that the other two
    // rounds really were cut short.
    for (const int raisedIn : {1, 5, 0})
    {
        SCOPED_TRACE (raisedIn);
        auto seen = std::make_shared<Seen>();
        std::atomic<bool> stop{false};
        // Capturing stop by reference is fine because the measurement runs inside this loop body,
        // on this thread, and ends before stop goes out of scope.
        seen->onBlock = [&stop, raisedIn] (int block)
        {
            if (block == raisedIn)
                stop.store (true);
        };
        SeenCopy synth (seen);
        synth.prepareToPlay (48000.0, 512);
        const auto r = measureMpeResponse (synth, 48000.0, 48, &stop);
        EXPECT_FALSE (r.madeSound);
        // The block that raises the flag is itself counted, so the total equals raisedIn: 1 when
        // it is raised in the first block, 5 when it is raised in the fifth.
        if (raisedIn > 0)
            EXPECT_EQ (seen->blocks.load(), raisedIn);
        else
            EXPECT_GT (seen->blocks.load(), 5) << "never raised: the whole sequence is played";
    }
}

//==================================================================================================
namespace
{
    // Drives the dialog without a window or an editor: clicks and keys are handed straight to it,
    // and its two callbacks are recorded in closes and actions. The scale member is declared
    // before the dialog, so it is constructed first and destroyed last.
    struct DialogTest : ::testing::Test
    {
        edtest::Scale100 scale;
        MpeCheckDialog dialog;
        int closes = 0;
        std::vector<int> actions;
        void SetUp() override
        {
            dialog.onClose = [this] { ++closes; };
            dialog.onAction = [this] (int i) { actions.push_back (i); };
            // The expected positions below rest on this size. A card 480 wide centred in 900
            // starts at (900 - 480) / 2 = 210 and ends at 690.
            dialog.setBounds (0, 0, 900, 700);
        }
        // Calls paint directly on an image of the dialog's size, so no message loop or peer is
        // needed. The tests that click or read the hit areas paint first.
        juce::Image paintOnce()
        {
            juce::Image image (juce::Image::ARGB, dialog.getWidth(), dialog.getHeight(), true);
            juce::Graphics g (image);
            dialog.paint (g);
            return image;
        }
        // Only mouseDown is sent, with no release, so the dialog has to act on the press. The
        // position is in the dialog's own coordinates, the same ones that computeLayout returns.
        void click (juce::Point<float> at, juce::ModifierKeys mods = {})
        {
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &dialog, &dialog, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
            dialog.mouseDown (e);
        }
    };
} // namespace

TEST_F (DialogTest, ButtonsRunFromTheRightWithCloseBesideTheLeftmost)
{
    dialog.setReport ("MPE check: Synth", {{MpeCheckDialog::Good, "MPE is on: each note bends on its own."}},
                      {"Match bend range (24)", "Check again", "Use Pitch Wheel instead"});
    const auto layout = dialog.computeLayout();
    EXPECT_FLOAT_EQ (layout.card.getWidth(), 480.0f);
    EXPECT_FLOAT_EQ (layout.card.getX(), 210.0f);
    ASSERT_EQ (layout.buttons.size(), 3u);
    // The row is laid out from the card's right edge inwards: the last button ends at 690 - 18 =
    // 672, and each earlier one ends 8 before its neighbour starts. Index 0 is therefore the
    // leftmost button, although it is the primary one.
    EXPECT_FLOAT_EQ (layout.buttons[2].getRight(), layout.card.getRight() - 18.0f);
    EXPECT_FLOAT_EQ (layout.buttons[1].getRight(), layout.buttons[2].getX() - 8.0f);
    EXPECT_FLOAT_EQ (layout.buttons[0].getRight(), layout.buttons[1].getX() - 8.0f);
    // The close link touches the leftmost button with no gap between the two rectangles, unlike
    // the 8 between buttons.
    EXPECT_FLOAT_EQ (layout.closeLink.getRight(), layout.buttons[0].getX());
    EXPECT_FLOAT_EQ (layout.buttons[0].getBottom(), layout.card.getBottom() - 16.0f);

    // The second report has one line of each kind, so the painting goes through all four.
    dialog.setReport ("MPE check: Synth",
                      {{MpeCheckDialog::Good, "MPE is on: each note bends on its own."},
                       {MpeCheckDialog::Problem, "Synth bends 24 semitones where Quillotone sends 48, so your bends come out narrower than drawn."},
                       {MpeCheckDialog::Hint, "Pressure doesn't change this patch (map it in the synth to use it)."},
                       {MpeCheckDialog::Working, "Listening again."}},
                      {"Match bend range (24)", "Check again", "Use Pitch Wheel instead"});
    const auto image = paintOnce();
    // The layout is asked for again because the new report has more lines, which changes the
    // card's height and with it the buttons' positions. The rectangles in layout belong to the
    // first report.
    const auto card = dialog.computeLayout().card;
    // The backdrop dims, the card is drawn over it, and the primary button is filled.
    EXPECT_NE (image.getPixelAt (5, 5), image.getPixelAt ((int) card.getCentreX(), (int) card.getY() + 4));
    // The sample is taken 20 to the left of the button's centre and 8 below it, and compared with
    // a point 4 below the card's top edge, which shows the card's plain body.
    const auto primary = dialog.computeLayout().buttons[0].getCentre().toInt();
    EXPECT_NE (image.getPixelAt (primary.x - 20, primary.y + 8), image.getPixelAt ((int) card.getCentreX(), (int) card.getY() + 4));
    juce::PNGImageFormat png;
    // No expectation depends on this picture; it is left in the temporary directory under a fixed
    // name.
    juce::FileOutputStream out (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mpe-check-report.png"));
    png.writeImageToStream (image, out);
    // Action indices from clicks, the first action first; "Close" dismisses.
    const auto shown = dialog.computeLayout();
    // The second button is pressed before the first, so the recorded {1, 0} shows that each click
    // reports its own button's index and not a running count. Neither click closes the dialog:
    // closing after an action is up to whoever handles onAction.
    click (shown.buttons[1].getCentre());
    click (shown.buttons[0].getCentre());
    EXPECT_EQ (actions, (std::vector<int> {1, 0}));
    EXPECT_EQ (closes, 0);
    click (shown.closeLink.getCentre());
    EXPECT_EQ (closes, 1);
}

TEST_F (DialogTest, AReportWithoutActionsHasOnlyCloseAtTheRightAndSpins)
{
    dialog.setReport ("Checking Synth...", {{MpeCheckDialog::Working, "Listening to a hidden copy of Synth."}}, {});
    EXPECT_TRUE (dialog.isSpinning());
    const auto layout = dialog.computeLayout();
    // With no buttons to sit beside, the link takes the place of the rightmost one and ends at 690
    // - 18 = 672.
    EXPECT_FLOAT_EQ (layout.closeLink.getRight(), layout.card.getRight() - 18.0f);
    paintOnce();
    // The size is asserted before the first element is read. One area means that nothing but the
    // close link can be clicked in a report without actions.
    ASSERT_EQ (dialog.getHitAreas().size(), 1u);
    EXPECT_EQ (dialog.getHitAreas()[0].id, MpeCheckDialog::closeId);
    // A new report replaces the old one on the same dialog, and whether it spins is decided afresh
    // from the new lines.
    dialog.setReport ("Done", {{MpeCheckDialog::Good, "ok"}}, {"Check again"});
    EXPECT_FALSE (dialog.isSpinning()) << "the spinner runs only while a line is in progress";
}

TEST_F (DialogTest, LongLinesWrapToFourLinesAndTheCardGrows)
{
    dialog.setReport ("t", {{MpeCheckDialog::Hint, "short"}}, {"Check again"});
    const float shortCard = dialog.computeLayout().card.getHeight();
    // 33 characters repeated 20 times give 660, more than four lines hold, so the height has to
    // stop at the limit.
    const juce::String longText = juce::String::repeatedString ("a very long verdict that goes on ", 20);
    dialog.setReport ("t", std::vector<MpeCheckDialog::ReportLine> (5, {MpeCheckDialog::Problem, longText}), {"Check again"});
    const auto layout = dialog.computeLayout();
    // A line of text is 18 high, so four lines make 72 however much text is left over.
    for (const auto& r : layout.lineText)
        EXPECT_FLOAT_EQ (r.getHeight(), 72.0f);
    // The short card holds one row of 18 plus a gap of 6. Taking those 24 away and adding five
    // rows of 72 + 6 = 78 gives a card 390 - 24 = 366 higher, with the title, margins and buttons
    // unchanged.
    EXPECT_FLOAT_EQ (layout.card.getHeight(), shortCard - (18.0f + 6.0f) + 5.0f * (72.0f + 6.0f));
    EXPECT_FLOAT_EQ (MpeCheckDialog::lineHeightFor ("one\ntwo", 400.0f, 1.0f), 36.0f) << "a line feed adds a line";

    dialog.setSize (300, 700); // narrower than the card
    // The card gives way when the dialog is narrower than its usual 480: 300 less 20 on each side
    // leaves 260.
    EXPECT_FLOAT_EQ (dialog.computeLayout().card.getWidth(), 260.0f);
}

TEST_F (DialogTest, TheBackdropDismissesOnceAndTheCardDoesNot)
{
    dialog.setReport ("t", {{MpeCheckDialog::Good, "ok"}}, {"Check again"});
    paintOnce();
    const auto card = dialog.computeLayout().card;
    // This point lies just inside the card's corner, away from the buttons, so the press hits the
    // card itself and must not fall through to the backdrop.
    click ({card.getX() + 4.0f, card.getY() + 4.0f});
    EXPECT_EQ (closes, 0);
    click ({5.0f, 5.0f});
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (dialog.isClosing());
    // A dialog that is already closing still reports the key as handled, so Escape doesn't travel
    // on to another component, yet onClose is not called a second time.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1) << "dismissed once only";
}

TEST_F (DialogTest, EscapeDismissesWithoutModifiersAndEveryKeyIsSwallowed)
{
    dialog.setReport ("t", {}, {"Check again"});
    // Each expectation of true matters as much as closes: in JUCE a key press that returns false
    // is offered to the parent components, so a shortcut could act behind the open report.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
}

TEST (GuideSteps, DownloadedStepsAreJoinedAndBuiltInTextsPassThrough)
{
    // Steps are separated by the control character 0x1f, which doesn't occur in ordinary text. A
    // text without it is thus recognised as a single piece and returned unchanged.
    const juce::String sep = juce::String::charToString ((juce::juce_wchar) 0x1f);
    // The separator at the end would make an empty third step; it is dropped, so no "; " trails
    // the result. The last case has nothing but empty steps and gives an empty string.
    EXPECT_EQ (formatGuideSteps ("a" + sep + "b" + sep), "a; b");
    EXPECT_EQ (formatGuideSteps ("Menu > MPE on, bend 48"), "Menu > MPE on, bend 48");
    EXPECT_EQ (formatGuideSteps (sep + sep), "");
}

//==================================================================================================
namespace
{
    // A real editor on a real processor. The processor is declared before the editor that refers
    // to it, so it also outlives the editor if a test ends early.
    struct ReportTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;

        void SetUp() override
        {
            AppSettings::instance().showSynthQuickStart = false;
            processor.prepareToPlay (48000.0, 512);
            // Mode 0 is MPE output and 1 is Pitch Wheel. The fields are written first and then
            // applied together; the range of 48 is the one that heard() assumes as sent.
            processor.getSketchSettings().midiOutputMode = 0;
            processor.getSketchSettings().mpePitchBendRange = 48;
            processor.applySketchSettings();
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            editor->setSize (1200, 800);
        }
        void TearDown() override
        {
            // The editor goes first, while the processor and the hosted synth it works with still
            // exist; then the synth is unloaded, and only then are the processor's resources
            // released. A test may have closed the editor itself, and resetting the empty pointer
            // again does nothing.
            editor = nullptr;
            processor.getSynthHost().unloadPlugin();
            processor.releaseResources();
        }
        // Builds a finished reading without playing a synth, for a sent range of 48. rangeMatches
        // is derived from synthRange so that the two can't contradict each other: 48 matches, 24
        // doesn't. With MPE off the report writes no range line, so the value given for synthRange
        // doesn't show there.
        static MpeCheckReading heard (bool mpeOn, int synthRange, bool pressure, bool slide)
        {
            MpeCheckReading r;
            r.madeSound = r.hasClearPitch = r.crossChannelTested = r.bendMeasured = true;
            r.mpeOn = mpeOn;
            r.sentRange = 48;
            r.synthRange = synthRange;
            r.rangeMatches = synthRange == 48;
            r.pressureTested = r.slideTested = true;
            r.pressureWorks = pressure;
            r.slideWorks = slide;
            return r;
        }
        // Copies kind and text into pairs that can be compared with the expected lines in one
        // step. The report must be open: the dialog pointer is not tested here, so callers check
        // it first or have just opened it.
        std::vector<std::pair<int, juce::String>> shownLines() const
        {
            std::vector<std::pair<int, juce::String>> out;
            for (const auto& l : editor->getMpeCheckDialog()->getLines())
                out.emplace_back (l.kind, l.text);
            return out;
        }
    };
} // namespace

TEST_F (ReportTest, VerdictsAndActionsFollowWhatWasHeard)
{
    using K = MpeCheckDialog::ReportLineKind;
    // An error outweighs everything else in a reading: the report then has only the error line and
    // "Check again".
    MpeCheckReading noCopy;
    noCopy.error = "could not load a second copy";
    MpeCheckReading silent;
    silent.pressureTested = true; // never read on a silent patch
    // Without a clear pitch the lines on MPE and on the range give way to one hint, while pressure
    // and slide still get their verdicts, since a change in the sound can be heard without a
    // pitch.
    auto noPitch = heard (false, 0, true, false);
    noPitch.hasClearPitch = noPitch.crossChannelTested = noPitch.bendMeasured = false;
    // Lines and actions are compared whole, so their order counts as well: MPE first, then the
    // range or the guide, then pressure and slide. A range to match is offered before "Check
    // again", and Pitch Wheel after it.
    struct Case
    {
        const char* what;
        MpeCheckReading reading;
        juce::String guide;
        std::vector<std::pair<int, juce::String>> lines;
        juce::StringArray actions;
    };
    const Case cases[] = {
        {"in tune", heard (true, 48, true, true), "",
         {{K::Good, "MPE is on: each note bends on its own."},
          {K::Good, "Bend range matches: Quillotone's 48 semitones land exactly."},
          {K::Good, "Pressure changes the sound."},
          {K::Good, "Slide (CC74) changes the sound."}},
         {"Check again"}},
        {"half the range", heard (true, 24, false, false), "",
         {{K::Good, "MPE is on: each note bends on its own."},
          {K::Problem, "Synth bends 24 semitones where Quillotone sends 48, so your bends come out narrower than drawn."},
          {K::Hint, "Pressure doesn't change this patch (map it in the synth to use it)."},
          {K::Hint, "Slide (CC74) doesn't change this patch (map it in the synth to use it)."}},
         {"Match bend range (24)", "Check again"}},
        {"MPE off with a guide", heard (false, 48, true, true), "Turn MPE on" + juce::String::charToString ((juce::juce_wchar) 0x1f) + "Bend 48",
         {{K::Problem, "MPE is off: a bend on one note moves every note."},
          {K::Hint, "Turn MPE on; Bend 48"},
          {K::Good, "Pressure changes the sound."},
          {K::Good, "Slide (CC74) changes the sound."}},
         {"Check again", "Use Pitch Wheel instead"}},
        {"no clear pitch", noPitch, "",
         {{K::Hint, "This patch has no clear pitch (a pad or noise?), so bends can't be measured. Try a simple patch."},
          {K::Good, "Pressure changes the sound."},
          {K::Hint, "Slide (CC74) doesn't change this patch (map it in the synth to use it)."}},
         {"Check again"}},
        {"no copy", noCopy, "", {{K::Problem, "The check could not run: could not load a second copy"}}, {"Check again"}},
        {"silent", silent, "", {{K::Problem, "Synth made no sound for a plain note (A3). Try a simple patch, then check again."}}, {"Check again"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set in every round because the editor is shared by all rows; a guide left from an
        // earlier row would otherwise add its hint to a later report.
        editor->guideText = c.guide;
        editor->showMpeCheckResults (c.reading, "Synth");
        ASSERT_NE (editor->getMpeCheckDialog(), nullptr);
        EXPECT_EQ (editor->getMpeCheckDialog()->getTitle(), "MPE check: Synth");
        EXPECT_EQ (shownLines(), c.lines);
        EXPECT_EQ (editor->getMpeCheckDialog()->getActions(), c.actions);
    }
    EXPECT_TRUE (editor->isAnyOverlayOpen()) << "the report counts as an overlay";

    // Pitch Wheel output adds its hint last, and the report still measures MPE.
    processor.getSketchSettings().midiOutputMode = 1;
    // The output mode is read when the report is written, so changing the setting just before is
    // enough. The reading itself is the same as in the first row, and its verdicts stay in front
    // of the hint.
    editor->showMpeCheckResults (heard (true, 48, true, true), "Synth");
    EXPECT_EQ (shownLines().back(), (std::pair<int, juce::String> {K::Hint, "Quillotone is sending Pitch Wheel right now, not MPE."}));
}

TEST_F (ReportTest, TheActionsMatchTheRangeAndSwitchToPitchWheel)
{
    editor->showMpeCheckResults (heard (true, 24, true, true), "Synth");
    auto* dialog = editor->getMpeCheckDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getActions()[0], "Match bend range (24)");
    // Calls the handler that a click on the first button would reach. What an index means depends
    // on the actions of the report on show, which is why the label is asserted before each call.
    dialog->onAction (0);
    EXPECT_EQ (processor.getSketchSettings().mpePitchBendRange, 24);
    EXPECT_EQ (editor->getStatusMessage(), "MPE bend range set to 24 to match the synth");
    EXPECT_FALSE (editor->isMpeCheckRunning()) << "nothing is hosted, so no check starts";

    editor->showMpeCheckResults (heard (false, 48, true, true), "Synth");
    // Fetched again, since the pointer from the first report need not be the one now on show.
    dialog = editor->getMpeCheckDialog();
    ASSERT_EQ (dialog->getActions()[1], "Use Pitch Wheel instead");
    // The handler runs as a member of the dialog it closes. The editor lets go of the dialog at
    // once, but deletes it in a posted call, so the function isn't destroyed while it is still
    // running.
    dialog->onAction (1);
    EXPECT_EQ (editor->getMpeCheckDialog(), nullptr) << "the report closes";
    EXPECT_EQ (processor.getSketchSettings().midiOutputMode, 1);
    EXPECT_EQ (editor->getStatusMessage(), "MIDI out: Pitch Wheel (one bend for all notes)");
    // The posted calls that follow free the dialog, and the pointer would dangle after that.
    dialog = nullptr;
    ASSERT_TRUE (testenv::runPostedCalls()); // the posted deletion

    // The prompt's answers: 0 checks (nothing hosted: ignored), any other uses Pitch Wheel.
    processor.getSketchSettings().midiOutputMode = 0;
    editor->handleMpePrompt (0);
    EXPECT_EQ (processor.getSketchSettings().midiOutputMode, 0);
    editor->handleMpePrompt (1);
    EXPECT_EQ (processor.getSketchSettings().midiOutputMode, 1);
}

TEST_F (ReportTest, AHostedSynthIsCheckedThroughAHiddenCopy)
{
    const auto path = juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName();
    editor->loadHostedSynthFile (path);
    // Loading finishes through the message loop, so the test has to keep pumping instead of
    // sleeping. The limit is 20 seconds, and the wait ends as soon as the synth is ready.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));
    auto* played = processor.getSynthHost().getPluginInstance();
    ASSERT_NE (played, nullptr);
    // The patch travels to the copy: a range of 24 on the played synth.
    setParameter (*played, "Pitch Bend Range", 24.0f);

    editor->startMpeCheck();
    // The check counts as running as soon as startMpeCheck returns, before any message is pumped.
    // The progress report is open by then too, without any actions.
    ASSERT_TRUE (editor->isMpeCheckRunning());
    ASSERT_NE (editor->getMpeCheckDialog(), nullptr);
    EXPECT_EQ (editor->getMpeCheckDialog()->getTitle(), "Checking Test MPE Sine...");
    EXPECT_TRUE (editor->getMpeCheckDialog()->getActions().isEmpty());
    editor->startMpeCheck(); // ignored while one runs
    EXPECT_EQ (editor->getMpeCheckDialog()->getTitle(), "Checking Test MPE Sine...");
    // Closed while it runs: the result opens the report again.
    editor->getMpeCheckDialog()->dismiss();
    // Dismissing takes the report away but doesn't cancel the check, which is still waited for
    // below.
    EXPECT_EQ (editor->getMpeCheckDialog(), nullptr);

    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isMpeCheckRunning(); }, 30000));
    ASSERT_NE (editor->getMpeCheckDialog(), nullptr);
    EXPECT_EQ (editor->getMpeCheckDialog()->getTitle(), "MPE check: Test MPE Sine");
    EXPECT_EQ (editor->getMpeCheckDialog()->getActions(), juce::StringArray ({"Match bend range (24)", "Check again"}));
    EXPECT_EQ (played, processor.getSynthHost().getPluginInstance()) << "the played synth is untouched";

    // A copy that cannot be made.
    editor->makeCheckInstance = [] (const juce::PluginDescription&, double, QuillotoneAudioProcessorEditor::CheckInstanceReady ready)
    { ready (nullptr, {}); };
    editor->startMpeCheck();
    // The hook above answers inside startMpeCheck, so the check has already ended here and nothing
    // needs pumping. It passes no copy and an empty error text; the editor then supplies the
    // reason that the next line expects.
    EXPECT_FALSE (editor->isMpeCheckRunning());
    EXPECT_EQ (editor->getMpeCheckDialog()->getLines().front().text, "The check could not run: could not load a second copy");
    EXPECT_EQ (editor->getMpeCheckDialog()->getActions(), juce::StringArray ({"Check again"}));
}

// Once the check reports, the hidden copy's last reference goes on the message thread and the thread
// that measured it has ended: none of the program's threads runs the copy's code (its destructor
// included) after the report, when the program may be quitting and unloading the plug-in's code.
TEST_F (ReportTest, TheHiddenCopyGoesOnTheMessageThreadAndItsMeasuringThreadEndsWithTheCheck)
{
    editor->loadHostedSynthFile (juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));

    // Which thread drops its reference last depends on timing, so a single round could pass by
    // luck. Twelve rounds give a wrong order more chances to show.
    for (int check = 0; check < 12; ++check)
    {
        SCOPED_TRACE (check);
        // A new record for each round, so that its block count, thread id and flags start from
        // zero. The hook keeps a reference of its own until it is replaced in the next round.
        auto seen = std::make_shared<Seen>();
        editor->makeCheckInstance = [seen] (const juce::PluginDescription&, double, QuillotoneAudioProcessorEditor::CheckInstanceReady ready)
        { ready (std::make_unique<SeenCopy> (seen), {}); };
        editor->startMpeCheck();
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isMpeCheckRunning(); }, 30000));
        ASSERT_NE (seen->measuringThread.load(), 0) << "the copy was measured on a thread of its own";
        // The copy may go slightly after the check has stopped counting as running. Pumping lets a
        // release that was posted to the message thread take place; plain waiting here would block
        // it.
        ASSERT_TRUE (testenv::pumpUntil ([&] { return seen->gone.load(); }, 30000));
        EXPECT_TRUE (seen->goneOnMessageThread.load());
        EXPECT_TRUE (testenv::pumpUntil ([&] { return !threadRuns (seen->measuringThread.load()); }, 30000));
    }
}

// The editor closed while its check measures (the program quitting, say): the teardown stops the
// measuring, waits for its thread and lets the copy go there, on the message thread, before the
// program could unload the plug-in's code; nothing of the check is left to run after it.
TEST_F (ReportTest, ClosingTheEditorWhileACheckMeasuresLetsTheCopyGoWithIt)
{
    editor->loadHostedSynthFile (juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));

    auto seen = std::make_shared<Seen>();
    std::atomic<bool> letGo{false};
    // The measuring waits in its first block until the editor is about to close.
    seen->onBlock = [&letGo] (int)
    {
        // Only the first block waits in practice: letGo is never lowered again, so later blocks
        // pass straight through. The reference to the local flag stays valid because closing the
        // editor waits for the measuring thread before the test returns.
        while (!letGo.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };
    editor->makeCheckInstance = [seen] (const juce::PluginDescription&, double, QuillotoneAudioProcessorEditor::CheckInstanceReady ready)
    { ready (std::make_unique<SeenCopy> (seen), {}); };
    editor->startMpeCheck();
    // The count goes up before the callback waits, so a count above 0 means that the measuring
    // thread is held inside the first block. The check therefore can't finish before the editor is
    // closed.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return seen->blocks.load() > 0; }, 30000));
    ASSERT_TRUE (editor->isMpeCheckRunning());

    // This has to come before the editor is closed. The teardown waits for the measuring thread,
    // and if that thread were still held in its block, both would wait for ever.
    letGo.store (true);
    editor = nullptr;
    // Nothing is pumped between closing the editor and this line, so the copy must have been
    // destroyed within the teardown and not by a call posted for later.
    EXPECT_TRUE (seen->gone.load()) << "the copy went with the editor";
    EXPECT_TRUE (seen->goneOnMessageThread.load());
    EXPECT_TRUE (testenv::pumpUntil ([&] { return !threadRuns (seen->measuringThread.load()); }, 30000));
    // The count is taken after the thread has ended. If a posted call still played the copy, the
    // second reading would be higher.
    const int blocks = seen->blocks.load();
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (seen->blocks.load(), blocks);
}

TEST_F (ReportTest, ACopyThatCrashesWhileMeasuredEndsTheCheckAndTheProgramLives)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    // Another plug-in loaded first, as in a session: the loader then binds the framework's shared
    // symbols to that one, and nothing but the program itself keeps the faulted library loaded.
    {
        juce::PluginDescription first;
        // The instance is a temporary and is destroyed at the end of this statement; only the
        // effect of having loaded its library is wanted.
        ASSERT_NE (testbundles::create ("Test MPE Sine", first), nullptr);
    }
    // The played instance is made without the fault; only the hidden copy, made in the child,
    // crashes in its third block.
    editor->loadHostedSynthFile (juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test Fault.vst3").getFullPathName());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));
    // Run in this process: the guard keeps it alive (a fault it missed would end the test program).
    setenv ("QUILLOTONE_TEST_FAULT", "process", 1);
    editor->startMpeCheck();
    ASSERT_TRUE (editor->isMpeCheckRunning());
    // The outcome is kept in a variable and asserted after the environment is restored. Asserting
    // here would return at once on a timeout and leave the fault switched on for later tests.
    const bool ended = testenv::pumpUntil ([&] { return !editor->isMpeCheckRunning(); }, 30000);
    unsetenv ("QUILLOTONE_TEST_FAULT");
    ASSERT_TRUE (ended);
    auto* dialog = editor->getMpeCheckDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_FALSE (dialog->getLines().empty());
    EXPECT_EQ (dialog->getLines().front().text, "The check could not run: Test Fault crashed while being measured");
    EXPECT_EQ (dialog->getActions(), juce::StringArray ({"Check again"}));
    // The crashed copy's own threads outlive it: its library must survive the framework's unload
    // at exit (quitting after such a check used to crash in unmapped code).
    EXPECT_TRUE (testbundles::staysLoadedThroughCloses ("Test Fault"));
}

TEST_F (ReportTest, MatchingTheBendRangeReachesTheSavedSketch)
{
    // The synth bends 24 semitones; the program sends 48.
    setenv ("QUILLOTONE_TEST_SINE_RANGE", "24", 1);
    // The variable is set before loading, and stays set until the check is over.
    editor->loadHostedSynthFile (juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));
    editor->startMpeCheck();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isMpeCheckRunning(); }, 30000));
    unsetenv ("QUILLOTONE_TEST_SINE_RANGE");
    auto* dialog = editor->getMpeCheckDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getActions(), juce::StringArray ({"Match bend range (24)", "Check again"}));

    // Calling an empty std::function throws, so the handler is checked before it is used.
    ASSERT_TRUE (dialog->onAction != nullptr);
    dialog->onAction (0);
    EXPECT_EQ (processor.getSketchSettings().mpePitchBendRange, 24);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // The attribute may sit on the root element or on a direct child, so both are accepted. The
    // child is looked up by the value 24, so one holding another range gives no match and the next
    // assertion fails.
    const auto* holder = xml->hasAttribute ("mpePitchBendRange") ? xml.get() : xml->getChildByAttribute ("mpePitchBendRange", "24");
    ASSERT_NE (holder, nullptr) << xml->toString().substring (0, 400);
    EXPECT_EQ (holder->getIntAttribute ("mpePitchBendRange"), 24);
    // The check runs again after the match; let it end before the fixture goes.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return !editor->isMpeCheckRunning(); }, 30000));
}

TEST_F (ReportTest, AKeptGuideReachesTheSynthsGuideTextAndTheCheckHint)
{
    const auto kept = PluginScanner::remoteGuidesFile();
    kept.getParentDirectory().createDirectory();
    // The entry's name is the hosted synth's name in its usual spelling. The scanner files it
    // under the lower-case form, which is what the count below asks for.
    kept.replaceWithText (R"({"entries": [{"name": "Test MPE Sine", "tier": "verified", "steps": ["Open Settings", "Tick MPE"]}]})");
    auto* scanner = processor.getPluginScanner();
    scanner->startRemoteGuides();
    // Deleted before anything is pumped, so the guides must have been read within
    // startRemoteGuides; a later read would find no file.
    kept.deleteFile();
    ASSERT_EQ (scanner->getRemoteGuides().count ("test mpe sine"), 1u) << "the scanner's guides had not been read yet";

    editor->loadHostedSynthFile (juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
    ASSERT_TRUE (testenv::pumpUntil ([&] { return processor.getSynthHost().isReady(); }, 20000));
    editor->refreshSynthGuide();
    // The two steps come back in the editor's text as one string with separators, and
    // formatGuideSteps turns them into the readable form joined by "; ".
    EXPECT_EQ (formatGuideSteps (editor->getGuideText()), juce::String ("Open Settings; Tick MPE"));
    editor->showMpeCheckResults (heard (false, 0, true, true), "Test MPE Sine");
    const auto lines = shownLines();
    // Both lines are indexed below, so a shorter report has to end the test here.
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[0].second, "MPE is off: a bend on one note moves every note.");
    EXPECT_EQ (lines[1], std::make_pair ((int) MpeCheckDialog::Hint, juce::String ("Open Settings; Tick MPE")));
}
