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

DialogRow grooveRow()
{
    DialogRow row;
    row.name = "groove";
    row.open = [] (DialogSketch& s) { s.rig->openGrooveDialog(); };
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getGrooveDialog(); };
    row.change = [] (DialogSketch& s, int step)
    {
        auto* d = s.rig->getGrooveDialog();
        static constexpr float swings[] = { 1.0f, 0.5f, -0.6f };
        static constexpr int divisions[] = { 2, 4, 2 };
        d->settings.running = true;
        d->settings.swing = swings[step];
        d->settings.division = divisions[step];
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
        return ids.empty() ? -1 : ids.front();
    };
    return row;
}
} // namespace

namespace toolsuite
{
INSTANTIATE_TEST_SUITE_P (GrooveAndArp, ToolDialogSuite, ::testing::Values (grooveRow(), arpRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

TEST (ArpDialogOnRoll, AnEmptyPreviewLeavesApplyDimmedAndInertAndCancelStillWorks)
{
    DialogSketch s;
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
    ASSERT_TRUE (s.rig->getState().dialogOriginals.arp.previewIds.empty());
    EXPECT_TRUE (d->previewEmpty);
    EXPECT_FALSE (d->pressButton ("Apply")) << "inert";
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "Enter is taken, and does nothing";
    s.rig->applyArpDialog();
    ASSERT_EQ (s.rig->getArpDialog(), d) << "still open: nothing was applied";
    EXPECT_EQ (s.undoDepth(), depth);
    EXPECT_TRUE (d->pressButton ("Cancel"));
    EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getArpDialog() == nullptr; }));
    EXPECT_EQ (s.serialised(), before) << "the chord is back";
}

TEST (GrooveDialogOnRoll, BakeIsDimmedAndInertOnAnEmptyTrackAndKeepLiveStillInstalls)
{
    rollrig::RollRig rig;
    rig->openGrooveDialog();
    auto* d = rig->getGrooveDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_FALSE (d->findControl ("Bake").isEmpty()) << "shown";
    EXPECT_FALSE (d->pressButton ("Bake")) << "inert";
    ASSERT_NE (rig->getGrooveDialog(), nullptr);
    d->settings.running = true;
    d->settings.swing = 1.0f;
    d->onPreview (d->settings);
    EXPECT_TRUE (d->pressButton ("Keep live"));
    EXPECT_TRUE (testenv::waitFor ([&] { return rig->getGrooveDialog() == nullptr; }));
    EXPECT_TRUE (rig.sequence.getRunningGroove().active);
    EXPECT_FLOAT_EQ (rig.sequence.getRunningGroove().swing, 1.0f);
}
