#version 330 compatibility
// The scene behind a heat-haze box, shifted by the du/dv texture: its red
// and green (0 to 1, 0.5 no shift) move the lookup by up to kStrength of
// the screen. The du/dv texture is laid over the screen kTiling times and
// scrolled by "uOffset", so the shimmer rises through the box.

uniform sampler2D uSceneTex;
uniform sampler2D uDistortTex;
uniform vec2 uOffset;

in vec4 vClip;
out vec4 out_Color;

const float kStrength = 0.01;
const float kTiling = 4.0;

void main()
{
    vec2 screen = vClip.xy / vClip.w * 0.5 + 0.5;
    vec2 shift = (texture(uDistortTex, screen * kTiling - uOffset).rg * 2.0 - 1.0) * kStrength;
    out_Color = vec4(texture(uSceneTex, clamp(screen + shift, 0.0, 1.0)).rgb, 1.0);
}
