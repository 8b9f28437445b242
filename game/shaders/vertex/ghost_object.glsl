#version 330 compatibility
// A unit's silhouette in its pose. Linked with skinning.glsl, which supplies
// SkinMatrix; the pass draws only posed units, so every vertex is skinned.

mat4 SkinMatrix();

uniform mat4 uMVP;
uniform mat4 uModelView;

in vec3 in_Pos;

// Distance ahead of the camera, in world units.
out float vViewDepth;

void main()
{
    vec4 position = SkinMatrix() * vec4(in_Pos, 1.0);
    // The camera looks down its negative Z: distance ahead is -z.
    vViewDepth = -(uModelView * position).z;
    gl_Position = uMVP * position;
}
