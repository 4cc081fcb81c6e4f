/*
 * Exercises the hand-over of trigger cues and routes to the audio thread. Edited vectors go in
 * through the publish calls and come out as snapshots, which may be read between a pin and its
 * release. A learned note travels the other way: it is posted as a request, and housekeeping
 * writes it into the caller's cue vector and publishes again. The tests watch the version number
 * to see whether a publish took place, and the retired count to see which replaced snapshots are
 * still kept.
 */
#include "processor/triggers/TriggerState.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Cue i gets note 36 + i and beat 4 * i, so a value tells which cue it came from: cue 3 has
    // note 39 and beat 12.
    std::vector<TriggerCue> makeCues (int count)
    {
        std::vector<TriggerCue> cues;
        for (int i = 0; i < count; ++i)
        {
            TriggerCue c;
            c.note = 36 + i;
            c.beat = 4.0 * i;
            c.name = "cue " + juce::String (i);
            cues.push_back (c);
        }
        return cues;
    }
} // namespace

TEST (TriggerStatePublisher, StartsWithEmptySnapshotsTheAudioThreadCanPin)
{
    TriggerStatePublisher state;
    const auto* cues = state.pinCues();
    const auto* routes = state.pinRoutes();
    ASSERT_NE (cues, nullptr);
    ASSERT_NE (routes, nullptr);
    EXPECT_EQ (cues->count, 0);
    EXPECT_TRUE (routes->routes.empty());
    state.releaseCues();
    state.releaseRoutes();
}

TEST (TriggerStatePublisher, PublishCutsTheCueListToSixteenAndCopiesFields)
{
    TriggerStatePublisher state;
    auto cues = makeCues (20);
    cues[3].allOctaves = 1;
    cues[3].sync = 2;
    std::vector<TriggerModRoute> routes (2);
    routes[1].source = 5;
    state.publishTriggerState (cues, routes);

    // Publishing shortens the caller's own vector as well as the snapshot: 20 cues go in and 16
    // stay, so the last one is cue 15 with note 51 and beat 60.
    EXPECT_EQ (cues.size(), 16u);
    EXPECT_EQ (cues.back().note, 36 + 15);
    const auto* snap = state.pinCues();
    EXPECT_EQ (snap->count, 16);
    EXPECT_EQ (snap->entries[3].note, 39);
    EXPECT_EQ (snap->entries[3].allOctaves, 1);
    EXPECT_EQ (snap->entries[3].sync, 2);
    EXPECT_DOUBLE_EQ (snap->entries[15].beat, 60.0);
    state.releaseCues();
    const auto* r = state.pinRoutes();
    ASSERT_EQ (r->routes.size(), 2u);
    EXPECT_EQ (r->routes[1].source, 5);
    state.releaseRoutes();
    // Only a lower bound, so the test does not fix how many versions one publish uses up.
    EXPECT_GT (state.cues().getVersion(), 1u);
}

TEST (TriggerStatePublisher, RetireListKeepsOnlyTheSnapshotTheAudioThreadHolds)
{
    TriggerStatePublisher state;
    auto cues = makeCues (2);
    state.publishTriggerCues (cues);
    // Two publishes with no block in between: nothing is held, nothing stays retired.
    state.publishTriggerCues (cues);
    EXPECT_EQ (state.cues().retiredCount(), 0u);

    const auto* held = state.pinCues();
    // The first of these publishes replaces the pinned snapshot, which has to stay retired. The
    // second replaces one that nobody holds, so the count ends at 1 and not 2.
    state.publishTriggerCues (cues);
    state.publishTriggerCues (cues);
    EXPECT_EQ (state.cues().retiredCount(), 1u);
    EXPECT_TRUE (state.cues().isRetired (held));
    EXPECT_EQ (held->count, 2); // still readable

    state.releaseCues();
    std::vector<TriggerModRoute> routes;
    // Housekeeping runs after the release, because a snapshot that is still pinned could not leave
    // the retired list.
    state.housekeeping (cues, routes);
    EXPECT_EQ (state.cues().retiredCount(), 0u);
}

TEST (TriggerStatePublisher, PinningAndLearnRequestsDoNotAllocate)
{
    TriggerStatePublisher state;
    auto cues = makeCues (4);
    state.publishTriggerState (cues, {});
    // Done ahead of the measured block, so that only the pin, the release and the request are held
    // to the rule.
    state.setCueLearnTarget (2, 7);
    EXPECT_NO_ALLOCATION ({
        const auto* c = state.pinCues();
        (void)c;
        state.releaseCues();
        state.requestCueNote (2, 64, 100, 7);
    });
}

// One row: the armed cue and token, what the request carries, and whether it should take effect.
// It should only when index and token equal the armed ones, the cue exists and the note is in
// range; each refused row breaks just one of these.
struct LearnCase
{
    const char* name;
    int target;
    uint64_t targetToken;
    int requestIndex;
    int requestNote;
    uint64_t requestToken;
    bool applied;
};

class CueLearn : public ::testing::TestWithParam<LearnCase>
{
};

TEST_P (CueLearn, AppliesOnlyAMatchingRequest)
{
    const auto& p = GetParam();
    TriggerStatePublisher state;
    auto cues = makeCues (4);
    // Set to 1 so that both outcomes show: an applied note turns it to 0, a refused one leaves it.
    cues[2].anyKey = 1;
    std::vector<TriggerModRoute> routes;
    state.publishTriggerState (cues, routes);
    state.setCueLearnTarget (p.target, p.targetToken);

    // Being accepted says nothing about being valid. Cue 9 and note 128 get into the slot too and
    // are turned down later, in housekeeping.
    ASSERT_TRUE (state.requestCueNote (p.requestIndex, p.requestNote, 90, p.requestToken));
    // A second request while one waits is refused.
    EXPECT_FALSE (state.requestCueNote (p.requestIndex, 12, 90, p.requestToken));

    const auto before = state.cues().getVersion();
    const bool changed = state.housekeeping (cues, routes);
    EXPECT_EQ (changed, p.applied);
    // The slot is emptied for refused requests as well, otherwise one bad request would block
    // those after it.
    EXPECT_FALSE (state.isCueNoteRequestPending());
    if (p.applied)
    {
        EXPECT_EQ (cues[(size_t)p.requestIndex].note, p.requestNote);
        EXPECT_EQ (cues[(size_t)p.requestIndex].anyKey, 0);
        // An applied note disarms learning, and -1 means that no cue is armed. After a refusal the
        // target stays armed, as the other branch checks.
        EXPECT_EQ (state.getCueLearnTarget(), -1);
        EXPECT_GT (state.cues().getVersion(), before);
        EXPECT_EQ (state.pinCues()->entries[(size_t)p.requestIndex].note, p.requestNote);
        state.releaseCues();
    }
    else
    {
        EXPECT_EQ (cues[2].note, 38);
        EXPECT_EQ (cues[2].anyKey, 1);
        EXPECT_EQ (state.cues().getVersion(), before);
        EXPECT_EQ (state.getCueLearnTarget(), p.target);
    }
    // The slot is free again for the next learned note.
    EXPECT_TRUE (state.requestCueNote (p.requestIndex, 50, 90, p.requestToken));
}

INSTANTIATE_TEST_SUITE_P (Requests, CueLearn,
                          ::testing::Values (LearnCase{"matching", 2, 7, 2, 64, 7, true},
                                             LearnCase{"olderToken", 2, 7, 2, 64, 6, false},
                                             LearnCase{"otherCue", 2, 7, 1, 64, 7, false},
                                             LearnCase{"missingCue", 9, 7, 9, 64, 7, false},
                                             LearnCase{"noteOutOfRange", 2, 7, 2, 128, 7, false}),
                          [] (const auto& info) { return std::string (info.param.name); });
