// The scene manager's cull through the quad tree and one by one, its lists
// and its level events; the quad tree's build and log lines.
#include <algorithm>
#include <string>
#include <vector>

#include "../SceneFixture.h"
#include "Core/CheckpointSystem.h"
#include "Core/GlobalLighting.h"
#include "Core/LevelManager.h"
#include "Graphics/QuadTree.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {
namespace {

using SceneTest = SceneFixture;

// Member XML appended to a model's component; kInvisible + kDynamic combines both.
const std::string kInvisible = "<Boolean name=\"Visible\">false</Boolean>";
const std::string kDynamic = "<Boolean name=\"IsDynamic\">true</Boolean>";

// The transform member that scales a model by x and z on the ground.
std::string GroundScale(int x, int z) {
  // Scales only X and Z; Y stays 1, so the model's height is unchanged.
  return "<Vector3 name=\"Scale\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">1</Float32><Float32 name=\"Z\">" + std::to_string(z) + "</Float32></Vector3>";
}

// Counts occurrences, so a model bucketed twice shows up as 2 rather than passing a plain
// "contains" check.
size_t CountOf(const std::vector<OC::Model*>& models, const OC::Model* model) {
  return static_cast<size_t>(std::count(models.begin(), models.end(), model));
}

TEST_F(SceneTest, InvisibleModelsAreNeverBucketed) {
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Model* shown = MakeModel("Shown", 0, 0);
  OC::Model* hiddenStatic = MakeModel("HiddenStatic", 1, 0, kInvisible);
  OC::Model* hiddenDynamic = MakeModel("HiddenDynamic", -1, 0, kInvisible + kDynamic);
  // Both cull paths run on the same models. The tree is rebuilt before each frame so that the
  // quad-tree pass sees the current static models.
  for (bool quadTree : {true, false}) {
    SCOPED_TRACE(quadTree ? "through the quad tree" : "one by one");
    mScene->mUseQuadTree = quadTree;
    mScene->BuildQuadTree();
    Frame();
    // Neither the hidden static model (in the tree) nor the hidden dynamic one (tested on its own)
    // may reach a bucket.
    EXPECT_EQ(Bucketed(), std::vector<OC::Model*>{shown});
    EXPECT_TRUE(shown->mInView);
    EXPECT_FALSE(hiddenStatic->mInView);
    EXPECT_FALSE(hiddenDynamic->mInView);
  }
}

TEST_F(SceneTest, StaticModelsAddedAfterTheBuildShowOnlyAfterTheNextBuild) {
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Model* early = MakeModel("Early", 0, 0);
  mScene->BuildQuadTree();
  // A static model made after BuildQuadTree is not in the tree, so the tree pass never tests it. A
  // dynamic model is tested every frame regardless.
  OC::Model* late = MakeModel("Late", 2, 0);
  OC::Model* moving = MakeModel("Moving", -2, 0, kDynamic);
  Frame();
  std::vector<OC::Model*> seen = Bucketed();
  EXPECT_EQ(CountOf(seen, early), 1u);
  EXPECT_EQ(CountOf(seen, moving), 1u) << "a dynamic model shows at once";
  EXPECT_EQ(CountOf(seen, late), 0u);
  EXPECT_FALSE(late->mInView);

  // Rebuilding takes in the late static model.
  mScene->BuildQuadTree();
  Frame();
  EXPECT_EQ(CountOf(Bucketed(), late), 1u);
  EXPECT_TRUE(late->mInView);

  // With the tree switched off every model is tested on its own.
  OC::Model* later = MakeModel("Later", 3, 0);
  // With the tree off, every model is tested, so the static "Later" shows without a rebuild:
  // Early, Late, Moving and Later make 4.
  mScene->mUseQuadTree = false;
  Frame();
  EXPECT_EQ(Bucketed().size(), 4u);
  EXPECT_TRUE(later->mInView);
}

TEST_F(SceneTest, OnlyModelsInsideTheFrustumAreBucketedNearestFirst) {
  ASSERT_NE(MakeCamera(), nullptr);
  // With the fixture camera at z = 20 looking down −Z, "Near" at z = 5 is 15 away, "Far" at z =
  // −10 is 30 away, and "Behind" at z = 40 is behind the camera.
  OC::Model* far = MakeModel("Far", 0, -10, kDynamic);
  OC::Model* near = MakeModel("Near", 0, 5, kDynamic);
  OC::Model* behind = MakeModel("Behind", 0, 40, kDynamic);
  OC::Model* aside = MakeModel("Aside", 60, 0);
  mScene->BuildQuadTree();
  Frame();
  // Nearest first: Near, at view depth −15, comes before Far, at −30.
  EXPECT_EQ(Bucketed(), (std::vector<OC::Model*>{near, far}));
  EXPECT_FALSE(behind->mInView);
  EXPECT_FALSE(aside->mInView);
  EXPECT_EQ(mScene->mRenderBuckets.Size(), 1u) << "one mesh, one material: one bucket";
}

TEST_F(SceneTest, AModelInSeveralLeavesIsBucketedOnce) {
  ASSERT_NE(MakeCamera(), nullptr);
  // A long model across the middle of the ground, and small ones in the
  // corners so that the root splits.
  OC::Model* wide = MakeModel("Wide", 0, 0, "", GroundScale(12, 1));
  for (int corner = 0; corner < 4; ++corner)
    MakeModel("Corner" + std::to_string(corner), corner % 2 ? 6.0f : -6.0f, corner / 2 ? 6.0f : -6.0f);
  mScene->BuildQuadTree();
  // More than 5 entries for 5 models means the wide model sits in several nodes; the cull must
  // still bucket it once.
  ASSERT_GT(mScene->GetQuadTree().GetModelCount(), 5u) << "the wide model is held by several leaves";
  Frame();
  const std::vector<OC::Model*> seen = Bucketed();
  EXPECT_EQ(CountOf(seen, wide), 1u);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(mScene->mRenderBuckets.GetModelCount(), 5u);
}

// A floor and a ceiling of side 1024 over the same ground, offset: each is
// kept in the nodes it covers whole, so the tree grows along their edges
// only (pushed down to the deepest level they made about 1.4 million nodes).
TEST_F(SceneTest, ModelsLargerThanANodeStayInTheNodesTheyCover) {
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Model* floor = MakeModel("Floor", 0, 0, "", GroundScale(1024, 1024));
  OC::Model* ceiling = MakeModel("Ceiling", 300, 200, "", GroundScale(1024, 1024));
  MakeModel("Crate", 2, 2);
  mScene->BuildQuadTree();
  const QuadTree& tree = mScene->GetQuadTree();
  // Bounds on nodes and entries show the large models are held in the nodes they cover whole
  // rather than pushed into every leaf under them.
  EXPECT_LT(tree.GetNodeCount(), 5000u);
  EXPECT_LT(tree.GetModelCount(), 5000u);
  Frame();
  const std::vector<OC::Model*> seen = Bucketed();
  EXPECT_EQ(CountOf(seen, floor), 1u);
  EXPECT_EQ(CountOf(seen, ceiling), 1u);
  EXPECT_EQ(seen.size(), 3u);
  // Shutting one down takes it out of every node that held it.
  const mrl::Uint32 before = tree.GetModelCount();
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Ceiling"));
  EXPECT_LT(tree.GetModelCount(), before);
  Frame();
  EXPECT_EQ(CountOf(Bucketed(), ceiling), 0u);
}

TEST_F(SceneTest, NodesNarrowerThanTheLimitAreNotSplit) {
  struct Case {
    const char* what;
    float spread;  // models from 0 to spread in X and Z; each box is 1 wide
    bool split;
  };
  const Case cases[] = {
      {"half extent 0.79", 0.58f, false},
      {"half extent 0.8", 0.6f, true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    for (int i = 0; i < 6; ++i) {
      // Offsets run 0, spread / 5, … spread. With boxes 1 wide, the half extent is (spread + 1) /
      // 2: 0.58 gives 0.79 and no split, 0.6 gives 0.8 and a split.
      const float offset = item.spread * static_cast<float>(i) / 5.0f;
      MakeModel("Box" + std::to_string(i), offset, offset);
    }
    mScene->BuildQuadTree();
    const QuadTree::Node* root = mScene->GetQuadTree().GetRoot();
    ASSERT_NE(root, nullptr);
    const bool hasChildren = std::any_of(root->mChildren.begin(), root->mChildren.end(),
                                         [](const auto& child) { return child != nullptr; });
    EXPECT_EQ(hasChildren, item.split);
    // An unsplit root holds all 6 models; a split root passes them all to its children.
    EXPECT_EQ(root->mModels.size(), item.split ? 0u : 6u);
    // Clearing between cases lets the second case reuse the names "Box0" to "Box5" and build from
    // only its own six.
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

TEST_F(SceneTest, BuildingLogsTheCountsAndAnEmptyListBuildsNoTree) {
  LogCapture log;
  MakeModel("One", 0, 0);
  MakeModel("Two", 4, 4);
  MakeModel("Moving", 0, 0, kDynamic);
  mScene->BuildQuadTree();
  // Only the two static models are counted; "Moving" is dynamic and stays out of the tree.
  EXPECT_TRUE(log.Contains("Creating quad tree from: 2 static models.", 2));
  EXPECT_TRUE(log.Contains("Quad tree created! Models in quad tree: 2", 2));

  mrl::ObjectManager::Instance().DestroyAll();
  log.Clear();
  MakeModel("OnlyMoving", 0, 0, kDynamic);
  mScene->BuildQuadTree();
  EXPECT_TRUE(log.Contains("Creating quad tree from: 0 static models.", 2));
  // With no static models, the build logs the zero count, writes no "created" line and leaves the
  // root null.
  EXPECT_TRUE(log.Matching("Quad tree created!").empty());
  EXPECT_EQ(mScene->GetQuadTree().GetRoot(), nullptr);
}

TEST_F(SceneTest, AStaticModelThatShutsDownLeavesTheTree) {
  ASSERT_NE(MakeCamera(), nullptr);
  OC::Model* kept = MakeModel("Kept", 0, 0);
  MakeModel("Doomed", 1, 0);
  mScene->BuildQuadTree();
  ASSERT_EQ(mScene->GetQuadTree().GetModelCount(), 2u);
  // Destroying a static model must take it out of the tree at once, before any further frame.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Doomed"));
  EXPECT_EQ(mScene->GetQuadTree().GetModelCount(), 1u);
  Frame();  // the sanitizers would catch a cull that reaches the freed model
  EXPECT_EQ(Bucketed(), std::vector<OC::Model*>{kept});
}

TEST_F(SceneTest, NoActiveCameraNoCull) {
  OC::Type_Camera* camera = MakeCamera();
  ASSERT_NE(camera, nullptr);
  OC::Model* model = MakeModel("Box", 0, 0, kDynamic);
  Frame();
  ASSERT_TRUE(model->mInView);

  std::vector<OC::Type_Camera*> fired;
  struct Listener {
    std::vector<OC::Type_Camera*>* fired;
    void OnChanged(OC::Type_Camera* camera) { fired->push_back(camera); }
  } listener{&fired};
  // The listener lives on the stack, so it is removed right after the one change it is meant to
  // record.
  mScene->OnActiveCameraChanged.Add<Listener, &Listener::OnChanged>(&listener);
  mScene->SetActiveCamera(nullptr);
  mScene->OnActiveCameraChanged.Remove<Listener, &Listener::OnChanged>(&listener);
  // Setting a null camera fires the event once, with null.
  EXPECT_EQ(fired, std::vector<OC::Type_Camera*>{nullptr});
  // An invisible model would leave the view in a cull; mInView staying true shows no cull ran.
  model->mVisible = false;
  Frame();
  EXPECT_TRUE(model->mInView) << "nothing is culled without a camera";
}

TEST_F(SceneTest, LevelAndCheckpointEventsBuildAndDestroyTheTree) {
  // Initialise hooks the level and checkpoint events fired below.
  mScene->Initialise();
  MakeModel("Box", 0, 0);
  auto* levels = mrl::Services::Get<LevelManager>();
  auto* checkpoints = mrl::Services::Get<CheckpointSystem>();
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(checkpoints, nullptr);
  // A level load or a checkpoint load builds the tree; a level unload or the start of a checkpoint
  // load destroys it.
  levels->OnLevelLoad.Fire("level01");
  EXPECT_EQ(mScene->GetQuadTree().GetModelCount(), 1u);
  levels->OnLevelUnload.Fire();
  EXPECT_EQ(mScene->GetQuadTree().GetRoot(), nullptr);
  checkpoints->OnCheckpointLoad.Fire("level01", 0);
  EXPECT_EQ(mScene->GetQuadTree().GetModelCount(), 1u);
  checkpoints->OnCheckpointBeginLoad.Fire("level01", 0);
  EXPECT_EQ(mScene->GetQuadTree().GetRoot(), nullptr);
  // After Shutdown the events are unhooked, so a level load builds nothing.
  mScene->Shutdown();
  levels->OnLevelLoad.Fire("level01");
  EXPECT_EQ(mScene->GetQuadTree().GetRoot(), nullptr) << "unhooked at shutdown";
}

TEST_F(SceneTest, LightListsByType) {
  LogCapture log;
  // Made-up pointers: the light lists store and compare them and never follow them.
  auto* lamp = reinterpret_cast<OC::Light*>(0x100);
  auto* torch = reinterpret_cast<OC::Light*>(0x200);
  mScene->AddLight(lamp, SceneManager::kPointLight);
  // Adding the same light twice keeps both entries.
  mScene->AddLight(lamp, SceneManager::kPointLight);
  mScene->AddLight(torch, SceneManager::kSpotLight);
  mScene->AddLight(torch, SceneManager::kNPCLight);
  // 2 is not accepted as a light type, so the light is not added to any list and a line is logged.
  mScene->AddLight(torch, 2);
  EXPECT_TRUE(log.Contains("Unrecognized light type.", 4));
  EXPECT_EQ(mScene->mPointLights, (std::vector<OC::Light*>{lamp, lamp}));
  // One RemoveLight takes out only one of lamp's two entries.
  mScene->RemoveLight(lamp, SceneManager::kPointLight);
  EXPECT_EQ(mScene->mPointLights, std::vector<OC::Light*>{lamp});
  EXPECT_EQ(mScene->mSpotLights, std::vector<OC::Light*>{torch});
  EXPECT_EQ(mScene->mNPCLights, std::vector<OC::Light*>{torch});
  log.Clear();
  // An unknown type on removal logs the same line.
  mScene->RemoveLight(torch, 7);
  EXPECT_TRUE(log.Contains("Unrecognized light type.", 4));
  // Shutdown empties the point and spot lights and leaves the NPC lights.
  mScene->Shutdown();
  EXPECT_TRUE(mScene->mPointLights.empty());
  EXPECT_TRUE(mScene->mSpotLights.empty());
  EXPECT_EQ(mScene->mNPCLights, std::vector<OC::Light*>{torch});
  // Shutdown leaves the NPC list, so it is emptied here to drop the made-up pointer.
  mScene->mNPCLights.clear();
}

TEST_F(SceneTest, TranslucentListFollowsAlpha) {
  // An Alpha below 1 puts the model on the translucent list as soon as it is made.
  OC::Model* glass = MakeModel("Glass", 0, 0, "<Float32 name=\"Alpha\">0.5</Float32>");
  EXPECT_EQ(mScene->mTranslucentModels, std::list<OC::Model*>{glass});
  glass->SetAlpha(1.0f);
  EXPECT_TRUE(mScene->mTranslucentModels.empty());
  glass->SetAlpha(0.3f);
  // Lowering alpha while already translucent must not add a second entry.
  glass->SetAlpha(0.2f);
  EXPECT_EQ(mScene->mTranslucentModels, std::list<OC::Model*>{glass});
  // Destroying the model takes it off both the translucent list and the model list.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Glass"));
  EXPECT_TRUE(mScene->mTranslucentModels.empty());
  EXPECT_TRUE(mScene->mModels.empty());
}

TEST_F(SceneTest, ScriptClass) {
  ASSERT_NE(MakeCamera(), nullptr);
  // GlobalLighting::Current() outlives this test, so its intensity is saved here and restored at
  // the end.
  const float intensity = GlobalLighting::Current().AmbientIntensity;
  // BindServices makes the scene reachable from scripts as _scene.
  mScripts->BindServices();
  EXPECT_TRUE(RunScript("_scene.runanimations = false; _scene.globallightintensity = 0.25;"));
  // "Eye" is the name of the camera object made by MakeCamera; "enabled" reads true.
  EXPECT_EQ(Evaluate<std::string>("_scene.getactivecam().getobject().getname() + \" \" + _scene.enabled"),
            "Eye true");
  EXPECT_FALSE(mScene->mRunAnimations);
  EXPECT_FLOAT_EQ(GlobalLighting::Current().AmbientIntensity, 0.25f);
  GlobalLighting::Current().AmbientIntensity = intensity;
}

}  // namespace
}  // namespace tvk::test
