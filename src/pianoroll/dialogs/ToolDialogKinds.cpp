#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/dialogs/ArpDialog.h"
#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/dialogs/GrooveDialog.h"
#include "pianoroll/dialogs/JoinSettingsDialog.h"
#include "pianoroll/dialogs/PitchSimplifyDialog.h"
#include "pianoroll/dialogs/QuantizeDialog.h"
#include "pianoroll/dialogs/RampDialog.h"
#include "pianoroll/dialogs/SimplifyDialog.h"
#include "pianoroll/dialogs/UnisonDialog.h"
#include "pianoroll/keys/KeyDispatch.h"

using namespace quillotone;

// Every tool dialog kind with its own Cancel. A kind whose dialog lands later registers here too.
// The escape ranks give the order in which an Esc reaching the roll (not the dialog) cancels: the
// key-less dialogs first; the quantize and groove dialogs take their Esc themselves and come last,
// for an Esc pressed while the roll holds the keyboard.
void PianoRollEditor::registerToolDialogKinds()
{
    auto& tools = plumbing.dialogs.tools;
    auto& d = plumbing.dialogs;
    tools.add ({ "LFO", [&d] { return d.lfoGenerator.get(); }, [this] { cancelLfoEdit(); }, true, 0 });
    // The ramp steps its own settings on the undo keys instead of pausing them.
    tools.add ({ "Ramp", [&d] { return d.ramp.get(); }, [this] { cancelRamp(); }, false, 1 });
    tools.add ({ "Strum", [&d] { return d.strum.get(); }, [this] { cancelStrumDialog(); }, true, 2 });
    tools.add ({ "Chop", [&d] { return d.chop.get(); }, [this] { cancelChopDialog(); }, true, 3 });
    tools.add ({ "Unison", [&d] { return d.unison.get(); }, [this] { cancelUnisonDialog(); }, true, 4 });
    tools.add ({ "Tune", [&d] { return d.tune.get(); }, [this] { closeTuneDialog(); }, true, 5 });
    tools.add ({ "Arpeggiator", [&d] { return d.arp.get(); }, [this] { cancelArpDialog(); }, true, -1 });
    tools.add ({ "Quantize", [&d] { return d.quantize.get(); }, [this] { cancelQuantizeDialog(); }, true, 6 });
    tools.add ({ "Groove", [&d] { return d.groove.get(); }, [this] { cancelGrooveDialog(); }, true, 7 });
    tools.add ({ "Simplify", [&d] { return d.simplify.get(); }, [this] { cancelSimplifyDialog(); }, true, -1 });
    tools.add ({ "Join Settings", [&d] { return d.joinSettings.get(); }, [this] { closeJoinSettingsDialog (false); }, true, -1 });
    tools.add ({ "Pitch Simplify", [&d] { return d.pitchSimplify.get(); }, [this] { cancelPitchSimplifyDialog(); }, true, -1 });
}

void PianoRollEditor::cancelOpenToolDialogs() { plumbing.dialogs.tools.cancelAll(); }

bool PianoRollEditor::undoInOpenToolWindow (bool redo)
{
    if (auto* d = getRampDialog(); d != nullptr && d->isVisible())
    {
        if (redo)
            d->stepHistory (d->redoStack, d->undoStack);
        else
            d->stepHistory (d->undoStack, d->redoStack);
        return true;
    }
    if (plumbing.dialogs.tools.anyShownPausingUndo() || panels.adjustTimingOpen)
    {
        showStatusMessage (undoPausedText, 4000);
        return true;
    }
    return false;
}

bool PianoRollEditor::isPreviewDialogOpen() const noexcept { return plumbing.dialogs.tools.anyShownPausingUndo(); }
