/*
 * Opens a reference video, maps timeline beats to video seconds, and paints the state of both.
 * Loading, syncing, pausing and status changes store their values in the window and then call
 * refreshContent, and the content reads them back when it paints. Everything the window needs from
 * outside, such as tempo, palette, seeking and closing, goes through optional hooks that are
 * tested before use.
 */
#include "playlist/VideoWindow.h"

namespace
{
    // ISO base media files (MP4, MOV, M4V) open with a box whose type is "ftyp", or for older
    // QuickTime files "moov", "mdat", "wide" or "free".
    bool looksLikeVideoContainer (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (!in.openedOk())
            return false;
        char head[12] = {};
        if (in.read (head, 12) != 12)
            return false;
        // A box starts with four bytes of size, so its type is found at byte 4.
        const juce::String type (head + 4, 4);
        return type == "ftyp" || type == "moov" || type == "mdat" || type == "wide" || type == "free";
    }
} // namespace

VideoWindow::VideoWindow (Options o, Record r)
    : juce::DocumentWindow ("Video - Quillotone", juce::Colour (0xFF0A0E1Au),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      record (std::move (r)), options (std::move (o))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (580, 300, 4096, 4096);
    // The window owns the content and deletes it. The false keeps the window from taking the
    // content's size; the size is set on the next line.
    setContentOwned (new Content (*this), false);
    centreWithSize (640, 460);
}

VideoWindow::~VideoWindow() = default;

bool VideoWindow::loadVideo (juce::String& error, const juce::File& file)
{
    error = {};
    // Cleared before the checks, so a failed load leaves no video open. The record keeps its
    // former path, as that is written after all the checks have passed.
    videoOpen = false;
    if (!file.existsAsFile())
        error = "The file does not exist.";
    else if (!juce::FileInputStream (file).openedOk())
        error = "The file cannot be read.";
    else if (!looksLikeVideoContainer (file))
        error = "The file is not an MP4, MOV or M4V video.";
    if (error.isNotEmpty())
    {
        refreshContent();
        return false;
    }
    record.path = file.getFullPathName();
    videoOpen = true;
    // Called even without a reader: the call still advances the job number, so a result on its way
    // for the previous video is dropped.
    if (auto* c = getVideoContent())
        c->startAudioOverview (file, overviewReader);
    refreshContent();
    // A load made while updatingFromSketch is set does not report a change of state.
    if (!updatingFromSketch && options.stateChanged)
        options.stateChanged();
    return true;
}

void VideoWindow::updateStatusText()
{
    statusText = sourceLabel.isEmpty() ? juce::String() : "Following: " + sourceLabel;
    refreshContent();
}

double VideoWindow::videoSecondsAt (double beat) const
{
    const double bpm = options.tempo ? options.tempo() : 120.0;
    // One tempo covers the whole distance from the anchor. With the anchor at beat 4 and 2 s, beat
    // 8 at 120 bpm gives 2 + 4 * 0.5 = 4 s plus the offset. Beats before the anchor count
    // backwards and can give negative seconds. The limit of 1 bpm prevents a division by zero.
    return record.anchorSeconds + (beat - record.anchorBeat) * 60.0 / std::max (1.0, bpm) + record.timeOffset;
}

void VideoWindow::syncToBeat (double beat, bool playing)
{
    // An unchanged beat and play state costs no repaint and leaves the stamps at the last real
    // change.
    if (beat == shownBeat && playing == following)
        return;
    shownBeat = beat;
    following = playing;
    syncStamps[0] = tickStartSeconds;
    syncStamps[1] = tickTransportSeconds;
    refreshContent();
}

void VideoWindow::pauseSync()
{
    if (!following)
        return;
    following = false;
    refreshContent();
}

void VideoWindow::clearFrameCache()
{
    syncStamps = { -1.0e300, -1.0e300, -1.0e300 };
    driftCount = 0;
}

void VideoWindow::stopPlayback()
{
    // Changes the two flags without a repaint, and leaves the record's path as it is.
    following = false;
    videoOpen = false;
}

void VideoWindow::refreshContent()
{
    if (auto* c = getContentComponent())
        c->repaint();
}

void VideoWindow::seekToBeat (double beat)
{
    if (options.seek)
        options.seek (beat);
}

void VideoWindow::closeButtonPressed()
{
    // The editor deletes the window later: never inside its own callback.
    if (options.close)
        options.close();
}

void VideoWindow::Content::paint (juce::Graphics& g)
{
    const auto palette = window.options.palette ? window.options.palette() : Palette{};
    // A palette entry of 0 means "not set" and takes the fallback, so fully transparent black
    // cannot be chosen.
    const auto colour = [&palette] (int i, juce::uint32 fallback) { return juce::Colour (palette.colours[(size_t) i] != 0 ? palette.colours[(size_t) i] : fallback); };
    g.fillAll (colour (0, 0xFF0A0E1Au));
    auto area = getLocalBounds().reduced (12);
    // The removeFrom calls shrink the area, so their order fixes the layout: status at the bottom,
    // name at the top, the rest for the time and the overview.
    const auto status = area.removeFromBottom (24);
    g.setColour (colour (5, 0xFFB0BEC5u));
    g.setFont (13.0f);
    g.drawText (window.getStatusText(), status, juce::Justification::centredLeft, true);
    g.setColour (colour (4, 0xFFF1F5F9u));
    const auto name = window.record.path.isEmpty() ? juce::String ("No video - import one from the File menu")
                                                   : juce::File (window.record.path).getFileName();
    g.drawText (name, area.removeFromTop (24), juce::Justification::centredLeft, true);
    if (window.hasVideo())
    {
        const double t = window.videoSecondsAt (window.getShownBeat());
        g.setColour (colour (15, 0xFFFBBF24u));
        g.drawText (juce::String (t, 2) + " s", area, juce::Justification::centred, false);
        g.setColour (colour (5, 0xFFB0BEC5u));
        g.drawText (window.getFpsLabel(), status, juce::Justification::centredRight, false);
    }
    // The sound's overview along the bottom, once it has come.
    if (!peaks.empty())
    {
        // Taken after the time was drawn, so the time is centred in the full remaining area and
        // does not shift when the overview appears.
        const auto strip = area.removeFromBottom (48).toFloat();
        g.setColour (colour (6, 0xFF38BDF8u));
        // The test for an empty list above also protects this division.
        const float step = strip.getWidth() / (float) peaks.size();
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            // Peaks are limited to 0..1 and drawn around the strip's centre: 0.5 gives a bar of 24
            // px in the 48 px strip.
            const float h = juce::jlimit (0.0f, 1.0f, peaks[i]) * strip.getHeight();
            // With more peaks than pixels the step falls below 1, for example 600 px / 1200 peaks
            // = 0.5, and the bars overlap at 1 px wide. Silence still shows as a thin line.
            g.fillRect (strip.getX() + step * (float) i, strip.getCentreY() - h * 0.5f, juce::jmax (1.0f, step), juce::jmax (1.0f, h));
        }
        if (label.isNotEmpty())
            g.drawText (label, strip.toNearestInt(), juce::Justification::topLeft, true);
    }
}
