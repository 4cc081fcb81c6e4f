#!/usr/bin/python3
"""Spoken vowels and percussive syllables from espeak-ng, with formants measured by an LPC of our own
making here (numpy, scipy), independent of the tracker under test.

  espeak_vowels.py vowels OUTDIR   writes <voice>_<vowel>.wav at 48 kHz for the vowels i e a o u in a
                                   two male and two female espeak-ng voices, and prints one line per file:
                                   name F1 F2 (medians over the steady voiced frames, in Hz)
  espeak_vowels.py hits OUTDIR     writes <sound>_<n>.wav at 48 kHz: the consonant bursts "k", "t"
                                   and "ch" said alone, in four languages at four levels; prints one
                                   name per line
  espeak_vowels.py lpc FILE        prints the F1 F2 medians of one wav file

The measure: mono, resampled to 11025 Hz, pre-emphasis from 50 Hz, 25 ms Hann frames every 10 ms,
autocorrelation LPC of order 2 + rate/1000 (13), formants from the roots of the predictor polynomial
(frequency above 90 Hz, bandwidth below 400 Hz), over frames within 12 dB of the loudest.
"""
import os
import subprocess
import sys

OUTPUT_RATE = 48000
ANALYSIS_RATE = 11025
VOICES = {"male": "", "female": "+f3", "male2": "+m3", "female2": "+f4"}
# (language, phoneme): English's "u:" is a fronted vowel, so the back /u/ comes from the German voice.
VOWELS = {"i": ("en", "i:"), "e": ("en", "e"), "a": ("en", "A:"), "o": ("en", "o:"), "u": ("de", "u:")}
HITS = {"k": "k", "t": "t", "ch": "tS"}
# Consonants do not change with espeak-ng's voice variants, so the takes come from four languages'
# versions of each, at four levels.
HIT_VOICES = ["en", "de", "es", "it"]
HIT_LEVELS = [0.5, 0.3, 0.6, 0.4]


def read_wav(path):
    from scipy.io import wavfile
    import numpy as np

    rate, data = wavfile.read(path)
    data = data.astype(np.float64)
    if data.ndim > 1:
        data = data.mean(axis=1)
    if np.issubdtype(data.dtype, np.floating) and np.max(np.abs(data)) > 2.0:
        data /= 32768.0
    return rate, data


def resample(data, rate, target):
    from math import gcd
    from scipy.signal import resample_poly

    g = gcd(int(rate), int(target))
    return resample_poly(data, int(target) // g, int(rate) // g)


def write_wav(path, data, rate, level=0.5):
    import numpy as np
    from scipy.io import wavfile

    peak = max(float(np.max(np.abs(data))), 1e-9)
    scaled = np.clip(data / peak * level, -1.0, 1.0)  # 0.5: a singer at a comfortable distance
    wavfile.write(path, rate, (scaled * 32767.0).astype(np.int16))


def speak(voice, phonemes, path):
    subprocess.run(["espeak-ng", "-v", voice, "-s", "80", "-w", path, "[[" + phonemes + "]]"], check=True)


def lpc_coefficients(frame, order):
    import numpy as np
    from scipy.linalg import solve_toeplitz

    r = np.correlate(frame, frame, mode="full")[len(frame) - 1 : len(frame) + order]
    if r[0] <= 1e-12:
        return None
    r[0] *= 1.0 + 1e-9
    a = solve_toeplitz((r[:order], r[:order]), -r[1 : order + 1])
    return np.concatenate(([1.0], a))


def formants_of(path):
    import numpy as np

    rate, data = read_wav(path)
    x = resample(data, rate, ANALYSIS_RATE)
    alpha = np.exp(-2.0 * np.pi * 50.0 / ANALYSIS_RATE)
    x = np.append(x[0], x[1:] - alpha * x[:-1])
    order = 2 + ANALYSIS_RATE // 1000
    size = int(0.025 * ANALYSIS_RATE)
    hop = int(0.010 * ANALYSIS_RATE)
    window = np.hanning(size)
    frames = [x[s : s + size] for s in range(0, len(x) - size, hop)]
    energy = np.array([np.sum(f * f) for f in frames])
    if len(frames) == 0 or energy.max() <= 0:
        return None
    keep = energy >= energy.max() * 10 ** (-12 / 10)
    f1s, f2s = [], []
    for frame, kept in zip(frames, keep):
        if not kept:
            continue
        a = lpc_coefficients(frame * window, order)
        if a is None:
            continue
        roots = [z for z in np.roots(a) if np.imag(z) > 0]
        found = []
        for z in roots:
            hz = np.angle(z) * ANALYSIS_RATE / (2 * np.pi)
            bandwidth = -ANALYSIS_RATE / np.pi * np.log(np.abs(z))
            if hz > 90 and bandwidth < 400:
                found.append(hz)
        found.sort()
        if len(found) >= 2:
            f1s.append(found[0])
            f2s.append(found[1])
    if not f1s:
        return None
    return float(np.median(f1s)), float(np.median(f2s))


def make_vowels(folder):
    import tempfile

    os.makedirs(folder, exist_ok=True)
    for gender, variant in VOICES.items():
        for name, (language, phoneme) in VOWELS.items():
            voice = language + variant
            stem = gender + "_" + name
            with tempfile.TemporaryDirectory() as tmp:
                raw = os.path.join(tmp, "raw.wav")
                speak(voice, phoneme * 3, raw)
                measured = formants_of(raw)
                rate, data = read_wav(raw)
                write_wav(os.path.join(folder, stem + ".wav"), resample(data, rate, OUTPUT_RATE), OUTPUT_RATE)
            if measured is None:
                raise SystemExit("no formants found in " + stem)
            print("%s %.1f %.1f" % (stem, measured[0], measured[1]))


def make_hits(folder):
    import tempfile

    os.makedirs(folder, exist_ok=True)
    for name, phoneme in HITS.items():
        for n, voice in enumerate(HIT_VOICES):
            stem = "%s_%d" % (name, n)
            with tempfile.TemporaryDirectory() as tmp:
                raw = os.path.join(tmp, "raw.wav")
                speak(voice, phoneme, raw)
                rate, data = read_wav(raw)
                write_wav(os.path.join(folder, stem + ".wav"), resample(data, rate, OUTPUT_RATE), OUTPUT_RATE,
                          HIT_LEVELS[n])
            print(stem)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    mode, target = sys.argv[1], sys.argv[2]
    if mode == "vowels":
        make_vowels(target)
    elif mode == "hits":
        make_hits(target)
    elif mode == "lpc":
        measured = formants_of(target)
        if measured is None:
            raise SystemExit("no formants found")
        print("%.1f %.1f" % measured)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
