# Reads a MIDI file with mido and prints its events as JSON, so that the export tests check our
# files with a parser that is not ours. Usage: mido_dump.py <file.mid>
import json
import sys

import mido

f = mido.MidiFile(sys.argv[1])
out = {"type": f.type, "ticks_per_beat": f.ticks_per_beat, "tracks": []}
for track in f.tracks:
    tick = 0
    events = []
    for m in track:
        tick += m.time
        e = {"tick": tick, "type": m.type}
        for key in ("channel", "note", "velocity", "pitch", "control", "value", "tempo", "name",
                    "numerator", "denominator"):
            if hasattr(m, key):
                e[key] = getattr(m, key)
        events.append(e)
    out["tracks"].append(events)
print(json.dumps(out))
