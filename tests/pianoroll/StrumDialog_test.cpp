// The Strum dialog on the roll: the shared dialog rules, its first preview on the next turn of the
// loop, Random drawing a new order per press, Apply keeping its settings in the roll, the quick
// repeat as one undo step with a new random order, and the footer naming the Strum key.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/StrumDialog.h"
#include "settings/ToolCatalog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Looked up afresh at each use, because Apply and Esc close the dialog and the roll then returns
// null.
StrumDialog* strumOf (toolsuite::DialogSketch& s) { return s.rig->getStrumDialog(); }

// Two two-note chords out of the sketch's first four notes, one of them with a pitch curve.
void twoChords (toolsuite::DialogSketch& s)
{
    // Note 1 moves to 0.27, where note 0 starts, and note 3 to 1.23, so the four notes form two
    // pairs that each share a start.
    s.rig.sequence.resizeNote (s.ids[1], 0.27, 0.3);
    s.rig.sequence.resizeNote (s.ids[3], 1.23, 0.3);
    PitchPoint a, b;
    a.time = 0.0;
    a.value = -1.0;
    b.time = 1.0;
    b.value = 0.5;
    b.handleInX = -0.2;
    b.handleInY = 0.3;
    s.rig.sequence.setPitchPoints (s.ids[2], { a, b });
    // The edits above went straight to the sequence, so the roll has to be brought up to date
    // before a dialog opens on it.
    s.rig->resyncFromSequence();
}

void openAndWait (toolsuite::DialogSketch& s)
{
    s.rig->openStrumDialog();
    // A failed ASSERT leaves only this helper, not the test that called it, so callers still run
    // on after a failure here.
    ASSERT_NE (strumOf (s), nullptr);
    EXPECT_TRUE (testenv::waitFor ([&] { return strumOf (s) != nullptr && strumOf (s)->amountFromSlider; }))
        << "the first preview comes on the next turn of the loop";
}

// Describes this dialog to the shared suite as a set of callbacks. Each one looks the dialog up
// through the sketch it is given, so the row itself holds no pointer that could go stale.
toolsuite::DialogRow strumRow()
{
    toolsuite::DialogRow row;
    row.name = "strum";
    row.prepare = twoChords;
    row.open = openAndWait;
    row.dialog = [] (toolsuite::DialogSketch& s) -> juce::Component* { return strumOf (s); };
    row.change = [] (toolsuite::DialogSketch& s, int step)
    {
        auto* d = strumOf (s);
        // One entry per step, so step must stay within 0 to 2. Step 1 differs from both its
        // neighbours in amount, direction and end mode.
        static constexpr double amounts[] = { 0.25, 0.5, 0.125 };
        static constexpr int directions[] = { 0, 1, 0 };
        d->amountBeats = amounts[step];
        d->direction = directions[step];
        d->endMode = step == 1 ? 1 : 0;
        // The values are written straight into the fields, bypassing the controls, so the preview
        // has to be asked for by hand.
        d->onPreview();
    };
    row.apply = [] (toolsuite::DialogSketch& s) { EXPECT_TRUE (strumOf (s)->pressButton ("Apply")); };
    row.takesKeys = false;
    return row;
}

// The result of findNote is dereferenced unchecked, so the id must belong to a note that exists.
double startOf (toolsuite::DialogSketch& s, int id) { return s.rig.sequence.findNote (id)->startBeat; }
} // namespace

namespace toolsuite
{
// This stands in the suite's own namespace because the macro needs the suite's name there. The
// generator makes the row's name part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Strum, ToolDialogSuite, ::testing::Values (strumRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

TEST (StrumDialogOnRoll, OpensFromTheRollsValuesAndPreviewsOnTheNextTurn)
{
    toolsuite::DialogSketch s;
    twoChords (s);
    s.rig->setStrumAmount (0.25);
    s.rig->setStrumDirection (1);
    s.rig->setStrumKeep (false);
    s.rig->openStrumDialog();
    auto* d = strumOf (s);
    ASSERT_NE (d, nullptr);
    EXPECT_DOUBLE_EQ (d->amountBeats, 0.25);
    EXPECT_EQ (d->direction, 1);
    // Keep was set to false on the roll and arrives in the dialog as end mode 1; Apply translates
    // it back the same way.
    EXPECT_EQ (d->endMode, 1);
    EXPECT_EQ (d->getWidth(), 480);
    EXPECT_EQ (d->getPosition(), ToolDialog::cornerPlacement (s.rig->getWidth(), s.rig->getHeight(), 480, 430));
    EXPECT_DOUBLE_EQ (startOf (s, s.ids[0]), 0.27) << "nothing previewed before the loop turns";
    // An exact comparison is enough for waiting, since the start keeps the very value 0.27 until a
    // preview writes it.
    EXPECT_TRUE (testenv::waitFor ([&] { return startOf (s, s.ids[0]) != 0.27; }));
    // Down: the higher note (ids[1], 62) keeps its start, the lower one moves by the whole amount.
    EXPECT_DOUBLE_EQ (startOf (s, s.ids[1]), 0.27);
    // The whole amount is added to the old start: 0.27 + 0.25 = 0.52.
    EXPECT_DOUBLE_EQ (startOf (s, s.ids[0]), 0.52);
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "it takes no keys";
    EXPECT_TRUE (s.rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (strumOf (s), nullptr) << "Esc in the roll cancels it";
    // Cancelling has to take the preview back out of the notes, not just close the dialog.
    EXPECT_DOUBLE_EQ (startOf (s, s.ids[0]), 0.27);
}

TEST (StrumDialogOnRoll, RandomDrawsANewOrderPerPressAndApplyKeepsTheSettings)
{
    toolsuite::DialogSketch s;
    twoChords (s);
    openAndWait (s);
    auto* d = strumOf (s);
    // The returned area is where the third direction option was laid out. It must not be empty,
    // because its centre is used for the clicks below.
    const auto random = d->findControl ("Direction", 2);
    ASSERT_FALSE (random.isEmpty());
    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 3; ++i)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto p = random.getCentre();
        const juce::MouseEvent e (source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, d, d, now, p, now, 1, false);
        d->mouseDown (e);
        d->mouseUp (e.withNewPosition (p));
        seeds.insert (d->seed);
    }
    EXPECT_EQ (d->direction, 2);
    // Two different seeds out of three presses are enough, so one chance repeat doesn't fail the
    // test.
    EXPECT_GE (seeds.size(), 2u) << "every press a new order";
    d->amountBeats = 0.5;
    d->endMode = 1;
    // The settings are copied before Apply, because the dialog is gone afterwards and d must not
    // be read again.
    const auto applied = d->settings();
    const int depth = s.undoDepth();
    d->pressButton ("Apply");
    EXPECT_EQ (strumOf (s), nullptr);
    EXPECT_EQ (s.undoDepth(), depth + 1);
    EXPECT_DOUBLE_EQ (s.rig->getStrumAmount(), 0.5) << "the roll's strum values, saved with the sketch";
    EXPECT_EQ (s.rig->getStrumDirection(), 2);
    EXPECT_FALSE (s.rig->getStrumKeep());
    EXPECT_EQ (s.rig->getState().lastStrumSeed, applied.seed);
}

TEST (StrumDialogOnRoll, TheQuickRepeatIsOneUndoStepAndRandomGetsANewOrder)
{
    toolsuite::DialogSketch s;
    twoChords (s);
    s.select ({ s.ids[0], s.ids[1] });
    openAndWait (s);
    // Only the amount is changed here, so the direction stays at the one the dialog opened with,
    // which is Up.
    strumOf (s)->amountBeats = 0.25;
    strumOf (s)->pressButton ("Apply");
    // Another chord, repeated without the dialog: one undo step takes it back.
    s.select ({ s.ids[2], s.ids[3] });
    // The depth is read after the first Apply, so the difference below counts the repeat alone.
    const int depth = s.undoDepth();
    s.rig->repeatLastStrum();
    EXPECT_EQ (strumOf (s), nullptr);
    EXPECT_EQ (s.undoDepth(), depth + 1);
    EXPECT_DOUBLE_EQ (startOf (s, s.ids[3]), 1.23 + 0.25) << "Up: the higher note moves";
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_DOUBLE_EQ (startOf (s, s.ids[3]), 1.23);

    s.rig->setStrumDirection (2);
    // The seed is read before the repeat, which replaces it in the roll's state.
    const auto seed = s.rig->getState().lastStrumSeed;
    s.rig->repeatLastStrum();
    EXPECT_NE (s.rig->getState().lastStrumSeed, seed) << "a new order for Random";
}

TEST (StrumDialogOnRoll, TheFooterNamesTheStrumKeyAndTheValueReadsAsTime)
{
    StrumDialog d;
    // The footer text is read back from a paint, so the dialog is drawn once into an image without
    // being put on screen.
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    {
        juce::Graphics g (image);
        d.paint (g);
    }
    EXPECT_EQ (d.getPaintedFooter(), "Quick Apply: " + ToolCatalog::instance().getToolKeyLabel (10) + "   Settings: Ctrl+"
                                         + ToolCatalog::instance().getToolKeyLabel (10));
    // The time is beats x 60000 / bpm: 0.125 beat at 120 is 62.5 ms and shows as 63ms, while 1.998
    // beats give 999 ms and stay just under the change to seconds. Seconds show one decimal, or
    // two where needed, as in 1.25s.
    struct Row
    {
        double beats, bpm;
        const char* text;
    } rows[] = { { 0.125, 120.0, "63ms" }, { 1.0, 120.0, "500ms" }, { 2.0, 60.0, "2.0s" }, { 1.5, 60.0, "1.5s" },
                 { 1.25, 60.0, "1.25s" }, { 2.0, 10.0, "12.0s" }, { 1.998, 120.0, "999ms" } };
    for (const auto& row : rows)
        EXPECT_EQ (StrumDialog::timeText (row.beats, row.bpm), juce::String (row.text)) << row.beats << " at " << row.bpm;
}
