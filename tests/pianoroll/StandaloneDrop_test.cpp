#include "editor/QuillotoneAudioProcessorEditor.h"
#include "export/MidiFileExport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

// A MIDI file dragged from outside onto the built program's roll: the test is the file manager
// (XDND source), dropping at the pixel where an editor of the same size here draws beat 4 on the
// row of note 64 (the first view's rows). The sketch saved at quit holds the file's notes (lowest
// 88) from beat 4, two octaves lower.

using namespace standalone;

TEST (StandaloneDrop, AMidiFileDraggedOntoTheRollLandsUnderThePointer)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-drop");
    // An editor of the program's default size, here: where the roll and its rows are.
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);

    // The file: notes 88, 91 and 95 from beat 1, one beat each, as the project's exporter writes them.
    std::vector<NoteData> notes;
    for (int i = 0; i < 3; ++i)
    {
        NoteData n;
        n.noteNumber = std::array<int, 3> { 88, 91, 95 }[(size_t) i];
        n.startBeat = 1.0 + i;
        n.lengthBeats = 1.0;
        notes.push_back (n);
    }
    MidiExportOptions o;
    o.layout = (int) MidiExportLayout::notesOnly;
    const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
    const auto file = run.folder.getChildFile ("riff with space.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap map (editor, run.bounds);
    // The row of note 64 lies in the first view of both, the program and the editor here.
    const auto& view = editor.getPianoRoll().getView();
    ASSERT_LT (view.noteNumberToY (64), view.getNoteArea()[1] + view.getNoteArea()[3] - 20.0f);
    ASSERT_GT (view.noteNumberToY (64), (float) view.noteAreaTop);
    const auto point = map.at (4.0, 64);
    const auto uri = juce::URL (file).toString (false) + "\r\n";
    run.x11.raise (run.window);
    pumpWaking (run.x11, run.window, 300);
    // Within the shared ceiling, waking the program: a loaded display can leave the drop's
    // messages unread by it until something else arrives.
    EXPECT_TRUE (run.x11.dropUriList (run.window, point, uri, testenv::waitCeilingMs, [&] {
        run.x11.wake (run.window);
        pump (20);
    })) << run.log.loadFileAsString();
    pumpWaking (run.x11, run.window, 800);
    const auto shot = run.x11.capture (run.window);
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("after-drop.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 3u) << run.folder.getFullPathName();
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_NEAR (saved[i].startBeat, 4.0 + (double) i, 1e-6);
        EXPECT_EQ (saved[i].noteNumber, notes[i].noteNumber - 24);
    }
}

namespace
{
    // Two notes from beats 1 and 2, bent up 2 and down 3 semitones over two beats, in an MPE file
    // at a bend range of 48, as the project's exporter writes them.
    std::vector<NoteData> bentNotes()
    {
        std::vector<NoteData> notes;
        for (int i = 0; i < 2; ++i)
        {
            NoteData n;
            n.noteNumber = 64 + 3 * i;
            n.startBeat = 1.0 + i;
            n.lengthBeats = 2.0;
            n.pitchPoints = { { 0.0, 0.0 }, { 1.0, i == 0 ? 2.0 : -3.0 } };
            notes.push_back (n);
        }
        return notes;
    }

    bool writeBentMpeFile (const std::vector<NoteData>& notes, const juce::File& file)
    {
        MidiExportOptions o;
        o.layout = (int) MidiExportLayout::mpe;
        o.bendRange = 48;
        const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // The sketch the program saved at quit holds the file's notes with their pitch curves, read at
    // the file's bend range.
    void expectSavedBentNotes (const std::vector<NoteData>& notes, const juce::File& folder)
    {
        auto saved = savedNotes();
        ASSERT_EQ (saved.size(), notes.size()) << folder.getFullPathName();
        std::sort (saved.begin(), saved.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
        for (size_t i = 0; i < saved.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (saved[i].noteNumber - saved[0].noteNumber, notes[i].noteNumber - notes[0].noteNumber);
            EXPECT_NEAR (saved[i].startBeat - saved[0].startBeat, notes[i].startBeat - notes[0].startBeat, 1e-6);
            ASSERT_GE (saved[i].pitchPoints.size(), 2u);
            EXPECT_NEAR (saved[i].pitchPoints.front().value, 0.0, 0.02);
            EXPECT_NEAR (saved[i].pitchPoints.back().value, notes[i].pitchPoints.back().value, 0.02);
            EXPECT_NEAR (saved[i].lengthBeats, 2.0, 1e-6);
        }
    }
} // namespace

// A bent MPE file from outside dropped on the built program keeps its pitch curves.
TEST (StandaloneDrop, ABentMpeFileDroppedKeepsItsPitchCurves)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-drop-mpe");
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);

    const auto notes = bentNotes();
    const auto file = run.folder.getChildFile ("bent.mid");
    ASSERT_TRUE (writeBentMpeFile (notes, file));

    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap map (editor, run.bounds);
    const auto uri = juce::URL (file).toString (false) + "\r\n";
    run.x11.raise (run.window);
    pumpWaking (run.x11, run.window, 300);
    EXPECT_TRUE (run.x11.dropUriList (run.window, map.at (4.0, 64), uri, testenv::waitCeilingMs, [&] { run.x11.wake (run.window); pump (20); })) << run.log.loadFileAsString();
    pumpWaking (run.x11, run.window, 800);
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-mpe-drop.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    expectSavedBentNotes (notes, run.folder);
}

// The same file through File > Import > "MIDI / MPE...": the menu opened by the keys, its path
// typed into the framework's chooser. The imported notes show on the roll at the file's beats and
// the sketch saved at quit holds them with their pitch curves, as the drop gives them.
TEST (StandaloneDrop, ABentMpeFileImportedFromTheFileMenuKeepsItsPitchCurves)
{
    settingsFile().deleteFile();
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    settings.midiInputsChosen = true;
    ASSERT_TRUE (settings.save());

    RunningProgram run ("standalone-import-mpe");
    const auto notes = bentNotes();
    const auto file = run.folder.getChildFile ("bent.mid");
    ASSERT_TRUE (writeBentMpeFile (notes, file));
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // An editor here of the program's size: where its File button and the roll's notes are.
    StandaloneWindowing windowing;
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    pump (50);
    editor.setSize (run.bounds.getWidth(), run.bounds.getHeight());
    settle (editor);
    const ScreenMap map (editor, run.bounds);
    const auto fileButton = map.contentOrigin + editor.getHeaderPlacement().file.getCentre().toInt();
    // Where the first note begins its bend (drawn along its curve).
    const auto firstNote = map.atPitch (1.1, notes[0].noteNumber + 0.1);

    x11.raise (run.window);
    ASSERT_TRUE (run.handled());
    ASSERT_FALSE (run.showsNoteAt (x11.capture (run.window), firstNote)) << "an empty roll before the import";
    auto before = run.windowsNow();
    ASSERT_TRUE (run.clickAt (fileButton));
    const auto fileMenu = run.waitForNewWindow (before);
    ASSERT_NE (fileMenu, 0u) << "the File menu";
    // Import is the menu's seventh entry; Right opens it with its first entry, "MIDI / MPE...", lit.
    before = run.windowsNow();
    for (int i = 0; i < 7; ++i)
        x11.typeKey ("Down");
    x11.typeKey ("Right");
    const auto importMenu = x11.waitForNewWindowOf (run.program->processId(), before, testenv::waitCeilingMs,
                                                    [&] { pumpWaking (x11, run.window, 20); });
    testenv::X11Session::savePng (x11.capture (importMenu), run.folder.getChildFile ("import-menu.png"));
    ASSERT_NE (importMenu, 0u) << "the Import submenu";
    ASSERT_TRUE (x11.waitUntilHandled (importMenu, testenv::waitCeilingMs, [] { pump (10); }));
    x11.typeKey ("Return");

    const auto chooser = x11.waitForWindow ("Import MIDI / MPE File", run.program->processId(), testenv::waitCeilingMs,
                                            [&] { pumpWaking (x11, run.window, 50); });
    ASSERT_NE (chooser, 0u) << "the chooser, in " << run.folder.getFullPathName();
    ASSERT_TRUE (x11.waitUntilHandled (chooser, testenv::waitCeilingMs, [] { pump (10); }));
    const auto chooserBounds = x11.screenBounds (chooser);
    testenv::X11Session::savePng (x11.capture (chooser), run.folder.getChildFile ("chooser.png"));
    // The framework's browser has its file name box along the bottom, above the buttons. The
    // path's Return shows its folder with the file chosen, a second Return opens it.
    ASSERT_TRUE (run.clickAt ({chooserBounds.getX() + chooserBounds.getWidth() * 11 / 20, chooserBounds.getBottom() - 64}));
    x11.typeText (file.getFullPathName());
    x11.typeKey ("Return");
    ASSERT_TRUE (x11.waitUntilHandled (chooser, testenv::waitCeilingMs, [] { pump (10); }));
    x11.typeKey ("Return");

    // The last Return can sit unread by the program until something else arrives: it is woken
    // while the test looks.
    juce::Image shown;
    testenv::waitFor (
        [&] {
            shown = x11.capture (run.window);
            return shown.isValid() && run.showsNoteAt (shown, firstNote);
        },
        [&] { pumpWaking (x11, run.window, 20); });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("after-import.png"));
    ASSERT_TRUE (run.showsNoteAt (shown, firstNote)) << "the imported note on the roll; " << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    expectSavedBentNotes (notes, run.folder);
}

// A picture dropped on the roll shows the IMAGE panel at the note area's right edge (found where an
// editor of the same size here paints it); a click on its "Clear Image" takes picture and panel away.
TEST (StandaloneDrop, ADroppedPictureShowsTheImagePanelAndClearImageRemovesIt)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-drop-image");
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);

    juce::Image picture (juce::Image::RGB, 120, 80, false);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::darkorange);
        g.setColour (juce::Colours::navy);
        g.fillEllipse (20.0f, 10.0f, 80.0f, 60.0f);
    }
    const auto file = run.folder.getChildFile ("trace me.png");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    // The panel as the editor here places it for a shown picture.
    auto& ref = editor.getPianoRoll().getReferenceImage();
    ref.image = picture.convertedToFormat (juce::Image::ARGB);
    ref.loaded = true;
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto rects = ref.panelRects;
    ASSERT_FALSE (rects.panel.isEmpty());
    ref.release();

    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const ScreenMap map (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    const auto inWindow = [&] (juce::Point<float> inRoll)
    { return map.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt() - run.bounds.getPosition(); };
    const auto title = juce::Rectangle<int>::leftTopRightBottom (inWindow (rects.panel.getTopLeft()).x + 4, inWindow (rects.panel.getTopLeft()).y + 2,
                                                                  inWindow (rects.panel.getTopLeft()).x + 50, inWindow (rects.panel.getTopLeft()).y + 18);
    const auto titlePixels = [&] (const juce::Image& shot)
    {
        int n = 0;
        for (int y = title.getY(); y < title.getBottom(); ++y)
            for (int x = title.getX(); x < title.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                n += std::abs (c.getRed() - 0xA7) < 24 && std::abs (c.getGreen() - 0x8B) < 24 && std::abs (c.getBlue() - 0xFA) < 24 ? 1 : 0;
            }
        return n;
    };
    const auto before = run.x11.capture (run.window);
    EXPECT_LT (titlePixels (before), 3) << "no panel before the drop";

    const auto uri = juce::URL (file).toString (false) + "\r\n";
    run.x11.raise (run.window);
    pumpWaking (run.x11, run.window, 300);
    EXPECT_TRUE (run.x11.dropUriList (run.window, map.at (4.0, 64), uri, testenv::waitCeilingMs, [&] { run.x11.wake (run.window); pump (20); })) << run.log.loadFileAsString();
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return titlePixels (shot) >= 6; });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("image-panel.png"));
    ASSERT_GE (titlePixels (shown), 6) << "the IMAGE title, in " << run.folder.getFullPathName();

    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + inWindow (rects.clear.getCentre())));
    const auto cleared = run.captureUntil ([&] (const juce::Image& shot) { return titlePixels (shot) < 3; });
    testenv::X11Session::savePng (cleared, run.folder.getChildFile ("image-cleared.png"));
    EXPECT_LT (titlePixels (cleared), 3) << "the panel is gone after Clear Image";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
