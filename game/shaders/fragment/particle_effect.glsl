#version 330 compatibility
// Particles as point sprites: the sprite's coordinates turned by the
// particle's rotation about the centre; textured particles take the texture
// there (the colour multiplies it), untextured ones are a soft round dot of
// their colour. "uLighted" is accepted and changes nothing (README.md).

uniform sampler2D uTex;
uniform int uTextured;
uniform int uLighted;

in vec4 vColour;
in float vRot;
out vec4 out_Color;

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
        out_Color = texture(uTex, turned) * vColour;
        return;
    }
    float radius = length(centred) * 2.0;
    if (radius > 1.0)
        discard;
    out_Color = vec4(vColour.rgb, vColour.a * (1.0 - smoothstep(0.7, 1.0, radius)));
}
