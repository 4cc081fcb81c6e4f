/*
 * Turns the Tuning Snap selection into the tuning held in RollState, then derives from it the key
 * column's labels and the pitch bend for auditioning a key. A selection is loaded into
 * activeTuning and hasActiveTuning first; keyTuningFor and the audition functions read those
 * fields, so they give stale answers if called before a load. The editor members at the end keep
 * that order and copy the result into timeline.keyTuning. For an external master, a stored
 * fingerprint and a connected flag let the poll detect a change and run the same load again.
 */
#include "pianoroll/tuning/ActiveTuning.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/dialogs/NoteRowSettings.h"
#include "transforms/Retune.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/TuningFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
TuningPreset captureMtsTuning (const MtsClient& client)
{
    TuningPreset t;
    const bool master = client.isLibraryLoaded() && client.hasMaster();
    const auto name = master ? client.getScaleName() : juce::String();
    t.name = name.isNotEmpty() && name != "12-TET" ? "MTS-ESP: " + name : juce::String ("MTS-ESP");
    t.category = "MTS-ESP";
    t.rootDependent = false;
    t.builtIn = true;
    if (master)
    {
        t.keyboardCents.resize (128);
        for (int k = 0; k < 128; ++k)
        {
            // A non-finite answer counts as no retuning, so one bad key cannot put a NaN into the
            // table.
            const double semis = client.retuningSemitones (k);
            t.keyboardCents[(size_t) k] = (std::isfinite (semis) ? semis : 0.0) * 100.0;
        }
    }
    return t;
}

void loadTuningSelection (RollState& s, const std::vector<TuningPreset>& catalogue, const std::vector<TuningPreset>& library,
                          const MtsClient* client)
{
    if (s.tuningId != RollState::externalTuningId)
    {
        // The clamp only keeps the cast valid for a negative id; the tuningId >= 0 tests below are
        // what reject it. Ids run through the catalogue and on into the library: with 40 catalogue
        // entries and 3 library entries, id 41 is library[1] and id 43 selects nothing. The
        // unsigned subtraction cannot wrap, because the first branch has already taken each index
        // below the catalogue size.
        const auto index = (size_t) std::max (0, s.tuningId);
        if (s.tuningId >= 0 && index < catalogue.size())
        {
            s.activeTuning = catalogue[index];
            s.hasActiveTuning = true;
        }
        else if (s.tuningId >= 0 && index - catalogue.size() < library.size())
        {
            s.activeTuning = library[index - catalogue.size()];
            s.hasActiveTuning = true;
        }
        else
            s.hasActiveTuning = false;
        return;
    }
    if (client == nullptr)
    {
        s.activeTuning = TuningPreset {};
        s.activeTuning.name = "MTS-ESP";
        s.hasActiveTuning = false;
        s.mtsFingerprint = 0.0;
        s.mtsMasterSeen = false;
        return;
    }
    s.activeTuning = captureMtsTuning (*client);
    s.hasActiveTuning = s.activeTuning.hasFullKeyboard();
    // Both values must come from the same moment as the capture, since pollMtsMasterChange
    // compares the live master with them to decide on a reload.
    s.mtsFingerprint = mtsTuningFingerprint (client);
    s.mtsMasterSeen = client->isLibraryLoaded() && client->hasMaster();
}

KeyTuning keyTuningFor (const RollState& s)
{
    KeyTuning k;
    k.snapOn = s.tuningSnapOn;
    k.loaded = s.hasActiveTuning;
    // Mode 1 makes keyIntervalRoot use the fixed key root. A tuning that is not root-dependent
    // gets it whatever the root source is, as its degrees do not move with the bass.
    k.mode = s.tuningRootSource == 1 || !s.activeTuning.rootDependent ? 1 : 0;
    if (!s.hasActiveTuning)
        return k;
    const auto& t = s.activeTuning;
    k.referenceOffsetSemitones = tuningReferenceOffsetSemitones (t, s.tuningReferenceHz);
    k.keyRelative = t.rootDependent;
    k.rootKey = t.kbmMiddleNote;
    if (t.hasFullKeyboard())
        return k; // a key table has no degrees to label
    if (!t.scaleCents.empty())
    {
        k.period = (int) t.scaleCents.size();
        k.degreeCents = t.scaleCents;
    }
    else if (!t.centOffsets.empty())
    {
        k.period = (int) t.centOffsets.size();
        // Offsets are deviations from equal steps, while degreeCents holds positions above the
        // root: with 12 offsets, degree 4 at -14 becomes 4 * 1200 / 12 - 14 = 386.
        for (size_t d = 0; d < t.centOffsets.size(); ++d)
            k.degreeCents.push_back ((double) d * 1200.0 / (double) t.centOffsets.size() + (std::isfinite (t.centOffsets[d]) ? t.centOffsets[d] : 0.0));
    }
    else
        return k;
    if ((int) t.degreeNames.size() == k.period)
    {
        // Names are copied all or none. keyIntervalText uses them only when their count equals the
        // period, so one blank name makes the whole column fall back to cents.
        bool named = true;
        for (const auto& n : t.degreeNames)
            named = named && n.isNotEmpty();
        if (named)
            for (const auto& n : t.degreeNames)
                k.degreeNames.add (n);
    }
    k.intervalLabels = k.period > 0;
    return k;
}

int twelveToneAuditionRoot (const RollState& s, int bassPitchClass, int noteNumber) noexcept
{
    const int own = ((noteNumber % 12) + 12) % 12;
    if (!s.activeTuning.rootDependent)
        return own;
    // A scale root below 0 means none is set, and the choice falls through to the bass. With key
    // 64 over a bass of class 0 the root is 0; with nothing sounding it is 4, the key's own class.
    if (s.tuningRootSource == 1 && s.scaleRoot >= 0)
        return s.scaleRoot % 12;
    return bassPitchClass >= 0 ? bassPitchClass % 12 : own;
}

int twelveToneAuditionBend (const RollState& s, int root, int noteNumber, double unitsPerSemitone) noexcept
{
    if (!s.tuningSnapOn || !s.hasActiveTuning)
        return 8192;
    const auto& t = s.activeTuning;
    // root is compared with a class in 0..11, so it must already be wrapped, as
    // twelveToneAuditionRoot returns it.
    const bool onRoot = t.rootDependent && ((noteNumber % 12) + 12) % 12 == root;
    const double semitones = onRoot ? tuningReferenceOffsetSemitones (t, s.tuningReferenceHz)
                                    : tuningCentsForNote (t, noteNumber, root, s.tuningReferenceHz) / 100.0;
    if (!std::isfinite (semitones))
        return 8192;
    // With 4096 units per semitone, -14 cents gives 8192 - 573.44, rounded to 7619. The clamp
    // holds larger bends at the ends of the wheel's range.
    return std::clamp ((int) std::lround (8192.0 + semitones * unitsPerSemitone), 0, 16383);
}

bool followsMtsMaster (const RollState& s) noexcept { return s.tuningSnapOn && s.tuningId == RollState::externalTuningId; }

juce::String oldTuningHintText (int count)
{
    return juce::String (count) + (count == 1 ? " note follows" : " notes follow") + " the old tuning - open Tuning Snap to update";
}
} // namespace quillotone

using namespace quillotone;

void PianoRollEditor::loadSelectedTuning()
{
    const bool master = state.tuningId == RollState::externalTuningId;
    // The lists can be empty here because an external selection returns before reading them; in
    // the other branch the client is likewise never reached.
    if (master)
        loadTuningSelection (state, {}, {}, &getMtsClient());
    else
        loadTuningSelection (state, buildTuningCatalogue(), readTuningLibrary(), nullptr);
    timeline.keyTuning = keyTuningFor (state);
    repaint();
}

void PianoRollEditor::updateOldTuningHint()
{
    if (!followsMtsMaster (state))
    {
        const int n = countNotesOffTuning();
        panels.tuningOffCount = n;
        if (!panels.tuningPanelOpen && n >= 1)
            showStatusMessage (oldTuningHintText (n), oldTuningHintMs);
    }
    else if (panels.tuningPanelOpen)
        panels.tuningOffCount = countNotesOffTuning();
    timeline.keyTuning = keyTuningFor (state);
    repaint();
}

bool PianoRollEditor::pollMtsMasterChange()
{
    if (!followsMtsMaster (state))
        return false;
    auto& client = getMtsClient();
    // The fingerprint is 0 both without a master and for a master in plain 12-TET, so a master
    // connecting or going away is seen by asking for it as well.
    const bool master = client.isLibraryLoaded() && client.hasMaster();
    const double fingerprint = mtsTuningFingerprint (&client);
    if (master == state.mtsMasterSeen && std::abs (fingerprint - state.mtsFingerprint) < 1e-9)
        return false;
    ++mtsReloadsForTests;
    // The reload comes first: it stores the new fingerprint and flag, so the next poll finds no
    // difference, and it refreshes timeline.keyTuning before the column width and the hint are
    // updated.
    loadSelectedTuning();
    rowsettings::updateKeyColumnWidth (*this);
    updateOldTuningHint();
    return true;
}
