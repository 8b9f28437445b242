// The model component without a display: members and their file form,
// matrices and boxes, the uses it holds of its mesh and material, and the
// texture changes that need no image.
#include <cmath>
#include <numbers>
#include <string>

#include "../SceneFixture.h"
#include "Graphics/Mesh.h"
#include "ObjectComponents/Transform.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {
namespace {

using ModelTest = SceneFixture;

// Compares each component within a tolerance, loose enough for values built from sine and cosine.
void ExpectVector(const mrl::Vector3<float>& actual, const mrl::Vector3<float>& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ModelTest, DefaultsAndTheirFileForm) {
  mrl::Object* object = Read("Plain", "<Object><Component type=\"Model\"/></Object>");
  auto* model = object->GetComponents().Get<OC::Model>();
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->mIsDynamic);
  EXPECT_TRUE(model->mCull);
  EXPECT_TRUE(model->mVisible);
  EXPECT_TRUE(model->mLighted);
  EXPECT_TRUE(model->mCastShadow);
  EXPECT_FLOAT_EQ(model->mHeightMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(model->mGlowBrightness, 1.0f);
  EXPECT_FLOAT_EQ(model->mAlpha, 1.0f);
  EXPECT_EQ(model->mTexWrap, 0u);

  // Every member is written, IsDynamic first, and reads back.
  const std::string text = Written(*object);
  const char* names[] = {"IsDynamic", "MeshFile", "DiffuseFile", "TexScale", "TexRotate", "NormFile",
                         "HeightMultiplier", "GlowFile", "GlowBrightness", "SpecularFile", "Cull", "Visible",
                         "Alpha", "CastShadow", "Lighted", "CullShadow", "DrawGhostObject", "CacheAssets",
                         "Offset", "Tint", "TexWrap"};
  // Positions must rise through the list; each name is searched as name="…" so it cannot match
  // inside other text.
  size_t last = 0;
  for (const char* name : names) {
    const size_t at = text.find(std::string("name=\"") + name + "\"");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name << " out of order";
    last = at;
  }
  // Three members moved off their defaults must survive a write and a read into a new object.
  model->mIsDynamic = true;
  model->mTint = {0.5f, 0.25f, 1.0f};
  model->mTexWrap = 2;
  mrl::Object* copy = Read("Copy", Written(*object));
  auto* read = copy->GetComponents().Get<OC::Model>();
  EXPECT_TRUE(read->mIsDynamic);
  ExpectVector(read->mTint, {0.5f, 0.25f, 1.0f});
  EXPECT_EQ(read->mTexWrap, 2u);
}

TEST_F(ModelTest, IsDynamicReadsTrueAndFalseInAnyCaseOnly) {
  struct Case {
    const char* text;
    bool before;
    bool after;
  };
  // Mixed-case true and false are read. "1" and "yes" end false, and empty text leaves a true
  // member true, so empty text does not reset it.
  const Case cases[] = {{"TRUE", false, true}, {"tRuE", false, true}, {"False", true, false},
                        {"1", false, false},   {"yes", false, false}, {"", true, true}};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    mrl::Object* object = Read("Node", "<Object><Component type=\"Model\"/></Object>");
    auto* model = object->GetComponents().Get<OC::Model>();
    model->mIsDynamic = item.before;
    vlm::xml::Document document;
    document.Parse(std::string("<Component><Boolean name=\"IsDynamic\">") + item.text + "</Boolean></Component>");
    const vlm::xml::Element element = document.RequireFirstChildElement("Component");
    // Called through the SceneNode base on the existing component, with only the IsDynamic member
    // in the element.
    static_cast<SceneNode*>(model)->Deserialise(&element);
    EXPECT_EQ(model->mIsDynamic, item.after);
    // Clears the objects so each case can reuse the name Node.
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

TEST_F(ModelTest, TextureMatrixRotatesAndScales) {
  mrl::Object* object = Read("Tex", "<Object><Component type=\"Model\"/></Object>");
  auto* model = object->GetComponents().Get<OC::Model>();
  model->mTexRotate = 90.0f;
  model->mTexScale = {2.0f, 1.0f};
  // UpdateMatrices builds the texture matrix from TexRotate and TexScale and marks it valid.
  model->UpdateMatrices();
  // A 90-degree turn moves each axis onto the other, so the 2 of the X scale and the 1 of the Y
  // scale sit off the diagonal, one negated, while the last three values stay 0, 0, 1.
  const float expected[9] = {0, 2, 0, -1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(model->mTextureMatrix[i], expected[i], 1e-6f) << i;
  EXPECT_TRUE(model->mTextureMatrixValid);
  model->Invalidate();
  EXPECT_FALSE(model->mTextureMatrixValid);
  EXPECT_FALSE(model->mWorldMatrixValid);
}

TEST_F(ModelTest, WorldMatrixAndBox) {
  // Offset (0, 1, 0) at the origin translates by (0, 1, 0).
  OC::Model* lifted = MakeModel("Lifted", 0, 0, "<Vector3 name=\"Offset\"><Float32 name=\"Y\">1</Float32></Vector3>");
  ASSERT_NE(lifted, nullptr);
  // Row 3 holds the translation, so the Offset appears there while row 0 stays the unit X axis.
  ExpectVector(lifted->GetWorldMatrix().GetRow3(3), {0, 1, 0});
  ExpectVector(lifted->GetWorldMatrix().GetRow3(0), {1, 0, 0});

  // Turned 45 degrees about Y and stretched 2 in X: the box around the
  // turned box, centred on the moved centre.
  const float s = std::sin(std::numbers::pi_v<float> / 8), c = std::cos(std::numbers::pi_v<float> / 8);
  OC::Model* turned = MakeModel("Turned", 3, 4, "",
                                "<Vector3 name=\"Scale\"><Float32 name=\"X\">2</Float32><Float32 name=\"Y\">1</Float32>"
                                "<Float32 name=\"Z\">1</Float32></Vector3><Quaternion name=\"Orientation\">"
                                "<Float32 name=\"W\">" +
                                    std::to_string(c) + "</Float32><Float32 name=\"Y\">" + std::to_string(s) +
                                    "</Float32></Quaternion>");
  // The scaled half sizes (1, 0.5, 0.5), turned, give X and Z half widths of about 1.061 around
  // the centre (3, 0, 4).
  const BoundingBox box = turned->GetWorldBoundingBox();
  const float half = (1.0f + 0.5f) * std::sqrt(0.5f);  // |1·cos45| + |0.5·sin45|
  ExpectVector(box.mMax, {3 + half, 0.5f, 4 + half}, 1e-4f);
  ExpectVector(box.mMin, {3 - half, -0.5f, 4 - half}, 1e-4f);
  ExpectVector(turned->GetBoxHalfDims(), {half, 0.5f, half}, 1e-4f);
}

// A missing mesh file leaves GetMesh null and collapses the world box to the position. Neither the
// quad tree nor the plain path may put the model in a render bucket or mark it in view.
TEST_F(ModelTest, AModelWithoutAMeshIsNeverBucketed) {
  ASSERT_NE(MakeCamera(), nullptr);
  mrl::Object* object = Make("Hollow", "<Object><Component type=\"Transform\">" + Position(1, 2, 3) +
                                           "</Component><Component type=\"Model\"><String name=\"MeshFile\">"
                                           "missing.mdl</String><Boolean name=\"IsDynamic\">true</Boolean>"
                                           "</Component></Object>");
  auto* model = object->GetComponents().Get<OC::Model>();
  EXPECT_EQ(model->GetMesh(), nullptr);
  const BoundingBox box = model->GetWorldBoundingBox();
  ExpectVector(box.mMin, {1, 2, 3});
  ExpectVector(box.mMax, {1, 2, 3});
  // The tree is built once so both paths can be tried in turn.
  mScene->BuildQuadTree();
  for (bool quadTree : {true, false}) {
    mScene->mUseQuadTree = quadTree;
    Frame();
    EXPECT_EQ(mScene->mRenderBuckets.GetModelCount(), 0u);
    EXPECT_FALSE(model->mInView);
  }
}

// Two models on the same mesh file share one mesh with a use count of 2. Shutdown gives one use
// back and clears both pointers, and Initialise takes it again. A repeated Shutdown gives nothing
// back, so the other model's use is kept.
TEST_F(ModelTest, ShutdownGivesBackItsUsesOnce) {
  OC::Model* first = MakeModel("First", 0, 0);
  OC::Model* second = MakeModel("Second", 1, 0);
  Mesh* mesh = first->GetMesh();
  Material* material = first->GetMaterial();
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(mesh, second->GetMesh());
  EXPECT_EQ(material, second->GetMaterial()) << "same textures and Cull: one material";
  EXPECT_EQ(mesh->mUseCount, 2u);

  first->Shutdown();
  EXPECT_EQ(mesh->mUseCount, 1u);
  EXPECT_EQ(first->GetMesh(), nullptr);
  EXPECT_EQ(first->GetMaterial(), nullptr);
  first->Initialise();
  EXPECT_EQ(mesh->mUseCount, 2u);
  first->Shutdown();
  first->Shutdown();
  EXPECT_EQ(mesh->mUseCount, 1u) << "a second shutdown gives nothing back";
  EXPECT_EQ(second->GetMesh(), mesh);
}

TEST_F(ModelTest, TexturesThatNeedNoImage) {
  // Before Initialise only the member changes.
  mrl::Object* unready = Read("Unready", "<Object><Component type=\"Model\"/></Object>");
  auto* waiting = unready->GetComponents().Get<OC::Model>();
  EXPECT_TRUE(waiting->SetTexture("glow.png", 2));
  EXPECT_EQ(waiting->mGlowFile, "glow.png");
  EXPECT_EQ(waiting->GetMaterial(), nullptr);

  OC::Model* model = MakeModel("Box", 0, 0, "<String name=\"DiffuseFile\">old.png</String>");
  Material* material = model->GetMaterial();
  ASSERT_NE(material, nullptr);
  // A diffuse texture that does not load changes nothing, its file included.
  EXPECT_FALSE(model->SetTexture("missing.png", 0));
  // Slot 9 and a null path are refused as well.
  EXPECT_FALSE(model->SetTexture("missing.png", 9));
  EXPECT_FALSE(model->SetTexture(nullptr, 0));
  EXPECT_EQ(model->mDiffuseFile, "old.png");
  EXPECT_EQ(model->GetMaterial(), material);
  // Another slot takes the path and is cleared in the material.
  EXPECT_TRUE(model->SetTexture("missing.png", 2));
  EXPECT_EQ(model->mGlowFile, "missing.png");
  EXPECT_EQ(model->GetMaterial(), material) << "all textures null as before: the same material";
}

TEST_F(ModelTest, ScriptClass) {
  OC::Model* model = MakeModel("Box", 0, 0);
  Expose(model->mObject);
  // setalpha(0.5) must move the model into the scene's translucent list, checked below, and tint.Y
  // writes through to the component's vector.
  EXPECT_TRUE(RunScript("local m = _obj.getModel(); m.visible = false; m.glowbrightness = 2.5; m.setalpha(0.5);"
                        "m.tint.Y = 0.5; _result <- m.getmaxglow() + m.getalpha();"));
  EXPECT_FLOAT_EQ(RootValue<float>("_result"), 3.5f);
  EXPECT_FALSE(model->mVisible);
  EXPECT_FLOAT_EQ(model->mGlowBrightness, 2.5f);
  ExpectVector(model->mTint, {1.0f, 0.5f, 1.0f});
  EXPECT_EQ(mScene->mTranslucentModels.size(), 1u);
  EXPECT_FLOAT_EQ(Evaluate<float>("_obj.getModel().getboxhalfdims().Y"), 0.5f);
  // The script settexture gives false for a diffuse file that does not load, as the C++ call does.
  EXPECT_FALSE(Evaluate<bool>("_obj.getModel().settexture(\"missing.png\", 0)", true));
}

}  // namespace
}  // namespace tvk::test
