#version 330 compatibility
// G-buffer fill: places the model and hands the fragment stage its view-space
// normal frame, texture coordinate and linear view depth.

mat4 SkinMatrix();

uniform mat4 uMVP;
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
uniform mat3 uTexMatrix;
// Texture mask: 1 skinned, 2 normal map, 4 glow map, 8 specular map.
uniform int uFlagV;

in vec3 in_Pos;
in vec3 in_Normal;
in vec2 in_TexCoord;
in vec3 in_Tan;
in vec3 in_Bin;

out vec3 vNormal;
out vec3 vTangent;
out vec3 vBinormal;
out vec2 vTexCoord;
out float vViewDepth;

void main()
{
    mat4 skin = (uFlagV & 1) != 0 ? SkinMatrix() : mat4(1.0);
    vec4 position = skin * vec4(in_Pos, 1.0);
    mat3 skinFrame = mat3(skin);
    vNormal = uNormalMatrix * (skinFrame * in_Normal);
    if ((uFlagV & 2) != 0) {
        vTangent = uNormalMatrix * (skinFrame * in_Tan);
        vBinormal = uNormalMatrix * (skinFrame * in_Bin);
    } else {
        vTangent = vec3(0.0);
        vBinormal = vec3(0.0);
    }
    vTexCoord = (uTexMatrix * vec3(in_TexCoord, 1.0)).xy;
    // The camera looks down its negative Z: distance ahead is -z.
    vViewDepth = -(uModelView * position).z;
    gl_Position = uMVP * position;
}
