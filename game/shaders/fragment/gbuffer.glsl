#version 330 compatibility
// G-buffer fill: writes the three targets in the encoding that
// game/shaders/README.md describes.

uniform sampler2D uNormMap;
uniform sampler2D uDiffuse;
uniform sampler2D uGlow;
uniform sampler2D uSpecular;
uniform int uFlag;
uniform float uFarPlane;
uniform float uHeightMultiplier;
uniform float uGlowBrightness;
uniform vec3 uGlowTint;
uniform vec3 uTint;

in vec3 vNormal;
in vec3 vTangent;
in vec3 vBinormal;
in vec2 vTexCoord;
in float vViewDepth;

out vec4 out_Color0;
out vec4 out_Color1;
out vec4 out_Color2;

vec3 SurfaceNormal()
{
    vec3 normal = normalize(vNormal);
    if ((uFlag & 2) == 0) return normal;
    // Tangent-space bumps, their slope scaled by the height multiplier.
    vec3 bump = texture(uNormMap, vTexCoord).xyz * 2.0 - 1.0;
    bump.xy *= uHeightMultiplier;
    return normalize(mat3(vTangent, vBinormal, vNormal) * bump);
}

void main()
{
    out_Color0 = vec4(SurfaceNormal(), vViewDepth / uFarPlane);

    float specular = (uFlag & 8) != 0 ? texture(uSpecular, vTexCoord).r : 0.0;
    out_Color1 = vec4(texture(uDiffuse, vTexCoord).rgb * uTint, specular);

    vec3 glow = vec3(0.0);
    if ((uFlag & 4) != 0) glow = texture(uGlow, vTexCoord).rgb * uGlowTint * uGlowBrightness;
    out_Color2 = vec4(glow, 1.0);
}
