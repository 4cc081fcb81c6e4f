// What a press on one of the top bar's elements does (the tool buttons are TopBarPress's).
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/panels/TopBarPress.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
    namespace topbarpress
    {
        // The ids 1 and 2 are the contract with handleSnappingMenuResult. The On and Off texts are
        // taken from the state when the menu is built.
        menus::MenuEntries buildSnappingMenu (const RollState& s)
        {
            return { menus::MenuEntry::item (1, juce::String ("Time Snapping  ") + (s.timeSnapOn ? "(On)" : "(Off)")),
                     menus::MenuEntry::item (2, juce::String ("Pitch Snapping  ") + (s.pitchSnapOn ? "(On)" : "(Off)")) };
        }

        // Flips the switch belonging to the chosen id. Any other id leaves the state alone and
        // returns before the repaint.
        void handleSnappingMenuResult (RollContext& ctx, int id)
        {
            if (id == 1)
                ctx.state.timeSnapOn = !ctx.state.timeSnapOn;
            else if (id == 2)
                ctx.state.pitchSnapOn = !ctx.state.pitchSnapOn;
            else
                return;
            ctx.repaint();
        }
    } // namespace topbarpress

    void RollPointerAdapter::applyTopBarElement (int element)
    {
        auto& bar = ctx.panels.topBar;
        // Null when the component is not a PianoRollEditor. The cases that open the editor's
        // dialogs test for it.
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        // The audio block reads these one by one: the trigger switch and the mode before the output,
        // so output never comes on in the previous mode. The sketch keeps the output switch too.
        const auto setOutput = [this, &bar] (bool on)
        {
            // The same switch is kept in two places: the processor's sketch settings and the flag
            // the bar reads to light its segments. Either may be absent, so each is tested on its
            // own.
            if (auto* p = ctx.processor)
                p->getSketchSettings().outputEnabled = on;
            if (bar.playbackEnabled != nullptr)
                bar.playbackEnabled->store (on);
        };
        // Choosing a mode also turns the output on, so pressing AUTO or TRIGGER while OFF is lit
        // leaves OFF in one press.
        const auto setMode = [this, &bar, &setOutput] (int mode)
        {
            bar.playbackMode = mode;
            if (auto* p = ctx.processor)
            {
                p->setTriggerEnabled (mode == 1);
                p->setPlaybackMode (mode);
            }
            setOutput (true);
        };
        switch ((TopBarElement) element)
        {
            case TopBarElement::space: bar.spaceGoesToDaw = !bar.spaceGoesToDaw; break;
            case TopBarElement::autoMode: setMode (0); break;
            case TopBarElement::trigger: setMode (1); break;
            case TopBarElement::off: setOutput (false); break;
            case TopBarElement::playbackSettings:
                if (roll == nullptr)
                {
                    // With no editor, only the flag for the settings card can be set; in trigger
                    // mode (1) there is nothing to open here.
                    if (bar.playbackMode != 1)
                        ctx.panels.playbackSettingsOpen = true;
                    break;
                }
                // The gear follows the mode: trigger mode toggles the trigger dialog and the
                // others open the playback settings. The second path returns at once and skips the
                // repaint at the end.
                if (bar.playbackMode == 1)
                    roll->toggleTriggerDialog();
                else
                {
                    roll->openPlaybackSettings();
                    return;
                }
                break;
            case TopBarElement::tuningSnap: ctx.panels.tuningPanelOpen = true; break;
            case TopBarElement::groove:
                if (roll != nullptr)
                    roll->openGrooveDialog();
                break;
            case TopBarElement::snapping:
                if (roll != nullptr)
                    roll->showSnapMenu (bar[TopBarElement::snapping]);
                return;
            case TopBarElement::scale: runEntryPoint ("openScaleHighlightDialog"); break; // its dialog is not built yet
            case TopBarElement::menu: showCanvasMenu(); return;
            case TopBarElement::help: ctx.panels.helpOverlayOpen = !ctx.panels.helpOverlayOpen; break;
            case TopBarElement::count: return;
        }
        // Reached by the cases that break; those that return leave without this repaint.
        ctx.repaint();
    }
} // namespace quillotone
