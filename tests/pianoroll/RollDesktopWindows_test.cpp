// The roll's queries and dialogs that ask the desktop: a window off the desktop that goes full
// screen takes its size from the display under it, and the scan's alert windows are placed on one,
// so these run in a program with a display of its own.
#include "pianoroll/ScanRollFixture.h"

#include "pianoroll/mouse/HoverGeometry.h"
#include "pianoroll/scan/ScanFields.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;
using namespace rollrig;
using namespace scanroll;
namespace scan = quillotone::scan;

TEST (HoverGeometry, TheWindowQueryAsksTheTopLevelWindow)
{
    juce::Component loose;
    EXPECT_FALSE (hover::isTopLevelFullScreen (loose)) << "no window above it";

    juce::ResizableWindow window ("roll window", false); // not on the desktop
    auto* roll = new juce::Component();
    window.setContentOwned (roll, false);
    window.setBounds (0, 0, 400, 300);
    EXPECT_FALSE (hover::isTopLevelFullScreen (*roll));
    window.setFullScreen (true); // off the desktop: the window's own flag
    EXPECT_TRUE (hover::isTopLevelFullScreen (*roll));
}

TEST (ScanAlertWindows, TheOffsetAndTheDisplayRangeAreSetThroughTheirWindows)
{
    ScannedRoll scan;
    ASSERT_TRUE (scan.ready);
    RollRig rig (1000, 700, &scan.processor);
    auto& x = rig->getExtraction();
    const auto analyser = scan.processor.scanLayers.getActiveAnalyser();

    AppSettings::instance().setScanPanelTab (quillotone::scan::tabAlign);
    click (rig, panelAfterPaint (rig).rects.offsetBox);
    auto offset = x.offsetWindow();
    ASSERT_NE (offset, nullptr);
    EXPECT_EQ (offset->getName(), "Set Audio Offset");
    EXPECT_EQ (offset->getTextEditorContents ("offset"), "0.00");
    offset->getTextEditor ("offset")->setText (" -1.5 ");
    offset->exitModalState (1);
    offset.reset();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return analyser->fields.audioOffsetBeats.load() == -1.5; }, 2000));
    EXPECT_EQ (scan::formatOffsetBeats (analyser->fields.audioOffsetBeats.load()), "-1.50 b");
    ASSERT_TRUE (scanfix::waitForLoad (*analyser));

    AppSettings::instance().setScanPanelTab (quillotone::scan::tabLook);
    click (rig, panelAfterPaint (rig).rects.visibleRange);
    auto range = x.rangeWindow();
    ASSERT_NE (range, nullptr);
    EXPECT_EQ (range->getName(), "Scan display range");
    range->getTextEditor ("min")->setText ("100");
    range->getTextEditor ("max")->setText ("200");
    range->exitModalState (1);
    range.reset();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return x.getScanDisplayRangeText() == "100-200 Hz"; }, 2000));
    click (rig, panelAfterPaint (rig).rects.visibleRange);
    range = x.rangeWindow();
    ASSERT_NE (range, nullptr);
    EXPECT_EQ (range->getTextEditorContents ("min"), "100.0");
    EXPECT_EQ (range->getTextEditorContents ("max"), "200.0");
    range->getTextEditor ("max")->setText ("90000");
    range->exitModalState (1);
    range.reset();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return rig->getStatusToast().title == "Range not applied"; }, 2000));
    EXPECT_EQ (x.getScanDisplayRangeText(), "100-200 Hz") << "a refused range keeps the old one";
}
