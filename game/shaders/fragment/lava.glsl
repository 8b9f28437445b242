#version 330 compatibility
// The lava floor in the G-buffer encoding of the models (README, "G-buffer
// encoding"): the still layer and the scrolled layer blended by a weight
// that drifts with "uTimer", bumps scaled by "uHeightMultiplier" / 255, and
// the glow map pulsing with "uGlowBrightness". Lava has no specular.

uniform sampler2D uDiffuse;
uniform sampler2D uDiffuse2;
uniform sampler2D uGlowMap;
uniform sampler2D uNormMap;
uniform float uTimer;
uniform float uFarPlane;
uniform float uGlowBrightness;
uniform float uHeightMultiplier;

in vec3 vNormal;
in vec3 vTangent;
in vec3 vBinormal;
in vec2 vTexCoord0;
in vec2 vTexCoord1;
in float vViewDepth;

out vec4 out_Color0;
out vec4 out_Color1;
out vec4 out_Color2;

// The pass's brightness pulses around 0.1; ten times that stores the glow
// map about as it is.
const float kGlowScale = 10.0;

void main()
{
    vec3 bump = texture(uNormMap, vTexCoord0).xyz * 2.0 - 1.0;
    bump.xy *= uHeightMultiplier / 255.0;
    vec3 normal = normalize(mat3(normalize(vTangent), normalize(vBinormal), normalize(vNormal)) * bump);
    out_Color0 = vec4(normal, vViewDepth / uFarPlane);

    // The scrolled layer rises and sinks over a period of about 12 seconds.
    float flow = 0.5 + 0.25 * sin(uTimer * 0.5);
    vec3 diffuse = mix(texture(uDiffuse, vTexCoord0).rgb, texture(uDiffuse2, vTexCoord1).rgb, flow);
    out_Color1 = vec4(diffuse, 0.0);

    vec3 glow = texture(uGlowMap, vTexCoord0).rgb * uGlowBrightness * kGlowScale;
    out_Color2 = vec4(clamp(glow, 0.0, 1.0), 1.0);
}
