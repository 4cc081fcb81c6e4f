// Compiles the precompiled JUCE headers once for the benchmark programs, which reuse them.
int main() { return 0; }
