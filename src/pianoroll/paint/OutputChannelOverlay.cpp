/*
 * Outlines each note that is routed to an output channel in that channel's colour and puts a
 * numbered badge on those large enough to hold one. Plain notes get a box made of whole-pixel
 * fills, and notes with pitch points or LFOs get two sampled lines along their upper and lower
 * edges. Colours and badge numbers are prepared once per paint and shared by all its notes. The
 * pass first lets the panel's drawing channel follow the primary selected note, then paints.
 */
#include "pianoroll/paint/OutputChannelOverlay.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::outputchannel
{
    // Steps of 7 around a wheel of 15 hues keep neighbouring channels far apart: channels 1, 2, 3
    // and 4 get steps 0, 7, 14 and 6. As 7 and 15 share no factor, 15 channels in a row differ,
    // and channel 16 returns to the hue of channel 1. Adding 15 before the second remainder keeps
    // the step non-negative for channel 0 and below.
    juce::Colour channelColour (int channel) noexcept
    {
        const int hueStep = ((channel * 7 - 7) % 15 + 15) % 15;
        return juce::Colour::fromHSV ((float) hueStep / 15.0f, 0.7f, 1.0f, 1.0f);
    }

    // About one step per 3 px: 90 px gives 30 steps, 10 px is raised to 8 and 3000 px is held at
    // 256, which bounds the cost of a very long note.
    int curveSampleCount (float widthPx) noexcept { return std::clamp ((int) (widthPx / 3.0f), 8, 256); }

    namespace
    {
        bool isCurved (const NoteData& n) { return !n.pitchPoints.empty() || !n.pitchLfos.empty(); }

        constexpr float lineWidth = 1.6f;

        // A plain note's outline: 2 px lines on the pixels either side of the rectangle's edges,
        // their corners left open (the look of a rounded rectangle of corner 3 at these sizes).
        // Whole-pixel fills keep thousands of routed notes cheap.
        void outlineBox (juce::Graphics& g, float x, float y, float w, float h)
        {
            // Each line covers the pixel before the rounded edge and the one after it. For x = 10,
            // y = 20, w = 40, h = 10 the corners are (9, 19) and (49, 29), c is 2, the horizontal
            // fills are 38 px long and the vertical ones 8 px.
            const int x0 = juce::roundToInt (x) - 1, x1 = juce::roundToInt (x + w) - 1;
            const int y0 = juce::roundToInt (y) - 1, y1 = juce::roundToInt (y + h) - 1;
            // The open corner shrinks on tiny boxes so the fills keep a positive length: a 2 px
            // high box gets c = 1 and sides of 2 px.
            const int c = std::min (2, std::min (x1 - x0, y1 - y0) / 2);
            const int across = x1 - x0 + 2 - 2 * c, down = y1 - y0 + 2 - 2 * c;
            g.fillRect (x0 + c, y0, across, 2);
            g.fillRect (x0 + c, y1, across, 2);
            g.fillRect (x0, y0 + c, 2, down);
            g.fillRect (x1, y0 + c, 2, down);
        }

        // One step of a sampled line: the whole-pixel box from one sample to the next, as thick as
        // the line.
        void lineStep (juce::Graphics& g, float x0, float y0, float x1, float y1)
        {
            // Samples must run from left to right. A step starts on the pixel where the one before
            // ended, and it is at least 1 px wide, so samples that fall in the same pixel column
            // still draw something.
            const int left = (int) std::floor (x0), right = std::max (left + 1, (int) std::floor (x1));
            // The box spans both heights, which keeps steep bends joined: samples at 20 and 26
            // fill rows 19 up to 27.
            const int top = (int) std::floor (std::min (y0, y1) - lineWidth * 0.5f);
            const int bottom = (int) std::ceil (std::max (y0, y1) + lineWidth * 0.5f);
            g.fillRect (left, top, right - left, bottom - top);
        }

        // The badges of one paint. The body is two whole-pixel fills in the channel's colour (its
        // corner pixels left out, as a corner of 2 px leaves them nearly clear); the number is
        // drawn once per channel into an image as small as its dark pixels and then copied, since
        // blending a whole badge image costs most of a busy view's paint.
        struct BadgeImages
        {
            struct Number
            {
                juce::Image image;
                juce::Point<int> offset;
            };
            std::array<Number, 17> numbers;
            int height = 0;

            // Numbers are rendered on first use and kept until another height is asked for, which
            // empties every slot. The returned reference points into the array, so use it before
            // calling again with a different height.
            const Number& get (int channel, int h)
            {
                if (h != height)
                {
                    for (auto& n : numbers)
                        n = {};
                    height = h;
                }
                auto& number = numbers[(size_t) std::clamp (channel, 0, 16)];
                if (number.image.isNull())
                {
                    juce::Image full (juce::Image::ARGB, badgeWidth, h, true);
                    {
                        // The inner scope destroys the Graphics before the pixels are read back,
                        // so the drawing is complete by then.
                        juce::Graphics bg (full);
                        bg.setColour (juce::Colour (0xFF0A0E1Au));
                        bg.setFont (juraSemiBoldFont (std::min ((float) h - 1.0f, 9.0f)));
                        bg.drawText (juce::String (channel), juce::Rectangle<int> (0, 0, badgeWidth, h), juce::Justification::centred, false);
                    }
                    juce::Rectangle<int> inked;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < badgeWidth; ++x)
                            if (full.getPixelAt (x, y).getAlpha() != 0)
                                inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
                    number.offset = inked.getPosition();
                    // The copy detaches the small image from the full one, whose pixels a clipped
                    // image would otherwise keep alive. A number without any ink gets a
                    // transparent 1x1 image, so the slot is no longer null and is not rendered
                    // again.
                    number.image = inked.isEmpty() ? juce::Image (juce::Image::ARGB, 1, 1, true) : full.getClippedImage (inked).createCopy();
                }
                return number;
            }

            static constexpr int badgeWidth = 13;
        };

        // The body uses whatever colour g currently holds, so the caller must set the channel's
        // colour first. The two overlapping fills leave out just the four corner pixels.
        void drawBadge (juce::Graphics& g, BadgeImages& badges, int channel, int x, int y, int h)
        {
            g.fillRect (x + 1, y, BadgeImages::badgeWidth - 2, h);
            g.fillRect (x, y + 1, BadgeImages::badgeWidth, std::max (0, h - 2));
            const auto& number = badges.get (channel, h);
            g.drawImageAt (number.image, x + number.offset.x, y + number.offset.y);
        }
    } // namespace

    void paintOutputChannelOverlay (juce::Graphics& g, const RollView& view, const NoteSequence::NoteList& notes, Stats* stats)
    {
        if (std::none_of (notes.begin(), notes.end(), [] (const NoteData& n) { return n.outputChannel >= 1; }))
            return;
        const auto area = view.getNoteArea();
        const float areaLeft = area[0], areaRight = area[0] + area[2];
        const float top = std::min (area[1], (float) view.height);
        const float rowHeight = view.getRowHeight();
        const float pxPerBeat = view.getPixelsPerBeat();
        const float areaTop = top, areaBottom = (float) view.height;
        BadgeImages badges;
        std::array<juce::Colour, 17> colours;
        // Indexed directly by channel, so entry 0 is only filler. Channels above 16 have no entry
        // and get their colour computed on the spot.
        for (size_t c = 0; c < colours.size(); ++c)
            colours[c] = channelColour ((int) c);

        // The clip cuts outlines and curves at the key column and at the top of the note area.
        // Inside the loop notes are skipped with continue, never return, so that the restoreState
        // at the end is always reached.
        g.saveState();
        g.reduceClipRegion (juce::Rectangle<float> (areaLeft, top, std::max (0.0f, area[2]), std::max (0.0f, (float) view.height - top)).toNearestInt());
        for (const auto& n : notes)
        {
            if (n.outputChannel < 1)
                continue;
            const float left = view.beatToX (n.startBeat);
            const float w = (float) n.lengthBeats * pxPerBeat;
            const float right = left + w;
            // Notes wholly left or right of the area are dropped, as are those under 2 px wide.
            // Curved notes have no vertical test below, because a bend can carry them into view
            // from a row outside it.
            if (right < areaLeft || left > areaRight || w < 2.0f)
                continue;
            const double basePitch = n.noteNumber + n.microPitch;
            float badgeTop = 0.0f;
            g.setColour (n.outputChannel < (int) colours.size() ? colours[(size_t) n.outputChannel] : channelColour (n.outputChannel));
            if (!isCurved (n))
            {
                const float y = view.pitchToY (basePitch);
                if (y > areaBottom || y + rowHeight < areaTop)
                    continue;
                outlineBox (g, left + 1.0f, y + 1.0f, std::max (w - 2.0f, 2.0f), rowHeight - 2.0f);
                badgeTop = y;
            }
            else
            {
                // With n steps there are n + 1 samples, and the first only sets the starting point
                // and the badge's height. The lines run 1 px inside the row's upper and lower
                // edges, with no strokes closing the ends.
                const int steps = curveSampleCount (w);
                float px = left, py = 0.0f;
                for (int i = 0; i <= steps; ++i)
                {
                    const double u = (double) i / steps;
                    const float x = left + w * (float) u;
                    const float y = view.pitchToY (basePitch + n.pitchOffsetAtFraction (u));
                    if (i == 0)
                        badgeTop = y;
                    else
                    {
                        lineStep (g, px, py + 1.0f, x, y + 1.0f);
                        lineStep (g, px, py + rowHeight - 1.0f, x, y + rowHeight - 1.0f);
                    }
                    px = x;
                    py = y;
                }
                if (stats != nullptr)
                    stats->curveSamples.push_back (steps);
            }
            if (stats != nullptr)
                ++stats->outlined;
            // The badge is 13 px wide and starts 3 px into the note, so short notes go without. At
            // the smallest row height of 9 px it is 5 px high.
            if (w > 24.0f && rowHeight >= 9.0f)
            {
                const int h = (int) std::round (rowHeight - 4.0f);
                drawBadge (g, badges, n.outputChannel, (int) std::round (left + 3.0f), (int) std::round (badgeTop + 2.0f), h);
                if (stats != nullptr)
                    stats->badgeChannels.push_back (n.outputChannel);
            }
        }
        g.restoreState();
    }

    // The channel is adopted only when the current note changes, so a channel set afterwards
    // stays: moving from note 5 to note 7 on channel 3 gives 3, and a later 9 is kept while note 7
    // remains current.
    void followCurrentNote (int& drawOutputChannel, int& followedNoteId, int currentNoteId, const NoteSequence::NoteList& notes)
    {
        if (currentNoteId == followedNoteId)
            return;
        // Recorded even for a negative id, so clearing the selection keeps the drawing channel,
        // yet picking the same note again adopts its channel anew. An id that is not in the list
        // is recorded too and not searched for again.
        followedNoteId = currentNoteId;
        if (currentNoteId < 0)
            return;
        const auto it = std::find_if (notes.begin(), notes.end(), [currentNoteId] (const NoteData& n) { return n.id == currentNoteId; });
        if (it != notes.end())
            drawOutputChannel = it->outputChannel;
    }

    void drawOutputChannelPass (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        // Without panels there is nothing to store the followed channel in, but the overlay is
        // still painted.
        if (f.panels != nullptr)
            followCurrentNote (f.panels->drawOutputChannel, f.panels->drawOutputChannelNoteId, f.state.selection.primaryNoteId,
                               f.model.localNotes);
        paintOutputChannelOverlay (g, f.view, f.model.localNotes);
    }
} // namespace quillotone::outputchannel
