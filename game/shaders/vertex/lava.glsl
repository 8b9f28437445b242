#version 330 compatibility
// The lava floor into the G-buffer: the view-space normal frame, two sets of
// texture coordinates (the second one scrolled) and the linear view depth.

uniform mat4 uMVP;
uniform mat4 uModelView;
uniform mat3 uTextureMatrix0;
uniform mat3 uTextureMatrix1;

in vec3 in_Pos;
in vec3 in_Normal;
in vec2 in_TexCoord;
in vec3 in_Tan;
in vec3 in_Bin;

out vec3 vNormal;
out vec3 vTangent;
out vec3 vBinormal;
out vec2 vTexCoord0;
out vec2 vTexCoord1;
out float vViewDepth;

void main()
{
    // The pool is usually scaled unevenly (wide and flat): normals need the
    // inverse transpose to stay perpendicular to the surface.
    mat3 normalMatrix = transpose(inverse(mat3(uModelView)));
    vNormal = normalMatrix * in_Normal;
    vTangent = mat3(uModelView) * in_Tan;
    vBinormal = mat3(uModelView) * in_Bin;
    vTexCoord0 = (uTextureMatrix0 * vec3(in_TexCoord, 1.0)).xy;
    vTexCoord1 = (uTextureMatrix1 * vec3(in_TexCoord, 1.0)).xy;
    vec4 position = vec4(in_Pos, 1.0);
    vViewDepth = -(uModelView * position).z;
    gl_Position = uMVP * position;
}
