/*
 * Drives the extraction job from request to answer. Some tests call runExtraction directly to
 * check validation, cancellation and note timing; the others go through ExtractJob, which computes
 * on a worker and delivers its answers through the message loop. A test therefore starts a request
 * and then pumps the loop until enough answers have been collected, so nothing is delivered while
 * it merely runs on. A gate that blocks the worker inside a run lets a test fix what is running
 * and what is still pending before its next call. Compute slots are shared between jobs, so a test
 * that counts them relies on earlier tests having returned theirs.
 */
#include "extraction/ExtractJob.h"
#include "SyntheticAudio.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using namespace quillotone::extract;

namespace
{
    std::shared_ptr<SpectralSourceContext> makeSource (std::vector<float> samples, double sampleRate = 48000.0)
    {
        auto ctx = std::make_shared<SpectralSourceContext>();
        ctx->sampleRate = sampleRate;
        // The size is read before the next line moves the vector away.
        ctx->sampleCount = (int)samples.size();
        ctx->samples = std::make_shared<std::vector<float>> (std::move (samples));
        return ctx;
    }

    // Selects the whole source, or zero samples when the source or its sample buffer is null.
    // Layer 3 and generation 7 are arbitrary marks that the validation test looks for again in the
    // results.
    ExtractRequest requestFor (std::shared_ptr<const SpectralSourceContext> source)
    {
        ExtractRequest r;
        r.source = std::move (source);
        // Reads through r.source because the parameter was moved from in the line above.
        r.sampleCount = r.source != nullptr && r.source->samples != nullptr ? (int64_t)r.source->samples->size() : 0;
        r.layerId = 3;
        r.sourceGeneration = 7;
        return r;
    }

    // Pumps the message loop until the condition holds; generous bound so a stuck job fails the test
    // instead of hanging it.
    bool pumpUntil (const std::function<bool()>& done, int maxMs = 60000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxMs);
        // The condition is tested before the deadline, so one that already holds returns true
        // without pumping at all.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Callbacks run inside this call, on the same thread that evaluates done(), which is
            // why the collected answers need no lock. The 5 ms slice also sets how often the
            // condition is looked at again.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    // Collects the answers a job gives, on the message thread.
    struct Answers
    {
        // In order of delivery, which can differ from the order of the requests: a superseded
        // pending request is answered before the older one that is still running.
        std::vector<ExtractionResultPtr> results;
        std::vector<bool> onMessageThread;

        ExtractCallback callback()
        {
            // The callback holds a bare pointer to this object, so the object has to stay in place
            // until the last answer has been delivered.
            return [this] (ExtractionResultPtr r)
            {
                onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
                results.push_back (std::move (r));
            };
        }

        // Returns once at least count answers are in. Extra answers do not make it fail, so a test
        // that forbids them checks the size itself.
        bool waitFor (size_t count)
        {
            return pumpUntil ([&] { return results.size() >= count; });
        }
    };

    // A runner the test controls: each run blocks until released (or cancelled) and then returns what
    // the test asked for.
    struct GatedRunner
    {
        // Guards the four counters below, which worker threads and the test thread both touch.
        std::mutex m;
        std::condition_variable cv;
        int started = 0;
        // A running total, not a flag: the run with ticket t may go on once released exceeds t.
        // Credits can be given ahead, so after release (2) the runs with tickets 0 and 1 pass
        // without blocking.
        int released = 0;
        int concurrent = 0;
        int maxConcurrent = 0;
        // Set this and produce before the first request starts, since the runner also reads them
        // on the worker thread outside the lock.
        bool honourCancel = true;
        std::function<std::shared_ptr<ExtractionResult> (const ExtractRequest&)> produce;

        ExtractJob::Runner runner()
        {
            // The same gate can serve several jobs. Their runs then draw tickets from one sequence
            // and count into one maxConcurrent.
            return [this] (const ExtractRequest& req, const std::atomic<bool>& cancel)
            {
                int ticket;
                {
                    std::unique_lock<std::mutex> lock (m);
                    ticket = started++;
                    ++concurrent;
                    maxConcurrent = std::max (maxConcurrent, concurrent);
                    cv.notify_all();
                    // Waits in steps of 1 ms because setting the cancel flag does not notify cv;
                    // the loop has to look at the flag again by itself. Ticket 0 waits while
                    // released is 0 and goes on at 1. With honourCancel off, release is the way
                    // out.
                    while (released <= ticket && !(honourCancel && cancel.load()))
                        cv.wait_for (lock, std::chrono::milliseconds (1));
                    // Lowered before the result is made, so concurrent counts the runs held at the
                    // gate, not those inside produce.
                    --concurrent;
                }
                // Asked again after the wait, so a run that was both released and cancelled
                // reports Cancelled.
                if (honourCancel && cancel.load())
                {
                    auto r = makeResultFromRequest (req);
                    r->status = ExtractionStatus::Cancelled;
                    return r;
                }
                if (produce)
                    return produce (req);
                auto r = makeResultFromRequest (req);
                r->status = ExtractionStatus::Notes;
                r->notes.push_back ({});
                return r;
            };
        }

        // Blocks the calling thread without pumping messages, so no answer is delivered while it
        // waits. It returns when the nth run has entered the runner, which means the worker has
        // taken that request and it is no longer pending.
        void waitStarted (int n)
        {
            std::unique_lock<std::mutex> lock (m);
            cv.wait (lock, [&] { return started >= n; });
        }

        void release (int n = 1)
        {
            std::lock_guard<std::mutex> lock (m);
            released += n;
            cv.notify_all();
        }

        int startedCount()
        {
            std::lock_guard<std::mutex> lock (m);
            return started;
        }
    };

    // Three separate tones, each 0.2 s long with 0.05 s of silence between them. The last ends at
    // 0.75 s and the buffer at 0.85 s, which makes 40800 samples.
    std::vector<float> melody()
    {
        std::vector<synth::Tone> tones;
        const double pitches[] = {60, 64, 67};
        for (int i = 0; i < 3; ++i)
        {
            synth::Tone t;
            t.midi = pitches[i];
            // Gives onsets of 0.05, 0.30 and 0.55 s; the timeline test computes its expected beats
            // from the last two.
            t.onset = 0.05 + i * 0.25;
            t.duration = 0.2;
            t.amplitude = 0.4;
            tones.push_back (t);
        }
        return synth::render (tones, 0.85, 48000.0);
    }
} // namespace

// Each case makes its change to a fresh, valid request over 4800 samples, so the message can be
// traced to that change alone. Silence keeps the accepted cases quick and makes NoNotes their
// expected status.
TEST (ExtractJobRun, ValidationFailuresCarryTheirText)
{
    auto source = makeSource (std::vector<float> (4800, 0.0f));
    auto noSamples = std::make_shared<SpectralSourceContext>();
    auto noRate = makeSource (std::vector<float> (100, 0.0f), 0.0);

    struct Case
    {
        const char* what;
        std::function<void (ExtractRequest&)> change;
        const char* message; // empty: the request passes validation
    };
    // The backend cases show that the name is matched from its start and with its case:
    // "native-yin" passes with or without a suffix, while one letter fewer or a capital is
    // refused.
    const Case cases[] = {
        {"default backend", [] (ExtractRequest&) {}, ""},
        {"exact backend name", [] (ExtractRequest& r) { r.backend = "native-yin"; }, ""},
        {"backend with a suffix", [] (ExtractRequest& r) { r.backend = "native-yin-experimental"; }, ""},
        {"short backend", [] (ExtractRequest& r) { r.backend = "native-yi"; },
         "backend not available in this build: native-yi"},
        {"other backend", [] (ExtractRequest& r) { r.backend = "crepe"; },
         "backend not available in this build: crepe"},
        {"wrong case", [] (ExtractRequest& r) { r.backend = "Native-YIN/1"; },
         "backend not available in this build: Native-YIN/1"},
        {"no source", [] (ExtractRequest& r) { r.source.reset(); }, "no frozen source"},
        {"no samples", [&] (ExtractRequest& r) { r.source = noSamples; }, "no frozen source"},
        {"no sample rate",
         [&] (ExtractRequest& r)
         {
             // The count is set to this source's 100 samples, so the selection would fit and the
             // missing rate alone is left to refuse.
             r.source = noRate;
             r.sampleCount = 100;
         },
         "no frozen source"},
        {"empty selection", [] (ExtractRequest& r) { r.sampleCount = 0; }, "selection outside the source"},
        {"negative start",
         [] (ExtractRequest& r)
         {
             // The selection would end at sample 9, well inside the source, so the negative start
             // decides.
             r.startSample = -1;
             r.sampleCount = 10;
         },
         "selection outside the source"},
        {"ends at the last sample",
         [] (ExtractRequest& r)
         {
             // 800 + 4000 = 4800 equals the sample count. The end is exclusive, so this is the
             // longest selection allowed from that start.
             r.startSample = 800;
             r.sampleCount = 4000;
         },
         ""},
        {"one sample too many",
         [] (ExtractRequest& r)
         {
             r.startSample = 800;
             r.sampleCount = 4001;
         },
         "selection outside the source"},
        {"start beyond the end",
         [] (ExtractRequest& r)
         {
             r.startSample = 5000;
             r.sampleCount = 1;
         },
         "selection outside the source"},
        {"huge count",
         [] (ExtractRequest& r)
         {
             // Start plus count does not fit in int64_t, so a check that simply adds the two would
             // overflow. The request has to be refused as outside the source like the others.
             r.startSample = 1;
             r.sampleCount = INT64_MAX;
         },
         "selection outside the source"},
        {"equal band edges",
         [] (ExtractRequest& r)
         {
             // A band needs a width: equal edges are refused just as inverted ones are.
             r.minHz = 200.0;
             r.maxHz = 200.0;
         },
         "invalid pitch band"},
        {"inverted band",
         [] (ExtractRequest& r)
         {
             r.minHz = 300.0;
             r.maxHz = 200.0;
         },
         "invalid pitch band"},
        {"zero floor", [] (ExtractRequest& r) { r.minHz = 0.0; }, "invalid pitch band"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto req = requestFor (source);
        c.change (req);
        std::atomic<bool> cancel{false};
        const auto result = runExtraction (req, cancel);
        if (*c.message != 0)
        {
            EXPECT_EQ (result->status, ExtractionStatus::Failed);
            EXPECT_EQ (result->message, c.message);
            EXPECT_TRUE (result->notes.empty());
            EXPECT_EQ (result->backend, req.backend); // not replaced by the tracker's label
        }
        else
        {
            EXPECT_EQ (result->status, ExtractionStatus::NoNotes); // silence
            EXPECT_TRUE (result->message.empty());
            // After a run, backend carries the tracker's own label whatever suffix was asked for,
            // and requestedBackend keeps the name as the caller wrote it.
            EXPECT_EQ (result->backend, "native-yin/2");
            EXPECT_EQ (result->requestedBackend, req.backend);
        }
        // Failed and finished results alike repeat the request's identity and selection, so a
        // caller can match either to what it asked for.
        EXPECT_EQ (result->layerId, 3);
        EXPECT_EQ (result->sourceGeneration, 7u);
        EXPECT_EQ (result->startSample, req.startSample);
        EXPECT_EQ (result->sampleCount, req.sampleCount);
    }
}

TEST (ExtractJobRun, SelectionLengthLimitIsTwentyMinutesAt48k)
{
    // The length check comes before the band check, so an invalid band tells the accepted length
    // apart without tracking twenty minutes of audio.
    auto source = makeSource (std::vector<float> ((size_t)kMaxSelectionSamples + 1, 0.0f));
    auto req = requestFor (source);
    req.minHz = req.maxHz = 100.0;
    std::atomic<bool> cancel{false};

    req.sampleCount = kMaxSelectionSamples;
    EXPECT_EQ (runExtraction (req, cancel)->message, "invalid pitch band");
    // The source is one sample longer than the limit, so this selection still lies inside it and
    // the length is what refuses it.
    req.sampleCount = kMaxSelectionSamples + 1;
    EXPECT_EQ (runExtraction (req, cancel)->message,
               "selection longer than the supported maximum (20 minutes at 48 kHz)");
}

TEST (ExtractJobRun, CancelledBeforeTheRunAndDefaultsOfTheResult)
{
    auto req = requestFor (makeSource (melody()));
    // The flag is up before the call, and the request is otherwise valid over audio that has
    // notes, so the empty result comes from the cancel.
    std::atomic<bool> cancel{true};
    const auto r = runExtraction (req, cancel);
    EXPECT_EQ (r->status, ExtractionStatus::Cancelled);
    EXPECT_TRUE (r->notes.empty());

    // Building a result validates nothing: a request without a source still gives one, with status
    // None until a run sets another.
    const auto d = makeResultFromRequest (ExtractRequest{});
    EXPECT_EQ (d->generation, 0u);
    EXPECT_EQ (d->layerId, -1);
    EXPECT_EQ (d->model, ~(uint64_t)0);
    EXPECT_EQ (d->modelVersion, ~(uint64_t)0);
    EXPECT_EQ (d->requestedBackend, "native-yin/1");
    EXPECT_EQ (d->backend, "native-yin/1");
    EXPECT_EQ (d->status, ExtractionStatus::None);
    EXPECT_EQ (d->minHz, 30.0);
    EXPECT_EQ (d->maxHz, 4200.0);
    EXPECT_EQ (d->glideCents, 120.0);
}

TEST (ExtractJobRun, MelodyBecomesNotesOnTheSketchTimeline)
{
    auto source = makeSource (melody());
    // 90 BPM is 1.5 beats a second, so a time s in the source falls on beat 8 + 0.5 + 1.5 s.
    source->projectBpm = 90.0;
    source->beatOffset = 8.0;
    source->audioOffsetBeats = 0.5;
    auto req = requestFor (source);
    req.minHz = 80.0;
    req.startSample = 4800; // 0.1 s into the source: the first note's tail and the other two
    // Leaves the selection ending on the source's last sample: 40800 - 4800 = 36000 samples.
    req.sampleCount = (int64_t)source->samples->size() - 4800;
    std::atomic<bool> cancel{false};
    const auto r = runExtraction (req, cancel);
    ASSERT_EQ (r->status, ExtractionStatus::Notes) << r->message;
    ASSERT_EQ (r->notes.size(), 3u);
    const int expected[] = {60, 64, 67};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (r->notes[i].midiNote, expected[i]);
    // Note 2 starts at 0.30 s in the source: beat 8 + 0.5 + 0.30 x 1.5.
    EXPECT_NEAR (r->notes[1].startBeat, 8.5 + 0.30 * 1.5, 0.03 * 1.5);
    // 8.5 + 0.55 x 1.5 = 9.325, give or take 0.045 beats (30 ms). Times count from the start of
    // the source; counted from the selection, which starts 0.1 s in, the note would land 0.15
    // beats early and fail.
    EXPECT_NEAR (r->notes[2].startBeat, 8.5 + 0.55 * 1.5, 0.03 * 1.5);
    EXPECT_TRUE (r->warnings.empty());
    EXPECT_GT (r->analysisMs, 0.0);
    EXPECT_GE (r->segmentMs, 0.0);
}

TEST (ExtractJob, AnswersArriveLaterOnTheMessageThread)
{
    GatedRunner gate;
    ExtractJob job (gate.runner());
    Answers answers;
    auto source = makeSource (std::vector<float> (1000, 0.0f));

    // Set before the requests start, because both answers are expected to carry it.
    job.setExtractGeneration (42);
    const auto id1 = job.startExtractJob (requestFor (source), answers.callback());
    const auto id2 = job.startExtractJob (requestFor (source), answers.callback()); // supersedes a pending one
    // Ids count up from 1 within a job, and the other tests rely on this to tell requests apart.
    EXPECT_EQ (id1, 1u);
    EXPECT_EQ (id2, 2u);
    EXPECT_TRUE (answers.results.empty()) << "answered inside startExtractJob";
    job.cancelExtractJob();
    EXPECT_TRUE (answers.results.empty()) << "answered inside cancelExtractJob";

    // Both answers must arrive while the gate is still shut, so they come from superseding and
    // cancelling, not from a run that was let through.
    ASSERT_TRUE (answers.waitFor (2));
    gate.release (10);
    for (bool b : answers.onMessageThread)
        EXPECT_TRUE (b);
    // Each answer belongs to its own request; nothing ran, or what ran saw the cancel.
    std::set<uint64_t> ids;
    // Whether the worker had already taken request 1 when request 2 arrived is a matter of timing.
    // The test therefore accepts either status and compares the ids as a set, not in order.
    for (const auto& r : answers.results)
    {
        ids.insert (r->requestId);
        EXPECT_EQ (r->generation, 42u);
        EXPECT_TRUE (r->status == ExtractionStatus::Superseded || r->status == ExtractionStatus::Cancelled);
    }
    EXPECT_EQ (ids, (std::set<uint64_t>{1u, 2u}));
}

TEST (ExtractJob, NewerRequestsSupersedeOlderOnes)
{
    struct Case
    {
        const char* what;
        bool firstFails;
        ExtractionStatus firstStatus;
    };
    // A newer request turns a run that succeeds into Superseded, but a run that throws still
    // reports its failure, so the error is not hidden.
    const Case cases[] = {
        {"running, then finishing", false, ExtractionStatus::Superseded},
        {"running, then failing", true, ExtractionStatus::Failed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GatedRunner gate;
        gate.honourCancel = false; // the first run ignores the flag and finishes
        gate.produce = [&] (const ExtractRequest& req)
        {
            // Request 3 goes through the same function and must succeed, hence the test on the id.
            if (c.firstFails && req.requestId == 1)
                throw std::runtime_error ("boom");
            auto r = makeResultFromRequest (req);
            r->status = ExtractionStatus::Notes;
            r->notes.push_back ({});
            return r;
        };
        ExtractJob job (gate.runner());
        Answers answers;
        auto source = makeSource (std::vector<float> (1000, 0.0f));

        job.startExtractJob (requestFor (source), answers.callback());
        // Without this wait the worker might not have taken request 1 yet, and request 2 would
        // supersede it while it was pending, which changes the order of the answers.
        gate.waitStarted (1);
        job.startExtractJob (requestFor (source), answers.callback()); // 2: pending
        job.startExtractJob (requestFor (source), answers.callback()); // 3: supersedes 2 at once
        // Request 1 is still held at the gate here, so the first answer can be that of request 2.
        ASSERT_TRUE (answers.waitFor (1));
        EXPECT_EQ (answers.results[0]->requestId, 2u);
        EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Superseded);

        // Two credits are enough for requests 1 and 3, as request 2 takes no ticket.
        gate.release (2);
        ASSERT_TRUE (answers.waitFor (3));
        EXPECT_EQ (answers.results[1]->requestId, 1u);
        EXPECT_EQ (answers.results[1]->status, c.firstStatus);
        if (c.firstFails)
        {
            EXPECT_EQ (answers.results[1]->message, "analysis failed: boom");
        }
        EXPECT_EQ (answers.results[2]->requestId, 3u);
        EXPECT_EQ (answers.results[2]->status, ExtractionStatus::Notes);
        EXPECT_EQ (gate.startedCount(), 2); // request 2 never ran
    }
}

TEST (ExtractJob, ExceptionsBecomeFailures)
{
    struct Case
    {
        std::function<void()> raise;
        const char* message;
    };
    // An exception derived from std::exception adds its what() text to the message; anything else,
    // such as the int, gets the fixed wording.
    const Case cases[] = {
        {[] { throw std::runtime_error ("out of cheese"); }, "analysis failed: out of cheese"},
        {[] { throw std::bad_alloc(); }, "analysis failed: std::bad_alloc"},
        {[] { throw 17; }, "analysis failed (unknown exception)"},
    };
    for (const auto& c : cases)
    {
        ExtractJob job (
            [&] (const ExtractRequest&, const std::atomic<bool>&) -> std::shared_ptr<ExtractionResult>
            {
                c.raise();
                // Not reached, since each case throws; it gives the lambda a return on the
                // remaining path.
                return nullptr;
            });
        Answers answers;
        job.startExtractJob (requestFor (makeSource ({0.0f})), answers.callback());
        ASSERT_TRUE (answers.waitFor (1));
        EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Failed);
        EXPECT_EQ (answers.results[0]->message, c.message);
        // Read as soon as the answer is in, so the throwing path has to release its slot before
        // the answer is delivered. A slot lost here would be missing for other jobs too.
        EXPECT_EQ (extractionSlotsInUse(), 0); // the slot came back
    }
}

TEST (ExtractJob, CancelStopsTheRunningRequestAndAnswersIt)
{
    GatedRunner gate;
    ExtractJob job (gate.runner());
    Answers answers;
    job.startExtractJob (requestFor (makeSource ({0.0f})), answers.callback());
    gate.waitStarted (1);
    // The gate is not released in this test, so the cancel flag is what ends the run.
    job.cancelExtractJob();
    ASSERT_TRUE (answers.waitFor (1));
    EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Cancelled);
    EXPECT_EQ (answers.results[0]->requestId, 1u);
}

TEST (ExtractJob, AtMostTwoExtractionsComputeAcrossJobs)
{
    GatedRunner gate;
    // The three jobs share one gate so that maxConcurrent measures them together, not job by job.
    ExtractJob a (gate.runner()), b (gate.runner()), c (gate.runner());
    Answers answers;
    auto source = makeSource ({0.0f});
    a.startExtractJob (requestFor (source), answers.callback());
    b.startExtractJob (requestFor (source), answers.callback());
    // Both slots must be taken before the third job starts, or it would find one free and run.
    gate.waitStarted (2);
    EXPECT_EQ (extractionSlotsInUse(), 2);

    // The third waits for a slot; cancelling it answers Cancelled without running it.
    c.startExtractJob (requestFor (source), answers.callback());
    c.cancelExtractJob();
    ASSERT_TRUE (answers.waitFor (1));
    EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Cancelled);
    EXPECT_EQ (gate.startedCount(), 2);

    // A fourth request waits, then runs once a slot frees up.
    c.startExtractJob (requestFor (source), answers.callback());
    // One credit lets ticket 0 finish, whichever of the first two jobs drew it, and that frees a
    // slot for the waiting request.
    gate.release (1);
    // This wait pumps no messages, so the freed slot has to pass to the waiting request without
    // help from the message loop.
    gate.waitStarted (3);
    gate.release (2);
    // One cancelled answer from before plus the three runs that finish.
    ASSERT_TRUE (answers.waitFor (4));
    EXPECT_EQ (gate.maxConcurrent, 2);
    EXPECT_EQ (extractionSlotsInUse(), 0);
}

TEST (ExtractJob, RepeatedSuccessfulRequestsComeFromTheCache)
{
    // Counts real extractions. The worker adds to it and the test thread reads it, hence the
    // atomic.
    std::atomic<int> runs{0};
    ExtractJob job (
        [&] (const ExtractRequest& req, const std::atomic<bool>& cancel)
        {
            ++runs;
            return runExtraction (req, cancel);
        });
    Answers answers;
    auto source = makeSource (melody());
    auto req = requestFor (source);
    req.minHz = 80.0;
    req.model = 11;
    req.modelVersion = 5;

    job.startExtractJob (req, answers.callback());
    ASSERT_TRUE (answers.waitFor (1));
    ASSERT_EQ (answers.results[0]->status, ExtractionStatus::Notes);
    EXPECT_EQ (job.cacheEntryCount(), 1u);
    EXPECT_GT (job.cacheBytes(), 488u);

    job.setExtractGeneration (9);
    // Generation, model and model version all change before the repeat. They are not compared when
    // the cache is searched, and the hit must carry the new values, not those stored with the
    // first result.
    req.model = 12;
    req.modelVersion = 6;
    const auto id = job.startExtractJob (req, answers.callback());
    EXPECT_EQ (answers.results.size(), 1u) << "a cache hit must not answer inside the call";
    ASSERT_TRUE (answers.waitFor (2));
    EXPECT_EQ (runs.load(), 1);
    // A reference into a vector that grows with later answers, so it must not be used after the
    // next request is answered.
    const auto& hit = answers.results[1];
    EXPECT_EQ (hit->status, ExtractionStatus::Notes);
    EXPECT_EQ (hit->requestId, id);
    EXPECT_EQ (hit->generation, 9u);
    EXPECT_EQ (hit->model, 12u);
    EXPECT_EQ (hit->modelVersion, 6u);
    EXPECT_EQ (hit->analysisMs, answers.results[0]->analysisMs); // the cached times
    EXPECT_EQ (hit->notes.size(), answers.results[0]->notes.size());

    // Any compared field that differs misses the cache.
    struct Change
    {
        const char* what;
        std::function<void (ExtractRequest&)> apply;
    };
    const Change changes[] = {
        {"layer", [] (ExtractRequest& r) { r.layerId = 4; }},
        {"source generation", [] (ExtractRequest& r) { r.sourceGeneration = 8; }},
        {"selection", [] (ExtractRequest& r) { r.sampleCount -= 480; }},
        {"sensitivity", [] (ExtractRequest& r) { r.sensitivity = 0.6; }},
        {"glide", [] (ExtractRequest& r) { r.glideCents = 100.0; }},
        {"equal samples, another source", [&] (ExtractRequest& r) { r.source = makeSource (*source->samples); }},
    };
    size_t expectedAnswers = 2;
    int expectedRuns = 1;
    // The cache does not keep sources alive, so the test holds the changed ones itself; otherwise
    // the copied source would vanish when its iteration ends.
    std::vector<std::shared_ptr<const SpectralSourceContext>> keepAlive;
    for (const auto& c : changes)
    {
        // Starts from the cached request again, so one property at a time differs from it. The
        // last case copies the samples into a new source: equal contents are not enough for a hit.
        auto changed = req;
        c.apply (changed);
        keepAlive.push_back (changed.source);
        job.startExtractJob (changed, answers.callback());
        ASSERT_TRUE (answers.waitFor (++expectedAnswers)) << c.what;
        EXPECT_EQ (runs.load(), ++expectedRuns) << c.what;
    }
}

TEST (ExtractJob, NoNotesResultsAreNotServedFromTheCache)
{
    std::atomic<int> runs{0};
    ExtractJob job (
        [&] (const ExtractRequest& req, const std::atomic<bool>& cancel)
        {
            ++runs;
            return runExtraction (req, cancel);
        });
    Answers answers;
    auto req = requestFor (makeSource (std::vector<float> (9600, 0.0f)));
    job.startExtractJob (req, answers.callback());
    ASSERT_TRUE (answers.waitFor (1));
    EXPECT_EQ (answers.results[0]->status, ExtractionStatus::NoNotes);
    // The same request over the same living source, so nothing but the empty outcome stands in the
    // way of a hit.
    job.startExtractJob (req, answers.callback());
    ASSERT_TRUE (answers.waitFor (2));
    EXPECT_EQ (answers.results[1]->status, ExtractionStatus::NoNotes);
    EXPECT_EQ (runs.load(), 2);
}

TEST (ExtractJob, CacheNeverKeepsASourceAlive)
{
    ExtractJob job (
        [] (const ExtractRequest& req, const std::atomic<bool>&)
        {
            auto r = makeResultFromRequest (req);
            r->status = ExtractionStatus::Notes;
            r->notes.push_back ({});
            return r;
        });
    Answers answers;
    auto source = makeSource (std::vector<float> (48000, 0.0f));
    std::weak_ptr<const SpectralSourceContext> watch = source;
    // Watched apart from the context because the samples have their own shared pointer: a cache
    // that kept just the buffer would still hold the memory.
    std::weak_ptr<std::vector<float>> samples = source->samples;

    job.startExtractJob (requestFor (source), answers.callback());
    ASSERT_TRUE (answers.waitFor (1));
    ASSERT_EQ (job.cacheEntryCount(), 1u);
    // This must drop the last reference, so by the time of the answer the job has to have let go
    // of the request as well.
    source.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (samples.expired());

    // The entry of the vanished source goes at the next request.
    job.startExtractJob (requestFor (makeSource ({0.0f})), answers.callback());
    ASSERT_TRUE (answers.waitFor (2));
    // The old entry goes and the new one comes; had the old one stayed, the count would be 2.
    EXPECT_EQ (job.cacheEntryCount(), 1u);
}

TEST (ExtractJob, CacheStaysWithinItsBudgetAndEntryCap)
{
    // Results of about 20 MiB each: two fit the 48 MiB budget, a third pushes the oldest out.
    const size_t notesFor20MiB = (20u << 20) / 72;
    ExtractJob job (
        [&] (const ExtractRequest& req, const std::atomic<bool>&)
        {
            auto r = makeResultFromRequest (req);
            r->status = ExtractionStatus::Notes;
            // Reserving is enough to make a result heavy, as the accounted size goes by capacity
            // at 72 bytes a slot. Layer 99 reserves about 49 MiB, just over the whole budget.
            r->notes.reserve (req.layerId == 99 ? (49u << 20) / 72 : notesFor20MiB);
            r->notes.push_back ({});
            return r;
        });
    Answers answers;
    auto source = makeSource (std::vector<float> (100, 0.0f));
    for (int i = 0; i < 3; ++i)
    {
        auto req = requestFor (source);
        // A different layer keeps the requests from hitting each other's entries.
        req.layerId = i;
        job.startExtractJob (req, answers.callback());
        ASSERT_TRUE (answers.waitFor ((size_t)i + 1));
    }
    EXPECT_EQ (job.cacheEntryCount(), 2u);
    EXPECT_LE (job.cacheBytes(), kCacheBudgetBytes);

    // Larger than the whole budget: delivered, not cached.
    auto big = requestFor (source);
    big.layerId = 99;
    job.startExtractJob (big, answers.callback());
    ASSERT_TRUE (answers.waitFor (4));
    EXPECT_EQ (answers.results[3]->status, ExtractionStatus::Notes);
    EXPECT_EQ (job.cacheEntryCount(), 2u);

    // Many small results: the count is capped.
    ExtractJob small (
        [] (const ExtractRequest& req, const std::atomic<bool>&)
        {
            auto r = makeResultFromRequest (req);
            r->status = ExtractionStatus::Notes;
            r->notes.push_back ({});
            return r;
        });
    for (int i = 0; i < (int)kCacheMaxEntries + 5; ++i)
    {
        auto req = requestFor (source);
        req.layerId = i;
        small.startExtractJob (req, answers.callback());
        // Four answers came from the first job, so request i of this one brings the total to 5 +
        // i.
        ASSERT_TRUE (answers.waitFor (5 + (size_t)i));
    }
    // These results are far too small to reach the byte budget, so the entry cap is what holds the
    // count down.
    EXPECT_EQ (small.cacheEntryCount(), kCacheMaxEntries);
}

TEST (ExtractJob, AccountedSizeCountsReservedSlots)
{
    ExtractionResult r;
    // The size of an empty result is taken as measured, and the checks below look at what is added
    // to it.
    const auto base = accountedResultBytes (r);
    EXPECT_GE (base, 288u);
    r.notes.reserve (10);
    // Ten reserved slots at 72 bytes make 720, though no note exists yet.
    EXPECT_EQ (accountedResultBytes (r), base + 720u);
    // Uses one of the reserved slots, so the notes still account for 720 bytes.
    r.notes.resize (1);
    r.notes[0].pitchCurve.reserve (4);
    // Four curve points at 24 bytes add 96; the two warning slots below add 64 at 32 bytes each.
    EXPECT_EQ (accountedResultBytes (r), base + 720u + 96u);
    r.warnings.reserve (2);
    EXPECT_EQ (accountedResultBytes (r), base + 720u + 96u + 64u);
}

TEST (ExtractJob, DestroyingTheJobStopsTheRunningExtraction)
{
    // Declared outside the block so that it outlives the job and can take the answer delivered
    // after the job is gone.
    Answers answers;
    {
        auto source = makeSource (std::vector<float> ((size_t)(48000 * 30), 0.0f)); // 30 s of tracking
        // The pointer difference is the sample's index, so the buffer holds a sine and not
        // silence.
        for (auto& s : *source->samples)
            s = 0.1f * (float)std::sin (&s - source->samples->data());
        ExtractJob job;
        job.startExtractJob (requestFor (source), answers.callback());
        // Waits for the run to hold a slot. A job destroyed earlier would drop the request while
        // it was pending, and no answer would come.
        pumpUntil ([] { return extractionSlotsInUse() > 0; }, 10000);
    } // joins the worker once the tracker sees the flag
    EXPECT_EQ (extractionSlotsInUse(), 0);
    ASSERT_TRUE (answers.waitFor (1));
    EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Cancelled);
}

TEST (ExtractJob, PendingRequestIsDroppedSilentlyAtShutdown)
{
    GatedRunner gate;
    Answers answers;
    {
        ExtractJob job (gate.runner());
        job.startExtractJob (requestFor (makeSource ({0.0f})), answers.callback());
        // Makes sure the first request is running, so that the second stays pending behind it.
        gate.waitStarted (1);
        job.startExtractJob (requestFor (makeSource ({0.0f})), answers.callback()); // pending at shutdown
    }
    ASSERT_TRUE (answers.waitFor (1));
    ASSERT_TRUE (testenv::runPostedCalls()); // the job is gone: every answer it gave is posted
    // Checked after the posted calls have run, so an answer for the dropped request would have
    // shown up by now.
    ASSERT_EQ (answers.results.size(), 1u);
    EXPECT_EQ (answers.results[0]->requestId, 1u);
    // The gate was not released, so the run itself returned Cancelled; the newer request behind it
    // turns the answer into Superseded.
    EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Superseded);
}

TEST (ExtractJob, ProgressRisesWhileTheExtractionRuns)
{
    // Long enough, and on one analysis thread, that the tracking lasts far longer than the gaps
    // between samples below even on a loaded machine: a short run could finish unseen.
    auto source = makeSource (std::vector<float> ((size_t)(48000 * 40), 0.0f));
    // 0.05 radians a sample is about 382 Hz at 48 kHz, inside the band that starts at 80 Hz, so
    // the run ends with Notes.
    for (size_t i = 0; i < source->samples->size(); ++i)
        (*source->samples)[i] = 0.2f * (float)std::sin (0.05 * (double)i);
    ExtractJob job;
    Answers answers;
    auto req = requestFor (source);
    req.minHz = 80.0;
    req.threads = 1;
    EXPECT_EQ (job.progress(), 0.0f);
    job.startExtractJob (req, answers.callback());

    // Sampled while the run goes on: never falling, and strictly between the ends at some point.
    float last = 0.0f;
    bool sawMiddle = false;
    // pumpUntil calls this between its 5 ms slices, which makes the condition double as the
    // sampler; it ends with the answer.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            const float p = job.progress();
            EXPECT_GE (p, last);
            last = p;
            sawMiddle = sawMiddle || (p > 0.0f && p < 1.0f);
            return !answers.results.empty();
        }));
    EXPECT_TRUE (sawMiddle);
    // Progress stays at 1 after the answer and does not fall back to 0.
    EXPECT_EQ (job.progress(), 1.0f);
    EXPECT_EQ (answers.results[0]->status, ExtractionStatus::Notes);
}
