#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObjectComponent.h"

namespace mrl {
class GameTime;
}

namespace tvk {
class Emitter;
class ShaderProgram;
}  // namespace tvk

namespace tvk::OC {

class Model;
class Transform;

// Gives its object particle effects: a set of named emitters, drawn and
// updated in ascending emitter priority (equal ones in the order they were
// added). It is not in the component update set: from Initialise to
// Shutdown the particle-effects manager updates it once a frame, in the
// order of the component priorities, and draws it from the particle pass.
//
// Each frame it copies its object's world matrix (the Model's, which adds
// the Model's offset, else the Transform's): new particles are born there.
// Every emitter is culled against the active camera by its box placed by the
// Transform; an emitter out of view is not drawn, and is not updated either
// unless "AlwaysUpdate" is set.
//
// The effect needs its object's Transform: without one it logs that when it
// initialises and stays out of the manager. It keeps pointers to Transform
// and Model and lets go of them when either leaves the object; without its
// Transform it leaves the manager (neither updated nor drawn), without its
// Model it is placed by the Transform.
//
// XML: "AlwaysUpdate", "Priority", then one "Emitter" element (attribute
// "name") per emitter. The file form ("ParticleEffect") keeps only the two
// members.
class ParticleEffect final : public vlm::XMLObjectComponent {
 public:
  explicit ParticleEffect(mrl::Object& owner);
  ~ParticleEffect() override;

  // Finds Transform and Model and joins the manager.
  void Initialise() override;
  // Deletes every emitter and leaves the manager.
  void Shutdown() override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  void Serialise(const mrl::FileInfo& file) const override;
  void Deserialise(const mrl::FileInfo& file) override;
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // The frame of the manager: placement, culling, the emitters' updates.
  void Update(const mrl::GameTime& time);
  // Copies the object's world matrix (script "updatetransform").
  void UpdateTransform();
  // The running emitters in view, each with its blend; returns how many.
  int DrawEmitters(ShaderProgram& program);

  // The emitter of the name, else a new one with every default.
  Emitter* AddEmitter(const std::string& name);
  // Null when no emitter has the name.
  Emitter* GetEmitter(const std::string& name) const;
  mrl::Int32 GetNumActiveParticles() const;
  void StartAll();
  void PartialStartAll();
  void StopAll();
  void RestartAll();

  const std::vector<std::unique_ptr<Emitter>>& GetEmitters() const { return mEmitters; }
  const mrl::Matrix4& GetWorldMatrix() const { return mWorldMatrix; }
  Transform* GetTransform() const { return mTransform; }
  bool IsInManager() const { return mInManager; }

  // XML members.
  bool mAlwaysUpdate = true;
  mrl::Int32 mPriority = 0;

 private:
  void JoinManager();
  void LeaveManager();
  // Puts the emitter in its place by priority, after the equal ones.
  void Place(std::unique_ptr<Emitter> emitter);
  // Moves an emitter of the set whose priority changed.
  void Replace(Emitter* emitter);
  void ReadEmitter(const vlm::xml::Element& element);
  // Restarts the emitters read as running, placed by the object's world
  // matrix of the moment.
  void RestartRunningEmitters();
  void CopyWorldMatrix(Transform* transform, Model* model);
  void DeleteEmitters();

  std::vector<std::unique_ptr<Emitter>> mEmitters;
  mrl::Matrix4 mWorldMatrix;
  Transform* mTransform = nullptr;
  Model* mModel = nullptr;
  bool mInManager = false;
};

}  // namespace tvk::OC
