/*
 * Shows the pattern bank as rows of clips, turns clicks into hook calls, and maps timeline beats
 * to beats inside a pattern. The view draws and hit-tests from a flat copy of the clips that
 * getEntries builds when the list is empty. After the bank's clips change, clearEntries must
 * therefore be called, or the old clips stay on screen. Painting and clicks share one horizontal
 * scale, with beatsShown beats spread over the width right of the track names.
 */
#include "playlist/PlaylistView.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "model/NoteSequence.h"
#include "model/Patterns.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

std::optional<double> playlistBeatOfPattern (const PatternBank& bank, int patternId, double beat)
{
    const Pattern* pattern = findPatternById (bank.patterns(), patternId);
    if (pattern == nullptr || beat < 0.0)
        return std::nullopt;
    for (const auto& track : bank.tracks())
    {
        if (track.muted)
            continue;
        for (const auto& clip : track.clips)
        {
            if (clip.muted || clip.patternId != patternId || clip.kind == 1)
                continue;
            // The span is half open: with two clips that meet at beat 8, beat 8 belongs to the
            // second.
            if (beat < clip.startBeat || beat >= clip.startBeat + clip.lengthBeats)
                continue;
            // The windows the flattening lays out: one per repeat, each a period long.
            double length = pattern->lengthBeats;
            // A clip played once has its window stretched to the end of the last note. In a 4-beat
            // pattern, a note at 3.5 lasting 1 beat makes the length 4.5, so its tail still maps
            // to a beat.
            if (clip.loopCount == 1 && pattern->sequence != nullptr)
                for (const auto& n : pattern->sequence->getSharedNotes())
                    length = std::max (length, n.startBeat + n.lengthBeats);
            // The offset shortens the period, and the lower limit keeps the division below defined
            // when the offset reaches the pattern's length.
            const double period = std::max (0.0625, length - clip.patternOffsetBeats);
            // For a clip at beat 8 with offset 1 and loopCount 2 on a 4-beat pattern the period is
            // 3. Beat 12.5 lies 4.5 beats in, which is repeat 1, and gives 1 + 4.5 - 3 = 2.5.
            const double repeat = std::floor ((beat - clip.startBeat) / period);
            // A loopCount of 0 or less sets no limit besides the clip's span. When the repeats are
            // used up the search goes on, as a later clip may still hold the beat.
            if (clip.loopCount > 0 && repeat >= clip.loopCount)
                continue;
            return clip.patternOffsetBeats + (beat - clip.startBeat - repeat * period);
        }
    }
    return std::nullopt;
}

// Muted clips count here, unlike in playlistBeatOfPattern. A clip at beat 8 with offset 1 gives 7,
// and the result is negative when the offset exceeds the start.
double firstClipOffsetOfPattern (const PatternBank& bank, int patternId)
{
    for (const auto& track : bank.tracks())
        for (const auto& clip : track.clips)
            if (clip.patternId == patternId)
                return clip.startBeat - clip.patternOffsetBeats;
    return 0.0;
}

//==================================================================================================
PlaylistView::PlaylistView()
{
    // An opaque component must cover its whole area itself, which paint does with its first fill.
    setOpaque (true);
}

void PlaylistView::setPatternBank (PatternBank* b)
{
    // The entries were copied from the former bank, so they go with it.
    bank = b;
    clearEntries();
}

int PlaylistView::getTrackCount() const
{
    return bank == nullptr ? 1 : std::max (1, (int) bank->tracks().size());
}

juce::String PlaylistView::getTrackName (int index) const
{
    if (bank != nullptr && index >= 0 && index < (int) bank->tracks().size() && !bank->tracks()[(size_t) index].name.empty())
        return juce::String (bank->tracks()[(size_t) index].name);
    return "Track " + juce::String (index + 1);
}

void PlaylistView::clearEntries()
{
    entries.clear();
    repaint();
}

// Copies ids and beats and keeps no pointers into the bank. A muted track marks all of its clips
// as muted.
void PlaylistView::rebuildEntries()
{
    entries.clear();
    if (bank == nullptr)
        return;
    int t = 0;
    for (const auto& track : bank->tracks())
    {
        for (const auto& clip : track.clips)
            entries.push_back ({ t, clip.id, clip.patternId, clip.startBeat, clip.effectiveLengthBeats(), clip.muted || track.muted });
        ++t;
    }
}

const std::vector<PlaylistView::Entry>& PlaylistView::getEntries()
{
    // An empty list also stands for "not built yet", so a bank without clips is walked again on
    // every call.
    if (entries.empty())
        rebuildEntries();
    return entries;
}

int PlaylistView::headerWidth() const
{
    return (int) (110.0f * currentUiScaleFactor());
}

float PlaylistView::beatToX (double beat) const noexcept
{
    const int left = headerWidth();
    // With a width of 750 and a header of 110 a beat is 640 / 64 = 10 px wide, and beat 4 lies at
    // x 150.
    return (float) left + (float) beat * (float) (getWidth() - left) / beatsShown;
}

int PlaylistView::beatToXInt (double beat) const noexcept
{
    // In double and held to the view (with a margin), so a far beat cannot overflow the int.
    const int left = headerWidth();
    const double x = (double) left + beat * (double) (getWidth() - left) / (double) beatsShown;
    const double lo = -64.0, hi = (double) getWidth() + 64.0;
    // A beat that is not a number fails the comparison and ends up at the lower limit, so the cast
    // to int stays defined.
    return (int) (x >= lo ? std::min (x, hi) : lo);
}

double PlaylistView::xToBeat (float x) const noexcept
{
    const int left = headerWidth();
    // At least one pixel, so a view narrower than its header does not divide by zero.
    const int span = std::max (1, getWidth() - left);
    return (double) (x - (float) left) * beatsShown / span;
}

juce::Rectangle<int> PlaylistView::getRowArea (int track) const
{
    const float s = currentUiScaleFactor();
    // Both sizes are cut to whole pixels before they are multiplied, which keeps the rows equally
    // high and without gaps. At scale 1.25 rows are 30 px high and track 2 starts at 15 + 2 * 30 =
    // 75.
    const int rowH = (int) (24.0f * s), top = (int) (12.0f * s);
    return { 0, top + track * rowH, getWidth(), rowH };
}

void PlaylistView::setPlayheadBeat (double beat)
{
    if (beat == playheadBeat)
        return;
    const int margin = 3;
    // Clears the old bar and shows the new one. The strip is 8 px wide: the 2 px bar plus 3 px to
    // either side. A hidden playhead has no strip to repaint.
    for (double b : { playheadBeat, beat })
        if (b >= 0.0)
            repaint (beatToXInt (b) - margin, 0, 2 * margin + 2, getHeight());
    playheadBeat = beat;
}

void PlaylistView::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    g.fillAll (juce::Colour (themePanelShade (PianoColors::currentTheme())));
    g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
    g.setFont (juraMediumFont (10.0f));
    const int shown = shownPatternId ? shownPatternId() : -1;
    const int rows = std::min (6, getTrackCount());
    for (int i = 0; i < rows; ++i)
    {
        const auto row = getRowArea (i);
        g.setColour (juce::Colour (i % 2 == 0 ? 0x0CFFFFFFu : 0x05FFFFFFu));
        g.fillRect (row);
        g.setColour (juce::Colour (PianoColors::textSecondary()));
        g.drawText (getTrackName (i), row.withTrimmedLeft ((int) (10.0f * s)).withWidth (headerWidth() - (int) (12.0f * s)),
                    juce::Justification::centredLeft, true);
    }
    for (const auto& e : getEntries())
    {
        if (e.track >= rows)
            continue;
        const auto row = getRowArea (e.track).toFloat().reduced (0.0f, 2.0f * s);
        const float x0 = beatToX (e.startBeat), x1 = beatToX (e.startBeat + e.lengthBeats);
        // Very short clips are still drawn 2 px wide so that they can be seen.
        const juce::Rectangle<float> box (x0, row.getY(), std::max (2.0f, x1 - x0), row.getHeight());
        const auto accent = juce::Colour (PianoColors::accent());
        g.setColour (e.patternId == shown ? accent.withAlpha (e.muted ? 0.3f : 0.75f) : juce::Colour (0x50FFFFFFu).withMultipliedAlpha (e.muted ? 0.4f : 1.0f));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (juce::Colour (0xFF0B0F18u));
        if (bank != nullptr)
            if (const auto* p = findPatternById (bank->patterns(), e.patternId))
                g.drawText (juce::String (p->name), box.reduced (4.0f * s, 0.0f), juce::Justification::centredLeft, true);
    }
    if (playheadBeat >= 0.0)
    {
        g.setColour (juce::Colour (PianoColors::playhead()));
        g.fillRect (beatToXInt (playheadBeat), 0, 2, getHeight());
    }
}

void PlaylistView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (p.x < (float) headerWidth())
        return;
    const double beat = std::max (0.0, xToBeat (p.x));
    // Entries are in track and clip order, so where clips overlap the first one takes the click. A
    // clip that is hit ends the handling even when no hook is set, so the cursor does not move.
    for (const auto& entry : getEntries())
        if (getRowArea (entry.track).contains (p.toInt()) && beat >= entry.startBeat && beat < entry.startBeat + entry.lengthBeats)
        {
            if (openPatternAt && bank != nullptr)
                openPatternAt (entry.patternId, firstClipOffsetOfPattern (*bank, entry.patternId));
            return;
        }
    // Reached from any spot right of the names that is not on a clip, including the margin above
    // the rows.
    if (cursorMoved)
        cursorMoved (beat);
}
