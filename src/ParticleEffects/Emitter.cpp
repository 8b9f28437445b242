/*
 * Simulates and draws one particle emitter of a ParticleEffect. Particles live in mPool as
 * fixed-layout records. Two index lists, mActive and mFree, with the counts mActiveCount and
 * mFreeCount, say which records are alive; entries beyond a count are stale. Restart, PartialStart
 * and Start seed particles and set up the emission ramp. Each Update ages and moves the living
 * particles and swaps the dead into mFree. Emit then turns the rate into whole spawns. Spawn
 * reuses freed records before growing the pool. mRunning gates all updating and mEmitting gates
 * spawning.
 */
#include "ParticleEffects/Emitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/ParticleEffect.h"
#include "ObjectComponents/Transform.h"
#include "mrl/GameTime.h"
#include "mrl/LogManager.h"
#include "mrl/Random.h"
#include "mrl/Services.h"

namespace tvk {

// Draw hands mPool to GL as interleaved vertex arrays with stride kStride and these offsets.
// Reordering or resizing a Particle field would make GL read the wrong bytes.
static_assert(sizeof(Emitter::Particle) == 76, "a particle record is one 76-byte vertex");
static_assert(offsetof(Emitter::Particle, mLife) == 0);
static_assert(offsetof(Emitter::Particle, mSize) == Emitter::kSizeOffset);
static_assert(offsetof(Emitter::Particle, mSizeRate) == 8);
static_assert(offsetof(Emitter::Particle, mPosition) == Emitter::kPositionOffset);
static_assert(offsetof(Emitter::Particle, mVelocity) == 24);
static_assert(offsetof(Emitter::Particle, mColour) == Emitter::kColourOffset);
static_assert(offsetof(Emitter::Particle, mColourRate) == 52);
static_assert(offsetof(Emitter::Particle, mRotation) == Emitter::kRotationOffset);
static_assert(offsetof(Emitter::Particle, mRotationSpeed) == 72);
static_assert(sizeof(Emitter::Particle) == static_cast<std::size_t>(Emitter::kStride));

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kMinRandDirVar = 0.0001f;
// Acceleration is given per 1/60 s.
constexpr float kAccelFrameRate = 60.0f;
// More particles than this in one frame cannot be owed: it keeps the
// conversion of a huge accumulator defined.
constexpr float kMaxOwed = 1048576.0f;

// The change per second that takes a value from start to end within the
// life; 0 for a life of 0, which dies at the next update anyway.
float RatePerSecond(float start, float end, float life) { return life != 0.0f ? (end - start) / life : 0.0f; }

// Gives the address of one field of the first record. GL then steps by kStride from there to the
// same field of every record.
const void* FieldOf(const Emitter::Particle* first, std::size_t offset) {
  return reinterpret_cast<const unsigned char*>(first) + offset;
}

}  // namespace

Emitter::Emitter(OC::ParticleEffect* owner, const std::string& name) : mName(name), mOwner(owner) {}

Emitter::~Emitter() { ReleaseTexture(); }

// Scales mrl::Random::Next by 32767. SignedDraw maps that value v to 2v − 1.
float Emitter::Draw() { return static_cast<float>(mrl::Random::Next() / 32767.0); }

float Emitter::SignedDraw() { return 2.0f * Draw() - 1.0f; }

// z is a signed draw and phi an angle in −π..π, so the point lies on the unit sphere. The max
// keeps rounding from taking the root of a negative number.
mrl::Vector3f Emitter::RandomUnitVector() {
  const float z = SignedDraw();
  const float t = std::sqrt(std::max(0.0f, 1.0f - z * z));
  const float phi = kTwoPi * Draw() - kPi;
  return {std::cos(phi) * t, std::sin(phi) * t, z};
}

// Writes into the reused list in place, or appends when position equals its size. A position
// beyond the size is not allowed. The counts, not the list sizes, mark the live length.
void Emitter::WriteAt(std::vector<mrl::Uint32>& list, mrl::Uint32 position, mrl::Uint32 value) {
  if (position == list.size())
    list.push_back(value);
  else
    list[position] = value;
}

const mrl::Matrix4& Emitter::OwnerWorldMatrix() const {
  // Without an owner, particles are born and directed in the emitter's own space.
  return mOwner ? mOwner->GetWorldMatrix() : mrl::Matrix4::IDENTITY;
}

// State and lifecycle

void Emitter::BeginEmission() {
  mRunning = true;
  mEmitting = true;
  mCurrEmissionRate = mInitEmissionRate;
  // For example, an initial rate of 10, a final rate of 50 and a change time of 4 s give 10 per
  // second per second. A change time of 0 or less keeps the initial rate.
  mRateChange = mEmissionChangeTime > 0.0f ? (mFinalEmissionRate - mInitEmissionRate) / mEmissionChangeTime : 0.0f;
  mChangeTimeLeft = mEmissionChangeTime;
  mFadeCount = 0;
}

void Emitter::BoundPoolSize(const std::string& source) {
  // Only kMaxPoolSize is enforced here. An initial count above mMaxParticles is kept.
  if (mMaxParticles <= kMaxPoolSize && mInitialParticles <= kMaxPoolSize) return;
  MRL_LOG(mrl::LOG_WARNING) << source << ": emitter \"" << mName.GetText() << "\" asks for " << mMaxParticles
                            << " particles at most and " << mInitialParticles << " at the start; at most "
                            << kMaxPoolSize << " are kept.";
  mMaxParticles = std::min(mMaxParticles, kMaxPoolSize);
  mInitialParticles = std::min(mInitialParticles, kMaxPoolSize);
}

// The pool is never shrunk. The first mInitialParticles records are reborn as the active set and
// every later record is put on the free list.
void Emitter::Restart() {
  BoundPoolSize("Restart");
  if (mPool.size() < mInitialParticles) mPool.resize(mInitialParticles);
  const mrl::Matrix4& world = OwnerWorldMatrix();
  mActiveCount = 0;
  for (mrl::Uint32 index = 0; index < mInitialParticles; ++index) {
    InitParticle(mPool[index], world);
    WriteAt(mActive, mActiveCount++, index);
  }
  mFreeCount = 0;
  for (auto index = static_cast<mrl::Uint32>(mInitialParticles); index < mPool.size(); ++index)
    WriteAt(mFree, mFreeCount++, index);
  BeginEmission();
}

// Unlike Restart, living particles are kept and the initial batch is spawned on top of them,
// subject to Spawn's limits.
void Emitter::PartialStart() {
  BoundPoolSize("PartialStart");
  Spawn(static_cast<mrl::Int32>(mInitialParticles));
  BeginEmission();
}

void Emitter::Start() {
  // Only the first Start reseeds the pool. Later calls resume emission with the particles as they
  // are.
  if (!mStarted) {
    mStarted = true;
    Restart();
  }
  mRunning = true;
  mEmitting = true;
}

// Living particles still age out. Update then clears mRunning once none is left.
void Emitter::Stop() { mEmitting = false; }

// Update then returns at once, so particles neither age nor move, but Draw still draws them.
void Emitter::StopNow() { mRunning = false; }

// Texture

void Emitter::ReleaseTexture() {
  // The use count never goes below zero.
  if (mTexture && mTexture->mUseCount > 0) --mTexture->mUseCount;
  mTexture = nullptr;
}

bool Emitter::SetTexture(const std::string& resourceId) {
  // The old texture is released before the lookup, so a failed or empty request leaves no texture.
  // mTextureName changes only on success.
  ReleaseTexture();
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  if (!graphics || resourceId.empty()) return false;
  TextureDesc desc;
  desc.mFilter = GL_LINEAR;
  desc.mWrap = GL_REPEAT;
  desc.mGenerateMipmaps = false;
  desc.mKeep = true;
  mTexture = graphics->GetTexture(resourceId.c_str(), desc);
  if (!mTexture) return false;
  mTextureName = resourceId;
  return true;
}

// Birth

mrl::Vector3f Emitter::LocalBirthPlace() {
  if (mShape == kBox) {
    const float z = SignedDraw();
    const float y = SignedDraw();
    const float x = SignedDraw();
    // Gives a point in a box of half-extents mOffsetLimits around mOffset.
    return mOffset + mrl::Vector3f{x * mOffsetLimits.x, y * mOffsetLimits.y, z * mOffsetLimits.z};
  }
  // The radius spans 2·min − max to max: the signed draw reaches below the
  // minimum radius as far as above it.
  const float angle = SignedDraw() * kTwoPi;
  const float radius = mCylMinRadius + (mCylMaxRadius - mCylMinRadius) * SignedDraw();
  // The cylinder's axis is local y and its height spans ±mCylHeight. The angle spans −2π..2π.
  const float height = SignedDraw() * mCylHeight;
  return mOffset + mrl::Vector3f{std::cos(angle) * radius, height, std::sin(angle) * radius};
}

void Emitter::InitParticle(Particle& particle, const mrl::Matrix4& world) {
  particle.mLife = Lerp(mLifeSpanStart, mLifeSpanEnd);

  // Any other shape keeps the record's last place.
  if (mShape == kBox || mShape == kCylinder) particle.mPosition = world * LocalBirthPlace();

  // A zero direction stays zero: the particle gets no directed velocity.
  mDir.Normalise();
  // With w set to 0, the world matrix turns the direction without moving it. When the resulting w
  // is 0 the divisor is 1, so the velocity is the turned direction times the speed.
  const mrl::Vector4f direction = world * mrl::Vector4f(mDir, 0.0f);
  const float speed = Lerp(mSpeedStart, mSpeedEnd);
  const float w = direction.w * speed;
  const float divisor = std::fabs(w) > 0.0f ? w : 1.0f;
  particle.mVelocity = mrl::Vector3f{direction.x * speed, direction.y * speed, direction.z * speed} / divisor;

  // Spreads within mRandDirVar in a random direction. Spreads too small to matter are skipped.
  if (std::fabs(mRandDirVar) > kMinRandDirVar) {
    const float scale = SignedDraw();
    particle.mVelocity += RandomUnitVector() * scale * mRandDirVar;
  }

  const mrl::Colour start{Lerp(mInitColourStart.r, mInitColourEnd.r), Lerp(mInitColourStart.g, mInitColourEnd.g),
                          Lerp(mInitColourStart.b, mInitColourEnd.b), Lerp(mInitColourStart.a, mInitColourEnd.a)};
  const mrl::Colour end{Lerp(mFinalColourStart.r, mFinalColourEnd.r), Lerp(mFinalColourStart.g, mFinalColourEnd.g),
                        Lerp(mFinalColourStart.b, mFinalColourEnd.b), Lerp(mFinalColourStart.a, mFinalColourEnd.a)};
  const float life = particle.mLife;
  particle.mColour = start;
  // The rates bring each channel to its end value as life reaches zero. For example, alpha going
  // from 1 to 0 over a life of 2 s gives −0.5 per second.
  particle.mColourRate = {RatePerSecond(start.r, end.r, life), RatePerSecond(start.g, end.g, life),
                          RatePerSecond(start.b, end.b, life), RatePerSecond(start.a, end.a, life)};

  particle.mSize = Lerp(mInitSizeStart, mInitSizeEnd);
  particle.mSizeRate = RatePerSecond(particle.mSize, Lerp(mFinalSizeStart, mFinalSizeEnd), life);

  particle.mRotation = Lerp(mRotStart, mRotEnd);
  particle.mRotationSpeed = Lerp(mRotSpeedStart, mRotSpeedEnd);
}

void Emitter::Spawn(mrl::Int32 count) {
  if (count <= 0) return;
  const auto wanted = static_cast<mrl::Uint32>(count);
  const mrl::Matrix4& world = OwnerWorldMatrix();

  // Freed records are taken from the end of mFree. For example, if 5 are wanted, 2 are free, 6 are
  // active and the limit is 10, then 2 are reused (8 active), room is 2 and 2 are grown. The fifth
  // is dropped.
  const mrl::Uint32 reused = std::min(wanted, mFreeCount);
  for (mrl::Uint32 n = 0; n < reused; ++n) {
    const mrl::Uint32 index = mFree[--mFreeCount];
    WriteAt(mActive, mActiveCount++, index);
    InitParticle(mPool[index], world);
  }

  // New records only while the living stay below the limit; more alive than
  // the limit (after a large start) adds none.
  // A script may have raised the limit since the last start.
  const mrl::Uint32 limit = std::min(mMaxParticles, kMaxPoolSize);
  const mrl::Uint32 room = limit > mActiveCount ? limit - mActiveCount : 0;
  const mrl::Uint32 grown = std::min(wanted - reused, room);
  for (mrl::Uint32 n = 0; n < grown; ++n) {
    mPool.emplace_back();
    InitParticle(mPool.back(), world);
    WriteAt(mActive, mActiveCount++, static_cast<mrl::Uint32>(mPool.size() - 1));
  }
}

// Simulation

void Emitter::Integrate(Particle& particle, float seconds, const mrl::Vector3f& velocityChange) {
  particle.mPosition += particle.mVelocity * seconds;
  particle.mColour.r += particle.mColourRate.r * seconds;
  particle.mColour.g += particle.mColourRate.g * seconds;
  particle.mColour.b += particle.mColourRate.b * seconds;
  particle.mColour.a += particle.mColourRate.a * seconds;
  particle.mSize += particle.mSizeRate * seconds;
  particle.mRotation += particle.mRotationSpeed * seconds;
  particle.mVelocity += velocityChange;
}

void Emitter::Update(const mrl::GameTime& time) {
  if (!mRunning) return;
  // Acceleration is given per 1/60 s. For example, mAccel.y = −0.1 over 0.5 s changes velocity by
  // −3.
  const auto seconds = static_cast<float>(time.GetElapsedSeconds());
  // Locals, not members: the particle stores cannot then make the compiler
  // read the members again for every particle.
  const mrl::Vector3f velocityChange = mAccel * (seconds * kAccelFrameRate);
  Particle* const pool = mPool.data();
  mrl::Uint32* const active = mActive.data();
  mrl::Uint32 count = mActiveCount;
  mrl::Uint32 i = 0;
  // A dead particle swaps with the last living one and i stays put. For example, with active
  // [4,7,9] and 4 dead, the list becomes [9,7,4] with count 2, and 9 is examined next.
  while (i < count) {
    const mrl::Uint32 index = active[i];
    Particle& particle = pool[index];
    particle.mLife -= seconds;
    // A life that lands exactly on 0 survives this update.
    if (particle.mLife < 0.0f) {
      // The last living particle takes this place and is examined next.
      WriteAt(mFree, mFreeCount++, index);
      --count;
      active[i] = active[count];
      active[count] = index;
      continue;
    }
    // Position moves with the old velocity before the velocity change is added.
    Integrate(particle, seconds, velocityChange);
    ++i;
  }
  mActiveCount = count;

  // While not emitting, the emitter stops running only when no particle is left.
  if (!mEmitting) {
    if (mActiveCount == 0) mRunning = false;
    return;
  }
  Emit(seconds);
}

void Emitter::Emit(float seconds) {
  if (mChangeTimeLeft > 0.0f) {
    mChangeTimeLeft -= seconds;
    mCurrEmissionRate += mRateChange * seconds;
  }
  // Above the limit the accumulator is frozen, not just the spawning.
  if (mActiveCount > mMaxParticles) return;
  // A negative rate (a ramp overshooting a final rate of 0) owes nothing.
  mAccumulator += std::max(mCurrEmissionRate, 0.0f) * seconds;
  const float owed = std::min(mAccumulator, kMaxOwed);
  // The fraction is carried to the next frame. For example, 30 per second over 0.05 s owes 1.5, so
  // 1 is spawned and 0.5 kept. The next frame owes 2.0.
  const auto count = owed > 0.0f ? static_cast<mrl::Int32>(owed) : 0;
  if (count > 0) {
    Spawn(count);
    mAccumulator -= static_cast<float>(count);
  }
  if (mFade && ++mFadeCount == mMaxParticles) mEmitting = false;
}

// Drawing

void Emitter::Draw(ShaderProgram& program) {
  if (mActiveCount == 0) return;
  if (mTexture) {
    mTexture->Bind(0);
    program.SetParam("uTex", 0);
    program.SetParam("uTextured", 1);
  } else {
    program.SetParam("uTextured", 0);
  }
  program.SetParam("uLighted", mLighted ? 1 : 0);

  const Particle* first = mPool.data();
  // These are client-side arrays that point straight into mPool. Any pool growth before the draw
  // would move them.
  glVertexPointer(3, GL_FLOAT, kStride, FieldOf(first, kPositionOffset));
  glColorPointer(4, GL_FLOAT, kStride, FieldOf(first, kColourOffset));
  program.EnableAttribute("aSize", 1, GL_FLOAT, GL_FALSE, kStride, FieldOf(first, kSizeOffset));
  program.EnableAttribute("aRot", 1, GL_FLOAT, GL_FALSE, kStride, FieldOf(first, kRotationOffset));
  // Only the first mActiveCount indices of mActive are drawn, as points. Dead records are never
  // read.
  glDrawElements(GL_POINTS, static_cast<GLsizei>(mActiveCount), GL_UNSIGNED_INT, mActive.data());
  // These attribute arrays point into this pool, so they are switched off before any other draw
  // uses the program.
  program.DisableAttribute("aSize");
  program.DisableAttribute("aRot");
}

// Culling

BoundingBox Emitter::GetWorldBoundingBox() const {
  OC::Transform* transform = mOwner ? mOwner->GetTransform() : nullptr;
  // A stale Transform matrix is brought up to date before the local box is moved into the world.
  // Without a Transform the identity is used.
  if (transform && !transform->mWorldMatrixValid) transform->UpdateWorldMatrix();
  return mBoundingBox.Transformed(transform ? transform->mWorldMatrix : mrl::Matrix4::IDENTITY);
}

}  // namespace tvk
