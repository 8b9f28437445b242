#version 330 compatibility
// Keeps a silhouette fragment only where the static scene lies in front of
// it: "uNormalDepth" holds, in alpha, the static scene's view depth over the
// far plane (1 where nothing was drawn), and is window sized, so the
// fragment's own texel is read.

uniform sampler2D uNormalDepth;
uniform float uFarPlane;
uniform vec4 uColor;

in float vViewDepth;

out vec4 out_Color;

// How far (world units) the scene must lie in front of the unit to hide
// it: feet on the floor and a shoulder brushing a wall stay unmarked.
const float kHiddenMargin = 0.05;

void main()
{
    float sceneDepth = texelFetch(uNormalDepth, ivec2(gl_FragCoord.xy), 0).a * uFarPlane;
    if (sceneDepth >= vViewDepth - kHiddenMargin)
        discard;
    out_Color = uColor;
}
