# Writes a MIDI file with mido from a JSON description, so that the readers are tested on files
# a writer that is not ours made. Usage: mido_write.py <out.mid> '<json>' where the JSON holds
# "ticks_per_beat" and "tracks", each a list of events {"type", "tick", ...mido fields} in
# absolute ticks (sorted here, stable).
import json
import sys

import mido

layout = json.loads(sys.argv[2])
f = mido.MidiFile(type=1, ticks_per_beat=layout.get("ticks_per_beat", 480))
for events in layout["tracks"]:
    track = mido.MidiTrack()
    last = 0
    for e in sorted(events, key=lambda e: e["tick"]):
        fields = {k: v for k, v in e.items() if k not in ("type", "tick")}
        if e["type"] in ("set_tempo", "end_of_track", "track_name"):
            m = mido.MetaMessage(e["type"], time=e["tick"] - last, **fields)
        else:
            m = mido.Message(e["type"], time=e["tick"] - last, **fields)
        track.append(m)
        last = e["tick"]
    f.tracks.append(track)
f.save(sys.argv[1])
