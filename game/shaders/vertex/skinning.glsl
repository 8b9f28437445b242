#version 330 compatibility
// Skinning, linked into the vertex stage of every program that draws meshes
// that may carry a skeleton. It has no main: the program's other vertex
// shader decides (by its own flag) whether to call SkinMatrix.

// The pose of the model's skeleton, one matrix a bone ("uBones").
const int kMaxBones = 64;
uniform mat4 uBones[kMaxBones];

// Four bone weights and four bone indices a vertex (attributes 3 and 4).
in vec4 in_Weights;
in ivec4 in_Index;

// The weighted sum of the vertex's four bone matrices.
mat4 SkinMatrix()
{
    ivec4 bones = clamp(in_Index, ivec4(0), ivec4(kMaxBones - 1));
    return uBones[bones.x] * in_Weights.x + uBones[bones.y] * in_Weights.y +
           uBones[bones.z] * in_Weights.z + uBones[bones.w] * in_Weights.w;
}
