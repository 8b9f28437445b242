#version 330 compatibility
// The screen flash: white whose alpha is the intensity ("uMultiplier",
// clamped to 0..1); blended with source alpha, 1 whitens the image, 0 leaves
// it, 0.5 goes halfway.

uniform float uMultiplier;

out vec4 out_Color;

void main()
{
    out_Color = vec4(1.0, 1.0, 1.0, clamp(uMultiplier, 0.0, 1.0));
}
