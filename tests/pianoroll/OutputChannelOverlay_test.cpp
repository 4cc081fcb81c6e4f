// Notes routed to an output channel, painted into an image: the outline in the channel's colour,
// the numbered badge where the note has room, the curve sampling bound, nothing at all without a
// routed note, and the channel new notes take following the current note on the offscreen roll.
#include "pianoroll/RollRig.h"

#include "pianoroll/paint/OutputChannelOverlay.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillotone;

namespace
{
    constexpr juce::uint32 background = 0xFF101010u;

    // A view of 30 px a beat and 12 px a row.
    RollView viewOf30By12()
    {
        RollView v;
        v.width = 1000;
        v.height = 600;
        v.zoomX = 30.0f * (float) v.canvasLengthBeats / (float) (v.width - v.keyColumnWidth);
        v.zoomY = 12.0f * 128.0f / (float) (v.height - v.noteAreaTop);
        return v;
    }

    NoteData routed (int id, double start, double length, int channel, int pitch = 65)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = pitch;
        n.startBeat = start;
        n.lengthBeats = length;
        n.outputChannel = channel;
        return n;
    }

    juce::Image paintOver (const RollView& v, const NoteSequence::NoteList& notes, outputchannel::Stats* stats)
    {
        juce::Image image (juce::Image::ARGB, v.width, v.height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (background));
        outputchannel::paintOutputChannelOverlay (g, v, notes, stats);
        return image;
    }
} // namespace

TEST (OutputChannelOverlay, NoRoutedNotePaintsNothingAndLeavesTheClip)
{
    const auto v = viewOf30By12();
    juce::Image image (juce::Image::ARGB, v.width, v.height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (background));
    outputchannel::Stats stats;
    outputchannel::paintOutputChannelOverlay (g, v, { routed (1, 1.0, 1.0, 0), routed (2, 3.0, 2.0, 0) }, &stats);
    EXPECT_EQ (g.getClipBounds(), image.getBounds());
    EXPECT_EQ (stats.outlined, 0);
    for (int y = 0; y < v.height; y += 3)
        for (int x = 0; x < v.width; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), background) << x << "," << y;
}

TEST (OutputChannelOverlay, ARoutedNoteGetsItsChannelsOutlineAndABadgeWhereThereIsRoom)
{
    const auto v = viewOf30By12();
    ASSERT_NEAR (v.getPixelsPerBeat(), 30.0f, 1e-3f);
    ASSERT_NEAR (v.getRowHeight(), 12.0f, 1e-3f);
    const auto wide = routed (1, 2.0, 1.0, 3);            // 30 px
    const auto narrow = routed (2, 6.0, 20.0 / 30.0, 3); // 20 px
    outputchannel::Stats stats;
    const auto image = paintOver (v, { wide, narrow }, &stats);
    rollrig::RollRig rig;
    rig.savePng (image, "output-channels.png");

    EXPECT_EQ (stats.outlined, 2);
    EXPECT_EQ (stats.badgeChannels, (std::vector<int> { 3 })) << "only the 30 px note has room for the badge";
    const auto colour = outputchannel::channelColour (3);
    const float y = v.pitchToY (65);
    for (const auto& n : { wide, narrow })
    {
        const float left = v.beatToX (n.startBeat), right = v.beatToX (n.startBeat + n.lengthBeats);
        // The outline's right edge, half way down the row, in the channel's colour.
        EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) std::round (right - 1.0f), (int) (y + 6.0f)), colour, 60))
            << "note at " << n.startBeat;
        juce::ignoreUnused (left);
    }
    // The badge: filled in the colour, with dark text inside.
    const float left = v.beatToX (wide.startBeat);
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) left + 4, (int) y + 3), colour, 40));
    int dark = 0; // inside the badge, clear of its rounded edge: only the number darkens it
    for (int py = (int) y + 4; py < (int) y + 9; ++py)
        for (int px = (int) left + 5; px < (int) left + 15; ++px)
            dark += image.getPixelAt (px, py).getBrightness() < 0.7f ? 1 : 0;
    EXPECT_GT (dark, 2) << "the channel's number";
    const float narrowLeft = v.beatToX (narrow.startBeat);
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) narrowLeft + 6, (int) y + 6), colour, 40)) << "no badge on 20 px";
}

TEST (OutputChannelOverlay, CurvedNotesAreSampledAboutEveryThreePixelsUpTo256)
{
    const auto v = viewOf30By12();
    auto curved = [] (int id, double length)
    {
        auto n = routed (id, 0.5, length, 2);
        n.pitchPoints = { { 0.0, 0.0 }, { 1.0, 3.0 } };
        return n;
    };
    struct Case
    {
        double lengthBeats;
        int samples;
    };
    for (const auto c : { Case { 20.0, 200 }, Case { 100.0, 256 }, Case { 0.5, 8 } }) // 600, 3000 and 15 px
    {
        outputchannel::Stats stats;
        const auto image = paintOver (v, { curved (1, c.lengthBeats) }, &stats);
        EXPECT_EQ (stats.curveSamples, (std::vector<int> { c.samples })) << c.lengthBeats;
    }
    // The outline follows the curve: at the end of a 600 px note three rows above its start.
    outputchannel::Stats stats;
    const auto image = paintOver (v, { curved (1, 20.0) }, &stats);
    const float endX = v.beatToX (20.4);
    const auto colour = outputchannel::channelColour (2);
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) endX, (int) std::round (v.pitchToY (65.0 + 2.96) + 1.0f)), colour, 90));
    EXPECT_FALSE (rollrig::nearColour (image.getPixelAt ((int) endX, (int) (v.pitchToY (65.0) + 1.0f)), colour, 90));
}

TEST (OutputChannelOverlay, EveryChannelHasItsOwnHueAndSixteenSharesTheFirstOnes)
{
    std::set<int> hues;
    for (int ch = 1; ch <= 15; ++ch)
        hues.insert ((int) std::lround (outputchannel::channelColour (ch).getHue() * 15.0f) % 15);
    EXPECT_EQ (hues.size(), 15u);
    EXPECT_EQ (outputchannel::channelColour (16), outputchannel::channelColour (1));
}

TEST (OutputChannelOverlay, TheCurrentNotesChannelIsWhatNewNotesTake)
{
    rollrig::RollRig rig (1000, 600);
    const int routedId = rig.addNote (60, 1.0, 1.0);
    rig.sequence.setOutputChannel (routedId, 5);
    rig->resyncFromSequence();
    rig->getState().selection.primaryNoteId = routedId;
    rig.paint();
    EXPECT_EQ (rig->getPanels().drawOutputChannel, 5);

    const auto empty = rig.at (6.0, 64.0);
    rig.press (empty);
    rig.release (empty);
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes.back().outputChannel, 5);
    EXPECT_EQ (notes.front().outputChannel, 5);

    // A current note without a channel turns it off again.
    rig->getState().selection.primaryNoteId = -1;
    rig.paint();
    rig->getState().selection.primaryNoteId = rig.addNote (70, 10.0, 1.0);
    rig->resyncFromSequence();
    rig.paint();
    EXPECT_EQ (rig->getPanels().drawOutputChannel, 0);
}
