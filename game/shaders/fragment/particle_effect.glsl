#version 330 compatibility
// Particles as point sprites: the sprite's coordinates turned by the
// particle's rotation about the centre; textured particles take the texture
// there (the colour multiplies it), untextured ones are a soft round dot of
// their colour. Lit particles ("uLighted") are lit as translucent surfaces
// are: by "LightBuffer"'s texel under the fragment plus the global ambient
// (README.md).

uniform sampler2D uTex;
uniform sampler2D uLightBuffer;
uniform int uTextured;
uniform int uLighted;
uniform vec4 uGlobalAmbient;

in vec4 vColour;
in float vRot;
out vec4 out_Color;

vec4 Lit(vec4 colour)
{
    if (uLighted == 0)
        return colour;
    vec3 light = texelFetch(uLightBuffer, ivec2(gl_FragCoord.xy), 0).rgb;
    return vec4(colour.rgb * (uGlobalAmbient.rgb + light), colour.a);
}

void main()
{
    vec2 centred = gl_PointCoord - vec2(0.5);
    float c = cos(vRot);
    float s = sin(vRot);
    vec2 turned = vec2(c * centred.x - s * centred.y, s * centred.x + c * centred.y) + vec2(0.5);
    if (uTextured != 0)
    {
        if (any(lessThan(turned, vec2(0.0))) || any(greaterThan(turned, vec2(1.0))))
            discard;
        out_Color = Lit(texture(uTex, turned) * vColour);
        return;
    }
    float radius = length(centred) * 2.0;
    if (radius > 1.0)
        discard;
    out_Color = Lit(vec4(vColour.rgb, vColour.a * (1.0 - smoothstep(0.7, 1.0, radius))));
}
