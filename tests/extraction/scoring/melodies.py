#!/usr/bin/python3
"""Reference melodies for the extraction's scoring test.

  melodies.py render OUTDIR [BPM]
                                writes melody_N.mid, melody_N.wav (rendered by FluidSynth with a
                                General MIDI SoundFont) and melody_N.ref (onset offset midi per line),
                                at 120 BPM unless told otherwise
  melodies.py score OUTDIR      scores melody_N.est (ours) and aubionotes' output on the same audio
                                with mir_eval's note metrics; prints one JSON line
"""
import glob
import json
import os
import random
import subprocess
import sys

SOUNDFONT_CANDIDATES = ["/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"]
SAMPLE_RATE = 44100
TEMPO_BPM = 120
ONSET_TOLERANCE = 0.05

# (General MIDI program, seed, style): monophonic lines on a few different timbres. Styles:
#   plain     steps and leaps, rests between notes
#   repeated  runs of the same pitch played again without a rest
#   vibrato   long sung notes with a wide vibrato (the modulation wheel), a few repeated
#   fast      eight notes per second, legato
#   low       a line around C3
MELODIES = [(0, 11, "plain"), (73, 12, "plain"), (71, 13, "plain"), (40, 14, "plain"), (56, 15, "plain"),
            (71, 21, "repeated"), (52, 22, "vibrato"), (65, 23, "fast"), (70, 24, "low"), (0, 25, "repeated")]


def soundfont():
    for path in SOUNDFONT_CANDIDATES:
        if os.path.exists(path):
            return path
    raise SystemExit("no General MIDI SoundFont found")


def make_melody(program, seed, style, path, bpm=TEMPO_BPM):
    import mido

    rng = random.Random(seed)
    ticks_per_beat = 480
    mid = mido.MidiFile(ticks_per_beat=ticks_per_beat)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm)))
    track.append(mido.Message("program_change", program=program, channel=0, time=0))
    if style == "vibrato":
        track.append(mido.Message("control_change", control=1, value=90, channel=0, time=0))
    notes = []
    seconds_per_tick = 60.0 / bpm / ticks_per_beat
    now = ticks_per_beat // 2  # a short lead-in of silence
    pending = now
    pitch = {"low": 48}.get(style, rng.randint(60, 72))
    low, high = (40, 55) if style == "low" else (55, 81)
    count = {"fast": 48, "vibrato": 12}.get(style, 14)
    repeat = 0
    for _ in range(count):
        if repeat > 0:
            repeat -= 1
        else:
            pitch = max(low, min(high, pitch + rng.choice([-5, -3, -2, -1, 1, 2, 3, 4, 7])))
            if style in ("repeated", "vibrato") and rng.random() < 0.5:
                repeat = rng.choice([1, 2])
        if style == "fast":
            length, rest = 108, 12  # 120 ticks: eight notes per second at 120 bpm
        elif style == "vibrato":
            length, rest = rng.choice([720, 960, 1440]), rng.choice([30, 120])
        elif style == "repeated":
            length, rest = rng.choice([240, 360, 480]), (30 if repeat > 0 else rng.choice([60, 120]))
        else:
            length, rest = rng.choice([240, 360, 480, 720]), rng.choice([60, 120, 240])
        velocity = rng.randint(70, 110)
        track.append(mido.Message("note_on", note=pitch, velocity=velocity, channel=0, time=pending))
        track.append(mido.Message("note_off", note=pitch, velocity=0, channel=0, time=length))
        notes.append((now * seconds_per_tick, (now + length) * seconds_per_tick, pitch))
        now += length + rest
        pending = rest
    track.append(mido.MetaMessage("end_of_track", time=ticks_per_beat))
    mid.save(path)
    return notes


def render(outdir, bpm=TEMPO_BPM):
    sf2 = soundfont()
    for index, (program, seed, style) in enumerate(MELODIES):
        base = os.path.join(outdir, "melody_%d" % index)
        notes = make_melody(program, seed, style, base + ".mid", bpm)
        with open(base + ".ref", "w") as f:
            for onset, offset, pitch in notes:
                f.write("%.6f %.6f %d\n" % (onset, offset, pitch))
        # Reverb and chorus off: a clean, dry monophonic line.
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", str(SAMPLE_RATE),
                        "-F", base + ".wav", sf2, base + ".mid"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(json.dumps({"melodies": len(MELODIES)}))


def read_notes(path):
    intervals, pitches = [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3:
                continue
            onset, offset, midi = float(parts[0]), float(parts[1]), float(parts[2])
            if offset <= onset:
                offset = onset + 0.001
            intervals.append([onset, offset])
            pitches.append(midi)
    return intervals, pitches


def aubio_notes(wav):
    # aubionotes prints "midi onset offset" per note (and bare onset times for rests).
    out = subprocess.run(["aubionotes", "-i", wav], check=True, capture_output=True, text=True).stdout
    intervals, pitches = [], []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 3:
            continue
        midi, onset, offset = float(parts[0]), float(parts[1]), float(parts[2])
        if offset <= onset:
            offset = onset + 0.001
        intervals.append([onset, offset])
        pitches.append(midi)
    return intervals, pitches


def f_measure(ref, est):
    """Note F-measure (onset within 50 ms, pitch within 50 cents) and the onset lags (estimate minus
    reference, seconds) of the matched notes."""
    import numpy as np
    import mir_eval

    ref_i, ref_p = ref
    est_i, est_p = est
    if not est_i:
        return 0.0, []
    hz = lambda midi: mir_eval.util.midi_to_hz(np.array(midi, dtype=float))
    _, _, f, _ = mir_eval.transcription.precision_recall_f1_overlap(
        np.array(ref_i), hz(ref_p), np.array(est_i), hz(est_p),
        onset_tolerance=ONSET_TOLERANCE, offset_ratio=None)
    pairs = mir_eval.transcription.match_notes(
        np.array(ref_i), hz(ref_p), np.array(est_i), hz(est_p),
        onset_tolerance=ONSET_TOLERANCE, offset_ratio=None)
    lags = [est_i[e][0] - ref_i[r][0] for r, e in pairs]
    return float(f), lags


def score(outdir):
    ours, theirs, lags = [], [], []
    paths = glob.glob(os.path.join(outdir, "melody_*.ref"))
    for ref_path in sorted(paths, key=lambda p: int(p.rsplit("_", 1)[1][:-4])):
        base = ref_path[:-4]
        ref = read_notes(ref_path)
        f, matched = f_measure(ref, read_notes(base + ".est"))
        ours.append(f)
        lags += matched
        theirs.append(f_measure(ref, aubio_notes(base + ".wav"))[0])
    lags.sort()
    median_lag = lags[len(lags) // 2] if lags else 1.0
    print(json.dumps({"ours": ours, "aubio": theirs, "styles": [m[2] for m in MELODIES],
                      "oursMean": sum(ours) / len(ours), "aubioMean": sum(theirs) / len(theirs),
                      "medianOnsetLag": median_lag}))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("render", "score"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "render":
        render(sys.argv[2], float(sys.argv[3]) if len(sys.argv) == 4 else TEMPO_BPM)
    else:
        score(sys.argv[2])
