// The target zelvo_pch exists to compile the precompiled headers that every
// library and test of the build reuses; this is its only source.
