// The ".mdl" reader without a GL context: what it reads, what it computes,
// and the damaged files it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../GraphicsTestFiles.h"
#include "Graphics/Mesh.h"
#include "MeshFileWriter.h"

namespace tvk {
namespace {

using test::LogCapture;
using tools::MeshFileWriter;
using Vertex = MeshFileWriter::Vertex;

// Writes the writer's bytes to a test file and returns its path for the Mesh constructor.
std::string WriteMesh(const std::string& name, const MeshFileWriter& mesh) {
  return test::WriteTestFile(name, mesh.Bytes());
}

void ExpectVector(const float* actual, float x, float y, float z) {
  EXPECT_NEAR(actual[0], x, 1e-6f);
  EXPECT_NEAR(actual[1], y, 1e-6f);
  EXPECT_NEAR(actual[2], z, 1e-6f);
}

// A static vertex is 14 floats (56 bytes): position at 0, normal at 3, tangent at 8, binormal at
// 11. A skinned vertex adds four weights from float 14, and the 80-byte stride leaves eight more
// bytes, room for the four 16-bit bone indices GetBoneIndices returns.
const float* Tangent(const Mesh& mesh, uint32_t vertex) { return mesh.GetVertex(vertex) + 8; }
const float* Binormal(const Mesh& mesh, uint32_t vertex) { return mesh.GetVertex(vertex) + 11; }

// This is the state a refused or missing file must leave: no counts, data, bones, points or box,
// and no vertex array name.
void ExpectEmpty(const Mesh& mesh) {
  EXPECT_EQ(mesh.mIndexCount, 0u);
  EXPECT_EQ(mesh.mVertexCount, 0u);
  EXPECT_TRUE(mesh.mVertexData.empty());
  EXPECT_TRUE(mesh.mBones.empty());
  EXPECT_TRUE(mesh.mPoints.empty());
  EXPECT_FALSE(mesh.mHasBox);
  EXPECT_EQ(mesh.mVertexArray, 0u);
}

TEST(MeshFile, TriangleReadsWithBoxSphereAndTangents) {
  MeshFileWriter writer = MeshFileWriter::Triangle();
  writer.mSphere = {0.5f, 0.25f, 0.0f, 0.75f};
  // The writer's byte count is pinned, so a change to its format fails here before any reading
  // check.
  ASSERT_EQ(writer.Bytes().size(), 158u);
  Mesh mesh(WriteMesh("triangle.mdl", writer));

  EXPECT_FALSE(mesh.mSkinned);
  EXPECT_EQ(mesh.GetStride(), 56u);
  // Three vertices at the 56-byte stride.
  EXPECT_EQ(mesh.mVertexData.size() * sizeof(float), 3u * 56u);
  EXPECT_EQ(mesh.mIndexCount, 3u);
  EXPECT_EQ(mesh.mVertexCount, 3u);
  EXPECT_TRUE(mesh.mBones.empty());
  EXPECT_TRUE(mesh.mHasBox);
  EXPECT_EQ(mesh.mBox.mMin, mrl::Vector3f(0, 0, 0));
  EXPECT_EQ(mesh.mBox.mMax, mrl::Vector3f(1, 1, 0));
  EXPECT_EQ(mesh.mSphere.mCentre, mrl::Vector3f(0.5f, 0.25f, 0.0f));
  EXPECT_FLOAT_EQ(mesh.mSphere.mRadius, 0.75f);
  // A freshly read mesh has no users and is not kept.
  EXPECT_EQ(mesh.mUseCount, 0u);
  EXPECT_FALSE(mesh.mKeep);
  for (uint32_t vertex = 0; vertex < 3; ++vertex) {
    SCOPED_TRACE(vertex);
    ExpectVector(Tangent(mesh, vertex), 1, 0, 0);
    ExpectVector(Binormal(mesh, vertex), 0, 1, 0);
  }
  ExpectVector(mesh.GetVertex(1), 1, 0, 0);
  ExpectVector(mesh.GetVertex(2) + 3, 0, 0, 1);
  // One past the last vertex gives null rather than a pointer into the data.
  EXPECT_EQ(mesh.GetVertex(3), nullptr);
}

// A negative flag reads as a static mesh, with indices and box as for the plain triangle.
TEST(MeshFile, NegativeSkinnedFlagReadsAStaticMesh) {
  MeshFileWriter writer = MeshFileWriter::Triangle();
  writer.mSkinned = -5;
  Mesh mesh(WriteMesh("negative.mdl", writer));
  EXPECT_FALSE(mesh.mSkinned);
  EXPECT_EQ(mesh.mIndexCount, 3u);
  EXPECT_TRUE(mesh.mHasBox);
}

TEST(MeshFile, SkinnedMeshReadsBonesSkinAndPointsWithoutABox) {
  MeshFileWriter writer = MeshFileWriter::SkinnedColumn();
  writer.mSphere = {0, 1, 0, 2};
  // A 0.25 weight on bone 0 in the third slot of vertex 30, read back below.
  writer.mSkin[30][2] = {0.25f, 0};
  Mesh mesh(WriteMesh("skinned.mdl", writer));

  EXPECT_TRUE(mesh.mSkinned);
  EXPECT_EQ(mesh.GetStride(), 80u);
  EXPECT_EQ(mesh.mVertexCount, 48u);
  EXPECT_EQ(mesh.mIndexCount, 72u);
  // No box is read for this skinned file, so mHasBox is false and both corners stay at zero.
  EXPECT_FALSE(mesh.mHasBox);
  EXPECT_EQ(mesh.mBox.mMin, mrl::Vector3f(0, 0, 0));
  EXPECT_EQ(mesh.mBox.mMax, mrl::Vector3f(0, 0, 0));
  EXPECT_EQ(mesh.mSphere.mCentre, mrl::Vector3f(0, 1, 0));
  EXPECT_FLOAT_EQ(mesh.mSphere.mRadius, 2.0f);

  ASSERT_EQ(mesh.mBones.size(), 2u);
  EXPECT_EQ(mesh.mBones[1].mName, "Upper");
  EXPECT_EQ(mesh.mBones[1].mParent, 0);
  EXPECT_EQ(mesh.mBones[1].mFirst.position, mrl::Vector3f(0, 1, 0));
  EXPECT_EQ(mesh.mBones[1].mSecond.position, mrl::Vector3f(0, -1, 0));
  EXPECT_FLOAT_EQ(mesh.mBones[1].mSecond.rotation.w, 1.0f);
  EXPECT_FLOAT_EQ(mesh.mBones[1].mSecond.scale, 1.0f);
  EXPECT_EQ(mesh.GetBoneIndex("Root"), 0);
  EXPECT_EQ(mesh.GetBoneIndex("Upper"), 1);
  EXPECT_EQ(mesh.GetBoneIndex("Missing"), -1);

  // Weights start at float 14 of each skinned vertex.
  const float* weights = mesh.GetVertex(30) + 14;
  EXPECT_FLOAT_EQ(weights[0], 1.0f);
  EXPECT_FLOAT_EQ(weights[2], 0.25f);
  EXPECT_EQ(mesh.GetBoneIndices(30), (std::array<uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(mesh.GetBoneIndices(0), (std::array<uint16_t, 4>{0, 0, 0, 0}));

  const MeshPoint* tip = mesh.GetPoint("Tip");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->mPosition, mrl::Vector3f(0, 2, 0));
  EXPECT_EQ(tip->mHash, mrl::HashFunction<0>::Generate("Tip"));
}

TEST(MeshFile, SharedVerticesAverageTangentsAndFlatUVsAddNone) {
  MeshFileWriter writer;
  // Triangle A: uvs along x and y, tangent (1,0,0). Triangle B over vertex 0
  // too: uv u runs along -y, so its tangent is (0,-1,0). Triangle C has all
  // uvs equal: no tangent direction.
  writer.mVertices = {Vertex{{0, 0, 0}, {0, 0, 1}, {0, 0}}, Vertex{{1, 0, 0}, {0, 0, 1}, {1, 0}},
                      Vertex{{0, 1, 0}, {0, 0, 1}, {0, 1}}, Vertex{{0, -1, 0}, {0, 0, 1}, {1, 0}},
                      Vertex{{1, 0, 0}, {0, 0, 1}, {0, 1}}, Vertex{{5, 5, 0}, {0, 0, 1}, {2, 2}},
                      Vertex{{6, 5, 0}, {0, 0, 1}, {2, 2}}, Vertex{{5, 6, 0}, {0, 0, 1}, {2, 2}}};
  // There are four triangles: A (0,1,2), B (0,3,4), (0,6,7), whose uv edges are both (2,2) and so
  // parallel, and C (5,6,7). Vertex 0 averages A's tangent (1,0,0) and B's (0,-1,0) to
  // (0.5,-0.5,0), and the binormals (0,1,0) and (1,0,0) to (0.5,0.5,0). The parallel triangle adds
  // nothing, so the divisor is 2, and the mean is not normalised.
  writer.mIndices = {0, 1, 2, 0, 3, 4, 0, 6, 7, 5, 6, 7};
  writer.FitBounds();
  Mesh mesh(WriteMesh("shared.mdl", writer));
  ASSERT_EQ(mesh.mIndexCount, 12u);
  ExpectVector(Tangent(mesh, 0), 0.5f, -0.5f, 0);
  ExpectVector(Binormal(mesh, 0), 0.5f, 0.5f, 0);
  ExpectVector(Tangent(mesh, 1), 1, 0, 0);
  ExpectVector(Tangent(mesh, 3), 0, -1, 0);
  for (uint32_t vertex : {5u, 6u, 7u}) {
    SCOPED_TRACE(vertex);
    ExpectVector(Tangent(mesh, vertex), 0, 0, 0);
    ExpectVector(Binormal(mesh, vertex), 0, 0, 0);
  }
}

TEST(MeshFile, FirstOfTwoNamesWinsAndLongNamesReadWhole) {
  MeshFileWriter writer = MeshFileWriter::SkinnedColumn();
  // A second Root, whose parent 1 comes before it and so keeps the file valid, follows the first,
  // and a second Tip follows the first Tip. Lookups must find the first of each, while the bone
  // list keeps all three.
  writer.mBones.push_back({"Root", 1});
  // A 400-character name must come back whole.
  const std::string longName(400, 'n');
  writer.mPoints.push_back({{1, 2, 3}, longName});
  writer.mPoints.push_back({{9, 9, 9}, "Tip"});
  Mesh mesh(WriteMesh("names.mdl", writer));
  ASSERT_EQ(mesh.mBones.size(), 3u);
  EXPECT_EQ(mesh.GetBoneIndex("Root"), 0);
  ASSERT_NE(mesh.GetPoint(longName), nullptr);
  EXPECT_EQ(mesh.GetPoint(longName)->mName, longName);
  EXPECT_EQ(mesh.GetPoint(longName)->mPosition, mrl::Vector3f(1, 2, 3));
  EXPECT_EQ(mesh.GetPoint("Tip")->mPosition, mrl::Vector3f(0, 2, 0));
}

TEST(MeshFile, MissingFileGivesAnEmptyMeshAndALine) {
  LogCapture log;
  Mesh mesh(test::TemporaryFolder() + "absent.mdl");
  ExpectEmpty(mesh);
  EXPECT_TRUE(log.Contains("Could not open: " + test::TemporaryFolder() + "absent.mdl for reading.", mrl::LOG_WARNING));
}

// The name doubles as file name and test name, make builds the writer, and reason is the text the
// single warning must contain.
struct DamagedCase {
  const char* name;
  MeshFileWriter (*make)();
  const char* reason;
};

// Lets gtest print a case by its name.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

MeshFileWriter TriangleWith(std::vector<uint16_t> indices) {
  MeshFileWriter mesh = MeshFileWriter::Triangle();
  mesh.mIndices = std::move(indices);
  return mesh;
}

MeshFileWriter SkinnedWithParent(int32_t boneIndex, int32_t parent) {
  MeshFileWriter mesh = MeshFileWriter::SkinnedColumn();
  mesh.mBones[boneIndex].parent = parent;
  return mesh;
}

// Each case breaks one rule: two indices, not a multiple of 3; an index equal to the vertex count
// of 3; a bone whose parent is itself or later; a skin index equal to the bone count of 2; or a
// skinned mesh with no bones, where even index 0 is too large.
const DamagedCase kDamaged[] = {
    {"IndexCountNotAMultipleOf3", [] { return TriangleWith({0, 1}); }, "not a multiple of 3"},
    {"IndexAtVertexCount", [] { return TriangleWith({0, 1, 3}); }, "an index is not below the vertex count"},
    {"ParentIsTheBoneItself", [] { return SkinnedWithParent(1, 1); }, "parent does not come before it"},
    {"ParentComesLater", [] { return SkinnedWithParent(0, 1); }, "parent does not come before it"},
    {"SkinIndexAtBoneCount",
     [] {
       MeshFileWriter mesh = MeshFileWriter::SkinnedColumn();
       mesh.mSkin[7][3] = {0.0f, 2};
       return mesh;
     },
     "skin bone index is not below the bone count"},
    {"SkinnedWithoutBones",
     [] {
       MeshFileWriter mesh = MeshFileWriter::SkinnedColumn();
       mesh.mBones.clear();
       return mesh;
     },
     "skin bone index is not below the bone count"},
};

class MeshFileDamaged : public ::testing::TestWithParam<DamagedCase> {};

// Exactly one matching line is allowed, at warning level, and it must name the file.
TEST_P(MeshFileDamaged, IsRefusedWithALevel4Line) {
  LogCapture log;
  Mesh mesh(WriteMesh(std::string(GetParam().name) + ".mdl", GetParam().make()));
  ExpectEmpty(mesh);
  const auto lines = log.Matching(GetParam().reason);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_WARNING);
  EXPECT_NE(lines[0].text.find(std::string(GetParam().name) + ".mdl"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshFileDamaged, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file cut short, at every length, is refused and read no further
// than it reaches (the sanitizers watch the reads).
TEST(MeshFile, EveryTruncationIsRefused) {
  // Every length from 0 up to one byte short of the whole file is written and read, and exactly
  // one line per cut must say the mesh is left empty.
  for (const MeshFileWriter& writer : {MeshFileWriter::Triangle(), MeshFileWriter::SkinnedColumn()}) {
    const std::vector<uint8_t> whole = writer.Bytes();
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "skinned " << writer.mSkinned << ", " << length << " bytes");
      LogCapture log;
      Mesh mesh(test::WriteTestFile("cut.mdl", std::vector<uint8_t>(whole.begin(), whole.begin() + length)));
      ExpectEmpty(mesh);
      EXPECT_EQ(log.Matching("the mesh is left empty").size(), 1u);
    }
  }
}

// Counts far beyond the file's size are refused before anything is
// allocated for them.
TEST(MeshFile, HugeCountsAreRefused) {
  const std::vector<uint8_t> triangle = MeshFileWriter::Triangle().Bytes();
  const std::vector<uint8_t> skinned = MeshFileWriter::SkinnedColumn().Bytes();
  // The sums trace the file order: a 4-byte field, the 4-byte index count, 2 bytes per index, the
  // 4-byte vertex count, then 32 bytes per vertex. Here 72 indices and 48 vertices lead to the
  // bone count.
  const size_t skinnedBoneCountAt = 4 + 4 + 72 * 2 + 4 + 48 * 32;
  const struct {
    const std::vector<uint8_t>* bytes;
    size_t offset;
  } fields[] = {{&triangle, 4}, {&triangle, 4 + 4 + 6}, {&triangle, 4 + 4 + 6 + 4 + 96}, {&skinned, skinnedBoneCountAt}};
  for (const auto& field : fields) {
    SCOPED_TRACE(field.offset);
    std::vector<uint8_t> bytes = *field.bytes;
    const uint32_t huge = 0xffffffffu;
    // 0xffffffff is written over one count at a time.
    std::memcpy(bytes.data() + field.offset, &huge, sizeof huge);
    LogCapture log;
    Mesh mesh(test::WriteTestFile("huge.mdl", bytes));
    ExpectEmpty(mesh);
    EXPECT_EQ(log.Matching("is more than the file holds").size(), 1u);
  }
}

}  // namespace
}  // namespace tvk
