#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/styles/UiScale.h"
#include "pianoroll/paint/TopBarTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The top bar in the built program: the Pencil's button lit at start and its cursor over the grid
// (as the X server shows it), a click on the fourth button lighting that one and giving the Cut
// cursor, and a click on the grid with Cut creating no note. Positions come from an editor of the
// same size made here.

using namespace standalone;

namespace
{
    juce::Colour litColour()
    {
        const auto play = juce::Colour (PianoColors::playColour());
        return juce::Colour::fromFloatRGBA (play.getFloatRed() * 0.8f, play.getFloatGreen() * 0.8f, play.getFloatBlue() * 0.8f, 1.0f);
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    struct TopBarProgram
    {
        TopBarProgram() : run ("standalone-topbar")
        {
            juce::MemoryBlock state;
            {
                QuillotoneAudioProcessor p;
                p.getStateInformation (state);
            }
            juce::PropertiesFile::Options options;
            options.storageFormat = juce::PropertiesFile::storeAsXML;
            settingsFile().getParentDirectory().createDirectory();
            settingsFile().deleteFile();
            juce::PropertiesFile props (settingsFile(), options);
            props.setValue ("filterState", state.toBase64Encoding());
            props.save();
            processor.setStateInformation (state.getData(), (int) state.getSize());
            pump (200);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            juce::Image settle (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (settle);
            editor->paintEntireComponent (g, true);
        }

        // A button's spot clear of its picture and outline, on the screen.
        juce::Point<int> buttonSpot (int i)
        {
            auto& roll = editor->getPianoRoll();
            const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
            const auto b = quillotone::topbar::toolButtonBounds (layout, i);
            return map().contentOrigin + editor->getLocalPoint (&roll, b.getTopLeft() + juce::Point<float> (4.0f, b.getHeight() * 0.3f)).roundToInt();
        }
        juce::Point<int> buttonCentre (int i)
        {
            auto& roll = editor->getPianoRoll();
            const auto layout = quillotone::topbar::toolRowLayout (roll.getView(), roll.getState(), currentUiScaleFactor(), false);
            return map().contentOrigin + editor->getLocalPoint (&roll, quillotone::topbar::toolButtonBounds (layout, i).getCentre()).roundToInt();
        }
        ScreenMap map() { return ScreenMap (*editor, run.bounds); }

        // Waits until the screen shows button `lit` lit and the others not.
        bool waitForLit (int lit, juce::Image& shot)
        {
            for (int attempt = 0; attempt < 40; ++attempt)
            {
                run.x11.raise (run.window);
                pump (150);
                shot = run.x11.capture (run.window);
                bool ok = shot.isValid();
                for (int i = 0; i < 7 && ok; ++i)
                {
                    const auto p = buttonSpot (i) - run.bounds.getPosition();
                    ok = near (shot.getPixelAt (p.x, p.y), litColour(), 40) == (i == lit);
                }
                if (ok)
                    return true;
            }
            return false;
        }

        // Waits for the server's cursor to have this hotspot (24-unit coordinates scaled to its picture).
        bool waitForCursor (juce::Point<int> hotspot24, juce::Image& picture, juce::Point<int>& hotspot)
        {
            for (int attempt = 0; attempt < 40; ++attempt)
            {
                pump (100);
                if (run.x11.cursorImage (picture, hotspot))
                {
                    const double k = picture.getWidth() / 24.0;
                    if (hotspot == juce::Point<int> ((int) std::lround (hotspot24.x * k), (int) std::lround (hotspot24.y * k)))
                        return true;
                }
            }
            return false;
        }

        RunningProgram run;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
    };
} // namespace

TEST (StandaloneTopBar, ToolButtonsLightTheirToolAndTheCursorFollows)
{
    TopBarProgram t;
    ASSERT_TRUE (t.run.start()) << t.run.log.loadFileAsString();

    juce::Image shot;
    EXPECT_TRUE (t.waitForLit (0, shot)) << t.run.folder.getFullPathName();
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("topbar-pencil.png"));

    // Over the grid the Pencil's cursor, hotspot (2, 22).
    const auto grid = t.map().at (6.0, 72);
    t.run.x11.movePointer (grid + juce::Point<int> (3, 0));
    pump (100);
    t.run.x11.movePointer (grid);
    juce::Image cursor;
    juce::Point<int> hotspot;
    EXPECT_TRUE (t.waitForCursor ({ 2, 22 }, cursor, hotspot)) << hotspot.toString() << " of " << cursor.getWidth();
    if (cursor.isValid())
        testenv::X11Session::savePng (cursor, t.run.folder.getChildFile ("cursor-pencil.png"));

    // The fourth button: Cut.
    t.run.x11.movePointer (t.buttonCentre (3));
    pump (150);
    t.run.x11.click (1);
    EXPECT_TRUE (t.waitForLit (3, shot)) << t.run.folder.getFullPathName();
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("topbar-cut.png"));
    t.run.x11.movePointer (grid + juce::Point<int> (3, 0));
    pump (100);
    t.run.x11.movePointer (grid);
    EXPECT_TRUE (t.waitForCursor ({ 2, 4 }, cursor, hotspot)) << hotspot.toString() << " of " << cursor.getWidth();

    // A click on the grid with Cut makes no note.
    t.run.x11.click (1);
    pump (500);
    t.run.program->signal (SIGTERM);
    EXPECT_EQ (t.run.program->waitForExit (15000), 0) << t.run.log.loadFileAsString();
    EXPECT_TRUE (savedNotes().empty());
}
