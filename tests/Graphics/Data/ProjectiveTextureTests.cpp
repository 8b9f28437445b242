// The projective-texture component without GL: its members and file forms,
// the scene's cull of its frustum, its volume matrix, and what it does
// without a Transform. Its textures and drawing are tested with the pass
// (tests/Graphics/Deferred).
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../Math/MathTestSupport.h"
#include "../SceneFixture.h"
#include "Graphics/Material.h"
#include "ObjectComponents/ProjectiveTexture.h"
#include "ObjectComponents/Transform.h"
#include "mrl/FileInfo.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

// std::to_string writes six decimals, so 0.5f goes in as "0.500000" and reads back exactly, while
// a value such as 0.7071068f is written rounded to "0.707107".
std::string Float(const char* name, float value) {
  return "<Float32 name=\"" + std::string(name) + "\">" + std::to_string(value) + "</Float32>";
}

// Every member away from its default, the frustum's included.
const std::string kAllMembers =
    Float("FOV", 30) + Float("NearPlane", 0.5f) + Float("FarPlane", 12) +
    "<Vector3 name=\"AspectRatio\">1.5</Vector3><String name=\"DiffuseFile\">slide.png</String>"
    "<Vector2 name=\"TexScale\">" +
    Float("X", 2) + Float("Y", 3) + "</Vector2>" + Float("TexRotate", 45) + Float("Alpha", 0.25f) +
    "<String name=\"NormFile\">n.png</String><String name=\"GlowFile\">g.png</String>" + Float("GlowBrightness", 2) +
    "<String name=\"SpecularFile\">s.png</String><Uint32 name=\"TexWrap\">2</Uint32>";

// The helpers below build projector objects from XML through the fixture's Make and Read. Each
// returns the component found on the object, or null when no object came back.
class ProjectiveTextureTest : public SceneFixture {
 protected:
  // A projector object; "orientation" is the Transform's extra XML.
  OC::ProjectiveTexture* MakeProjector(const std::string& name, float x, float y, float z,
                                       const std::string& members = "", const std::string& orientation = "") {
    // The Transform component comes first: Position(x, y, z), then any orientation XML, then the
    // ProjectiveTexture with its members.
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" + Position(x, y, z) + orientation +
                                         "</Component><Component type=\"ProjectiveTexture\">" + members +
                                         "</Component></Object>");
    // Returning null instead of dereferencing lets callers stop on ASSERT_NE rather than crash.
    return object ? object->GetComponents().Get<OC::ProjectiveTexture>() : nullptr;
  }

  // Uses Read rather than Make, and the object has no Transform. The defaults test still finds
  // GetMaterial null on a component made this way.
  static OC::ProjectiveTexture* Uninitialised(const std::string& name, const std::string& members) {
    mrl::Object* object =
        Read(name, "<Object><Component type=\"ProjectiveTexture\">" + members + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::ProjectiveTexture>() : nullptr;
  }

  // mFarWidth is never written to the file, so matching it shows that reading the frustum members
  // also recomputes its sizes. The defaults (FOV 45, far 1, aspect 1) would give a different width
  // from kAllMembers' FOV 30, far 12, aspect 1.5.
  static void ExpectSameMembers(const OC::ProjectiveTexture& a, const OC::ProjectiveTexture& b) {
    EXPECT_FLOAT_EQ(a.mFrustum.mFOV, b.mFrustum.mFOV);
    EXPECT_FLOAT_EQ(a.mFrustum.mNearPlane, b.mFrustum.mNearPlane);
    EXPECT_FLOAT_EQ(a.mFrustum.mFarPlane, b.mFrustum.mFarPlane);
    EXPECT_FLOAT_EQ(a.mFrustum.mAspectRatio, b.mFrustum.mAspectRatio);
    EXPECT_FLOAT_EQ(a.mFrustum.mFarWidth, b.mFrustum.mFarWidth);
    EXPECT_EQ(a.mDiffuseFile, b.mDiffuseFile);
    EXPECT_FLOAT_EQ(a.mTexScale.x, b.mTexScale.x);
    EXPECT_FLOAT_EQ(a.mTexScale.y, b.mTexScale.y);
    EXPECT_FLOAT_EQ(a.mTexRotate, b.mTexRotate);
    EXPECT_FLOAT_EQ(a.mAlpha, b.mAlpha);
    EXPECT_EQ(a.mNormFile, b.mNormFile);
    EXPECT_EQ(a.mGlowFile, b.mGlowFile);
    EXPECT_FLOAT_EQ(a.mGlowBrightness, b.mGlowBrightness);
    EXPECT_EQ(a.mSpecularFile, b.mSpecularFile);
    EXPECT_EQ(a.mTexWrap, b.mTexWrap);
  }

  // A projector turned to look straight down (+Z onto −Y).
  static std::string LookingDown() {
    // (sin 45°, 0, 0, cos 45°) turns 90° about X, which carries (0, 0, 1) to (0, −1, 0).
    return "<Quaternion name=\"Orientation\">" + Float("X", 0.7071068f) + Float("Y", 0) + Float("Z", 0) +
           Float("W", 0.7071068f) + "</Quaternion>";
  }
};

TEST_F(ProjectiveTextureTest, AnEmptyComponentHasItsDefaults) {
  // No members at all, so every value below is the component's own default.
  const OC::ProjectiveTexture& projector = *Uninitialised("Empty", "");
  EXPECT_FLOAT_EQ(projector.mFrustum.mNearPlane, 0.01f);
  EXPECT_FLOAT_EQ(projector.mFrustum.mFarPlane, 1.0f);
  EXPECT_FLOAT_EQ(projector.mFrustum.mFOV, 45.0f);
  EXPECT_FLOAT_EQ(projector.mFrustum.mAspectRatio, 1.0f);
  // 0.8284271 equals 2 × 1 × tan(45° / 2): the far height for far plane 1 and FOV 45, present
  // without any frame having run.
  EXPECT_NEAR(projector.mFrustum.mFarHeight, 0.8284271f, 1e-6f) << "sizes computed at once";
  EXPECT_FLOAT_EQ(projector.mAlpha, 1.0f);
  EXPECT_FLOAT_EQ(projector.mGlowBrightness, 1.0f);
  EXPECT_EQ(projector.mTexWrap, 0u);
  EXPECT_TRUE(projector.mOn);
  EXPECT_TRUE(projector.mVisible);
  EXPECT_TRUE(projector.mDiffuseFile.empty());
  EXPECT_EQ(projector.GetMaterial(), nullptr);
}

TEST_F(ProjectiveTextureTest, AnXmlWriteAndReadRestoresEveryMemberInFileOrder) {
  const OC::ProjectiveTexture& written = *Uninitialised("Written", kAllMembers);
  EXPECT_FLOAT_EQ(written.mFrustum.mFOV, 30.0f);
  EXPECT_EQ(written.mTexWrap, 2u);

  vlm::xml::Document document;
  vlm::xml::Element root = document.AppendElement("Component");
  // Serialise appends one named child per member, so the child order below is the order the file
  // form uses.
  written.Serialise(&root);
  std::vector<std::string> names;
  for (vlm::xml::Element child = root.FirstChildElement(); child; child = child.NextSiblingElement())
    names.push_back(child.GetAttribute("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"FOV", "NearPlane", "FarPlane", "AspectRatio", "DiffuseFile", "TexScale",
                                             "TexRotate", "Alpha", "NormFile", "GlowFile", "GlowBrightness",
                                             "SpecularFile", "TexWrap"}));

  // The read component starts from defaults, and every member in kAllMembers differs from them. A
  // member that Deserialise skipped would therefore fail ExpectSameMembers.
  OC::ProjectiveTexture& read = *Uninitialised("Read", "");
  read.Deserialise(&root);
  ExpectSameMembers(read, written);

  // The file form: a "Component" element, read back whole.
  const mrl::FileInfo file((mFolder / "projector.xml").string());
  // The FileInfo overloads write and read a whole file holding one "Component" root element,
  // checked here by loading the file directly.
  written.Serialise(file);
  vlm::xml::Document onDisk;
  onDisk.LoadFile(file.GetPath());
  EXPECT_TRUE(onDisk.FirstChildElement("Component"));
  OC::ProjectiveTexture& fromFile = *Uninitialised("FromFile", "");
  fromFile.Deserialise(file);
  ExpectSameMembers(fromFile, written);
}

TEST_F(ProjectiveTextureTest, FileFormsLogXmlErrorsAndKeepTheMembers) {
  OC::ProjectiveTexture& projector = *Uninitialised("Kept", kAllMembers);
  const mrl::FileInfo broken((mFolder / "broken.xml").string());
  // The Component element is never closed, so the file cannot parse, even though it carries an
  // Alpha of 0.5.
  std::ofstream(broken.GetPath()) << "<Component><Float32 name=\"Alpha\">0.5</Float32>";
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* logged;
  };
  // Each case must log exactly one error line naming its file: a bad parse, a missing file to
  // read, and a write into folders that do not exist.
  const std::vector<Case> cases{
      {"a file that does not parse", [&] { projector.Deserialise(broken); }, "broken.xml"},
      {"a file that is not there", [&] { projector.Deserialise(mrl::FileInfo((mFolder / "none.xml").string())); },
       "none.xml"},
      {"a folder that is not there",
       [&] { projector.Serialise(mrl::FileInfo((mFolder / "no" / "such" / "p.xml").string())); }, "p.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    c.call();
    const auto lines = log.Matching(c.logged);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
    // Alpha is still 0.25 from kAllMembers rather than the broken file's 0.5, so a failed file
    // operation changes no member.
    EXPECT_FLOAT_EQ(projector.mAlpha, 0.25f);
    EXPECT_FLOAT_EQ(projector.mFrustum.mFOV, 30.0f);
  }
}

TEST_F(ProjectiveTextureTest, TheCullSetsTheVisibleFlagByTheCameraFrustum) {
  ASSERT_NE(MakeCamera(), nullptr);
  struct Case {
    const char* what;
    mrl::Vector3f position;
    std::string orientation;
    bool visible;
  };
  // The camera stands at (0, 0, 20) looking down −Z.
  const std::vector<Case> cases{
      {"before the camera, looking at it", {0, 0, 0}, "", true},
      {"before the camera, looking down", {0, 4, 0}, LookingDown(), true},
      {"far to the side", {500, 0, 0}, "", false},
      {"behind the camera, looking away", {0, 0, 30}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // FarPlane 5 keeps each frustum short, so the projector's position and facing decide whether
    // it meets the camera's view.
    OC::ProjectiveTexture* projector = MakeProjector("Projector", c.position.x, c.position.y, c.position.z,
                                                     Float("FarPlane", 5), c.orientation);
    ASSERT_NE(projector, nullptr);
    // The flag starts as the opposite of the expected value, so the check proves the cull wrote
    // it.
    projector->mVisible = !c.visible;
    Frame();
    EXPECT_EQ(projector->mVisible, c.visible);
    // Destroying the object frees the name "Projector" for the next case, and the Shutdown must
    // take the component off the scene's list.
    mrl::ObjectManager::Instance().Destroy(mrl::Hash("Projector"));
    EXPECT_TRUE(mScene->mProjectiveTextures.empty()) << "Shutdown leaves the scene";
  }

  // A projector switched off keeps its flag as it was.
  OC::ProjectiveTexture* off = MakeProjector("Off", 500, 0, 0);
  // At x = 500 the cull would clear the flag, but a projector with mOn false is skipped and keeps
  // its true.
  off->mOn = false;
  Frame();
  EXPECT_TRUE(off->mVisible);
}

TEST_F(ProjectiveTextureTest, TheVolumeMatrixPlacesThePyramidOnTheCulledFrustum) {
  ASSERT_NE(MakeCamera(), nullptr);
  // An orientation that lines up with no axis, so a wrong rotation in the volume matrix cannot
  // pass by symmetry.
  const std::string turned = "<Quaternion name=\"Orientation\">" + Float("X", 0.3f) + Float("Y", -0.5f) +
                             Float("Z", 0.2f) + Float("W", 0.8f) + "</Quaternion>";
  // FOV 50 with aspect 2 makes the far rectangle twice as wide as it is tall, so width and height
  // swapped in the matrix would fail.
  const std::string frustum =
      Float("FarPlane", 6) + Float("FOV", 50) + "<Vector3 name=\"AspectRatio\">2</Vector3>";
  OC::ProjectiveTexture* projector = MakeProjector("Projector", 1, 2, 3, frustum, turned);
  Frame();
  // The pyramid's apex, then its base corners, which are the far corners of
  // the frustum the cull placed (4 to 7: bottom left, bottom right, top
  // right, top left as seen from the apex).
  const mrl::Matrix4 volume = projector->GetVolumeMatrix();
  // The apex (the origin) maps to the Transform's position (1, 2, 3).
  EXPECT_TRUE(Near(volume * mrl::Vector3f{0, 0, 0}, {1, 2, 3}));
  // A unit square at z = 1, listed in the same corner order as mWorldCorners[4..7]. The matrix
  // must scale it out to the far plane's rectangle.
  const mrl::Vector3f base[4] = {{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 1}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(volume * base[i], projector->mFrustum.mWorldCorners[4 + i], 1e-4f));
  }
}

TEST_F(ProjectiveTextureTest, WithoutTransformItSaysSoAndStaysOutOfView) {
  ASSERT_NE(MakeCamera(), nullptr);
  LogCapture log;
  // Make with no Transform at all: the component logs one error naming the object and "Transform",
  // yet still joins the scene's list.
  mrl::Object* bare = Make("BareProjector", "<Object><Component type=\"ProjectiveTexture\"/></Object>");
  auto* projector = bare->GetComponents().Get<OC::ProjectiveTexture>();
  const auto lines = log.Matching("BareProjector");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_NE(lines[0].text.find("Transform"), std::string::npos) << lines[0].text;
  EXPECT_EQ(mScene->mProjectiveTextures, std::vector<OC::ProjectiveTexture*>{projector});
  Frame();
  // The cull meets a listed projector without a Transform and marks it out of view.
  EXPECT_FALSE(projector->mVisible);

  // One whose Transform leaves later goes out of view at the next cull.
  OC::ProjectiveTexture* placed = MakeProjector("Placed", 0, 0, 0);
  Frame();
  ASSERT_TRUE(placed->mVisible);
  // The Transform is removed after a frame in which the projector was visible, so the check covers
  // losing it, not just lacking it.
  placed->mObject->GetComponents().Remove<OC::Transform>();
  Frame();
  EXPECT_FALSE(placed->mVisible);
  // GetVolumeMatrix still answers without a Transform; its apex here is the origin.
  EXPECT_TRUE(Near(placed->GetVolumeMatrix() * mrl::Vector3f{0, 0, 0}, {0, 0, 0}));
}

// A second Initialise lists it twice and a Shutdown removes one entry; the
// destruction takes any entry left, so the cull never reaches a dead one.
TEST_F(ProjectiveTextureTest, ListedWithTheSceneUntilDestroyed) {
  OC::ProjectiveTexture* projector = MakeProjector("Projector", 0, 0, 0);
  // A second Initialise adds a second, duplicate entry.
  projector->Initialise();
  EXPECT_EQ(mScene->mProjectiveTextures.size(), 2u);
  // One Shutdown removes only one of the two entries.
  projector->Shutdown();
  EXPECT_EQ(mScene->mProjectiveTextures, std::vector<OC::ProjectiveTexture*>{projector});
  // DestroyAll takes the entry that remains.
  mrl::ObjectManager::Instance().DestroyAll();
  EXPECT_TRUE(mScene->mProjectiveTextures.empty());
}

// The pass asks every frame: a projector without a perspective says so once,
// and again only after it had one in between.
TEST_F(ProjectiveTextureTest, AProjectionWithoutPerspectiveIsLoggedOncePerProjector) {
  // FOV 0 gives a frustum with no perspective; two such projectors show the logging is tracked per
  // projector.
  OC::ProjectiveTexture* flat = MakeProjector("Flat", 0, 0, 0, Float("FOV", 0));
  OC::ProjectiveTexture* other = MakeProjector("Other", 1, 0, 0, Float("FOV", 0));
  LogCapture log;
  for (int frame = 0; frame < 3; ++frame) {
    // Without perspective the projection is the identity, and three frames of asking log only
    // once.
    EXPECT_EQ(flat->GetProjectionMatrix(), mrl::Matrix4::IDENTITY);
    other->GetProjectionMatrix();
  }
  EXPECT_EQ(log.Matching("Projector Flat has no perspective").size(), 1u);
  EXPECT_EQ(log.Matching("Projector Other has no perspective").size(), 1u);
  // SetPerspective takes near, far, FOV, aspect, while CreatePerspectiveMatrix takes FOV, near,
  // far, aspect; the values here are the same in both.
  flat->mFrustum.SetPerspective(0.01f, 1.0f, 45.0f, 1.0f);
  EXPECT_EQ(flat->GetProjectionMatrix(), Frustum::CreatePerspectiveMatrix(45.0f, 0.01f, 1.0f, 1.0f));
  // Going back to FOV 0 after a valid perspective logs once more, taking Flat's count to 2.
  flat->mFrustum.SetPerspective(0.01f, 1.0f, 0.0f, 1.0f);
  flat->GetProjectionMatrix();
  EXPECT_EQ(log.Matching("Projector Flat has no perspective").size(), 2u);
}

TEST_F(ProjectiveTextureTest, ShutdownGivesTheMaterialBackOnce) {
  OC::ProjectiveTexture* first = MakeProjector("First", 0, 0, 0);
  OC::ProjectiveTexture* second = MakeProjector("Second", 1, 0, 0);
  // Neither projector names a texture file, so both share one material and its use count is 2.
  Material* material = first->GetMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(second->GetMaterial(), material) << "no textures: one shared material";
  EXPECT_EQ(material->mUseCount, 2u);
  EXPECT_TRUE(material->mCull);
  EXPECT_FALSE(material->mKeep);
  first->Shutdown();
  // The repeated Shutdown must not lower the use count again; first's pointer is already null
  // after the first Shutdown.
  first->Shutdown();
  EXPECT_EQ(material->mUseCount, 1u) << "a second Shutdown gives nothing back";
  EXPECT_EQ(first->GetMaterial(), nullptr);
  EXPECT_EQ(second->GetMaterial(), material);
}

}  // namespace
}  // namespace tvk::test
