/*
 * Drives the export modal through its painted controls and checks what its MIDI, AUDIO and SKETCH
 * tabs change. Opening a tab paints it, painting records the hit zones, and a click looks its
 * control up there, presses it and paints again for the next lookup. MIDI choices land in the
 * process-wide AppSettings, audio choices in the fixture's own values through pointers, and the
 * final actions in callbacks that only count. Tests without the fixture call the modal's size,
 * summary and channel line functions directly with hand-made facts.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/mouse/RollServices.h"
#include "pianoroll/panels/ExportModal.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // AppSettings is one object for the whole process, so the fixture notes three export settings
    // before a test and puts them back after it. Members are initialised in the order they are
    // declared: settings must stay above the saved values read from it, and rigHolder above the
    // reference to what it owns.
    struct ExportModalRoll : ::testing::Test
    {
        AppSettings& settings = AppSettings::instance();
        int formatBefore = settings.exportMidiFormat, rangeBefore = settings.exportMidiRange, bendBefore = settings.exportBendRange;
        std::unique_ptr<rollrig::RollRig> rigHolder = std::make_unique<rollrig::RollRig>();
        rollrig::RollRig& rig = *rigHolder;

        // The editor's render values the AUDIO tab edits.
        double sampleRate = 48000.0, tail = 2.0;
        int bitDepth = 32, range = 0;
        bool flac = false, normalize = false, effects = true;
        int exports = 0, renders = 0, saves = 0;
        std::vector<int> exportLayouts; // the layout each MIDI export was asked for

        ExportModalRoll()
        {
            // The panel gets addresses, not values, so a click in the AUDIO tab writes straight
            // into the fixture's members. The list is positional and has to follow the field order
            // of the struct.
            auto& a = rig->getPanels().exportAudio;
            a = {&sampleRate, &bitDepth, &flac, &normalize, &effects, &range, &tail};
            rig->editorRequests.exportMidi = [this] (int layout)
            {
                ++exports;
                exportLayouts.push_back (layout);
            };
            rig->editorRequests.exportAudio = [this] { ++renders; };
            rig->editorRequests.save = [this] { ++saves; };
        }
        // Saving matters as much as restoring: the modal's choices reach the settings file as they
        // are made, so the file has to be written again with the old values.
        ~ExportModalRoll() override
        {
            settings.exportMidiFormat = formatBefore;
            settings.exportMidiRange = rangeBefore;
            settings.exportBendRange = bendBefore;
            settings.save();
        }
        // The tab and the open flag are set before the paint, because the paint records the
        // controls of the tab it draws.
        void open (int tab)
        {
            rig->getPanels().exportModalTab = tab;
            rig->getPanels().exportModalOpen = true;
            rig.paint();
        }
        // Empty when the last paint did not show that control, which is how the tests check that
        // something is absent.
        juce::Rectangle<float> rect (int sub) { return exportmodal::controlRect (rig->getHitZones(), sub); }
        // ASSERT leaves only this helper, not the calling test, so after a missing control the
        // test runs on with the failure recorded. The closing paint refreshes the hit zones, since
        // a click may switch tabs or make controls come and go.
        void click (int sub)
        {
            const auto r = rect (sub);
            ASSERT_FALSE (r.isEmpty()) << sub;
            rig.press (r.getCentre());
            rig.release (r.getCentre());
            rig.paint();
        }
    };
} // namespace

TEST (ExportModalBounds, WidthFollowsTheRollWithinItsLimits)
{
    RollPanels panels;
    exportmodal::Facts facts;
    struct Case
    {
        int rollWidth, expected;
    };
    // The width is the roll's less 24, held between 320 and 560. 400 gives 376; 600 would give 576
    // and is cut to 560; 300 would give 276 and is raised to 320, wider than the roll itself but
    // still centred on it.
    for (const auto& c : {Case {600, 560}, Case {400, 376}, Case {300, 320}, Case {2000, 560}})
        for (int tab : {0, 1})
        {
            panels.exportModalTab = tab;
            const auto b = exportmodal::modalBounds (panels, facts, c.rollWidth, 700, 1.0f);
            EXPECT_EQ (b.getWidth(), c.expected) << c.rollWidth << " tab " << tab;
            EXPECT_EQ (b.getCentreX(), c.rollWidth / 2) << c.rollWidth;
        }
    panels.exportModalTab = 2;
    // Centred in 1000 x 700: (1000 - 520) / 2 = 240 and (700 - 430) / 2 = 135.
    EXPECT_EQ (exportmodal::modalBounds (panels, facts, 1000, 700, 1.0f), juce::Rectangle<int> (240, 135, 520, 430));

    // A shorter format keeps the top edge where the tallest one puts it.
    panels.exportModalTab = 0;
    facts.layout = 3;
    const auto mpe = exportmodal::modalBounds (panels, facts, 1000, 700, 1.0f);
    facts.layout = 0;
    const auto plain = exportmodal::modalBounds (panels, facts, 1000, 700, 1.0f);
    EXPECT_LT (plain.getHeight(), mpe.getHeight());
    EXPECT_EQ (plain.getY(), mpe.getY());
}

TEST (ExportModalSummary, NamesCountFormatAndRange)
{
    auto& settings = AppSettings::instance();
    // This test has no fixture to restore the shared settings, so it keeps the two it changes and
    // sets them back at the end.
    const int bend = settings.exportBendRange, rangeBefore = settings.exportMidiRange;
    settings.exportBendRange = 48;
    exportmodal::Facts facts;
    facts.layout = 3;
    facts.noteCount[0] = 3;
    facts.rangeAvailable[3] = true;
    settings.exportMidiRange = 0;
    // The literal is split before 48 because a hex escape takes every hex digit that follows;
    // joined up, the digits would become part of the escape.
    EXPECT_EQ (exportmodal::dragSummary (facts, settings), juce::String::fromUTF8 ("3 notes \xc2\xb7 MPE \xc2\xb1" "48 \xc2\xb7 whole sketch"));
    settings.exportMidiRange = 3;
    // The song range is summed up without a note count.
    EXPECT_EQ (exportmodal::dragSummary (facts, settings), juce::String::fromUTF8 ("MPE \xc2\xb1" "48 \xc2\xb7 the song"));
    // An unavailable range falls back to the whole sketch; one note is singular.
    settings.exportMidiRange = 1;
    facts.noteCount[0] = 1;
    facts.layout = 0;
    // Range 1 was never marked available in the facts, so both the count and the name come from
    // range 0. The plain layout also drops the bend range from the text.
    EXPECT_EQ (exportmodal::dragSummary (facts, settings), juce::String::fromUTF8 ("1 note \xc2\xb7 notes only \xc2\xb7 whole sketch"));
    settings.exportBendRange = bend;
    settings.exportMidiRange = rangeBefore;
}

TEST_F (ExportModalRoll, MidiTabChoicesWriteTheSettingsAndExportToFileCloses)
{
    rig.addNote (72, 0.0, 1.0);
    setLoopGhosted (rig->getState(), false); // the loop on, to the sketch's end: a LOOP range to take
    settings.setExportMidiFormat (3);
    settings.setExportMidiRange (0);
    // One below the upper limit, so the first plus click reaches 96 and the second has to stay
    // there.
    settings.setExportBendRange (95);
    open (0);
    rig.savePng (rig.paint(), "export_midi.png");
    ASSERT_FALSE (rect (exportmodal::body).isEmpty());
    ASSERT_FALSE (rect (exportmodal::dragArea).isEmpty());

    // With nothing selected, SELECTION only shows its hint; an available range is taken.
    click (exportmodal::rangeFirst + 2);
    EXPECT_EQ (settings.exportMidiRange, 0);
    // The hint holds the index of the refused range, and taking an available one sets it back to
    // -1.
    EXPECT_EQ (rig->getPanels().exportRangeHint, 2);
    click (exportmodal::rangeFirst + 1);
    EXPECT_EQ (settings.exportMidiRange, 1);
    EXPECT_EQ (rig->getPanels().exportRangeHint, -1);
    // The bend range stops at 96.
    click (exportmodal::bendPlus);
    click (exportmodal::bendPlus);
    EXPECT_EQ (settings.exportBendRange, 96);
    click (exportmodal::bendMinus);
    EXPECT_EQ (settings.exportBendRange, 95);
    const bool pressure = settings.getExportIncludePressure();
    click (exportmodal::expressionFirst);
    EXPECT_EQ (settings.getExportIncludePressure(), !pressure);
    // Clicked a second time to undo the change, because the fixture does not restore the pressure
    // choice.
    click (exportmodal::expressionFirst);
    // A format row: the bend stepper goes with the plain layouts.
    click (exportmodal::formatFirst + 0);
    EXPECT_EQ (settings.exportMidiFormat, 0);
    EXPECT_TRUE (rect (exportmodal::bendPlus).isEmpty());
    // Reads the file on disk, which shows that the choice is saved at the click and not just held
    // in memory.
    EXPECT_TRUE (juce::JSON::parse (AppSettings::getSettingsFile())["exportMidiFormat"].equals (0));

    EXPECT_TRUE (rig->getPanels().exportModalOpen);
    click (exportmodal::exportToFile);
    EXPECT_FALSE (rig->getPanels().exportModalOpen);
    EXPECT_EQ (exports, 1);
    // The export is asked for in the layout the modal shows.
    open (0);
    click (exportmodal::formatFirst + 2);
    click (exportmodal::exportToFile);
    // One entry for each export in order: layout 0 from the first, layout 2 from the second.
    EXPECT_EQ (exportLayouts, (std::vector<int> {0, 2}));
}

// The cells are numbered in groups of three: file format from 0, bit depth from 3, sample rate
// from 6 and range from 9. So 3 + 2 is the third bit depth, 32 float, and 9 + 2 the third range,
// the selection.
TEST_F (ExportModalRoll, AudioTabEditsTheEditorsValuesWithinTheirRules)
{
    open (1);
    rig.savePng (rig.paint(), "export_audio.png");
    // FLAC with 32-bit chosen falls back to 24; 32 float cannot be chosen then.
    click (exportmodal::audioCellFirst + 1);
    EXPECT_TRUE (flac);
    // The fixture starts at 32 bits, so choosing FLAC has to change the depth too.
    EXPECT_EQ (bitDepth, 24);
    click (exportmodal::audioCellFirst + 3 + 2);
    EXPECT_EQ (bitDepth, 24);
    click (exportmodal::audioCellFirst + 3);
    EXPECT_EQ (bitDepth, 16);
    click (exportmodal::audioCellFirst + 6);
    EXPECT_EQ (sampleRate, 44100.0);
    // Selection without selected notes: a status message, nothing chosen.
    click (exportmodal::audioCellFirst + 9 + 2);
    EXPECT_EQ (range, 0);
    ASSERT_FALSE (rig.statusMessages.isEmpty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "Select some notes first");
    // More clicks than the way from 2 to 10 seconds needs, so the surplus ones show that the tail
    // stops at its limit. The loop below does the same down to zero.
    for (int i = 0; i < 25; ++i)
        click (exportmodal::tailPlus);
    EXPECT_DOUBLE_EQ (tail, 10.0);
    for (int i = 0; i < 25; ++i)
        click (exportmodal::tailMinus);
    EXPECT_DOUBLE_EQ (tail, 0.0);
    click (exportmodal::normalizeRow);
    EXPECT_TRUE (normalize);
    // Nothing can render without a processor: RENDER keeps the modal and calls nothing.
    click (exportmodal::renderButton);
    EXPECT_TRUE (rig->getPanels().exportModalOpen);
    EXPECT_EQ (renders, 0);
}

TEST_F (ExportModalRoll, SketchTabSavesOrCancelsAndOutsideCloses)
{
    open (2);
    rig.savePng (rig.paint(), "export_sketch.png");
    EXPECT_EQ (rect (exportmodal::body).getWidth(), 520.0f);
    click (exportmodal::saveSketchButton);
    EXPECT_FALSE (rig->getPanels().exportModalOpen);
    EXPECT_EQ (saves, 1);
    open (2);
    click (exportmodal::cancelButton);
    EXPECT_FALSE (rig->getPanels().exportModalOpen);
    // Still 1 from the save before, so cancelling closes the modal without saving.
    EXPECT_EQ (saves, 1);
    // Tabs switch; a press outside closes; notes are never touched.
    const auto notes = rig.sequence.getNotes().size();
    open (0);
    click (exportmodal::tabFirst + 2);
    EXPECT_EQ (rig->getPanels().exportModalTab, 2);
    // A point near the roll's top left corner, outside the centred modal.
    rig.press ({4.0f, 4.0f});
    rig.release ({4.0f, 4.0f});
    EXPECT_FALSE (rig->getPanels().exportModalOpen);
    EXPECT_EQ (rig.sequence.getNotes().size(), notes);
}

TEST (ExportModalRotation, OnlyTheMultiChannelLayoutWithAProcessorNamesItsChannels)
{
    struct Case
    {
        int layout;
        bool processor;
        const char* expected;
    };
    // Only layout 4 together with a processor gives text; taking away either one leaves the line
    // empty. The 3 and 7 in the text are the first and last rotation channels set below.
    for (const auto& c : {Case {4, true, "Notes on Auto rotate over channels 3-7; notes with a channel keep it."},
                          Case {4, false, ""}, Case {3, true, ""}, Case {2, true, ""}})
    {
        exportmodal::Facts facts;
        facts.layout = c.layout;
        facts.hasProcessor = c.processor;
        facts.rotationFirst = 3;
        facts.rotationLast = 7;
        EXPECT_EQ (exportmodal::rotationLine (facts), juce::String (c.expected)) << c.layout << " " << c.processor;
    }

    // The line takes room in the MIDI tab, so the modal grows by it.
    RollPanels panels;
    panels.exportModalTab = 0;
    exportmodal::Facts facts;
    facts.layout = 4;
    const auto without = exportmodal::modalBounds (panels, facts, 1000, 900, 1.0f);
    facts.hasProcessor = true;
    // Nothing but hasProcessor differs between the two measurements, so the extra height can only
    // come from the line.
    const auto with = exportmodal::modalBounds (panels, facts, 1000, 900, 1.0f);
    EXPECT_GT (with.getHeight(), without.getHeight());
}

TEST (ExportModalRotation, TheRollReadsTheRangeFromTheSketch)
{
    // Declared before the rig, which is given its address, so that it is destroyed after the rig.
    QuillotoneAudioProcessor processor;
    processor.getSketchSettings().multiChLo = 4;
    processor.getSketchSettings().multiChHi = 9;
    rollrig::RollRig rig (1000, 600, &processor);
    const auto facts = exportmodal::factsFor (rig->getView(), rig->getModel(), rig->getState(), &processor, false);
    EXPECT_TRUE (facts.hasProcessor);
    EXPECT_EQ (facts.rotationFirst, 4);
    EXPECT_EQ (facts.rotationLast, 9);
}

// The drag card lights up while the pointer is over it; the close box shows the pointing hand.
TEST_F (ExportModalRoll, TheDragCardLightsUpUnderThePointer)
{
    rig.addNote (72, 0.0, 1.0);
    open (0);
    const auto card = rect (exportmodal::dragArea);
    ASSERT_FALSE (card.isEmpty());
    // The middle of the card's top edge, where the hover outline is drawn. The same pixel is read
    // plain, lit and plain again.
    const auto outline = juce::Point<int> ((int) card.getCentreX(), (int) card.getY());
    // Taken before the pointer moves, as the picture the card must return to.
    const auto plain = rig.paint();
    EXPECT_FALSE (rig->getPanels().exportDragHover);

    rig->mouseMove (rig.mouseAt (card.getCentre()));
    EXPECT_TRUE (rig->getPanels().exportDragHover);
    const auto lit = rig.paint();
    rig.savePng (lit, "export_card_hover.png");
    EXPECT_NE (lit.getPixelAt (outline.x, outline.y), plain.getPixelAt (outline.x, outline.y)) << "the hover outline";
    // A second move inside the card must keep the highlight, not switch it off and on.
    rig->mouseMove (rig.mouseAt (card.getCentre().translated (3.0f, 2.0f)));
    EXPECT_TRUE (rig->getPanels().exportDragHover) << "still inside";
    EXPECT_EQ (rig->getMouseCursor(), standardCursor (juce::MouseCursor::DraggingHandCursor)) << "the card is dragged out";

    const auto close = rect (exportmodal::closeButton);
    ASSERT_FALSE (close.isEmpty());
    rig->mouseMove (rig.mouseAt (close.getCentre()));
    EXPECT_FALSE (rig->getPanels().exportDragHover);
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (rig.paint().getPixelAt (outline.x, outline.y), plain.getPixelAt (outline.x, outline.y)) << "back to plain";

    // Another tab: the card is not there to light.
    open (1);
    // Uses the card's position from the MIDI tab; the AUDIO tab has been painted since, so nothing
    // there may light up.
    rig->mouseMove (rig.mouseAt (card.getCentre()));
    EXPECT_FALSE (rig->getPanels().exportDragHover);
}

