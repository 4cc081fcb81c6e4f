/*
 * Edits the layer list and the look of one layer's analyser in place, and reads waveform peaks
 * from a file without touching either. The stop functions change the gradient's stop list and then
 * refresh the colour table that scanColourAt reads, so a stop added later takes its colour from
 * the edits before it. They rely on the stops being sorted by position, and each edit keeps that
 * order.
 */
#include "extraction/ScanLayerLook.h"

#include "audiofiles/SafeAudioFormats.h"
#include "extraction/SpectrogramColours.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace quillotone::scan
{
    namespace
    {
        // While the scheme is in effect a stop edit only changes the list;
        // setScanLayerThemeColours builds the table when the custom gradient is switched on.
        void rebuildWhenCustom (SpectralAnalyzer& a)
        {
            if (a.usesCustomGradient())
                a.rebuildGradientColourMap();
        }
    } // namespace

    bool moveLayer (ScanLayerList& list, int id, int delta)
    {
        auto& layers = list.layers;
        auto it = std::find_if (layers.begin(), layers.end(), [id] (const auto& l) { return (int)l->id == id; });
        if (it == layers.end())
            return false;
        const int from = (int)(it - layers.begin());
        // The target is limited, not refused: in a list of 4, moving place 2 by 5 lands on place
        // 3. The upper bound is valid because a found layer means the list is not empty.
        const int to = std::clamp (from + delta, 0, (int)layers.size() - 1);
        if (to == from)
            return false;
        // Only the two places change; the compare pair is by id and stays.
        std::swap (layers[(size_t)from], layers[(size_t)to]);
        return true;
    }

    void setLayerVisible (ScanLayerList& list, int id, bool visible)
    {
        auto* layer = list.findLayer (id);
        if (layer == nullptr)
            return;
        layer->visible = visible;
    }

    void setSoloLayer (ScanLayerList& list, int id, bool on)
    {
        // Visits the whole list so that an earlier solo is cleared in the same pass; an unknown id
        // therefore clears every solo. Switching solo off leaves visible as it is, even where solo
        // had set it.
        for (auto& layer : list.layers)
        {
            const bool mine = on && (int)layer->id == id;
            layer->solo = mine;
            if (mine)
                layer->visible = true;
        }
    }

    bool requestScanCancel (SpectralAnalyzer& analyser)
    {
        if (!analyser.isLoadingSource())
            return false;
        // The result tells whether a stop was already requested: the first request during a load
        // gives false, a repeated one true, and the flag is set either way.
        return analyser.fields.loadCancel.exchange (true);
    }

    juce::Colour scanColourAt (const SpectralAnalyzer& a, float t)
    {
        t = std::clamp (t, 0.0f, 1.0f);
        // Rounds to the nearest entry, so t = 0.5 gives 511.5 and reads entry 512; the clamp keeps
        // the index inside the table.
        if (a.usesCustomGradient())
            return juce::Colour (a.getColourTable()[(size_t)std::clamp ((int)std::lround (t * 1023.0f), 0, spectral::kColourTableSize - 1)]);
        return spectrogramColour (a.colourScheme, t, 1.0f, juce::Colours::transparentBlack);
    }

    float scanCurveLevelAt (const SpectralAnalyzer& a, float x)
    {
        if (a.customCurveOn)
            return evaluateLevelCurve (a.customCurve, x);
        return levelCurveDefault (x, a.thresholdDb, a.knee, a.brightness);
    }

    int addGradientStop (SpectralAnalyzer& a, float t)
    {
        auto& stops = a.gradientStops;
        if ((int)stops.size() >= kMaxGradientStops)
            return -1;
        t = std::clamp (t, 0.01f, 0.99f);
        // The colour is taken before the insert, while the table still shows the gradient without
        // this stop. Alpha is forced to full so the stop is opaque.
        const SpectralGradientStop stop {t, scanColourAt (a, t).withAlpha (1.0f).getARGB()};
        // A stop at an occupied position goes after the one already there: adding 0.5 to 0, 0.5, 1
        // gives index 2.
        auto at = std::upper_bound (stops.begin(), stops.end(), t, [] (float v, const SpectralGradientStop& s) { return v < s.position; });
        const int index = (int)(at - stops.begin());
        stops.insert (at, stop);
        rebuildWhenCustom (a);
        return index;
    }

    void moveGradientStop (SpectralAnalyzer& a, int index, float t)
    {
        auto& stops = a.gradientStops;
        const int n = (int)stops.size();
        if (index < 0 || index >= n)
            return;
        const bool first = index == 0, last = index == n - 1;
        const float lo = first ? 0.0f : stops[(size_t)index - 1].position + 0.01f;
        const float hi = last ? 1.0f : stops[(size_t)index + 1].position - 0.01f;
        // The ends stay pinned; a lone stop counts as the last one.
        const float target = last ? 1.0f : first ? 0.0f : t;
        // Neighbours closer than 0.02 leave no room for both gaps, and std::clamp is undefined
        // when lo exceeds hi, so the midpoint is used: between 0.50 and 0.51, lo is 0.51, hi is
        // 0.50 and the stop goes to 0.505.
        stops[(size_t)index].position = lo <= hi ? std::clamp (target, lo, hi) : (lo + hi) * 0.5f;
        rebuildWhenCustom (a);
    }

    bool removeGradientStop (SpectralAnalyzer& a, int index)
    {
        auto& stops = a.gradientStops;
        const int n = (int)stops.size();
        if (n < 3 || index <= 0 || index >= n - 1)
            return false;
        stops.erase (stops.begin() + index);
        rebuildWhenCustom (a);
        return true;
    }

    void setScanLayerThemeColours (SpectralAnalyzer& a, bool on)
    {
        if (!on)
        {
            a.setColourScheme (a.colourScheme);
            return;
        }
        // Seeding replaces only the colours, each read at its stop's own position. It must come
        // before the rebuild, and the flag keeps a later switch from overwriting edited colours.
        if (!a.customGradient && !a.gradientSeeded)
        {
            for (auto& s : a.gradientStops)
                s.argb = spectrogramColour (a.colourScheme, s.position, 1.0f, juce::Colours::transparentBlack).withAlpha (1.0f).getARGB();
            a.gradientSeeded = true;
        }
        a.customGradient = true;
        a.rebuildGradientColourMap();
    }

    WaveformOverview readWaveformOverview (const juce::String& path)
    {
        WaveformOverview out;
        struct stat info {};
        // The check comes before any reader opens the path. stat follows symbolic links, so a link
        // to a regular file passes.
        if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
            return out;
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        if (reader == nullptr || reader->lengthInSamples <= 0 || !(reader->sampleRate > 0.0))
            return out;
        const juce::int64 length = reader->lengthInSamples;
        out.duration = (double)length / reader->sampleRate;
        out.peaks.assign ((size_t)WaveformOverview::kPeaks, 0.0f);
        const int channels = std::max (1, (int)reader->numChannels);
        constexpr int block = 65536;
        juce::AudioBuffer<float> buffer (channels, block);
        for (juce::int64 start = 0; start < length; start += block)
        {
            const int n = (int)std::min<juce::int64> (block, length - start);
            // A failed read keeps the peaks found so far and leaves the remaining ones at 0;
            // duration still covers the whole length.
            if (!reader->read (&buffer, 0, n, start, true, true))
                break;
            for (int i = 0; i < n; ++i)
            {
                float m = 0.0f;
                for (int c = 0; c < channels; ++c)
                    m = std::max (m, std::abs (buffer.getSample (c, i)));
                // Multiplies before dividing, in 64 bits, to spread the file evenly: with 1200
                // samples, 0 and 1 fall in bucket 0 and 1199 in bucket 599. A file of fewer than
                // 600 samples leaves some buckets at 0.
                const auto bucket = (size_t)std::min<juce::int64> ((start + i) * WaveformOverview::kPeaks / length, WaveformOverview::kPeaks - 1);
                out.peaks[bucket] = std::max (out.peaks[bucket], m);
            }
        }
        return out;
    }
} // namespace quillotone::scan
