// The analysis of a loaded scan (one resolution, or five merged for "BLEND"), its dominant pitch
// and publication; the fine re-analysis of zoomed views and the per-paint view requests.

#include "extraction/SpectralAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One window size of the blend, with the point where its share of the load's progress starts
    // and the region of pitch it is weighted for.
    struct BlendRun
    {
        int fftSize, fftOrder;
        float progressBase;
        // In log2 of Hz, so 9.0 is 512 Hz. The centres lie two octaves apart, which the slope of
        // the weights in blendRowWeights relies on.
        double weightCentre;
    };
    // Shortest window first. The order is shared: hops, runs and the weights W[r][i] are indexed
    // by it, and v[5] in mergeBlendRuns has room for this many runs. The progress bases step by
    // 0.15, the span handed to the analysis along with them.
    constexpr BlendRun kBlendRuns[5] = {
        {512, 9, 0.12f, 15.0},  {1024, 10, 0.27f, 13.0}, {2048, 11, 0.42f, 11.0},
        {4096, 12, 0.57f, 9.0}, {8192, 13, 0.72f, 7.0},
    };

    // W[r][i]: how much resolution i counts at row r (long windows for the bass, short for treble).
    std::vector<std::array<double, 5>> blendRowWeights (double tuningReference)
    {
        std::vector<std::array<double, 5>> w ((size_t)spectral::kRows);
        for (int r = 0; r < spectral::kRows; ++r)
        {
            // Rows are quarter semitones up from MIDI pitch 21, so row 192 is pitch 69, which lies
            // at tuningReference.
            const double p = 21.0 + r * 0.25;
            const double f = std::pow (2.0, (p - 69.0) / 12.0) * tuningReference;
            // Held between the outer centres, so rows under 128 Hz count the 8192 run alone;
            // without this the lowest would find no run in reach.
            const double L = std::clamp (std::log2 (f), 7.0, 15.0);
            double u2[5], sum = 0.0;
            for (int i = 0; i < 5; ++i)
            {
                // Falls to zero two octaves from the centre, so at most two neighbouring runs
                // count at a row. At 440 Hz L is about 8.78: the 4096 run gets 0.89 and the 8192
                // run 0.11, which squared and normalised become about 0.985 and 0.015.
                const double u = std::max (0.0, 1.0 - std::abs (L - kBlendRuns[i].weightCentre) * 0.5);
                u2[i] = u * u;
                sum += u2[i];
            }
            for (int i = 0; i < 5; ++i)
                w[(size_t)r][(size_t)i] = sum > 0.0 ? u2[i] / sum : 0.0;
        }
        return w;
    }

    // The score decides which run's reading of a pitch survives and which peaks fit in the column;
    // it is dropped when the column is written out.
    struct ScoredPeak
    {
        RidgePeak peak;
        double score;
    };
} // namespace

// Gives the blend's runs the overlap of the context's own resolution, at least 2. A 2048 window
// with hop 512 overlaps 4 times, so the hops are 128, 256, 512, 1024 and 2048; at overlap 16 the
// 512 window's hop of 32 is raised to 64.
std::vector<int> blendHops (const SpectralSourceContext& ctx)
{
    const int v = std::max (2, ctx.fftSize / std::max (ctx.hop, 1));
    std::vector<int> hops;
    for (const auto& run : kBlendRuns)
        hops.push_back (std::max (run.fftSize / v, 64));
    return hops;
}

// The median of the columns' strongest rows, weighted by column peak, as a MIDI pitch in quarter
// semitones, or -1 for no columns or silence. A median keeps a few stray columns from pulling the
// pitch to one that none of them holds.
double dominantPitchOf (const std::vector<float>& grid, const std::vector<float>& columnPeak, int columns)
{
    float m = 0.0f;
    for (int c = 0; c < columns; ++c)
        m = std::max (m, columnPeak[(size_t)c]);
    if (!(m > 0.0f))
        return -1.0;
    std::vector<std::pair<int, float>> pairs;
    for (int c = 0; c < columns; ++c)
    {
        // Columns under 5% of the loudest are left out: their strongest row may be little more
        // than noise.
        if (columnPeak[(size_t)c] < 0.05f * m)
            continue;
        // The grid is stored column after column, kRows values each. On a tie max_element takes
        // the lower row.
        const float* col = grid.data() + (size_t)c * spectral::kRows;
        const int row = (int)(std::max_element (col, col + spectral::kRows) - col);
        pairs.emplace_back (row, columnPeak[(size_t)c]);
    }
    if (pairs.empty())
        return -1.0;
    std::sort (pairs.begin(), pairs.end());
    double total = 0.0;
    for (const auto& p : pairs)
        total += p.second;
    double sum = 0.0;
    for (const auto& p : pairs)
    {
        // With peak 1.0 at row 192 and 0.6 at row 240 the total is 1.6; row 192 already reaches
        // the half, 0.8, and gives pitch 69.
        sum += p.second;
        if (sum >= total * 0.5)
            return 21.0 + 0.25 * p.first;
    }
    return 21.0 + 0.25 * pairs.back().first;
}

// Lays the runs on one time axis, then merges their grids row by row and their ridge peaks by
// score. blendMode 0 is a weighted geometric mean, 1 the maximum and 2 a weighted mean. runs must
// not be empty and must follow the order of kBlendRuns. On cancel it returns false with out partly
// filled.
bool mergeBlendRuns (const std::vector<SpectralResolutionResult>& runs, int blendMode, double tuningReference,
                     SpectralResolutionResult& out, const std::atomic<bool>& cancel)
{
    // The run with the most columns lends its time axis, so the finest time steps are kept and the
    // others are interpolated onto it.
    size_t refIndex = 0;
    for (size_t i = 1; i < runs.size(); ++i)
        if (runs[i].columns > runs[refIndex].columns)
            refIndex = i;
    const auto& ref = runs[refIndex];
    const int C = ref.columns, R = spectral::kRows;
    const double t0 = ref.firstColumnBeat, b = ref.beatsPerColumn;
    const bool weighted = blendMode == 0 || blendMode == 2;
    const auto W = weighted ? blendRowWeights (tuningReference) : std::vector<std::array<double, 5>>{};

    out = {};
    out.columns = C;
    out.firstColumnBeat = t0;
    out.lastFrameBeat = ref.lastFrameBeat;
    out.beatsPerHop = ref.beatsPerHop;
    out.beatsPerColumn = b;
    out.grid.assign ((size_t)C * R, 0.0f);
    out.columnPeak.assign ((size_t)C, 0.0f);
    out.columnRidgePeak.assign ((size_t)C, 0.0f);
    // Column c's peaks lie from columnOffsets[c] up to columnOffsets[c + 1]; the leading 0 makes
    // this hold for the first column and leaves one entry more than there are columns.
    out.columnOffsets.assign (1, 0);

    const size_t n = runs.size();
    std::vector<int> k (n);
    std::vector<float> frac (n);
    std::vector<ScoredPeak> candidates;
    for (int c = 0; c < C; ++c)
    {
        if (cancel.load())
            return false;
        const double t = c * b + t0;
        for (size_t i = 0; i < n; ++i)
        {
            const auto& run = runs[i];
            // The place of t in this run as a fractional column, held at its ends. With a first
            // column at beat 0.1 and 0.2 beats per column, beat 1.0 is 4.5: halfway between
            // columns 4 and 5.
            const double x = std::clamp ((t - run.firstColumnBeat) / std::max (run.beatsPerColumn, 1e-9), 0.0,
                                         (double)std::max (0, run.columns - 1));
            k[i] = (int)x;
            frac[i] = (float)(x - k[i]);
            if (run.columns > 0)
                out.columnPeak[(size_t)c] = std::max (out.columnPeak[(size_t)c], run.columnPeak[(size_t)k[i]]);
        }
        float* col = out.grid.data() + (size_t)c * R;
        float largest = 0.0f;
        for (int r = 0; r < R; ++r)
        {
            double v[5] = {0, 0, 0, 0, 0};
            for (size_t i = 0; i < n; ++i)
            {
                const auto& run = runs[i];
                if (run.columns < 1)
                    continue;
                // At the last column the neighbour is the column itself, so the interpolation
                // stays inside the grid.
                const int k1 = std::min (k[i] + 1, run.columns - 1);
                v[i] = (1.0 - frac[i]) * run.grid[(size_t)k[i] * R + r] + frac[i] * run.grid[(size_t)k1 * R + r];
            }
            double merged = 0.0;
            if (blendMode == 1)
            {
                for (size_t i = 0; i < n; ++i)
                    merged = std::max (merged, v[i]);
            }
            else if (blendMode == 2)
            {
                for (size_t i = 0; i < n; ++i)
                    merged += W[(size_t)r][i] * v[i];
            }
            else
            {
                bool any = false;
                double logSum = 0.0;
                for (size_t i = 0; i < n; ++i)
                {
                    any = any || v[i] > 0.02;
                    // The floor of 0.02 keeps log finite: a zero value at a zero weight would
                    // otherwise give NaN. It also stops one silent run from wiping out the row:
                    // 0.5 and 0 at equal weights give the root of 0.5 * 0.02, which is 0.1.
                    logSum += W[(size_t)r][i] * std::log (std::max (v[i], 0.02));
                }
                if (any)
                {
                    const double g = std::exp (logSum);
                    // A mean resting on the floor means nothing was heard there, so it goes back
                    // to true zero.
                    merged = g <= 0.02 ? 0.0 : g;
                }
            }
            col[r] = (float)merged;
            largest = std::max (largest, (float)merged);
        }
        // The grid holds shape alone, each sounding column peaking at 1; its loudness stays in
        // columnPeak. A silent column stays zero.
        if (largest > 0.0f)
            for (int r = 0; r < R; ++r)
                col[r] /= largest;

        // Ridge peaks: every run's nearest column, scored, merged within 0.1 semitone.
        candidates.clear();
        for (size_t i = 0; i < n; ++i)
        {
            const auto& run = runs[i];
            if (run.columns < 1 || run.columnOffsets.size() != (size_t)run.columns + 1)
                continue;
            const int j = std::clamp (
                (int)std::lround ((t - run.firstColumnBeat) / std::max (run.beatsPerColumn, 1e-9)), 0, run.columns - 1);
            // Levels are stored relative to their column's top peak. Multiplying by that top puts
            // the runs on a common scale before they are compared; the merged column is made
            // relative again below.
            const float s = run.columnRidgePeak.empty() ? 1.0f : run.columnRidgePeak[(size_t)j];
            for (int p = run.columnOffsets[(size_t)j]; p < run.columnOffsets[(size_t)j + 1]; ++p)
            {
                RidgePeak peak = run.ridgePeaks[(size_t)p];
                peak.level *= s;
                const int row = std::clamp ((int)std::lroundf ((peak.pitch - 21.0f) * 4.0f), 0, R - 1);
                const double w = weighted ? W[(size_t)row][i] : 1.0;
                // Clarity and row weight lower a score without cancelling it: zero clarity leaves
                // a quarter, zero weight a half. A clear peak of level 0.8 from a run with no
                // weight at its row scores 0.4.
                const double score = (peak.clarity * 0.75 + 0.25) * peak.level * (w * 0.5 + 0.5);
                auto match =
                    std::find_if (candidates.begin(), candidates.end(),
                                  [&] (const ScoredPeak& cp) { return std::abs (cp.peak.pitch - peak.pitch) < 0.1f; });
                // The winner replaces the whole peak, pitch included. A tie keeps the earlier one,
                // from the shorter window.
                if (match == candidates.end())
                    candidates.push_back ({peak, score});
                else if (score > match->score)
                    *match = {peak, score};
            }
        }
        // Over the limit the lowest scores go. This must come before the top level is read, so
        // that the scale comes from a peak that is kept.
        if (candidates.size() > (size_t)spectral::kPeaksPerColumn)
        {
            std::stable_sort (candidates.begin(), candidates.end(),
                              [] (const ScoredPeak& a, const ScoredPeak& b) { return a.score > b.score; });
            candidates.resize ((size_t)spectral::kPeaksPerColumn);
        }
        float top = 0.0f;
        for (const auto& cp : candidates)
            top = std::max (top, cp.peak.level);
        out.columnRidgePeak[(size_t)c] = top;
        // Back from score order to rising pitch, the order in which the column is stored.
        std::sort (candidates.begin(), candidates.end(),
                   [] (const ScoredPeak& a, const ScoredPeak& b) { return a.peak.pitch < b.peak.pitch; });
        for (auto cp : candidates)
        {
            if (top > 0.0f)
                cp.peak.level /= top;
            out.ridgePeaks.push_back (cp.peak);
        }
        out.columnOffsets.push_back ((int32_t)out.ridgePeaks.size());
    }
    return true;
}

// Analyses the take, then swaps the new snapshot in under snapshotLock. A failed or cancelled
// analysis or merge returns false before dominantPitch or the snapshot is touched, so the former
// result stays.
bool SpectralAnalyzer::analyseAndPublish (std::shared_ptr<std::vector<float>> mono, int count, double rate,
                                          std::shared_ptr<SpectralSourceContext> ctx)
{
    const double bpm = ctx->projectBpm, offset = ctx->beatOffset;
    SpectralResolutionResult result;
    if (!ctx->blend)
    {
        if (!analyseSpectrumAtResolution (fields, mono->data(), count, rate, bpm, offset, ctx->fftSize, ctx->fftOrder,
                                          ctx->hop, 0.15f, 0.7f, result, 0, nullptr, true, ctx.get()))
            return false;
    }
    else
    {
        const auto hops = blendHops (*ctx);
        std::vector<SpectralResolutionResult> runs (5);
        for (size_t i = 0; i < 5; ++i)
            if (!analyseSpectrumAtResolution (fields, mono->data(), count, rate, bpm, offset, kBlendRuns[i].fftSize,
                                              kBlendRuns[i].fftOrder, hops[i], kBlendRuns[i].progressBase, 0.15f,
                                              runs[i], 0, nullptr, true, ctx.get()))
                return false;
        if (!mergeBlendRuns (runs, ctx->blendMode, ctx->tuningReference, result, fields.loadCancel))
            return false;
    }
    fields.loadProgress = 0.9f;

    // Must be read before the grid and column peaks are moved into the snapshot below.
    dominantPitch = dominantPitchOf (result.grid, result.columnPeak, result.columns);
    if (analysisDoneHook)
        analysisDoneHook();

    auto snap = std::make_shared<SpectralAnalysisSnapshot>();
    snap->grid = std::move (result.grid);
    snap->columnPeak = std::move (result.columnPeak);
    snap->columns = result.columns;
    snap->rows = spectral::kRows;
    snap->ridgePeaks = std::move (result.ridgePeaks);
    snap->columnOffsets = std::move (result.columnOffsets);
    if (result.columnRidgePeak.size() == (size_t)result.columns)
        snap->columnRidgePeak = std::move (result.columnRidgePeak);
    // A new number for each published analysis; fine results and views compare it to tell whether
    // they belong to the current snapshot.
    snap->generation = analysisGeneration.fetch_add (1) + 1;

    {
        std::lock_guard lock (snapshotLock);
        columnCount = snap->columns;
        double first = result.firstColumnBeat, bpc = result.beatsPerColumn;
        // With no usable time axis the columns start at the audio's own beat, with a width above
        // zero so that later divisions hold.
        if (result.lastFrameBeat < first || !(bpc > 0.0))
        {
            first = offset + ctx->audioOffsetBeats;
            bpc = std::max (bpc, 1e-6);
        }
        // Beats name column centres, so the edges lie half a column outside. Eight columns of 0.25
        // from beat 0.5 span 0.375 to 2.375, which is 2 beats.
        snap->startBeat = first - bpc * 0.5;
        snap->endBeat = (snap->columns - 0.5) * bpc + first;
        snap->sourceStartBeat = offset + ctx->audioOffsetBeats - ctx->decoderDelayBeats;
        snap->sourceEndBeat = snap->sourceStartBeat + loadedDuration.load() * bpm / 60.0;
        snap->beatsPerColumn = bpc;
        snap->bpm = bpm;
        firstColumnStart = snap->startBeat;
        lastColumnEnd = snap->endBeat;
        sourceStart = snap->sourceStartBeat;
        sourceEnd = snap->sourceEndBeat;

        // The context must have its samples before the snapshot is published, since fine analyses
        // read them through it.
        ctx->samples = std::move (mono);
        ctx->sampleRate = rate;
        ctx->sampleCount = count;
        snap->context = ctx;

        analysisSnapshot = snap;
        fineResult.reset();
        fineResultKey = {};
        ++fineGeneration;
        {
            std::lock_guard fine (fineLock);
            // Takes an id that no request carries, so a fine analysis still running for the former
            // take fails the id check and is not stored. fineLock is taken inside snapshotLock
            // here and in the other places that hold both; the reverse order could deadlock.
            latestFineRequestId = ++fineRequestCounter;
        }
        renderer.requestColourImage (analysisSnapshot, copyRenderSettings());
    }
    fields.loadProgress = 0.95f;
    // A cancel arriving this late leaves the snapshot published and the result true, but the name
    // and the full progress are not set.
    if (!fields.loadCancel.load())
    {
        {
            std::lock_guard lock (sourceLock);
            displayName = juce::File (sourcePath).getFileName();
        }
        fields.loadProgress = 1.0f;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fine analysis and view requests

std::shared_ptr<const SpectralAnalysisSnapshot> SpectralAnalyzer::planFineAnalysis (const SpectralViewRequest& view)
{
    const auto& snap = analysisSnapshot;
    if (snap == nullptr || !(snap->beatsPerColumn > 0.0) || snap->context == nullptr)
        return nullptr;
    const auto& ctx = *snap->context;
    if (ctx.blend || ctx.samples == nullptr || ctx.sampleCount <= 0 || !(ctx.projectBpm > 0.0) ||
        !(ctx.sampleRate > 0.0) || ctx.fftSize <= 0)
        return nullptr;
    const int n = (int)std::min<size_t> (ctx.samples->size(), (size_t)ctx.sampleCount);
    const double spb = ctx.sampleRate * 60.0 / ctx.projectBpm;
    const double L = view.endBeat - view.startBeat;
    const double pixelsPerColumn = snap->beatsPerColumn * view.width / L;
    // Up to 1.5 pixels per column the loaded analysis is already about as fine as the screen can
    // show.
    if (pixelsPerColumn <= 1.5)
        return nullptr;
    const double spc = snap->beatsPerColumn * spb;
    // Aims at one column per pixel, but no finer than 1/32 of the window or 16 samples. At 480
    // samples per column and 10 pixels per column the aim is 48; a 2048 window raises it to 64.
    int hop = std::max ((int)std::floor (spc / pixelsPerColumn), std::max (ctx.fftSize / 32, 16));
    // A hop this near the loaded one would add too little detail to be worth a run.
    if (hop >= 0.75 * spc)
        return nullptr;
    // The beat at which sample 0 lies.
    const double s0 = ctx.audioOffsetBeats + ctx.beatOffset - ctx.decoderDelayBeats;
    // Half a view is added on both sides so that small scrolls stay within the result, and half a
    // window more so that the edge frames have their samples.
    const int first = std::clamp ((int)std::floor ((view.startBeat - L * 0.5 - s0) * spb) - ctx.fftSize / 2, 0, n);
    const int last = std::clamp ((int)std::ceil ((view.endBeat + L * 0.5 - s0) * spb) + ctx.fftSize / 2, 0, n);
    const int count = last - first;
    if (count < ctx.fftSize)
        return nullptr;
    // Bounds the work and memory at about 8192 frames by widening the hop, rounded up: 1000000
    // samples at hop 64 would be 15625 frames, so the hop becomes 123.
    if (count / hop > 8192)
        hop = (count + 8191) / 8192;
    const int vf = std::clamp ((int)std::floor ((view.startBeat - s0) * spb), 0, n);
    const int vl = std::clamp ((int)std::ceil ((view.endBeat - s0) * spb), 0, n);
    // Reuse asks for the view alone, without the margins, so scrolling within them starts no new
    // run. A hop up to 1.5 times the wanted one will do, so slight zooming does not either.
    if (fineResult != nullptr && fineResultKey.valid && fineResultKey.generation == snap->generation &&
        fineResultKey.firstSample <= vf && fineResultKey.firstSample + fineResultKey.sampleCount >= vl &&
        fineResultKey.hop <= (int)(1.5 * hop))
        return fineResult;

    SpectralFineRequest request;
    request.context = snap->context;
    request.firstSample = first;
    request.sampleCount = count;
    request.hop = hop;
    request.generation = snap->generation;
    request.valid = true;
    requestFineAnalysis (request);
    return nullptr;
}

// Queues one request for the worker thread, starting the thread on first use. There is a single
// waiting slot: a newer request replaces the one in it.
void SpectralAnalyzer::requestFineAnalysis (const SpectralFineRequest& requestIn)
{
    if (requestIn.context == nullptr || requestIn.context->samples == nullptr ||
        requestIn.context->samples->size() < (size_t)requestIn.firstSample + (size_t)requestIn.sampleCount)
        return;
    {
        std::lock_guard lock (fineLock);
        // Views are asked for at each paint. Without this test the same work would be queued again
        // and raise fineDirty against its own run.
        if ((finePending && requestIn.sameWorkAs (pendingFine)) || (fineBusy && requestIn.sameWorkAs (runningFine)))
            return;
        if (!fineThread.joinable())
        {
            fineStop = false;
            fineThread = std::thread ([this] { fineAnalysisLoop(); });
        }
        auto request = requestIn;
        request.id = ++fineRequestCounter;
        latestFineRequestId = request.id;
        pendingFine = std::move (request);
        finePending = true;
        // The running analysis holds a pointer to this flag, so newer work can reach it midway.
        fineDirty = true;
    }
    fineWake.notify_all();
}

void SpectralAnalyzer::fineAnalysisLoop()
{
    for (;;)
    {
        SpectralFineRequest request;
        {
            std::unique_lock lock (fineLock);
            fineWake.wait (lock, [this] { return finePending || fineStop; });
            if (fineStop)
                return;
            // The request moves from pending to running under one lock, so the duplicate test in
            // requestFineAnalysis finds it in one of the two.
            runningFine = pendingFine;
            request = pendingFine;
            pendingFine = {};
            finePending = false;
            fineBusy = true;
            fineDirty = false;
        }

        const auto& ctx = *request.context;
        // The request's shared context keeps the samples alive here even if another take is loaded
        // meanwhile.
        std::vector<float> part (ctx.samples->begin() + request.firstSample,
                                 ctx.samples->begin() + request.firstSample + request.sampleCount);
        SpectralResolutionResult r;
        const bool ok = analyseSpectrumAtResolution (
            fields, part.data(), (int)part.size(), ctx.sampleRate, ctx.projectBpm, ctx.beatOffset, ctx.fftSize,
            ctx.fftOrder, request.hop, 0.0f, 0.0f, r, request.firstSample, &fineDirty, false, &ctx);
        bool stored = false;
        if (ok && r.columns >= 1 && r.columnOffsets.size() == (size_t)r.columns + 1)
        {
            auto fine = std::make_shared<SpectralAnalysisSnapshot>();
            fine->columns = r.columns;
            fine->rows = spectral::kRows;
            fine->beatsPerColumn = r.beatsPerColumn;
            fine->startBeat = r.firstColumnBeat - 0.5 * r.beatsPerColumn;
            fine->endBeat = (r.columns - 0.5) * r.beatsPerColumn + r.firstColumnBeat;
            fine->sourceStartBeat = fine->startBeat;
            fine->sourceEndBeat = fine->endBeat;
            fine->bpm = ctx.projectBpm;
            fine->generation = request.generation;
            fine->grid = std::move (r.grid);
            fine->columnPeak = std::move (r.columnPeak);
            fine->ridgePeaks = std::move (r.ridgePeaks);
            fine->columnOffsets = std::move (r.columnOffsets);
            if (r.columnRidgePeak.size() == (size_t)r.columns)
                fine->columnRidgePeak = std::move (r.columnRidgePeak);
            if (fineRangeHook)
                fineRangeHook (fine->startBeat, fine->endBeat);

            std::lock_guard snapLock (snapshotLock);
            std::lock_guard lock (fineLock);
            // Stored only if no newer request, load or invalidation has taken an id since, and the
            // snapshot is still the one analysed.
            if (request.id == latestFineRequestId && analysisSnapshot != nullptr &&
                analysisSnapshot->generation == request.generation)
            {
                fineResult = std::move (fine);
                fineResultKey = request;
                fineResultKey.context = request.context;
                // Changes the key in prepareView, so the next paint asks for an image drawn from
                // the fine result.
                ++fineGeneration;
                stored = true;
            }
        }
        // Called after both locks are released, so a listener that goes straight on to prepareView
        // can take them.
        if (stored)
            notifyListener();
        std::lock_guard lock (fineLock);
        fineBusy = false;
        runningFine = {};
    }
}

// Called per paint: plans the fine analysis, then asks the renderer for an image if the view,
// snapshot, settings or fine result changed since the last request.
void SpectralAnalyzer::prepareView (const SpectralViewRequest& view)
{
    if (view.width < 1 || view.height < 1 || view.endBeat <= view.startBeat || view.highPitch <= view.lowPitch)
        return;
    std::lock_guard lock (snapshotLock);
    if (analysisSnapshot == nullptr || !analysisSnapshot->hasRidgeData())
        return;
    const auto fine = planFineAnalysis (view);

    const bool unchanged = lastViewValid && lastView == view && lastKey[0] == analysisSnapshot->generation &&
                           lastKey[1] >= settingsSequence.load() && lastKey[2] == fineGeneration;
    if (unchanged)
    {
        const auto published = renderer.getFineSnapshot();
        // An unchanged view is asked for again if its image is absent or drawn with older settings
        // while the renderer has nothing under way. Three retries at most, so an image that cannot
        // be made is not requested at each paint for good.
        const bool lost = published == nullptr || published->settingsSequence < lastKey[1];
        if (!(lost && viewRetries < 3 && !renderer.hasPendingOrRunningFine()))
            return;
        ++viewRetries;
    }
    else
    {
        viewRetries = 0;
    }
    auto settings = copyRenderSettings();
    lastView = view;
    lastViewValid = true;
    lastKey[0] = analysisSnapshot->generation;
    // The sequence of the copied settings is kept, not the live counter, so a change made after
    // the copy still counts as new at the next paint.
    lastKey[1] = settings.sequence;
    lastKey[2] = fineGeneration;
    ++viewRequestCounter;
    SpectralFineView fineView;
    fineView.startBeat = view.startBeat;
    fineView.endBeat = view.endBeat;
    fineView.topPitch = view.highPitch;
    fineView.bottomPitch = view.lowPitch;
    fineView.width = view.width;
    fineView.height = view.height;
    fineView.blobScale = view.scale;
    // fine is null until a fine result covers the view; the loaded snapshot goes along either way.
    renderer.requestFineImage (analysisSnapshot, settings, fineView, viewRequestCounter, fine);
}

// Forgets the last view, the renderer's fine work and the stored fine result, so the next
// prepareView starts afresh. The loaded snapshot stays.
void SpectralAnalyzer::invalidateViews()
{
    renderer.dropFineWork();
    lastViewValid = false;
    viewRetries = 0;
    {
        std::lock_guard lock (fineLock);
        pendingFine = {};
        finePending = false;
        fineDirty = true;
        // As on a new load, the fresh id keeps a run already under way from storing its result.
        latestFineRequestId = ++fineRequestCounter;
    }
    // Taken after fineLock is released, which keeps to the order of snapshotLock before fineLock.
    std::lock_guard lock (snapshotLock);
    if (fineResult != nullptr)
    {
        fineResult.reset();
        fineResultKey = {};
        ++fineGeneration;
    }
}
