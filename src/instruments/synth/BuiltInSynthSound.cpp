// The sound-design side of BuiltInSynth: the remaining setters, drawn curves, modulation routes and
// macros, wavetable selection with its safe hand-over, and the effects chains with the master pass.

#include "instruments/synth/BuiltInSynth.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    // Out-of-range oscillator numbers land on the nearest oscillator instead of being refused: 5
    // edits oscillator 1 and -1 edits oscillator 0. Macro, route and expression-curve indices are
    // treated differently: a bad one changes nothing.
    int oscIndex (int osc)
    {
        return std::clamp (osc, 0, 1);
    }
    // Same rule for LFO numbers, so the result can index the per-LFO arrays directly.
    int lfoIndex (int lfo)
    {
        return std::clamp (lfo, 0, SynthParams::numLfos - 1);
    }
} // namespace

// --- Setters --------------------------------------------------------------------------------------

void BuiltInSynth::setOscLevel (double level, int osc)
{
    // The lambda runs inside editParams while writerMutex is held, and that mutex is not
    // recursive. An edit must therefore never call another setter or editParams itself. This holds
    // for each edit below.
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].level = std::clamp (level, 0.0, 1.0); });
}
void BuiltInSynth::setOscPan (double pan, int osc)
{
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].pan = std::clamp (pan, -1.0, 1.0); });
}
void BuiltInSynth::setOscFalloff (double falloff, int osc)
{
    editParams (
        [=] (SynthParams& p)
        {
            auto& o = p.osc[oscIndex (osc)];
            o.falloff = std::clamp (falloff, 0.0, 1.0);
            // The counter has to move in the same edit as the falloff, so that the new value and
            // the new generation reach the voices in one published record.
            ++o.unisonGeneration;
        });
}
void BuiltInSynth::setOscPhaseOffset (double cycles, int osc)
{
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].phaseOffset = std::clamp (cycles, 0.0, 1.0); });
}
void BuiltInSynth::setOscPhaseRandom (double amount, int osc)
{
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].phaseRandom = std::clamp (amount, 0.0, 1.0); });
}
void BuiltInSynth::setWavetablePosition (double position, int osc)
{
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].wtPosition = std::clamp (position, 0.0, 1.0); });
}
void BuiltInSynth::setWavetableSpread (double spread, int osc)
{
    editParams ([=] (SynthParams& p) { p.osc[oscIndex (osc)].wtSpread = std::clamp (spread, 0.0, 1.0); });
}
void BuiltInSynth::setVelocityAmount (double v)
{
    editParams ([v] (SynthParams& p) { p.velocityAmount = std::clamp (v, 0.0, 1.0); });
}
void BuiltInSynth::setVelocityCurve (double e)
{
    // The exponent is kept within 0.3 to 3.5, so a zero or negative one is never published: 0
    // becomes 0.3. The pressure and slide curves share these limits.
    editParams ([e] (SynthParams& p) { p.velocityCurve = std::clamp (e, 0.3, 3.5); });
}
void BuiltInSynth::setPressureCurve (double e)
{
    editParams ([e] (SynthParams& p) { p.pressureCurve = std::clamp (e, 0.3, 3.5); });
}
void BuiltInSynth::setSlideCurve (double e)
{
    editParams ([e] (SynthParams& p) { p.slideCurve = std::clamp (e, 0.3, 3.5); });
}
void BuiltInSynth::setSubPan (double pan)
{
    editParams ([pan] (SynthParams& p) { p.subPan = std::clamp (pan, -1.0, 1.0); });
}
void BuiltInSynth::setNoisePan (double pan)
{
    editParams ([pan] (SynthParams& p) { p.noisePan = std::clamp (pan, -1.0, 1.0); });
}
void BuiltInSynth::setLfoShape (int shape, int lfo)
{
    // Shape 7 is the drawn one, whose table is filled by setLfoCustomShape. Choosing it here does
    // not touch that table, so the two calls may come in either order.
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].shape = std::clamp (shape, 0, 7); });
}
void BuiltInSynth::setLfoSync (bool on, int lfo)
{
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].sync = on; });
}
void BuiltInSynth::setLfoDivision (int division, int lfo)
{
    // The range matches the indices that divisionBeats accepts. Only the index is stored; the rate
    // in Hz is derived later from it and the tempo, so a tempo change needs no new edit.
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].division = std::clamp (division, 0, 10); });
}
void BuiltInSynth::setLfoRetrigger (bool on, int lfo)
{
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].retrigger = on; });
}
void BuiltInSynth::setLfoMode (int mode, int lfo)
{
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].mode = mode; });
}
void BuiltInSynth::setLfoSmooth (double amount, int lfo)
{
    editParams ([=] (SynthParams& p) { p.lfo[lfoIndex (lfo)].smooth = std::clamp (amount, 0.0, 1.0); });
}

// Keeps the drawn points for the getter and samples them into the table that the voices read.
// Points and table sit under different mutexes, and stateMutex is released before editParams takes
// writerMutex.
void BuiltInSynth::setLfoCustomShape (const std::vector<PitchPoint>& points, int lfo)
{
    const int k = lfoIndex (lfo);
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        lfoPoints[k] = points;
    }
    // The table travels inside the voices' record, so a render never sees a half-filled one.
    editParams (
        [&] (SynthParams& p)
        {
            for (int i = 0; i < SynthParams::tableSize; ++i)
            {
                // Drawn values run from -1 to 1 but the table holds 0 to 1: -1 becomes 0, 0
                // becomes 0.5 and 1 becomes 1. Dividing by tableSize - 1 puts the last entry
                // exactly at the end of the cycle. The clamp catches points or curve segments that
                // leave the range.
                const double v =
                    points.empty() ? 0.5
                                   : 0.5 + 0.5 * evaluatePitchPoints (points, i / (double)(SynthParams::tableSize - 1));
                p.lfoTable[k][i] = (float)std::clamp (v, 0.0, 1.0);
            }
        });
}

std::vector<PitchPoint> BuiltInSynth::getLfoCustomShape (int lfo) const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    return lfoPoints[lfoIndex (lfo)];
}

// Stores the points as given, even a single one, so getExpressionCurve returns what was set
// although fewer than two points leave the response table switched off.
void BuiltInSynth::setExpressionCurve (int index, const std::vector<PitchPoint>& points)
{
    if (index < 0 || index > 3)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        exprPoints[index] = points;
    }
    editParams (
        [&] (SynthParams& p)
        {
            // The flag and the table change within one edit, so a render cannot pair a new flag
            // with an old table. When the flag goes off, the old entries stay in the record
            // untouched.
            p.hasResponseTable[index] = points.size() >= 2;
            if (!p.hasResponseTable[index])
                return;
            // Unlike the LFO table, the drawn values here are already 0 to 1 and are only clamped,
            // not rescaled.
            for (int i = 0; i < SynthParams::tableSize; ++i)
                p.responseTable[index][i] = (float)std::clamp (
                    evaluatePitchPoints (points, i / (double)(SynthParams::tableSize - 1)), 0.0, 1.0);
        });
}

std::vector<PitchPoint> BuiltInSynth::getExpressionCurve (int index) const
{
    if (index < 0 || index > 3)
        return {};
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    return exprPoints[index];
}

bool BuiltInSynth::isOscOn (int osc) const
{
    // getParams returns the whole record by value, so each of these getters makes a full copy.
    // Code that needs several values that belong together should call getParams once. The result
    // is the editing side's value and can be ahead of what the voices are rendering.
    return getParams().osc[oscIndex (osc)].enabled;
}
int BuiltInSynth::getOscOctave (int osc) const
{
    return getParams().osc[oscIndex (osc)].octave;
}
int BuiltInSynth::getOscSemitone (int osc) const
{
    return getParams().osc[oscIndex (osc)].semitone;
}
double BuiltInSynth::getOscFine (int osc) const
{
    return getParams().osc[oscIndex (osc)].fine;
}
bool BuiltInSynth::isSubOn() const
{
    return getParams().subOn;
}
int BuiltInSynth::getSubOctave() const
{
    return getParams().subOctave;
}
double BuiltInSynth::getTuning() const
{
    return getParams().tuningA4;
}
int BuiltInSynth::getOctave() const
{
    return getParams().octave;
}
int BuiltInSynth::getSemitone() const
{
    return getParams().semitone;
}

// --- Modulation routes and macros -------------------------------------------------------------------

int BuiltInSynth::setModRoute (int source, int target, double amount, bool bipolar)
{
    // The search comes before the capacity check, so an existing source and target pair can still
    // be changed when the list is full. Such a change keeps the route's index, on flag and drawn
    // curve.
    int index = -1;
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        for (size_t i = 0; i < routeList.size(); ++i)
            if (routeList[i].source == source && routeList[i].target == target)
            {
                routeList[i].amount = amount;
                routeList[i].bipolar = bipolar;
                index = (int)i;
                break;
            }
        if (index < 0)
        {
            // Returning here leaves the list as it was and publishes nothing.
            if ((int)routeList.size() >= maxModRoutes)
                return -1;
            SynthModRoute r;
            r.source = source;
            r.target = target;
            r.amount = amount;
            r.bipolar = bipolar;
            r.on = true;
            r.curveOn = false;
            routeList.push_back (r);
            // routeCurves runs parallel to routeList: entry i holds the drawn points of route i.
            // Every change to the length of one list has to be made to the other.
            routeCurves.resize (routeList.size());
            routeCurves.back().clear();
            index = (int)routeList.size() - 1;
        }
    }
    // The inner lock is already released; rebuildModRoutes takes it again and publishes the list
    // as it stands at that moment.
    rebuildModRoutes();
    return index;
}

void BuiltInSynth::setModRouteEnabled (int index, bool on)
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        if (index < 0 || index >= (int)routeList.size())
            return;
        routeList[(size_t)index].on = on;
    }
    rebuildModRoutes();
}

void BuiltInSynth::setModRouteAmount (int index, double amount)
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        if (index < 0 || index >= (int)routeList.size())
            return;
        routeList[(size_t)index].amount = juce::jlimit (-1.0, 1.0, amount);
    }
    rebuildModRoutes();
}

void BuiltInSynth::setModRouteBipolar (int index, bool bipolar)
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        if (index < 0 || index >= (int)routeList.size())
            return;
        routeList[(size_t)index].bipolar = bipolar;
    }
    rebuildModRoutes();
}

void BuiltInSynth::setModRouteCurve (int index, const std::vector<PitchPoint>& points)
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        if (index < 0 || index >= (int)routeList.size())
            return;
        if (routeCurves.size() < routeList.size())
            routeCurves.resize (routeList.size());
        routeCurves[(size_t)index] = points;
        auto& r = routeList[(size_t)index];
        // A curve needs two points to be used. With fewer, the route falls back to a straight
        // response, though the points are still kept for getModRouteCurve.
        r.curveOn = points.size() >= 2;
        for (int k = 0; k < SynthModRoute::curvePoints; ++k)
        {
            // The 33 entries cover 0 to 1 in steps of 1/32, so k = 8 samples the curve at 0.25 and
            // k = 32 at exactly 1. Without a curve the entry is x itself, which leaves the source
            // value unchanged.
            const double x = k / 32.0;
            r.curve[k] = r.curveOn ? (float)std::clamp (evaluatePitchPoints (points, x), 0.0, 1.0) : (float)x;
        }
    }
    rebuildModRoutes();
}

void BuiltInSynth::removeModRoute (int index)
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        if (index < 0 || index >= (int)routeList.size())
            return;
        // Later routes move down by one, so indices that a caller got earlier from setModRoute no
        // longer match. The curve is erased at the same place to keep both lists aligned.
        routeList.erase (routeList.begin() + index);
        if (index < (int)routeCurves.size())
            routeCurves.erase (routeCurves.begin() + index);
    }
    rebuildModRoutes();
}

void BuiltInSynth::clearModRoutes()
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        routeList.clear();
        routeCurves.clear();
    }
    rebuildModRoutes();
}

void BuiltInSynth::rebuildModRoutes()
{
    // The lock stays held through editParams because the lambda reads routeList. This sets the
    // lock order: stateMutex first, writerMutex second. Taking stateMutex inside an editParams
    // lambda would reverse it and could deadlock. The mutex is recursive, so callers that already
    // hold it may come here.
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    // Published as part of the voices' record: a render always sees a complete route set.
    editParams (
        [this] (SynthParams& p)
        {
            const int n = std::min ((int)routeList.size(), SynthParams::maxRoutes);
            for (int i = 0; i < n; ++i)
                p.routes[i] = routeList[(size_t)i];
            // Only the first routeCount entries are valid; those behind them keep whatever an
            // earlier, longer list left there.
            p.routeCount = n;
            // Moves on every rebuild, even when the routes come out the same as before.
            ++p.routesGeneration;
        });
}

std::vector<SynthModRoute> BuiltInSynth::getModRoutes() const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    return routeList;
}

std::vector<PitchPoint> BuiltInSynth::getModRouteCurve (int index) const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    if (index < 0 || index >= (int)routeCurves.size())
        return {};
    return routeCurves[(size_t)index];
}

void BuiltInSynth::setModRoutes (const SynthModRoute* routes, int count)
{
    {
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        // A negative count gives an empty list and reads nothing from the pointer; a count above
        // the limit keeps only the first maxRoutes entries.
        const int n = std::clamp (count, 0, SynthParams::maxRoutes);
        routeList.assign (routes, routes + n);
        routeCurves.assign ((size_t)n, {});
    }
    rebuildModRoutes();
}

void BuiltInSynth::setMacro (int index, double value)
{
    // The cast turns a negative index into a huge unsigned number, so a single comparison rejects
    // both ends of the range.
    if ((unsigned)index > 3u)
        return;
    editParams (
        [=] (SynthParams& p)
        {
            p.macros[index] = std::clamp (value, 0.0, 1.0);
            // A macro move counts as a unison change for both oscillators, using the same counter
            // that setOscFalloff advances for one.
            ++p.osc[0].unisonGeneration;
            ++p.osc[1].unisonGeneration;
        });
}

double BuiltInSynth::getMacro (int index) const
{
    if ((unsigned)index > 3u)
        return 0.0;
    return getParams().macros[index];
}

void BuiltInSynth::setMacroName (int index, const std::string& name)
{
    if ((unsigned)index > 3u)
        return;
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    macroNames[index] = name;
}

std::string BuiltInSynth::getStoredMacroName (int index) const
{
    if ((unsigned)index > 3u)
        return {};
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    return macroNames[index];
}

std::string BuiltInSynth::getMacroName (int index) const
{
    if ((unsigned)index > 3u)
        return {};
    // getStoredMacroName takes the lock and returns a copy, so none is needed here. Index 0
    // without a stored name gives "Macro 1".
    const std::string stored = getStoredMacroName (index);
    return stored.empty() ? "Macro " + std::to_string (index + 1) : stored;
}

// --- Wavetables -----------------------------------------------------------------------------------

void BuiltInSynth::installTable (int osc, const Wavetable* table, std::shared_ptr<const Wavetable> shared)
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);

    // Tables are released here on the message thread, and only once the audio thread has taken
    // every change: until then a replaced table may still be in the voices. The test runs before
    // the new selection as well as after it: after a change the audio side has not caught up yet,
    // so a check only then would almost never release anything and every new table (each load of
    // a patch, each choice in the panel) would stay in memory.
    const auto releaseSettled = [this]
    {
        // Both oscillators must have caught up, not just the one being changed, because keepAlive
        // is shared between them and a table in it may still be playing on the other.
        const bool settled = installedTable[0].load (std::memory_order_acquire) == selectedTable[0] &&
                             installedTable[1].load (std::memory_order_acquire) == selectedTable[1];
        // A table survives if either oscillator has it selected. Erasing drops only this list's
        // share, so a table that is also held elsewhere lives on.
        if (settled)
            std::erase_if (keepAlive, [this] (const std::shared_ptr<const Wavetable>& t)
                           { return t.get() != selectedTable[0] && t.get() != selectedTable[1]; });
    };
    releaseSettled();

    if (shared != nullptr)
    {
        // Factory tables are shared: the other oscillator may hold this one already.
        table = shared.get();
        // The raw pointer was taken above because shared is empty after the move. The check keeps
        // one entry per table, so two oscillators on the same factory table add it once.
        if (std::none_of (keepAlive.begin(), keepAlive.end(), [table] (const auto& t) { return t.get() == table; }))
            keepAlive.push_back (std::move (shared));
    }
    // The selection is recorded before the table is offered to the audio thread, so until that
    // thread has taken it, installed and selected differ and nothing is released. The release
    // store makes the finished table contents visible to a thread that loads the pointer with
    // acquire.
    selectedTable[osc] = table;
    pendingTable[osc].store (table, std::memory_order_release);
    // Succeeds right away when the chosen table is the one already installed and the other
    // oscillator is settled too.
    releaseSettled();
}

void BuiltInSynth::setWavetable (int osc, const Wavetable* fallback, std::shared_ptr<const Wavetable> shared)
{
    // The fallback gets no keep-alive entry, so whoever passes it must make sure that it outlives
    // the synthesizer.
    installTable (oscIndex (osc), fallback, std::move (shared));
}

void BuiltInSynth::setOscWave (uint32_t kind, int osc)
{
    const int o = oscIndex (osc);
    const uint32_t k = kind < 5 ? kind : 0u;
    // Held across all the steps, so getOscWaveName cannot see the new table kind with the old
    // selection. installTable locks the same mutex again, which works only because it is
    // recursive.
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    oscWave[o].store (kind, std::memory_order_relaxed);
    tableKind[o] = tableBasic;
    // Basic tables live as long as the synthesizer, so they need no keep-alive entry.
    installTable (o, basicTablePtrs[k], nullptr);
}

void BuiltInSynth::loadFactoryWavetable (int index, int osc)
{
    const int o = oscIndex (osc);
    const int i = std::clamp (index, 0, numFactoryWavetables - 1);
    {
        // The table already playing is left in place: nothing changes and nothing is kept twice.
        std::lock_guard<std::recursive_mutex> lock (stateMutex);
        // The null test matters at the start: oscillator 0 begins as factory table 9 with nothing
        // selected, so without it a first request for table 9 would be skipped and no table
        // installed.
        if (tableKind[o] == tableFactory && factoryIndex[o] == i && selectedTable[o] != nullptr)
            return;
    }
    // Fetched without the lock, so other users of stateMutex do not wait for it. The lock is taken
    // again only to record the choice.
    auto table = sharedFactoryWavetable (i);
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    tableKind[o] = tableFactory;
    factoryIndex[o] = i;
    installTable (o, nullptr, std::move (table));
}

void BuiltInSynth::setOscWavetableFromSamples (const std::vector<float>& samples, const std::string& name, int osc)
{
    // Less than one full frame is refused before anything changes, so the current table keeps
    // playing.
    if (samples.size() < (size_t)Wavetable::frameSize)
        return;
    const int o = oscIndex (osc);
    // The table is built completely before the lock is taken and is const from then on, so the
    // audio thread can read it without synchronization once it has the pointer.
    auto table = std::make_shared<const Wavetable> (Wavetable::fromSamples (samples, name));
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    tableKind[o] = tableCustom;
    installTable (o, nullptr, std::move (table));
}

int BuiltInSynth::getOscTableKind (int osc) const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    return tableKind[oscIndex (osc)];
}

int BuiltInSynth::getOscFactoryIndex (int osc) const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    return factoryIndex[oscIndex (osc)];
}

std::string BuiltInSynth::getOscWaveName (int osc) const
{
    const int o = oscIndex (osc);
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    if (tableKind[o] == tableBasic)
        return basicWaveName (oscWave[o].load (std::memory_order_relaxed));
    return selectedTable[o] != nullptr ? selectedTable[o]->getName() : std::string();
}

std::vector<float> BuiltInSynth::getOscWavetableData (int osc) const
{
    const int o = oscIndex (osc);
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    if (tableKind[o] != tableCustom || selectedTable[o] == nullptr)
        return {};
    return selectedTable[o]->getFullBand();
}

const Wavetable* BuiltInSynth::getSelectedTable (int osc) const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    // This is the editing side's choice; getInstalledTable tells what the audio thread has taken.
    // The pointer carries no ownership, and a later table change can release a factory or custom
    // table behind it.
    return selectedTable[oscIndex (osc)];
}

size_t BuiltInSynth::getKeepAliveCount() const
{
    std::lock_guard<std::recursive_mutex> lock (stateMutex);
    // Counts shared tables only; basic tables and fallbacks never enter the list.
    return keepAlive.size();
}

// --- Effects --------------------------------------------------------------------------------------

int BuiltInSynth::addEffect (int chain, int kind)
{
    if (chain != 0 && chain != 1)
        return -1;
    if (chain == 0 && kind != 0 && kind != 2)
        return -1;
    if (chain == 1 && (unsigned)kind > 4u)
        return -1;
    std::lock_guard<std::mutex> lock (fxMutex);
    auto& list = fxSlotLists[chain];
    if ((int)list.size() >= maxEffectSlots)
        return -1;
    // Only the slot list changes here. Nothing is heard until publishEffects, so several edits can
    // be gathered into one snapshot. The same goes for clearEffects and setEffectSlot.
    list.push_back (SynthEffectSlot::makeDefault ((uint32_t)kind));
    return (int)list.size() - 1;
}

void BuiltInSynth::clearEffects()
{
    std::lock_guard<std::mutex> lock (fxMutex);
    fxSlotLists[0].clear();
    fxSlotLists[1].clear();
}

std::vector<SynthEffectSlot> BuiltInSynth::getEffectSlots (int chain) const
{
    if (chain != 0 && chain != 1)
        return {};
    std::lock_guard<std::mutex> lock (fxMutex);
    return fxSlotLists[chain];
}

bool BuiltInSynth::setEffectSlot (int chain, int index, const SynthEffectSlot& slot)
{
    if (chain != 0 && chain != 1)
        return false;
    std::lock_guard<std::mutex> lock (fxMutex);
    auto& list = fxSlotLists[chain];
    if (index < 0 || index >= (int)list.size())
        return false;
    list[(size_t)index] = slot;
    return true;
}

void BuiltInSynth::publishEffects()
{
    std::lock_guard<std::mutex> lock (fxMutex);
    // The writer's slot still holds an older snapshot, so every field has to be written again.
    // That is why sendSlot is reset and the unused records are emptied below.
    SynthFxSnapshot& snap = fxSnapshots[(size_t)fxWriter];
    snap.sendSlot = -1;
    for (int c = 0; c < 2; ++c)
    {
        const auto& list = fxSlotLists[c];
        const int n = std::min ((int)list.size(), maxEffectSlots);
        snap.count[c] = (uint32_t)n;
        for (int j = 0; j < n; ++j)
        {
            buildFxRecord (list[(size_t)j], c, snap.records[c][j]);
            // The first reverb of the master chain receives the send bus. In a chain of shaper,
            // reverb, reverb, sendSlot becomes 1. It stays -1 without a reverb.
            if (c == 1 && snap.records[c][j].kind == fxKindReverb && snap.sendSlot < 0)
                snap.sendSlot = j;
        }
        for (int j = n; j < maxEffectSlots; ++j)
            snap.records[c][j].makeEmpty();
    }
    // Reverbs exist, prepared, before a snapshot that uses them reaches the audio thread.
    for (uint32_t j = 0; j < snap.count[1]; ++j)
        if (snap.records[1][j].kind == fxKindReverb && reverbs[j] == nullptr)
        {
            auto r = std::make_unique<SynthReverb>();
            r->prepare (sampleRate);
            reverbs[j] = std::move (r);
            reverbPtrs[j].store (reverbs[j].get(), std::memory_order_release);
        }
    // With both chains empty the snapshot is still handed over, since that is how a cleared chain
    // reaches the audio thread; the flag only makes getPublishedEffects return null.
    snap.published = !fxSlotLists[0].empty() || !fxSlotLists[1].empty();
    fxLastBuilt = fxWriter;
    // Three snapshots: the one built here is never the one the audio thread reads, however many
    // publishes happen within one block.
    fxWriter = fxMiddle.exchange (fxWriter | newFlag, std::memory_order_acq_rel) & slotMask;
}

const SynthFxSnapshot* BuiltInSynth::getPublishedEffects() const
{
    std::lock_guard<std::mutex> lock (fxMutex);
    if (fxLastBuilt < 0 || !fxSnapshots[(size_t)fxLastBuilt].published)
        return nullptr;
    // Points into the exchange itself, and later publishes can reuse that slot, so read it before
    // publishing again and do not keep it.
    return &fxSnapshots[(size_t)fxLastBuilt];
}

const SynthReverb* BuiltInSynth::getReverb (int slotIndex) const
{
    if (slotIndex < 0 || slotIndex >= maxEffectSlots)
        return nullptr;
    // Null until a snapshot with a reverb at this position has been published; after that it stays
    // set, even once the effect is gone.
    return reverbPtrs[slotIndex].load (std::memory_order_acquire);
}

void BuiltInSynth::acquireEffects() noexcept
{
    // Swapping without the flag would fetch an older snapshot back, so the current one is kept
    // until something new has arrived.
    if ((fxMiddle.load (std::memory_order_acquire) & newFlag) == 0)
        return;
    // Storing the plain slot number also clears the flag. From here on the writer may refill the
    // slot given back, so the voices must get the new pointer below before they render again.
    fxReader = fxMiddle.exchange (fxReader, std::memory_order_acq_rel) & slotMask;
    const SynthFxSnapshot* s = &fxSnapshots[(size_t)fxReader];
    for (auto& v : voices)
        v.setEffects (s);
}

void BuiltInSynth::renderMasterEffects (float* left, float* right, int num) noexcept
{
    const SynthFxSnapshot& fx = fxSnapshots[(size_t)fxReader];
    const int count = (int)std::min<uint32_t> (fx.count[1], maxEffectSlots);

    // Modulation comes from the most recently touched sounding voice, held while all are silent.
    int source = -1;
    // The highest trigger stamp wins: with voices stamped 5 and 7 sounding, the one with 7 is
    // used. The preview voice sits at index numVoices and is therefore never a source.
    for (int i = 0; i < numVoices; ++i)
        if (voices[(size_t)i].isActive() && (source < 0 || triggerStamps[(size_t)i] > triggerStamps[(size_t)source]))
            source = i;
    if (source >= 0)
    {
        const SynthVoice& v = voices[(size_t)source];
        // Each slot has 8 modulation values, with the per-voice chain first and the master chain
        // behind it, hence the offset of maxEffectSlots * 8.
        if (v.hasSlotMods())
            std::copy_n (v.getSlotMods() + maxEffectSlots * 8, maxEffectSlots * 8, heldMods);
        else
            std::fill (std::begin (heldMods), std::end (heldMods), 0.0f);
    }
    else if (!heldModsValid)
        std::fill (std::begin (heldMods), std::end (heldMods), 0.0f);
    heldModsValid = true;

    SynthReverb* rv[maxEffectSlots]{};
    for (int j = 0; j < count; ++j)
    {
        const FxRenderRecord& rec = fx.records[1][j];
        const float* m = heldMods + j * 8;
        MasterSlotState& st = masterSlots[j];
        if (rec.kind == fxKindShaper)
            st.target = ShaperSlot::coefficients (rec, m);
        else if (rec.kind == fxKindReverb)
        {
            // A missing reverb leaves rv[j] null, and the sample loop then passes the signal
            // through that slot unchanged.
            rv[j] = reverbPtrs[j].load (std::memory_order_acquire);
            if (rv[j] == nullptr)
                continue;
            // Modulation is added to the stored value and the sum is limited to 0 to 1, so 0.8
            // with +0.5 gives 1.
            auto q = [&] (int k) { return std::clamp ((double)rec.p[k] + m[k], 0.0, 1.0); };
            const double y = q (3);
            // The second value grows exponentially from 0.1 at 0 through about 1.73 at 0.5 to 30
            // at 1. The fifth argument is quadratic, so y = 0.5 gives 125 of a possible 500.
            rv[j]->setParameters (rec.subMode, q (0), std::pow (300.0, q (1)) * 0.1, q (2), 500.0 * y * y, q (4));
            const auto w = (float)q (5);
            // Equal-power mix: w = 0.5 gives about 0.707 for both gains, and the squares of the
            // two always add up to 1.
            st.dryTarget = std::cos (w * std::numbers::pi_v<float> * 0.5f);
            st.wetTarget = std::sin (w * std::numbers::pi_v<float> * 0.5f);
            // The first time a slot runs a reverb its gains jump to the target, so the mix does
            // not audibly fade in from the default of fully dry.
            if (!st.gainsInitialised)
            {
                st.dry = st.dryTarget;
                st.wet = st.wetTarget;
                st.gainsInitialised = true;
            }
        }
    }

    const bool send = sendActive;
    const int sendSlot = fx.sendSlot;
    // Targets are set once per call, while the values in use move towards them by this fraction
    // per sample, which avoids steps at block borders. With 0.004, each sample closes 0.4 percent
    // of the remaining distance.
    const float k = masterSmoothing;
    for (int i = 0; i < num; ++i)
    {
        float L = left[i], R = right[i];
        float SL = send ? sendBus[0][(size_t)i] : 0.0f;
        float SR = send ? sendBus[1][(size_t)i] : 0.0f;
        for (int j = 0; j < count; ++j)
        {
            const FxRenderRecord& rec = fx.records[1][j];
            MasterSlotState& st = masterSlots[j];
            if (rec.kind == fxKindShaper)
            {
                // The first sample takes the target directly; gliding there from default
                // coefficients would be heard as a sweep.
                if (!st.started)
                {
                    st.current = st.target;
                    st.started = true;
                }
                else
                {
                    st.current.drive += (st.target.drive - st.current.drive) * k;
                    st.current.bias += (st.target.bias - st.current.bias) * k;
                    st.current.low += (st.target.low - st.current.low) * k;
                    st.current.high += (st.target.high - st.current.high) * k;
                    st.current.mix += (st.target.mix - st.current.mix) * k;
                }
                L = ShaperSlot::processSample (rec, st.current, st.mainL, L, masterTilt);
                R = ShaperSlot::processSample (rec, st.current, st.mainR, R, masterTilt);
                // The send signal passes through the shapers placed before its reverb, just as the
                // main signal does. It needs filter states of its own, because sharing mainL and
                // mainR would mix the history of two signals.
                if (send && j < sendSlot)
                {
                    SL = ShaperSlot::processSample (rec, st.current, st.sendL, SL, masterTilt);
                    SR = ShaperSlot::processSample (rec, st.current, st.sendR, SR, masterTilt);
                }
            }
            else if (rec.kind == fxKindReverb && rv[j] != nullptr)
            {
                float wl, wr;
                // The send reverb is fed by the send bus instead of the main signal, and its wet
                // output is still added to the main signal below. Other reverbs in the chain work
                // on L and R.
                if (send && j == sendSlot)
                    rv[j]->processSample (SL, SR, wl, wr);
                else
                    rv[j]->processSample (L, R, wl, wr);
                st.dry += (st.dryTarget - st.dry) * k;
                st.wet += (st.wetTarget - st.wet) * k;
                L = wl * st.wet + L * st.dry;
                R = wr * st.wet + R * st.dry;
            }
        }
        left[i] = L;
        right[i] = R;
    }
}
