// The video window's audio overview: read on a worker, delivered through a posted call that
// checks the content is still there and still waiting for that job.
#include "playlist/VideoWindow.h"

#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    // Stands in for the real reader with fixed results: as many peaks as were asked for, a
    // duration of 12.5 and a label made from the file's name. The counters are atomic because the
    // worker writes them while the test may read them.
    struct FakeReader : VideoWindow::AudioOverviewReader
    {
        bool readOverview (const juce::File& video, int peakCount, VideoWindow::AudioOverview& out) override
        {
            ++reads;
            askedPeaks = peakCount;
            out.peaks.assign ((size_t)peakCount, 0.5f);
            out.duration = 12.5;
            out.label = video.getFileName() + " audio";
            out.frameRate = frameRate;
            return true;
        }
        std::atomic<int> reads{0};
        std::atomic<int> askedPeaks{0};
        // Not atomic, so a test may change it only while no job is running, before the loadVideo
        // that will use it.
        double frameRate = 25.0;
    };

    // Writes a 64 byte file that starts with an ftyp header and is zero from there on. It holds no
    // picture or sound; the fake reader uses just its name.
    juce::File videoFile (const juce::File& folder, const char* name)
    {
        const auto f = folder.getChildFile (name);
        juce::MemoryBlock head;
        const char box[] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'};
        head.append (box, sizeof (box));
        head.setSize (64, true);
        f.replaceWithData (head.getData(), head.getSize());
        return f;
    }

    // Builds a result by hand for direct delivery. A different peak value lets a test tell which
    // delivery was stored last.
    VideoWindow::AudioOverview overview (double fps, float peak = 0.25f)
    {
        VideoWindow::AudioOverview o;
        o.peaks.assign (10, peak);
        o.duration = 3.0;
        o.label = "sound";
        o.frameRate = fps;
        return o;
    }
} // namespace

TEST (VideoOverview, ALoadedVideoGetsItsOverviewAndItsFrameRate)
{
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("video-overview").string()));
    auto reader = std::make_shared<FakeReader>();
    VideoWindow window ({}, {});
    window.overviewReader = reader;
    auto* content = window.getVideoContent();
    ASSERT_NE (content, nullptr);
    int changes = 0;
    content->player.onFrameRateChanged = [&changes] { ++changes; };

    juce::String error;
    ASSERT_TRUE (window.loadVideo (error, videoFile (folder, "clip.mp4"))) << error;
    // The result arrives as a posted call, so the wait has to run the posted calls itself;
    // sleeping alone would never fill the peaks.
    ASSERT_TRUE (testenv::waitFor ([&] {
        testenv::runPostedCalls (1);
        return !content->peaks.empty();
    }));
    EXPECT_EQ (reader->askedPeaks.load(), VideoWindow::overviewPeakCount);
    EXPECT_EQ (content->peaks.size(), (size_t)VideoWindow::overviewPeakCount);
    EXPECT_DOUBLE_EQ (content->duration, 12.5);
    EXPECT_EQ (content->label, "clip.mp4 audio");
    EXPECT_DOUBLE_EQ (content->player.frameRate, 25.0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (window.getFpsLabel(), "25.00 fps");

    // A frame rate the reader cannot vouch for (outside 1..1000) stays unknown.
    content->player.frameRate = 0.0;
    // Safe to change here, since the first job's result has already been delivered.
    reader->frameRate = 2000.0;
    // Without this the wait below would end at once on the first video's peaks.
    content->peaks.clear();
    ASSERT_TRUE (window.loadVideo (error, videoFile (folder, "fast.mp4")));
    ASSERT_TRUE (testenv::waitFor ([&] {
        testenv::runPostedCalls (1);
        return !content->peaks.empty();
    }));
    // The peaks arrived but the rate of 2000 was not taken over, so the change count stays at the
    // 1 from the first video.
    EXPECT_DOUBLE_EQ (content->player.frameRate, 0.0);
    EXPECT_EQ (changes, 1);
}

TEST (VideoOverview, DeliveriesForAnOlderJobOrAGoneWindowAreDropped)
{
    auto window = std::make_unique<VideoWindow> (VideoWindow::Options{}, VideoWindow::Record{});
    auto* content = window->getVideoContent();
    // Turns null when the content is deleted, which is how a late delivery can tell that its
    // target has gone.
    juce::Component::SafePointer<VideoWindow::Content> safe (content);
    int changes = 0;
    content->player.onFrameRateChanged = [&changes] { ++changes; };
    // Stands for the current job's number: a delivery carrying 4 is accepted and one carrying 3 is
    // too old.
    content->generation = 4;

    // Another video was opened meanwhile: the older job's result is dropped.
    VideoWindow::Content::deliverAudioOverview (safe, 3, overview (30.0));
    EXPECT_TRUE (content->peaks.empty());
    EXPECT_DOUBLE_EQ (content->player.frameRate, 0.0);

    // A rate of 0 leaves the player's unknown; a known rate is kept; teardown silences the callback.
    VideoWindow::Content::deliverAudioOverview (safe, 4, overview (0.0));
    // The peaks are stored even though the rate is unknown; the two are judged separately.
    EXPECT_EQ (content->peaks.size(), 10u);
    EXPECT_DOUBLE_EQ (content->player.frameRate, 0.0);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (window->getFpsLabel(), "fps unknown");
    // With a rate already known, the 25 delivered next neither replaces it nor reports a change.
    content->player.frameRate = 29.97;
    VideoWindow::Content::deliverAudioOverview (safe, 4, overview (25.0));
    EXPECT_DOUBLE_EQ (content->player.frameRate, 29.97);
    EXPECT_EQ (changes, 0);
    content->player.frameRate = 0.0;
    // The rate of 24 and the new peaks are still stored during teardown; just the callback is held
    // back.
    content->player.tearingDown = true;
    VideoWindow::Content::deliverAudioOverview (safe, 4, overview (24.0, 0.75f));
    EXPECT_DOUBLE_EQ (content->player.frameRate, 24.0);
    EXPECT_EQ (changes, 0);
    EXPECT_FLOAT_EQ (content->peaks.front(), 0.75f);

    // After the window has gone: nothing (and nothing touched, which the address sanitizer checks).
    window.reset();
    EXPECT_EQ (safe.getComponent(), nullptr);
    VideoWindow::Content::deliverAudioOverview (safe, 4, overview (24.0));

    // A job still running when its window goes: the worker is joined, its posted result dropped.
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("video-gone").string()));
    auto reader = std::make_shared<FakeReader>();
    window = std::make_unique<VideoWindow> (VideoWindow::Options{}, VideoWindow::Record{});
    // Has to be set before loadVideo, which starts the job that uses it.
    window->overviewReader = reader;
    juce::String error;
    ASSERT_TRUE (window->loadVideo (error, videoFile (folder, "gone.mp4")));
    // Returns once the worker has been joined, so the read count below can be checked without
    // waiting.
    window.reset();
    EXPECT_EQ (reader->reads.load(), 1) << "the worker finished before its window went";
    // Runs what the worker posted, now that the window it was meant for no longer exists.
    EXPECT_TRUE (testenv::runPostedCalls (2));
}
