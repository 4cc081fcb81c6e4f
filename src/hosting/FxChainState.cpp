/*
 * Saves the chain to an XML element and rebuilds it from one. Writing asks the live plug-ins for
 * their state under the chain lock and falls back on stored text for slots whose plug-in is
 * missing, still loading or faulted. Reading clears the old entries, fills each named slot's entry
 * at once and then starts its load, whose completion puts state and settings into the new plug-in.
 * A slot that cannot be loaded stays as a missing entry.
 */
#include "hosting/FxChain.h"

#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        // A gain or mix from a file is played on the audio thread at once: one that is not a
        // number, or far past what the faders give, would blast or silence the output (or feed
        // infinities into the effects), so it is read back into range.
        constexpr double maxSavedGain = 4.0; // +12 dB, twice the faders' +6 dB

        // Falls back to 1.0 for an infinite value as well as for NaN, while finite ones are
        // clamped: 9.0 gives 4.0 and -1.0 gives 0.0.
        float savedGain (const juce::XmlElement& e, const char* name)
        {
            const double g = safefiles::doubleAttribute (e, name, 1.0);
            return std::isfinite (g) ? (float) std::clamp (g, 0.0, maxSavedGain) : 1.0f;
        }

        float savedMix (const juce::XmlElement& e)
        {
            const double m = safefiles::doubleAttribute (e, "mix", 1.0);
            // The finite test is needed because std::clamp would hand a NaN straight through.
            return std::isfinite (m) ? (float) std::clamp (m, 0.0, 1.0) : 1.0f;
        }
    } // namespace

    namespace
    {
        // The index is written because empty slots are left out, so position in the file says
        // nothing. The state is added by the caller, as its source differs.
        void writeSlotAttributes (juce::XmlElement& e, int index, const FxChain::FxSlot& s)
        {
            e.setAttribute ("index", index);
            e.setAttribute ("file", s.file);
            e.setAttribute ("name", s.name);
            e.setAttribute ("bypass", s.bypass.load() ? 1 : 0);
            e.setAttribute ("recvMidi", s.recvMidi.load() ? 1 : 0);
            e.setAttribute ("mix", (double)s.mix.load());
            e.setAttribute ("gain", (double)s.gain.load());
        }

        // Leading digits as atoi reads them; text that is not a number reads 0.
        int atoiAttribute (const juce::XmlElement& e, const char* key, int absent)
        {
            // A missing attribute and an unreadable one differ: without "index" the result is -1
            // and the entry is skipped, whereas "2x" reads as 2.
            if (!e.hasAttribute (key))
                return absent;
            return std::atoi (e.getStringAttribute (key).toRawUTF8());
        }

        bool pathExists (const juce::String& path)
        {
            // juce::File expects an absolute path, so that is tested first. On Linux a Windows
            // path such as "C:\Fx\a.dll" fails here and becomes a missing entry. Plug-in bundles
            // pass, since exists() accepts directories too.
            return juce::File::isAbsolutePath (path) && juce::File (path).exists();
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> FxChain::writeState()
    {
        auto element = std::make_unique<juce::XmlElement> ("FxChain");
        element->setAttribute ("masterGain", (double)masterGain.load());
        element->setAttribute ("generatorGain", (double)generatorGain.load());
        // The plug-ins give their state under the lock: the audio thread passes blocks through
        // meanwhile, and no plug-in is swapped out or destroyed while it is being asked.
        lockChain();
        for (int i = 0; i < numSlots; ++i)
        {
            auto& s = slots[(size_t)i];
            if (s.plugin != nullptr && !s.faulted.load())
            {
                auto* slot = element->createNewChildElement ("Slot");
                writeSlotAttributes (*slot, i, s);
                juce::MemoryBlock state;
                s.plugin->getStateInformation (state);
                // Kept in the slot as well, so that a later fault still leaves this text to save.
                // The encoding is JUCE's own form, which fromBase64Encoding reads back.
                s.lastKnownState = state.getSize() > 0 ? state.toBase64Encoding() : juce::String();
                slot->setAttribute ("state", s.lastKnownState);
            }
            else if ((s.missing || s.restoring || s.faulted.load()) && s.file.isNotEmpty())
            {
                auto* slot = element->createNewChildElement ("Slot");
                writeSlotAttributes (*slot, i, s);
                // A missing or restoring entry has its text in savedState. A faulted plug-in that
                // the timer has not yet taken out has only lastKnownState.
                slot->setAttribute ("state", s.missing || s.restoring ? s.savedState : s.lastKnownState);
            }
        }
        unlockChain();
        return element;
    }

    void FxChain::readState (const juce::XmlElement& element, juce::AudioPluginFormatManager& formats,
                             std::function<void()> restored)
    {
        masterGain.store (savedGain (element, "masterGain"));
        generatorGain.store (savedGain (element, "generatorGain"));
        // A restoring slot holds no plug-in yet, but clearing it makes its load in flight drop out
        // instead of landing in the new contents.
        for (int i = 0; i < numSlots; ++i)
            if (slots[(size_t)i].plugin != nullptr || slots[(size_t)i].missing || slots[(size_t)i].restoring)
                clearSlot (i);

        for (const auto* child : element.getChildIterator())
        {
            if (!child->getTagName().equalsIgnoreCase ("Slot"))
                continue;
            const int index = atoiAttribute (*child, "index", -1);
            if (!isSlotIndex (index))
                continue;
            const auto file = child->getStringAttribute ("file");
            const auto name = child->getStringAttribute ("name");
            const bool bypass = atoiAttribute (*child, "bypass", 0) != 0;
            const bool recvMidi = atoiAttribute (*child, "recvMidi", 0) != 0;
            const auto mix = savedMix (*child);
            const auto gain = savedGain (*child, "gain");
            const auto state = child->getStringAttribute ("state");

            // Captures values, not the element, because it also runs after readState has returned.
            // It is applied before the load for a save in between, and again afterwards because
            // installLoaded resets the settings.
            const auto applySettings = [this, index, bypass, recvMidi, mix, gain]
            {
                auto& s = slots[(size_t)index];
                s.bypass.store (bypass);
                s.recvMidi.store (recvMidi);
                s.mix.store (mix);
                s.gain.store (gain);
            };

            if (file.isNotEmpty() && pathExists (file))
            {
                auto& pending = slots[(size_t)index];
                // Filled in before loadSlot is called, since that may report failure before it
                // returns, and the callback then clears restoring and marks the entry as missing.
                pending.file = file;
                pending.name = name;
                pending.savedState = state;
                pending.restoring = true;
                applySettings();
                loadSlot (index, file, formats,
                          [this, index, file, name, state, applySettings, restored] (bool ok, const juce::String&)
                          {
                              auto& s = slots[(size_t)index];
                              s.restoring = false;
                              if (!ok)
                              {
                                  // The file is there but does not load: the entry is kept for saving.
                                  applySettings();
                                  makeMissing (index, file, name, state);
                                  return;
                              }
                              juce::MemoryBlock block;
                              // An empty or undecodable state is skipped, and the plug-in keeps
                              // the state it was created with.
                              if (state.isNotEmpty() && block.fromBase64Encoding (state) && block.getSize() > 0)
                              {
                                  // The audio thread passes blocks through while the plug-in takes
                                  // its state, so processBlock does not run alongside it.
                                  lockChain();
                                  s.plugin->setStateInformation (block.getData(), (int)block.getSize());
                                  unlockChain();
                              }
                              // installLoaded emptied this text; without it a fault before the
                              // first save would lose the state.
                              s.lastKnownState = state;
                              applySettings();
                              // The install already counted once; this second step covers the
                              // state and settings applied since.
                              ++version;
                              if (restored)
                                  restored();
                          });
            }
            else
            {
                // Reached with an empty path too; writeState later leaves out a missing entry that
                // has no file. restored is not called for it.
                applySettings();
                makeMissing (index, file, name, state);
            }
        }
    }
} // namespace quillotone
