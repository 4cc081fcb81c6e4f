// What the header's buttons do, on a real processor and roll, and the loop button's rules.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/menus/LoopMenu.h"
#include "pianoroll/mouse/RollServices.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"

#include "editor/FakeWindowing.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include "editor/Scale100.h"

#include <gtest/gtest.h>

namespace
{
    using edtest::Scale100;
    // Runs the JUCE message loop for the given milliseconds, so that calls posted to the message
    // thread are carried out before the test goes on.
    void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The member order matters. Members are destroyed in reverse, so the editor goes first, while
    // the processor it was built on and the fake desktop still exist. Moving the editor above
    // either of them would leave it with a dead reference or the real desktop during its
    // destruction.
    struct ActionsRig
    {
        Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        ActionsRig()
        {
            // The desktop gets its size before the editor is made, so an editor that asks for the
            // display while being built finds one. That is also why the editor is a pointer filled
            // in here and not a plain member.
            windowing.setUserArea (1920, 1040);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            pump();
            // The size is set after the pump, so that nothing posted during construction can
            // change it afterwards. The panel tests count on exactly 1400 by 850.
            editor->setSize (1400, 850);
        }
        juce::String status() { return editor->getPianoRoll().getStatusBarText ({}); }
    };
} // namespace

TEST (HeaderActions, LoopButtonOnTheEditor)
{
    ActionsRig rig;
    auto& sketch = rig.processor.getSketchSettings();
    auto& roll = rig.editor->getPianoRoll();
    auto& state = roll.getState();
    // Runs one pass of the editor's periodic update by hand. Clicks change the roll at once, while
    // the sketch settings and the button's look are checked after a tick, since that is where they
    // catch up.
    const auto tick = [&] { rig.editor->runLoopTickForTests(); };
    tick(); // the fresh sketch's view is applied once, before the roll is changed
    roll.setLoopRange (0.0, 16.0);
    // A ghosted loop keeps its markers but is switched off, so the button offers to turn it on and
    // the range 0 to 16 comes back with the click.
    quillotone::setLoopGhosted (state, true);
    tick();
    // The buttons are fetched once and then read again after later ticks: the members refer to the
    // editor's own buttons and are not copies of their state.
    auto b = rig.editor->headerButtons();
    EXPECT_EQ (b.loop.getTooltip(), "Loop on");
    b.loop.onClick();
    EXPECT_EQ (rig.status(), "Loop on  0.0 - 16.0 b");
    tick();
    EXPECT_FALSE (sketch.loopMarkerGhosted);
    EXPECT_TRUE (b.loop.loopOn);
    EXPECT_TRUE (state.loopOn);
    EXPECT_EQ (b.loop.getTooltip(), "Loop off  (0.0 - 16.0 b)");
    b.loop.onClick();
    EXPECT_EQ (rig.status(), "Loop off");
    tick();
    EXPECT_FALSE (b.loop.loopOn);
    EXPECT_TRUE (sketch.loopMarkerGhosted);
    // No markers and no selection: a loop to the notes' end in whole bars.
    roll.clearLoopMarkers();
    rig.processor.getLiveSequence().addNote (60, 4.0, 3.0);
    // The note went into the sequence behind the roll's back. The roll works on its own copy of
    // the notes, so it has to be told to read them again before the button looks for the notes'
    // end.
    roll.resyncFromSequence();
    tick();
    EXPECT_EQ (b.loop.getTooltip(), "Make a loop (to the last bar - then drag the ruler flags)");
    b.loop.onClick();
    tick();
    // The note starts at beat 4 and lasts 3, so it ends at 7; rounded up to whole bars of four
    // beats that makes 8. The end also counts as set by hand, just like one set with the markers.
    EXPECT_EQ (sketch.loopEndBeat, 8.0);
    EXPECT_TRUE (sketch.loopEndManual);
    EXPECT_FALSE (sketch.loopMarkerGhosted);
}

TEST (HeaderActions, TheRulersLoopIsTheButtonsAndTheSketchs)
{
    ActionsRig rig;
    auto& sketch = rig.processor.getSketchSettings();
    auto& roll = rig.editor->getPianoRoll();
    auto& state = roll.getState();
    const auto tick = [&] { rig.editor->runLoopTickForTests(); };
    tick(); // the fresh sketch's view is applied once, before the roll is changed
    auto b = rig.editor->headerButtons();
    // A loop made from the ruler's menu: the saved keys and the button follow at the next tick.
    roll.applyLoopMenuResult (quillotone::loopmenu::barLoop, 4.0, 4.0, -1);
    tick();
    // One bar of four beats from beat 4: the loop runs from 4 to 4 + 4 = 8.
    EXPECT_EQ (sketch.loopWrapStart, 4.0);
    EXPECT_EQ (sketch.loopEndBeat, 8.0);
    EXPECT_TRUE (sketch.loopEndManual);
    EXPECT_FALSE (sketch.loopMarkerGhosted);
    EXPECT_TRUE (b.loop.loopOn);
    EXPECT_EQ (b.loop.getTooltip(), "Loop off  (4.0 - 8.0 b)");
    // The ruler's flag switch, then the button switches it back.
    roll.applyLoopMenuResult (quillotone::loopmenu::switchLoop, 0.0, 4.0, -1);
    tick();
    EXPECT_TRUE (sketch.loopMarkerGhosted);
    EXPECT_FALSE (b.loop.loopOn);
    // The click goes to the same loop the ruler switched off, so the range in the status text is
    // still 4 to 8.
    b.loop.onClick();
    tick();
    EXPECT_FALSE (sketch.loopMarkerGhosted);
    EXPECT_EQ (rig.status(), "Loop on  4.0 - 8.0 b");

    // A reload brings the same loop back into the roll.
    juce::MemoryBlock saved;
    rig.processor.getStateInformation (saved);
    // The roll's loop is wiped after saving. Without this the checks below would pass on the
    // values left over from before, whether or not the load brought anything.
    state.loopStart = 0.0;
    quillotone::clearLoopMarkers (state);
    rig.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    // The load reaches the processor; the roll takes the loop over on the editor's next tick.
    tick();
    EXPECT_EQ (state.loopStart, 4.0);
    EXPECT_EQ (state.loopEnd, 8.0);
    EXPECT_TRUE (state.loopEndSet);
    EXPECT_FALSE (state.unbounded);
}

// What plays and what is saved follow the roll's loop in each of its states: the wrap range the
// processor is handed, the wrap start its document writes, and a sketch loaded over a roll whose
// loop was on bringing its own loop.
TEST (HeaderActions, ThePlayedAndSavedLoopFollowEachStateOfTheRollsLoop)
{
    ActionsRig rig;
    auto& roll = rig.editor->getPianoRoll();
    auto& state = roll.getState();
    const auto tick = [&] { rig.editor->runLoopTickForTests(); };
    // Reads the range the transport really wraps at, as opposed to the roll's markers or the
    // sketch's saved keys. The three are separate and are compared in turn below.
    const auto wrap = [&] { return rig.processor.getTransportState().getStoredValues(); };
    // The sketch as a processor reading the saved document sees it.
    const auto savedSketch = [&]
    {
        juce::MemoryBlock saved;
        rig.processor.getStateInformation (saved);
        QuillotoneAudioProcessor reader;
        reader.setStateInformation (saved.getData(), (int) saved.getSize());
        // Loading may leave work posted to the message thread, so this is run out before the
        // settings are read.
        testenv::drainPostedCalls();
        // The lambda returns by value, so the caller gets its own copy of the settings, which
        // outlives the reader destroyed here.
        return reader.getSketchSettings();
    };
    tick();
    rig.processor.getLiveSequence().addNote (60, 0.0, 1.0);
    // Without this the roll would not know of the note just added to the sequence.
    roll.resyncFromSequence();

    roll.setLoopRange (4.0, 8.0);
    tick();
    // With the loop on, the wrap range equals the markers.
    EXPECT_EQ (wrap().loopWrapStart, 4.0);
    EXPECT_EQ (wrap().loopEndEffective, 8.0);

    // Switched off: playback runs on past the old end, and the markers are saved where they were.
    roll.toggleLoop();
    ASSERT_TRUE (state.unbounded);
    tick();
    // Off is expressed as an end far beyond any sketch, not as a missing range, so the check asks
    // for at least 999999 and not for an exact value.
    EXPECT_GE (wrap().loopEndEffective, 999999.0) << "a loop switched off wraps nowhere";
    auto s = savedSketch();
    EXPECT_EQ (s.loopWrapStart, 4.0);
    EXPECT_EQ (s.loopEndBeat, 8.0);
    // An end set by hand together with a ghosted marker means "off, but remembered". That pair
    // lets a reload offer the same 4 to 8 again.
    EXPECT_TRUE (s.loopEndManual);
    EXPECT_TRUE (s.loopMarkerGhosted);

    // Cleared: the start the roll went back to is the one saved.
    roll.clearLoopMarkers();
    tick();
    s = savedSketch();
    EXPECT_EQ (s.loopWrapStart, 0.0) << "the cleared loop's start";
    // This is what sets a cleared loop apart from one switched off: both are saved as ghosted, but
    // here the end no longer counts as set by hand.
    EXPECT_FALSE (s.loopEndManual);
    EXPECT_TRUE (s.loopMarkerGhosted);

    // A sketch with its loop on 2..6, loaded while the roll loops 0..16, brings 2..6.
    roll.setLoopRange (0.0, 16.0);
    tick();
    juce::MemoryBlock other;
    {
        // A second processor without an editor writes the other document. It lives in its own
        // block, so it is gone before the document is loaded.
        QuillotoneAudioProcessor p;
        auto& o = p.getSketchSettings();
        o.loopEndBeat = 6.0;
        o.loopEndManual = true;
        o.loopMarkerGhosted = false;
        // The loop's start is given here and not through the settings above. The document takes
        // its start from this range, which is how the 2 gets into it.
        p.setLoopWrapRange (2.0, 6.0);
        p.getStateInformation (other);
    }
    rig.processor.setStateInformation (other.getData(), (int) other.getSize());
    // Posted work from the load is finished first, so that the tick after it sees the new sketch.
    // Otherwise the roll's own 0 to 16 could still be in force when the checks run.
    testenv::drainPostedCalls();
    tick();
    EXPECT_EQ (state.loopStart, 2.0);
    EXPECT_EQ (state.loopEnd, 6.0);
    EXPECT_FALSE (state.unbounded);
    EXPECT_TRUE (state.loopOn) << "the loaded loop is on";
    // The first tick brought the loaded loop into the roll. After one more, the range handed to
    // the processor must agree with it.
    tick();
    EXPECT_EQ (wrap().loopWrapStart, 2.0);
    EXPECT_EQ (wrap().loopEndEffective, 6.0);
}

TEST (HeaderActions, UndoRedoSoundMetronomeRecordFollowReveal)
{
    ActionsRig rig;
    auto b = rig.editor->headerButtons();
    auto& notes = rig.processor.getLiveSequence();
    // The step is pushed before the change, so it holds the sequence without the note, and undo
    // returns to that.
    notes.pushUndoState();
    notes.addNote (64, 0.0, 1.0);
    // The undo button's enabled state is brought up to date by the tick.
    rig.editor->runLoopTickForTests();
    ASSERT_TRUE (b.undo.enabled);
    b.undo.onClick();
    // No tick stands between the click and this check: the roll's copy of the notes is refreshed
    // by the click itself. The redo below behaves the same way.
    EXPECT_EQ (rig.editor->getPianoRoll().getLocalNotes().size(), 0u);
    rig.editor->runLoopTickForTests();
    EXPECT_TRUE (b.redo.enabled);
    b.redo.onClick();
    EXPECT_EQ (rig.editor->getPianoRoll().getLocalNotes().size(), 1u);
    b.redo.onClick(); // nothing to redo: nothing happens
    EXPECT_EQ (rig.editor->getPianoRoll().getLocalNotes().size(), 1u);

    b.sound.onClick();
    EXPECT_TRUE (rig.processor.isOutputMuted());
    // The button's look changes within the click, too; it does not wait for a tick. The metronome
    // button is held to the same rule.
    EXPECT_FALSE (b.sound.outputOn);
    b.sound.onClick();
    EXPECT_FALSE (rig.processor.isOutputMuted());

    b.metronome.onClick();
    EXPECT_TRUE (rig.processor.getMetronome().isEnabled());
    EXPECT_TRUE (b.metronome.on);
    b.metronome.onClick();
    EXPECT_FALSE (b.metronome.on);

    // Record on while a preview plays: the preview stops first.
    NoteSequence::NoteList preview (1);
    // The processor is prepared before its transport is started, and releaseResources at the end
    // of the test is the counterpart.
    rig.processor.prepareToPlay (48000.0, 256);
    rig.processor.startPreview (preview, 0.0, 4.0, true, 1);
    b.record.onClick();
    EXPECT_TRUE (rig.processor.getTriggerBlock().record.armed.load());
    EXPECT_TRUE (b.record.armed);
    // The preview was started just above, so a stopped transport here shows that arming ended it.
    EXPECT_FALSE (rig.processor.isInternalTransportPlaying());
    b.record.onClick();
    EXPECT_FALSE (rig.processor.getTriggerBlock().record.armed.load());

    b.follow.onClick();
    EXPECT_EQ (rig.editor->getPianoRoll().getFollowMode(), 1);
    EXPECT_EQ (b.follow.active, 1);
    // A followed note is planted by hand, so that turning follow off can be seen to clear it to
    // -1. With no note followed beforehand the check would prove nothing.
    rig.editor->getPianoRoll().getState().followedNoteId = 5;
    b.follow.onClick();
    EXPECT_EQ (rig.editor->getPianoRoll().getFollowMode(), 0);
    EXPECT_EQ (rig.editor->getPianoRoll().getState().followedNoteId, -1);
    b.reveal.onClick();
    EXPECT_TRUE (rig.editor->getPianoRoll().getState().revealMode);
    EXPECT_TRUE (b.reveal.active);
    // The loop keeps the pair as the roll has it.
    rig.editor->getPianoRoll().setFollowMode (3);
    // The mode was set on the roll, not through the button, so the button learns of the 3 on this
    // tick.
    rig.editor->runLoopTickForTests();
    EXPECT_EQ (b.follow.active, 3);

    // The tempo field's change reaches the processor.
    b.bpm.onTempoChanged (121.0);
    EXPECT_EQ (rig.processor.getTempoBpm(), 121.0);
    rig.processor.releaseResources();
}

TEST (HeaderActions, PlayGoesThroughTheOneTransportCall)
{
    ActionsRig rig;
    int calls = 0;
    // While this callback is set, play goes to it and nowhere else, once per click. That leaves
    // one place through which the transport is toggled.
    rig.editor->headerTransportToggle = [&] { ++calls; };
    rig.editor->headerButtons().play.onClick();
    EXPECT_EQ (calls, 1);
    // With no callback the button falls back on the processor's own transport, which starts on the
    // first click and stops on the second.
    rig.editor->headerTransportToggle = nullptr;
    rig.processor.prepareToPlay (48000.0, 256);
    rig.editor->headerButtons().play.onClick();
    EXPECT_TRUE (rig.processor.isInternalTransportPlaying());
    rig.editor->headerButtons().play.onClick();
    EXPECT_FALSE (rig.processor.isInternalTransportPlaying());
    rig.processor.releaseResources();
}

namespace
{
    // Paints the bar on an image cleared to full transparency, so an alpha of 0 afterwards means
    // that nothing was drawn at that pixel. The tests also call it for its side effect: the card's
    // bounds are measured while painting.
    juce::Image paintBar (StatusBar& bar, int w = 400, int h = 60)
    {
        bar.setSize (w, h);
        juce::Image img (juce::Image::ARGB, w, h, true);
        juce::Graphics g (img);
        bar.paint (g);
        return img;
    }
} // namespace

TEST (StatusBarCard, FadeRulesOnATickingClock)
{
    Scale100 scale;
    StatusBar bar;
    bar.setMessage ({}, "Saved");
    // Five ticks with a message standing. The fade must not begin until clearMessage is called.
    for (int i = 0; i < 5; ++i)
        bar.animate();
    // Clearing starts the fade and does not remove the text. The text stays until the fade has run
    // out, which the loop below counts.
    bar.clearMessage();
    bar.animate();
    const float fading = bar.getFade();
    EXPECT_LT (fading, 1.0f);
    bar.setMessage ({}, "Saved"); // the same message does not restart the fade
    EXPECT_FLOAT_EQ (bar.getFade(), fading);
    // The bar is fading again when the new text arrives, so the full opacity checked next comes
    // from the text being different and not from a bar at rest.
    bar.clearMessage();
    bar.setMessage ({}, "Other");  // a new text shows at full opacity at once
    EXPECT_FLOAT_EQ (bar.getFade(), 1.0f);
    bar.clearMessage();
    int ticks = 0;
    // The limit of 100 makes a bar that never finishes fading fail the check below instead of
    // hanging the test. The expected length is 17 ticks, give or take one.
    while (bar.getShownText().isNotEmpty() && ticks < 100)
    {
        bar.animate();
        ++ticks;
    }
    EXPECT_NEAR (ticks, 17, 1);
}

TEST (StatusBarCard, KeyedHintAndChordCard)
{
    Scale100 scale;
    StatusBar bar;
    // A hint is split at the bars: the first piece is the key, the rest are its texts.
    bar.setMessage ({}, "K|one|two");
    const auto img = paintBar (bar);
    // The key in the accent, the pieces in the light text colour.
    auto accent = juce::Colour (PianoColors::accent());
    // A dark accent, with a perceived brightness under 0.45, is lightened before it is searched
    // for, because the key is drawn in the lightened shade. With the plain accent the count would
    // fail under a dark theme.
    if (perceivedBrightness (accent) < 0.45f)
        accent = juce::Colour (lightenArgb (accent.getARGB(), 10.0 / 19.0));
    {
        juce::FileOutputStream out (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("status-keyed.png"));
        juce::PNGImageFormat().writeImageToStream (img, out);
    }
    // Counts pixels in the lower left part of the image, where the card lies. Each channel may
    // differ from the accent by up to 39, since smoothed glyph edges mix with the card behind
    // them. Light text is told by low saturation together with high brightness, so the accent does
    // not count as text.
    int accentPixels = 0, textPixels = 0;
    for (int y = 38; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto p = img.getPixelAt (x, y);
            if (std::abs (p.getRed() - accent.getRed()) < 40 && std::abs (p.getGreen() - accent.getGreen()) < 40
                && std::abs (p.getBlue() - accent.getBlue()) < 40 && p.getAlpha() > 200)
                ++accentPixels;
            if (p.getSaturation() < 0.15f && p.getBrightness() > 0.75f)
                ++textPixels;
        }
    EXPECT_GT (accentPixels, 4); // "K:" and the separator
    EXPECT_GT (textPixels, 10);
    // The card holds everything drawn: no light text right of it.
    const int right = (int)std::ceil (bar.getCardBounds().getRight());
    for (int y = 38; y < 60; ++y)
        for (int x = right + 1; x < 400; ++x)
            ASSERT_EQ (img.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // Pieces that begin with "Key" go to the key line, the others to the chord line, each joined
    // by three spaces. With no chord among them the chord line is an em dash, character 0x2014.
    const auto lines = StatusBar::splitChordText ("Key C major | Key: Ionian");
    EXPECT_EQ (lines.chord, juce::String::charToString (0x2014));
    EXPECT_EQ (lines.key, "Key C major   Key: Ionian");
    // The blank piece between two bars is dropped and leaves no extra gap.
    EXPECT_EQ (StatusBar::splitChordText ("Cmaj7 | | Am7 | Key C").chord, "Cmaj7   Am7");

    // The widest chord card survives a shorter chord until it has faded out.
    const auto note = juce::String::charToString (0x266B);
    bar.setMessage (note, "Cmaj7add9#11 | Key C major");
    EXPECT_TRUE (bar.isChordCard());
    paintBar (bar);
    const float wide = bar.getCardBounds().getWidth();
    // The card keeps its width when the shorter chord follows at once, so it does not jump while
    // chords change. The paint is needed before each reading, as that is when the width is worked
    // out.
    bar.setMessage (note, "C");
    paintBar (bar);
    EXPECT_FLOAT_EQ (bar.getCardBounds().getWidth(), wide);
    bar.clearMessage();
    // Ticks until the text is gone, which is the moment the kept width is dropped. Setting "C"
    // before that would still give the wide card.
    while (bar.getShownText().isNotEmpty())
        bar.animate();
    paintBar (bar);
    bar.setMessage (note, "C");
    paintBar (bar);
    EXPECT_LT (bar.getCardBounds().getWidth(), wide);
}

TEST (StatusBarCard, LoopChoosesHintThenChordThenRollText)
{
    ActionsRig rig;
    auto& bar = rig.editor->headerButtons().status;
    rig.editor->chordReadoutText = [] { return juce::String ("Am7 | Key C major"); };
    // Hint and chord are both present for the first tick, so the check shows that the hint wins.
    // Each source is then taken away in turn to let the next one through.
    rig.editor->hoverHint = "Shift|Fine step";
    rig.editor->runLoopTickForTests();
    EXPECT_EQ (bar.getShownText(), "Shift|Fine step");
    rig.editor->hoverHint = {};
    rig.editor->runLoopTickForTests();
    EXPECT_TRUE (bar.isChordCard());
    EXPECT_EQ (bar.getShownText(), "Am7 | Key C major");
    // Without a readout the chord no longer hides the roll's own message.
    rig.editor->chordReadoutText = nullptr;
    rig.editor->getPianoRoll().showStatusMessage ("Hello", 5000);
    rig.editor->runLoopTickForTests();
    EXPECT_FALSE (bar.isChordCard());
    EXPECT_EQ (bar.getShownText(), "Hello");
}

TEST (StatusBarCard, TheVoiceNoteSoundingNowJoinsTheChordCardWithItsBend)
{
    ActionsRig rig;
    auto& bar = rig.editor->headerButtons().status;
    auto& voice = rig.processor.getVoiceEngine();
    // The range decides how far the bend below carries the note, so it is fixed here and not left
    // to whatever the processor would use.
    rig.processor.setPitchBendRangeOverride (2);
    auto& roll = rig.editor->getPianoRoll();
    // The two held pitches read as C6 and G6 on the card. A chord card thus stands before the
    // voice joins, and its text is kept to compare with at the end.
    roll.getChords().heldPitches = { 72, 79 };
    rig.editor->runLoopTickForTests();
    ASSERT_TRUE (bar.isChordCard());
    const auto without = bar.getShownText();
    EXPECT_FALSE (without.contains ("E6")) << without;

    voice.heldNote = 74;
    // The centre is 8192, so 16383 is 8191 above it, and 8191 / 8192 * 2 is just under 2
    // semitones. Rounded, 74 + 2 = 76, which reads as E6 between the held 72 and 79.
    voice.heldBend = 16383; // +8191 at a range of 2: two semitones up
    rig.editor->runLoopTickForTests();
    ASSERT_EQ (roll.getChords().liveInputNotes.size(), 1u);
    EXPECT_TRUE (bar.getShownText().contains ("C6 E6 G6")) << bar.getShownText();

    // The held note is still 74 here; the mute alone has to keep it off the card.
    voice.notesMuted = true;
    rig.editor->runLoopTickForTests();
    EXPECT_TRUE (roll.getChords().liveInputNotes.empty()) << "a muted voice sends no notes";
    voice.notesMuted = false;
    // -1 stands for no held note. The bend stays at its maximum, which must have no effect without
    // a note.
    voice.heldNote = -1;
    rig.editor->runLoopTickForTests();
    EXPECT_TRUE (roll.getChords().liveInputNotes.empty());
    EXPECT_EQ (bar.getShownText(), without) << "the note gone, the card is as before";
    // Puts the bend back to its centre.
    voice.heldBend = 8192;
}

TEST (MetronomePopup, VolumeModeAndMidiClick)
{
    Scale100 scale;
    // Built with a volume of 3.5, mode 0, and channel 16 with note 5 for the MIDI click. The
    // volume is held to the range 0 to 2, and both values of the click are chosen close to a limit
    // for the stepper checks below.
    MetronomeVolumePopup popup (3.5f, 0, {16, 5}, false);
    EXPECT_EQ (popup.getWidth(), 214);
    EXPECT_EQ (popup.getHeight(), 148);
    EXPECT_FLOAT_EQ (popup.getVolume(), 2.0f); // clamped
    EXPECT_EQ (MetronomeVolumePopup (-1.0f, 0, {}, false).getVolume(), 0.0f);
    // With the last argument true the popup is 72 high instead of 148.
    EXPECT_EQ (MetronomeVolumePopup (1.0f, 0, {}, true).getHeight(), 72);
    juce::Image img (juce::Image::ARGB, 214, 148, true);
    {
        juce::Graphics g (img);
        popup.paint (g); // lays out the hit rectangles
    }
    std::vector<int> modes;
    std::vector<MetronomeVolumePopup::MidiClick> clicks;
    std::vector<float> volumes;
    popup.onModeChanged = [&] (int m) { modes.push_back (m); };
    popup.onMidiClickChanged = [&] (const auto& c) { clicks.push_back (c); };
    popup.onVolumeChanged = [&] (float v) { volumes.push_back (v); };
    // Sends a press straight to the popup, with Shift on request. It can find a button only after
    // the paint above has laid out the rectangles.
    auto press = [&] (juce::Point<float> p, bool shift = false)
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
        popup.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &popup, &popup,
                                           juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false));
    };
    // Choosing the current mode again is not a change, so no callback goes out.
    press (popup.getModeButton (0).getCentre()); // the mode already chosen: nothing
    EXPECT_TRUE (modes.empty());
    press (popup.getModeButton (2).getCentre());
    ASSERT_EQ (modes.size(), 1u);
    EXPECT_EQ (modes[0], 2);
    // In this mode the level readout gives way to a text, whatever the volume.
    EXPECT_EQ (popup.levelText(), "no audio");
    // Stepper 1 is the channel. It stops at 16, yet the callback still fires, so a listener must
    // accept a report with unchanged values.
    press (popup.getStepperButton (1, true).getCentre()); // channel 16 stays, still reported
    ASSERT_EQ (clicks.size(), 1u);
    EXPECT_EQ (clicks[0].channel, 16);
    // Stepper 0 is the note. Shift makes the step larger than one: from 5 it would pass below
    // zero, and it stops at 0.
    press (popup.getStepperButton (0, false).getCentre(), true); // Shift-minus at note 5: 0
    EXPECT_EQ (popup.getMidiClick().note, 0);
    EXPECT_EQ (MetronomeVolumePopup::noteName (60), "C4");
    // Note 60 is C4, and 69 lies nine semitones higher in the same octave: A4.
    EXPECT_EQ (MetronomeVolumePopup::noteName (69), "A4");
    // The volume from the track: its middle is 100 %.
    const auto track = popup.getTrack();
    // The track spans 0 to 2, so its middle is 1.0. The tolerance of 0.02 allows for the track's
    // position in pixels.
    press ({track.getCentreX(), track.getCentreY()});
    ASSERT_FALSE (volumes.empty());
    EXPECT_NEAR (volumes.back(), 1.0f, 0.02f);
    // 0.004 is not zero, but it is under half a percent and would read as 0%, so the readout says
    // MUTED.
    MetronomeVolumePopup quiet (0.004f, 0, {}, false);
    EXPECT_EQ (quiet.levelText(), "MUTED");
    EXPECT_EQ (MetronomeVolumePopup (1.0f, 0, {}, false).levelText(), "100%");
}

TEST (MetronomePopup, OpensFromTheMetronomeButtonWithTheStoredValues)
{
    ActionsRig rig;
    // A stored volume above the popup's range: the popup opens at 2, its upper limit.
    rig.processor.getSketchSettings().metroVol = 3.5;
    rig.editor->headerButtons().metronome.onRightClick();
    auto* box = rig.editor->getHeaderCallOut();
    ASSERT_NE (box, nullptr);
    // The call-out box holds the popup as its first child, and the cast confirms its type.
    auto* popup = dynamic_cast<MetronomeVolumePopup*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    EXPECT_FLOAT_EQ (popup->getVolume(), 2.0f);
    // One change has to reach both places: the sketch, which is saved, and the metronome, which
    // sounds.
    popup->setVolume (0.5f);
    EXPECT_DOUBLE_EQ (rig.processor.getSketchSettings().metroVol, 0.5);
    EXPECT_FLOAT_EQ (rig.processor.getMetronome().getVolume(), 0.5f);
    // Neither box nor popup may be used after this line.
    rig.editor = nullptr; // the open box goes with the editor
}

TEST (HeaderActions, MixerAndPlaylistPanelsTakeTheirPlaces)
{
    ActionsRig rig;
    auto& settings = AppSettings::instance();
    // These settings are shared by the whole process and are changed below, so they are kept here
    // and put back at the end.
    const bool mixerOpen = settings.mixerPanelOpen, playlistOpen = settings.playlistOpen;
    const int mx = settings.mixerPanelX, my = settings.mixerPanelY;
    // -1 for both means that no place has been saved, so the panel takes its default one.
    settings.mixerPanelX = settings.mixerPanelY = -1;
    auto b = rig.editor->headerButtons();
    auto& editor = *rig.editor;
    // Read before the playlist opens, because the strip takes this top edge over and pushes the
    // roll down by its own height.
    const int rollTop = editor.getPianoRoll().getY();

    b.playlist.onClick();
    EXPECT_TRUE (settings.playlistOpen);
    auto& strip = editor.getPlaylistView();
    ASSERT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, rollTop, 1400, 64)); // one track: 64 high
    EXPECT_EQ (editor.getPianoRoll().getY(), rollTop + 64);
    EXPECT_EQ (editor.getPianoRoll().getBottom(), 850);

    b.mixer.onClick();
    auto& mixer = editor.getMixerPanel();
    ASSERT_TRUE (mixer.isVisible());
    // The default place is 56 in from the right edge: 1400 - 330 - 56 = 1014, at a height of 100.
    EXPECT_EQ (mixer.getBounds(), juce::Rectangle<int> (1400 - 330 - 56, 100, 330, mixer.getPreferredHeight()));

    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    {
        juce::FileOutputStream out (juce::File (juce::String (testenv::makeTempSubfolder ("panels").string())).getChildFile ("panels.png"));
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    // The mixer's body is painted over the roll, the strip's rows over where the roll was.
    const auto body = shot.getPixelAt (mixer.getX() + 6, mixer.getY() + 40);
    // The differences of the three channels are added up and may come to 12 in all, which leaves
    // room for slight shading but not for the roll showing through.
    EXPECT_LE (std::abs (body.getBlue() - 0x2B) + std::abs (body.getGreen() - 0x1D) + std::abs (body.getRed() - 0x16), 12)
        << body.toDisplayString (true);
    // The first point lies in the strip, the second 200 below it in the roll. Equal colours would
    // mean that the strip was not painted over the old roll area.
    EXPECT_NE (shot.getPixelAt (700, rollTop + 30), shot.getPixelAt (700, rollTop + 64 + 200));
    // Both buttons wear the active outline in the play colour.
    auto play = juce::Colour (PianoColors::playColour());
    // A loose match for the outline: green within 60 of the play colour's green, and ahead of red
    // by more than 30. An exact match would fail on blended edge pixels.
    auto near = [&] (juce::Colour c) { return std::abs (c.getGreen() - play.getGreen()) < 60 && c.getGreen() > c.getRed() + 30; };
    const auto m = b.mixer.getBounds();
    EXPECT_TRUE (near (shot.getPixelAt (m.getX(), m.getCentreY())));

    // A saved place is kept within the editor.
    settings.mixerPanelX = 5000;
    settings.mixerPanelY = 120;
    // Writing the settings moves nothing by itself; the panel is placed again by this call. The x
    // of 5000 is pulled back to 1400 - 330 = 1070, while 120 already fits and stays.
    editor.placeMixerPanel();
    EXPECT_EQ (mixer.getX(), 1400 - 330);
    EXPECT_EQ (mixer.getY(), 120);
    // A second click on each button closes its panel, and the roll gets its full height back.
    b.mixer.onClick();
    b.playlist.onClick();
    EXPECT_FALSE (mixer.isVisible());
    EXPECT_EQ (editor.getPianoRoll().getY(), rollTop);
    settings.mixerPanelOpen = mixerOpen;
    settings.playlistOpen = playlistOpen;
    settings.mixerPanelX = mx;
    settings.mixerPanelY = my;
}

TEST (HeaderActions, ScopeSitsAfterTheBrandAndRunsWhileShown)
{
    ActionsRig rig;
    auto& settings = AppSettings::instance();
    const bool shown = settings.headerScopeShown, dismissed = settings.pillCalloutDismissed;
    settings.headerScopeShown = true;
    settings.pillCalloutDismissed = true;
    auto& editor = *rig.editor;
    // The settings were changed directly and the editor's size is the same as before, so the
    // layout has to be asked for by hand.
    editor.resized();
    for (int i = 0; i < 2; ++i) // the first paint measures the brand, the relayout follows
    {
        editor.createComponentSnapshot (editor.getLocalBounds());
        pump (40);
    }
    auto& scope = editor.headerButtons().scope;
    ASSERT_TRUE (scope.isVisible());
    EXPECT_TRUE (scope.isRunning());
    EXPECT_TRUE (rig.processor.isScopeActive());
    // The scope has to fit between the brand and the pill without covering either.
    EXPECT_GE (scope.getX(), (int)editor.getLogoArea().getRight());
    EXPECT_LE (scope.getRight(), editor.headerButtons().pill.getX());
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (juce::File (juce::String (testenv::makeTempSubfolder ("scope-header").string())).getChildFile ("header.png"));
    juce::PNGImageFormat().writeImageToStream (shot, out);
    // Hidden from its menu: the layout stops it and the processor's tap goes off.
    scope.applyMenuResult (401);
    // No call to resized() here, unlike above: the menu's own handling has to bring about the new
    // layout, which hides the scope and stops it.
    EXPECT_FALSE (scope.isVisible());
    EXPECT_FALSE (scope.isRunning());
    EXPECT_FALSE (rig.processor.isScopeActive());
    settings.headerScopeShown = shown;
    settings.pillCalloutDismissed = dismissed;
}

TEST (HeaderActions, UndoAndRedoButtonsCarryTheStepsGrooveIntoTheRoll)
{
    ActionsRig rig;
    auto b = rig.editor->headerButtons();
    auto& notes = rig.processor.getLiveSequence();
    auto& roll = rig.editor->getPianoRoll();
    // The groove is set before the step is pushed, so the step holds it switched off with a
    // division of 4.
    roll.setGrooveSettings (false, 0.0, 1.0, 0.0, 0.0, 4);
    notes.pushUndoState();
    notes.addNote (64, 0.0, 1.0);
    // The change to on with a division of 8 comes after the push. It belongs to the state that
    // undo leaves and redo must bring back.
    roll.setGrooveSettings (true, 0.3, 1.0, 0.0, 0.0, 8);
    rig.editor->runLoopTickForTests();
    b.undo.onClick();
    EXPECT_FALSE (roll.getGrooveSettings().running);
    // Undo restores the groove as well as the notes, and the division shows that the whole setting
    // came back and not just the switch.
    EXPECT_EQ (roll.getGrooveSettings().division, 4);
    rig.editor->runLoopTickForTests();
    b.redo.onClick();
    EXPECT_TRUE (roll.getGrooveSettings().running);
    EXPECT_EQ (roll.getGrooveSettings().division, 8);
}

TEST (HeaderActions, UndoButtonEndsAnOpenFreeTransformFirst)
{
    ActionsRig rig;
    auto b = rig.editor->headerButtons();
    auto& notes = rig.processor.getLiveSequence();
    auto& roll = rig.editor->getPianoRoll();
    // No undo step is pushed for this note. The history is therefore empty until the transform
    // pushes its own step, which the last check relies on.
    const int id = notes.addNote (72, 1.0, 1.0);
    roll.resyncFromSequence();
    roll.getState().selection.noteIds = {id};
    roll.startFreeTransform();
    ASSERT_TRUE (roll.isFreeTransformActive());
    rig.editor->runLoopTickForTests();
    // One click has to do both: close the transform and take back the step it pushed. If it undid
    // first, the transform would stay open on notes that had changed beneath it.
    b.undo.onClick();
    EXPECT_FALSE (roll.isFreeTransformActive());
    ASSERT_EQ (roll.getLocalNotes().size(), 1u);
    // The note itself survives at its old place, as it was there before the transform's step.
    EXPECT_DOUBLE_EQ (roll.getLocalNotes()[0].startBeat, 1.0);
    EXPECT_FALSE (notes.canUndo()) << "the step the transform pushed is the one taken back";
}
