// The sketch's note thickness on a real editor: set by the design panel's slider, saved with the
// sketch, and what the roll draws from the moment a sketch is loaded or the editor opens.
#include "editor/EditorRig.h"
#include "pianoroll/panels/DesignPanelState.h"
#include "pianoroll/panels/DesignPress.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                                 &c, now, p, now, 1, false);
    }

    juce::Image paint (PianoRollEditor& roll) { return roll.createComponentSnapshot (roll.getLocalBounds()); }

    void savePng (const juce::Image& image, const char* name)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("note-thickness").string()));
        juce::FileOutputStream out (folder.getChildFile (name));
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The LAYOUT tab's "Note Thickness" slider pressed a fraction across, as a person would.
    void setThicknessBySlider (PianoRollEditor& roll, float fraction)
    {
        roll.getPanels().designModalOpen = true;
        roll.getPanels().designTab = 1;
        paint (roll);
        paint (roll); // the panel's height follows the measured content
        const auto slider = designpanel::controlRect (roll.getHitZones(), designpanel::thicknessSlider);
        ASSERT_FALSE (slider.isEmpty());
        const juce::Point<float> p (slider.getX() + fraction * slider.getWidth(), slider.getCentreY());
        roll.mouseDown (eventAt (roll, p, juce::ModifierKeys::leftButtonModifier));
        roll.mouseUp (eventAt (roll, p, {}));
        roll.getPanels().designModalOpen = false;
    }

    // The rows a note covers in one column through its middle: its drawn thickness.
    int noteRows (const juce::Image& shot, int x)
    {
        int rows = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
        {
            const auto c = shot.getPixelAt (x, y);
            rows += c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 20;
        }
        return rows;
    }

    struct ThicknessRig : edtest::EditorRig
    {
        ThicknessRig()
        {
            // In the first view, bent a semitone up: a bent note is drawn as a line of the thickness.
            const int id = notes().addNote (84, 2.0, 2.0);
            auto bent = *notes().findNote (id);
            bent.pitchPoints = {{0.0, 0.0}, {1.0, 1.0}};
            notes().replaceNote (id, bent);
            edtest::pump();
        }
        // The middle of the note's body as the last paint placed it (-1: not painted).
        int noteX()
        {
            auto& roll = e().getPianoRoll();
            paint (roll);
            for (const auto& z : roll.getHitZones().all())
                if (z.region == HitRegion::noteBody && roll.getLocalBounds().toFloat().contains (z.rect.getCentre()))
                    return (int) z.rect.getCentreX();
            return -1;
        }
        bool loadedWidth (float width)
        {
            return edtest::pumpUntil ([&] { return std::abs (e().getPianoRoll().getState().defaultLineWidthFraction - width) < 1e-6f; });
        }
    };
} // namespace

TEST (NoteThickness, TheSlidersThicknessIsSavedAndDrawnAgainAfterALoad)
{
    juce::MemoryBlock saved;
    double chosen = 0.0;
    juce::Image byHand;
    int x = 0;
    {
        ThicknessRig a;
        auto& roll = a.e().getPianoRoll();
        setThicknessBySlider (roll, 0.8f);
        chosen = roll.getViewValues().noteWidthFactor;
        ASSERT_NEAR (chosen, 0.02 + 1.98 * 0.64, 0.02) << "the slider's square mapping";
        EXPECT_FLOAT_EQ (roll.getState().defaultLineWidthFraction, (float) chosen);
        x = a.noteX();
        ASSERT_GE (x, 0) << "the note is in view";
        byHand = paint (roll);
        a.processor.getStateInformation (saved);
    }
    {
        ThicknessRig b; // a fresh editor on the default thickness, then the saved sketch loaded
        auto& roll = b.e().getPianoRoll();
        const int defaultRows = noteRows (paint (roll), x);
        b.processor.setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (b.loadedWidth ((float) chosen)) << roll.getState().defaultLineWidthFraction;
        EXPECT_NEAR (roll.getViewValues().noteWidthFactor, chosen, 1e-6) << "the slider shows the loaded value";
        const auto loaded = paint (roll);
        savePng (byHand, "by-hand.png");
        savePng (loaded, "loaded.png");
        EXPECT_EQ (noteRows (loaded, x), noteRows (byHand, x)) << "drawn as the slider drew it";
        EXPECT_GT (noteRows (loaded, x), defaultRows + 4) << "thicker than the default";
        // The editor opened on that sketch draws it at once as well.
        b.editor.reset();
        b.editor = std::make_unique<QuillotoneAudioProcessorEditor> (b.processor);
        b.editor->setSize (1400, 850);
        EXPECT_FLOAT_EQ (b.e().getPianoRoll().getState().defaultLineWidthFraction, (float) chosen);
    }
}

TEST (NoteThickness, ASketchWithoutTheValueDrawsTheDefault)
{
    ThicknessRig rig;
    auto& roll = rig.e().getPianoRoll();
    setThicknessBySlider (roll, 0.99f);
    ASSERT_GT (roll.getState().defaultLineWidthFraction, 1.5f);
    auto snapshot = rig.processor.takeSketchSnapshot();
    ASSERT_TRUE (snapshot.root->hasAttribute ("noteWidthFactor"));
    snapshot.root->removeAttribute ("noteWidthFactor");
    juce::MemoryBlock older;
    rig.processor.encodeSketchSnapshot (snapshot, older);
    rig.processor.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_TRUE (rig.loadedWidth (0.35f)) << roll.getState().defaultLineWidthFraction;
    EXPECT_NEAR (roll.getViewValues().noteWidthFactor, 0.35, 1e-6);
}
