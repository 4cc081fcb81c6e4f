#!/usr/bin/python3
"""Reads a MIDI file written by the play engine tests with mido (a parser that is not ours) and
reports what it found as one JSON object: the MPE zone set-up, the bend ranges per channel and the
note-ons in file order. Exit status 0 when the file parsed, 2 when it did not."""

import json
import sys

import mido


def main(path):
    try:
        midi = mido.MidiFile(path)
    except Exception as error:  # a file mido cannot read is the finding itself
        print(json.dumps({"error": str(error)}))
        return 2

    # Per channel (1..16): the registered parameter selected by CC101/CC100 and what CC6 set.
    selected = {}
    zone_channel = None
    zone_members = None
    bend_ranges = {}
    note_ons = []
    note_offs = []
    first_event = None
    tick = 0
    for message in mido.merge_tracks(midi.tracks):
        tick += message.time
        if message.is_meta or not hasattr(message, "channel"):
            continue
        channel = message.channel + 1
        if first_event is None:
            first_event = {"type": message.type, "channel": channel}
        if message.type == "control_change":
            msb, lsb = selected.get(channel, (127, 127))
            if message.control == 101:
                selected[channel] = (message.value, lsb)
            elif message.control == 100:
                selected[channel] = (msb, message.value)
            elif message.control == 6:
                if (msb, lsb) == (0, 6):
                    zone_channel, zone_members = channel, message.value
                elif (msb, lsb) == (0, 0):
                    bend_ranges[str(channel)] = message.value
        elif message.type == "note_on" and message.velocity > 0:
            note_ons.append({"tick": tick, "channel": channel, "note": message.note, "velocity": message.velocity})
        elif message.type == "note_off" or message.type == "note_on":
            note_offs.append({"tick": tick, "channel": channel, "note": message.note})

    print(json.dumps({
        "firstEvent": first_event,
        "zoneChannel": zone_channel,
        "zoneMembers": zone_members,
        "bendRanges": bend_ranges,
        "noteOns": note_ons,
        "noteOffs": note_offs,
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
