#version 330 compatibility
// The shadow of an NPC light over the pixels its cone marked: the light
// buffer is multiplied by this colour (blending GL_ZERO, GL_SRC_COLOR).
// Lit pixels get 1 and keep their light; pixels whose every tap is in
// shadow keep kShadowLight of it, the specular (alpha) included. The taps
// come from the PCF shader linked beside this one (pcf1x1, pcf2x2, pcf3x3).

int ShadowTapCount();
vec2 ShadowTap(int i);

uniform sampler2D uGBuffer;
uniform float uCamFarPlane;

uniform mat4 uVtL;
uniform mat4 uLsp;
uniform sampler2D uDepthMap;
uniform float uLightFarPlane;
uniform float uTexelSize;

in vec3 vViewRay;
out vec4 out_Color;

const float kDepthBias = 0.004;
const float kShadowLight = 0.35;

// The share of the taps that see no nearer caster; 1 outside the map.
float LitShare(vec3 viewPosition)
{
    vec4 lightPosition = uVtL * vec4(viewPosition, 1.0);
    float depth = -lightPosition.z / uLightFarPlane - kDepthBias;
    if (depth <= 0.0 || depth >= 1.0) return 1.0;
    vec4 coord = uLsp * lightPosition;
    vec2 uv = coord.xy / coord.w;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return 1.0;
    int taps = ShadowTapCount();
    float lit = 0.0;
    for (int i = 0; i < taps; ++i)
        lit += texture(uDepthMap, uv + ShadowTap(i) * uTexelSize).r >= depth ? 1.0 : 0.0;
    return lit / float(taps);
}

void main()
{
    // Where nothing was drawn the buffer is multiplied by 1 (no discard,
    // README "Lights").
    out_Color = vec4(1.0);
    vec4 normalDepth = texelFetch(uGBuffer, ivec2(gl_FragCoord.xy), 0);
    if (dot(normalDepth.xyz, normalDepth.xyz) < 0.25) return;
    vec3 farPoint = vViewRay * (uCamFarPlane / max(-vViewRay.z, 1e-4));
    float factor = mix(kShadowLight, 1.0, LitShare(farPoint * normalDepth.a));
    out_Color = vec4(factor);
}
