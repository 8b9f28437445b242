#version 330 compatibility
// A fog layer: the floor plane with its scrolled, tiled texture coordinate
// and its linear view depth.

uniform mat4 uMVP;
uniform mat4 uModelView;
uniform mat3 uTextureMatrix;

in vec3 in_Pos;
in vec2 in_TexCoord;

out vec2 vTexCoord;
out float vViewDepth;

void main()
{
    vec4 position = vec4(in_Pos, 1.0);
    vTexCoord = (uTextureMatrix * vec3(in_TexCoord, 1.0)).xy;
    vViewDepth = -(uModelView * position).z;
    gl_Position = uMVP * position;
}
