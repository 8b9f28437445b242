#version 330 compatibility
// A translucent surface lit as the composite lights the opaque scene: the
// light arriving is "LightBuffer"'s texel under the fragment (the light
// that reached the opaque surface behind it) plus the global ambient.

uniform sampler2D uDiffuse;
uniform sampler2D uSpecular;
uniform sampler2D uLightBuffer;
// 1 when the model has a specular map ("uSpecular").
uniform int uFlag;
uniform float uAlpha;
uniform vec3 uTint;
uniform vec4 uGlobalAmbient;

in vec2 vTexCoord;

out vec4 out_Color;

void main()
{
    vec4 diffuse = texture(uDiffuse, vTexCoord);
    vec4 light = texelFetch(uLightBuffer, ivec2(gl_FragCoord.xy), 0);
    float specular = uFlag != 0 ? texture(uSpecular, vTexCoord).r : 0.0;
    vec3 colour = diffuse.rgb * uTint * (uGlobalAmbient.rgb + light.rgb) + specular * light.a;
    out_Color = vec4(colour, diffuse.a * uAlpha);
}
