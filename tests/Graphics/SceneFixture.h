#pragma once
// A game with its services (not initialised), the unit cube's mesh file, a camera and
// models made from XML: the ground on which the scene, quad-tree and model
// tests stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ObjectComponents/ComponentFixture.h"
#include "MeshFileWriter.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/GameTime.h"
#include "mrl/Services.h"

namespace tvk::test {

class SceneFixture : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mScene = mrl::Services::Get<SceneManager>();
    ASSERT_NE(mScene, nullptr);
    ASSERT_TRUE(tools::MeshFileWriter::Cube().Write((mFolder / kBoxMesh).string()));
    Register(kBoxMesh);
  }

  // The file of the scratch folder becomes the resource of its own name.
  void Register(const std::string& file) {
    mrl::FileSystem::Instance().AddResource(mrl::Hash(file), (mFolder / file).string());
  }

  // A camera at (0, 0, 20) looking down −Z: 45 degrees, near 0.1, far 100
  // (aspect 2: at the origin it sees about ±16.6 in X and ±8.3 in Y).
  OC::Type_Camera* MakeCamera(bool active = true) {
    mrl::Object* object = Make("Eye", "<Object><Component type=\"Transform\">" + Position(0, 0, 20) +
                                          "</Component><Component type=\"Type_Camera\">"
                                          "<Float32 name=\"FOV\">45</Float32><Float32 name=\"NearPlane\">0.1</Float32>"
                                          "<Float32 name=\"FarPlane\">100</Float32><Boolean name=\"SetActive\">" +
                                          std::string(active ? "true" : "false") + "</Boolean></Component></Object>");
    return object ? object->GetComponents().Get<OC::Type_Camera>() : nullptr;
  }

  static std::string Position(float x, float y, float z) {
    return "<Vector3 name=\"Position\"><Float32 name=\"X\">" + std::to_string(x) + "</Float32><Float32 name=\"Y\">" +
           std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) + "</Float32></Vector3>";
  }

  // An initialised model of the box mesh at (x, 0, z); extra members go
  // into the model's element.
  OC::Model* MakeModel(const std::string& name, float x, float z, const std::string& members = "",
                       const std::string& transformExtra = "") {
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" + Position(x, 0, z) + transformExtra +
                                         "</Component><Component type=\"Model\"><String name=\"MeshFile\">" +
                                         std::string(kBoxMesh) + "</String>" + members + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::Model>() : nullptr;
  }

  // One drawn frame of the scene: matrices stale again, then the cull.
  void Frame() {
    for (OC::Model* model : mScene->mModels) model->Invalidate();
    mScene->Draw(mrl::GameTime());
  }

  // The models of the buckets, walked in order.
  std::vector<OC::Model*> Bucketed() {
    std::vector<OC::Model*> models;
    mScene->mRenderBuckets.Begin();
    while (OC::Model* model = mScene->mRenderBuckets.Next()) models.push_back(model);
    return models;
  }

  static constexpr const char* kBoxMesh = "box.mdl";
  SceneManager* mScene = nullptr;
};

}  // namespace tvk::test
