#pragma once
// One source of particles inside a particle-effect component: where new
// particles appear, how many a second, how long they live and how their
// size, colour, rotation and motion change over their life; the pool of
// particle records; an optional texture.
//
// A particle record is at the same time the vertex of its draw: the pool is
// handed to OpenGL as interleaved client-memory arrays and the active list
// is the index array of one GL_POINTS draw, so nothing is copied or sorted
// per frame. Particles live in world space once born and do not follow the
// owner.
//
// Random draws are mrl::Random::Next() / 32767.0, taken in a fixed order, so
// a seeded run repeats exactly.
#include <Bind/Life.h>
#include <GL/glew.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Math/BoundingBox.h"
#include "mrl/Colour.h"
#include "mrl/Hash.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace mrl {
class GameTime;
}

namespace tvk {

class ShaderProgram;
class Texture;

namespace OC {
class ParticleEffect;
}

class Emitter : public bind::Tracked {
 public:
  // 76 bytes of floats; the offsets are the vertex format of the draw.
  struct Particle {
    float mLife = 0.0f;
    float mSize = 0.0f;
    float mSizeRate = 0.0f;
    mrl::Vector3f mPosition{0.0f, 0.0f, 0.0f};
    mrl::Vector3f mVelocity{0.0f, 0.0f, 0.0f};
    mrl::Colour mColour{1.0f, 1.0f, 1.0f, 1.0f};
    mrl::Colour mColourRate{0.0f, 0.0f, 0.0f, 0.0f};
    float mRotation = 0.0f;
    float mRotationSpeed = 0.0f;
  };
  static constexpr GLsizei kStride = 76;
  static constexpr std::size_t kSizeOffset = 4;
  static constexpr std::size_t kPositionOffset = 12;
  static constexpr std::size_t kColourOffset = 36;
  static constexpr std::size_t kRotationOffset = 68;

  enum Shape : mrl::Uint32 { kBox = 0, kCylinder = 1 };
  enum Blend : mrl::Uint32 { kAdditive = 0, kAlpha = 1 };

  // The owner may be null (an emitter on its own): particles are then placed
  // with the identity and the culling box stays in its local place.
  Emitter(OC::ParticleEffect* owner, const std::string& name);
  // Gives back its use of the texture.
  ~Emitter();
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  // Start restarts an emitter that never started, then lets it run and emit;
  // a started one resumes with the particles it has.
  void Start();
  // Ends emission; the living particles play out, then the emitter idles.
  void Stop();
  // Freezes updates and draws at once; the particles wait for the next Start.
  void StopNow();
  // InitialParticles new particles in place of every living one.
  void Restart();
  // InitialParticles more on top of the living ones.
  void PartialStart();

  // The most particle records an emitter keeps (about 5 MB of them).
  static constexpr mrl::Uint32 kMaxPoolSize = 65536;
  // Brings MaxParticles and InitialParticles down to kMaxPoolSize; when
  // either was above it, logs one line that begins with `source` (the file
  // and line a value came from, or where a script's value was met).
  void BoundPoolSize(const std::string& source);
  bool IsRunning() const { return mRunning; }

  // Takes one use of the texture of the resource id and gives back the
  // previous one. False when there is no such texture: the emitter then
  // draws untextured and TextureName keeps its last good value.
  bool SetTexture(const std::string& resourceId);

  // Ages, moves and kills the particles and emits new ones, with the
  // frame's seconds as the step.
  void Update(const mrl::GameTime& time);
  // The living particles as point sprites, within the particle draw state
  // the manager sets, the particle program in use and the blend function
  // chosen.
  void Draw(ShaderProgram& program);
  // The local BoundingBox placed by the owner's Transform.
  BoundingBox GetWorldBoundingBox() const;

  // Gives up to count particles life: dead records first, new ones while the
  // living stay below MaxParticles; the rest are dropped.
  void Spawn(mrl::Int32 count);
  // A new particle's life, place, velocity, colour, size and rotation, drawn
  // from the parameters; place and direction go through the world matrix.
  void InitParticle(Particle& particle, const mrl::Matrix4& world);

  const mrl::Hash& GetName() const { return mName; }
  mrl::Uint32 GetActiveCount() const { return mActiveCount; }
  mrl::Uint32 GetFreeCount() const { return mFreeCount; }
  const std::vector<Particle>& GetPool() const { return mPool; }
  const std::vector<mrl::Uint32>& GetActiveList() const { return mActive; }
  const std::vector<mrl::Uint32>& GetFreeList() const { return mFree; }
  bool IsEmitting() const { return mEmitting; }
  float GetAccumulator() const { return mAccumulator; }
  const Texture* GetTexture() const { return mTexture; }

  // The members read and written in the XML form, in file order (the
  // texture's resource id and the culling box last).
  template <class E, class Visit>
  static void VisitMembers(E& emitter, Visit visit);

  // Parameters (XML members and script properties).
  mrl::Uint32 mBlend = kAdditive;
  mrl::Uint32 mShape = kBox;
  mrl::Uint32 mMaxParticles = 0;
  mrl::Uint32 mInitialParticles = 0;
  mrl::Vector3f mOffset{0.0f, 0.0f, 0.0f};
  mrl::Vector3f mOffsetLimits{0.0f, 0.0f, 0.0f};
  float mCylMaxRadius = 0.0f;
  float mCylMinRadius = 0.0f;
  float mCylHeight = 0.0f;
  float mCurrEmissionRate = 0.0f;
  float mInitEmissionRate = 100.0f;
  float mFinalEmissionRate = 0.0f;
  float mEmissionChangeTime = 0.0f;
  mrl::Colour mInitColourStart{1.0f, 1.0f, 1.0f, 1.0f};
  mrl::Colour mInitColourEnd{1.0f, 1.0f, 1.0f, 1.0f};
  mrl::Colour mFinalColourStart{1.0f, 1.0f, 1.0f, 1.0f};
  mrl::Colour mFinalColourEnd{1.0f, 1.0f, 1.0f, 1.0f};
  float mInitSizeStart = 1.0f;
  float mInitSizeEnd = 1.0f;
  float mFinalSizeStart = 1.0f;
  float mFinalSizeEnd = 1.0f;
  float mLifeSpanStart = 1.0f;
  float mLifeSpanEnd = 1.5f;
  float mRotStart = 0.0f;
  float mRotEnd = 0.0f;
  float mRotSpeedStart = 0.0f;
  float mRotSpeedEnd = 0.0f;
  float mSpeedStart = 1.0f;
  float mSpeedEnd = 1.5f;
  // In the owner's local space; made unit length at every birth.
  mrl::Vector3f mDir{0.0f, 1.0f, 0.0f};
  float mRandDirVar = 0.0f;
  // World units per second per 1/60 s.
  mrl::Vector3f mAccel{0.0f, 0.0f, 0.0f};
  bool mFade = false;
  bool mRelative = false;
  bool mLighted = false;
  // Set every frame by the owner from the camera's frustum.
  bool mVisible = true;
  BoundingBox mBoundingBox{{0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f}};
  mrl::Int32 mPriority = 0;
  bool mRunning = false;
  std::string mTextureName;

 private:
  static float Draw();
  static float SignedDraw();
  static float Lerp(float start, float end) { return start + Draw() * (end - start); }
  static mrl::Vector3f RandomUnitVector();
  // Writes the value at the position, appending when the position is the
  // list's length (the lists only grow that way).
  static void WriteAt(std::vector<mrl::Uint32>& list, mrl::Uint32 position, mrl::Uint32 value);

  mrl::Vector3f LocalBirthPlace();
  // A living particle's step; velocityChange is the acceleration's share of it.
  static void Integrate(Particle& particle, float seconds, const mrl::Vector3f& velocityChange);
  void Emit(float seconds);
  // Running and emitting, the rate back at its start, the fade count reset.
  void BeginEmission();
  const mrl::Matrix4& OwnerWorldMatrix() const;
  void ReleaseTexture();

  mrl::Hash mName;
  OC::ParticleEffect* mOwner;
  std::vector<Particle> mPool;
  std::vector<mrl::Uint32> mActive;
  std::vector<mrl::Uint32> mFree;
  mrl::Uint32 mActiveCount = 0;
  mrl::Uint32 mFreeCount = 0;
  mrl::Uint32 mFadeCount = 0;
  float mAccumulator = 0.0f;
  float mRateChange = 0.0f;
  float mChangeTimeLeft = 0.0f;
  bool mStarted = false;
  bool mEmitting = false;
  Texture* mTexture = nullptr;
};

template <class E, class Visit>
void Emitter::VisitMembers(E& emitter, Visit visit) {
  visit("Priority", emitter.mPriority);
  visit("Lighted", emitter.mLighted);
  visit("Blend", emitter.mBlend);
  visit("Shape", emitter.mShape);
  visit("MaxParticles", emitter.mMaxParticles);
  visit("InitialParticles", emitter.mInitialParticles);
  visit("Offset", emitter.mOffset);
  visit("OffsetLimits", emitter.mOffsetLimits);
  visit("CylMaxRadius", emitter.mCylMaxRadius);
  visit("CylMinRadius", emitter.mCylMinRadius);
  visit("CylHeight", emitter.mCylHeight);
  visit("CurrEmissionRate", emitter.mCurrEmissionRate);
  visit("InitEmissionRate", emitter.mInitEmissionRate);
  visit("FinalEmissionRate", emitter.mFinalEmissionRate);
  visit("EmissionChangeTime", emitter.mEmissionChangeTime);
  visit("InitColor_S", emitter.mInitColourStart);
  visit("InitColor_E", emitter.mInitColourEnd);
  visit("FinalColor_S", emitter.mFinalColourStart);
  visit("FinalColor_E", emitter.mFinalColourEnd);
  visit("InitSize_S", emitter.mInitSizeStart);
  visit("InitSize_E", emitter.mInitSizeEnd);
  visit("FinalSize_S", emitter.mFinalSizeStart);
  visit("FinalSize_E", emitter.mFinalSizeEnd);
  visit("Rot_S", emitter.mRotStart);
  visit("Rot_E", emitter.mRotEnd);
  visit("RotSpeed_S", emitter.mRotSpeedStart);
  visit("RotSpeed_E", emitter.mRotSpeedEnd);
  visit("LifeSpan_S", emitter.mLifeSpanStart);
  visit("LifeSpan_E", emitter.mLifeSpanEnd);
  visit("Speed_S", emitter.mSpeedStart);
  visit("Speed_E", emitter.mSpeedEnd);
  visit("Dir", emitter.mDir);
  visit("RandDirVar", emitter.mRandDirVar);
  visit("Accel", emitter.mAccel);
  visit("Running", emitter.mRunning);
  visit("TextureName", emitter.mTextureName);
  visit("BB", emitter.mBoundingBox);
}

}  // namespace tvk
