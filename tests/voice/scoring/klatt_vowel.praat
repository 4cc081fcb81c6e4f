# A steady synthetic vowel with an exact fundamental, for the print's vowel test:
#   praat --run klatt_vowel.praat F0_HZ F1_HZ F2_HZ OUT.wav
form Vowel
    real f0 220
    real f1 800
    real f2 1200
    sentence out vowel.wav
endform
Create KlattGrid from vowel: "a", 0.6, f0, f1, 50, f2, 50, 2500, 100, 3500, 0.05, 1000
To Sound
Scale peak: 0.5
Save as WAV file: out$
