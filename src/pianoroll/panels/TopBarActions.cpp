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
        menus::MenuEntries buildSnappingMenu (const RollState& s)
        {
            return { menus::MenuEntry::item (1, juce::String ("Time Snapping  ") + (s.timeSnapOn ? "(On)" : "(Off)")),
                     menus::MenuEntry::item (2, juce::String ("Pitch Snapping  ") + (s.pitchSnapOn ? "(On)" : "(Off)")) };
        }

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
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        const auto setEnabled = [&bar] (bool on)
        {
            if (bar.playbackEnabled != nullptr)
                bar.playbackEnabled->store (on);
        };
        // The processor plays in the mode the bar shows (1: notes wait for their triggers).
        const auto setMode = [this, &bar] (int mode)
        {
            bar.playbackMode = mode;
            if (auto* p = ctx.processor)
            {
                p->getSketchSettings().playbackMode = mode;
                p->applySketchSettings();
            }
        };
        switch ((TopBarElement) element)
        {
            case TopBarElement::space: bar.spaceGoesToDaw = !bar.spaceGoesToDaw; break;
            case TopBarElement::autoMode:
                setMode (0);
                setEnabled (true);
                break;
            case TopBarElement::trigger:
                setMode (1);
                setEnabled (true);
                break;
            case TopBarElement::off: setEnabled (false); break;
            case TopBarElement::playbackSettings:
                if (bar.playbackMode == 1)
                    runEntryPoint ("MIDI Trigger List");
                else
                {
                    if (roll != nullptr)
                        roll->openPlaybackSettings();
                    else
                        ctx.panels.playbackSettingsOpen = true;
                    return;
                }
                break;
            case TopBarElement::tuningSnap: ctx.panels.tuningPanelOpen = true; break;
            case TopBarElement::groove: runEntryPoint ("Groove"); break;
            case TopBarElement::snapping:
                if (roll != nullptr)
                    roll->showSnapMenu (bar[TopBarElement::snapping]);
                return;
            case TopBarElement::scale: runEntryPoint ("Scale Highlight"); break;
            case TopBarElement::menu: showCanvasMenu(); return;
            case TopBarElement::help: ctx.panels.helpOverlayOpen = !ctx.panels.helpOverlayOpen; break;
            case TopBarElement::count: return;
        }
        ctx.repaint();
    }
} // namespace quillotone
