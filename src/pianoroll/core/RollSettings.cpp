/*
 * Copies app settings into a plain struct for the roll, hands single settings to the painters, and
 * marks and places hosted note dialogs. The struct is a snapshot, so a later settings change shows
 * up only after another readRollSettings call, while the single readers ask the store on every
 * call. Dialog marks live in the component's own property set, so no separate list of dialogs is
 * kept here.
 */
#include "pianoroll/core/RollSettings.h"

#include "ui/UiScale.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

RollSettings readRollSettings()
{
    const auto& s = AppSettings::instance();
    RollSettings r;
    // The scale comes from the UI scale helper, not from a field of the store like its neighbours.
    r.uiScale = currentUiScaleFactor();
    r.viewBeforeBarOne = s.viewBeforeBarOne;
    r.autoExpandTimeline = s.autoExpandTimeline;
    r.navBarVisible = s.navBarVisible;
    r.scanOverlayOnTop = s.scanOverlayOnTop;
    r.useSoftwareRenderer = s.useSoftwareRenderer;
    r.cameraFollowSmoothing = s.cameraFollowSmoothing;
    r.cameraShake = s.getCameraShake();
    return r;
}

bool showPitchPointsSetting() { return AppSettings::instance().showPitchPoints; }
bool showStopLine2Setting() { return AppSettings::instance().showStopLine2; }
bool showStartLineSetting() { return AppSettings::instance().showStartLine; }
bool showLfoGenesisSetting() { return AppSettings::instance().showLfoGenesis; }
bool deleteAnimationSetting() { return AppSettings::instance().deleteAnimation; }
float playheadImageSizeSetting() { return AppSettings::instance().playheadImageSize; }
float playheadImageAnchorXSetting() { return AppSettings::instance().playheadImageAnchorX; }
float playheadImageAnchorYSetting() { return AppSettings::instance().playheadImageAnchorY; }
float gridDetailSetting() { return AppSettings::instance().gridDetail; }
float gridBeatPctSetting() { return AppSettings::instance().gridBeatPct; }
float gridRowPctSetting() { return AppSettings::instance().gridRowPct; }
// Index -2 reads entry 0 and index 9 reads entry 4.
float gridSubPctSetting (int index) { return AppSettings::instance().gridSubPct[(size_t) std::clamp (index, 0, 4)]; }
float gridAppearSetting (int index) { return AppSettings::instance().gridAppear[(size_t) std::clamp (index, 0, 4)]; }

bool& quickStartShownInProcess() noexcept
{
    static bool shown = false; // message thread only
    return shown;
}

static const juce::Identifier hostedDialogProperty ("quillotoneHostedNoteDialog");

void markAsHostedNoteDialog (juce::Component& dialog)
{
    dialog.getProperties().set (hostedDialogProperty, true);
}

bool isHostedNoteDialog (const juce::Component& c)
{
    // A component that was never marked has no such property and reads as false.
    return (bool) c.getProperties().getWithDefault (hostedDialogProperty, false);
}

juce::Rectangle<int> keepDialogInsideNoteArea (juce::Rectangle<int> b, int rollWidth, int rollHeight, int noteAreaTop,
                                               float uiScale)
{
    // Width left of a scaled right margin, rounded up: a roll 800 wide at scale 1.5 loses 78 and
    // leaves 722.
    const int w = std::max (1, rollWidth - (int) std::ceil (52.0f * uiScale));
    const int h = std::max (1, rollHeight - noteAreaTop);
    // Being too large in one direction is enough to leave both coordinates as they were.
    if (b.getWidth() > w || b.getHeight() > h)
        return b;
    const int x = b.getX() < 0 ? 0 : std::min (b.getX(), std::max (0, w - b.getWidth()));
    // h is counted from noteAreaTop, so the top is added back: with top 100, h 500 and a dialog
    // 200 high, y 450 becomes 400.
    const int y = b.getY() < noteAreaTop ? noteAreaTop : std::min (b.getY(), noteAreaTop + std::max (0, h - b.getHeight()));
    return b.withPosition (x, y);
}

} // namespace quillotone
