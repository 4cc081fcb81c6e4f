/*
 * Looks a command up by name and runs its installed function; the name is logged first, so a miss
 * is logged too.
 */
#include "pianoroll/keys/RollCommands.h"

namespace quillotone
{

void runRollCommand (KeyTarget& t, const juce::String& name)
{
    t.keys.commandLog.push_back (name);
    const auto it = t.keys.commands.find (name);
    // An entry holding an empty function counts as missing, since calling it would throw.
    if (it != t.keys.commands.end() && it->second)
    {
        it->second();
        return;
    }
    if (t.roll.hooks.statusMessage)
        t.roll.hooks.statusMessage (name + ": not available yet", notAvailableMs);
}

} // namespace quillotone
