// The render worker's threads: priorities, supersede, stale requests, stop and failures.
// `make test-tsan` runs these under ThreadSanitizer.

#include "extraction/SpectralImageRenderer.h"
#include "SpectrogramFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace specfix;
using namespace std::chrono_literals;

namespace
{
    template <typename Pred> bool waitUntil (Pred pred, std::chrono::milliseconds limit = 5000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (1ms);
        }
        return true;
    }

    std::shared_ptr<const SpectralAnalysisSnapshot> snapshot (uint32_t generation, int columns = 16)
    {
        auto s = std::make_shared<SpectralAnalysisSnapshot> (emptySnapshot (columns));
        s->generation = generation;
        for (int c = 0; c < columns; ++c)
            cell (*s, c, 100) = 1.0f;
        setPeaks (*s, std::vector<std::vector<RidgePeak>> ((size_t)columns, {{65.0f, 1.0f, 1.0f}}));
        return s;
    }

    SpectralRenderSettings settingsWith (uint32_t sequence, float lineWidth = 0.0f)
    {
        SpectralRenderSettings s;
        s.sequence = sequence;
        s.lineWidth = lineWidth;
        return s;
    }

    SpectralFineView view()
    {
        SpectralFineView v;
        v.startBeat = 0.0;
        v.endBeat = 16.0;
        v.topPitch = 70.0;
        v.bottomPitch = 60.0;
        v.width = 160;
        v.height = 100;
        return v;
    }

    // Wraps the real renderers: records the order of renders and can hold a render until it is
    // superseded, or make it throw.
    struct Probe
    {
        std::mutex mutex;
        std::vector<std::string> order;
        std::vector<size_t> scratchAtStart;
        std::atomic<int> holdNext{0};  // this many renders wait for their abort flag first
        std::atomic<int> throwNext{0}; // this many renders throw
        std::atomic<int> holding{0};   // a render is waiting now
        std::atomic<int> published{0};

        void enter (const char* kind, std::vector<float>& scratch, const std::atomic<bool>& abortFlag)
        {
            {
                std::lock_guard lock (mutex);
                order.emplace_back (kind);
                scratchAtStart.push_back (scratch.capacity());
            }
            if (throwNext.load() > 0)
            {
                throwNext.fetch_sub (1);
                throw std::runtime_error ("render failed");
            }
            if (holdNext.load() > 0)
            {
                holdNext.fetch_sub (1);
                holding.store (1);
                waitUntil ([&] { return abortFlag.load(); });
                holding.store (0);
            }
        }

        SpectralImageRenderer::Renderers renderers()
        {
            SpectralImageRenderer::Renderers r;
            r.colour = [this] (const SpectralAnalysisSnapshot& s, const SpectralRenderSettings& settings,
                               std::vector<float>& scratch, const std::atomic<bool>& abortFlag)
            {
                enter ("colour", scratch, abortFlag);
                return renderSpectrogramImage (s, settings, scratch, abortFlag);
            };
            r.fine = [this] (const SpectralAnalysisSnapshot& s, const SpectralRenderSettings& settings,
                             const SpectralFineView& v, std::vector<float>& scratch, const std::atomic<bool>& abortFlag,
                             const SpectralAnalysisSnapshot* detail)
            {
                enter ("fine", scratch, abortFlag);
                return renderFineSpectrogram (s, settings, v, scratch, abortFlag, detail);
            };
            return r;
        }

        std::vector<std::string> renders()
        {
            std::lock_guard lock (mutex);
            return order;
        }
    };

    struct Rig
    {
        Probe probe;
        SpectralImageRenderer renderer{probe.renderers()};
        std::thread::id callbackThread;
        std::shared_ptr<const SpectralColourSnapshot> seenInCallback;
        // Set last by the callback of a publish that found a fine image: the worker goes idle before
        // it calls back, so idleness alone does not say every callback has run.
        std::atomic<bool> fineSeenInCallback{false};

        Rig()
        {
            renderer.setPublishedCallback (
                [this]
                {
                    // Taking the renderer's lock here would deadlock if the callback ran under it.
                    seenInCallback = renderer.getColourSnapshot();
                    callbackThread = std::this_thread::get_id();
                    probe.published.fetch_add (1);
                    if (renderer.getFineSnapshot() != nullptr)
                        fineSeenInCallback.store (true);
                });
        }
    };
} // namespace

TEST (SpectralImageRenderer, ColourIsRenderedBeforeFineAndPublishedOutsideTheLock)
{
    Rig rig;
    EXPECT_FALSE (rig.renderer.hasWorkerThread());
    rig.probe.holdNext = 1;
    ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (1)));
    EXPECT_TRUE (rig.renderer.hasWorkerThread());
    ASSERT_TRUE (waitUntil ([&] { return rig.probe.holding.load() == 1; }));

    // While the worker is held: a fine request first, then a colour one.
    ASSERT_TRUE (rig.renderer.requestFineImage (snapshot (1), settingsWith (1), view(), 7, nullptr));
    ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (2)));
    // The fine render is the last, so once its callback has run every publish has been counted.
    ASSERT_TRUE (waitUntil ([&] { return rig.fineSeenInCallback.load() && !rig.renderer.isBusy(); }));

    EXPECT_EQ (rig.probe.renders(), (std::vector<std::string>{"colour", "colour", "fine"}));
    EXPECT_EQ (rig.probe.published.load(), 2); // the held first colour render was abandoned
    const auto colour = rig.renderer.getColourSnapshot();
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (colour->settingsSequence, 2u);
    EXPECT_EQ (colour->columns, 16);
    EXPECT_EQ (colour->image.getWidth(), 16);
    const auto fine = rig.renderer.getFineSnapshot();
    EXPECT_EQ (fine->requestId, 7u);
    EXPECT_EQ (fine->image.getWidth(), 160);
    EXPECT_EQ (fine->image.getHeight(), 100);
    EXPECT_NE (rig.callbackThread, std::this_thread::get_id());
    EXPECT_NE (rig.seenInCallback, nullptr);
    // The scratch buffer of the abandoned render was reused by the next one, then freed when idle.
    const auto scratch = [&]
    {
        std::lock_guard l (rig.probe.mutex);
        return rig.probe.scratchAtStart;
    }();
    EXPECT_EQ (scratch[0], 0u);
    EXPECT_GT (scratch[1], 0u);
    EXPECT_TRUE (waitUntil ([&] { return rig.renderer.getScratchCapacity() == 0; }));
}

TEST (SpectralImageRenderer, QuickSuccessionPublishesOnlyTheNewest)
{
    // Held: the first render waits until the second request supersedes it.
    {
        Rig rig;
        rig.probe.holdNext = 1;
        ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (1, 1.5f)));
        ASSERT_TRUE (waitUntil ([&] { return rig.probe.holding.load() == 1; }));
        ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (2), settingsWith (1, 1.5f)));
        ASSERT_TRUE (waitUntil ([&] { return rig.probe.published.load() >= 1 && !rig.renderer.isBusy(); }));
        // A third request, held: the one worker takes it only once the first two have ended and
        // told what they published, so while it is held their count is final.
        rig.probe.holdNext = 1;
        ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (3), settingsWith (1, 1.5f)));
        ASSERT_TRUE (waitUntil ([&] { return rig.probe.holding.load() == 1; }));
        EXPECT_EQ (rig.probe.published.load(), 1);
        EXPECT_EQ (rig.renderer.getColourSnapshot()->sourceGeneration, 2u);
    }
    // Slow for real: a large snapshot with blur and erosion, the second request right after.
    {
        Rig rig;
        const auto big = snapshot (1, spectral::kMaxColumns);
        ASSERT_TRUE (rig.renderer.requestColourImage (big, settingsWith (1, 2.0f)));
        ASSERT_TRUE (rig.renderer.requestColourImage (big, settingsWith (2, 2.0f)));
        ASSERT_TRUE (waitUntil (
            [&]
            {
                auto s = rig.renderer.getColourSnapshot();
                return s != nullptr && s->settingsSequence == 2 && !rig.renderer.isBusy();
            }));
        EXPECT_LE (rig.probe.published.load(), 2);
        EXPECT_EQ (rig.renderer.getColourSnapshot()->image.getWidth(), spectral::kMaxColumns);
    }
}

TEST (SpectralImageRenderer, StaleAndInvalidRequestsAreRefused)
{
    Rig rig;
    struct Step
    {
        bool fine;
        uint32_t generation, sequence;
        bool accepted;
    };
    const Step steps[] = {
        {false, 3, 5, true}, {false, 3, 4, false}, {false, 3, 5, true}, {false, 3, 6, true}, {false, 2, 9, false},
        {false, 4, 0, true}, {true, 1, 0, true},   {true, 1, 1, true},  {true, 0, 7, false}, {false, 4, 0, true},
    };
    for (const auto& s : steps)
    {
        const bool got = s.fine ? rig.renderer.requestFineImage (snapshot (s.generation), settingsWith (s.sequence),
                                                                 view(), 1, nullptr)
                                : rig.renderer.requestColourImage (snapshot (s.generation), settingsWith (s.sequence));
        EXPECT_EQ (got, s.accepted) << (s.fine ? "fine " : "colour ") << s.generation << "/" << s.sequence;
    }

    auto noRidges = std::make_shared<SpectralAnalysisSnapshot> (emptySnapshot (4));
    noRidges->generation = 9;
    auto undrawable = std::make_shared<SpectralAnalysisSnapshot> (emptySnapshot (4));
    undrawable->grid.clear();
    undrawable->generation = 9;
    auto empty = view();
    empty.width = 0;
    auto flat = view();
    flat.topPitch = flat.bottomPitch;
    EXPECT_FALSE (rig.renderer.requestColourImage (nullptr, settingsWith (9)));
    EXPECT_FALSE (rig.renderer.requestColourImage (undrawable, settingsWith (9)));
    EXPECT_TRUE (rig.renderer.requestColourImage (noRidges, settingsWith (9)));
    EXPECT_FALSE (rig.renderer.requestFineImage (noRidges, settingsWith (9), view(), 1, nullptr));
    EXPECT_FALSE (rig.renderer.requestFineImage (snapshot (9), settingsWith (9), empty, 1, nullptr));
    EXPECT_FALSE (rig.renderer.requestFineImage (snapshot (9), settingsWith (9), flat, 1, nullptr));
    EXPECT_TRUE (waitUntil (
        [&]
        {
            auto s = rig.renderer.getColourSnapshot();
            return s != nullptr && s->sourceGeneration == 9 && !rig.renderer.isBusy();
        }));
}

TEST (SpectralImageRenderer, StopAbandonsTheRenderJoinsAndRestarts)
{
    Rig rig;
    rig.probe.holdNext = 1;
    ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (1)));
    ASSERT_TRUE (rig.renderer.requestFineImage (snapshot (1), settingsWith (1), view(), 3, nullptr));
    ASSERT_TRUE (waitUntil ([&] { return rig.probe.holding.load() == 1; }));
    rig.renderer.stop();
    EXPECT_FALSE (rig.renderer.hasWorkerThread());
    EXPECT_FALSE (rig.renderer.isBusy());
    EXPECT_EQ (rig.probe.published.load(), 0);
    EXPECT_EQ (rig.renderer.getColourSnapshot(), nullptr);
    EXPECT_EQ (rig.renderer.getFineSnapshot(), nullptr); // the pending fine request went with the stop
    EXPECT_EQ (rig.probe.renders().size(), 1u);

    ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (1)));
    EXPECT_TRUE (rig.renderer.hasWorkerThread());
    EXPECT_TRUE (waitUntil ([&] { return rig.probe.published.load() == 1; }));
    rig.renderer.stop();
    rig.renderer.stop(); // a second stop is harmless
}

TEST (SpectralImageRenderer, AThrowingRenderCountsAndTheLoopGoesOn)
{
    Rig rig;
    rig.probe.throwNext = 1;
    ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (1)));
    ASSERT_TRUE (waitUntil ([&] { return rig.renderer.getFailureCount() == 1 && !rig.renderer.isBusy(); }));
    EXPECT_EQ (rig.renderer.getColourSnapshot(), nullptr);
    ASSERT_TRUE (rig.renderer.requestColourImage (snapshot (1), settingsWith (2)));
    ASSERT_TRUE (waitUntil ([&] { return rig.probe.published.load() == 1; }));
    EXPECT_EQ (rig.renderer.getColourSnapshot()->settingsSequence, 2u);
    EXPECT_EQ (rig.renderer.getFailureCount(), 1u);
}
