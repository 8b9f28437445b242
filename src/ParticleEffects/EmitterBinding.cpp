// The script class "Emitter" in "tvk": every parameter as a property of its
// own type, and the lifecycle methods. No constructor: scripts get emitters
// from a particle effect's "addemitter" and "getemitter"; an instance whose
// emitter was deleted (its effect shut down) refuses further use.
#include <Bind/Bind.h>

#include "ParticleEffects/Emitter.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// Each parameter gets a lower-case script name. "relative" and "fade" are exposed here although
// the XML visitor lists neither, while Priority, TextureName, Running and the box get no property.
void BindEmitterParameters(bind::Class<Emitter>& emitterClass) {
  emitterClass.Var("blend", &Emitter::mBlend)
      .Var("lighted", &Emitter::mLighted)
      .Var("relative", &Emitter::mRelative)
      .Var("shape", &Emitter::mShape)
      .Var("maxparticles", &Emitter::mMaxParticles)
      .Var("initparticles", &Emitter::mInitialParticles)
      .Var("offset", &Emitter::mOffset)
      .Var("offsetlimits", &Emitter::mOffsetLimits)
      .Var("cylmaxradius", &Emitter::mCylMaxRadius)
      .Var("cylminradius", &Emitter::mCylMinRadius)
      .Var("cylheight", &Emitter::mCylHeight)
      .Var("curremissrate", &Emitter::mCurrEmissionRate)
      .Var("initemissrate", &Emitter::mInitEmissionRate)
      .Var("finalemissrate", &Emitter::mFinalEmissionRate)
      .Var("emisschangetime", &Emitter::mEmissionChangeTime)
      .Var("initcolor_s", &Emitter::mInitColourStart)
      .Var("initcolor_e", &Emitter::mInitColourEnd)
      .Var("finalcolor_s", &Emitter::mFinalColourStart)
      .Var("finalcolor_e", &Emitter::mFinalColourEnd)
      .Var("initsize_s", &Emitter::mInitSizeStart)
      .Var("initsize_e", &Emitter::mInitSizeEnd)
      .Var("finalsize_s", &Emitter::mFinalSizeStart)
      .Var("finalsize_e", &Emitter::mFinalSizeEnd)
      .Var("lifespan_s", &Emitter::mLifeSpanStart)
      .Var("lifespan_e", &Emitter::mLifeSpanEnd)
      .Var("speed_s", &Emitter::mSpeedStart)
      .Var("speed_e", &Emitter::mSpeedEnd)
      .Var("rot_s", &Emitter::mRotStart)
      .Var("rot_e", &Emitter::mRotEnd)
      .Var("rotspeed_s", &Emitter::mRotSpeedStart)
      .Var("rotspeed_e", &Emitter::mRotSpeedEnd)
      .Var("dir", &Emitter::mDir)
      .Var("randdirvar", &Emitter::mRandDirVar)
      .Var("accel", &Emitter::mAccel)
      .Var("fade", &Emitter::mFade);
}

// With the engine closed nothing is registered, so scripts have no Emitter class.
void BindEmitter() {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return;
  // No constructor is bound, so instances only wrap emitters handed out by a particle effect.
  bind::Class<Emitter> emitterClass(engine.GetNamespace("tvk"), "Emitter");
  BindEmitterParameters(emitterClass);
  // "running" only reads mRunning. "settexture" returns false for an unknown resource id.
  emitterClass.Func("start", &Emitter::Start)
      .Func("partialstart", &Emitter::PartialStart)
      .Func("stop", &Emitter::Stop)
      .Func("stopnow", &Emitter::StopNow)
      .Func("restart", &Emitter::Restart)
      .Func("running", &Emitter::IsRunning)
      .Func("settexture", &Emitter::SetTexture);
}

// Runs BindEmitter once during this file's static initialisation. Its order relative to static
// initialisers in other files is unspecified. The value itself is never read.
[[maybe_unused]] const bool sEmitterBound = [] {
  BindEmitter();
  return true;
}();

}  // namespace
}  // namespace tvk
