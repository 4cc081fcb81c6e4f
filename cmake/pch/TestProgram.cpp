// Compiles the precompiled JUCE and GoogleTest headers once for the test programs, which reuse them.
int main() { return 0; }
