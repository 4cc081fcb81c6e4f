// The Stamp tool over an existing note: the chord a click would build there, outlined in the
// painter's note shapes, and its label, which flips near the roll's right and bottom edges.

#include "pianoroll/RollRig.h"

#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/stamps/StampTool.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    constexpr int stampTool = 5;

    struct HoverRoll : ::testing::Test
    {
        rollrig::RollRig rig { 2400, 600 };
        PianoRollEditor& roll = *rig;
        void SetUp() override
        {
            roll.setTool (stampTool);
            auto& sel = roll.getChords().selection;
            sel.family = 2; // Triads
            sel.index = 0;  // Major
            rig.view().scrollY = 57.0f; // MIDI 70 on top
            rig.paint();
        }
        // The hover painted alone into a clear image, the mouse at p.
        std::pair<bool, juce::Image> hoverAt (juce::Point<float> p)
        {
            roll.mouseMove (rig.mouseAt (p));
            juce::Image image (juce::Image::ARGB, roll.getWidth(), roll.getHeight(), true);
            juce::Graphics g (image);
            const bool drew = roll.drawChordBuildHover (g);
            return { drew, image };
        }
        // Pixels in r that are not clear, and how many of them have (about) the colour c.
        std::pair<int, int> inked (const juce::Image& image, juce::Rectangle<float> r, juce::Colour c)
        {
            int any = 0, like = 0;
            const auto area = r.getSmallestIntegerContainer().getIntersection (image.getBounds());
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    if (p.getAlpha() == 0)
                        continue;
                    ++any;
                    if (std::abs (p.getRed() - c.getRed()) < 40 && std::abs (p.getGreen() - c.getGreen()) < 40
                        && std::abs (p.getBlue() - c.getBlue()) < 40)
                        ++like;
                }
            return { any, like };
        }
        bool clear (const juce::Image& image) { return inked (image, image.getBounds().toFloat(), {}).first == 0; }
        juce::Rectangle<float> rowSpan (int pitch, double start, double length)
        {
            const auto a = rig.at (start, pitch + 0.5), b = rig.at (start + length, pitch - 0.5);
            return juce::Rectangle<float>::leftTopRightBottom (a.x, a.y, b.x, b.y);
        }
    };
} // namespace

// Which hovers show the chord: a single note selected or not does; a note of a larger selection,
// a chord of one tone and the root the chord already sits on do not, and then nothing is painted.
TEST_F (HoverRoll, OnlyASingleNoteThatIsNotTheRootShowsTheChordItWouldBuild)
{
    const int a = rig.addNote (60, 1.0, 2.0);
    const int b = rig.addNote (62, 4.0, 2.0);
    roll.resyncFromSequence();
    auto& sel = roll.getState().selection;
    auto& chords = roll.getChords().selection;
    const juce::Colour accent (currentRollColours().accent);
    const auto overA = rig.at (1.5, 60.0);

    struct Row
    {
        const char* what;
        std::function<void()> arrange;
        bool shows;
    };
    const Row rows[] = {
        { "an unselected note", [&] { sel.clear(); }, true },
        { "a single selected note", [&] { sel.clear(); sel.noteIds.insert (a); sel.primaryNoteId = a; }, true },
        { "one note of a two-note selection", [&] { sel.clear(); sel.noteIds = { a, b }; sel.primaryNoteId = a; }, false },
        { "\"Single\"", [&] { sel.clear(); chords.family = 0; chords.index = 0; }, false },
        { "the root the chord sits on", [&] { chords.family = 2; roll.getState().stampRootNote = a; }, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        r.arrange();
        const auto [drew, image] = hoverAt (overA);
        EXPECT_EQ (drew, r.shows);
        if (!r.shows)
        {
            EXPECT_TRUE (clear (image)) << "nothing is painted";
            continue;
        }
        // E and G over the note's span in the accent; the D row between them holds no outline.
        for (const int tone : { 64, 67 })
        {
            const auto [any, like] = inked (image, rowSpan (tone, 1.0, 2.0).expanded (2.0f), accent);
            EXPECT_GT (any, 40) << tone;
            EXPECT_GT (like, any * 3 / 4) << tone << ": the tones in the accent colour";
        }
        EXPECT_EQ (inked (image, rowSpan (62, 1.0, 2.0).reduced (4.0f, 3.0f), accent).first, 0) << "no tone on 62";
        EXPECT_GT (inked (image, rowSpan (60, 1.0, 2.0).expanded (2.0f), accent).first, 40) << "the note itself is outlined";
        rig.savePng (image, (juce::String ("hover-") + (sel.noteIds.empty() ? "unselected" : "selected") + ".png").toRawUTF8());
    }
    roll.getState().stampRootNote = -1;
    sel.clear();
    // In the whole roll's paint the hover takes the free ghost's place.
    roll.mouseMove (rig.mouseAt (overA));
    rig.savePng (rig.paint(), "hover-in-roll.png");
    EXPECT_TRUE (roll.getPlumbing().stampTool.labelCard.isEmpty()) << "no free ghost label over a note";
    EXPECT_FALSE (roll.getPlumbing().stampTool.hoverLabel.isEmpty());
}

TEST_F (HoverRoll, TheLabelFlipsNearTheRightAndBottomEdges)
{
    const juce::Point<float> size (150.0f, 25.0f);
    struct Row
    {
        const char* what;
        juce::Point<float> mouse;
        float scale;
        juce::Rectangle<float> card;
    };
    for (const auto& r : { Row { "in the middle", { 300.0f, 200.0f }, 1.0f, { 316.0f, 218.0f, 150.0f, 25.0f } },
                           Row { "near the right edge", { 900.0f, 200.0f }, 1.0f, { 740.0f, 218.0f, 150.0f, 25.0f } },
                           Row { "near the bottom", { 300.0f, 570.0f }, 1.0f, { 316.0f, 535.0f, 150.0f, 25.0f } },
                           Row { "in the corner at 1.5", { 900.0f, 570.0f }, 1.5f, { 735.0f, 530.0f, 150.0f, 25.0f } } })
        EXPECT_EQ (PianoRollEditor::chordHoverLabelBounds (r.mouse, size, 1000.0f, 600.0f, r.scale), r.card) << r.what;

    // Painted: a note at the roll's right edge puts the label left of the mouse.
    rig.view().scrollX = 0.0f;
    const double lastBeat = rig.view().xToBeat ((float) roll.getWidth() - 30.0f);
    rig.addNote (55, lastBeat - 1.0, 2.0);
    roll.resyncFromSequence();
    const auto p = rig.at (lastBeat - 0.2, 55.0);
    const auto [drew, image] = hoverAt (p);
    ASSERT_TRUE (drew);
    const auto label = roll.getPlumbing().stampTool.hoverLabel;
    EXPECT_LT (label.getRight(), p.x) << "left of the mouse";
    EXPECT_GT (label.getY(), p.y) << "below it, far from the bottom";
    rig.savePng (image, "hover-right-edge.png");
}

// The outline is the note as painted: none for a note narrower than half a pixel or scrolled out
// of the note area; a bent note's outline climbs with its bend; a chopped note's leaves its gaps.
TEST_F (HoverRoll, TheOutlineFollowsTheNotesShape)
{
    const float ppb = rig.view().getPixelsPerBeat();
    NoteData thin;
    thin.noteNumber = 60;
    thin.startBeat = 1.0;
    thin.lengthBeats = 0.4 / ppb;
    EXPECT_TRUE (roll.buildNoteOutlinePath (thin, 0.0f).isEmpty()) << "narrower than half a pixel";
    NoteData gone = thin;
    gone.lengthBeats = 1.0;
    gone.startBeat = rig.view().xToBeat ((float) roll.getWidth() + 100.0f);
    EXPECT_TRUE (roll.buildNoteOutlinePath (gone, 0.0f).isEmpty()) << "right of the note area";

    NoteData flat = gone;
    flat.startBeat = 2.0;
    flat.lengthBeats = 2.0;
    const auto flatBox = roll.buildNoteOutlinePath (flat, 0.0f).getBounds();
    EXPECT_NEAR (flatBox.getX(), rig.view().beatToX (2.0), 0.5f);
    EXPECT_NEAR (flatBox.getWidth(), 2.0f * ppb, 0.5f);
    EXPECT_NEAR (flatBox.getHeight(), rig.view().getRowHeight(), 0.5f);
    EXPECT_NEAR (roll.buildNoteOutlinePath (flat, 10.0f).getBounds().getY(), flatBox.getY() + 10.0f, 0.01f) << "shifted by dy";

    NoteData bent = flat;
    bent.pitchPoints = { { 0.0, 0.0 }, { 1.0, 2.0 } };
    const auto bentPath = roll.buildNoteOutlinePath (bent, 0.0f);
    const float rowH = rig.view().getRowHeight();
    EXPECT_LT (bentPath.getBounds().getY(), flatBox.getY() - 1.5f * rowH) << "up two rows at its end";
    EXPECT_TRUE (bentPath.contains (rig.at (3.99, 62.0))) << "the band at the end sits on 62";
    EXPECT_FALSE (bentPath.contains (rig.at (2.01, 62.0))) << "and starts on 60";

    NoteData chopped = flat;
    chopped.chopOn = true;
    chopped.chop.cutPositions = { 0.0, 0.5, 1.0 };
    chopped.chop.gap = 0.5;
    const auto slices = roll.buildNoteOutlinePath (chopped, 0.0f);
    EXPECT_TRUE (slices.contains (rig.at (2.2, 60.0))) << "the first slice";
    EXPECT_FALSE (slices.contains (rig.at (2.8, 60.0))) << "its silent end";
    EXPECT_TRUE (slices.contains (rig.at (3.2, 60.0))) << "the second slice";
    EXPECT_FALSE (slices.contains (rig.at (3.8, 60.0)));
}

// The hover's chord is built once for a note and choice, however often it is painted.
TEST_F (HoverRoll, TheHoverChordIsBuiltOncePerNoteAndChoice)
{
    rig.addNote (60, 1.0, 2.0);
    roll.resyncFromSequence();
    const int before = roll.getChords().hoverChordBuilds;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (hoverAt (rig.at (1.5 + 0.01 * i, 60.0)).first);
    EXPECT_EQ (roll.getChords().hoverChordBuilds, before + 1);
    roll.getChords().selection.index = 1; // Minor
    EXPECT_TRUE (hoverAt (rig.at (1.5, 60.0)).first);
    EXPECT_EQ (roll.getChords().hoverChordBuilds, before + 2);
    EXPECT_EQ (roll.getChords().hoverChord.size(), 2u);
    EXPECT_EQ (roll.getChords().hoverChord[0].noteNumber, 63);
}

// The chord view's pitches follow what a click would do: over a note, the tones built on it; over
// one note of a larger selection (a click there moves the selection), the free chord at the row.
TEST_F (HoverRoll, TheGhostPitchesOverANoteAreTheChordBuiltOnIt)
{
    const int a = rig.addNote (62, 1.0, 2.0);
    const int b = rig.addNote (65, 4.0, 2.0);
    roll.resyncFromSequence();
    roll.mouseMove (rig.mouseAt (rig.at (1.5, 62.0)));
    EXPECT_EQ (roll.getStampGhostPitches(), (std::vector<double> { 66.0, 69.0 })) << "D major on the D";
    auto& sel = roll.getState().selection;
    sel.noteIds = { a, b };
    EXPECT_EQ (roll.getStampGhostPitches(), (std::vector<double> { 62.0, 66.0, 69.0 })) << "the free chord on the row";
    sel.clear();
}
