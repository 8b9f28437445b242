/*
 * Builds the shared shapes and draws them. Each Create call uploads its geometry only while the
 * buffer does not yet exist, and the geometry functions generate positions with 16-bit triangle
 * indices. The draw functions feed positions to attribute location 0, and the quad's uv to
 * location 2, around each draw call. Shutdown releases all five buffers through their VertexBuffer
 * base.
 */
#include "Graphics/Shapes.h"

#include <cmath>

#include "mrl/LogManager.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"

namespace tvk {

VertexBuffer Shapes::sQuad;
IndexedBuffer Shapes::sCone;
IndexedBuffer Shapes::sSphere;
IndexedBuffer Shapes::sCube;
IndexedBuffer Shapes::sPyramid;

namespace {

// Each quad vertex is x, y, z, u, v, and its uv starts three floats in.
constexpr GLsizei kQuadStride = 5 * sizeof(float);

void AddVertex(Shapes::Geometry& geometry, float x, float y, float z) {
  geometry.vertices.insert(geometry.vertices.end(), {x, y, z});
}

void AddTriangle(Shapes::Geometry& geometry, int a, int b, int c) {
  geometry.indices.insert(geometry.indices.end(),
                          {static_cast<mrl::Uint16>(a), static_cast<mrl::Uint16>(b), static_cast<mrl::Uint16>(c)});
}

}  // namespace

void Shapes::Upload(IndexedBuffer& buffer, const Geometry& geometry) {
  buffer.UploadFloats(geometry.vertices.data(), static_cast<mrl::Uint32>(geometry.vertices.size()));
  buffer.UploadIndices(geometry.indices.data(), static_cast<mrl::Uint32>(geometry.indices.size()));
}

void Shapes::CreateQuad(const float (&vertices)[20]) {
  // A quad already uploaded keeps its first vertices, and a second call changes nothing.
  if (sQuad.mBuffer != 0) return;
  sQuad.UploadFloats(vertices, 20);
  sQuad.mCount = 4;  // vertices, not floats: the quad is drawn as a strip
}

void Shapes::CreateCone() {
  if (sCone.mBuffer == 0) Upload(sCone, ConeGeometry());
}

void Shapes::CreateSphere() {
  if (sSphere.mBuffer == 0) Upload(sSphere, SphereGeometry());
}

void Shapes::CreateCube() {
  if (sCube.mBuffer == 0) Upload(sCube, CubeGeometry());
}

void Shapes::CreatePyramid() {
  if (sPyramid.mBuffer == 0) Upload(sPyramid, PyramidGeometry());
}

void Shapes::Shutdown() {
  for (VertexBuffer* shape : {static_cast<VertexBuffer*>(&sQuad), static_cast<VertexBuffer*>(&sCone),
                              static_cast<VertexBuffer*>(&sSphere), static_cast<VertexBuffer*>(&sCube),
                              static_cast<VertexBuffer*>(&sPyramid)}) {
    shape->Release();
  }
  MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

void Shapes::DrawFullScreenQuad(bool withTexCoords) {
  if (sQuad.mBuffer == 0) return;
  sQuad.Bind(true);
  // Locations 0 and 2 are where ShaderProgram binds in_Pos and in_TexCoord, so a program reads the
  // quad under those names.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kQuadStride, nullptr);
  glEnableVertexAttribArray(0);
  if (withTexCoords) {
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kQuadStride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  if (withTexCoords) glDisableVertexAttribArray(2);
  sQuad.Bind(false);
}

void Shapes::DrawVolume(IndexedBuffer& volume) {
  if (volume.mBuffer == 0 || volume.mIndexBuffer == 0) return;
  volume.Bind(true);
  // Volume vertices are packed positions, so stride 0 means three consecutive floats a vertex.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  volume.Draw();
  glDisableVertexAttribArray(0);
  volume.Bind(false);
}

Shapes::Geometry Shapes::ConeGeometry() {
  Geometry cone;
  // Eight rings of twelve points climb from y −0.5 in steps of 0.125. The radius 0.5 − y shrinks
  // from 1 on ring 0 to 0.125 on ring 7, at y 0.375.
  constexpr int kRings = 8;
  constexpr int kSegments = 12;
  constexpr float kAngleStep = 0.5235988f;
  for (int ring = 0; ring < kRings; ++ring) {
    const float y = -0.5f + 0.125f * static_cast<float>(ring);
    const float radius = 0.5f - y;
    for (int k = 0; k < kSegments; ++k) {
      const float angle = -static_cast<float>(k) * kAngleStep;
      AddVertex(cone, std::cos(angle) * radius, y, std::sin(angle) * radius);
    }
  }
  // The apex is vertex 96 and the base centre is vertex 97, after the 96 ring points; all indices
  // fit in 16 bits.
  constexpr int kApex = kRings * kSegments;
  constexpr int kBaseCentre = kApex + 1;
  AddVertex(cone, 0, 0.5f, 0);
  AddVertex(cone, 0, -0.5f, 0);
  // Each ring from index 12 on is joined to the ring below by two triangles a segment, and next
  // wraps segment 12 back to 0, which closes the band.
  for (int ring = kSegments; ring < kApex; ring += kSegments) {
    const int previous = ring - kSegments;
    for (int k = 1; k <= kSegments; ++k) {
      const int j = k - 1;
      const int next = k % kSegments;
      AddTriangle(cone, ring + j, previous + j, previous + next);
      AddTriangle(cone, ring + j, previous + next, ring + next);
    }
  }
  constexpr int kTopRing = kApex - kSegments;
  // The top ring (indices 84 to 95) is fanned to the apex. Ring 0, the widest, is fanned to the
  // base centre in the opposite winding.
  for (int i = 0; i < kSegments; ++i) AddTriangle(cone, kTopRing + i, kTopRing + (i + 1) % kSegments, kApex);
  for (int i = 0; i < kSegments; ++i) AddTriangle(cone, kBaseCentre, (i + 1) % kSegments, i);

  // Base on z = 0, apex on +z: the spot-light volume matrix relies on it.
  const mrl::Matrix4 placement =
      mrl::Matrix4::Translation(0, 0, 0.5f).Concatenate(mrl::Matrix4::RotationX(1.5707964f));
  // A quarter turn about x takes y to z. The shift of 0.5 then moves ring 0 from z −0.5 to 0 and
  // the apex from 0.5 to 1.
  for (size_t i = 0; i < cone.vertices.size(); i += 3) {
    const mrl::Vector3f placed = placement * mrl::Vector3f{cone.vertices[i], cone.vertices[i + 1], cone.vertices[i + 2]};
    cone.vertices[i] = placed.x;
    cone.vertices[i + 1] = placed.y;
    cone.vertices[i + 2] = placed.z;
  }
  return cone;
}

Shapes::Geometry Shapes::SphereGeometry() {
  Geometry sphere;
  constexpr int kRings = 9;
  constexpr int kPerRing = 11;  // the last repeats the first
  // Latitudes run from −72° to 72° in 18° steps and longitudes in 36° steps, so point 10 of a ring
  // lies on point 0. The ten quads of a band therefore need no wrap.
  constexpr float kLatitudeStep = 0.31415927f;
  constexpr float kLongitudeStep = 0.62831855f;
  constexpr float kFirstLatitude = -2.0f * 3.14159265f / 5.0f;
  for (int ring = 0; ring < kRings; ++ring) {
    const float latitude = kFirstLatitude + static_cast<float>(ring) * kLatitudeStep;
    for (int k = 0; k < kPerRing; ++k) {
      const float longitude = static_cast<float>(k) * kLongitudeStep;
      AddVertex(sphere, std::cos(longitude) * std::cos(latitude), std::sin(latitude),
                -std::sin(longitude) * std::cos(latitude));
    }
  }
  // The bottom pole is vertex 99 and the top pole is vertex 100, after the 9 × 11 ring points.
  constexpr int kBottom = kRings * kPerRing;
  constexpr int kTop = kBottom + 1;
  AddVertex(sphere, 0, -1, 0);
  AddVertex(sphere, 0, 1, 0);
  // The bottom pole fans to ring 0, and each band joins ring b to the ring 11 indices above. The
  // top ring, starting at index 88, fans to the top pole.
  for (int k = 0; k < 10; ++k) AddTriangle(sphere, kBottom, k + 1, k);
  for (int ring = 0; ring < kRings - 1; ++ring) {
    const int b = kPerRing * ring;
    for (int k = 0; k < 10; ++k) {
      AddTriangle(sphere, b + 11 + k, b + k, b + k + 1);
      AddTriangle(sphere, b + 11 + k, b + k + 1, b + 12 + k);
    }
  }
  const int topRing = kPerRing * (kRings - 1);
  for (int k = 0; k < 10; ++k) AddTriangle(sphere, topRing + k, topRing + k + 1, kTop);
  return sphere;
}

Shapes::Geometry Shapes::CubeGeometry() {
  // Eight corners at ±1 on each axis, joined by twelve triangles, two a face.
  return Geometry{{-1, 1, 1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, -1, -1, -1, -1, 1, -1, -1, 1, 1, -1},
                  {0, 1, 3, 3, 1, 2, 5, 6, 1, 1, 6, 2, 4, 7, 5, 7, 6, 5,
                   4, 5, 0, 0, 5, 1, 3, 2, 7, 7, 2, 6, 4, 0, 7, 7, 0, 3}};
}

Shapes::Geometry Shapes::PyramidGeometry() {
  // The apex, vertex 0, sits at the origin, and the base is a square of side 1 on z = 1. Four
  // triangles join the apex to the base edges, and two close the base.
  return Geometry{{0, 0, 0, -0.5f, -0.5f, 1, 0.5f, -0.5f, 1, 0.5f, 0.5f, 1, -0.5f, 0.5f, 1},
                  {0, 1, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1, 4, 1, 2, 4, 2, 3}};
}

}  // namespace tvk
