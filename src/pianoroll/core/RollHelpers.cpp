/*
 * Draws the target marker, checks scan ranges, steers the pattern audition and carries deferred
 * work back to the roll. The post functions capture a SafePointer and queue a message, so work
 * arriving after the roll is gone does nothing. Scan answers run from the dialog's callback
 * through readScanRange, which only judges the text, to applyScanRangeResult, which stores the
 * range or shows the reason. Audition calls share plumbing.patternAudition, whose source must be
 * set before placing or arrow keys have an effect.
 */
#include "pianoroll/core/RollHelpers.h"

#include "pianoroll/PianoRollEditor.h"
#include "dialogs/ConfirmDialog.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/mouse/Strokes.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "settings/SafeFiles.h"

#include <cmath>
#include <limits>

namespace quillotone
{
    void drawTargetMarker (juce::Graphics& g, const TargetMarker& m, float rowHeight, juce::Colour colour,
                           const std::function<juce::String (int)>& letterName)
    {
        // Both mapping callbacks must be set, or nothing is drawn.
        if (!m.active || !m.enabled || !m.beatToX || !m.noteToY)
            return;
        const float x = m.beatToX (m.beat);
        const float top = m.noteToY (m.noteNumber);
        const float y = top + rowHeight * 0.5f;
        // Half the gap at the cross's centre, following the row height: a 20 px row gives 6.
        const float s = juce::jlimit (3.0f, 8.0f, 0.3f * rowHeight);
        // The pulse swings between 0.30 and 1.0: phase 0.25 is brightest, 0.75 faintest.
        const float a = juce::jlimit (0.0f, 1.0f, 0.65f + 0.35f * std::sin (juce::MathConstants<float>::twoPi * m.phase));

        g.setColour (colour.withMultipliedAlpha (a));
        const float arm = 8.0f, width = 1.5f;
        g.drawLine (x - s - arm, y, x - s, y, width);
        g.drawLine (x + s, y, x + s + arm, y, width);
        g.drawLine (x, y - s - arm, x, y - s, width);
        g.drawLine (x, y + s, x, y + s + arm, width);

        // At least 6 px wide, so a marker of zero or tiny length still shows its box.
        const float right = std::max (x + 6.0f, m.beatToX (m.beat + m.length));
        const juce::Rectangle<float> box (x, top + 1.0f, right - x, std::max (0.0f, rowHeight - 2.0f));
        g.setColour (colour.withMultipliedAlpha (0.12f * a));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (colour.withMultipliedAlpha (0.45f * a));
        g.drawRoundedRectangle (box, 2.0f, 1.0f);

        const float upperSegmentTop = y - s - arm;
        const juce::Rectangle<float> label (x - 40.0f, upperSegmentTop - 14.0f, 80.0f, 12.0f);
        // Note 60 gives 60 / 12 - 1 = 4, and notes 0 to 11 give octave -1. Without a letter
        // callback the octave stands alone.
        const auto name = (letterName ? letterName (m.noteNumber) : juce::String()) + juce::String (m.noteNumber / 12 - 1);
        g.setColour (colour.withMultipliedAlpha (a));
        g.setFont (juce::Font (10.0f));
        g.drawText (name + "  " + juce::String (m.beat, 2) + "b", label, juce::Justification::centred, false);
    }

    ScanRangeAnswer readScanRange (const juce::String& minText, const juce::String& maxText, double nyquistHz,
                                   const std::function<juce::String (int)>& noteName)
    {
        ScanRangeAnswer a;
        // Both fields must be blank to clear. A single blank field reads as NaN below and is
        // refused.
        if (minText.trim().isEmpty() && maxText.trim().isEmpty())
        {
            a.kind = ScanRangeAnswer::clear;
            return a;
        }
        const auto number = [] (const juce::String& t)
        {
            const auto s = t.trim();
            // Text that is not a number reads as not finite, so it is refused with the rest.
            if (s.isEmpty() || !s.containsOnly ("0123456789.-+eE"))
                return std::numeric_limits<double>::quiet_NaN();
            return safefiles::decimalOf (s);
        };
        const double lo = number (minText), hi = number (maxText);
        // The finite tests come first because comparisons with NaN are false and would let it
        // through. Equal bounds are refused, while a maximum exactly at Nyquist is accepted.
        if (!std::isfinite (lo) || !std::isfinite (hi) || lo < 1.0 || lo >= hi || hi > nyquistHz)
        {
            a.kind = ScanRangeAnswer::refuse;
            a.title = "Range not applied";
            a.text = "Needs 1 Hz <= min < max <= " + juce::String::formatted ("%g", nyquistHz) + " Hz (the source's Nyquist)";
            return a;
        }
        // Nearest equal-tempered note with A = 440 Hz as 69: 880 Hz gives 69 + 12 = 81. The range
        // check above guarantees log2 a positive frequency.
        const auto nameOf = [&noteName] (double f)
        { return noteName ? noteName ((int) std::lround (69.0 + 12.0 * std::log2 (f / 440.0))) : juce::String(); };
        a.kind = ScanRangeAnswer::apply;
        a.minHz = lo;
        a.maxHz = hi;
        a.title = "Scan range " + juce::String (lo, 1) + " Hz (" + nameOf (lo) + ") to " + juce::String (hi, 1) + " Hz ("
                  + nameOf (hi) + ")";
        a.text = "Display only - clipped on the keyboard's own pitch mapping";
        return a;
    }
} // namespace quillotone

using namespace quillotone;

//==================================================================================================
void PianoRollEditor::ghostSweepTo (float x, float y)
{
    auto ctx = context();
    RollPointerAdapter roll (ctx, mouse);
    // The first call of a sweep starts the stroke and later ones extend it, so callers need not
    // tell them apart. The event carries just a position; its other fields keep their defaults.
    if (!mouse.gestures.later.ghostStrokeActive)
    {
        strokes::startGhostStroke (roll, x, y);
        return;
    }
    PointerEvent e;
    e.x = x;
    e.y = y;
    strokes::ghostStroke (roll, e);
}

void PianoRollEditor::getThemeNoteColours (juce::uint32& colourA, juce::uint32& colourB) const
{
    colourA = design::ThemeDesign::current().colourA();
    colourB = ThemeRegistry::instance().getCurrent().accent;
}

void PianoRollEditor::applyColourStopsToNote (int noteId, const std::vector<ColourStop>& stops)
{
    quillotone::applyColourStopsToNote (*sequence, noteId, stops);
}

// The number returned here must accompany the notes into postExtractionResult, where it tells a
// current result from a stale one.
std::uint64_t PianoRollEditor::beginExtractionGeneration() { return extraction->beginPostedExtraction(); }

void PianoRollEditor::postExtractionResult (std::uint64_t generation, NoteSequence::NoteList notes)
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    // A shared pointer keeps the lambda copyable, as callAsync's std::function needs, and lets
    // copies share one list instead of duplicating the notes.
    auto held = std::make_shared<NoteSequence::NoteList> (std::move (notes));
    juce::MessageManager::callAsync ([safe, generation, held]
                                     {
                                         // The extraction flow holds the one preview: it drops notes a newer
                                         // extraction or a cancel made stale, and repaints.
                                         if (auto* roll = safe.getComponent())
                                             roll->extraction->showPostedNotes (generation, *held);
                                     });
}

// Queues the repaint instead of asking for it within the caller's own stack.
void PianoRollEditor::postRepaint()
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    juce::MessageManager::callAsync ([safe]
                                     {
                                         if (auto* roll = safe.getComponent())
                                             roll->repaint();
                                     });
}

void PianoRollEditor::postRefreshCursor()
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    juce::MessageManager::callAsync ([safe]
                                     {
                                         // The hover and drag tests run when the message arrives,
                                         // so they judge the pointer's state then, not at the time
                                         // of posting.
                                         if (auto* roll = safe.getComponent())
                                             refreshCursorIfHovered (*roll);
                                     });
}

void PianoRollEditor::postOpenSelectionMenu (int noteId)
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    juce::MessageManager::callAsync ([safe, noteId]
                                     {
                                         if (auto* roll = safe.getComponent())
                                         {
                                             // The target is built on delivery, so the menu acts
                                             // on the roll as it is when it opens.
                                             auto target = menus::menuTargetOf (*roll);
                                             menus::showSelectionContextMenu (target, noteId);
                                         }
                                     });
}

namespace
{
    // Removes the dialog the slot held when the close was posted, if the slot still holds it.
    template <typename Dialog>
    void closeHeldDialog (PianoRollEditor& roll, std::unique_ptr<Dialog>& slot, const void* posted)
    {
        // The posted address is compared and never dereferenced. If two closes were queued for one
        // dialog, the second finds an empty slot and returns.
        if (slot == nullptr || slot.get() != posted)
            return;
        // The child must leave the roll before reset, which deletes it and empties the pointer
        // this call needs.
        roll.removeChildComponent (slot.get());
        slot.reset();
        roll.repaint();
    }
} // namespace

void PianoRollEditor::postCloseConfirmDialog()
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    // Remembers which dialog is meant at posting time. Deleting it in a later message lets the
    // dialog ask for its own closing from one of its handlers without being destroyed beneath it.
    const void* posted = confirmDialog.get();
    juce::MessageManager::callAsync ([safe, posted]
                                     {
                                         if (auto* roll = safe.getComponent())
                                             closeHeldDialog (*roll, roll->confirmDialog, posted);
                                     });
}

void PianoRollEditor::postCloseEquationDialog()
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    const void* posted = equationDialog.get();
    juce::MessageManager::callAsync ([safe, posted]
                                     {
                                         if (auto* roll = safe.getComponent())
                                             closeHeldDialog (*roll, roll->equationDialog, posted);
                                     });
}

// Wraps an action for callers that may outlive the roll. Each call of the returned function posts
// one message, and the shared pointer keeps the action alive until that message has run, even if
// the wrapper is gone by then. A null or empty action is ignored on delivery.
std::function<void()> PianoRollEditor::makePostingCallback (std::shared_ptr<const std::function<void (PianoRollEditor&)>> action)
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    return [safe, action]
    {
        juce::MessageManager::callAsync ([safe, action]
                                         {
                                             if (auto* roll = safe.getComponent(); roll != nullptr && action != nullptr && *action)
                                                 (*action) (*roll);
                                         });
    };
}

void PianoRollEditor::refreshCursorIfHovered (juce::Component& c)
{
    auto* peer = c.getPeer();
    // Passing true counts the pointer as over the component when it is over one of its children.
    if (!c.isShowing() || peer == nullptr || peer->isMinimised() || !c.isMouseOver (true))
        return;
    // During a drag on any pointer the cursor is left as the gesture set it.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return;
    juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

void PianoRollEditor::applyScanRangeResult (bool ok, const juce::String& minText, const juce::String& maxText,
                                            double nyquistHz)
{
    // A cancelled dialog changes nothing, whatever its fields hold.
    if (!ok)
        return;
    const auto answer = readScanRange (minText, maxText, nyquistHz, [this] (int note)
                                       { return formatNoteNameInKey (getKeySpelling(), note, 0); });
    switch (answer.kind)
    {
        case ScanRangeAnswer::clear:
            // Zero in both fields stands for no range; an applied minimum is at least 1 Hz, so the
            // two can't be confused.
            plumbing.scanRangeMinHz = plumbing.scanRangeMaxHz = 0.0;
            repaint();
            break;
        case ScanRangeAnswer::refuse:
            // The previously stored range stays in force after a refusal, so no repaint is needed.
            showStatusToast (answer.title, answer.text);
            break;
        case ScanRangeAnswer::apply:
            plumbing.scanRangeMinHz = answer.minHz;
            plumbing.scanRangeMaxHz = answer.maxHz;
            showStatusToast (answer.title, answer.text);
            repaint();
            break;
    }
}

std::function<void (bool, const juce::String&, const juce::String&)> PianoRollEditor::makeScanRangeCallback (double nyquistHz)
{
    // Runs the answer directly instead of posting it, but still tolerates the roll closing before
    // the dialog. The Nyquist limit is the one given when the callback was made, even if the
    // source changes meanwhile.
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    return [safe, nyquistHz] (bool ok, const juce::String& minText, const juce::String& maxText)
    {
        if (auto* roll = safe.getComponent())
            roll->applyScanRangeResult (ok, minText, maxText, nyquistHz);
    };
}

void PianoRollEditor::clearScanLayers()
{
    extraction->cancelIfAny(); // a running extraction's result is dropped
    if (processor != nullptr)
        processor->scanLayers.clear();
    // Lowered here because the cancelled extraction's result is no longer awaited.
    state.scanBusy = false;
    repaint();
}

bool PianoRollEditor::addSpectralLayer (const quillotone::scan::ScanLayerRequest& request)
{
    // Results other than started all come back as false, so the caller can't tell the reasons
    // apart.
    return quillotone::scan::addLayerToRoll (*this, request) == quillotone::scan::StartResult::started;
}

void PianoRollEditor::syncActiveScanLayer()
{
    extraction->tick();
}

bool PianoRollEditor::toggleScanLayerCompare()
{
    // When the layers refuse the toggle, neither the sync nor the repaint happens.
    if (processor == nullptr || !processor->scanLayers.toggleCompare())
        return false;
    syncActiveScanLayer();
    repaint();
    return true;
}

void PianoRollEditor::drawTargetMarker (juce::Graphics& g)
{
    auto& m = plumbing.targetMarker;
    // Filled on first draw and then kept; callbacks set earlier by someone else are respected. The
    // defaults read the view on each call, so the marker follows scrolling and zooming.
    if (!m.beatToX)
        m.beatToX = beatToXCallback();
    if (!m.noteToY)
        m.noteToY = noteToYCallback();
    quillotone::drawTargetMarker (g, m, view.getRowHeight(), juce::Colour (ThemeRegistry::instance().getCurrent().accent),
                                  [this] (int note) { return formatNoteNameFromSpelling (getKeySpelling(), note); });
}

std::function<float (double)> PianoRollEditor::beatToXCallback()
{
    // Holds a plain this, unlike the SafePointer callbacks above, so the function must not be
    // called after the roll is destroyed. The two below share this rule.
    return [this] (double beat) { return view.beatToX (beat); };
}

std::function<float (int)> PianoRollEditor::noteToYCallback()
{
    return [this] (int note) { return view.noteNumberToY (note); };
}

std::function<juce::String (int)> PianoRollEditor::noteNameCallback()
{
    return [this] (int note) { return formatNoteNameInKey (getKeySpelling(), note, 0); };
}

//==================================================================================================
void PianoRollEditor::placeAuditionAtMouse (float x, float y)
{
    auto& a = plumbing.patternAudition;
    const auto area = view.getNoteArea();
    // The left and top edges belong to the area, the right and bottom ones don't.
    if (a.source == nullptr || x < area[0] || y < area[1] || x >= area[0] + area[2] || y >= area[1] + area[3])
        return;
    double beat = view.xToBeat (x);
    if (state.timeSnapOn)
        beat = snapBeat (beat);
    // Clamped after snapping, so the snapped result can't land before beat 0.
    a.startBeat = std::max (0.0, beat);
    // Moves by whole octaves, comparing the octave under the pointer with the reference note's:
    // row 74 against reference 60 gives 12 * (6 - 5) = 12. The pattern keeps its pitch classes
    // wherever in the octave the pointer is.
    a.transpose = 12 * (view.yToNoteNumber (y) / 12 - a.source->referenceNote / 12);
    // Must follow the new transpose, from which it recomputes the sounding note.
    a.sync();
    repaint();
}

void PianoRollEditor::transposeAudition (int step)
{
    auto& a = plumbing.patternAudition;
    a.transposeBy (step);
    if (processor != nullptr && a.active && a.source != nullptr)
    {
        // Works on a copy, so the source keeps its original pitches and repeated steps never
        // accumulate; each preview applies the total transpose afresh.
        auto notes = a.source->notes;
        // Notes pushed past either end pile up on 0 or 127 instead of being dropped.
        for (auto& n : notes)
            n.noteNumber = std::clamp (n.noteNumber + a.transpose, 0, 127);
        double length = 0.0;
        for (const auto& n : notes)
            length = std::max (length, n.endBeat());
        // The preview restarts even when the step was swallowed by the -48..48 limit, as the
        // result of transposeBy isn't consulted.
        processor->getNoteAudition().startPreview (notes, a.startBeat, length, true, NoteAudition::editorPreview);
    }
    repaint();
}

bool PianoRollEditor::handleAuditionArrowKey (bool upKey)
{
    auto& a = plumbing.patternAudition;
    if (!a.active || a.source == nullptr)
        return false;
    // Selected notes or points claim the arrow keys first, unless the audition has taken them
    // through takesArrows. False lets the caller handle the key itself.
    const bool nothingSelected = state.selection.empty() && mouse.selectedPoints.empty();
    if (!nothingSelected && !a.takesArrows)
        return false;
    transposeAudition (upKey ? 1 : -1);
    return true;
}

void PianoRollEditor::stopPatternAudition()
{
    auto& a = plumbing.patternAudition;
    if (processor != nullptr && processor->getNoteAudition().isActive())
        processor->getNoteAudition().stopPreview (NoteAudition::editorPreview);
    // The source, start beat and transpose survive, so only the active state is lost.
    a.active = a.takesArrows = false;
    repaint();
}
