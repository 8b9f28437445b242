#version 330 compatibility
// A light volume (sphere or cone) placed by the light's volume matrix. The
// fragment stage gets the view-space point of the volume's surface, which
// lies on the ray from the eye through the pixel.

uniform mat4 uViewProjMat;
uniform mat4 uViewMat;

in vec3 in_Pos;
out vec3 vViewRay;

void main()
{
    vec4 position = vec4(in_Pos, 1.0);
    vViewRay = (uViewMat * position).xyz;
    gl_Position = uViewProjMat * position;
}
