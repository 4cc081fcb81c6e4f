// Compiles the precompiled JUCE headers once for the project's libraries, which reuse them.
