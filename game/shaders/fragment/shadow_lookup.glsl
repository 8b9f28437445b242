#version 330 compatibility
// The shadow-map lookup of the spot lights and of the NPC lights' shadows,
// linked beside their own fragment shader and one PCF shader (pcf1x1,
// pcf2x2 or pcf3x3, whose taps it averages).

int ShadowTapCount();
vec2 ShadowTap(int i);

uniform mat4 uVtL;
uniform mat4 uLsp;
uniform sampler2D uDepthMap;
uniform float uLightFarPlane;
uniform float uTexelSize;

// Keeps a lit surface from shadowing itself: a fraction of the light's reach.
const float kDepthBias = 0.004;

// 1 lit, 0 in shadow, for a view-space point of the camera: the share of
// the taps whose caster in the map lies no nearer to the light than it.
// A point outside the map, or beyond the light's reach, is lit.
float ShadowFactor(vec3 viewPosition)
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
