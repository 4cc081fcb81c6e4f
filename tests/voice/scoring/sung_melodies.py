#!/usr/bin/python3
"""Sung-style reference melodies for the voice engine's scoring test.

  sung_melodies.py render OUTDIR   writes melody_N.mid (python3-mido), melody_N.wav (FluidSynth with
                                   General MIDI program 54, "Voice Oohs", 53 counted from 0) and
                                   melody_N.ref (onset offset midi per line)
  sung_melodies.py score OUTDIR    scores melody_N.est (ours) and aubionotes' output on the same audio
                                   with mir_eval's note metrics (50 ms onsets, 50 cents); prints JSON
"""
import glob
import json
import os
import random
import subprocess
import sys

SOUNDFONT_CANDIDATES = ["/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"]
SAMPLE_RATE = 44100
TEMPO_BPM = 100
ONSET_TOLERANCE = 0.05
VOICE_OOHS = 53
SEEDS = [21, 22, 23, 24, 25]


def soundfont():
    for path in SOUNDFONT_CANDIDATES:
        if os.path.exists(path):
            return path
    raise SystemExit("no General MIDI SoundFont found")


def make_melody(seed, path):
    import mido

    rng = random.Random(seed)
    ticks_per_beat = 480
    mid = mido.MidiFile(ticks_per_beat=ticks_per_beat)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(TEMPO_BPM)))
    track.append(mido.Message("program_change", program=VOICE_OOHS, channel=0, time=0))
    notes = []
    seconds_per_tick = 60.0 / TEMPO_BPM / ticks_per_beat
    now = ticks_per_beat // 2
    pending = now
    pitch = rng.randint(55, 67)
    for _ in range(12):
        # A singer's line: mostly steps, now and then a leap, a breath between the notes.
        pitch = max(50, min(74, pitch + rng.choice([-4, -2, -2, -1, 1, 2, 2, 3, 5])))
        length = rng.choice([360, 480, 720])
        rest = rng.choice([120, 240])
        velocity = rng.randint(80, 110)
        track.append(mido.Message("note_on", note=pitch, velocity=velocity, channel=0, time=pending))
        track.append(mido.Message("note_off", note=pitch, velocity=0, channel=0, time=length))
        notes.append((now * seconds_per_tick, (now + length) * seconds_per_tick, pitch))
        now += length + rest
        pending = rest
    track.append(mido.MetaMessage("end_of_track", time=ticks_per_beat))
    mid.save(path)
    return notes


def render(outdir):
    sf2 = soundfont()
    for index, seed in enumerate(SEEDS):
        base = os.path.join(outdir, "melody_%d" % index)
        notes = make_melody(seed, base + ".mid")
        with open(base + ".ref", "w") as f:
            for onset, offset, pitch in notes:
                f.write("%.6f %.6f %d\n" % (onset, offset, pitch))
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", str(SAMPLE_RATE),
                        "-F", base + ".wav", sf2, base + ".mid"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(json.dumps({"melodies": len(SEEDS)}))


def read_notes(path):
    intervals, pitches = [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3:
                continue
            onset, offset, midi = float(parts[0]), float(parts[1]), float(parts[2])
            intervals.append([onset, max(offset, onset + 0.001)])
            pitches.append(midi)
    return intervals, pitches


def aubio_notes(wav):
    out = subprocess.run(["aubionotes", "-i", wav], check=True, capture_output=True, text=True).stdout
    intervals, pitches = [], []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 3:
            continue
        midi, onset, offset = float(parts[0]), float(parts[1]), float(parts[2])
        intervals.append([onset, max(offset, onset + 0.001)])
        pitches.append(midi)
    return intervals, pitches


def f_measure(ref, est):
    import numpy as np
    import mir_eval

    if not est[0]:
        return 0.0
    hz = lambda midi: mir_eval.util.midi_to_hz(np.array(midi, dtype=float))
    _, _, f, _ = mir_eval.transcription.precision_recall_f1_overlap(
        np.array(ref[0]), hz(ref[1]), np.array(est[0]), hz(est[1]),
        onset_tolerance=ONSET_TOLERANCE, pitch_tolerance=50.0, offset_ratio=None)
    return float(f)


def score(outdir):
    ours, theirs = [], []
    for ref_path in sorted(glob.glob(os.path.join(outdir, "melody_*.ref"))):
        base = ref_path[:-4]
        ref = read_notes(ref_path)
        ours.append(f_measure(ref, read_notes(base + ".est")))
        theirs.append(f_measure(ref, aubio_notes(base + ".wav")))
    print(json.dumps({"ours": ours, "aubio": theirs,
                      "oursMean": sum(ours) / len(ours), "aubioMean": sum(theirs) / len(theirs)}))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("render", "score"):
        raise SystemExit(__doc__)
    (render if sys.argv[1] == "render" else score)(sys.argv[2])
