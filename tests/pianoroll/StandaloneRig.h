#pragma once

// What the roll's tests of the built standalone program share: the message loop pumped while the
// program runs, the settings file it saves its state into at quit, that state's notes read back into
// a processor here, and the program started with its window found and settled. The X11 side is the
// one window rig (support/X11Window.h).

#include "editor/FakeWindowing.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/menus/MenuEntries.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "services/WhatsNewStore.h"
#include "settings/AppSettings.h"
#include "support/ChildProgram.h"
#include "support/ComponentPictures.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace standalone
{
    inline void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Pumps while waking the program's window every 50 ms: a loaded display can leave the input sent
    // to it unread by the program until something else arrives.
    inline void pumpWaking (testenv::X11Session& x11, unsigned long window, int ms)
    {
        for (int left = ms; left > 0; left -= 50)
        {
            x11.wake (window);
            pump (std::min (left, 50));
        }
    }

    inline juce::File settingsFile()
    {
        return juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".config/Quillotone/Quillotone.settings");
    }

    // The processor state the quit program saved ("filterState"), read back into a processor here
    // and handed to `read`; false when there is none.
    inline bool readSavedState (const std::function<void (QuillotoneAudioProcessor&)>& read)
    {
        const auto xml = juce::parseXML (settingsFile());
        if (xml == nullptr)
            return false;
        juce::String state;
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("name") == "filterState")
                state = e->getStringAttribute ("val");
        juce::MemoryBlock data;
        if (state.isEmpty() || !data.fromBase64Encoding (state))
            return false;
        QuillotoneAudioProcessor processor;
        processor.setStateInformation (data.getData(), (int) data.getSize());
        testenv::drainPostedCalls();
        read (processor);
        return true;
    }

    inline std::vector<NoteData> savedNotes()
    {
        std::vector<NoteData> notes;
        readSavedState ([&] (QuillotoneAudioProcessor& p) { notes = p.getLiveSequence().getNotes(); });
        return notes;
    }

    // The notes of a sketch file as a processor here reads them, in start order; none when it does
    // not read.
    inline std::vector<NoteData> notesOfSketch (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (!file.loadFileAsData (data))
            return {};
        QuillotoneAudioProcessor processor;
        if (!processor.loadSketchState (data.getData(), (int) data.getSize()))
            return {};
        testenv::drainPostedCalls();
        auto notes = processor.getLiveSequence().getNotes();
        std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
        return notes;
    }

    // The sketch settings (loop, playback mode, view record) of a sketch file as a processor here
    // reads them; none when it does not read.
    inline std::optional<quillotone::SketchSettings> sketchSettingsOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (!file.loadFileAsData (data))
            return std::nullopt;
        QuillotoneAudioProcessor processor;
        if (!processor.loadSketchState (data.getData(), (int) data.getSize()))
            return std::nullopt;
        testenv::drainPostedCalls();
        return processor.getSketchSettings();
    }

    // The interface settings every program test starts from, here and in the program (saved by the
    // caller, after any of its own), whatever ran before in this process.
    inline AppSettings& testInterfaceSettings()
    {
        auto& settings = AppSettings::instance();
        settings.uiScale = settings.uiScalePlugin = 100;
        settings.uiScaleChosen = true;
        settings.pillCalloutDismissed = true;
        settings.headerScopeShown = false;
        // The program opens on the roll alone: a test that wants the Help overlay at start says so
        // after this (an earlier test of the same process may have switched it on).
        settings.showQuickStartOnOpen = false;
        // Seen already: else an editor here records the version 1.4 s after it opens, writing its
        // own copy of the settings over what the running program saved meanwhile.
        settings.lastSeenWhatsNewVersion = quillotone::whatsNewVersion;
        return settings;
    }

    // A sketch file written for the program to open, dated an hour back. File times count whole
    // seconds, so a save by the program within the second of the write would otherwise leave the
    // time as it was and look like no save.
    inline bool writeSketchDatedBack (const juce::File& file, const juce::MemoryBlock& state)
    {
        return file.replaceWithData (state.getData(), state.getSize())
               && file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    }

    // The processor state the program restores at start, written where it reads it; any settings of
    // an earlier program go.
    inline bool writeStartState (const juce::MemoryBlock& state)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().deleteFile();
        juce::PropertiesFile props (settingsFile(), options);
        props.setValue ("filterState", state.toBase64Encoding());
        return props.save();
    }

    // The state a new processor writes: an empty sketch, as the processor state a program restores.
    inline juce::MemoryBlock freshProgramState()
    {
        QuillotoneAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // A sketch of one plain note, as the processor state a program restores.
    inline juce::MemoryBlock sketchWithNote (int noteNumber, double startBeat, double lengthBeats)
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (noteNumber, startBeat, lengthBeats);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // A sketch of these notes, as the processor state a program restores.
    inline juce::MemoryBlock sketchWithNotes (const std::vector<NoteData>& notes)
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().setNotesRenumbered (notes);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // Pixels of an area (clipped to both pictures) that are not the same in the two.
    inline int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    // The program's audio device: JACK's "system" (a test's private dummy server), so its transport
    // runs; added to the settings writeStartState wrote.
    inline void writeJackAudioSetup()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile props (settingsFile(), options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioDeviceRate", 44100.0);
        setup.setAttribute ("audioDeviceBufferSize", 512);
        setup.setAttribute ("audioDeviceOutChans", "11");
        props.setValue ("audioSetup", &setup);
        props.saveIfNeeded();
    }

    // The playback cursor's colour, and the note-area column of a screenshot holding most pixels of
    // it between top and bottom, from left on (-1 none).
    inline bool isPlayheadYellow (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 150 && c.getGreen() < 215 && c.getBlue() < 90; }
    inline int cursorColumn (const juce::Image& image, int left, int top, int bottom)
    {
        int best = -1, bestCount = 20;
        for (int x = left; x < image.getWidth(); ++x)
        {
            int count = 0;
            for (int y = top; y < bottom; y += 2)
                count += isPlayheadYellow (image.getPixelAt (x, y)) ? 1 : 0;
            if (count > bestCount)
                best = x, bestCount = count;
        }
        return best;
    }

    // An editor of the program's size here with the same state, its first view settled: where the
    // program draws a beat or a note.
    struct Mirror
    {
        explicit Mirror (const juce::MemoryBlock& state)
        {
            if (state.getSize() > 0)
                processor.setStateInformation (state.getData(), (int) state.getSize());
            testenv::drainPostedCalls();
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            juce::Image settle (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (settle);
            editor->paintEntireComponent (g, true);
        }
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
    };

    // An editor here settled as the program's settles on screen: its header placed after two paints.
    inline void settle (QuillotoneAudioProcessorEditor& editor)
    {
        for (int i = 0; i < 2; ++i)
        {
            editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            testenv::drainPostedCalls();
        }
    }

    // An editor here laid out as the standalone program lays out its own on the test display: a
    // standalone's windowing on a 1920 x 1040 desktop, and the header placed after two paints.
    struct StandaloneWindowing : FakeWindowing
    {
        StandaloneWindowing()
        {
            standalone = true;
            setUserArea (1920, 1040);
        }
    };
    // Processors made while one of these lives are the standalone program's kind, as the program's
    // own is: the roll then leaves out what only a plug-in shows (the Link button in its column).
    struct StandaloneWrapperType
    {
        StandaloneWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
        ~StandaloneWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
        StandaloneWrapperType (const StandaloneWrapperType&) = delete;
        StandaloneWrapperType& operator= (const StandaloneWrapperType&) = delete;
    };

    struct StandaloneMirror
    {
        StandaloneWindowing windowing; // outlives the editor
        QuillotoneAudioProcessor processor;
        QuillotoneAudioProcessorEditor editor { processor };

        StandaloneMirror()
        {
            testenv::drainPostedCalls();
            settle (editor);
        }
    };

    // The program started on the test display, with its window found and settled.
    struct RunningProgram
    {
        juce::File folder;
        juce::File log;
        std::unique_ptr<testenv::ChildProgram> program;
        testenv::X11Session x11;
        unsigned long window = 0;
        juce::Rectangle<int> bounds;

        explicit RunningProgram (const char* name, const juce::StringArray& args = {})
            : folder (juce::String (testenv::makeTempSubfolder (name).string())), log (folder.getChildFile ("program.log"))
        {
            program = std::make_unique<testenv::ChildProgram> (QUILLOTONE_STANDALONE_PATH, args, log);
        }

        // One look's pause in a wait for the program: the message loop pumped and the program's
        // window woken. The toolkit's paint reads input off the connection while it waits for its
        // own completion events and leaves that input queued unhandled until something else
        // arrives, so input sent during a paint waits for this wake (a user's next key release or
        // motion does the same).
        void pumpAwake (int ms = 20)
        {
            x11.wake (window);
            pump (ms);
        }

        // The window captured until `done` holds of the picture, or the wait's ceiling passes (the
        // last picture is returned either way).
        juce::Image captureUntil (const std::function<bool (const juce::Image&)>& done, int ceilingMs = testenv::waitCeilingMs)
        {
            juce::Image image;
            testenv::waitFor (
                [&] {
                    image = x11.capture (window);
                    return image.isValid() && done (image);
                },
                [this] { pumpAwake(); }, ceilingMs);
            return image;
        }

        // Another window of the program (a menu, a dialog) captured until `done` holds of it; the
        // last picture either way.
        juce::Image captureUntil (unsigned long other, const std::function<bool (const juce::Image&)>& done,
                                  int ceilingMs = testenv::waitCeilingMs)
        {
            juce::Image image;
            testenv::waitFor (
                [&] {
                    image = x11.capture (other);
                    return image.isValid() && done (image);
                },
                [this] { pumpAwake(); }, ceilingMs);
            return image;
        }

        // Waits until the program has handled every input sent to it so far (false at the ceiling).
        bool handled() { return x11.waitUntilHandled (window, testenv::waitCeilingMs, [] { pump (10); }); }

        // A click at a screen point as a user gives it: the pointer moves there, and once the program
        // has seen it there, the press and release follow; true when the program handled them.
        bool clickAt (juce::Point<int> screen, int button = 1)
        {
            x11.movePointer (screen);
            if (!handled())
                return false;
            x11.click (button);
            return handled();
        }

        // The same click given by xdotool, as a user's desktop tools would: the pointer moved, seen
        // by the program, then the press and release; true when the program handled them.
        bool xdotoolClickAt (juce::Point<int> screen);
        // One key by xdotool ("Down", "Return"), handled by the program before this returns.
        bool xdotoolKey (const char* name);

        // The pointer moved to a screen point and seen there by the program.
        bool moveTo (juce::Point<int> screen)
        {
            x11.movePointer (screen);
            return handled();
        }

        // The server's cursor (XFixes) once `done` holds of its picture and hotspot, or the last one
        // seen at the wait's ceiling.
        juce::Image cursorWhen (const std::function<bool (const juce::Image&, juce::Point<int>)>& done)
        {
            juce::Image picture;
            testenv::waitFor (
                [&] {
                    juce::Point<int> hotspot;
                    return x11.cursorImage (picture, hotspot) && done (picture, hotspot);
                },
                [this] { pumpAwake(); });
            return picture;
        }

        // The program's windows shown now, and a window it shows beyond those (a menu it pops up, a
        // dialog) once mapped; 0 at the ceiling.
        std::vector<unsigned long> windowsNow() { return x11.mappedWindowsOf (program->processId()); }
        unsigned long waitForNewWindow (const std::vector<unsigned long>& before)
        {
            return x11.waitForNewWindowOf (program->processId(), before, testenv::waitCeilingMs, [this] { pumpAwake(); });
        }

        // A menu the program pops up, once mapped and taken in by the program, and once a click in
        // it counts: the framework's menus pass over a release within 250 ms of opening (so that
        // the opening click's own release picks nothing). 0 when no menu came.
        unsigned long waitForNewMenu (const std::vector<unsigned long>& before)
        {
            const auto menu = waitForNewWindow (before);
            if (menu == 0u || !handled())
                return 0u;
            const auto clickable = juce::Time::getMillisecondCounter() + 300;
            testenv::waitFor ([clickable] { return juce::Time::getMillisecondCounter() >= clickable; }, [] { pump (10); });
            return menu;
        }

        // Whether the roll shows a note (its green against the grey grid) at a screen point.
        bool showsNoteAt (const juce::Image& shot, juce::Point<int> screen) const
        {
            const auto p = shot.getPixelAt (screen.x - bounds.getX(), screen.y - bounds.getY());
            return p.getGreen() > p.getRed() + 30;
        }

        // Waits until a note shows at the screen point (false at the ceiling).
        bool waitForNoteAt (juce::Point<int> screen)
        {
            return captureUntil ([&] (const juce::Image& shot) { return showsNoteAt (shot, screen); }).isValid()
                   && showsNoteAt (x11.capture (window), screen);
        }

        // Waits until a press now cannot pair with the last one handled into a double click.
        static void waitPastDoubleClickTime()
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::MouseEvent::getDoubleClickTimeout() + 100;
            testenv::waitFor ([end] { return juce::Time::getMillisecondCounter() >= end; }, [] { pump (10); });
        }

        // Waits until a window of the program shows the same picture over two looks 100 ms apart
        // (its layout and first paints done); an animation that never holds still only costs the
        // 5 s ceiling. Returns the last picture.
        juce::Image waitUntilStill (unsigned long other)
        {
            juce::Image last = x11.capture (other);
            testenv::waitFor (
                [&] {
                    const auto now = x11.capture (other);
                    const bool same = testenv::samePixels (now, last);
                    last = now;
                    return same;
                },
                [] { pump (100); }, 5000);
            return last;
        }

        // The roll frames the program logged so far, in order (started with QUILLOTONE_ROLL_FRAME_LOG
        // set): each frame's view and whether its notes layer was exact.
        struct LoggedFrame
        {
            int number = 0;
            double zoomX = 0.0, zoomY = 0.0, scrollX = 0.0, scrollY = 0.0;
            bool exact = false;
            bool sameView (const LoggedFrame& o) const
            {
                return zoomX == o.zoomX && zoomY == o.zoomY && scrollX == o.scrollX && scrollY == o.scrollY;
            }
        };
        std::vector<LoggedFrame> loggedFrames() const
        {
            std::vector<LoggedFrame> out;
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            for (const auto& line : lines)
            {
                LoggedFrame f;
                int exact = 0;
                if (std::sscanf (line.toRawUTF8(), "roll frame %d zoomX %lf zoomY %lf scrollX %lf scrollY %lf exact %d", &f.number,
                                 &f.zoomX, &f.zoomY, &f.scrollX, &f.scrollY, &exact)
                    == 6)
                {
                    f.exact = exact != 0;
                    out.push_back (f);
                }
            }
            return out;
        }

        // Waits until the program's log holds the text (such as "opened sketch": keys typed before the
        // sketch is open would act on an empty roll).
        bool waitForLog (const char* text) const
        {
            return testenv::waitFor ([&] { return log.loadFileAsString().contains (text); }, [] { pump (20); });
        }

        // Waits until the program's window is up, its own (the program replaces its first window once
        // when it takes the system's title bar) and painted by the editor.
        bool start()
        {
            if (!program->started() || !x11.isOpen())
                return false;
            const auto pid = program->processId();
            if (x11.waitForWindow ("Quillotone", pid, testenv::waitCeilingMs, [] { pump (20); }) == 0u)
                return false;
            testenv::waitFor (
                [&] {
                    const auto w = x11.largestWindowOf (pid);
                    if (w == 0u || !x11.hasSystemTitleBar (w) || !editorPainted (x11.capture (w)))
                        return false;
                    window = w;
                    return true;
                },
                [] { pump (20); });
            if (window == 0u)
                return false;
            // The header is placed after the first paints: the picture holding still over two looks
            // says the layout is done.
            waitUntilStill (window);
            bounds = x11.screenBounds (window);
            return true;
        }

        // The editor paints its outline around its whole area, so a window showing it corner to
        // corner has had its first full paint.
        static bool editorPainted (const juce::Image& shot)
        {
            const juce::Colour outline (0xFF01030Au);
            const int r = shot.getWidth() - 1, b = shot.getHeight() - 1;
            return shot.isValid() && r > 100 && b > 100 && shot.getPixelAt (0, 0) == outline && shot.getPixelAt (r, 0) == outline
                   && shot.getPixelAt (0, b) == outline && shot.getPixelAt (r, b) == outline;
        }
    };

    // Where a beat and a note of the roll are on the screen, from an editor of the program's size made
    // here: the window's content sits inside an even border with the title bar above it.
    struct ScreenMap
    {
        QuillotoneAudioProcessorEditor& editor;
        juce::Point<int> contentOrigin;

        ScreenMap (QuillotoneAudioProcessorEditor& e, juce::Rectangle<int> window)
            : editor (e), contentOrigin (window.getX() + (window.getWidth() - e.getWidth()) / 2,
                                         window.getBottom() - (window.getWidth() - e.getWidth()) / 2 - e.getHeight())
        {
        }

        // At a roll x (pixels) or a beat, in the middle of the note's row.
        juce::Point<int> atX (float rollX, int note) const
        {
            auto& roll = editor.getPianoRoll();
            const auto& view = roll.getView();
            const juce::Point<float> inRoll (rollX, view.noteNumberToY (note) + view.getRowHeight() * 0.5f);
            return contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt();
        }
        juce::Point<int> at (double beat, int note) const { return atX (editor.getPianoRoll().getView().beatToX (beat), note); }
        // A point of the roll (its own pixels: a recorded rectangle's centre).
        juce::Point<int> inRoll (juce::Point<float> p) const
        {
            return contentOrigin + editor.getLocalPoint (&editor.getPianoRoll(), p).roundToInt();
        }
        // A rectangle of the roll in the program window's capture.
        juce::Rectangle<int> inCapture (juce::Rectangle<float> r, juce::Rectangle<int> window) const
        {
            return editor.getLocalArea (&editor.getPianoRoll(), r.getSmallestIntegerContainer()) + (contentOrigin - window.getPosition());
        }
        // At a beat and a pitch (fractions of a row too), in the middle of the row.
        juce::Point<int> atPitch (double beat, double pitch) const
        {
            auto& roll = editor.getPianoRoll();
            const auto& view = roll.getView();
            const juce::Point<float> inRoll (view.beatToX (beat), view.pitchToY (pitch) + view.getRowHeight() * 0.5f);
            return contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt();
        }

        // A plain wheel down over beat 8 of MIDI 72 (it scrolls the rows), in the program and in the
        // editor here alike (one X11 notch is 50/256 of a wheel step), so both show the same rows.
        void scrollRowsDown (RunningProgram& run, int notches) const
        {
            auto& roll = editor.getPianoRoll();
            const auto& view = roll.getView();
            run.moveTo (at (8.0, 72));
            run.x11.wheel (-notches);
            run.handled();
            for (int notch = 0; notch < notches; ++notch)
            {
                juce::MouseWheelDetails w{};
                w.deltaY = -50.0f / 256.0f;
                const juce::Point<float> p (view.beatToX (8.0), view.noteNumberToY (72));
                const auto now = juce::Time::getCurrentTime();
                roll.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                                       juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                       &roll, &roll, now, p, now, 1, false),
                                     w);
            }
        }
    };

    // The program started on a state (the interface settings saved by the caller first) and its
    // twin here, settled: the twin says where the program draws what the roll records.
    struct ProgramWithTwin
    {
        RunningProgram run;
        std::optional<Mirror> twin;
        std::optional<ScreenMap> map;

        explicit ProgramWithTwin (const char* name) : run (name) {}

        bool start (const juce::MemoryBlock& state)
        {
            if (!writeStartState (state) || !run.start())
                return false;
            twin.emplace (state);
            settle (*twin->editor);
            map.emplace (*twin->editor, run.bounds);
            return true;
        }
        QuillotoneAudioProcessorEditor& editor() { return *twin->editor; }
        PianoRollEditor& roll() { return twin->editor->getPianoRoll(); }
        juce::Point<int> onScreen (juce::Point<float> inRoll) const { return map->inRoll (inRoll); }
    };

    // The program opening a sketch file from the command line, from an empty start state, and its
    // save by Ctrl+S: done once the file holds other bytes than it opened and reads back.
    struct SketchRun
    {
        juce::File folder, sketch;
        juce::MemoryBlock state, written;
        std::unique_ptr<RunningProgram> run;

        SketchRun (const char* name, const juce::MemoryBlock& sketchState)
            : folder (juce::String (testenv::makeTempSubfolder (name).string())), sketch (folder.getChildFile ("sketch.qo")),
              state (sketchState)
        {
        }

        bool start (const char* programName)
        {
            if (!writeSketchDatedBack (sketch, state))
                return false;
            juce::MemoryBlock empty;
            {
                QuillotoneAudioProcessor processor;
                processor.getStateInformation (empty);
            }
            testInterfaceSettings().save();
            if (!writeStartState (empty))
                return false;
            run = std::make_unique<RunningProgram> (programName, juce::StringArray { sketch.getFullPathName() });
            return run->start() && run->waitForLog ("opened sketch");
        }

        bool save()
        {
            run->x11.typeKey ("s", true);
            return run->handled()
                   && testenv::waitFor ([&] { return sketch.loadFileAsData (written) && written != state && sketchSettingsOf (sketch).has_value(); },
                                        [&] { run->pumpAwake(); });
        }

        int quit()
        {
            run->program->signal (SIGTERM);
            return run->program->waitForExit (testenv::waitCeilingMs);
        }

        juce::String log() const { return run != nullptr ? run->log.loadFileAsString() : juce::String(); }
    };

    // The roll's export button on the screen: the lit square nearest to where the editor here has
    // it (the program's roll can end a little lower than this one's, and the button sits at its
    // bottom); none when no such square is near.
    inline std::optional<juce::Point<int>> findExportButton (RunningProgram& run, QuillotoneAudioProcessorEditor& editor, const ScreenMap& map)
    {
        auto& roll = editor.getPianoRoll();
        const auto button = roll.getPanels().exportButton;
        if (button.isEmpty())
            return std::nullopt;
        const auto guess = map.contentOrigin + editor.getLocalPoint (&roll, button.getCentre()).roundToInt() - run.bounds.getPosition();
        const auto lit = [] (juce::Colour c) { return c.getGreen() > 140 && c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 30; };
        std::optional<juce::Rectangle<int>> found;
        for (const auto& blob : testenv::findColourBlobs (run.x11.capture (run.window), lit, 100))
        {
            const auto box = blob.box;
            const bool square = std::abs (box.getWidth() - box.getHeight()) <= 2 && box.getWidth() >= 16 && box.getWidth() <= 60;
            if (square && box.getCentre().getDistanceFrom (guess) < 80
                && (!found || box.getCentre().getDistanceFrom (guess) < found->getCentre().getDistanceFrom (guess)))
                found = box;
        }
        if (!found)
            return std::nullopt;
        return run.bounds.getPosition() + found->getCentre();
    }

    // Where the twin's picture sits in a screenshot of the program's window (window pixels): the
    // offset at which most of a grid of the twin's pixels match the shot's. Searched over every
    // offset at which the twin fits; (-1, -1) when it does not fit.
    inline juce::Point<int> locateTwin (const juce::Image& shot, const juce::Image& twin)
    {
        const int spanX = shot.getWidth() - twin.getWidth(), spanY = shot.getHeight() - twin.getHeight();
        if (spanX < 0 || spanY < 0 || !twin.isValid())
            return { -1, -1 };
        std::vector<juce::Point<int>> samples;
        for (int y = 4; y < twin.getHeight() - 4; y += std::max (1, twin.getHeight() / 40))
            for (int x = 4; x < twin.getWidth() - 4; x += std::max (1, twin.getWidth() / 60))
                samples.emplace_back (x, y);
        juce::Point<int> best { -1, -1 };
        int bestMatches = -1;
        for (int dy = 0; dy <= spanY; ++dy)
            for (int dx = 0; dx <= spanX; ++dx)
            {
                int matches = 0;
                for (const auto& s : samples)
                {
                    const auto a = twin.getPixelAt (s.x, s.y), b = shot.getPixelAt (s.x + dx, s.y + dy);
                    matches += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                           + std::abs (a.getBlue() - b.getBlue()) < 24 ? 1 : 0;
                }
                if (matches > bestMatches)
                {
                    bestMatches = matches;
                    best = { dx, dy };
                }
            }
        return best;
    }

    // One xdotool command line (XTEST input: "mousedown", "1"); false when it is missing or fails.
    inline bool xdotool (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        juce::StringArray all { "xdotool" };
        all.addArray (args);
        return p.start (all) && p.waitForProcessToFinish (testenv::waitCeilingMs) && p.getExitCode() == 0;
    }

    // The Down keys the framework's menu takes from nothing highlighted to the item with this id:
    // its keyboard stops on enabled items and enabled submenus only, never on separators, section
    // headers or greyed items. 0 when the entries hold no such item at their top level.
    inline int menuKeyStops (const quillotone::menus::MenuEntries& entries, int id)
    {
        int stops = 0;
        for (const auto& e : entries)
        {
            const bool stop = e.enabled && !e.separator && !e.header && (e.isSubmenu ? !e.submenu.empty() : e.id != 0);
            if (!stop)
                continue;
            ++stops;
            if (!e.isSubmenu && e.id == id)
                return stops;
        }
        return 0;
    }

    // Down typed into an open menu until it has moved the highlight `downs` times, the pointer left
    // where the click put it (a menu lying under the pointer would start the keys at the hovered
    // item). Each Down is seen moving the highlight before the next is typed (a key the menu has
    // not taken reaches the roll). Returns the menu's picture after the last Down; invalid when
    // one moved nothing.
    inline juce::Image typeMenuDowns (RunningProgram& run, unsigned long menu, int downs)
    {
        // The menu painted and holding still, then each Down seen changing it and settling again.
        const auto settledAfter = [&] (const juce::Image& from)
        {
            juce::Image previous;
            return run.captureUntil (menu, [&] (const juce::Image& now) {
                const bool done = !testenv::samePixels (now, from) && testenv::samePixels (now, previous);
                previous = now;
                return done;
            });
        };
        auto shot = settledAfter ({});
        for (int i = 0; i < downs; ++i)
        {
            run.x11.typeKey ("Down");
            const auto moved = settledAfter (shot);
            if (testenv::samePixels (moved, shot))
                return {};
            shot = moved;
        }
        return shot;
    }

    inline bool RunningProgram::xdotoolClickAt (juce::Point<int> screen)
    {
        if (!xdotool ({"mousemove", juce::String (screen.x), juce::String (screen.y)}) || !handled())
            return false;
        return xdotool ({"click", "1"}) && handled();
    }

    inline bool RunningProgram::xdotoolKey (const char* name) { return xdotool ({"key", name}) && handled(); }

    // A header button of the program that pops up a menu (a point in the window) on a click of the
    // mouse button given (3: the right one), then its nth item by the keys: the keys go in once the
    // menu is up, each handled before the next. False when a step was not handled or no menu came.
    inline bool pickFromMenu (RunningProgram& run, juce::Point<int> buttonInWindow, int item, int button = 1)
    {
        const auto shown = run.windowsNow();
        if (!run.clickAt (run.bounds.getPosition() + buttonInWindow, button) || run.waitForNewWindow (shown) == 0u)
            return false;
        for (int i = 0; i < item; ++i)
        {
            run.x11.typeKey ("Down");
            if (!run.handled())
                return false;
        }
        run.x11.typeKey ("Return");
        return run.handled();
    }

    // A left click at a screen point by xdotool (XTEST), as a user's pointer gives it: the pointer moved
    // there, then the click a moment later; false when xdotool is missing or fails.
    inline bool xdotoolClick (juce::Point<int> screen)
    {
        juce::ChildProcess xdotool;
        if (!xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y), "sleep", "0.15", "click", "1" }))
            return false;
        return xdotool.waitForProcessToFinish (10000) && xdotool.getExitCode() == 0;
    }
} // namespace standalone
