#version 330 compatibility
// A spot light over the pixels its cone marked: full light inside the inner
// angle, fading by "uFalloff" to the outer angle, attenuated by distance
// and, when it casts shadows, by its shadow map, filtered with the taps of
// the PCF shader linked beside this one (pcf1x1, pcf2x2 or pcf3x3).

int ShadowTapCount();
vec2 ShadowTap(int i);

uniform sampler2D uGBuffer;
uniform float uCamFarPlane;
uniform vec3 uLightPos;
uniform vec3 uTarget;
uniform vec3 uAtten;
uniform float uSpecular;
uniform vec4 uDiffuse;
uniform float uCosInnerAngle;
uniform float uCosOuterAngle;
uniform float uFalloff;
uniform float uIntensity;
uniform int uCastShadow;

uniform mat4 uVtL;
uniform mat4 uLsp;
uniform sampler2D uDepthMap;
uniform float uLightFarPlane;
uniform float uTexelSize;

in vec3 vViewRay;
out vec4 out_Color;

// Keeps a lit surface from shadowing itself: a fraction of the light's reach.
const float kDepthBias = 0.004;

// 1 lit, 0 in shadow, for a view-space point of the camera: the share of
// the taps whose caster in the map lies no nearer to the light than it.
float ShadowFactor(vec3 viewPosition)
{
    vec4 lightPosition = uVtL * vec4(viewPosition, 1.0);
    float depth = -lightPosition.z / uLightFarPlane - kDepthBias;
    vec4 coord = uLsp * lightPosition;
    vec2 uv = coord.xy / coord.w;
    int taps = ShadowTapCount();
    float lit = 0.0;
    for (int i = 0; i < taps; ++i)
        lit += texture(uDepthMap, uv + ShadowTap(i) * uTexelSize).r >= depth ? 1.0 : 0.0;
    return lit / float(taps);
}

void main()
{
    // Outside the light: add 0 (no discard, README "Lights").
    out_Color = vec4(0.0);
    vec4 normalDepth = texelFetch(uGBuffer, ivec2(gl_FragCoord.xy), 0);
    if (dot(normalDepth.xyz, normalDepth.xyz) < 0.25) return;
    vec3 farPoint = vViewRay * (uCamFarPlane / max(-vViewRay.z, 1e-4));
    vec3 position = farPoint * normalDepth.a;

    vec3 toLight = uLightPos - position;
    float distance = length(toLight);
    vec3 lightDir = toLight / max(distance, 1e-4);
    vec3 axis = normalize(uTarget - uLightPos);
    float cosAngle = dot(-lightDir, axis);
    if (cosAngle <= uCosOuterAngle) return;
    float cone = clamp((cosAngle - uCosOuterAngle) / max(uCosInnerAngle - uCosOuterAngle, 1e-4), 0.0, 1.0);
    cone = pow(max(cone, 1e-6), uFalloff);
    // "Atten" (constant, linear, quadratic) on top of 1: (0, 0, 0) keeps
    // the full light over the whole reach.
    float attenuation = 1.0 / (1.0 + uAtten.x + uAtten.y * distance + uAtten.z * distance * distance);
    float shadow = uCastShadow != 0 ? ShadowFactor(position) : 1.0;

    vec3 normal = normalize(normalDepth.xyz);
    float diffuse = max(dot(normal, lightDir), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0) {
        vec3 halfway = normalize(lightDir + normalize(-position));
        specular = pow(max(dot(normal, halfway), 0.0), uSpecular);
    }
    float strength = uIntensity * cone * attenuation * shadow;
    out_Color = vec4(uDiffuse.rgb * diffuse * strength, specular * strength);
}
