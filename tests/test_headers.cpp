// Only the Qt test binaries' precompiled headers are made from this target;
// its main comes from the test framework.
