/*
 * Renders an analysis snapshot to software images in two ways. The coarse one makes a pixel per
 * grid cell, optionally blurring and eroding a copy of the grid first, then maps and colours it in
 * tiles. The fine one draws ridge peaks for a given view: it fills a context with constants, links
 * and smooths the peaks, accumulates soft strokes in a float buffer and colours that at the end.
 * Both use the same level mapping and treat strengths up to 0.003 as nothing. Both poll an abort
 * flag and return no image once it is seen, so callers' scratch buffers may be left half
 * processed.
 */
#include "extraction/SpectrogramImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    bool aborted (const std::atomic<bool>& flag) noexcept
    {
        // Relaxed order is enough, as the flag just asks the work to stop and no other data is
        // read on the strength of it.
        return flag.load (std::memory_order_relaxed);
    }

    juce::Image makeSoftwareImage (int width, int height)
    {
        // Software pixels: this runs on a worker thread, where no native image may be made.
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    void writePixel (juce::Image::BitmapData& bits, int x, int y, juce::PixelARGB pixel) noexcept
    {
        // Valid because the images here are made as ARGB, whose pixels are stored premultiplied as
        // PixelARGB.
        reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y))->set (pixel);
    }

    // base^exponent; the default brightness (exponent 0.25) as two square roots, much cheaper.
    float applyExponent (float base, float exponent) noexcept
    {
        if (exponent == 1.0f)
            return base;
        if (exponent == 0.25f)
            return std::sqrt (std::sqrt (base));
        return std::pow (base, exponent);
    }

    // The default mapping with its constants worked out once per render.
    struct DefaultMapping
    {
        float f = 0.0f, range = 1.0f, rampWidth = 0.001f, kneeWidth = 0.0001f, exponent = 1.0f;

        DefaultMapping (const SpectralRenderSettings& s) noexcept
        {
            f = std::clamp ((s.thresholdDb + 90.0f) / 90.0f, 0.0f, 1.0f);
            range = 1.0f - f;
            rampWidth = std::max (0.001f, range);
            // The lower limits here keep the divisions finite when the threshold reaches 0 dB or
            // the knee is 0.
            kneeWidth = std::max (0.0001f, range * s.knee);
            exponent = 1.0f / std::max (0.1f, s.brightness);
        }

        // The mapping of n levels; written without branches so that it vectorises.
        void mapRun (const float* in, float* out, int n) const noexcept
        {
            const bool quarter = exponent == 0.25f;
            for (int i = 0; i < n; ++i)
            {
                const float x = in[i];
                const float d = x - f;
                const float lin = std::min (std::max (d / rampWidth, 0.0f), 1.0f);
                const float k = std::min (std::max (d / kneeWidth, 0.0f), 1.0f);
                const float base = (3.0f - 2.0f * k) * k * k * lin;
                // Stores the value before the brightness exponent. The exponent gets a loop of its
                // own, so the costly power is spent on nonzero levels and the first loop stays
                // simple arithmetic.
                out[i] = (x >= f && base > 0.003f) ? base : 0.0f;
            }
            if (exponent == 1.0f)
                return;
            for (int i = 0; i < n; ++i)
                if (out[i] > 0.0f)
                    out[i] = quarter ? std::sqrt (std::sqrt (out[i])) : std::pow (out[i], exponent);
        }

        float operator() (float x) const noexcept
        {
            if (x < f)
                return 0.0f;
            const float d = x - f;
            const float lin = std::clamp (d / rampWidth, 0.0f, 1.0f);
            const float k = std::clamp (d / kneeWidth, 0.0f, 1.0f);
            const float base = (3.0f - 2.0f * k) * k * k * lin;
            if (base <= 0.003f)
                return 0.0f;
            return applyExponent (base, exponent);
        }
    };

    // The ridge peaks serve as reference when there is exactly one per column; otherwise the plain
    // column peaks do.
    const std::vector<float>& levelReference (const SpectralAnalysisSnapshot& s) noexcept
    {
        return s.columnRidgePeak.size() == (size_t)s.columns ? s.columnRidgePeak : s.columnPeak;
    }

    float largestReference (const std::vector<float>& ref, int columns) noexcept
    {
        float maxRef = 0.0f;
        for (int c = 0; c < columns && c < (int)ref.size(); ++c)
            maxRef = std::max (maxRef, ref[(size_t)c]);
        return maxRef;
    }

    // One sweep of v = (1 - 2w) v + w (previous + next) along the pitch axis of every column, the
    // previous neighbour read as it was before the sweep.
    bool blurPitchAxis (float* g, int C, int R, float w, const std::atomic<bool>& abortFlag) noexcept
    {
        for (int c = 0; c < C; ++c)
        {
            if (c % spectral::kAbortPollInterval == 0 && aborted (abortFlag))
                return false;
            float* col = g + (size_t)c * (size_t)R;
            // Holds the unblurred value of the row below, as col[r - 1] has already been
            // overwritten. The first and last rows are left as they are.
            float before = col[0];
            for (int r = 1; r < R - 1; ++r)
            {
                const float cur = col[r];
                col[r] = (1.0f - 2.0f * w) * cur + w * (before + col[r + 1]);
                before = cur;
            }
        }
        return true;
    }

    bool blurTimeAxis (float* g, int C, int R, float w, std::vector<float>& before, const std::atomic<bool>& abortFlag)
    {
        // With fewer than three columns there is none with a neighbour on both sides.
        if (C < 3)
            return true;
        // One column of saved values lets the sweep run in place: before is the untouched previous
        // column, and nextCol has not been reached yet.
        before.assign (g, g + R);
        for (int c = 1; c < C - 1; ++c)
        {
            if (c % spectral::kAbortPollInterval == 0 && aborted (abortFlag))
                return false;
            float* col = g + (size_t)c * (size_t)R;
            const float* nextCol = col + R;
            for (int r = 0; r < R; ++r)
            {
                const float cur = col[r];
                col[r] = (1.0f - 2.0f * w) * cur + w * (before[(size_t)r] + nextCol[r]);
                before[(size_t)r] = cur;
            }
        }
        return true;
    }

    // Pulls every value towards the smallest of itself and its two pitch neighbours.
    bool erodePitchAxis (float* g, int C, int R, float s, const std::atomic<bool>& abortFlag) noexcept
    {
        for (int c = 0; c < C; ++c)
        {
            if (c % spectral::kAbortPollInterval == 0 && aborted (abortFlag))
                return false;
            float* col = g + (size_t)c * (size_t)R;
            float before = col[0];
            for (int r = 1; r < R - 1; ++r)
            {
                const float cur = col[r];
                const float m = std::min ({before, cur, col[r + 1]});
                // With neighbours 0.1 and 0.6, a value of 0.8 at strength 0.5 falls to 0.45. A
                // narrow peak thus shrinks, while a flat stretch keeps its level.
                col[r] = cur + (m - cur) * s;
                before = cur;
            }
        }
        return true;
    }
} // namespace

// Draws the whole grid, a column per pixel across and a row per pixel up. Returns nothing if the
// snapshot can't be drawn or the abort flag is seen. The snapshot stays untouched; scratch is used
// if blurring or erosion is on.
std::optional<juce::Image> renderSpectrogramImage (const SpectralAnalysisSnapshot& source,
                                                   const SpectralRenderSettings& settings, std::vector<float>& scratch,
                                                   const std::atomic<bool>& abortFlag)
{
    if (!source.isDrawable())
        return std::nullopt;
    const int C = source.columns, R = source.rows;
    // At most -1, so the divisions by -floorDb below can't meet zero.
    const float floorDb = std::min (settings.thresholdDb, -1.0f);

    const auto& ref = levelReference (source);
    // The size check matters because ref may be columnPeak, which is then read for all C columns.
    const bool wholeLayer = settings.wholeLayerReference && source.columnPeak.size() >= (size_t)C;
    float maxRef = 0.0f;
    std::vector<float> weight;
    if (wholeLayer)
    {
        maxRef = largestReference (ref, C);
        weight.resize ((size_t)C);
        for (int c = 0; c < C; ++c)
        {
            const float d = (ref[(size_t)c] - maxRef) * 90.0f;
            // Quiet columns fade in relation to the loudest one. With a floor of -60 dB, a column
            // 30 dB below it gets 0.5, and one 60 dB or more below gets 0 and is skipped.
            weight[(size_t)c] = d <= floorDb ? 0.0f : (d - floorDb) / -floorDb;
        }
    }

    const bool blur = settings.lineWidth > 0.05f;
    const bool erode = settings.noiseSuppression > 0.01f;
    const float* g = source.grid.data();
    if (blur || erode)
    {
        // The filters work in place, so they get a copy of the grid. It is stored column by
        // column: row r of column c is at c * R + r.
        scratch.assign (source.grid.begin(), source.grid.begin() + (std::ptrdiff_t)C * R);
        float* work = scratch.data();
        g = work;
        if (blur)
        {
            // At line width 1 a pitch neighbour weighs 0.25 and a time neighbour 0.125. The cap
            // keeps the centre at half or more; widths above 1 add a second pass instead of more
            // weight.
            const float a = std::min (settings.lineWidth, 1.0f) * 0.25f;
            const float b = a * 0.5f;
            const int passes = settings.lineWidth > 1.0f ? 2 : 1;
            std::vector<float> before;
            for (int p = 0; p < passes; ++p)
            {
                if (aborted (abortFlag) || !blurPitchAxis (work, C, R, a, abortFlag) ||
                    !blurTimeAxis (work, C, R, b, before, abortFlag))
                    return std::nullopt;
            }
        }
        // After the blur, so that it also thins what the blur has spread.
        if (erode)
        {
            if (aborted (abortFlag))
                return std::nullopt;
            const float s = std::clamp (settings.noiseSuppression, 0.0f, 1.0f);
            if (!erodePitchAxis (work, C, R, s, abortFlag))
                return std::nullopt;
        }
    }

    auto image = makeSoftwareImage (C, R);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    // Whole rows, negative for an upward shift. With 870 rows and one octave up it is -120, so
    // output row 120 shows grid row 0.
    const int shift = (R / 87) * settings.octaveShift * -12;
    const DefaultMapping mapping (settings);
    const SpectrogramImageColourer colourer (settings.colourScheme, settings.colourTable, settings.accentColour);

    // Columns are coloured a tile of 64 at a time into a row-major tile that is then copied into
    // the image line by line: writing straight down an image column would touch a new cache line
    // and page for every pixel.
    constexpr int kTile = spectral::kAbortPollInterval;
    std::vector<float> mapped ((size_t)R);
    std::vector<juce::PixelARGB> tile ((size_t)R * kTile);
    const int yFrom = std::max (0, -shift), yTo = std::min (R, R - shift);
    // A drawn curve may lift level 0 above nothing, so rows shifted in from outside the grid go
    // through it too. The default mapping gives 0 there.
    const float shiftedInLevel = settings.customCurve ? evaluateLevelCurve (settings.curvePoints, 0.0f) : 0.0f;
    for (int c0 = 0; c0 < C; c0 += kTile)
    {
        if (aborted (abortFlag))
            return std::nullopt;
        const int tileWidth = std::min (kTile, C - c0);
        // The tile is reused and faint pixels are skipped below, so without this the previous
        // tile's colours would show through.
        std::fill (tile.begin(), tile.end(), juce::PixelARGB (0, 0, 0, 0));
        for (int c = c0; c < c0 + tileWidth; ++c)
        {
            if (wholeLayer && weight[(size_t)c] <= 0.0f)
                continue;
            const float* col = g + (size_t)c * (size_t)R;
            // Output row y shows grid row y + shift; rows outside the grid are level 0.
            std::fill (mapped.begin(), mapped.begin() + yFrom, shiftedInLevel);
            std::fill (mapped.begin() + yTo, mapped.end(), shiftedInLevel);
            if (settings.customCurve)
            {
                for (int y = yFrom; y < yTo; ++y)
                    mapped[(size_t)y] = evaluateLevelCurve (settings.curvePoints, col[y + shift]);
            }
            else if (yTo > yFrom)
            {
                mapping.mapRun (col + yFrom + shift, mapped.data() + yFrom, yTo - yFrom);
            }
            const float columnRef = wholeLayer ? ref[(size_t)c] : 0.0f;
            const float columnWeight = wholeLayer ? weight[(size_t)c] : 1.0f;
            juce::PixelARGB* out = tile.data() + (c - c0);
            for (int y = 0; y < R; ++y)
            {
                float m = mapped[(size_t)y];
                if (m <= 0.003f)
                    continue;
                if (wholeLayer)
                {
                    const int gridRow = y + shift;
                    const float v = gridRow >= 0 && gridRow < R ? col[gridRow] : 0.0f;
                    // Tests the cell's own loudness against the whole layer. With floor -60 dB,
                    // maxRef 0.9 and columnRef 0.6, a cell of 0.5 lies at -54 dB and stays, while
                    // one of 0.3 lies at about -65 dB and is dropped.
                    if ((v * columnRef - maxRef) * 90.0f < floorDb)
                        continue;
                    m *= columnWeight;
                }
                out[(size_t)y * kTile] = colourer (m);
            }
        }
        for (int y = 0; y < R; ++y)
            std::memcpy (bits.getPixelPointer (c0, R - 1 - y), tile.data() + (size_t)y * kTile,
                         sizeof (juce::PixelARGB) * (size_t)tileWidth);
    }
    return image;
}

// Works out what stays constant over one fine render. The context keeps pointers to settings,
// view, buffer and flag, so these must outlive it, and the view needs a nonempty beat and pitch
// range for the divisions below.
FineRenderContext makeFineRenderContext (const SpectralAnalysisSnapshot& source, const SpectralRenderSettings& settings,
                                         const SpectralFineView& view, float* buffer,
                                         const std::atomic<bool>& abortFlag)
{
    FineRenderContext ctx;
    ctx.settings = &settings;
    ctx.view = &view;
    ctx.abortFlag = &abortFlag;
    ctx.buffer = buffer;
    ctx.width = view.width;
    ctx.height = view.height;

    const DefaultMapping mapping (settings);
    ctx.f = mapping.f;
    ctx.kneeWidth = mapping.kneeWidth;
    ctx.exponent = mapping.exponent;
    ctx.floorDb = std::min (settings.thresholdDb, -1.0f);

    ctx.wholeLayer = settings.wholeLayerReference && source.columnPeak.size() >= (size_t)source.columns;
    // Taken from the main snapshot and reused for a detail snapshot, so both are weighed against
    // the same loudest level.
    if (ctx.wholeLayer)
        ctx.maxRef = largestReference (levelReference (source), source.columns);

    ctx.pxPerBeat = view.width / (view.endBeat - view.startBeat);
    ctx.pxPerPitch = view.height / (view.topPitch - view.bottomPitch);
    ctx.octaveSemitones = settings.octaveShift * 12.0;

    const float lw = std::clamp (settings.lineWidth, 0.0f, 2.0f);
    // Line width 1 at blob scale 1 gives a sigma of 1.75 pixels and a radius of 6. The minimum of
    // 0.35 keeps strokes from vanishing between pixel rows.
    ctx.sigma = std::max (0.35f, (lw * 0.75f + 1.0f) * view.blobScale);
    ctx.gaussCoef = 1.0f / (2.0f * ctx.sigma * ctx.sigma);
    // At three sigma the Gaussian is down to about 0.011, so cutting it off there hardly shows.
    ctx.radius = (int)std::ceil (3.0f * ctx.sigma);

    const float n = std::clamp (settings.noiseSuppression, 0.0f, 1.0f);
    // Suppression lowers what unclear peaks keep from 0.15 to 0. Peaks without any link are dimmed
    // as well: 0.2 halves them, and from 0.36 on they stay at a tenth.
    ctx.clarityFloor = (1.0f - n) * 0.15f;
    ctx.loneFactor = std::clamp (1.0f - 2.5f * n, 0.1f, 1.0f);
    return ctx;
}

namespace
{
    // A Gaussian-edged vertical span (a stamp when yLo == yHi) of strength a in pixel column x.
    void drawSpan (FineRenderContext& ctx, int x, float a, float yLo, float yHi) noexcept
    {
        // The negated test also drops a NaN strength.
        if (x < 0 || x >= ctx.width || !(a > 0.003f))
            return;
        if (yHi < (float)(-ctx.radius - 1) || yLo > (float)(ctx.height + ctx.radius))
            return;
        const int from = std::max (0, (int)std::floor (yLo) - ctx.radius);
        const int to = std::min (ctx.height - 1, (int)std::ceil (yHi) + ctx.radius);
        for (int py = from; py <= to; ++py)
        {
            const float fy = (float)py;
            // Zero inside the span, so the full strength holds between its ends and the Gaussian
            // falls off outside them.
            const float dist = fy < yLo ? yLo - fy : fy > yHi ? fy - yHi : 0.0f;
            const float value = std::exp (-dist * dist * ctx.gaussCoef) * a;
            if (value > 0.003f)
            {
                float& cell = ctx.buffer[(size_t)py * (size_t)ctx.width + (size_t)x];
                // The maximum instead of a sum, so overlapping strokes, such as those where two
                // links meet, don't add up to bright knots.
                cell = std::max (cell, value);
            }
        }
    }

    void drawStamps (FineRenderContext& ctx, double fromPx, double toPx, float a, float y) noexcept
    {
        const int start = (int)std::floor (fromPx);
        // At least one pixel column is covered, so short pieces stay visible when zoomed out: 10.2
        // to 10.4 draws column 10.
        const int end = std::min (ctx.width, std::max (start + 1, (int)std::ceil (toPx)));
        for (int x = std::max (0, start); x < end; ++x)
            drawSpan (ctx, x, a, y, y);
    }
} // namespace

// Draws the peaks of S between the beats x0 and x1 into ctx.buffer, in four stages: strength,
// linking, pitch smoothing, strokes. Later stages depend on the earlier ones, as links join just
// peaks with strength. An empty range or missing data returns true with nothing drawn; false means
// aborted.
bool accumulateRidgePeaks (FineRenderContext& ctx, const SpectralAnalysisSnapshot& S, double x0, double x1)
{
    const int C = S.columns;
    if (x1 <= x0 || C < 1 || !S.hasRidgeData())
        return true;
    const auto& settings = *ctx.settings;
    const auto& view = *ctx.view;
    const auto& abortFlag = *ctx.abortFlag;

    const double bpc = S.beatsPerColumn > 0.0 ? S.beatsPerColumn : (S.endBeat - S.startBeat) / std::max (1, C);
    if (!(bpc > 0.0))
        return true;
    const int r = std::clamp (settings.ridgeSmoothing, 0, 3);
    // Columns are placed by their centres, hence the half. With start 0 and 0.25 beats a column,
    // beats 1 to 2 give columns 3 to 8, whose centres at 0.875 and 2.125 lie just outside, so
    // links crossing the edges are drawn.
    const int c0 = std::clamp ((int)std::floor ((x0 - S.startBeat) / bpc - 0.5), 0, C - 1);
    const int c1 = std::clamp ((int)std::ceil ((x1 - S.startBeat) / bpc - 0.5), 0, C - 1);
    // A stroke from column c1 ends at a peak in c1 + 1, whose median reaches r columns further.
    // The margin of r + 1 gives that peak the same pitch as a wider view would.
    const int lo = std::clamp (c0 - r - 1, 0, C - 1);
    const int hi = std::clamp (c1 + r + 1, 0, C - 1);

    const auto& offsets = S.columnOffsets;
    // The peaks of column c are those from offsets[c] up to offsets[c + 1]. The work arrays cover
    // just this part, so their indexes are peak indexes less p0.
    const int p0 = offsets[(size_t)lo], p1 = offsets[(size_t)hi + 1];
    if (p1 <= p0)
        return true;
    const size_t n = (size_t)(p1 - p0);
    // The context is reused for several ranges, so the earlier call's values are cleared. Strength
    // 0 marks a peak as dead and -1 means no link.
    ctx.strength.assign (n, 0.0f);
    ctx.prev.assign (n, -1);
    ctx.next.assign (n, -1);
    ctx.smoothedPitch.assign (n, 0.0f);
    auto& strength = ctx.strength;
    auto& prev = ctx.prev;
    auto& next = ctx.next;
    auto& smoothed = ctx.smoothedPitch;
    const RidgePeak* peaks = S.ridgePeaks.data();

    // Strength: mapped level, column weight and clarity.
    const bool hasRef = S.columnRidgePeak.size() == (size_t)C || S.columnPeak.size() == (size_t)C;
    const bool weighted = ctx.wholeLayer && hasRef;
    const auto& ref = S.columnRidgePeak.size() == (size_t)C ? S.columnRidgePeak : S.columnPeak;
    const float rampWidth = std::max (0.001f, 1.0f - ctx.f);
    for (int c = lo; c <= hi; ++c)
    {
        float w = 1.0f, columnRef = 0.0f;
        if (weighted)
        {
            columnRef = ref[(size_t)c];
            const float d = (columnRef - ctx.maxRef) * 90.0f;
            // Leaves the peaks of this column at strength 0, so ridges also break here.
            if (d <= ctx.floorDb)
                continue;
            w = (d - ctx.floorDb) / -ctx.floorDb;
            if (w <= 0.0f)
                continue;
        }
        for (int i = offsets[(size_t)c]; i < offsets[(size_t)c + 1]; ++i)
        {
            const RidgePeak& pk = peaks[i];
            if (weighted && (columnRef * pk.level - ctx.maxRef) * 90.0f < ctx.floorDb)
                continue;
            float m;
            if (settings.customCurve)
            {
                m = evaluateLevelCurve (settings.curvePoints, pk.level);
                if (!(m > 0.003f))
                    continue;
            }
            else
            {
                if (pk.level < ctx.f)
                    continue;
                const float d = pk.level - ctx.f;
                const float lin = std::clamp (d / rampWidth, 0.0f, 1.0f);
                const float k = std::clamp (d / ctx.kneeWidth, 0.0f, 1.0f);
                const float base = (3.0f - 2.0f * k) * k * k * lin;
                if (!(base > 0.003f))
                    continue;
                m = applyExponent (base, ctx.exponent);
            }
            m *= w;
            const float t = std::clamp ((pk.clarity - 0.15f) * 2.0f, 0.0f, 1.0f);
            // Clarity fades in by a smoothstep from 0.15 to 0.65, on top of clarityFloor. A
            // clarity of 0.4 with floor 0.15 gives 0.5 * 0.85 + 0.15 = 0.575 of the mapped level.
            strength[(size_t)(i - p0)] = ((3.0f - 2.0f * t) * t * t * (1.0f - ctx.clarityFloor) + ctx.clarityFloor) * m;
        }
    }

    // Linking: each peak to the nearest live peak of the next column within 0.3 semitone.
    for (int c = lo; c < hi; ++c)
    {
        if ((c - lo) % spectral::kAbortPollInterval == 0 && aborted (abortFlag))
            return false;
        const int nFrom = offsets[(size_t)c + 1], nTo = offsets[(size_t)c + 2];
        if (nTo <= nFrom)
            continue;
        for (int i = offsets[(size_t)c]; i < nFrom; ++i)
        {
            if (!(strength[(size_t)(i - p0)] > 0.0f))
                continue;
            const float pi = peaks[i].pitch;
            int best = -1;
            float bestDistance = 0.0f;
            for (int j = nFrom; j < nTo; ++j)
            {
                const float pj = peaks[j].pitch;
                // Stopping early relies on the peaks of a column being in rising pitch order.
                if (pj > pi + 0.3f)
                    break;
                if (!(strength[(size_t)(j - p0)] > 0.0f))
                    continue;
                const float distance = std::abs (pj - pi);
                // On equal distances the first, lower peak wins.
                if (distance <= 0.3f && (best < 0 || distance < bestDistance))
                {
                    best = j;
                    bestDistance = distance;
                }
            }
            if (best >= 0)
            {
                next[(size_t)(i - p0)] = best - p0;
                // Two peaks may choose the same successor. Both keep their next link and get a
                // stroke to it, while prev remembers the later of the two.
                prev[(size_t)(best - p0)] = i - p0;
            }
        }
    }

    // Median of the pitch with up to r links either way.
    for (size_t i = 0; i < n; ++i)
    {
        // Room for the peak itself and three links either way, which is why r is limited to 3.
        float values[7];
        int count = 0;
        values[count++] = peaks[p0 + (int)i].pitch;
        // Reads the raw pitches, not the smoothed ones, so the result does not depend on the order
        // in which peaks are handled.
        for (int k = prev[i], steps = 0; k >= 0 && steps < r; k = prev[(size_t)k], ++steps)
            values[count++] = peaks[p0 + k].pitch;
        for (int k = next[i], steps = 0; k >= 0 && steps < r; k = next[(size_t)k], ++steps)
            values[count++] = peaks[p0 + k].pitch;
        for (int a = 1; a < count; ++a) // at most seven values: an insertion sort
            for (int b = a; b > 0 && values[b - 1] > values[b]; --b)
                std::swap (values[b - 1], values[b]);
        // Near the end of a ridge the count can be even, and the middle two are averaged. With r =
        // 1, pitches 60, 60.25 and 60.1 give 60.1, which takes out a single jump.
        smoothed[i] = count % 2 == 1 ? values[count / 2] : 0.5f * (values[count / 2 - 1] + values[count / 2]);
    }

    // Drawing: caps where a ridge starts or ends, spans along each link.
    const double columnPx = bpc * ctx.pxPerBeat;
    auto rowOf = [&] (size_t i)
    { return (float)((view.topPitch - (smoothed[i] + ctx.octaveSemitones)) * ctx.pxPerPitch - 0.5); };
    for (int c = c0; c <= c1; ++c)
    {
        if ((c - c0) % spectral::kAbortPollInterval == 0 && aborted (abortFlag))
            return false;
        const double xs = (c * bpc + S.startBeat - view.startBeat) * ctx.pxPerBeat;
        const double xm = xs + 0.5 * columnPx;
        const double xe = xs + columnPx;
        // The centre of the next column, where a link's stroke ends.
        const double xn = xm + columnPx;
        for (int gi = offsets[(size_t)c]; gi < offsets[(size_t)c + 1]; ++gi)
        {
            const size_t i = (size_t)(gi - p0);
            float s = strength[i];
            if (!(s > 0.0f))
                continue;
            // A peak with no neighbour is more likely noise than part of a ridge.
            if (prev[i] < 0 && next[i] < 0)
                s *= ctx.loneFactor;
            const float y = rowOf (i);
            // Links run from centre to centre, so a first peak needs the left half of its column
            // filled, and a last one the right half.
            if (prev[i] < 0)
                drawStamps (ctx, xs, xm, s, y);
            if (next[i] < 0)
            {
                drawStamps (ctx, xm, xe, s, y);
                continue;
            }
            const size_t j = (size_t)next[i];
            const double dx = std::max (1e-6, xn - xm);
            const float yj = rowOf (j);
            const float sj = strength[j];
            const int start = (int)std::floor (xm);
            const int end = std::min (ctx.width, std::max (start + 1, (int)std::ceil (xn)));
            for (int x = std::max (0, start); x < end; ++x)
            {
                // The stroke's position at the left and right edges of this pixel. For a link from
                // 10 to 14, pixel 11 has 0.25 and 0.5, and its strength is taken at 0.375.
                const float t0 = (float)std::clamp ((x - xm) / dx, 0.0, 1.0);
                const float t1 = (float)std::clamp ((x + 1 - xm) / dx, 0.0, 1.0);
                const float sx = s + (sj - s) * (t0 + t1) * 0.5f;
                if (sx > 0.003f)
                {
                    const float ya = y + (yj - y) * t0, yb = y + (yj - y) * t1;
                    // Spanning the pitches at both edges keeps a steep glide joined up instead of
                    // leaving gaps between dots.
                    drawSpan (ctx, x, sx, std::min (ya, yb), std::max (ya, yb));
                }
            }
        }
    }
    return true;
}

// Draws one view from the ridge peaks, with an optional detail snapshot replacing the main one
// over its beats. Returns nothing for an unusable snapshot or view, or after an abort.
std::optional<juce::Image> renderFineSpectrogram (const SpectralAnalysisSnapshot& source,
                                                  const SpectralRenderSettings& settings, const SpectralFineView& view,
                                                  std::vector<float>& scratch, const std::atomic<bool>& abortFlag,
                                                  const SpectralAnalysisSnapshot* detail)
{
    if (!source.isDrawable() || !source.hasRidgeData() || !view.isValid())
        return std::nullopt;
    const size_t cells = (size_t)view.width * (size_t)view.height;
    scratch.resize (cells);
    // Strokes are merged by maximum, so values left from an earlier render would remain visible.
    std::fill (scratch.begin(), scratch.end(), 0.0f);
    auto ctx = makeFineRenderContext (source, settings, view, scratch.data(), abortFlag);

    bool ok;
    if (detail != nullptr && detail->columns >= 1 && detail->hasRidgeData() && detail->endBeat > detail->startBeat)
    {
        // Main, detail, main again. A view of 0 to 16 with detail from 4 to 8 is drawn as 0 to 4,
        // 4 to 8 and 8 to 16. When the detail lies partly or wholly outside the view, the ranges
        // that come out empty draw nothing.
        ok = accumulateRidgePeaks (ctx, source, view.startBeat, std::min (detail->startBeat, view.endBeat)) &&
             accumulateRidgePeaks (ctx, *detail, std::max (detail->startBeat, view.startBeat),
                                   std::min (detail->endBeat, view.endBeat)) &&
             accumulateRidgePeaks (ctx, source, std::max (detail->endBeat, view.startBeat), view.endBeat);
    }
    else
    {
        ok = accumulateRidgePeaks (ctx, source, view.startBeat, view.endBeat);
    }
    if (!ok || aborted (abortFlag))
        return std::nullopt;

    auto image = makeSoftwareImage (view.width, view.height);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    const SpectrogramImageColourer colourer (settings.colourScheme, settings.colourTable, settings.accentColour);
    for (int y = 0; y < view.height; ++y)
    {
        if (y % spectral::kAbortPollInterval == 0 && aborted (abortFlag))
            return std::nullopt;
        // Not flipped as in the grid image, since the buffer already has the top pitch in row 0.
        const float* row = scratch.data() + (size_t)y * (size_t)view.width;
        for (int x = 0; x < view.width; ++x)
            if (row[x] > 0.003f)
                writePixel (bits, x, y, colourer (row[x]));
    }
    return image;
}
