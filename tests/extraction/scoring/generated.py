#!/usr/bin/python3
"""Seeded melodies for scoring audio-to-notes extraction on lines no threshold was chosen on.

  generated.py render OUTDIR SET [SOUNDFONT]
        SET is "tune" (the seeds thresholds may be chosen on: the odd ones and EXTRA_TUNE), "train"
        (seeds 1001 to 1576: more melodies to choose on, or to fit a decision to, like the tune
        half), "check" (seeds 701 to 796: whether a rule chosen on the tune or train melodies is
        kept is judged on their mean figures alone), "heldout" (the even seeds, only ever scored),
        "softtrain" and "softcheck" (the same with wide dynamics, to choose on and to judge), or
        "softheldout" (wide dynamics, only ever scored, like "heldout"), or "fresh" and "softfresh"
        (seeds 5001 to 5192 and 6001 to 6192: a second judge beside "check"). Writes gen_SEED.mid,
        gen_SEED.wav (FluidSynth, 48 kHz, dry) and gen_SEED.ref
        ("onset offset midi" per line, seconds: the pitch the font sounds, each key the melody plays
        measured alone; a key it leaves silent is left out), gen_SEED.raw.ref (the keys as played)
        and index.json (seed, program, family and the corrected notes per melody).
  generated.py score OUTDIR [EXT]
        scores NAME.EXT (default "est", "onset offset midi" per line) against NAME.ref for every
        melody index.json names, with mir_eval; prints one JSON object with per-melody and mean
        figures, and under "raw" the same against NAME.raw.ref. A melody whose font sounds none of
        its keys (an empty NAME.ref) is named under "unscorable" and left out of the figures.
  generated.py ends OUTDIR [EXT]
        for choosing note-end rules on the tune half: among notes found with their onset and pitch,
        per family, how many miss mir_eval's offset rule, how many of those end late or early, how
        many of the late ones run into the next found note where that note starts late, and each
        miss's kind, late or early: its end runs over the next reference note (an onset fault, not
        an end fault), the reference is legato, the key-up shows in the level (a release or damper
        falling away), or it does not (a ring that goes on the same); one JSON object.
  generated.py misses OUTDIR [EXT]
        for choosing onset and split rules on the tune half: every reference note missed on its
        onset and pitch, and every found note left over, by kind and per family (one JSON object;
        the kinds are named in MISS_KINDS and EXTRA_KINDS).
  generated.py aubio OUTDIR
        writes NAME.aubio from aubionotes on every NAME.wav (to score with EXT "aubio").
  generated.py sounding SOUNDFONT PROGRAM [KEY]
        renders one note (A4 unless told) of a program and prints where the font sounds it: the
        pitch the reference's measurement reads ("sounds", null when it names none), whether it is
        silent, and the strongest partials and their distance from the key in semitones. For
        telling a font's own tuning from an extraction fault.
  generated.py reference SOUNDFONT PROGRAM KEY...
        the pitch the reference scores each key at when a set's melodies of that program play
        those keys (null for a silent key): the program's transposition, or a key's own tuning.

Every melodic family of General MIDI takes part; each melody mixes steps and leaps, repeated
notes, rests, held notes of two to four seconds and runs of eight to twelve notes a second, in a
register between C2 and C6 that suits the family.
"""
import glob
import json
import math
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SAMPLE_RATE = 48000
SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
SEEDS = range(1, 65)  # 64 melodies: odd seeds tune, even seeds held out
# Tune melodies beyond those, each for a voice of its own that the families' turns can leave out of
# the tune half (a bell's strike note of partials 2 to 4, an organ's stops an octave apart, a
# whistle's breath, a lead's layered voices, a sung "ooh", a slow strings ensemble), more of the
# sustained voices whose onsets and splits are hardest (choirs, pads, bowed ensembles, a tremolo,
# synth brass), of which the families' turns give the tune half only two to five each, and the struck
# bars, bells and church organ, whose few turns gave the tune half too few of their notes to choose
# their rules on; the held-out half stays as it is. Seed: program.
EXTRA_TUNE = {65: 14, 67: 19, 69: 14, 71: 78, 73: 85, 75: 53, 77: 49,
              113: 52, 115: 91, 117: 90, 119: 48, 121: 44, 123: 54, 125: 63, 127: 89,
              129: 8, 131: 9, 133: 10, 135: 11, 137: 12, 139: 13, 141: 14, 143: 19, 145: 19, 147: 9, 149: 14}
# And one each for the programs the families' turns gave only the held-out half (grand and electric
# pianos, percussive organ, harmonica, steel guitar, picked and synth basses, viola, trumpet,
# trombone, synth brass, oboe, bassoon, recorder, sawtooth lead, polysynth and choir pads): without
# them a rule is chosen on voices the held-out half never plays and judged on ones the tune half
# never heard. Their melodies are their seeds' own.
EXTRA_TUNE.update({79: 0, 81: 5, 83: 17, 85: 22, 87: 25, 89: 34, 91: 39, 93: 41, 95: 56, 97: 57, 99: 63,
                   101: 68, 103: 70, 105: 74, 107: 81, 109: 90, 111: 91})
# A third set, for deciding whether a rule chosen on the tune half is kept: its figures only, never
# its melodies one by one. A gain on the tune half that does not show here was fitted to the tune
# melodies. Both parities, in the same families' turns as SEEDS.
# Seeds 201 to 264, 301 to 364, 401 to 496, 501 to 596, then 601 to 696, were the check set before;
# each had been read for too many choices to judge a new one fairly, so the check set moved to fresh
# seeds, eight a family so that a family's gain is not one melody's.
CHECK_SEEDS = range(701, 797)
# Melodies to choose or fit on, as many as a decision fitted to data needs (48 a family, so that a
# rule is not chosen on a handful of one voice's notes); the same families in turn. Never scored for
# a keep decision.
TRAIN_SEEDS = range(1001, 1577)
# The same kinds of melody with a player's dynamics, from pianissimo to fortissimo (velocity 20 to
# 127, where the sets above keep to 64 to 112): a soft note beside loud ones is where level gates
# and onset thresholds fitted to even playing fail. "softtrain" to choose on, "softcheck" to judge.
SOFT_TRAIN_SEEDS = range(3001, 3289)
SOFT_CHECK_SEEDS = range(2001, 2097)
# Wide dynamics that nothing is chosen or judged on: the test asserts on them beside the held-out half,
# so that a gate that drops soft notes shows in the test as well.
SOFT_HELDOUT_SEEDS = range(4001, 4033)
# A second judge, drawn when the check sets and the held-out half disagreed in sign on a round's
# rules: twice a family's melodies of the check set, even and wide dynamics, so that a rule kept on
# one judge's figures is seen on another that nobody has read. "fresh" and "softfresh", figures only.
FRESH_SEEDS = range(5001, 5193)
SOFT_FRESH_SEEDS = range(6001, 6193)
SOFT_VELOCITIES = (20, 127)
EVEN_VELOCITIES = (64, 112)
MAX_PROCESSES = 4
TICKS_PER_SECOND = 960  # 480 ticks a beat at 120 BPM
ONSET_TOLERANCE = 0.05
PITCH_TOLERANCE_CENTS = 50.0

# (family, first program, lowest and highest MIDI note the family plays here). The registers keep to
# C2 (36) .. C6 (84) and to where the family's instruments sound.
FAMILIES = [
    ("piano", 0, 40, 84),
    ("chromatic percussion", 8, 60, 84),
    ("organ", 16, 43, 81),
    ("guitar", 24, 40, 76),
    ("bass", 32, 36, 60),
    ("strings", 40, 43, 84),
    ("ensemble", 48, 48, 79),
    ("brass", 56, 40, 77),
    ("reed", 64, 46, 84),
    ("pipe", 72, 60, 84),
    ("synth lead", 80, 48, 84),
    ("synth pad", 88, 48, 79),
]
# The sung and sustained voices of the ensemble family come up often: they are where held notes
# with slow vibrato and soft onsets live.
VOICES = [52, 53, 54]


def is_tune(seed):
    return seed % 2 == 1


def seeds_of(which):
    if which == "tune":
        return [s for s in SEEDS if is_tune(s)] + sorted(EXTRA_TUNE)
    if which == "heldout":
        return [s for s in SEEDS if not is_tune(s)]
    if which == "check":
        return list(CHECK_SEEDS)
    if which == "train":
        return list(TRAIN_SEEDS)
    if which == "softtrain":
        return list(SOFT_TRAIN_SEEDS)
    if which == "softcheck":
        return list(SOFT_CHECK_SEEDS)
    if which == "softheldout":
        return list(SOFT_HELDOUT_SEEDS)
    if which == "fresh":
        return list(FRESH_SEEDS)
    if which == "softfresh":
        return list(SOFT_FRESH_SEEDS)
    raise SystemExit("SET is tune, train, check, heldout, softtrain, softcheck, softheldout, fresh or softfresh")


def instrument(seed):
    """The family and program of a seed's melody: families in turn, so both halves hold all twelve."""
    rng = random.Random(seed * 7919)
    family_index = ((seed - 1) // 2) % len(FAMILIES)
    if seed in EXTRA_TUNE:
        family_index = EXTRA_TUNE[seed] // 8
    name, first, low, high = FAMILIES[family_index]
    if seed in EXTRA_TUNE:
        program = EXTRA_TUNE[seed]
    elif name == "ensemble" and rng.random() < 0.6:
        program = rng.choice(VOICES)
    elif name == "ensemble":
        # The orchestra hit (55) sounds a whole orchestra's chord from one key: no one pitch
        # names it, so a monophonic reference cannot score it.
        program = first + rng.randrange(7)
    else:
        program = first + rng.randrange(8)
    return name, program, low, high


def make_melody(seed):
    """Notes (onset s, offset s, midi, velocity) and the modulation (vibrato depth) changes
    (time s, value) of a seed's melody."""
    family, program, low, high = instrument(seed)
    rng = random.Random(seed)
    span = min(high - low, rng.randint(14, 24))
    base = rng.randint(low, high - span)
    top = base + span
    pitch = rng.randint(base + span // 4, top - span // 4)
    notes, mods = [], []
    now = 0.3
    # Phrase kinds in an order of their own per seed, each at least once (held notes and a fast run
    # in every melody), up to about eleven seconds.
    kinds = ["steps", "repeats", "held", "run", "steps", "rest"]
    rng.shuffle(kinds)
    kinds += [rng.choice(["steps", "repeats", "held", "run", "rest"]) for _ in range(3)]

    def step(p, leap_chance=0.3):
        if rng.random() < leap_chance:
            move = rng.choice([-12, -9, -7, -5, 5, 7, 9, 12])
        else:
            move = rng.choice([-3, -2, -1, 1, 2, 3])
        q = p + move
        if q < base or q > top:
            q = p - move
        return max(base, min(top, q))

    soft = (seed in SOFT_TRAIN_SEEDS or seed in SOFT_CHECK_SEEDS or seed in SOFT_HELDOUT_SEEDS
            or seed in SOFT_FRESH_SEEDS)
    velocities = SOFT_VELOCITIES if soft else EVEN_VELOCITIES

    def add(onset, length, p):
        notes.append((onset, onset + length, p, rng.randint(*velocities)))

    for kind in kinds:
        if now > 11.0:
            break
        if kind == "steps":
            for _ in range(rng.randint(4, 7)):
                pitch = step(pitch)
                length = rng.choice([0.2, 0.25, 0.3, 0.4, 0.5, 0.6])
                add(now, length, pitch)
                now += length + rng.choice([0.0, 0.03, 0.06, 0.1, 0.15])
        elif kind == "repeats":
            pitch = step(pitch)
            for _ in range(rng.randint(2, 4)):
                length = rng.choice([0.2, 0.25, 0.3, 0.4])
                add(now, length, pitch)
                now += length + rng.choice([0.03, 0.05, 0.08])
        elif kind == "held":
            pitch = step(pitch, 0.5)
            length = rng.uniform(2.0, 4.0)
            depth = rng.choice([0, 0, 40, 70, 100])  # modulation wheel: vibrato on most held notes
            mods.append((now, depth))
            add(now, length, pitch)
            now += length
            mods.append((now, 0))
            now += rng.choice([0.05, 0.1, 0.2])
        elif kind == "run":
            rate = rng.uniform(8.0, 12.0)
            ioi = 1.0 / rate
            direction = rng.choice([-1, 1])
            scale = [0, 2, 4, 5, 7, 9, 11]
            for k in range(rng.randint(8, 12)):
                if rng.random() < 0.2:
                    direction = -direction
                pitch = pitch + direction * rng.choice([1, 2, 2, 3])
                if pitch < base or pitch > top:
                    direction = -direction
                    pitch = max(base, min(top, pitch + 2 * direction * 2))
                add(now, ioi * rng.choice([0.85, 0.9, 1.0]), pitch)
                now += ioi
            now += 0.1
        else:
            now += rng.uniform(0.3, 0.8)
    return family, program, notes, mods


def write_midi(path, program, notes, mods):
    import mido

    mid = mido.MidiFile(ticks_per_beat=480)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=500000))
    track.append(mido.Message("program_change", program=program, channel=0, time=0))
    events = []
    for onset, offset, pitch, velocity in notes:
        # Note-offs sort before note-ons at the same tick: a legato line never overlaps itself.
        events.append((round(onset * TICKS_PER_SECOND), 1, mido.Message("note_on", note=pitch, velocity=velocity, channel=0)))
        events.append((round(offset * TICKS_PER_SECOND), 0, mido.Message("note_off", note=pitch, velocity=0, channel=0)))
    for when, value in mods:
        events.append((round(when * TICKS_PER_SECOND), 0, mido.Message("control_change", control=1, value=value, channel=0)))
    events.sort(key=lambda e: (e[0], e[1]))
    last = 0
    for tick, _, message in events:
        track.append(message.copy(time=tick - last))
        last = tick
    track.append(mido.MetaMessage("end_of_track", time=960))
    mid.save(path)


def fluidsynth_render(mid_path, wav_path, soundfont):
    # Reverb and chorus off: a dry monophonic line.
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", str(SAMPLE_RATE),
                    "-F", wav_path, soundfont, mid_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def render_one(outdir, seed, soundfont, sounding_of):
    family, program, notes, mods = make_melody(seed)
    base = os.path.join(outdir, "gen_%d" % seed)
    write_midi(base + ".mid", program, notes, mods)
    corrections = []
    with open(base + ".raw.ref", "w") as raw, open(base + ".ref", "w") as ref:
        for onset, offset, pitch, _ in notes:
            tick_on, tick_off = round(onset * TICKS_PER_SECOND), round(offset * TICKS_PER_SECOND)
            times = "%.6f %.6f" % (tick_on / TICKS_PER_SECOND, tick_off / TICKS_PER_SECOND)
            raw.write("%s %d\n" % (times, pitch))
            heard = sounding_of[(program, pitch)]
            if heard is None:
                corrections.append({"key": pitch, "sounds": None})
            elif abs(heard - pitch) > PITCH_TOLERANCE_CENTS / 100.0:
                corrections.append({"key": pitch, "sounds": round(heard, 2)})
                ref.write("%s %.3f\n" % (times, heard))
            else:
                ref.write("%s %d\n" % (times, pitch))
    fluidsynth_render(base + ".mid", base + ".wav", soundfont)
    return {"name": "gen_%d" % seed, "seed": seed, "program": program, "family": family,
            "corrections": corrections}


# Each key a program plays is rendered alone (velocity 100, held PROBE_HOLD seconds, then
# PROBE_GAP of silence for its release) and measured over PROBE_WINDOWS blocks of PROBE_BLOCK
# samples from PROBE_START after its attack. Short blocks do not resolve a vibrato's sidebands.
PROBE_HOLD = 1.0
PROBE_GAP = 1.5
PROBE_START = 0.15
PROBE_BLOCK = 4096
PROBE_WINDOWS = 8
# Quieter than this (dB below full scale) over the blocks, a key is taken as silent: the font holds
# no sample for it.
SILENT_DBFS = -70.0
# Spectral peaks within this many dB of the strongest take part in the measurement.
PEAK_RANGE_DB = 30.0
PEAKS_KEPT = 12
# A peak is a harmonic of a candidate fundamental within this fraction of the harmonic's frequency
# (FluidSynth plays samples tuned to a few cents; bells' stretched partials need more).
HARMONIC_TOLERANCE = 0.025
HIGHEST_HARMONIC = 16
# Candidates are peaks divided by up to this many (a missing fundamental under its harmonics).
LOWEST_DIVISOR = 4
# Among candidates explaining at least this share of the best candidate's peak amplitude, the
# highest is the sounding pitch (a fundamental's own subharmonics explain as much as it does).
EXPLAINED_SHARE = 0.9
# A block whose best candidate explains less than this share of all its peaks' amplitude is not
# harmonic enough to name a pitch (a bar's or a bell's struck partials): it gives no reading.
HARMONIC_SHARE = 0.8
# A root heard through its strongest partial alone: its fundamental and octave this many dB under
# that partial, and no partial off that partial's series within SERIES_RANGE_DB of it (a timpani's
# key, 11 dB under the fifth above it, keeps the octave under the key it names).
FAINT_ROOT_DB = 20.0
SERIES_RANGE_DB = 15.0
UNCLEAR = float("nan")


def spectral_peaks(x):
    """(Hz, amplitude relative to the strongest) of the strongest spectral peaks of a mono block,
    each placed between bins by a parabola through the log magnitudes."""
    import numpy as np

    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) + 1e-12
    bin_hz = SAMPLE_RATE / len(x)
    hz = np.arange(len(spectrum)) * bin_hz
    inside = (hz > 30.0) & (hz < 8000.0)
    top = spectrum[inside].max()
    floor = top * 10.0 ** (-PEAK_RANGE_DB / 20.0)
    peaks = [i for i in range(2, len(spectrum) - 1)
             if inside[i] and spectrum[i] > spectrum[i - 1] and spectrum[i] >= spectrum[i + 1] and spectrum[i] >= floor]
    peaks = sorted(peaks, key=lambda i: -spectrum[i])[:PEAKS_KEPT]
    out = []
    for i in peaks:
        l, c, r = np.log(spectrum[i - 1:i + 2])
        shift = 0.5 * (l - r) / (l - 2.0 * c + r) if l - 2.0 * c + r < 0.0 else 0.0
        out.append((float((i + shift) * bin_hz), float(spectrum[i] / top)))
    return out


def harmonic_number(f, f0):
    """The harmonic of f0 that f is, or 0 when it is none within the tolerance."""
    n = round(f / f0)
    return n if 1 <= n <= HIGHEST_HARMONIC and abs(f - n * f0) <= HARMONIC_TOLERANCE * n * f0 else 0


def block_pitch(x):
    """The fundamental (Hz) of one block by a harmonic sieve over its spectral peaks, or UNCLEAR."""
    peaks = spectral_peaks(x)
    explained = lambda f0: sum(a for f, a in peaks if harmonic_number(f, f0))
    candidates = [f / k for f, _ in peaks for k in range(1, LOWEST_DIVISOR + 1) if f / k >= 30.0]
    scores = [(explained(c), c) for c in candidates]
    if not scores:  # a block with no peak in range (a bar's sample gone quiet) names no pitch
        return UNCLEAR
    best = max(s for s, _ in scores)
    if best < HARMONIC_SHARE * sum(a for _, a in peaks):
        return UNCLEAR
    f0 = max(c for s, c in scores if s >= EXPLAINED_SHARE * best)
    # A fundamental with neither itself nor its octave among the peaks is the common root of two
    # tones a patch layers (a key and the fourth under it are its 4th and 3rd harmonics), not a
    # pitch anyone hears: the block names none, and the key stands.
    if not any(harmonic_number(f, f0) in (1, 2) for f, _ in peaks):
        return UNCLEAR
    # A root whose fundamental and octave are both faint, and whose partials within SERIES_RANGE_DB
    # of the strongest all lie on that partial's own series, is heard only through it (a string's
    # harmonic sampled with faint partials of the open string under it): the block sounds the
    # strongest partial's pitch.
    top_f, _ = max(peaks, key=lambda p: p[1])
    n = harmonic_number(top_f, f0)
    faint_root = all(a < 10.0 ** (-FAINT_ROOT_DB / 20.0) for f, a in peaks if harmonic_number(f, f0) in (1, 2))
    strong = [f for f, a in peaks if a >= 10.0 ** (-SERIES_RANGE_DB / 20.0) and harmonic_number(f, f0)]
    if n >= 2 and faint_root and all(harmonic_number(f, f0) % n == 0 for f in strong):
        f0 *= n
    # The candidate is one peak divided by a whole number: refine it from every peak it explains.
    weighted = [(a * f / harmonic_number(f, f0), a) for f, a in peaks if harmonic_number(f, f0)]
    return sum(w for w, _ in weighted) / sum(a for _, a in weighted)


def sounding_pitch(blocks):
    """The MIDI pitch (fractional) an isolated held note sounds, from the median of its blocks'
    readings; None when it is silent, UNCLEAR when most blocks name no pitch. It shares nothing
    with the extraction."""
    import math

    import numpy as np

    level = math.sqrt(sum(float(np.mean(b * b)) for b in blocks) / max(len(blocks), 1))
    if not blocks or 20.0 * math.log10(max(level, 1e-9) / 32768.0) < SILENT_DBFS:
        return None
    readings = sorted(f for f in (block_pitch(b) for b in blocks) if not math.isnan(f))
    if 2 * len(readings) <= len(blocks):
        return UNCLEAR
    return 69.0 + 12.0 * math.log2(readings[len(readings) // 2] / 440.0)


def render_probe(program, keys, soundfont):
    """Renders the keys one after another, each alone, and returns the measured blocks of each."""
    import tempfile
    import wave

    import numpy as np

    step = PROBE_HOLD + PROBE_GAP
    with tempfile.TemporaryDirectory() as scratch:
        base = os.path.join(scratch, "probe")
        write_midi(base + ".mid", program, [(k * step, k * step + PROBE_HOLD, key, 100) for k, key in enumerate(keys)], [])
        fluidsynth_render(base + ".mid", base + ".wav", soundfont)
        with wave.open(base + ".wav") as w:
            x = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, w.getnchannels())
    x = x.astype(float).mean(axis=1)
    blocks = []
    for k in range(len(keys)):
        first = round((k * step + PROBE_START) * SAMPLE_RATE)
        last = round((k * step + PROBE_HOLD) * SAMPLE_RATE) - PROBE_BLOCK
        hop = (last - first) // (PROBE_WINDOWS - 1)
        blocks.append([x[first + w * hop:first + w * hop + PROBE_BLOCK] for w in range(PROBE_WINDOWS)])
    return blocks


# A program is taken as sounding away from its keys only when its keys agree: at least
# CLEAR_KEYS of its audible keys name a pitch, at least TRANSPOSITION_AGREEMENT of those lie within
# half a semitone of their median distance from their keys, and that median is more than half a
# semitone. One key's reading (a bell's partials, a breathy block) moves nothing by itself.
CLEAR_KEYS = 0.5
TRANSPOSITION_AGREEMENT = 2.0 / 3.0
# A key's own clear reading this close to where the transposition puts it is its tuning, not a
# partial taken for its pitch (neighbouring harmonics lie more than a semitone apart up to the
# sixteenth): a sample zone tuned off its keys (TimGM6mb's accordion sounds its top keys over half
# a semitone flat) is scored as it sounds.
OWN_TUNING_SEMITONES = 1.0


def transposition(distances, audible):
    """The semitones a program's audible keys agree to sound away from their numbers, or 0."""
    if not distances or len(distances) < CLEAR_KEYS * audible:
        return 0.0
    ordered = sorted(distances)
    middle = ordered[len(ordered) // 2]
    agree = sum(1 for d in distances if abs(d - middle) <= 0.5)
    return middle if abs(middle) > 0.5 and agree >= TRANSPOSITION_AGREEMENT * len(distances) else 0.0


def scored_pitch(key, heard, shift):
    """The pitch a key is scored at: its own reading where that lies within OWN_TUNING_SEMITONES of
    where the program's transposition puts it, else the key moved by the transposition."""
    if not math.isnan(heard) and abs(heard - key - shift) < OWN_TUNING_SEMITONES:
        return heard
    return key + shift


def sounding_of_keys(program_keys, soundfont):
    """{(program, key): the MIDI pitch the font sounds for it, or None when silent} for every key each
    program plays."""
    def one(item):
        program, keys = item
        keys = sorted(keys)
        heard = [sounding_pitch(block) for block in render_probe(program, keys, soundfont)]
        # An unclear key counts among the audible ones but names no distance.
        audible = [h for h in heard if h is not None]
        shift = transposition([h - k for k, h in zip(keys, heard) if h is not None and not math.isnan(h)], len(audible))
        return [((program, k), None if h is None else scored_pitch(k, h, shift)) for k, h in zip(keys, heard)]

    with ThreadPoolExecutor(MAX_PROCESSES) as pool:
        return dict(pair for pairs in pool.map(one, program_keys.items()) for pair in pairs)


def render(outdir, which, soundfont):
    if not os.path.exists(soundfont):
        raise SystemExit("no SoundFont at " + soundfont)
    os.makedirs(outdir, exist_ok=True)
    seeds = seeds_of(which)
    # The reference names what the font sounds: a key it leaves silent is no note, and a key it
    # sounds away from its number is scored at the pitch it sounds. The keys as played stay in
    # NAME.raw.ref, scored beside it.
    program_keys = {}
    for seed in seeds:
        _, program, notes, _ = make_melody(seed)
        program_keys.setdefault(program, set()).update(p for _, _, p, _ in notes)
    sounding_of = sounding_of_keys(program_keys, soundfont)
    with ThreadPoolExecutor(MAX_PROCESSES) as pool:
        index = list(pool.map(lambda s: render_one(outdir, s, soundfont, sounding_of), seeds))
    with open(os.path.join(outdir, "index.json"), "w") as f:
        json.dump({"set": which, "soundfont": soundfont, "melodies": index}, f)
    print(json.dumps({"melodies": len(index)}))


def read_notes(path):
    intervals, pitches = [], []
    if not os.path.exists(path):
        return intervals, pitches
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
    # mir_eval takes onsets in increasing order; not every transcriber writes them so.
    order = sorted(range(len(intervals)), key=lambda k: intervals[k][0])
    return [intervals[k] for k in order], [pitches[k] for k in order]


def aubio(outdir):
    def one(wav):
        out = subprocess.run(["aubionotes", "-i", wav], check=True, capture_output=True, text=True).stdout
        with open(wav[:-4] + ".aubio", "w") as f:
            for line in out.splitlines():
                parts = line.split()  # "midi onset offset"; bare onset times mark rests
                if len(parts) == 3:
                    f.write("%s %s %s\n" % (parts[1], parts[2], parts[0]))

    with ThreadPoolExecutor(MAX_PROCESSES) as pool:
        list(pool.map(one, glob.glob(os.path.join(outdir, "*.wav"))))
    print(json.dumps({"done": True}))


def measure(ref, est):
    import numpy as np
    import mir_eval

    ref_i, ref_p = ref
    est_i, est_p = est
    result = {"reference": len(ref_i), "found": len(est_i)}
    if not est_i or not ref_i:
        result.update({"onsetF": 0.0, "noteF": 0.0, "offsetF": 0.0, "onsetErrors": [], "lags": []})
        return result
    hz = lambda midi: mir_eval.util.midi_to_hz(np.array(midi, dtype=float))
    ri, ei = np.array(ref_i), np.array(est_i)
    result["onsetF"] = float(mir_eval.onset.f_measure(ri[:, 0], ei[:, 0], window=ONSET_TOLERANCE)[0])
    _, _, f, _ = mir_eval.transcription.precision_recall_f1_overlap(
        ri, hz(ref_p), ei, hz(est_p), onset_tolerance=ONSET_TOLERANCE, pitch_tolerance=PITCH_TOLERANCE_CENTS,
        offset_ratio=None)
    result["noteF"] = float(f)
    _, _, f, _ = mir_eval.transcription.precision_recall_f1_overlap(
        ri, hz(ref_p), ei, hz(est_p), onset_tolerance=ONSET_TOLERANCE, pitch_tolerance=PITCH_TOLERANCE_CENTS)
    result["offsetF"] = float(f)
    pairs = mir_eval.transcription.match_notes(
        ri, hz(ref_p), ei, hz(est_p), onset_tolerance=ONSET_TOLERANCE, pitch_tolerance=PITCH_TOLERANCE_CENTS,
        offset_ratio=None)
    result["lags"] = [float(ei[e][0] - ri[r][0]) for r, e in pairs]
    result["onsetErrors"] = [abs(x) for x in result["lags"]]
    return result


def median(values):
    values = sorted(values)
    if not values:
        return 1.0
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else 0.5 * (values[mid - 1] + values[mid])


def score(outdir, ext):
    """Scores against NAME.ref (what the font sounds) and, as "raw", against NAME.raw.ref (the keys
    as played)."""
    with open(os.path.join(outdir, "index.json")) as f:
        index = json.load(f)
    melodies, errors, lags, unscorable = [], [], [], []
    for entry in index["melodies"]:
        base = os.path.join(outdir, entry["name"])
        est = read_notes(base + "." + ext)
        ref = read_notes(base + ".ref")
        # A font that sounds none of a melody's keys leaves nothing to find: any answer would score
        # 0 and only pull the means down, so the melody is named apart instead.
        if not ref[0] and os.path.exists(base + ".ref"):
            unscorable.append(entry["name"])
            continue
        m = measure(ref, est)
        errors += m.pop("onsetErrors")
        lags += m.pop("lags")
        raw_ref = base + ".raw.ref"
        raw = measure(read_notes(raw_ref), est) if os.path.exists(raw_ref) else dict(m)
        m["raw"] = {key: raw[key] for key in ("onsetF", "noteF", "offsetF", "reference")}
        m.update(entry)
        melodies.append(m)
    mean = lambda key: sum(m[key] for m in melodies) / len(melodies)
    raw_mean = lambda key: sum(m["raw"][key] for m in melodies) / len(melodies)
    print(json.dumps({"set": index["set"], "melodies": melodies, "onsetF": mean("onsetF"), "noteF": mean("noteF"),
                      "offsetF": mean("offsetF"), "medianOnsetError": median(errors), "medianOnsetLag": median(lags),
                      "found": sum(m["found"] for m in melodies), "reference": sum(m["reference"] for m in melodies),
                      "raw": {"onsetF": raw_mean("onsetF"), "noteF": raw_mean("noteF"), "offsetF": raw_mean("offsetF"),
                              "reference": sum(m["raw"]["reference"] for m in melodies)},
                      "corrected": sum(len(m.get("corrections", [])) for m in melodies),
                      "unscorable": unscorable}))


# mir_eval's default offset rule: within this share of the reference note's length, or the floor.
OFFSET_RATIO = 0.2
OFFSET_FLOOR = 0.05
# A found end within this of the next found note's onset was cut there.
ENDS_AT_NEXT = 0.012
# A key-up within this of the next reference onset is legato: the note ends where the next begins.
LEGATO_GAP = 0.02
# Whether a key-up shows in the sound: the level (5.3 ms blocks, 12 ms mean) over the 45 ms after
# it falls at least RELEASE_DB_PER_SEC and RELEASE_STEEPER_BY faster than over the 100 ms before.
LEVEL_HOP = 256
LEVEL_SMOOTH = 0.012
RELEASE_DB_PER_SEC = 60.0
RELEASE_STEEPER_BY = 30.0
RELEASE_AFTER = 0.045
RELEASE_BEFORE = 0.1
# The kinds of offset miss, each late or early: the end runs over the next reference note (its
# onset found late, missed or merged: an onset fault); the reference is legato; the key-up shows in
# the level; it does not (a bell's, a harp's or a pad's ring goes on the same).
OFFSET_MISS_KINDS = ("runsOverTheNextNote", "legato", "releaseShows", "noRelease")


def wav_level(path):
    """The level (dB) of a WAV file over LEVEL_HOP-sample blocks, each the mean power over
    LEVEL_SMOOTH from it, and a block's length in seconds."""
    import wave
    import numpy as np

    with wave.open(path) as w:
        rate, channels, count, width = w.getframerate(), w.getnchannels(), w.getnframes(), w.getsampwidth()
        if width not in (2, 4):
            raise SystemExit(path + ": only 16- and 32-bit integer WAV files are read")
        kind = np.int16 if width == 2 else np.int32
        x = np.frombuffer(w.readframes(count), dtype=kind).astype(float).reshape(-1, channels).mean(axis=1)
        x /= float(np.iinfo(kind).max) + 1.0
    blocks = len(x) // LEVEL_HOP
    power = (x[:blocks * LEVEL_HOP].reshape(blocks, LEVEL_HOP) ** 2).mean(axis=1)
    span = max(1, round(LEVEL_SMOOTH * rate / LEVEL_HOP))
    sums = np.concatenate([[0.0], np.cumsum(power)])
    first = np.arange(blocks)
    last = np.minimum(first + span, blocks)
    return 10.0 * np.log10((sums[last] - sums[first]) / (last - first) + 1e-30), LEVEL_HOP / rate


def level_slope(level, h, t0, t1):
    """The level's fall or rise (dB a second) over [t0, t1), or None when too short to read."""
    import numpy as np

    a, b = max(0, round(t0 / h)), min(len(level), round(t1 / h))
    if b - a < 4:
        return None
    return float(np.polyfit(np.arange(b - a) * h, level[a:b], 1)[0])


def miss_kind(ri, r, found_end, level, h):
    """Which of OFFSET_MISS_KINDS reference note r's offset miss is, its found end being found_end."""
    onset, offset = ri[r]
    next_onset = ri[r + 1][0] if r + 1 < len(ri) else None
    if found_end > offset and next_onset is not None and found_end > next_onset + ONSET_TOLERANCE:
        return "runsOverTheNextNote"
    if next_onset is not None and next_onset - offset <= LEGATO_GAP:
        return "legato"
    after_end = offset + RELEASE_AFTER if next_onset is None else min(offset + RELEASE_AFTER, next_onset)
    after = level_slope(level, h, offset + 0.003, after_end)
    before = level_slope(level, h, max(onset + 0.03, offset - RELEASE_BEFORE), offset)
    if after is not None and before is not None and after <= -RELEASE_DB_PER_SEC and after <= before - RELEASE_STEEPER_BY:
        return "releaseShows"
    return "noRelease"


def matched_melodies(outdir, ext):
    """The set's name and, for every melody index.json names, (entry, reference notes, found notes,
    mir_eval's onset+pitch matches as (reference, found) index pairs; none when a side is empty)."""
    import numpy as np
    import mir_eval

    with open(os.path.join(outdir, "index.json")) as f:
        index = json.load(f)
    hz = lambda midi: mir_eval.util.midi_to_hz(np.array(midi, dtype=float))
    melodies = []
    for entry in index["melodies"]:
        base = os.path.join(outdir, entry["name"])
        ref, est = read_notes(base + ".ref"), read_notes(base + "." + ext)
        pairs = []
        if ref[0] and est[0]:
            pairs = mir_eval.transcription.match_notes(
                np.array(ref[0]), hz(ref[1]), np.array(est[0]), hz(est[1]), onset_tolerance=ONSET_TOLERANCE,
                pitch_tolerance=PITCH_TOLERANCE_CENTS, offset_ratio=None)
        melodies.append((entry, ref, est, pairs))
    return index["set"], melodies


def ends(outdir, ext):
    """Offset misses among onset+pitch matches, per family and kind (see the module's text)."""
    which, melodies = matched_melodies(outdir, ext)
    families = {}
    # Only a late end runs over the next note.
    keys = ["matched", "missed", "late", "early", "lateIntoALateOnset"] + [
        when + kind[0].upper() + kind[1:] for kind in OFFSET_MISS_KINDS for when in ("late", "early")
        if when == "late" or kind != "runsOverTheNextNote"]
    for entry, ref, est, pairs in melodies:
        if not ref[0] or not est[0]:
            continue
        level, h = wav_level(os.path.join(outdir, entry["name"]) + ".wav")
        ri, ei = ref[0], est[0]
        counts = families.setdefault(entry["family"], {key: 0 for key in keys})
        for r, e in pairs:
            counts["matched"] += 1
            error = ei[e][1] - ri[r][1]
            if abs(error) <= max(OFFSET_FLOOR, OFFSET_RATIO * (ri[r][1] - ri[r][0])):
                continue
            counts["missed"] += 1
            when = "late" if error > 0 else "early"
            counts[when] += 1
            kind = miss_kind(ri, r, ei[e][1], level, h)
            counts[when + kind[0].upper() + kind[1:]] += 1
            if error > 0 and e + 1 < len(ei) and abs(ei[e][1] - ei[e + 1][0]) < ENDS_AT_NEXT:
                next_ref = ri[r + 1][0] if r + 1 < len(ri) else None
                if next_ref is None or ei[e + 1][0] - next_ref > ONSET_TOLERANCE:
                    counts["lateIntoALateOnset"] += 1
    total = {key: sum(c[key] for c in families.values()) for key in keys}
    print(json.dumps({"set": which, "families": families, "total": total}))


# Why a reference note was missed on its onset and pitch, tried in this order: a found note
# starts at its onset at another pitch; a found note at its pitch starts late (within
# LATE_REACH, before the reference note ends) or early (within EARLY_REACH); a found note that
# started before it at its pitch runs through its onset (a repeat merged); one at another pitch
# does (the onset is under an earlier note); nothing sounds there.
MISS_KINDS = ["wrong pitch at the onset", "late", "early", "repeat merged", "under an earlier note", "nothing found"]
# Why a found note matched nothing: it starts at a reference onset at another pitch; it is the late
# or early piece of a reference note of its pitch that nothing matched; it starts inside a
# reference note of its pitch (a split), of another pitch, or in a rest.
EXTRA_KINDS = ["wrong pitch at an onset", "late piece", "early piece", "split of a held note", "inside another note",
               "in a rest"]
LATE_REACH = 0.4
EARLY_REACH = 0.15


def misses(outdir, ext):
    """Misses and extras of onset+pitch matching by kind, per family (see MISS_KINDS)."""
    which, melodies = matched_melodies(outdir, ext)
    families = {}
    for entry, (ri, rp), (ei, ep), pairs in melodies:
        counts = families.setdefault(entry["family"], {"missed": dict.fromkeys(MISS_KINDS, 0),
                                                        "extra": dict.fromkeys(EXTRA_KINDS, 0)})
        matched_ref = {r for r, _ in pairs}
        matched_est = {e for _, e in pairs}
        same = lambda a, b: abs(a - b) < PITCH_TOLERANCE_CENTS / 100.0
        for r, ((on, off), p) in enumerate(zip(ri, rp)):
            if r in matched_ref:
                continue
            free = [e for e in range(len(ei)) if e not in matched_est]
            at = [e for e in range(len(ei)) if abs(ei[e][0] - on) <= ONSET_TOLERANCE]
            through = [e for e in range(len(ei)) if ei[e][0] < on - ONSET_TOLERANCE < on < ei[e][1]]
            if at and not any(same(ep[e], p) for e in at):
                kind = "wrong pitch at the onset"
            elif any(same(ep[e], p) and on + ONSET_TOLERANCE < ei[e][0] < min(off, on + LATE_REACH) for e in free):
                kind = "late"
            elif any(same(ep[e], p) and on - EARLY_REACH < ei[e][0] < on - ONSET_TOLERANCE for e in free):
                kind = "early"
            elif any(same(ep[e], p) for e in through):
                kind = "repeat merged"
            elif through:
                kind = "under an earlier note"
            else:
                kind = "nothing found"
            counts["missed"][kind] += 1
        for e, ((on, off), p) in enumerate(zip(ei, ep)):
            if e in matched_est:
                continue
            free = [r for r in range(len(ri)) if r not in matched_ref]
            at = [r for r in range(len(ri)) if abs(ri[r][0] - on) <= ONSET_TOLERANCE]
            inside = [r for r in range(len(ri)) if ri[r][0] + ONSET_TOLERANCE < on < ri[r][1]]
            if at and not any(same(rp[r], p) for r in at):
                kind = "wrong pitch at an onset"
            elif any(same(rp[r], p) and ri[r][0] + ONSET_TOLERANCE < on < min(ri[r][1], ri[r][0] + LATE_REACH)
                     for r in free):
                kind = "late piece"
            elif any(same(rp[r], p) and ri[r][0] - EARLY_REACH < on < ri[r][0] - ONSET_TOLERANCE for r in free):
                kind = "early piece"
            elif any(same(rp[r], p) for r in inside):
                kind = "split of a held note"
            elif inside:
                kind = "inside another note"
            else:
                kind = "in a rest"
            counts["extra"][kind] += 1
    total = {side: {kind: sum(c[side][kind] for c in families.values()) for kind in kinds}
             for side, kinds in (("missed", MISS_KINDS), ("extra", EXTRA_KINDS))}
    print(json.dumps({"set": which, "families": families, "total": total}))


def sounding(soundfont, program, key):
    import numpy as np

    x = render_probe(program, [key], soundfont)[0]
    key_hz = 440.0 * 2.0 ** ((key - 69) / 12.0)
    heard = sounding_pitch(x)
    # A font may hold no sample for a key: the note is silent. "sounds" is null for an unclear one.
    print(json.dumps({"program": program, "key": key, "keyHz": round(key_hz, 1), "silent": heard is None,
                      "sounds": None if heard is None or math.isnan(heard) else round(heard, 2), "partials": [
        {"hz": round(f, 1), "semitones": round(float(12.0 * np.log2(f / key_hz)), 2),
         "db": round(float(20.0 * np.log10(a)), 1)} for f, a in sorted(spectral_peaks(np.concatenate(x))[:6])]}))


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) in (3, 4) and args[0] == "render":
        render(args[1], args[2], args[3] if len(args) == 4 else SOUNDFONT)
    elif len(args) in (2, 3) and args[0] == "score":
        score(args[1], args[2] if len(args) == 3 else "est")
    elif len(args) in (2, 3) and args[0] == "ends":
        ends(args[1], args[2] if len(args) == 3 else "est")
    elif len(args) in (2, 3) and args[0] == "misses":
        misses(args[1], args[2] if len(args) == 3 else "est")
    elif len(args) == 2 and args[0] == "aubio":
        aubio(args[1])
    elif len(args) >= 4 and args[0] == "reference":
        program = int(args[2])
        scored = sounding_of_keys({program: {int(k) for k in args[3:]}}, args[1])
        print(json.dumps({"program": program, "scored": {str(k): None if v is None else round(v, 3)
                                                         for (_, k), v in sorted(scored.items())}}))
    elif len(args) in (3, 4) and args[0] == "sounding":
        sounding(args[1], int(args[2]), int(args[3]) if len(args) == 4 else 69)
    else:
        raise SystemExit(__doc__)
