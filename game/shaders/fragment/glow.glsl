#version 330 compatibility
// The finished image: the lit scene with the glow halo around glowing
// surfaces. The halo fades over the glowing surfaces themselves (they carry
// their glow from the composite already) and over brightly lit ground.

uniform sampler2D uScene;
uniform sampler2D uBlur;
uniform sampler2D uGlowMap;
uniform sampler2D uLightBuffer;
// The strongest glow brightness; the G-buffer stores glow divided by it.
uniform float uMaxGlow;

in vec2 vTexCoord;
out vec4 out_Color;

float Luminance(vec3 colour) { return dot(colour, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec3 scene = texture(uScene, vTexCoord).rgb;
    vec3 halo = texture(uBlur, vTexCoord).rgb;
    float ownGlow = Luminance(texture(uGlowMap, vTexCoord).rgb) * uMaxGlow;
    float light = Luminance(texture(uLightBuffer, vTexCoord).rgb) / uMaxGlow;
    halo *= clamp(1.0 - ownGlow, 0.0, 1.0) * clamp(1.0 - light, 0.0, 1.0);
    out_Color = vec4(scene + halo, 1.0);
}
