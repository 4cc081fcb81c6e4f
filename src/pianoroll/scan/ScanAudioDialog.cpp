/*
 * Runs the dialog that sets up an audio scan: which section of the file, which channel, how much
 * detail, and whether the result is a new layer or replaces one. Painting lays out the rectangles
 * that presses, double-clicks and the cursor are later tested against, so a paint has to come
 * before any of those. The finished dialog is cached as a picture and redrawn when a hash of its
 * visible state changes. The waveform arrives separately: a numbered request is handed out, and
 * the overview is taken in only if it carries the latest number.
 */
#include "pianoroll/scan/ScanAudioDialog.h"

#include "ui/StyleFonts.h"
#include "pianoroll/scan/ScanPanelRows.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scan
{
    // Negative times count as zero. Seconds are padded to four characters with one decimal, so
    // 83.4 gives 1 minute and 23.4 left, "1:23.4", and 5 gives "0:05.0".
    juce::String formatScanTime (double seconds)
    {
        const double t = std::max (seconds, 0.0);
        const int minutes = (int)(t / 60.0);
        return juce::String (minutes) + ":" + juce::String::formatted ("%04.1f", t - 60.0 * minutes);
    }

    // Accepts both kinds of slash, whatever the platform. With no slash the index is -1, so the
    // name starts at 0 and the whole string is used.
    juce::String scanFileBaseName (const juce::String& path)
    {
        const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
        auto name = path.substring (slash + 1);
        const int dot = name.lastIndexOfChar ('.');
        // Only the last extension goes, so "take.2.wav" becomes "take.2". A dot in first place is
        // kept, as cutting there would leave an empty name.
        return dot > 0 ? name.substring (0, dot) : name;
    }

    // Turns a detail code into its position among the six segments. An unknown code falls back to
    // the first segment, so the result can index the hints directly.
    int detailSegmentFor (int code)
    {
        for (int i = 0; i < 6; ++i)
            if (kDetailCodes[(size_t)i] == code)
                return i;
        return 0;
    }

    // The hints stand in the order of kDetailCodes and of the segment labels in paintDialog;
    // reordering one means reordering all three.
    juce::String detailHint (int code)
    {
        static const char* const hints[] = {"Voice, whistle, leads - sharpest motion", "Balanced - most melodic sources",
                                            "Finer pitch, slower - sustained parts",   "Bass and drones",
                                            "Deep bass - very time-smeared",           "Full mixes - softens moving pitch"};
        return hints[detailSegmentFor (code)];
    }

    // Sets the choices back to their defaults for a newly opened file, apart from the detail,
    // which follows the caller. The waveform and section are not touched here; nextRequest clears
    // those.
    void ScanAudioDialog::reset (const juce::String& filePath, int activeDetail)
    {
        path = filePath;
        matchTempo = false;
        addAsNewLayer = true;
        channel = 0;
        detail = activeDetail;
        open = true;
    }

    // Drops the old waveform and section and returns the number the new overview must carry.
    // Raising the number is what makes a late answer for an earlier file fail the check in
    // acceptOverview.
    uint32_t ScanAudioDialog::nextRequest()
    {
        ++request;
        peaks.clear();
        section.fileSeconds = section.start = section.end = 0.0;
        section.dragPart = 0;
        return request;
    }

    // Takes the waveform over and selects the whole file. A result with an outdated number is
    // refused before anything changes, so it cannot overwrite the current file's section.
    bool ScanAudioDialog::acceptOverview (uint32_t n, std::vector<float> newPeaks, double duration)
    {
        if (n != request)
            return false;
        peaks = std::move (newPeaks);
        section.fileSeconds = duration;
        section.start = 0.0;
        section.end = duration;
        return true;
    }

    // Gives the start and end in seconds, or {-1, -1} to mean the whole file. Callers should test
    // for a negative start rather than compare against the duration.
    std::pair<double, double> ScanAudioDialog::sectionForScan() const
    {
        const double d = section.fileSeconds;
        // A section counts when it is longer than 0.05 s and at least one end has been pulled in
        // by more than 0.01 s. In a 10 s file, 2 to 5 is returned as it is, while 0 to 9.995 is
        // treated as the whole file.
        const bool used = d > 0.0 && section.end > section.start + 0.05 && (section.start > 0.01 || section.end < d - 0.01);
        return used ? std::pair {section.start, section.end} : std::pair {-1.0, -1.0};
    }

    // The file name keeps its extension here, and a chosen section is appended: 2 to 5 s of
    // song.wav gives "song.wav [0:02.0-0:05.0]". That tells apart layers made from different parts
    // of one file.
    juce::String ScanAudioDialog::layerName() const
    {
        const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
        auto name = path.substring (slash + 1);
        const auto [start, end] = sectionForScan();
        if (start >= 0.0)
            name << " [" << formatScanTime (start) << "-" << formatScanTime (end) << "]";
        return name;
    }

    namespace
    {
        // The right and bottom edges are excluded, so a point on the border between two
        // neighbouring segments belongs to the right-hand one. Empty rectangles never match, which
        // is how controls that are not laid out stay inert.
        bool inside (const juce::Rectangle<float>& r, juce::Point<float> p)
        {
            return !r.isEmpty() && p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
        }

        // One dim serves the roll around the dialog, the ground inside the cached picture and the
        // in-place path. If they differed, the edge of the picture's area would show.
        constexpr juce::uint32 dimColour = scanDialogDim;

        // The height is a fixed 338 units plus 44 a row: 558 with five rows when standalone, 514
        // with four otherwise. paintDialog works out the same size itself, so a change here has to
        // be made there too, or the picture's area no longer fits what is drawn.
        juce::Rectangle<float> dialogBounds (const ScanAudioScene& scene)
        {
            const int rows = scene.standalone ? 5 : 4;
            return juce::Rectangle<float> (720.0f * scene.scale, (62.0f + 276.0f + (float) rows * 44.0f) * scene.scale)
                .withCentre (scene.area.getCentre());
        }

        // Hashes the values as doubles in a fixed order, continuing from the seed. Converting them
        // to one type leaves no padding bytes to disturb the hash, and the bools, ints, floats and
        // 32-bit colours passed in convert exactly.
        template <typename... T>
        juce::uint64 keyOf (juce::uint64 seed, const T&... values)
        {
            const double numbers[] = {(double) values...};
            return hashBytes (seed, numbers, sizeof (numbers));
        }

        // Lays out a row of equal segments ending at the right edge and writes their rectangles to
        // out, which must have room for one per label. The rectangles are written even when draw
        // is false, since presses need them whatever the clip.
        void drawSegments (juce::Graphics& g, const juce::StringArray& labels, float right, float top, float w, float h, int selected,
                           int disabled, float fontHeight, juce::Colour accent, float s, juce::Rectangle<float>* out, bool draw)
        {
            const int n = labels.size();
            // Counting back from the right edge keeps the rows flush: three channel segments of 76
            // units start 228 units to the left of it.
            const float left = right - w * (float)n;
            for (int i = 0; i < n; ++i)
            {
                const juce::Rectangle<float> r (left + w * (float)i, top, w, h);
                out[i] = r;
                if (!draw)
                    continue;
                juce::Path shape;
                const float c = 6.0f * s;
                // The four flags choose which corners are rounded: the left pair on the first
                // segment and the right pair on the last, so the row reads as one pill.
                shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), c, c, i == 0, i == n - 1, i == 0, i == n - 1);
                juce::Colour fill (0x10FFFFFFu), line (0x24FFFFFFu), text (0xFF8FA0B5u);
                // Disabled is tested before selected, so a segment that is both looks disabled. An
                // index of -1 means no segment is disabled.
                if (i == disabled)
                {
                    fill = juce::Colour (0x08000000u);
                    line = juce::Colour (0x10FFFFFFu);
                    text = juce::Colour (0xFF46556Bu);
                }
                else if (i == selected)
                {
                    fill = accent.withAlpha (0.18f);
                    line = accent.withAlpha (0.85f);
                    text = juce::Colours::white;
                }
                g.setColour (fill);
                g.fillPath (shape);
                g.setColour (line);
                g.strokePath (shape, juce::PathStrokeType (1.0f * s));
                g.setFont (sairaSemiBoldFont (fontHeight));
                g.setColour (text);
                g.drawText (labels[i], r, juce::Justification::centred, false);
            }
        }
    } // namespace

    // The whole-pixel area the dialog can touch, cut to the roll. paint uses it both as the hole
    // in the dim and as the picture's bounds, so the two meet without a gap or an overlap.
    juce::Rectangle<int> scanDialogArea (const ScanAudioScene& scene)
    {
        // The outline reaches half its width beyond the dialog's edge.
        return dialogBounds (scene)
            .expanded (std::ceil (0.5f * scene.scale) + 1.0f)
            .getSmallestIntegerContainer()
            .getIntersection (scene.area.getSmallestIntegerContainer());
    }

    // One hash for each part of the dialog, over the state that part is drawn from. Anything new
    // that paintDialog reads has to be added to a key here, or the cached picture will go on
    // showing the old value.
    ScanDialogKeys ScanAudioDialog::partKeys (const ScanAudioScene& scene, float device) const
    {
        constexpr juce::uint64 seed = 0xCBF29CE484222325ull;
        ScanDialogKeys k {};
        k[partWhole] = keyOf (seed, scene.area.getX(), scene.area.getY(), scene.area.getWidth(), scene.area.getHeight(), scene.scale, device,
                              scene.accent.getARGB(), scene.standalone);
        // The path is hashed on top of the geometry, so a new file name changes the key of the
        // whole dialog.
        k[partWhole] = hashBytes (k[partWhole], path.toRawUTF8(), path.getNumBytesAsUTF8());
        // The peaks seed the hash of the section's times, so a new waveform and a dragged end both
        // change this part's key.
        k[partSection] = keyOf (hashBytes (seed, peaks.data(), peaks.size() * sizeof (float)), section.start, section.end, section.fileSeconds);
        k[partBpm] = keyOf (seed, scene.bpmFocused);
        k[partChannel] = keyOf (seed, channel);
        k[partDetail] = keyOf (seed, detail);
        k[partAddAs] = keyOf (seed, addAsNewLayer, scene.canReplace);
        k[partMatch] = keyOf (seed, matchTempo);
        return k;
    }

    // Dims the roll around the dialog, rebuilds the cached picture if its key has changed, then
    // lays it in place. While the key holds, a repaint costs the fill and one image.
    void ScanAudioDialog::paint (juce::Graphics& g, const ScanAudioScene& scene)
    {
        const juce::Colour dim (dimColour);
        const auto roll = scene.area.getSmallestIntegerContainer();
        // The picture holds the dialog with its outline and the dim under it (dimming, then the
        // dialog over it, is the same as laying the dialog-over-dim on the roll): each pixel of the
        // roll is blended once.
        const auto area = scanDialogArea (scene);
        {
            // The excluded region has to be undone before the picture is drawn, as it covers
            // exactly the picture's area; the saved state ends with this block.
            juce::Graphics::ScopedSaveState around (g);
            g.excludeClipRegion (area);
            g.setColour (dim);
            g.fillRect (roll);
        }
        // Physical pixels per logical unit, so the picture is as sharp as the screen. The lower
        // limit keeps the 1 / pictureScale below from dividing by zero.
        const float device = std::max (0.25f, std::abs (g.getInternalContext().getPhysicalPixelScaleFactor()));
        const auto keys = partKeys (scene, device);
        const auto key = hashBytes (0, keys.data(), sizeof (keys));
        if (!picture.isValid() || key != pictureKey)
        {
            // The dialog drawn once into its own picture (which also lays out its rectangles), then
            // laid over the dimmed roll: compositing it whole gives what drawing it in place would.
            pictureArea = area;
            pictureKey = key;
            pictureScale = device;
            // Sized in device pixels: 724 units at a factor of 1.5 give 1086. At least one pixel a
            // side is kept, since the area can be empty when the roll has no size.
            picture = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float)pictureArea.getWidth() * device)),
                                   std::max (1, juce::roundToInt ((float)pictureArea.getHeight() * device)), true);
            juce::Graphics pg (picture);
            // Moves the area's corner to the origin first and scales second, so paintDialog can go
            // on using the roll's coordinates. In the other order the shift would be in device
            // pixels and miss.
            pg.addTransform (juce::AffineTransform::translation ((float)-pictureArea.getX(), (float)-pictureArea.getY()).scaled (device));
            pg.setColour (dim);
            pg.fillRect (pictureArea);
            paintDialog (pg, scene);
        }
        // Restored on each paint, even when the picture is reused and paintDialog does not run, so
        // the section's strip matches the layout presses are tested against.
        section.strip = rects.strip;
        // Undoes the picture's scale, then moves it to its place, the reverse of the transform it
        // was drawn with.
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / pictureScale)
                                             .translated ((float)pictureArea.getX(), (float)pictureArea.getY()));
    }

    // Draws straight into the given context, without the picture. The cache and its key are left
    // as they are, so a later paint can still reuse them.
    void ScanAudioDialog::paintInPlace (juce::Graphics& g, const ScanAudioScene& scene)
    {
        g.setColour (juce::Colour (dimColour));
        g.fillRect (scene.area.getSmallestIntegerContainer());
        paintDialog (g, scene);
        section.strip = rects.strip;
    }

    // Lays out the dialog from the top down and draws the parts that meet the clip. Layout and
    // drawing are kept apart throughout: skipping a part must not skip its rectangle, its area or
    // the step to the next row.
    void ScanAudioDialog::paintDialog (juce::Graphics& g, const ScanAudioScene& scene)
    {
        const float s = scene.scale;
        const auto accent = scene.accent;
        const int rows = scene.standalone ? 5 : 4;
        const float dw = 720.0f * s, dh = (62.0f + 276.0f + (float)rows * 44.0f) * s;
        const auto dialog = juce::Rectangle<float> (dw, dh).withCentre (scene.area.getCentre());
        // Clears the last layout first, so a control that is not laid out this time, such as the
        // tempo switch outside standalone, cannot be hit through an old rectangle.
        rects = {};
        rects.dialog = dialog;
        // Only what meets the clip is drawn (a part drawn again alone costs its own area); the
        // rectangles and the part areas are laid out whatever the clip.
        const auto shows = [&g] (juce::Rectangle<int> r) { return g.clipRegionIntersects (r); };
        areas[partWhole] = scanDialogArea (scene);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF20E1220u), dialog.getY(), juce::Colour (0xF2060A12u), dialog.getBottom()));
        g.fillRoundedRectangle (dialog, 10.0f * s);
        g.setColour (juce::Colour (0xFF39465Eu));
        g.drawRoundedRectangle (dialog, 10.0f * s, 1.0f * s);

        const float dx = dialog.getX(), dy = dialog.getY();
        float ty = dy + 24.0f * s;
        if (shows (juce::Rectangle<float> (dx + 30.0f * s, ty, dw - 60.0f * s, 82.0f * s).getSmallestIntegerContainer()))
        {
            g.setFont (sairaSemiBoldFont (20.0f));
            g.setColour (juce::Colours::white);
            g.drawText ("Scan Audio", juce::Rectangle<float> (dx + 30.0f * s, ty, dw - 60.0f * s, 26.0f * s), juce::Justification::centredLeft, false);
            const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
            g.setFont (juraSemiBoldFont (14.0f));
            g.setColour (lightened (accent, 1.0f / 1.2f));
            g.drawText (path.substring (slash + 1), juce::Rectangle<float> (dx + 30.0f * s, ty + 34.0f * s, dw - 60.0f * s, 20.0f * s),
                        juce::Justification::centredLeft, true);
            g.setFont (juraMediumFont (13.0f));
            g.setColour (juce::Colour (0xFFA9B6C8u));
            g.drawText ("Maps the file's frequencies onto the roll as a spectrogram. Long files take a moment.",
                        juce::Rectangle<float> (dx + 30.0f * s, ty + 62.0f * s, dw - 60.0f * s, 18.0f * s), juce::Justification::centredLeft, true);
        }
        // Steps past the title, file name and description by the same amount whether or not they
        // were drawn, as the panel's position depends on it.
        ty += 34.0f * s + 28.0f * s + 32.0f * s;

        // The height is 62 for the section, 44 for each further row and 20 for the margins above
        // and below. A new row must be counted in rows here and in dialogBounds.
        const juce::Rectangle<float> panel (dx + 30.0f * s, ty, dw - 60.0f * s, ((float)rows * 44.0f + 62.0f + 20.0f) * s);
        g.setColour (juce::Colour (0x2E000000u));
        g.fillRoundedRectangle (panel, 8.0f * s);
        g.setColour (juce::Colour (0x14FFFFFFu));
        g.drawRoundedRectangle (panel, 8.0f * s, 1.0f * s);
        const float cx = panel.getX() + 16.0f * s, cw = panel.getWidth() - 32.0f * s, right = cx + cw;
        // The top of the current row. Each row below adds its own height once it is done, so their
        // order in the code is their order on screen.
        float row = panel.getY() + 10.0f * s;
        // A row's area: its label, hint and controls, the outlines' reach included. It reaches on
        // past the dialog's right edge, as the framework's fills lose a little of the last column
        // of a clip that cuts them there.
        const auto rowArea = [&] (float height)
        {
            const auto r = juce::Rectangle<float> (cx - 3.0f * s, row - 1.0f * s, cw + 6.0f * s, height + 2.0f * s).getSmallestIntegerContainer();
            return r.withRight (std::max (r.getRight(), areas[partWhole].getRight()));
        };

        const auto label = [&] (const juce::String& text, const juce::String& hint)
        {
            g.setFont (sairaSemiBoldFont (13.5f));
            g.setColour (juce::Colour (0xFFCFD9E6u));
            g.drawText (text, juce::Rectangle<float> (cx, row + (hint.isNotEmpty() ? 3.0f : 10.0f) * s, 260.0f * s, 20.0f * s),
                        juce::Justification::centredLeft, true);
            if (hint.isNotEmpty())
            {
                g.setFont (juraMediumFont (10.5f));
                g.setColour (juce::Colour (0xFF6B7C94u));
                g.drawText (hint, juce::Rectangle<float> (cx, row + 22.0f * s, 270.0f * s, 14.0f * s), juce::Justification::centredLeft, true);
            }
        };

        // Section.
        const bool loaded = hasOverview();
        // The strip takes what is left beyond the 280 units kept for the label. At a scale of 1
        // the row is 628 wide, so the strip is 348.
        const juce::Rectangle<float> strip (cx + 280.0f * s, row + 4.0f * s, right - (cx + 280.0f * s), 46.0f * s);
        rects.strip = strip;
        section.strip = strip;
        areas[partSection] = rowArea (62.0f * s);
        if (shows (areas[partSection]))
        {
            label ("Section", loaded ? "Drag an end, or the middle. Double-click resets." : "Reading the file...");
            g.setColour (juce::Colour (0xFF0A0F1Au));
            g.fillRoundedRectangle (strip, 7.0f * s);
            if (loaded)
            {
                const double d = section.fileSeconds;
                const float xs = strip.getX() + (float)(section.start / d) * strip.getWidth();
                const float xe = strip.getX() + (float)(section.end / d) * strip.getWidth();
                g.setColour (accent.withAlpha (0.1f));
                g.fillRect (juce::Rectangle<float> (xs, strip.getY() + 1.0f * s, xe - xs, strip.getHeight() - 2.0f * s));
                // The index clamps in the loop below need at least one peak, which is why this
                // sits in the loaded branch.
                const int n = (int)peaks.size();
                const float mid = strip.getCentreY();
                const auto inColour = accent.withAlpha (0.85f), outColour = juce::Colour (0x30FFFFFFu);
                // One bar a whole pixel column, as tall as the loudest peak falling in it: the strip
                // costs one plain fill a column however many peaks there are, and the bars do not
                // smear into each other where more than one peak shares a pixel.
                const int c0 = (int)std::floor (strip.getX()), c1 = (int)std::ceil (strip.getRight());
                // Peaks per pixel column. With 1000 peaks over 400 pixels it is 2.5, so the column
                // 10 pixels in covers 25 to 27.5, rounded outwards to the peaks 25, 26 and 27.
                const float perPixel = (float)n / std::max (1.0f, strip.getWidth());
                juce::RectangleList<float> inside, outside;
                inside.ensureStorageAllocated (c1 - c0);
                outside.ensureStorageAllocated (c1 - c0);
                for (int c = c0; c < c1; ++c)
                {
                    // The first column can start left of the strip, as c0 is rounded down, which
                    // would give a negative index without the clamp.
                    const int i0 = std::clamp ((int)std::floor (((float)c - strip.getX()) * perPixel), 0, n - 1);
                    // The end is kept at least one past the start, so max_element is never given
                    // an empty range, even where several columns share one peak.
                    const int i1 = std::clamp ((int)std::ceil (((float)c + 1.0f - strip.getX()) * perPixel), i0 + 1, n);
                    const float peak = *std::max_element (peaks.begin() + i0, peaks.begin() + i1);
                    // Full level reaches 19 units from the middle of a strip 23 units high each
                    // way, leaving 4 clear at the edges. Silence still draws a line two pixels
                    // high.
                    const float half = std::max (1.0f, juce::jlimit (0.0f, 1.0f, peak) * (23.0f - 4.0f) * s);
                    // A column is coloured as in or out by its centre, so it belongs wholly to one
                    // side and none is drawn twice.
                    const float centre = (float)c + 0.5f;
                    (centre >= xs && centre <= xe ? inside : outside).addWithoutMerging ({(float)c, mid - half, 1.0f, 2.0f * half});
                }
                g.setColour (inColour);
                g.fillRectList (inside);
                g.setColour (outColour);
                g.fillRectList (outside);
                const auto handle = lightened (accent, 1.0f / 1.2f);
                for (const float ex : {xs, xe})
                {
                    g.setColour (handle);
                    g.fillRoundedRectangle (ex - 3.0f * s, strip.getY(), 6.0f * s, strip.getHeight(), 3.0f * s);
                    g.setColour (juce::Colours::black.withAlpha (0.5f));
                    for (int k = -1; k <= 1; ++k)
                        g.fillRect (ex - 1.0f * s, mid + (float)k * 5.0f * s - 1.0f * s, 2.0f * s, 2.0f * s);
                }
                g.setFont (juraSemiBoldFont (10.5f));
                g.setColour (juce::Colours::white.withAlpha (0.9f));
                // For 2 to 5 s of a 10 s file this reads "0:02.0 - 0:05.0   (3.0 s of 10.0 s)".
                const auto readout = formatScanTime (section.start) + " - " + formatScanTime (section.end) + "   ("
                                     + juce::String (section.end - section.start, 1) + " s of " + juce::String (d, 1) + " s)";
                g.drawText (readout, juce::Rectangle<float> (strip.getX() + 8.0f * s, strip.getY() + 2.0f * s, strip.getWidth() - 16.0f * s, 14.0f * s),
                            juce::Justification::centredRight, false);
            }
            else
            {
                g.setFont (juraMediumFont (11.0f));
                g.setColour (juce::Colour (0xFF5F7089u));
                g.drawText ("waveform", strip, juce::Justification::centred, false);
            }
            g.setColour (juce::Colour (0xFF3D4A60u));
            g.drawRoundedRectangle (strip, 7.0f * s, 1.0f * s);
        }
        row += 62.0f * s;

        // Audio BPM: the box; the text field lies over it. Its label never changes: the part is the box.
        const juce::Rectangle<float> box (right - 124.0f * s, row + 4.0f * s, 124.0f * s, 34.0f * s);
        rects.bpmBox = box;
        // Inset from the box so that the text field leaves the outline drawn here visible around
        // it.
        bpmFieldBounds = box.withTrimmedLeft (6.0f * s).withTrimmedRight (6.0f * s).withTrimmedTop (4.0f * s).withTrimmedBottom (4.0f * s).toNearestInt();
        areas[partBpm] = box.expanded (2.0f * s + 1.0f).getSmallestIntegerContainer().withRight (areas[partWhole].getRight());
        if (shows (rowArea (44.0f * s)))
            label ("Audio BPM", "Empty = project tempo. Set it if the audio has its own.");
        if (shows (areas[partBpm]))
        {
            g.setColour (juce::Colour (0xFF0A0F1Au));
            g.fillRoundedRectangle (box, 7.0f * s);
            if (scene.bpmFocused)
            {
                g.setColour (accent);
                g.drawRoundedRectangle (box, 7.0f * s, 1.4f * s);
            }
            else
            {
                g.setColour (juce::Colour (0xFF3D4A60u));
                g.drawRoundedRectangle (box, 7.0f * s, 1.0f * s);
            }
        }
        row += 44.0f * s;

        areas[partChannel] = rowArea (44.0f * s);
        const bool channelShows = shows (areas[partChannel]);
        if (channelShows)
            label ("Channel", "A part living in one side scans cleaner alone.");
        // The channel is clamped for display, and -1 leaves all three segments enabled. The
        // rectangles go to rects.channels in the order press uses as channel numbers.
        drawSegments (g, {"Mono", "Left", "Right"}, right, row + 6.0f * s, 76.0f * s, 30.0f * s, juce::jlimit (0, 2, channel), -1, 12.5f, accent, s,
                      rects.channels.data(), channelShows);
        row += 44.0f * s;

        areas[partDetail] = rowArea (44.0f * s);
        const bool detailShows = shows (areas[partDetail]);
        if (detailShows)
            label ("Detail (FFT)", detailHint (detail));
        // The six labels must match the order of kDetailCodes, since press turns the index of the
        // hit segment back into a code.
        drawSegments (g, {"512", "1K", "2K", "4K", "8K", "BLND"}, right, row + 6.0f * s, 54.0f * s, 30.0f * s, detailSegmentFor (detail), -1, 11.5f,
                      accent, s, rects.details.data(), detailShows);
        row += 44.0f * s;

        areas[partAddAs] = rowArea (44.0f * s);
        const bool addAsShows = shows (areas[partAddAs]);
        if (addAsShows)
            label ("Add as", "Keep both for A/B, or replace the selected layer.");
        // With nothing to replace, "New layer" is shown as chosen whatever the stored flag says,
        // and the second segment is drawn disabled.
        const int addSelected = addAsNewLayer || !scene.canReplace ? 0 : 1;
        drawSegments (g, {"New layer", "Replace active"}, right, row + 6.0f * s, 116.0f * s, 30.0f * s, addSelected, scene.canReplace ? -1 : 1, 11.5f,
                      accent, s, rects.addAs.data(), addAsShows);
        row += 44.0f * s;

        // Cleared first, so that outside standalone no area from an earlier layout is left behind.
        areas[partMatch] = {};
        if (scene.standalone)
        {
            const juce::Rectangle<float> sw (right - 38.0f * s, row + 11.0f * s, 38.0f * s, 19.0f * s);
            // The target is larger than the switch drawn: 38 by 19 units grow by 8 on each side to
            // 54 by 35.
            rects.match = sw.expanded (8.0f * s);
            areas[partMatch] = rowArea (44.0f * s);
        }
        if (scene.standalone && shows (areas[partMatch]))
        {
            label ("Match project tempo", "Sets Quillotone's transport to this BPM.");
            const juce::Rectangle<float> sw (right - 38.0f * s, row + 11.0f * s, 38.0f * s, 19.0f * s);
            g.setColour (matchTempo ? accent.withAlpha (0.85f) : juce::Colour (0x26FFFFFFu));
            g.fillRoundedRectangle (sw, 9.5f * s);
            const float knob = sw.getHeight() - 4.0f * s;
            g.setColour (matchTempo ? juce::Colours::white : juce::Colour (0xFF8B99ADu));
            g.fillEllipse (matchTempo ? sw.getRight() - 2.0f * s - knob : sw.getX() + 2.0f * s, sw.getY() + 2.0f * s, knob, knob);
        }

        // Buttons.
        const float by = dialog.getBottom() - (22.0f + 36.0f) * s;
        const juce::Rectangle<float> scan (dialog.getRight() - 30.0f * s - 110.0f * s, by, 110.0f * s, 36.0f * s);
        const juce::Rectangle<float> cancel (scan.getX() - 12.0f * s - 96.0f * s, by, 96.0f * s, 36.0f * s);
        rects.scan = scan;
        rects.cancel = cancel;
        // Leaving early is fine here because both rectangles are already stored and nothing after
        // this point lays anything out.
        if (!shows (cancel.getUnion (scan).expanded (2.0f * s).getSmallestIntegerContainer()))
            return;
        g.setColour (juce::Colour (0x14FFFFFFu));
        g.fillRoundedRectangle (cancel, 7.0f * s);
        g.setColour (juce::Colour (0x2EFFFFFFu));
        g.drawRoundedRectangle (cancel, 7.0f * s, 1.0f * s);
        g.setGradientFill (juce::ColourGradient::vertical (scaledColour (accent, 0.952381f), scan.getY(), scaledColour (accent, 0.7142857f), scan.getBottom()));
        g.fillRoundedRectangle (scan, 7.0f * s);
        g.setColour (scaledColour (accent, 0.6451613f));
        g.drawRoundedRectangle (scan, 7.0f * s, 1.0f * s);
        g.setFont (sairaSemiBoldFont (13.5f));
        g.setColour (juce::Colour (0xFFB8C4D6u));
        g.drawText ("Cancel", cancel, juce::Justification::centred, false);
        g.setColour (juce::Colours::white);
        g.drawText ("Scan", scan, juce::Justification::centred, false);
    }

    // Applies a press to the dialog's state and tells the caller what to do next: repaint,
    // confirm, cancel or nothing. The controls are tested before the dialog's own rectangle, which
    // contains them and would otherwise swallow the press.
    ScanAudioDialog::Press ScanAudioDialog::press (juce::Point<float> p, const ScanAudioScene& scene)
    {
        if (inside (rects.match, p))
        {
            matchTempo = !matchTempo;
            return Press::changed;
        }
        for (int i = 0; i < 3; ++i)
            if (inside (rects.channels[(size_t)i], p))
            {
                channel = i;
                return Press::changed;
            }
        for (int i = 0; i < 6; ++i)
            if (inside (rects.details[(size_t)i], p))
            {
                detail = kDetailCodes[(size_t)i];
                return Press::changed;
            }
        if (inside (rects.addAs[0], p))
        {
            addAsNewLayer = true;
            return Press::changed;
        }
        if (inside (rects.addAs[1], p))
        {
            // With no layer to replace the choice stays as it was, but the press is still taken,
            // so it does not reach the tests below.
            if (scene.canReplace)
                addAsNewLayer = false;
            return Press::changed;
        }
        // Before the overview has loaded there is no section to drag, and a press on the strip
        // falls through to the dialog, where it does nothing.
        if (inside (rects.strip, p) && hasOverview())
        {
            const double d = section.fileSeconds;
            const auto strip = rects.strip;
            const float xs = strip.getX() + (float)(section.start / d) * strip.getWidth();
            const float xe = strip.getX() + (float)(section.end / d) * strip.getWidth();
            const float tolerance = 9.0f * scene.scale;
            // The least length a press may leave between the ends: 0.1 s, or the whole file when
            // that is shorter, so the limit can be met in any file.
            const double shortest = std::min (0.1, d);
            // The start is tested first, so where both ends lie within reach of the pointer, the
            // start is the one taken.
            if (std::abs (p.x - xs) <= tolerance)
                section.dragPart = 1;
            else if (std::abs (p.x - xe) <= tolerance)
                section.dragPart = 2;
            else if (p.x > xs && p.x < xe)
            {
                section.dragPart = 3;
                // Remembers, in pixels, how far into the section it was grabbed, so that a drag
                // can keep the same spot under the pointer.
                section.grabOffset = p.x - xs;
            }
            else
            {
                // Outside the section the press becomes a time: 174 pixels into a strip 348 wide
                // is half of it, or 5 s in a 10 s file.
                const double t = juce::jlimit (0.0, d, (double)(p.x - strip.getX()) / strip.getWidth() * d);
                // The nearer end jumps to the pressed time and stays held for dragging. It stops
                // short of the other end by the least length, so the two cannot cross.
                if (std::abs (p.x - xe) > std::abs (p.x - xs))
                {
                    section.start = std::max (0.0, std::min (t, section.end - shortest));
                    section.dragPart = 1;
                }
                else
                {
                    section.end = std::min (d, std::max (t, section.start + shortest));
                    section.dragPart = 2;
                }
            }
            return Press::changed;
        }
        if (inside (rects.scan, p))
            return Press::confirm;
        if (inside (rects.cancel, p))
            return Press::cancel;
        // A press on the dialog's empty ground is absorbed; one outside the dialog gets past this
        // test and closes it as a cancel.
        if (inside (rects.dialog, p))
            return Press::nothing;
        return Press::cancel;
    }

    // Selects the whole file again. Returns false away from the strip or before a duration is
    // known, leaving the section alone.
    bool ScanAudioDialog::doubleClick (juce::Point<float> p)
    {
        if (!inside (rects.strip, p) || !(section.fileSeconds > 0.0))
            return false;
        section.start = 0.0;
        section.end = section.fileSeconds;
        // The press that came before the double-click may have begun a drag, which would pull the
        // section off again at the next movement.
        section.dragPart = 0;
        return true;
    }

    // Follows the order of the tests in press, so the cursor announces what a press would do:
    // resize at an end, drag in the middle, point where an end would jump to.
    juce::MouseCursor::StandardCursorType ScanAudioDialog::cursorAt (juce::Point<float> p) const
    {
        using C = juce::MouseCursor;
        if (inside (rects.strip, p) && section.fileSeconds > 0.0)
        {
            const double d = section.fileSeconds;
            const auto strip = rects.strip;
            const float xs = strip.getX() + (float)(section.start / d) * strip.getWidth();
            const float xe = strip.getX() + (float)(section.end / d) * strip.getWidth();
            // No scene is passed in, so the scale is read back from the strip, which is laid out
            // 46 units high. A strip of 69 pixels means 1.5, and the reach becomes 13.5 pixels,
            // the same as in press.
            const float tolerance = 9.0f * (strip.getHeight() / 46.0f);
            if (std::abs (p.x - xs) <= tolerance || std::abs (p.x - xe) <= tolerance)
                return C::LeftRightResizeCursor;
            if (p.x > xs && p.x < xe)
                return C::DraggingHandCursor;
            return C::PointingHandCursor;
        }
        bool overButton = inside (rects.scan, p) || inside (rects.cancel, p) || inside (rects.match, p);
        for (const auto& r : rects.channels)
            overButton = overButton || inside (r, p);
        for (const auto& r : rects.details)
            overButton = overButton || inside (r, p);
        for (const auto& r : rects.addAs)
            overButton = overButton || inside (r, p);
        return overButton ? C::PointingHandCursor : C::NormalCursor;
    }
} // namespace quillotone::scan
