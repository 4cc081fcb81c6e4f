/*
 * Turns audio into short magnitude spectra and measures how well a sound is explained by one key's
 * typical spectrum alone or by a mix of two. Frames makes every spectrum with the same number of
 * bins, which the products and medians here count on. KeySounds and KeyCourses take the median,
 * bin by bin, over a key's notes and keep both the frames and the medians, so repeated questions
 * cost no new transforms. The typical spectra are brought to unit length before use, and mixFrom
 * needs that, as it works from dot products alone. WindowMedians does the same for a window that
 * slides along a list of frames, changing only what enters or leaves.
 */
#include "extraction/KeyMixes.h"

#include "extraction/Medians.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract::keymixes
{
    namespace
    {
        // The base-two logarithm of the frame length in samples, rounded to a whole order, so the
        // real length can differ from kFrameSec. The clamp keeps it between 256 and 32768 samples
        // at any rate.
        int frameOrderFor (double sampleRate)
        {
            return std::clamp ((int)std::lround (std::log2 (kFrameSec * sampleRate)), 8, 15);
        }

        // medianOf's value, reordering v in place rather than copying it (once per bin per sound).
        double medianOfHeld (std::vector<double>& v)
        {
            // v must hold at least one value, since v[mid] is read even at size 0.
            const size_t mid = v.size() / 2;
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)mid, v.end());
            if (v.size() % 2 == 1)
                return v[mid];
            // nth_element leaves nothing above v[mid] in front of it, so the largest value there
            // is the lower middle one. For {4, 1, 3, 2}, v[2] is 3 and the largest before it 2,
            // giving 2.5.
            return 0.5 * (v[mid] + *std::max_element (v.begin(), v.begin() + (std::ptrdiff_t)mid));
        }
    } // namespace

    void normalise (Spectrum& s)
    {
        double sum = 0.0;
        for (const float v : s)
            sum += (double)v * v;
        // A silent spectrum stays all zeros instead of becoming NaN, and its dot product with
        // anything is then 0.
        if (sum <= 0.0)
            return;
        const auto scale = (float)(1.0 / std::sqrt (sum));
        for (auto& v : s)
            v *= scale;
    }

    // For two spectra of unit length this is the cosine between them. b must be at least as long
    // as a.
    double dot (const Spectrum& a, const Spectrum& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += (double)a[i] * b[i];
        return sum;
    }

    // Every spectrum in a group of four must be as long as the group's first, whose size bounds
    // the shared loop. With 10 pairs, two groups go through that loop and the last 2 through dot.
    void pairDots (const std::vector<std::pair<const Spectrum*, const Spectrum*>>& pairs, std::vector<double>& out)
    {
        out.resize (pairs.size());
        size_t p = 0;
        // Four sums at a time, each in its own order, so that none waits on another.
        for (; p + 4 <= pairs.size(); p += 4)
        {
            const float *a0 = pairs[p].first->data(), *b0 = pairs[p].second->data();
            const float *a1 = pairs[p + 1].first->data(), *b1 = pairs[p + 1].second->data();
            const float *a2 = pairs[p + 2].first->data(), *b2 = pairs[p + 2].second->data();
            const float *a3 = pairs[p + 3].first->data(), *b3 = pairs[p + 3].second->data();
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (size_t i = 0, n = pairs[p].first->size(); i < n; ++i)
            {
                s0 += (double)a0[i] * b0[i];
                s1 += (double)a1[i] * b1[i];
                s2 += (double)a2[i] * b2[i];
                s3 += (double)a3[i] * b3[i];
            }
            out[p] = s0;
            out[p + 1] = s1;
            out[p + 2] = s2;
            out[p + 3] = s3;
        }
        for (; p < pairs.size(); ++p)
            out[p] = dot (*pairs[p].first, *pairs[p].second);
    }

    // Fits x as a times own plus b times other by least squares, neither amount below zero, from
    // xa = x·own, xb = x·other, xx = x·x and c = own·other. Returns other's share of the amounts,
    // and the part of own's leftover energy that adding other removes. With xa 0.8, xb 0.7, xx 1
    // and c 0.5, the amounts are 0.6 and 0.4, the leftover falls from 0.36 to 0.24, so the share
    // is 0.4 and the gain a third.
    Mix mixFrom (double xa, double xb, double xx, double c)
    {
        // Keeps a silent x finite: both leftovers are then 1e-20 and the gain comes out as 0.
        xx += 1e-20;
        const double ca = std::max (xa, 0.0);
        const double alone = xx - ca * xa;
        // Nears 0 as own and other become alike, where the two amounts can no longer be told
        // apart; mixResidualOf screens such pairs by leastParting before it asks for a mix.
        const double det = 1.0 - c * c;
        double a = 0.0, b = 0.0, both = 0.0;
        const double c1 = (xa - c * xb) / det, c2 = (xb - c * xa) / det;
        if (c1 >= 0.0 && c2 >= 0.0)
        {
            a = c1;
            b = c2;
            both = xx - c1 * xa - c2 * xb;
        }
        else
        {
            // A negative amount means the best allowed fit uses one sound at most, so the one
            // leaving less energy is taken. With xa 0.9, xb 0.3, xx 1 and c 0.5, c2 is -0.2; own
            // leaves 0.19 against 0.91, so share and gain are both 0.
            const double cb = std::max (xb, 0.0);
            const double otherAlone = xx - cb * xb;
            if (alone <= otherAlone)
            {
                a = ca;
                both = alone;
            }
            else
            {
                b = cb;
                both = otherAlone;
            }
        }
        return {b / std::max (a + b, 1e-20), 1.0 - std::max (both, 0.0) / std::max (alone, 1e-20)};
    }

    // own and other must be of unit length and c their dot product, passed in so that a caller
    // with many x works it out once.
    Mix mixOf (const Spectrum& x, const Spectrum& own, const Spectrum& other, double c)
    {
        const auto [xa, xb, xx] = dots<3> (x, {&own, &other, &x});
        return mixFrom (xa, xb, xx, c);
    }

    // The mean share of each frame's energy that the fit leaves unexplained, from 0 for a perfect
    // fit to 1. Dividing by xx makes loud and quiet frames count alike, and a silent one counts as
    // 1. fitted must not be empty, as its size is the divisor.
    double mixResidualOf (const std::vector<Spectrum>& fitted, const Spectrum& own, const Spectrum& other,
                          double leastParting)
    {
        const double c = dot (own, other);
        double residual = 0.0;
        for (const auto& x : fitted)
        {
            const double xa = dot (x, own), xb = dot (x, other), xx = dot (x, x) + 1e-20;
            const double alone = xx - std::max (xa, 0.0) * xa;
            // Sounds too alike to part get no gain, so the frame is judged on own alone.
            const double gain = 1.0 - c * c < leastParting ? 0.0 : mixFrom (xa, xb, xx, c).gain;
            residual += (1.0 - gain) * alone / xx;
        }
        return residual / (double)fitted.size();
    }

    // Sums the frames from fromHops down to toHops hops before t, both included: 6 and 3 give four
    // frames. frame is only working space, overwritten at each take.
    void soundJustBefore (Frames& frames, double t, double noteStart, int fromHops, int toHops, Spectrum& frame,
                          Spectrum& out)
    {
        out.assign ((size_t)frames.bins, 0.0f);
        int taken = 0;
        for (int h = fromHops; h >= toHops; --h)
        {
            const double at = t - h * kHopSec;
            // Leaves out frames centred before the note's opening point, which would bring its
            // onset or the sound before it into the sum.
            if (at < noteStart + kOpeningFromSec)
                continue;
            frames.take (at, frame);
            for (size_t k = 0; k < frame.size(); ++k)
                out[k] += frame[k];
            ++taken;
        }
        // When the note began too recently for any of those frames, one frame stands in, at the
        // later of the opening point and the last hop asked for, so out is still filled.
        if (taken == 0)
            frames.take (std::max (noteStart + kOpeningFromSec, t - toHops * kHopSec), out);
        // Unit length also removes the number of frames summed, so no division by taken is needed.
        normalise (out);
    }

    // One row of widest values per bin; the first held of each row are kept in ascending order.
    WindowMedians::WindowMedians (int b, int w) : bins (b), widest (w), ordered ((size_t)b * (size_t)w) {}

    // Forgets the window, so the next medianOf inserts all its frames. Call it before moving to
    // another list of frames, because remove looks up the old window's values in the list it is
    // given.
    void WindowMedians::start() { lo = hi = held = 0; }

    // Gives the unit-length median of frames newLo up to but not including newHi, a window that
    // must hold between 1 and widest frames. Going from 0–5 to 2–7 removes frames 0 and 1 and
    // inserts 5 and 6.
    void WindowMedians::medianOf (const std::vector<Spectrum>& frames, int newLo, int newHi, Spectrum& out)
    {
        // The frames leaving first, so that no more than widest are ever held.
        for (int j = lo; j < hi; ++j)
            if (j < newLo || j >= newHi)
                remove (frames[(size_t)j]);
        for (int j = newLo; j < newHi; ++j)
            if (j < lo || j >= hi)
                insert (frames[(size_t)j]);
        lo = newLo;
        hi = newHi;
        out.resize ((size_t)bins);
        const int mid = held / 2;
        for (int k = 0; k < bins; ++k)
        {
            const float* v = ordered.data() + (size_t)k * (size_t)widest;
            out[(size_t)k] = held % 2 == 1 ? v[mid] : (float)(0.5 * (v[mid] + v[mid - 1]));
        }
        normalise (out);
    }

    void WindowMedians::remove (const Spectrum& frame)
    {
        for (int k = 0; k < bins; ++k)
        {
            float* v = ordered.data() + (size_t)k * (size_t)widest;
            // Exact equality works because insert copied this very value, so the frame must not
            // have changed since. Among duplicates it doesn't matter which one goes.
            const int at = (int)(std::find (v, v + held, frame[(size_t)k]) - v);
            std::copy (v + at + 1, v + held, v + at);
        }
        --held;
    }

    void WindowMedians::insert (const Spectrum& frame)
    {
        for (int k = 0; k < bins; ++k)
        {
            float* v = ordered.data() + (size_t)k * (size_t)widest;
            const float x = frame[(size_t)k];
            int at = held;
            // Shifts larger values up one place until x fits, which needs a free place at the end
            // of the row.
            for (; at > 0 && v[at - 1] > x; --at)
                v[at] = v[at - 1];
            v[at] = x;
        }
        ++held;
    }

    Frames::Frames (const float* s, int64_t n, double rate)
        : hann (hannFrames (frameOrderFor (rate), rate)), samples (s), count (n), sampleRate (rate)
    {
        // Stops at kHighestHz, or at half the frame size where the sample rate doesn't reach that
        // far.
        bins = std::min (hann.size / 2, (int)(kHighestHz / hann.binHz));
    }

    // The frame is centred on sec, so it reaches half a frame to either side and can start before
    // sample 0. The result isn't normalised.
    void Frames::take (double sec, Spectrum& out)
    {
        hann.spectrum.transform (hann.window, samples, count, (int64_t)std::llround (sec * sampleRate) - hann.size / 2);
        out.resize ((size_t)bins);
        for (int k = 0; k < bins; ++k)
            out[(size_t)k] = std::pow (hann.spectrum.magnitude (k), kMagnitudePower);
    }

    KeyNotes::KeyNotes (const std::vector<ExtractedNote>& n, const NoteClock& c) : notes (n), clock (c)
    {
        byKey.reserve (notes.size());
        for (size_t e = 0; e < notes.size(); ++e)
            byKey.emplace_back (soundingKeyOf (notes[e]), e);
        // Sorting by key and then by index puts a key's notes side by side, so awayFrom can find
        // them by binary search.
        std::sort (byKey.begin(), byKey.end());
    }

    // Lists the key's notes other than self whose span, widened by kNearBeforeSec and
    // kNearAfterSec, doesn't overlap lo to hi. They come in ascending index, so the same set
    // always gives the same list, which the kept medians are looked up by.
    void KeyNotes::awayFrom (int key, size_t self, double lo, double hi, std::vector<size_t>& at) const
    {
        at.clear();
        const auto from = std::lower_bound (byKey.begin(), byKey.end(), std::make_pair (key, (size_t)0));
        for (auto it = from; it != byKey.end() && it->first == key; ++it)
        {
            const size_t e = it->second;
            if (e != self
                && !(clock.startOf (notes[e]) - kNearBeforeSec < hi && lo < clock.endOf (notes[e]) + kNearAfterSec))
                at.push_back (e);
        }
    }

    KeySounds::KeySounds (const std::vector<ExtractedNote>& n, const NoteClock& c, Frames& f)
        : notes (n), clock (c), frames (f), openings (n.size()), taken (n.size(), 0), byKey (n, c)
    {
    }

    // Returns false and leaves median alone when no note qualifies, even with least at 0, or when
    // fewer than least do.
    bool KeySounds::soundOf (int key, size_t self, double lo, double hi, size_t least, Spectrum& median)
    {
        byKey.awayFrom (key, self, lo, hi, at);
        if (at.empty() || at.size() < least)
            return false;
        auto& kept = keptSounds[key];
        if (const auto* sound = kept.find (at))
            median = *sound;
        else
        {
            median.assign ((size_t)frames.bins, 0.0f);
            for (const size_t e : at)
                openingOf (e);
            for (int k = 0; k < frames.bins; ++k)
            {
                values.clear();
                for (const size_t e : at)
                    values.push_back (openings[e][(size_t)k]);
                median[(size_t)k] = (float)medianOfHeld (values);
            }
            normalise (median);
            kept.keep (at) = median;
        }
        return true;
    }

    const Spectrum& KeySounds::openingOf (size_t e)
    {
        if (!taken[e])
        {
            taken[e] = 1;
            const double t0 = clock.startOf (notes[e]), t1 = clock.endOf (notes[e]);
            // Counts the hops between the opening's start and its end or the note's end, whichever
            // is first. At least one frame is taken, even for a note shorter than kOpeningFromSec.
            const int n = std::max (
                1, (int)std::lround ((std::min (t1, t0 + kOpeningToSec) - t0 - kOpeningFromSec) / kHopSec));
            Spectrum sum ((size_t)frames.bins, 0.0f);
            for (int i = 0; i < n; ++i)
            {
                frames.take (t0 + kOpeningFromSec + i * kHopSec, frame);
                for (int k = 0; k < frames.bins; ++k)
                    sum[(size_t)k] += frame[(size_t)k] / (float)n;
            }
            openings[e] = std::move (sum);
        }
        return openings[e];
    }

    KeyCourses::KeyCourses (const std::vector<ExtractedNote>& n, const NoteClock& c, Frames& f, int l)
        : notes (n), clock (c), frames (f), lags (l), taken (n.size())
    {
    }

    // The key's typical spectrum at each hop after its start, as the median over the notes in at,
    // each lag brought to unit length by itself. at must not be empty, as nothing here checks it.
    const std::vector<Spectrum>& KeyCourses::courseOf (int key, const std::vector<size_t>& at)
    {
        auto& kept = keptCourses[key];
        if (auto* course = kept.find (at))
            return *course;
        auto& course = kept.keep (at);
        course.assign ((size_t)lags, Spectrum ((size_t)frames.bins, 0.0f));
        for (const size_t e : at)
            framesOf (e);
        for (int l = 0; l < lags; ++l)
        {
            auto& median = course[(size_t)l];
            for (int k = 0; k < frames.bins; ++k)
            {
                values.clear();
                for (const size_t e : at)
                    values.push_back (taken[e][(size_t)l][(size_t)k]);
                median[(size_t)k] = medianOfTaken();
            }
            normalise (median);
        }
        return course;
    }

    // Takes a note's frames once; a list that isn't empty marks them as taken. They run for lags
    // hops from the start, even past the note's end.
    void KeyCourses::framesOf (size_t e)
    {
        if (!taken[e].empty())
            return;
        taken[e].resize ((size_t)lags);
        const double t0 = clock.startOf (notes[e]);
        for (int l = 0; l < lags; ++l)
            frames.take (t0 + l * kHopSec, taken[e][(size_t)l]);
    }

    // Reorders values, which courseOf refills for each bin, and needs at least one in it.
    float KeyCourses::medianOfTaken()
    {
        const size_t m = values.size() / 2;
        std::nth_element (values.begin(), values.begin() + (ptrdiff_t)m, values.end());
        if (values.size() % 2 == 1)
            return values[m];
        const float upper = values[m];
        return 0.5f * (upper + *std::max_element (values.begin(), values.begin() + (ptrdiff_t)m));
    }
} // namespace quillotone::extract::keymixes
