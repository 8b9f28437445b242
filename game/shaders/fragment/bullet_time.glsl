#version 330 compatibility
// The finished image in the bullet-time look: the lit scene with its glow
// halo, as the final image has it (without the light-buffer fade), then
// greyed: "uDesaturate" 0 keeps the colours, 1 leaves only the luminance,
// values between mix the two.

uniform sampler2D uScene;
uniform sampler2D uBlur;
uniform sampler2D uGlowMap;
uniform float uMaxGlow;
uniform float uDesaturate;

in vec2 vTexCoord;
out vec4 out_Color;

float Luminance(vec3 colour) { return dot(colour, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec3 scene = texture(uScene, vTexCoord).rgb;
    vec3 halo = texture(uBlur, vTexCoord).rgb;
    halo *= clamp(1.0 - Luminance(texture(uGlowMap, vTexCoord).rgb) * uMaxGlow, 0.0, 1.0);
    vec3 colour = scene + halo;
    float grey = Luminance(colour);
    out_Color = vec4(mix(colour, vec3(grey), clamp(uDesaturate, 0.0, 1.0)), 1.0);
}
