#version 330 compatibility
// A projector's volume (the unit pyramid placed by its volume matrix). The
// fragment stage gets the view-space point of the volume's surface, which
// lies on the ray from the eye through the pixel.

uniform mat4 uMVP;
uniform mat4 uModelView;

in vec3 in_Pos;
out vec3 vViewRay;

void main()
{
    vec4 position = vec4(in_Pos, 1.0);
    vViewRay = (uModelView * position).xyz;
    gl_Position = uMVP * position;
}
