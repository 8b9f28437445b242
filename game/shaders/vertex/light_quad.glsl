#version 330 compatibility
// The full-screen quad of the directional light. Each vertex carries the
// camera's far-plane corner it stands for (view space, "in_FrustumCorner"),
// so the fragment stage gets the far-plane point behind its pixel.

in vec3 in_Pos;
in vec3 in_FrustumCorner;
out vec3 vFarPoint;

void main()
{
    vFarPoint = in_FrustumCorner;
    gl_Position = vec4(in_Pos.xy, 0.0, 1.0);
}
