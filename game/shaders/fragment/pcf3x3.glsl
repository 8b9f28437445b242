#version 330 compatibility
// The taps of the spot lights' shadow lookup at one shadow quality,
// nine taps a texel apart: the softest edges.
// Linked beside spot_light.glsl, whose ShadowFactor averages them; offsets
// are in shadow-map texels.

int ShadowTapCount() { return 9; }
vec2 ShadowTap(int i) { return vec2(i % 3 - 1, i / 3 - 1); }
