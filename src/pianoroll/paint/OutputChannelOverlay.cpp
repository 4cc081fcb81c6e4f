#include "pianoroll/paint/OutputChannelOverlay.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::outputchannel
{
    juce::Colour channelColour (int channel) noexcept
    {
        const int hueStep = ((channel * 7 - 7) % 15 + 15) % 15;
        return juce::Colour::fromHSV ((float) hueStep / 15.0f, 0.7f, 1.0f, 1.0f);
    }

    int curveSampleCount (float widthPx) noexcept { return std::clamp ((int) (widthPx / 3.0f), 8, 256); }

    namespace
    {
        bool isCurved (const NoteData& n) { return !n.pitchPoints.empty() || !n.pitchLfos.empty(); }

        void paintBadge (juce::Graphics& g, int channel, float left, float top, float rowHeight, juce::Colour colour)
        {
            const juce::Rectangle<float> badge (left + 3.0f, top + 2.0f, 13.0f, rowHeight - 4.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (badge, 2.0f);
            g.setColour (juce::Colour (0xFF0A0E1Au));
            g.setFont (juraSemiBoldFont (std::min (rowHeight - 5.0f, 9.0f)));
            g.drawText (juce::String (channel), badge.toNearestInt(), juce::Justification::centred, false);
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

        g.saveState();
        g.reduceClipRegion (juce::Rectangle<float> (areaLeft, top, std::max (0.0f, area[2]), std::max (0.0f, (float) view.height - top)).toNearestInt());
        const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        for (const auto& n : notes)
        {
            if (n.outputChannel < 1)
                continue;
            const float left = view.beatToX (n.startBeat);
            const float w = (float) n.lengthBeats * pxPerBeat;
            const float right = left + w;
            if (right < areaLeft || left > areaRight || w < 2.0f)
                continue;
            const auto colour = channelColour (n.outputChannel);
            const double basePitch = n.noteNumber + n.microPitch;
            float badgeTop = 0.0f;
            g.setColour (colour);
            if (!isCurved (n))
            {
                const float y = view.pitchToY (basePitch);
                g.drawRoundedRectangle (left + 1.0f, y + 1.0f, std::max (w - 2.0f, 2.0f), rowHeight - 2.0f, 3.0f, 1.6f);
                badgeTop = y;
            }
            else
            {
                const int steps = curveSampleCount (w);
                juce::Path upper, lower;
                for (int i = 0; i <= steps; ++i)
                {
                    const double u = (double) i / steps;
                    const float x = left + w * (float) u;
                    const float y = view.pitchToY (basePitch + n.pitchOffsetAtFraction (u));
                    if (i == 0)
                    {
                        upper.startNewSubPath (x, y + 1.0f);
                        lower.startNewSubPath (x, y + rowHeight - 1.0f);
                        badgeTop = y;
                    }
                    else
                    {
                        upper.lineTo (x, y + 1.0f);
                        lower.lineTo (x, y + rowHeight - 1.0f);
                    }
                }
                g.strokePath (upper, stroke);
                g.strokePath (lower, stroke);
                if (stats != nullptr)
                    stats->curveSamples.push_back (steps);
            }
            if (stats != nullptr)
                ++stats->outlined;
            if (w > 24.0f && rowHeight >= 9.0f)
            {
                paintBadge (g, n.outputChannel, left, badgeTop, rowHeight, colour);
                if (stats != nullptr)
                    stats->badgeChannels.push_back (n.outputChannel);
            }
        }
        g.restoreState();
    }

    void followCurrentNote (int& drawOutputChannel, int& followedNoteId, int currentNoteId, const NoteSequence::NoteList& notes)
    {
        if (currentNoteId == followedNoteId)
            return;
        followedNoteId = currentNoteId;
        if (currentNoteId < 0)
            return;
        const auto it = std::find_if (notes.begin(), notes.end(), [currentNoteId] (const NoteData& n) { return n.id == currentNoteId; });
        if (it != notes.end())
            drawOutputChannel = it->outputChannel;
    }

    void drawOutputChannelPass (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels != nullptr)
            followCurrentNote (f.panels->drawOutputChannel, f.panels->drawOutputChannelNoteId, f.state.selection.primaryNoteId,
                               f.model.localNotes);
        paintOutputChannelOverlay (g, f.view, f.model.localNotes);
    }
} // namespace quillotone::outputchannel
