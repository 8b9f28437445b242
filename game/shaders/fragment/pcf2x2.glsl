#version 330 compatibility
// The taps of the spot lights' shadow lookup at one shadow quality,
// four taps half a texel around the point.
// Linked beside spot_light.glsl, whose ShadowFactor averages them; offsets
// are in shadow-map texels.

int ShadowTapCount() { return 4; }
vec2 ShadowTap(int i) { return vec2(i % 2, i / 2) - 0.5; }
