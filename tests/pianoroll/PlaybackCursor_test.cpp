// The playback cursor: the line and head while playing, trigger-slot cursors, the start line and
// the stop lines.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
const juce::Colour yellow (0xFFFBBF24u); // the sketch's default playhead colour

struct Settings
{
    Settings (bool start, bool stop)
    {
        AppSettings::instance().showStartLine = start;
        AppSettings::instance().showStopLine2 = stop;
    }
    ~Settings()
    {
        AppSettings::instance().showStartLine = false;
        AppSettings::instance().showStopLine2 = false;
    }
};

bool isYellow (juce::Colour c) { return rollrig::nearColour (c, yellow, 40); }
} // namespace

TEST (PlaybackCursor, TriggerSlotCursorBeats)
{
    const struct
    {
        double start, offset, length, loopStart, transport;
        bool loop, shown;
        double beat;
    } rows[] = {
        { 0.0, 8.0, 4.0, 0.0, 2.0, false, true, 10.0 },
        { 0.0, 8.0, 4.0, 0.0, 5.0, false, false, 0.0 },    // past the end without looping: gone
        { 0.0, 8.0, 4.0, 0.0, 4.05, true, true, 11.9999 }, // rests at the end for 0.08 beat
        { 0.0, 8.0, 4.0, 0.0, 4.5, true, true, 8.5 },
        { 0.0, 8.0, 4.0, 1.0, 6.0, true, true, 11.0 },     // loop span 1 .. 4
        { 2.0, 8.0, 4.0, 0.0, 1.0, true, false, 0.0 },     // not started
        { 0.0, 8.0, -1.0, 0.0, 9.0, false, true, 17.0 },   // no length
    };
    for (const auto& r : rows)
    {
        double beat = 0.0;
        ASSERT_EQ (triggerCursorBeat ({ true, r.start, r.offset, r.length, r.loopStart, 0 }, r.transport, r.loop, beat), r.shown)
            << r.transport;
        if (r.shown)
        {
            EXPECT_NEAR (beat, r.beat, 1e-9) << r.transport;
        }
    }
    EXPECT_EQ (triggerSlotColour (9), juce::Colour (0xFFF59E0Bu));
}

TEST (PlaybackCursor, LineAndHeadWhilePlayingOnly)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    rig->setExternalPlayhead (6.0);
    const float x = v.beatToX (6.0), T = (float) v.noteAreaTop;
    // Stopped: no cursor.
    EXPECT_FALSE (isYellow (rig.paint().getPixelAt ((int) x, 400)));

    rig->setExternalPlayheadActive (true);
    const auto image = rig.paint();
    rig.savePng (image, "cursor.png");
    // The line is centred on the beat's x, w = 2 wide: x − 1 .. x + 1.
    EXPECT_TRUE (isYellow (image.getPixelAt ((int) std::floor (x - 0.5f), 400)));
    EXPECT_TRUE (isYellow (image.getPixelAt ((int) std::floor (x + 0.5f), 400)));
    EXPECT_FALSE (isYellow (image.getPixelAt ((int) x + 4, 400)));
    // The head: its tip on the ruler's foot, 0.6 w + 4 = 5.2 px each side at the top.
    EXPECT_TRUE (isYellow (image.getPixelAt ((int) x, (int) T - 2)));
    EXPECT_TRUE (isYellow (image.getPixelAt ((int) (x + 1.0f), (int) (T - 4.0f))));
    EXPECT_FALSE (isYellow (image.getPixelAt ((int) (x + 6.0f), (int) (T - 4.0f))));
    EXPECT_FALSE (isYellow (image.getPixelAt ((int) x, (int) (T - 10.0f))));

    // An open brush panel keeps the cursor out of its rectangle.
    rig->getPanels().brushPanel = { x - 20.0f, 300.0f, 40.0f, 100.0f };
    const auto panelled = rig.paint();
    EXPECT_FALSE (isYellow (panelled.getPixelAt ((int) x, 350)));
    EXPECT_TRUE (isYellow (panelled.getPixelAt ((int) x, 450)));
}

TEST (PlaybackCursor, StandaloneStopLineAndStartLine)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuillotoneAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    rollrig::RollRig rig (1000, 600, &processor);
    Settings on (true, true);
    auto& v = rig.view();
    auto& t = rig->getTimelinePaint();
    rig->setExternalPlayheadActive (true);
    rig->setExternalPlayhead (5.0);
    rig.paint();
    EXPECT_DOUBLE_EQ (t.lastPlayheadBeat, 5.0);
    EXPECT_DOUBLE_EQ (t.stopLineBeat, -1.0);
    // Stopped: the dashed stop line stays where the cursor was last drawn.
    rig->setExternalPlayheadActive (false);
    rig->setExternalPlayhead (0.0);
    auto image = rig.paint();
    rig.savePng (image, "stop-line.png");
    EXPECT_DOUBLE_EQ (t.stopLineBeat, 5.0);
    EXPECT_DOUBLE_EQ (t.lastPlayheadBeat, -1.0);
    // Against the same frame without stop lines: the grid's own line may run at that x.
    AppSettings::instance().showStopLine2 = false;
    const auto plain = rig.paint();
    AppSettings::instance().showStopLine2 = true;
    const float x = v.beatToX (5.0);
    int marked = 0;
    for (int y = v.noteAreaTop + 2; y < v.noteAreaTop + 40; ++y)
        marked += image.getPixelAt ((int) x, y).getRed() > plain.getPixelAt ((int) x, y).getRed() + 15 ? 1 : 0;
    EXPECT_GT (marked, 10);  // dashes
    EXPECT_LT (marked, 36);  // with gaps
    image = rig.paint();
    EXPECT_DOUBLE_EQ (t.stopLineBeat, 5.0); // until the next stop replaces it

    // The start line sits where playback starts, hidden while the playhead stands on it.
    rig->getState().playMarkerBeat = 8.0;
    const float xs = v.beatToX (8.0);
    rig->setExternalPlayheadActive (true);
    rig->setExternalPlayhead (8.0);
    const auto onIt = rig.paint();
    rig->setExternalPlayhead (11.0);
    const auto away = rig.paint();
    rig.savePng (away, "start-line.png");
    // Pixels where the accent (green over red) shows at the line's x and not 6 px beside it.
    const auto accentAt = [&] (const juce::Image& im) {
        int n = 0;
        const auto greenness = [&] (int x, int y) { const auto c = im.getPixelAt (x, y); return c.getGreen() - c.getRed(); };
        for (int y = v.noteAreaTop + 2; y < v.noteAreaTop + 40; ++y)
            n += greenness ((int) xs, y) > greenness ((int) xs + 6, y) + 20 ? 1 : 0;
        return n;
    };
    EXPECT_GT (accentAt (away), 5);
    EXPECT_EQ (accentAt (onIt), 0);
    rig->setExternalPlayheadActive (false);
    EXPECT_GT (accentAt (rig.paint()), 5); // stopped, it shows again
}
