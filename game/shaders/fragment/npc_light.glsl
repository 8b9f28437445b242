#version 330 compatibility
// The shadow of an NPC light over the pixels its cone marked: the light
// buffer is multiplied by this colour (blending GL_ZERO, GL_SRC_COLOR).
// Lit pixels get 1 and keep their light; pixels whose every tap is in
// shadow keep kShadowLight of it, the specular (alpha) included. The lookup
// is shadow_lookup's, linked beside this one with a PCF shader.

float ShadowFactor(vec3 viewPosition);

uniform sampler2D uGBuffer;
uniform float uCamFarPlane;

in vec3 vViewRay;
out vec4 out_Color;

const float kShadowLight = 0.35;

void main()
{
    vec4 normalDepth = texelFetch(uGBuffer, ivec2(gl_FragCoord.xy), 0);
    if (dot(normalDepth.xyz, normalDepth.xyz) < 0.25) discard;
    vec3 farPoint = vViewRay * (uCamFarPlane / max(-vViewRay.z, 1e-4));
    float factor = mix(kShadowLight, 1.0, ShadowFactor(farPoint * normalDepth.a));
    out_Color = vec4(factor);
}
