#version 330 compatibility
// A translucent model, skinned when posed. Linked with skinning.glsl, which
// supplies SkinMatrix.

mat4 SkinMatrix();

uniform mat4 uMVP;
uniform mat3 uTexMatrix;
uniform int uSkinned;

in vec3 in_Pos;
in vec2 in_TexCoord;

out vec2 vTexCoord;

void main()
{
    mat4 skin = uSkinned != 0 ? SkinMatrix() : mat4(1.0);
    vTexCoord = (uTexMatrix * vec3(in_TexCoord, 1.0)).xy;
    gl_Position = uMVP * (skin * vec4(in_Pos, 1.0));
}
