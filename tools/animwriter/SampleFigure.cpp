/*
 * Builds a sample skinned figure and its clips from one fixed skeleton table. SkinnedBoxes turns
 * bones into a mesh where each box is weighted wholly to its bone. ClipOf samples per-bone
 * rotations about the x axis at evenly spaced keys into an AnimFileWriter. Every parent is listed
 * before its children, and bone indices are shared by the mesh, the clips' tracks and the pose
 * functions, which pick bones by number. FigureAnimation chooses the duration, key count, pose and
 * lift per clip, while BoneChainMesh and BoneChainAnimation build a straight chain of any length
 * the same way.
 */
#include "SampleFigure.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tvk::tools {

namespace {

using Vec3 = std::array<float, 3>;
using Rotation = std::array<float, 4>;

constexpr float kPi = 3.14159265f;
const Vec3 kXAxis{1, 0, 0};
const Vec3 kZAxis{0, 0, 1};

// parent is an index into the same list, -1 for the root, and always lower than the bone's own
// index in the tables here.
struct FigureBone {
  std::string name;
  int parent;
  Vec3 bindPosition;  // in the model's space
  Vec3 boxMin;        // the box the bone carries, model space
  Vec3 boxMax;
  // A bone with hasBox false still gets a bone record but no box or skin entries.
  bool hasBox = true;
};

// Bind pose: no bone is rotated, so each local offset is the difference of
// model-space positions and each inverse bind transform a translation back.
const std::vector<FigureBone>& Skeleton() {
  // Built once on first call; a bone's position in this list is the index that the pose switches
  // use.
  static const std::vector<FigureBone> bones = {
      {"Hips", -1, {0, 1.0f, 0}, {-0.18f, 0.9f, -0.1f}, {0.18f, 1.1f, 0.1f}},
      {"Spine", 0, {0, 1.1f, 0}, {-0.17f, 1.1f, -0.11f}, {0.17f, 1.4f, 0.11f}},
      {"Chest", 1, {0, 1.4f, 0}, {-0.2f, 1.4f, -0.12f}, {0.2f, 1.72f, 0.12f}},
      {"Neck", 2, {0, 1.72f, 0}, {-0.05f, 1.72f, -0.05f}, {0.05f, 1.78f, 0.05f}},
      {"Head", 3, {0, 1.78f, 0}, {-0.12f, 1.78f, -0.12f}, {0.12f, 2.02f, 0.12f}},
      {"UpperArm_L", 2, {0.28f, 1.7f, 0}, {0.22f, 1.4f, -0.06f}, {0.34f, 1.72f, 0.06f}},
      {"Forearm_L", 5, {0.28f, 1.4f, 0}, {0.23f, 1.1f, -0.05f}, {0.33f, 1.4f, 0.05f}},
      {"Hand_L", 6, {0.28f, 1.1f, 0}, {0.24f, 0.98f, -0.04f}, {0.32f, 1.1f, 0.04f}},
      {"UpperArm_R", 2, {-0.28f, 1.7f, 0}, {-0.34f, 1.4f, -0.06f}, {-0.22f, 1.72f, 0.06f}},
      {"Forearm_R", 8, {-0.28f, 1.4f, 0}, {-0.33f, 1.1f, -0.05f}, {-0.23f, 1.4f, 0.05f}},
      {"Hand_R", 9, {-0.28f, 1.1f, 0}, {-0.32f, 0.98f, -0.04f}, {-0.24f, 1.1f, 0.04f}},
      {"Thigh_L", 0, {0.11f, 0.95f, 0}, {0.04f, 0.55f, -0.08f}, {0.18f, 0.95f, 0.08f}},
      {"Shin_L", 11, {0.11f, 0.55f, 0}, {0.05f, 0.1f, -0.07f}, {0.17f, 0.55f, 0.07f}},
      {"Foot_L", 12, {0.11f, 0.1f, 0}, {0.04f, 0.0f, -0.06f}, {0.18f, 0.1f, 0.2f}},
      {"Thigh_R", 0, {-0.11f, 0.95f, 0}, {-0.18f, 0.55f, -0.08f}, {-0.04f, 0.95f, 0.08f}},
      {"Shin_R", 14, {-0.11f, 0.55f, 0}, {-0.17f, 0.1f, -0.07f}, {-0.05f, 0.55f, 0.07f}},
      {"Foot_R", 15, {-0.11f, 0.1f, 0}, {-0.18f, 0.0f, -0.06f}, {-0.04f, 0.1f, 0.2f}},
  };
  return bones;
}

// The root returns its model position; any other bone returns its position minus its parent's.
// Spine (0, 1.1, 0) minus Hips (0, 1, 0) gives (0, 0.1, 0).
Vec3 LocalOffset(const std::vector<FigureBone>& bones, size_t bone) {
  const FigureBone& own = bones[bone];
  if (own.parent < 0) return own.bindPosition;
  const Vec3& parent = bones[static_cast<size_t>(own.parent)].bindPosition;
  return {own.bindPosition[0] - parent[0], own.bindPosition[1] - parent[1], own.bindPosition[2] - parent[2]};
}

// A skinned mesh of the bones' boxes, each box fully on its bone.
MeshFileWriter SkinnedBoxes(const std::vector<FigureBone>& bones) {
  MeshFileWriter mesh;
  mesh.mSkinned = 1;
  for (size_t bone = 0; bone < bones.size(); ++bone) {
    const FigureBone& own = bones[bone];
    const Vec3 offset = LocalOffset(bones, bone);
    const Vec3& at = own.bindPosition;
    // The bind transform is the local offset and the inverse bind is the negated model position,
    // each followed by 1, 0, 0, 0.
    mesh.mBones.push_back(MeshFileWriter::Bone{own.name,
                                               own.parent,
                                               {offset[0], offset[1], offset[2], 1, 0, 0, 0},
                                               {-at[0], -at[1], -at[2], 1, 0, 0, 0}});
    if (!own.hasBox) continue;
    // AppendBox returns the index of the box's first vertex. Every vertex from there to the end
    // belongs to this box, so each one gets a skin entry.
    const size_t first = mesh.AppendBox(own.boxMin, own.boxMax);
    const auto index = static_cast<uint16_t>(bone);
    // Each vertex gets weight 1 on this bone and three empty influences, with the bone index
    // narrowed to uint16_t.
    for (size_t vertex = first; vertex < mesh.mVertices.size(); ++vertex)
      mesh.mSkin.push_back(MeshFileWriter::Skin{MeshFileWriter::Influence{1.0f, index}, MeshFileWriter::Influence{},
                                                MeshFileWriter::Influence{}, MeshFileWriter::Influence{}});
  }
  mesh.FitBounds();
  return mesh;
}

// Per bone, the rotation about x at a phase (0 to 1) of the clip; the root
// also rises and falls.
using Pose = std::function<float(size_t bone, float phase)>;
using Lift = std::function<float(float phase)>;

// Every bone gets keys samples from phase 0 to 1, both ends included. With 49 keys over 2 s the
// keys are 2/48 s apart, the first at 0 and the last at 2. The phase divides by keys - 1, so keys
// must be at least 2.
AnimFileWriter ClipOf(const std::vector<FigureBone>& bones, float duration, int keys, const Pose& swing,
                      const Lift& lift) {
  AnimFileWriter clip;
  clip.mDuration = duration;
  clip.mTracks.resize(bones.size());
  for (size_t bone = 0; bone < bones.size(); ++bone) {
    const Vec3 offset = LocalOffset(bones, bone);
    for (int key = 0; key < keys; ++key) {
      const float phase = static_cast<float>(key) / static_cast<float>(keys - 1);
      AnimFileWriter::Key frame;
      frame.time = duration * phase;
      frame.position = offset;
      // Only the root track carries the lift, which is added to its y.
      if (bone == 0) frame.position[1] += lift(phase);
      frame.rotation = AnimFileWriter::AxisAngle(kXAxis, swing(bone, phase));
      clip.mTracks[bone].push_back(frame);
    }
  }
  // The same fixed box for every figure clip, not computed from the keys.
  clip.mBoxMin = {-0.6f, 0.0f, -0.6f};
  clip.mBoxMax = {0.6f, 2.4f, 0.6f};
  return clip;
}

// One full sine period over phase 0 to 1; a shift of 0.25 turns it into a cosine.
float Wave(float phase, float shift = 0.0f) { return std::sin(2.0f * kPi * (phase + shift)); }

// Gait: legs and arms swing in opposition, knees and elbows bend.
Pose Gait(float legSwing, float armSwing, float bend) {
  return [=](size_t bone, float phase) {
    switch (bone) {
      case 5: return armSwing * Wave(phase);            // UpperArm_L with the right leg
      case 8: return -armSwing * Wave(phase);           // UpperArm_R
      case 6: case 9: return -bend * 0.5f;              // forearms held bent
      case 11: return -legSwing * Wave(phase);          // Thigh_L
      case 14: return legSwing * Wave(phase);           // Thigh_R
      // Each shin bends between 0 and bend, a quarter period out of step with the thighs. Left and
      // right are opposite, so one shin is straight when the other is fully bent.
      case 12: return bend * (0.5f + 0.5f * Wave(phase, 0.25f));
      case 15: return bend * (0.5f - 0.5f * Wave(phase, 0.25f));
      default: return 0.0f;
    }
  };
}

}  // namespace

MeshFileWriter FigureMesh() { return SkinnedBoxes(Skeleton()); }

const char* FigureClipFile(FigureClip clip) {
  switch (clip) {
    case FigureClip::Idle: return "figure_idle.anim";
    case FigureClip::Walk: return "figure_walk.anim";
    case FigureClip::Run: return "figure_run.anim";
    case FigureClip::Attack: return "figure_attack.anim";
  }
  // Reached only for a value outside the four named clips.
  return "";
}

AnimFileWriter FigureAnimation(FigureClip clip) {
  const std::vector<FigureBone>& bones = Skeleton();
  switch (clip) {
    case FigureClip::Idle:
      // Upper arms and head sway slightly, and the root bobs by 0.01.
      return ClipOf(bones, 2.0f, 49,
                    [](size_t bone, float phase) {
                      if (bone == 5 || bone == 8) return 0.05f * Wave(phase);
                      if (bone == 4) return 0.04f * Wave(phase, 0.25f);
                      return 0.0f;
                    },
                    [](float phase) { return 0.01f * Wave(phase); });
    case FigureClip::Walk:
      // Wave(2 * phase) gives two bobs per cycle, one per step.
      return ClipOf(bones, 1.2f, 30, Gait(0.45f, 0.35f, 0.5f), [](float phase) { return 0.02f * Wave(2 * phase); });
    case FigureClip::Run:
      return ClipOf(bones, 0.8f, 42, Gait(0.8f, 0.7f, 1.2f), [](float phase) { return 0.05f * Wave(2 * phase); });
    case FigureClip::Attack:
      // The right arm rises forward over the head, then strikes down.
      return ClipOf(bones, 1.0f, 101,
                    [](size_t bone, float phase) {
                      // The right upper arm reaches -2.6 rad at mid-clip, then moves to 0.6: phase
                      // 0.25 gives -1.3, and phase 1 gives -2.6 + 3.2 = 0.6.
                      if (bone == 8) return phase < 0.5f ? -2.6f * (phase / 0.5f) : -2.6f + 3.2f * (phase - 0.5f) / 0.5f;
                      // The chest leans -0.1 in the first half, then follows half a sine that
                      // peaks at 0.25 at phase 0.75 and is back to 0 at phase 1.
                      if (bone == 2) return phase < 0.5f ? -0.1f : 0.25f * std::sin(kPi * (phase - 0.5f) * 2.0f);
                      return 0.0f;
                    },
                    [](float) { return 0.0f; });
  }
  // Reached only for a value outside the four named clips; an empty clip.
  return {};
}

// Bones are stacked 0.1 apart on y, each parented to the bone before (bone 0 gets -1), and each
// has a box 0.1 high starting at its joint.
MeshFileWriter BoneChainMesh(int bones) {
  std::vector<FigureBone> chain;
  for (int bone = 0; bone < bones; ++bone) {
    const float y = 0.1f * static_cast<float>(bone);
    chain.push_back({"Bone" + std::to_string(bone), bone - 1, {0, y, 0}, {-0.05f, y, -0.05f}, {0.05f, y + 0.1f, 0.05f}});
  }
  return SkinnedBoxes(chain);
}

// Key positions are the local offsets BoneChainMesh gives: 0 for the root and 0.1 up for the rest.
// Each bone's wave is shifted by 0.03 of a period per index, so the sway travels up the chain.
AnimFileWriter BoneChainAnimation(int bones, int keys, float duration) {
  AnimFileWriter clip;
  clip.mDuration = duration;
  clip.mTracks.resize(static_cast<size_t>(bones));
  for (int bone = 0; bone < bones; ++bone) {
    for (int key = 0; key < keys; ++key) {
      const float phase = static_cast<float>(key) / static_cast<float>(keys - 1);
      AnimFileWriter::Key frame;
      frame.time = duration * phase;
      frame.position = {0, bone == 0 ? 0.0f : 0.1f, 0};
      frame.rotation = AnimFileWriter::AxisAngle(kZAxis, 0.2f * Wave(phase, 0.03f * static_cast<float>(bone)));
      clip.mTracks[static_cast<size_t>(bone)].push_back(frame);
    }
  }
  // The box height grows with the chain, so 20 bones give 2.0.
  clip.mBoxMax = {1, 0.1f * static_cast<float>(bones), 1};
  clip.mBoxMin = {-1, 0, -1};
  return clip;
}

}  // namespace tvk::tools
