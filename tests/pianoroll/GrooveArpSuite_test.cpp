// The Groove and Arpeggiator dialogs in the tool dialogs' shared suite, and the arpeggiator's Apply
// waiting while its preview is empty, the groove's Bake dimmed on an empty track.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/ArpDialog.h"
#include "pianoroll/dialogs/GrooveDialog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
using toolsuite::DialogRow;
using toolsuite::DialogSketch;

// Each DialogRow is a set of callbacks that lets the shared suite open, find, change and apply one
// dialog without knowing its type; the suite then runs once per row. The tests after it drive the
// same dialogs directly for cases the rows don't cover: an empty arpeggio, an empty track and the
// random pattern. They change a dialog's settings field and then trigger the preview themselves.
// Closing is awaited, by polling until the roll returns no dialog.
DialogRow grooveRow()
{
    DialogRow row;
    row.name = "groove";
    row.open = [] (DialogSketch& s) { s.rig->openGrooveDialog(); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getGrooveDialog(); };
    row.change = [] (DialogSketch& s, int step)
    {
        auto* d = s.rig->getGrooveDialog();
        // The step indexes both tables, so it must be 0 to 2. Neighbouring steps differ in both
        // swing and division, so each preview has something new to show.
        static constexpr float swings[] = { 1.0f, 0.5f, -0.6f };
        static constexpr int divisions[] = { 2, 4, 2 };
        d->settings.running = true;
        d->settings.swing = swings[step];
        d->settings.division = divisions[step];
        // Assigning to the settings field runs no callback, so the preview has to be triggered by
        // hand.
        d->onPreview (d->settings);
    };
    row.apply = [] (DialogSketch& s)
    {
        EXPECT_TRUE (s.rig->getGrooveDialog()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Enter is Keep live";
    };
    return row;
}

DialogRow arpRow()
{
    DialogRow row;
    row.name = "arpeggiator";
    row.open = [] (DialogSketch& s) { s.rig->openArpDialog(); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getArpDialog(); };
    row.change = [] (DialogSketch& s, int step)
    {
        auto* d = s.rig->getArpDialog();
        static constexpr double rates[] = { 0.125, 0.0625, 0.25 };
        static constexpr int patterns[] = { 0, 1, 2 };
        d->settings.rate = rates[step];
        d->settings.pattern = patterns[step];
        d->onPreview (d->settings);
    };
    row.apply = [] (DialogSketch& s) { EXPECT_TRUE (s.rig->getArpDialog()->pressButton ("Apply")); };
    // The sources make way for the arpeggio: the note deleted is one of the preview's.
    row.victim = [] (DialogSketch& s)
    {
        const auto& ids = s.rig->getState().dialogOriginals.arp.previewIds;
        // -1 stands for no note when the preview holds none, since front() on an empty list is
        // undefined.
        return ids.empty() ? -1 : ids.front();
    };
    return row;
}
} // namespace

namespace toolsuite
{
// The row's name becomes the test's suffix, so it must be unique among the rows and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (GrooveAndArp, ToolDialogSuite, ::testing::Values (grooveRow(), arpRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

TEST (ArpDialogOnRoll, AnEmptyPreviewLeavesApplyDimmedAndInertAndCancelStillWorks)
{
    DialogSketch s;
    // The notes and undo depth are recorded before the dialog opens, so the comparisons below also
    // cover what opening and previewing did.
    const auto before = s.serialised();
    const int depth = s.undoDepth();
    s.rig->openArpDialog();
    auto* d = s.rig->getArpDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_FALSE (d->previewEmpty);
    // A step too short to walk the chord: the arpeggio holds no note at all.
    auto a = d->settings;
    a.rate = 1.0e-9;
    d->settings = a;
    s.rig->previewArp (a);
    // The checks that follow mean nothing unless the preview really is empty, so the test stops
    // here otherwise.
    ASSERT_TRUE (s.rig->getState().dialogOriginals.arp.previewIds.empty());
    EXPECT_TRUE (d->previewEmpty);
    EXPECT_FALSE (d->pressButton ("Apply")) << "inert";
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Enter is taken, and does nothing";
    // This bypasses the dimmed button and calls the roll directly: the roll must refuse an empty
    // preview by itself.
    s.rig->applyArpDialog();
    ASSERT_EQ (s.rig->getArpDialog(), d) << "still open: nothing was applied";
    EXPECT_EQ (s.undoDepth(), depth);
    EXPECT_TRUE (d->pressButton ("Cancel"));
    // The dialog may still exist when the press returns, so its removal is polled for rather than
    // checked at once.
    EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getArpDialog() == nullptr; }));
    EXPECT_EQ (s.serialised(), before) << "the chord is back";
}

TEST (GrooveDialogOnRoll, BakeIsDimmedAndInertOnAnEmptyTrackAndKeepLiveStillInstalls)
{
    rollrig::RollRig rig;
    rig->openGrooveDialog();
    auto* d = rig->getGrooveDialog();
    ASSERT_NE (d, nullptr);
    // A control that is found has non-empty bounds, which separates a dimmed button from one that
    // is absent.
    EXPECT_FALSE (d->findControl ("Bake").isEmpty()) << "shown";
    EXPECT_FALSE (d->pressButton ("Bake")) << "inert";
    ASSERT_NE (rig->getGrooveDialog(), nullptr);
    d->settings.running = true;
    d->settings.swing = 1.0f;
    d->onPreview (d->settings);
    EXPECT_TRUE (d->pressButton ("Keep live"));
    EXPECT_TRUE (testenv::waitFor ([&] { return rig->getGrooveDialog() == nullptr; }));
    // A running groove is a setting of the sequence and needs no notes, so it is read there, after
    // the dialog has gone.
    EXPECT_TRUE (rig.sequence.getRunningGroove().active);
    EXPECT_FLOAT_EQ (rig.sequence.getRunningGroove().swing, 1.0f);
}

TEST (ArpDialogOnRoll, EachPressOnRandDrawsAFreshOrderAndTheOtherPatternsIgnoreTheSeed)
{
    DialogSketch s;
    s.rig->openArpDialog();
    auto* d = s.rig->getArpDialog();
    ASSERT_NE (d, nullptr);
    // The division is done in whole numbers and drops the remainder: a width of 600 gives 342 *
    // 600 / 520 = 394.
    EXPECT_EQ (d->getHeight(), (int) (342 * d->getWidth() / 520)) << "342 high at the scale it opened with";
    const auto rand = d->findControl ("Pattern", 5);
    ASSERT_FALSE (rand.isEmpty());
    const auto press = [&]
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto p = rand.getCentre();
        // The event has the same point for its position and its mouse-down position, with one
        // click and no drag, so the pair of calls below counts as a plain click.
        const juce::MouseEvent e (source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, d, d, now, p, now, 1, false);
        d->mouseDown (e);
        d->mouseUp (e);
        return d->settings.seed;
    };
    // Braces evaluate the presses from left to right, and the set drops repeats. Asking for two
    // different seeds out of three tolerates one chance repeat.
    std::set<std::uint32_t> seeds { press(), press(), press() };
    EXPECT_EQ (d->settings.pattern, 5);
    EXPECT_GE (seeds.size(), 2u) << "a new order per press";
    // Up ignores the seed: the same notes whatever it is.
    std::vector<NoteData> held;
    for (const auto& n : s.rig.sequence.getNotes())
        held.push_back (n);
    ArpSettings a;
    a.pattern = 0;
    a.seed = 1;
    // Both calls get the same held notes and differ only in the seed, so any difference in the
    // result would come from the seed.
    const auto first = generateArpeggio (held, a);
    a.seed = 99;
    EXPECT_EQ (generateArpeggio (held, a), first);
    d->pressButton ("Cancel");
}
