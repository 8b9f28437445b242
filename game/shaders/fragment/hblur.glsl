#version 330 compatibility
// Horizontal half of the glow blur: nine Gaussian taps across the full-width
// glow target, two source texels apart (the target is half as wide), the
// sum scaled by uMultiplier (the UI's hover glow brightens its blur with it).

uniform sampler2D uTexture;
// Width of the sampled texture, in texels.
uniform int uTexSize;
uniform float uMultiplier;

in vec2 vTexCoord;
out vec4 out_Color;

const float kWeights[5] = float[](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);

void main()
{
    vec2 step = vec2(2.0 / float(uTexSize), 0.0);
    vec3 sum = texture(uTexture, vTexCoord).rgb * kWeights[0];
    for (int tap = 1; tap < 5; ++tap) {
        sum += texture(uTexture, vTexCoord + step * float(tap)).rgb * kWeights[tap];
        sum += texture(uTexture, vTexCoord - step * float(tap)).rgb * kWeights[tap];
    }
    out_Color = vec4(sum * uMultiplier, 1.0);
}
