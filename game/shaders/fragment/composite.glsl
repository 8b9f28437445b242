#version 330 compatibility
// The lit scene: surface colour under the ambient light and the light
// buffer, plus the specular highlights and the surface's own glow.

uniform vec4 uGlobalAmbient;
uniform sampler2D uDiffuseSpec;
uniform sampler2D uGlow;
uniform sampler2D uLightBuffer;

in vec2 vTexCoord;
out vec4 out_Color;

void main()
{
    vec4 surface = texture(uDiffuseSpec, vTexCoord);
    vec4 light = texture(uLightBuffer, vTexCoord);
    vec3 glow = texture(uGlow, vTexCoord).rgb;
    vec3 lit = surface.rgb * (uGlobalAmbient.rgb + light.rgb) + surface.a * light.a;
    out_Color = vec4(lit + glow, 1.0);
}
