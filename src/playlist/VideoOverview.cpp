// The video window's audio overview: a worker reads the video's sound, and its result comes back
// to the message thread as a posted call that checks the content is still there and still wants
// this job's result.

#include "playlist/VideoWindow.h"

VideoWindow::Content::~Content()
{
    if (waveJob.joinable())
        waveJob.join();
}

void VideoWindow::Content::startAudioOverview (const juce::File& video, std::shared_ptr<AudioOverviewReader> reader)
{
    const int job = ++generation;
    if (reader == nullptr)
        return;
    if (waveJob.joinable())
        waveJob.join();
    juce::Component::SafePointer<Content> safe (this);
    waveJob = std::thread ([safe, job, video, reader = std::move (reader)] {
        AudioOverview overview;
        if (!reader->readOverview (video, overviewPeakCount, overview))
            return;
        // Only a believable frame rate is passed on.
        if (!(overview.frameRate >= 1.0 && overview.frameRate <= 1000.0))
            overview.frameRate = 0.0;
        juce::MessageManager::callAsync ([safe, job, overview = std::move (overview)]() mutable {
            deliverAudioOverview (safe, job, std::move (overview));
        });
    });
}

void VideoWindow::Content::deliverAudioOverview (juce::Component::SafePointer<Content> content, int job, AudioOverview overview)
{
    auto* c = content.getComponent();
    if (c == nullptr || job != c->generation)
        return;
    c->peaks = std::move (overview.peaks);
    c->duration = overview.duration;
    c->label = overview.label;
    if (overview.frameRate > 0.0 && c->player.frameRate <= 0.0)
    {
        c->player.frameRate = overview.frameRate;
        if (!c->player.tearingDown && c->player.onFrameRateChanged)
            c->player.onFrameRateChanged();
        c->window.refreshFpsLabel();
    }
    c->repaint();
}

void VideoWindow::refreshFpsLabel()
{
    const auto* c = getVideoContent();
    fpsLabel = c != nullptr && c->player.frameRate > 0.0 ? juce::String (c->player.frameRate, 2) + " fps" : juce::String ("fps unknown");
    refreshContent();
}
