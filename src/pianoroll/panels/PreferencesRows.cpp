/*
 * Builds the rows of the six preference tabs as plain data, and applies a new interface scale.
 * Small builders make the common row kinds, one function per tab strings them together in display
 * order, and rowsOf keeps the result for the rest of the run. Because the tables are built once,
 * rows hold no live state: their callbacks take the Environment and read the current setting,
 * processor or hook at each call. A row's value reports its state, and its choose takes the
 * pressed part, writes the setting and, for some rows, then tells the roll through a hook.
 * chooseUiScale stands apart from the tables, since a new scale also has to move window limits and
 * the editor's size.
 */
#include "pianoroll/panels/PreferencesRows.h"

#include "ui/UiScale.h"
#include "ui/WindowTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "sketch/SketchFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone::prefs
{
    namespace
    {
        using Env = Environment;

        Row header (const char* title) { return {RowKind::header, title}; }
        Row gap() { return {RowKind::gap}; }
        Row smallGap() { return {RowKind::smallGap}; }
        // Takes a function rather than a string, so a description can change with the settings
        // although its row is built only once.
        Row description (std::function<juce::String (const Env&)> text)
        {
            Row r {RowKind::description};
            r.text = std::move (text);
            return r;
        }
        Row label (const char* title) { return {RowKind::label, title}; }

        // A check-box row over one bool setting, with an optional reaction after the write.
        Row check (const char* title, const char* desc, bool AppSettings::*member, void (AppSettings::*setter) (bool),
                   std::function<void (Env&, bool now)> after = {})
        {
            // The member is read directly but written through the setter, so both pointers must
            // belong to the same setting or a press would not flip what the row shows.
            Row r {RowKind::check, title};
            // Only the pointer is captured, so desc must outlive the row tables. The callers pass
            // string literals, which live for the whole run.
            r.text = [desc] (const Env&) { return juce::String (desc); };
            r.value = [member] (const Env& e) { return (e.settings.*member) ? 1 : 0; };
            // The part number is ignored: whichever part of the row is pressed, the setting flips.
            r.choose = [member, setter, after] (Env& e, int) {
                // The new value is worked out before the write and handed on, so the reaction gets
                // the state just switched to. With the setting on, now is false, the setter gets
                // false, and after runs last with false.
                const bool now = !(e.settings.*member);
                (e.settings.*setter) (now);
                if (after)
                    after (e, now);
            };
            return r;
        }

        // The general builder for rows with several parts. The index that value returns and the
        // part that choose receives both count along labels from 0, so reordering the labels means
        // changing both callbacks too.
        Row segments (juce::StringArray labels, std::function<int (const Env&)> value, std::function<void (Env&, int)> choose,
                      RowKind kind = RowKind::segments, const char* title = "")
        {
            Row r {kind, title};
            r.labels = std::move (labels);
            r.value = std::move (value);
            r.choose = std::move (choose);
            return r;
        }

        // Carries no value or choose callback. The index ties the row to its setting: it is the
        // number that setSliderValue and sliderPosition take, 0 for the trackpad up to 3 for the
        // metronome volume.
        Row slider (int index, const char* title, int decimals)
        {
            Row r {RowKind::slider, title};
            r.slider = index;
            r.decimals = decimals;
            return r;
        }

        // Lets a row fire a hook without testing it first, since every hook in the Environment may
        // be empty and calling an empty std::function throws.
        void call (const std::function<void()>& f)
        {
            if (f)
                f();
        }

        // Turns a stored value into the index of its segment. With the choices 1, 2, 5, 10 a
        // stored 5 gives 2, while a stored 3 matches nothing and gives -1, so no segment counts as
        // selected. With duplicate choices the first one wins.
        int selectedOf (int value, std::initializer_list<int> choices)
        {
            int i = 0;
            for (int c : choices)
            {
                if (c == value)
                    return i;
                ++i;
            }
            return -1;
        }

        // Asked anew at each call, and shared by the autosave description and the link that opens
        // the folder, so both name the same place.
        juce::File autosavesFolder() { return getAppDataFolder().getChildFile (kAutosaveFolderName); }

        std::vector<Row> general()
        {
            std::vector<Row> rows;
            rows.push_back (header ("UI Scale"));
            // Has no callbacks of its own; a picked percentage is applied by chooseUiScale below.
            rows.push_back ({RowKind::uiScale});
            rows.push_back (header ("Window"));
            rows.push_back (check ("Navigation Bar", "The mini-map strip under the transport. Its colour is the Nav well in Custom Colors.",
                                   &AppSettings::navBarVisible, &AppSettings::setNavBarVisible,
                                   [] (Env& e, bool) { call (e.navBarChanged); }));
            rows.push_back (gap());
            rows.push_back (check ("Status Hints", "The tool tips on the bottom line, right of the EXPRESSION tab.",
                                   &AppSettings::showStatusHints, &AppSettings::setShowStatusHints));
            {
                // Built by hand instead of with check, because the state belongs to the window and
                // is reached through hooks; no setting is read or written here.
                Row full {RowKind::check, "Fullscreen"};
                full.colour = 0xFFF59E0B;
                full.suffix = [] (const Env&) { return juce::String ("(F11)"); };
                full.text = [] (const Env&) { return juce::String ("Borderless full-screen view. Press F11 or Esc to exit."); };
                full.value = [] (const Env& e) { return e.isFullscreen && e.isFullscreen() ? 1 : 0; };
                full.choose = [] (Env& e, int) { call (e.toggleFullscreen); };
                // Needs both hooks: without isFullscreen the box could not tell its state, and
                // without toggleFullscreen a press would do nothing.
                full.shown = [] (const Env& e) { return e.toggleFullscreen != nullptr && e.isFullscreen != nullptr; };
                // The gap above an optional row shares that row's shown test. Otherwise hiding the
                // row would leave two gaps in a row between its neighbours.
                auto spacer = gap();
                spacer.shown = full.shown;
                rows.push_back (spacer);
                rows.push_back (full);
            }
            rows.push_back (gap());
            // The setting is written first, then the renderer of the live window is switched to
            // match. Without a roll only the setting changes.
            auto gdi = check ("Compatibility renderer (GDI)", "Leave OFF. Only enable if you see stutter or visual glitches.",
                              &AppSettings::useSoftwareRenderer, &AppSettings::setUseSoftwareRenderer,
                              [] (Env& e, bool now) { if (e.roll != nullptr) switchRenderingEngine (*e.roll, now); });
            gdi.colour = 0xFFF59E0B;
            rows.push_back (gdi);
            {
                // Also built by hand: the subtitle depends on the state, and the write may belong
                // to the editor instead of this row.
                Row perNote {RowKind::check, "Bitwig devices: per-note"};
                perNote.text = [] (const Env&) {
                    return juce::String ("Bends each note in Polymer and Bitwig's other devices. VST3 MPE synths then need Use MPE.");
                };
                perNote.value = [] (const Env& e) { return e.settings.clapNoteExpressions ? 1 : 0; };
                perNote.suffix = [] (const Env& e) {
                    return juce::String (e.settings.clapNoteExpressions ? "(on: play something)" : "(CLAP, experimental)");
                };
                perNote.choose = [] (Env& e, int) {
                    const bool now = !e.settings.clapNoteExpressions;
                    // When the hook is set it does the writing itself, so the row must not write
                    // as well. Only without a hook does the row set the field and save, which
                    // keeps the switch working on its own.
                    if (e.noteExpressionsSwitched)
                        e.noteExpressionsSwitched (now);
                    else
                    {
                        e.settings.clapNoteExpressions = now;
                        e.settings.save();
                    }
                };
                perNote.shown = [] (const Env& e) { return e.bitwigClap; };
                auto spacer = gap();
                spacer.shown = perNote.shown;
                rows.push_back (spacer);
                rows.push_back (perNote);
            }
            rows.push_back (header ("Privacy"));
            Row telemetry {RowKind::telemetry, "Share Basic Usage Data"};
            telemetry.value = [] (const Env& e) { return e.settings.getUsageTelemetryEnabled() ? 1 : 0; };
            // Part 0 is the check box and flips the setting. Any other part is the link, which
            // does nothing unless there is both a hook to open it and an address in the settings.
            telemetry.choose = [] (Env& e, int part) {
                if (part == 0)
                    e.settings.setUsageTelemetryEnabled (!e.settings.getUsageTelemetryEnabled());
                else if (e.openAddress && e.settings.privacyPageUrl.isNotEmpty())
                    e.openAddress (e.settings.privacyPageUrl);
            };
            rows.push_back (telemetry);
            return rows;
        }

        // The stored mode is the segment index itself, 0 for MENU and 1 for QUICK DELETE, so the
        // two labels can't be swapped without changing the meaning of saved settings.
        Row rightClick (const char* title, const char* desc, int AppSettings::*member, void (AppSettings::*setter) (int))
        {
            Row r {RowKind::rightClick, title};
            r.labels = {"MENU", "QUICK DELETE"};
            r.text = [desc] (const Env&) { return juce::String (desc); };
            r.value = [member] (const Env& e) { return e.settings.*member; };
            r.choose = [setter] (Env& e, int part) { (e.settings.*setter) (part); };
            return r;
        }

        std::vector<Row> input()
        {
            std::vector<Row> rows;
            rows.push_back (header ("Right-Click"));
            rows.push_back (rightClick ("Points", "Quick delete: a tap removes the point; holding opens its menu.",
                                        &AppSettings::rightClickPointsMode, &AppSettings::setRightClickPointsMode));
            rows.push_back (gap());
            rows.push_back (rightClick ("Notes", "Quick delete: a tap removes the note; holding opens its menu. Drag through to erase.",
                                        &AppSettings::rightClickMode, &AppSettings::setRightClickMode));
            // The first argument picks the setting behind the slider and the last is the number of
            // decimals, so the trackpad speed has one decimal and the two below have two.
            rows.push_back (slider (0, "Trackpad Scroll Speed", 1));
            rows.push_back (slider (1, "Mouse Wheel Speed", 2));
            rows.push_back (slider (2, "Ctrl + Middle-Drag Zoom Speed", 2));
            rows.push_back (header ("Keys & Controllers"));
            // The fixed title is left empty because titleText supplies it. The key label is looked
            // up at each call, so a key reassigned while the program runs shows up; a title put
            // together here would keep the key from the first build.
            auto erase = check ("", "Holding the eraser key deletes every note the cursor passes over, no click needed. Off: hold the key and "
                                    "click or drag to erase.",
                                &AppSettings::holdEraseHover, &AppSettings::setHoldEraseHover);
            // The title carries the tool's current key.
            erase.titleText = [] (const Env&) {
                return "Hold-to-erase: erase on hover (" + ToolCatalog::instance().getToolKeyLabel (21).toUpperCase() + ")";
            };
            rows.push_back (erase);
            rows.push_back (gap());
            // Unlike the timeline switches in the next tab, this hook is told about both
            // directions, on and off, after the setting has been written.
            rows.push_back (check ("Game Controller",
                                   "Let a connected gamepad move a crosshair and place notes on the roll (standalone). Off while the pad "
                                   "plays a hosted generator.",
                                   &AppSettings::gamepadEnabled, &AppSettings::setGamepadEnabled, [] (Env& e, bool now) {
                                       if (e.gamepadSwitched)
                                           e.gamepadSwitched (now);
                                   }));
            rows.push_back (gap());
            // These are plain actions with nothing to select, hence the constant -1. Part 0 opens
            // the list for viewing and part 1 opens it for editing the keys.
            rows.push_back (segments ({"VIEW ALL", "EDIT KEYS"}, [] (const Env&) { return -1; },
                                      [] (Env& e, int part) {
                                          if (e.openShortcuts)
                                              e.openShortcuts (part == 1);
                                      },
                                      RowKind::buttons, "Shortcuts"));
            return rows;
        }

        std::vector<Row> editing()
        {
            std::vector<Row> rows;
            rows.push_back (header ("Editing"));
            // Only switching off needs a reaction, to put the remembered length back. Switching on
            // just stores the setting.
            rows.push_back (check ("Auto-Expand Timeline", "Automatically resize timeline when notes are placed or deleted.",
                                   &AppSettings::autoExpandTimeline, &AppSettings::setAutoExpandTimeline, [] (Env& e, bool now) {
                                       if (!now)
                                           call (e.timelineLengthReset);
                                   }));
            rows.push_back (gap());
            rows.push_back (check ("Free Transform (Ctrl+T)",
                                   "Open the distort box on a selection: drag nodes, rotate outside a corner, Alt+click a border to add a "
                                   "slice. Also in the right-click menu.",
                                   &AppSettings::freeTransformShortcut, &AppSettings::setFreeTransformShortcut));
            rows.push_back (gap());
            rows.push_back (check ("LFO Pull-up Rail",
                                   "The amber rail above a selected note or segment: pull it up to make an LFO. Editing an existing LFO is "
                                   "unaffected.",
                                   &AppSettings::showLfoGenesis, &AppSettings::setShowLfoGenesis));
            rows.push_back (gap());
            // Again only switching off reacts: the view may at that moment start before beat 0,
            // which is then no longer allowed. The hook runs after the write, so the roll finds
            // the new value already in the settings.
            rows.push_back (check ("View Before Bar 1", "Let the view scroll a little before the song starts, so bar 1 can sit mid-screen.",
                                   &AppSettings::viewBeforeBarOne, &AppSettings::setViewBeforeBarOne, [] (Env& e, bool now) {
                                       if (!now)
                                           call (e.viewBeforeBarOneOff);
                                   }));
            rows.push_back (gap());
            rows.push_back (label ("Camera follows Shift / Ctrl + Up/Down transposes"));
            rows.push_back (description ([] (const Env&) {
                return juce::String ("Never: the view stays put.  Leaves view: only when a moved note would go off-screen.  Always: the view "
                                     "moves with every step.");
            }));
            rows.push_back ({RowKind::smallGap});
            // A smallGap row has no slider; here the field marks the shorter of two gap heights
            // and has nothing to do with slider index 1.
            rows.back().slider = 1; // one s, not three
            // The segment index is the stored value, with no mapping in between: 0 never, 1 when
            // the note leaves the view, 2 always. A new choice therefore belongs at the end, or
            // saved settings would change meaning.
            rows.push_back (segments ({"Never", "Leaves view", "Always"}, [] (const Env& e) { return e.settings.transposeFollow; },
                                      [] (Env& e, int i) { e.settings.setTransposeFollow (i); }));
            rows.push_back (header ("Assign Width"));
            rows.push_back (segments ({"Off", "Pressure", "Slide", "Pan"}, [] (const Env& e) { return e.settings.getAssignWidthSource(); },
                                      [] (Env& e, int i) { e.settings.setAssignWidthSource (i); }));
            // Done in one pass at the end, so that rows added above get the smaller font as well.
            // It has to stay after the last push_back.
            for (auto& r : rows)
                r.segmentFont = 11.0f;
            return rows;
        }

        // A segments row that shows its title and uses a larger font than the 11 point rows of the
        // editing and display tabs.
        Row choice (const char* title, juce::StringArray labels, std::function<int (const Env&)> value, std::function<void (Env&, int)> choose)
        {
            auto r = segments (std::move (labels), std::move (value), std::move (choose), RowKind::choice, title);
            r.segmentFont = 12.5f;
            return r;
        }

        std::vector<Row> sound()
        {
            std::vector<Row> rows;
            rows.push_back (header ("Hear Notes When You"));
            Row chips {RowKind::chips};
            chips.labels = {"Draw", "Grab or move", "Drag points", "Arrow transpose", "Piano keys"};
            chips.helps = {"Draw: plays the note as you place it.",
                           "Grab or move: plays on grab and follows the pitch as you drag.",
                           "Drag points: plays the note while you drag its pitch or expression points.",
                           "Arrow transpose: Shift / Ctrl + Up or Down plays the moved note or chord.",
                           "Piano keys: clicking the keyboard on the left of the roll."};
            // Several chips can be on at once, so value is a bit mask here and not an index: bit i
            // belongs to label i. With Draw and Drag points on, it returns 1 | 4 = 5.
            chips.value = [] (const Env& e) {
                const auto& s = e.settings;
                return (s.getPreviewOnDraw() ? 1 : 0) | (s.getPreviewOnMove() ? 2 : 0) | (s.getPreviewOnPoints() ? 4 : 0)
                       | (s.getPreviewOnArrows() ? 8 : 0) | (s.getPreviewOnPianoKeys() ? 16 : 0);
            };
            // Flips the one chip pressed and leaves the others alone. The case numbers must follow
            // the order of the labels, the helps and the bits in value.
            chips.choose = [] (Env& e, int i) {
                auto& s = e.settings;
                switch (i)
                {
                    case 0: s.setPreviewOnDraw (!s.getPreviewOnDraw()); break;
                    case 1: s.setPreviewOnMove (!s.getPreviewOnMove()); break;
                    case 2: s.setPreviewOnPoints (!s.getPreviewOnPoints()); break;
                    case 3: s.setPreviewOnArrows (!s.getPreviewOnArrows()); break;
                    case 4: s.setPreviewOnPianoKeys (!s.getPreviewOnPianoKeys()); break;
                    default: break;
                }
            };
            rows.push_back (chips);
            rows.push_back (header ("Previews"));
            // The index runs against the bool: Hear edits comes first, so true maps to 0 and a
            // press on part 0 stores true. The two choices below map the usual way, with 1 as
            // true.
            rows.push_back (choice ("During playback", {"Hear edits", "Silent"},
                                    [] (const Env& e) { return e.settings.getAuditionWhilePlaying() ? 0 : 1; },
                                    [] (Env& e, int i) { e.settings.setAuditionWhilePlaying (i == 0); }));
            rows.push_back (gap());
            rows.push_back (choice ("Loudness", {"Fixed", "Note's velocity"}, [] (const Env& e) { return e.settings.previewNoteVelocity ? 1 : 0; },
                                    [] (Env& e, int i) { e.settings.setPreviewNoteVelocity (i == 1); }));
            rows.push_back (gap());
            rows.push_back (choice ("Moving a note", {"Glide", "Replay each key"},
                                    [] (const Env& e) { return e.settings.previewMoveReplay ? 1 : 0; },
                                    [] (Env& e, int i) { e.settings.setPreviewMoveReplay (i == 1); }));
            rows.push_back (smallGap());
            // Explains only the option now chosen, so the text changes with the Moving a note row
            // above it.
            rows.push_back (description ([] (const Env& e) {
                return juce::String (e.settings.previewMoveReplay
                                         ? "Plays the note again at each new key - for samplers and drum kits."
                                         : "Bends to the exact pitch as you drag - needs an MPE synth. (Pitch Wheel output always replays.)");
            }));
            rows.push_back (gap());
            rows.push_back (choice ("To MIDI out", {"Auto", "Always", "Never"}, [] (const Env& e) { return e.settings.previewsToMidiOut; },
                                    [] (Env& e, int i) { e.settings.setPreviewsToMidiOut (i); }));
            rows.push_back (smallGap());
            rows.push_back (description ([] (const Env& e) {
                // Case 0 has no branch of its own: Auto and any unexpected stored number both get
                // the default text.
                switch (e.settings.previewsToMidiOut)
                {
                    case 1: return juce::String ("Also to your DAW track and MIDI hardware (a recording DAW records them).");
                    case 2: return juce::String ("Never leave Quillotone. With its own synth off, you won't hear them.");
                    default: return juce::String ("Only when Quillotone's own synth is off - otherwise they stay off your DAW track.");
                }
            }));
            rows.push_back (header ("Metronome"));
            // The sound lives in the processor, not in the settings store. Without a processor the
            // row shows Click and ignores presses, and a sound number outside 0..2 is shown as the
            // nearest choice.
            rows.push_back (choice ("Sound", {"Click", "Tone", "MIDI note"},
                                    [] (const Env& e) {
                                        return e.processor != nullptr ? std::clamp (e.processor->getMetronome().getSound(), 0, 2) : 0;
                                    },
                                    [] (Env& e, int i) {
                                        if (e.processor != nullptr)
                                            e.processor->getMetronome().setSound (i);
                                    }));
            rows.push_back (gap());
            Row volume {RowKind::volume, "Volume"};
            // Matches the metronome entry of the slider numbering; the volume is read and set by
            // that index, not by callbacks on this row.
            volume.slider = 3;
            rows.push_back (volume);
            rows.push_back (description ([] (const Env&) {
                return juce::String ("Saved with the project. MIDI note channel and pitch: right-click the metronome button.");
            }));
            return rows;
        }

        std::vector<Row> display()
        {
            std::vector<Row> rows;
            rows.push_back (header ("Playback"));
            rows.push_back (check ("Hide Ghosts During Playback", "Hide ghosted notes from view while transport is playing.",
                                   &AppSettings::hideGhostsDuringPlayback, &AppSettings::setHideGhostsDuringPlayback));
            rows.push_back (gap());
            rows.push_back (check ("Stopped Playhead Line",
                                   "A dashed line stays where playback stopped (in a DAW: where its cursor sits while stopped).",
                                   &AppSettings::showStopLine2, &AppSettings::setShowStopLine));
            rows.push_back (gap());
            rows.push_back (check ("Playback Start Line",
                                   "A dashed line marks where the last playback started (where Space in a DAW returns to).",
                                   &AppSettings::showStartLine, &AppSettings::setShowStartLine));
            rows.push_back (gap());
            rows.push_back (check ("Note strike animation",
                                   "When the playhead hits a note, its name pops up above it and drifts away - easy to follow while recording.",
                                   &AppSettings::noteStrikeAnim, &AppSettings::setNoteStrikeAnim));
            rows.push_back (header ("Roll & Header"));
            rows.push_back (check ("Chord / Key Readout",
                                   "While notes play or keys are held: the chord and notes, with the likely keys under them.",
                                   &AppSettings::showChordReadout, &AppSettings::setShowChordReadout));
            rows.push_back (gap());
            // Switching off also ends the animations already running, which would otherwise play
            // on after the setting says none.
            rows.push_back (check ("Delete Animation", "A deleted note lifts, flashes and fades out instead of vanishing.",
                                   &AppSettings::deleteAnimation, &AppSettings::setDeleteAnimation, [] (Env& e, bool now) {
                                       if (!now)
                                           call (e.deleteAnimationsOff);
                                   }));
            rows.push_back (gap());
            // Writes the field directly, with no setter in between, so it must call save itself.
            // The hook comes last and finds the new value in place and saved.
            Row scope {RowKind::check, "Header Waveform"};
            scope.text = [] (const Env&) {
                return juce::String ("The little output scope in the header, locked to the lowest note. Right-click it for lock, range, gain "
                                     "and style.");
            };
            scope.value = [] (const Env& e) { return e.settings.headerScopeShown ? 1 : 0; };
            scope.choose = [] (Env& e, int) {
                e.settings.headerScopeShown = !e.settings.headerScopeShown;
                e.settings.save();
                call (e.headerScopeToggled);
            };
            rows.push_back (scope);
            rows.push_back (gap());
            rows.push_back (label ("Pitch labels"));
            rows.push_back (description ([] (const Env&) {
                // The text holds non-ASCII characters as UTF-8 bytes. juce::String's plain char
                // constructor expects ASCII, so fromUTF8 is needed to keep them intact.
                return juce::String::fromUTF8 ("Cents: E6 +4st, then -13.69\xc2\xa2 only when a point is off the key (\xc2\xb7 5/4 on a tuning "
                                               "step).  Semitones: G6 +2.5st.");
            }));
            rows.push_back ({RowKind::smallGap});
            rows.back().slider = 1;
            // Index 0 stands for true, as Cents is listed first; both callbacks turn the bool
            // around in the same way.
            rows.push_back (segments ({"Cents", "Semitones"}, [] (const Env& e) { return e.settings.pitchLabelsCents ? 0 : 1; },
                                      [] (Env& e, int i) { e.settings.setPitchLabelsCents (i == 0); }));
            for (auto& r : rows)
                r.segmentFont = 11.0f;
            return rows;
        }

        std::vector<Row> files()
        {
            std::vector<Row> rows;
            rows.push_back (header ("Autosave"));
            auto autosave = check ("Autosave", "", &AppSettings::autosaveEnabled, &AppSettings::setAutosaveEnabled);
            // Replaces the empty description given to check, because the text names the place in
            // use and must follow the Where row below.
            autosave.text = [] (const Env& e) {
                return "A copy on a timer, only when something changed. "
                       + (e.settings.autosaveNextToSketch ? juce::String ("next to the sketch (the Quillotone folder until it has been saved)")
                                                          : autosavesFolder().getFullPathName());
            };
            rows.push_back (autosave);
            rows.push_back (gap());
            // The labels, the list given to selectedOf and the array in choose must keep the same
            // order and length. Pressing part 2 stores 5, and a stored 5 is found again at index
            // 2. The array lookup is unchecked, so the part must be 0..3.
            rows.push_back (segments ({"1 min", "2 min", "5 min", "10 min"},
                                      [] (const Env& e) { return selectedOf (e.settings.autosaveIntervalMin, {1, 2, 5, 10}); },
                                      [] (Env& e, int i) { e.settings.setAutosaveIntervalMin (std::array<int, 4> {1, 2, 5, 10}[(size_t) i]); },
                                      RowKind::buttons, "Every"));
            // Follows the same three-list pattern as the interval above, here with parts 0..2
            // standing for 5, 10 and 20 files.
            rows.push_back (segments ({"Keep 5", "Keep 10", "Keep 20"},
                                      [] (const Env& e) { return selectedOf (e.settings.autosaveKeep, {5, 10, 20}); },
                                      [] (Env& e, int i) { e.settings.setAutosaveKeep (std::array<int, 3> {5, 10, 20}[(size_t) i]); },
                                      RowKind::buttons, "How many to keep, per sketch"));
            rows.push_back (segments ({"Quillotone folder", "Next to the sketch"},
                                      [] (const Env& e) { return e.settings.autosaveNextToSketch ? 1 : 0; },
                                      [] (Env& e, int i) { e.settings.setAutosaveNextToSketch (i == 1); }, RowKind::buttons, "Where"));
            Row open {RowKind::link, "Open the autosave folder"};
            open.choose = [] (Env& e, int) {
                const auto folder = autosavesFolder();
                // The folder may not exist before the first autosave, so it is created before
                // being shown. Creating one that already exists does no harm.
                folder.createDirectory();
                if (e.revealFolder)
                    e.revealFolder (folder);
            };
            rows.push_back (open);
            return rows;
        }
    } // namespace

    // Clamps instead of failing, so tab -1 gives the first tab and 9 the last. The reference stays
    // valid until the program ends, so callers may keep it.
    const std::vector<Row>& rowsOf (int tab)
    {
        // Built on the first call and then shared by all panels, which is why rows must not
        // capture an Environment. The order here must match the labels in tabLabel.
        static const std::vector<Row> tabs[tabCount] = {general(), input(), editing(), sound(), display(), files()};
        return tabs[std::clamp (tab, 0, tabCount - 1)];
    }

    const char* tabLabel (int tab)
    {
        static const char* labels[tabCount] = {"GENERAL", "INPUT", "EDITING", "SOUND", "DISPLAY", "FILES"};
        return labels[std::clamp (tab, 0, tabCount - 1)];
    }

    // Limits only what is shown; the stored number is left as it is.
    int shownTab (const AppSettings& settings) { return std::clamp (settings.prefsTab2, 0, tabCount - 1); }

    // Stores the new scale, then fits the window limits and the editor to it. Going from 100 to
    // 150 percent, an 800 by 600 editor becomes 1200 by 900, before any limit set by the display.
    void chooseUiScale (Environment& env, int percent)
    {
        // Must be read before setUiScale overwrites it: the growth factor k further down is the
        // new scale divided by this one.
        const int current = uiScalePercent (env.settings);
        if (percent == current)
        {
            if (env.roll != nullptr)
                env.roll->repaint(); // the same scale again changes nothing else
            return;
        }
        const float f = (float) percent / 100.0f;
        // The smallest size grows with the scale: 600 by 400 at 100 percent, 900 by 600 at 150.
        const int mw = (int) (600.0f * f), mh = (int) (400.0f * f);
        env.settings.setUiScale (percent);
        if (env.scaleChanged)
            env.scaleChanged (percent);
        // Without a roll there is nothing to resize, but the setting is already stored and
        // scaleChanged has run.
        if (env.roll == nullptr)
            return;
        auto* top = env.roll->getTopLevelComponent();
        // In a plugin the top-level component need not be a JUCE window; the cast then gives null
        // and the limits are skipped. The upper limit is at least 2000 by 1200 and grows to 2400
        // by 1600 at 200 percent, so it stays above the minimum.
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
            window->setResizeLimits (mw, mh, std::max (2 * mw, 2000), std::max (2 * mh, 1200));
        if (auto* editor = env.roll->getParentComponent())
        {
            // Either source is enough: the hook, or the window's own full-screen flag. A
            // full-screen or locked editor keeps its size and only its contents take the new
            // scale.
            const bool fullscreen = (env.isFullscreen && env.isFullscreen())
                                    || (dynamic_cast<juce::ResizableWindow*> (top) != nullptr
                                        && static_cast<juce::ResizableWindow*> (top)->isFullScreen());
            const bool locked = env.isSizeLocked && env.isSizeLocked();
            if (!fullscreen && !locked)
            {
                const float k = f / ((float) current / 100.0f);
                // Scales the present size, so a window the user has enlarged keeps its proportion
                // to the contents. The minimum is applied before the cap: 1300 wide going from 100
                // to 200 percent gives 2600 and ends at 2000.
                const int w = std::min (std::max ((int) ((float) editor->getWidth() * k), mw), 2000);
                const int h = std::min (std::max ((int) ((float) editor->getHeight() * k), mh), 1200);
                setSizeClampedToDisplay (*editor, w, h, mw, mh, 8);
            }
            // Called directly because JUCE runs resized by itself only when the size really
            // changes. With a locked, full-screen or already capped editor the layout would
            // otherwise stay at the old scale.
            editor->resized();
            editor->repaint();
        }
    }
} // namespace quillotone::prefs
