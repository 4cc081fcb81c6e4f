"""Prints the first raw 32-bit outputs of numpy's MT19937 seeded 42 (numpy.random.RandomState seeds
the standard generator), one a line; prints "skip" when numpy is absent."""
import sys

try:
    import numpy
except ImportError:
    print("skip")
    sys.exit(0)

count = int(sys.argv[1]) if len(sys.argv) > 1 else 3
for value in numpy.random.RandomState(42).randint(0, 2**32, size=count, dtype=numpy.uint32):
    print(int(value))
