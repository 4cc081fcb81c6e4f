#pragma once

// The extraction job: turns a selection of a frozen scan source into notes on a worker thread,
// newest request winning, with a bounded result cache and a process-wide limit of two
// extractions computing at once. Answers always arrive later, on the message thread.

#include "extraction/NoteSegmenter.h"
#include "extraction/SpectralGrid.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillotone::extract
{
    constexpr uint64_t kNoModel = ~(uint64_t)0;
    constexpr int64_t kMaxSelectionSamples = 57600000; // twenty minutes at 48 kHz
    constexpr uint64_t kCacheBudgetBytes = 48ull * 1024 * 1024;
    constexpr size_t kCacheMaxEntries = 32;
    constexpr int kMaxConcurrentExtractions = 2;

    struct ExtractRequest
    {
        uint64_t generation = 0;
        uint64_t requestId = 0;
        std::shared_ptr<const SpectralSourceContext> source;
        uint32_t sourceGeneration = 0;
        int32_t layerId = -1;
        uint64_t model = kNoModel;
        uint64_t modelVersion = kNoModel;
        int64_t startSample = 0;
        int64_t sampleCount = 0;
        std::string backend = "native-yin/1";
        double minHz = 30.0;
        double maxHz = 4200.0;
        double sensitivity = 0.5;
        double minNoteMs = 40.0;
        double gapMs = 30.0;
        double glideCents = 120.0;
        int threads = 0; // analysis threads; below 1: up to four of the machine's cores (same result)
    };

    enum class ExtractionStatus : int32_t
    {
        None = 0,
        Notes = 1,
        NoNotes = 2,
        Cancelled = 3,
        Superseded = 4,
        Failed = 5,
    };

    struct ExtractionResult
    {
        uint64_t generation = 0;
        uint64_t requestId = 0;
        uint32_t sourceGeneration = 0;
        int32_t layerId = -1;
        uint64_t model = kNoModel;
        uint64_t modelVersion = kNoModel;
        int64_t startSample = 0;
        int64_t sampleCount = 0;
        std::string requestedBackend = "native-yin/1";
        double minHz = 30.0;
        double maxHz = 4200.0;
        double sensitivity = 0.5;
        double minNoteMs = 40.0;
        double gapMs = 30.0;
        double glideCents = 120.0;
        std::string backend;
        ExtractionStatus status = ExtractionStatus::None;
        std::string message;
        std::vector<ExtractedNote> notes;
        std::vector<std::string> warnings;
        double analysisMs = 0.0;
        double segmentMs = 0.0;
    };

    using ExtractionResultPtr = std::shared_ptr<const ExtractionResult>;
    using ExtractCallback = std::function<void (ExtractionResultPtr)>;

    // The default result carrying the request's fields.
    std::shared_ptr<ExtractionResult> makeResultFromRequest (const ExtractRequest& request);

    // One extraction, run synchronously: validation, pitch tracking and segmentation. progress, when
    // given, follows the pitch tracking (the bulk of the work) from 0 to 1.
    std::shared_ptr<ExtractionResult> runExtraction (const ExtractRequest& request, const std::atomic<bool>& cancel,
                                                     std::atomic<float>* progress = nullptr);

    // Posts callback(result) to the message thread; an empty callback drops the result.
    void deliverExtractionResult (const ExtractCallback& callback, ExtractionResultPtr result);

    // The memory the cache accounts for one result (without the entry's own overhead).
    uint64_t accountedResultBytes (const ExtractionResult& result);

    // Extractions computing right now in the whole process.
    int extractionSlotsInUse() noexcept;

    struct ExtractionCacheEntry
    {
        ExtractRequest request;                            // its source pointer is cleared
        std::weak_ptr<const SpectralSourceContext> source; // the entry never keeps the samples alive
        ExtractionResultPtr result;
        uint64_t bytes = 0;
    };

    class ExtractJob
    {
    public:
        struct Task
        {
            ExtractRequest request;
            ExtractCallback callback;
            std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);
            bool superseded = false;
        };

        // What computes one task; the default is runExtraction. Tests substitute their own.
        using Runner =
            std::function<std::shared_ptr<ExtractionResult> (const ExtractRequest&, const std::atomic<bool>&)>;

        ExtractJob();
        explicit ExtractJob (Runner runner);
        ~ExtractJob();

        ExtractJob (const ExtractJob&) = delete;
        ExtractJob& operator= (const ExtractJob&) = delete;

        uint64_t startExtractJob (ExtractRequest request, ExtractCallback callback);
        void cancelExtractJob();
        void setExtractGeneration (uint64_t generation);
        void shutdown();

        size_t cacheEntryCount() const;
        uint64_t cacheBytes() const;

        // Progress of the latest extraction, 0..1 (1 once its pitch tracking has finished).
        float progress() const noexcept { return runningProgress.load(); }

    private:
        void extractWorkerLoop();
        ExtractionResultPtr lookUpCache (const ExtractRequest& request);
        void insertIntoCache (const ExtractRequest& request, const ExtractionResultPtr& result);
        void pruneExpiredEntries();
        void answer (const ExtractCallback& callback, ExtractionResultPtr result);

        Runner runner;
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::thread worker;
        bool stop = false;
        uint64_t generationStamp = 1;
        uint64_t nextRequestId = 1;
        std::shared_ptr<Task> pending;
        std::shared_ptr<Task> running;
        std::list<ExtractionCacheEntry> cache;
        uint64_t cacheBytesUsed = 0;
        std::atomic<float> runningProgress{0.0f};

        // Answers given without a message loop wait here for the worker, so that no answer is ever
        // delivered inside the call that produced it.
        std::vector<std::pair<ExtractCallback, ExtractionResultPtr>> deferredAnswers;
    };
} // namespace quillotone::extract
