#version 330 compatibility
// A heat-haze box (the unit cube placed by "uViewProjMat"); the fragment
// stage finds its screen position from the clip position.

uniform mat4 uViewProjMat;

in vec3 in_Pos;
out vec4 vClip;

void main()
{
    vClip = uViewProjMat * vec4(in_Pos, 1.0);
    gl_Position = vClip;
}
