#pragma once
// The sample game's jointed figure: a skinned mesh of boxes on a skeleton of
// seventeen bones (hips, spine, chest, neck, head, both arms and legs in
// three bones each; the right hand is "Hand_R") and its four clips "Idle",
// "Walk", "Run" and "Attack". The figure stands on the origin, 2 units
// tall, facing +z. Also a chain of any number of bones with a clip over it,
// for measuring.
#include <string>

#include "AnimFileWriter.h"
#include "MeshFileWriter.h"

namespace tvk::tools {

enum class FigureClip { Idle, Walk, Run, Attack };

MeshFileWriter FigureMesh();
// The clip over the figure's bones, keys 24 a second (Attack 100 a second,
// so that its late key events exist).
AnimFileWriter FigureAnimation(FigureClip clip);
const char* FigureClipFile(FigureClip clip);

// A chain of boxes, one bone each, stacked up +y; and a swaying clip of the
// given key count over it.
MeshFileWriter BoneChainMesh(int bones);
AnimFileWriter BoneChainAnimation(int bones, int keys, float duration);

}  // namespace tvk::tools
