#version 330 compatibility
// A fog layer over the lit scene. Its opacity is the texture's alpha times
// "uAlpha", thickened with distance (1 - exp(-kThickening x depth / far
// plane): the far side of the floor lies under more fog than the near one)
// and faded where the scene lies less than kSoftDepth units behind the fog,
// so the layer meets the ground without a hard edge.

uniform sampler2D uDiffuse;
uniform sampler2D uNormalDepth;
uniform float uAlpha;
uniform float uCamFarPlane;

in vec2 vTexCoord;
in float vViewDepth;
out vec4 out_Color;

const float kThickening = 4.0;
const float kSoftDepth = 0.5;

void main()
{
    vec4 fog = texture(uDiffuse, vTexCoord);
    float thickness = 1.0 - exp(-kThickening * vViewDepth / uCamFarPlane);
    vec4 normalDepth = texelFetch(uNormalDepth, ivec2(gl_FragCoord.xy), 0);
    // The G-buffer's clear (no normal) means nothing lies behind the fog.
    bool empty = dot(normalDepth.xyz, normalDepth.xyz) < 0.25;
    float behind = normalDepth.a * uCamFarPlane - vViewDepth;
    float soft = empty ? 1.0 : clamp(behind / kSoftDepth, 0.0, 1.0);
    out_Color = vec4(fog.rgb, fog.a * uAlpha * thickness * soft);
}
