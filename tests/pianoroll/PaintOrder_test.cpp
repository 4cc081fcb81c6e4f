/*
 * Paints an offscreen roll with a pixel probe and checks which paint passes leave a mark, in what
 * order, and under which panel flags and settings. Most tests set flags on the rig, call marksOf
 * to paint once, then look labels up in the list it returns. StringArray::indexOf gives -1 for a
 * label that is absent, so -1 means the pass left no mark. The overlay setting is shared by the
 * whole process and is put back through a scope guard.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PaintOrder.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray marksOf (rollrig::RollRig& rig, juce::Point<int> probe = { 500, 300 })
{
    rig.paintWithProbe (probe);
    // Returned by value, so a list kept from one paint stays as it was when the same rig is
    // painted again.
    return rig->getPaintProbe().labels;
}

struct ScopedScanOverlayOnTop
{
    // The initialiser saves the current setting before the body overwrites it.
    explicit ScopedScanOverlayOnTop (bool on) : old (AppSettings::instance().scanOverlayOnTop)
    {
        AppSettings::instance().scanOverlayOnTop = on;
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT.
    ~ScopedScanOverlayOnTop() { AppSettings::instance().scanOverlayOnTop = old; }
    bool old;
};
} // namespace

TEST (PaintOrder, MarksFollowThePassOrder)
{
    rollrig::RollRig rig;
    const auto marks = marksOf (rig);
    ASSERT_GE (marks.size(), 4);
    EXPECT_EQ (marks[0], "start");
    EXPECT_EQ (marks[1], "prep: fillAll(background)");
    EXPECT_EQ (marks[2], "prep (background, scroll clamp)");
    EXPECT_EQ (marks[3], "drawGrid");
    // Later passes paint over earlier ones: the order of a few landmarks.
    const char* landmarks[] = { "drawGrid", "drawBeatNumbers", "drawNotes", "drawPlaybackCursor", "drawPianoKeys",
                                "exprShadowRetired", "drawVelocityPanel", "drawRecArmPanel" };
    // Starting at -1 makes a missing landmark fail too: its index of -1 is not greater than the
    // last one, even for the first label.
    int last = -1;
    for (auto* l : landmarks)
    {
        const int at = marks.indexOf (l);
        EXPECT_GT (at, last) << l;
        last = at;
    }
    // Rows without marks never appear.
    EXPECT_EQ (marks.indexOf ("key shadow"), -1);
    EXPECT_EQ (marks.indexOf ("reference image"), -1);
}

TEST (PaintOrder, AlwaysMarkedRowsAppearWithNothingDrawn)
{
    rollrig::RollRig rig;
    // With the row disabled, drawNavBar is still expected among the marks below.
    rig->getPanels().navRowEnabled = false;
    const auto marks = marksOf (rig);
    for (auto* label : { "drawNavBar", "drawSaveStampDialog", "drawVoiceTrace", "exprShadowRetired",
                         "drawRecArmPanel" })
        EXPECT_EQ (marks.indexOf (label) >= 0, true) << label;
    // A closed modal's mark is only made when it runs.
    for (auto* label : { "drawPreferencesModal", "drawColorPicker", "drawNavPopup", "drawStatesPanel", "drawLinkPanel" })
        EXPECT_EQ (marks.indexOf (label), -1) << label;
    rig->getPanels().preferencesOpen = true;
    rig->getPanels().navRowCollapsed = true;
    rig->getPanels().navRowEnabled = true;
    const auto open = marksOf (rig);
    EXPECT_GE (open.indexOf ("drawPreferencesModal"), 0);
    EXPECT_GE (open.indexOf ("drawNavPopup"), 0);
}

TEST (PaintOrder, SpectrogramMarkFollowsTheOverlaySetting)
{
    rollrig::RollRig rig;
    {
        // The braces end this override before the next begins, so the two paints differ only in
        // the setting.
        ScopedScanOverlayOnTop off (false);
        const auto marks = marksOf (rig);
        EXPECT_GE (marks.indexOf ("drawSpectrogramLayer (under notes)"), 0);
        EXPECT_EQ (marks.indexOf ("drawSpectrogramLayer (over notes)"), -1);
    }
    {
        ScopedScanOverlayOnTop on (true);
        const auto marks = marksOf (rig);
        EXPECT_EQ (marks.indexOf ("drawSpectrogramLayer (under notes)"), -1);
        const int over = marks.indexOf ("drawSpectrogramLayer (over notes)");
        // A missing mark fails here as well, since -1 is greater than no index.
        EXPECT_GT (over, marks.indexOf ("drawNotes"));
    }
}

TEST (PaintOrder, LinkPanelOnlyInAPlugInAndClosedPanelsLoseTheirRectangles)
{
    rollrig::RollRig standalone;
    standalone->getPanels().linkPanelOpen = true;
    // Filled by hand so that the empty list after the paint proves the paint cleared it.
    standalone->getPanels().link.rows = { { 1, { 1, 2, 3, 4 }, {} } };
    EXPECT_EQ (marksOf (standalone).indexOf ("drawLinkPanel"), -1);
    EXPECT_TRUE (standalone->getPanels().link.rows.empty());

    // Declared before the rig that takes its address, so it is destroyed after it.
    QuillotoneAudioProcessor processor; // not the standalone wrapper: a plug-in instance
    rollrig::RollRig plugin (1000, 600, &processor);
    ASSERT_TRUE (plugin->isPluginInstance());
    plugin->getPanels().linkPanelOpen = true;
    EXPECT_GE (marksOf (plugin).indexOf ("drawLinkPanel"), 0);

    // The states panel: closed, or hidden under the help overlay, clears its hit rectangles.
    auto& panels = standalone->getPanels();
    // One flag drives both: false is a closed panel without help, true an open panel under the
    // help overlay.
    for (bool helpOpen : { false, true })
    {
        panels.statesPanelOpen = helpOpen;
        panels.helpOverlayOpen = helpOpen;
        // Refilled in each round, because the paint before has emptied them.
        panels.states.panel = panels.states.close = panels.states.log = { 10, 10, 20, 20 };
        panels.states.chips = { { 1, 0, 0, 5, 5 } };
        const auto marks = marksOf (standalone);
        EXPECT_EQ (marks.indexOf ("drawStatesPanel"), -1);
        EXPECT_TRUE (panels.states.panel.isEmpty() && panels.states.close.isEmpty() && panels.states.log.isEmpty());
        EXPECT_TRUE (panels.states.chips.empty());
    }
    // The loop ends with help open, which would still keep the panel from painting.
    panels.helpOverlayOpen = false;
    panels.statesPanelOpen = true;
    EXPECT_GE (marksOf (standalone).indexOf ("drawStatesPanel"), 0);
}

TEST (PaintOrder, ProbeStarsThePassesThatChangeItsPixel)
{
    rollrig::RollRig rig;
    rig.addNote (72, 2.0, 2.0);
    rig.tick();
    const auto& v = rig.view();
    // The note covers beats 2 to 4, so beat 3 at half a row's height is its centre.
    const juce::Point<int> onNote ((int) v.beatToX (3.0), (int) (v.noteNumberToY (72) + v.getRowHeight() / 2));
    const auto text = rig.paintWithProbe (onNote);
    EXPECT_TRUE (text.startsWith ("[1] roll paint passes, in order (* = this pass CHANGED the pixel)"));
    EXPECT_TRUE (text.contains ("  * drawNotes: ")) << text;
    EXPECT_TRUE (text.contains ("    drawPianoKeys: ")) << text; // the keys do not reach the note
    const juce::Point<int> onKeys (10, (int) (v.noteNumberToY (66) + 3)); // F#, a black key in view
    EXPECT_TRUE (rig.paintWithProbe (onKeys).contains ("  * drawPianoKeys: "));
}

TEST (PaintOrder, EveryMarkedRowHasOneLabel)
{
    const auto& order = quillotone::getPaintOrder();
    juce::StringArray labels;
    int marked = 0;
    for (const auto& row : order)
        if (row.mark != quillotone::PassMark::none)
        {
            ++marked;
            EXPECT_FALSE (labels.contains (row.label)) << row.label;
            labels.add (row.label);
        }
    // Adding or removing a marked row means changing this count.
    EXPECT_EQ (marked, 61);
}
