#version 330 compatibility
// A projected texture over the pixels its volume marked in the stencil. The
// pixel's view-space position, rebuilt from "uNormalDepth", goes through
// "uMatrix" into the projector's texture space; the texel found there is
// laid over the lit scene (game/shaders/README.md, "Projected textures").

uniform sampler2D uNormalDepth;
uniform sampler2D uLightBuffer;
uniform sampler2D uDiffuse;
uniform float uCamFarPlane;
uniform float uAlpha;
uniform mat4 uMatrix;

in vec3 vViewRay;
out vec4 out_Color;

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 normalDepth = texelFetch(uNormalDepth, pixel, 0);
    // The G-buffer's clear has no normal: nothing was drawn here.
    if (dot(normalDepth.xyz, normalDepth.xyz) < 0.25) discard;
    vec3 farPoint = vViewRay * (uCamFarPlane / max(-vViewRay.z, 1e-4));
    vec3 position = farPoint * normalDepth.a;

    vec4 projected = uMatrix * vec4(position, 1.0);
    if (abs(projected.w) < 1e-6) discard;
    vec2 uv = projected.xy / projected.w;
    // Outside the image the projector casts nothing.
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) discard;

    vec4 texel = texture(uDiffuse, uv);
    vec3 light = texelFetch(uLightBuffer, pixel, 0).rgb;
    out_Color = vec4(min(texel.rgb * (vec3(1.0) + light), vec3(1.0)), texel.a * uAlpha);
}
