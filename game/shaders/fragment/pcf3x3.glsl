#version 330 compatibility
// The shadow lookup of the spot lights, percentage-closer filtered with
// nine taps a texel apart: the softest edges. Linked beside spot_light.glsl, which calls ShadowFactor; the
// shadow quality chooses among pcf1x1, pcf2x2 and pcf3x3.

uniform mat4 uVtL;
uniform mat4 uLsp;
uniform sampler2D uDepthMap;
uniform float uLightFarPlane;
uniform float uTexelSize;

// Keeps a lit surface from shadowing itself: a fraction of the light's reach.
const float kDepthBias = 0.004;

// 1 where the map's caster lies no nearer to the light than the point.
float Lit(vec2 uv, float depth, vec2 offset)
{
    return texture(uDepthMap, uv + offset * uTexelSize).r >= depth ? 1.0 : 0.0;
}

// 1 lit, 0 in shadow, for a view-space point of the camera.
float ShadowFactor(vec3 viewPosition)
{
    vec4 lightPosition = uVtL * vec4(viewPosition, 1.0);
    float depth = -lightPosition.z / uLightFarPlane - kDepthBias;
    vec4 coord = uLsp * lightPosition;
    vec2 uv = coord.xy / coord.w;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += Lit(uv, depth, vec2(x, y));
    return lit / 9.0;
}
