#version 330 compatibility
// The shadow map's one float: the caster's distance from the light over the
// light's reach ("uFar"), so 0 at the light and 1 at its far plane (the
// clear value).

uniform float uFar;

in float vLightDepth;
out vec4 out_Color;

void main()
{
    out_Color = vec4(vLightDepth / uFar, 0.0, 0.0, 1.0);
}
