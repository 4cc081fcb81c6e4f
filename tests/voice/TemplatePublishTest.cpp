#include "VoiceSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The calibration publishes new template sets from the message thread while the analysis thread
// matches frames against the active one: every frame must see one whole set.
TEST (TemplatePublish, FramesAlwaysSeeAWholeSet)
{
    auto tracker = std::make_unique<PitchTracker>();
    tracker->prepare (44100.0, 256);
    const auto voice = voicetest::vowel (120.0, {{700, 80}, {1100, 90}, {2400, 150}}, 44100.0, 44100);

    // Each set's templates all carry the set's generation as label and as frontness.
    auto makeSet = [] (int generation)
    {
        VowelTemplateSet set;
        for (int t = 0; t < 4; ++t)
        {
            std::array<float, 16> v{};
            v[(size_t)((t + generation) % 16)] = 1.0f;
            v[(size_t)((t * 5 + 3) % 16)] += 0.5f;
            set.add (v.data(), 120.0f, (float)(generation % 100) / 100.0f, 0.5f, generation);
        }
        return set;
    };
    tracker->publishTemplateSet (makeSet (0));

    std::atomic<bool> done{false};
    std::thread writer (
        [&]
        {
            for (int generation = 1; !done.load(); ++generation)
                tracker->publishTemplateSet (makeSet (generation));
        });

    int matched = 0;
    int torn = 0;
    for (int pass = 0; pass < 3; ++pass)
        tracker->processEach (voice.data(), (int)voice.size(),
                              [&] (const PitchTracker::Frame& f)
                              {
                                  if (f.vowelLabel < 0)
                                      return;
                                  ++matched;
                                  const float expected = (float)(f.vowelLabel % 100) / 100.0f;
                                  if (std::abs (f.templateFrontness - expected) > 1e-6f)
                                      ++torn;
                              });
    done = true;
    writer.join();
    EXPECT_GT (matched, 100);
    EXPECT_EQ (torn, 0);
}
