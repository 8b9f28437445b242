#version 330 compatibility
// Vertical half of the glow blur: nine Gaussian taps down the half-size
// horizontal result, one texel apart, the sum scaled by uMultiplier.

uniform sampler2D uTexture;
// Height of the sampled texture, in texels.
uniform int uTexSize;
uniform float uMultiplier;

in vec2 vTexCoord;
out vec4 out_Color;

const float kWeights[5] = float[](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);

void main()
{
    vec2 step = vec2(0.0, 1.0 / float(uTexSize));
    vec3 sum = texture(uTexture, vTexCoord).rgb * kWeights[0];
    for (int tap = 1; tap < 5; ++tap) {
        sum += texture(uTexture, vTexCoord + step * float(tap)).rgb * kWeights[tap];
        sum += texture(uTexture, vTexCoord - step * float(tap)).rgb * kWeights[tap];
    }
    out_Color = vec4(sum * uMultiplier, 1.0);
}
