// The pitch band of a pitch-coloured note drawn on the roll while its design is edited: MAX labelled
// above its line, MIN below its own, far-off edges drawn nowhere, nothing for other notes.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PitchRangeOverlay.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // A painted roll with one pitch-coloured note and a band around the middle of the view. Each
    // test starts from this state, in which both labels are drawn, and changes what it needs.
    struct BandRig
    {
        rollrig::RollRig rig {1000, 700};
        PitchColourBand band;
        std::vector<NoteData> notes;

        BandRig()
        {
            rig.paint();
            NoteData n;
            n.id = 7;
            n.noteNumber = 60;
            n.exprColourMode = 3;
            notes.push_back (n);
            const auto area = rig.view().getNoteArea();
            // Rounded so that both edges fall on whole pitches: a centre at 63.4 gives 63 and a
            // band from 59 to 67.
            const double mid = std::round (rig.view().yToPitch (area[1] + area[3] * 0.5f));
            // The 7 is the id of the note pushed above; without a note of that id the overlay
            // draws nothing.
            band = {true, 7, true, mid - 4.0, mid + 4.0};
        }
        PitchRangeDrawn draw (juce::Image& image, int highlighted = 0)
        {
            // A fresh, cleared image for each call, so a pixel found lit later was drawn by the
            // overlay and not by the roll.
            image = juce::Image (juce::Image::ARGB, rig.view().width, rig.view().height, true);
            juce::Graphics g (image);
            return drawPitchRangeOverlay (g, {rig.view(), band, notes, rig.view().height, 1.0f, highlighted, juce::Colour (0xFF22C55Eu),
                                              [] (double p) { return juce::String (p, 1); }});
        }
    };
} // namespace

TEST (PitchRangeOverlay, MaxIsLabelledAboveItsLineAndMinBelow)
{
    BandRig b;
    const auto& v = b.rig.view();
    ASSERT_GT (rowCentreY (v, b.band.low), rowCentreY (v, b.band.high)) << "higher pitches lie higher";
    // pitchToY gives the top of a pitch's row, so the line through the row's centre lies half a
    // row height lower.
    EXPECT_NEAR (rowCentreY (v, b.band.low) - v.pitchToY (b.band.low), v.getRowHeight() * 0.5f, 0.01f);
    juce::Image image;
    const auto drawn = b.draw (image, 2);
    b.rig.savePng (image, "pitch-range-overlay.png");
    ASSERT_FALSE (drawn.minLabel.isEmpty());
    ASSERT_FALSE (drawn.maxLabel.isEmpty());
    EXPECT_GT (drawn.minLabel.getY(), rowCentreY (v, b.band.low)) << "MIN below its line";
    EXPECT_LT (drawn.maxLabel.getBottom(), rowCentreY (v, b.band.high)) << "MAX above its line";
    // The dashed line across the note area, in the play colour, at the row centre.
    const auto area = v.getNoteArea();
    int lit = 0;
    const int y = (int) rowCentreY (v, b.band.high);
    // Samples 100 columns. The play colour's green is 0xC5, or 197, and passes the threshold of
    // 120, while an untouched pixel reads 0.
    for (int x = (int) area[0] + 200; x < (int) area[0] + 300; ++x)
        if (image.getPixelAt (x, y).getGreen() > 120)
            ++lit;
    EXPECT_GT (lit, 40);
    EXPECT_LT (lit, 100) << "dashed, not solid";
}

TEST (PitchRangeOverlay, FarEdgesAndOtherNotesDrawNothing)
{
    BandRig b;
    juce::Image image;
    // An edge far above the rows in view (row 127 of a zoomed-in view) and one in view.
    b.rig.view().zoomY = 12.0f;
    b.band.high = 127.0;
    b.band.low = b.rig.view().yToPitch (b.rig.view().getNoteArea()[1] + 200.0f);
    // Makes sure the upper edge really is out of view, so that the empty MAX label below comes
    // from its distance.
    ASSERT_LT (rowCentreY (b.rig.view(), 127.0), b.rig.view().getNoteArea()[1] - 20.0f);
    auto drawn = b.draw (image);
    EXPECT_TRUE (drawn.maxLabel.isEmpty());
    EXPECT_FALSE (drawn.minLabel.isEmpty());

    struct Case
    {
        const char* what;
        std::function<void (BandRig&)> change;
    };
    // Each case breaks one condition of a band that would otherwise be drawn.
    const Case cases[] = {
        {"the band off", [] (BandRig& r) { r.band.on = false; }},
        {"the panel closed", [] (BandRig& r) { r.band.shown = false; }},
        {"no designed note", [] (BandRig& r) { r.band.noteId = -1; }},
        {"the note gone", [] (BandRig& r) { r.notes.clear(); }},
        {"coloured by velocity", [] (BandRig& r) { r.notes[0].exprColourMode = 1; }},
    };
    for (const auto& c : cases)
    {
        // Built anew so that no earlier case's change carries over into this one.
        BandRig r;
        c.change (r);
        EXPECT_FALSE (isPitchRangeOverlayActive (r.band, r.notes)) << c.what;
        drawn = r.draw (image);
        EXPECT_TRUE (drawn.minLabel.isEmpty() && drawn.maxLabel.isEmpty()) << c.what;
    }
}
