// The Stamp tool over an existing note: the note outlined, the tones a click would add outlined
// with dashes around it, and "Click: build chord here" beside the mouse. The outlines take the
// shape the note painter gives a note: a rounded body when flat, a band along the pitch curve
// when bent, slice by slice when chopped.

#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/chords/ChordBuilding.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RollPaint.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int stampToolId = 5;

    // The widest curve an LFO of the note draws per unit of note: cycles over its share.
    double curveDensity (const NoteData& n)
    {
        // Cycles are spread over the part of the note the LFO covers: 8 cycles between 0.25 and
        // 0.75 give 8 / 0.5 = 16. The floor of 1e-6 keeps an LFO of no length from dividing by
        // zero, and one without generated points adds nothing.
        double density = 0.0;
        for (const auto& l : n.pitchLfos)
            if (!l.generatedPoints.empty())
                density = std::max (density, l.cycles / std::max (l.endTime - l.startTime, 1e-6));
        return density;
    }
} // namespace

// The path holds closed shapes, one for each piece, so a caller can stroke or dash it like any
// outline. It is empty for a note wholly left or right of the note area; notes above or below are
// still built and left to the caller's clip.
juce::Path PianoRollEditor::buildNoteOutlinePath (const NoteData& note, float dy) const
{
    juce::Path path;
    const float ppb = view.getPixelsPerBeat();
    const float x = view.beatToX (note.startBeat), w = (float) note.lengthBeats * ppb;
    const auto area = view.getNoteArea();
    // Written as a negated test so that a width that is not a number leaves here too.
    if (!(w > 0.0f) || x + w < area[0] || x > area[0] + area[2])
        return path;

    const float rowH = view.getRowHeight();
    // On an equal-division grid the line is sized by the pitch step, but never by more than a row.
    const float stepH = view.isEdoMode() ? std::min (rowH, (float) view.getPitchStepSemitones() * rowH) : rowH;
    // A negative width means the note has none of its own and takes the roll's default.
    const float fraction = note.lineWidth >= 0.0f ? note.lineWidth : state.defaultLineWidthFraction;
    const float lineWidth = quillotone::scaledLineWidth (stepH, fraction);
    const double density = curveDensity (note);

    // A chopped note is outlined piece by piece, as it is painted; its pieces carry their share of
    // the curve (or none where the slices do not follow it).
    std::vector<NoteData> pieces;
    if (note.chopOn)
        pieces = quillotone::computeChopSlices (note);
    // Covers both an unchopped note and a chop that gives no slices, so the loop below has at
    // least one piece.
    if (pieces.empty())
        pieces.push_back (note);

    for (const auto& piece : pieces)
    {
        const float px = view.beatToX (piece.startBeat), pw = (float) piece.lengthBeats * ppb;
        if (pw < 0.5f)
            continue;
        const float top = view.pitchToY (piece.exactPitch()) + dy;
        if (piece.pitchPoints.empty())
        {
            path.addRoundedRectangle (px, top, pw, rowH, 2.0f);
            continue;
        }
        const double share = note.lengthBeats > 0.0 ? piece.lengthBeats / note.lengthBeats : 1.0;
        // One sample per 3 pixels, or 16 per LFO cycle if that is more, so fast wobbles keep their
        // shape when zoomed out. A piece 90 pixels wide with a quarter of a note of density 16
        // gets max (30, 0.25 x 16 x 16 = 64) = 64.
        const int samples = std::clamp (std::max ((int) std::floor (pw / 3.0f), (int) std::ceil (share * density * 16.0)), 2, 1024);
        const float centre = top + rowH * 0.5f;
        juce::Path line;
        for (int i = 0; i <= samples; ++i)
        {
            const double f = (double) i / samples;
            const float y = centre + view.pitchSpanToPixels (piece.exactPitch(), piece.pitchOffsetAtFraction (f));
            const float sx = px + pw * (float) f;
            if (i == 0)
                line.startNewSubPath (sx, y);
            else
                line.lineTo (sx, y);
        }
        // The centre line becomes a closed band; butt ends stop it exactly at the piece's start
        // and end, where round ones would reach into the gap before the next slice.
        juce::Path stroke;
        juce::PathStrokeType (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroke, line);
        path.addPath (stroke);
    }
    return path;
}

// Returns true only when the hover was drawn. Each early return stands for a press that would not
// build a chord on the note under the mouse.
bool PianoRollEditor::drawChordBuildHover (juce::Graphics& g)
{
    const auto& st = plumbing.stampTool;
    if (state.currentTool != stampToolId || st.lengthDragOn || getCurrentStampChord().intervals.size() < 2)
        return false;
    if (!st.addChordButton.isEmpty() && st.addChordButton.contains (st.mouseX, st.mouseY))
        return false;
    const float s = currentUiScaleFactor();
    const quillotone::notehits::Scene scene { view, state.selection, model.localNotes, s };
    const int id = quillotone::notehits::findNoteIdAt (scene, st.mouseX, st.mouseY, false);
    if (id < 0 || id == state.stampRootNote)
        return false;
    const auto& selected = state.selection.noteIds;
    if (selected.size() > 1 && selected.count (id) != 0)
        return false; // one note of a larger selection moves the selection; no chord is built on it
    const auto found = std::find_if (model.localNotes.begin(), model.localNotes.end(), [id] (const NoteData& n) { return n.id == id; });
    if (found == model.localNotes.end())
        return false;
    const NoteData& note = *found;

    // Building the chord on every paint is avoided by this key: the stamp chord, the note's id,
    // the sequence version and the note's pitch and start. A change in one of them rebuilds the
    // tones; moving the mouse within the same note does not.
    auto key = quillotone::hashCombine (getStampChordKey(), id);
    key = quillotone::hashCombine (key, (std::uint64_t) model.seenSequenceVersion);
    key = quillotone::hashCombine (key, note.noteNumber);
    key = quillotone::hashCombine (key, note.startBeat);
    if (key != chords.hoverChordKey)
    {
        chords.hoverChord = buildChordOnRootNote (note);
        chords.hoverChordKey = key;
        ++chords.hoverChordBuilds;
    }

    const auto& sel = chords.selection;
    const juce::Colour colour = sel.arpOn ? juce::Colour (0xFF22C55E) : juce::Colour (quillotone::currentRollColours().accent);
    const auto area = view.getNoteArea();
    {
        // The clip ends with this block, so the label further down may reach outside the note
        // area.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (area[0], area[1], area[2], (float) getHeight() - area[1]).toNearestInt());
        g.setColour (colour.withAlpha ((juce::uint8) 0xF2));
        g.strokePath (buildNoteOutlinePath (note, 0.0f), juce::PathStrokeType (1.6f * s));
        const float dashes[] = { 5.0f, 4.0f };
        g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
        for (const auto& tone : chords.hoverChord)
        {
            const auto outline = buildNoteOutlinePath (tone, 0.0f);
            if (outline.isEmpty())
                continue;
            juce::Path dashed;
            // The dashes come back as areas to fill, 5 on and 4 off, which is why they are filled
            // and not stroked.
            juce::PathStrokeType (1.2f * s).createDashedStroke (dashed, outline, dashes, 2);
            g.fillPath (dashed);
        }
    }

    const juce::String text ("Click: build chord here");
    const auto font = juraMediumFont (11.0f).withHeight (11.0f * s);
    const auto card = chordHoverLabelBounds ({ st.mouseX, st.mouseY }, { font.getStringWidthFloat (text) + 14.0f * s + 2.0f, font.getHeight() + 12.0f * s },
                                             (float) getWidth(), (float) getHeight(), s);
    plumbing.stampTool.hoverLabel = card;
    g.setColour (juce::Colour (0xF20E1220));
    g.fillRoundedRectangle (card, 4.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (card.reduced (0.5f), 4.0f * s, 1.0f);
    g.setColour (juce::Colour (0xFFE2E8F0));
    g.setFont (font);
    g.drawText (text, card.withTrimmedLeft (7.0f * s), juce::Justification::centredLeft, false);
    return true;
}

// The card sits right of and below the mouse, and each axis flips by itself when it would pass the
// roll's edge. At scale 1 in a roll 800 wide, a card 130 wide with the mouse at 750 would end at
// 896, past 796, so it starts at 750 - 130 - 10 = 610.
juce::Rectangle<float> PianoRollEditor::chordHoverLabelBounds (juce::Point<float> mouse, juce::Point<float> size, float rollWidth,
                                                                float rollHeight, float s)
{
    float x = mouse.x + 16.0f * s, y = mouse.y + 18.0f * s;
    if (x + size.x > rollWidth - 4.0f)
        x = mouse.x - size.x - 10.0f * s;
    if (y + size.y > rollHeight - 4.0f)
        y = mouse.y - size.y - 10.0f * s;
    return { x, y, size.x, size.y };
}
