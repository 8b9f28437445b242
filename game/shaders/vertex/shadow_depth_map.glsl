#version 330 compatibility
// A shadow caster seen from the light. Linked with skinning.glsl, which
// supplies SkinMatrix; "uSkinned" says whether the mesh is posed.

mat4 SkinMatrix();

uniform mat4 uMVP;
uniform mat4 uModelView;
uniform int uSkinned;

in vec3 in_Pos;
out float vLightDepth;

void main()
{
    mat4 skin = uSkinned != 0 ? SkinMatrix() : mat4(1.0);
    vec4 position = skin * vec4(in_Pos, 1.0);
    // Distance ahead of the light, which looks down its negative Z.
    vLightDepth = -(uModelView * position).z;
    gl_Position = uMVP * position;
}
