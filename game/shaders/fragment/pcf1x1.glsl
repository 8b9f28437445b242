#version 330 compatibility
// The taps of the spot lights' shadow lookup at one shadow quality,
// one tap at the point: hard edges.
// Linked beside spot_light.glsl, whose ShadowFactor averages them; offsets
// are in shadow-map texels.

int ShadowTapCount() { return 1; }
vec2 ShadowTap(int i) { return vec2(0.0); }
