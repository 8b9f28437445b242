#include "ObjectComponents/Type_SoundEmitter.h"

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "Sound/SoundManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

const char* const kEmitterGroup = "EMITTER";

const ComponentRegistrar<Type_SoundEmitter> sRegistrar;
const ObjectGroupRegistrar<Type_SoundEmitter> sGroup;

}  // namespace

Type_SoundEmitter::Type_SoundEmitter(mrl::Object& owner) : WithComponentFile<Updatable>(owner, true) {}

Type_SoundEmitter::~Type_SoundEmitter() = default;

void Type_SoundEmitter::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  const MemberWriter writer = SaveValue(
      SaveValue(MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()}, "Range", mRange), "EventName",
      mEventName);
  if (!FindTransform()) SaveValue(writer, "Position", mOwnPosition.value_or(mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));
}

void Type_SoundEmitter::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  const MemberReader reader = LoadValue(LoadValue(MemberReader{this, element}, "Range", mRange), "EventName", mEventName);
  for (vlm::xml::Element child = element ? element.FirstChildElement("Vector3") : vlm::xml::Element(); child;
       child = child.NextSiblingElement("Vector3")) {
    if (child.GetAttribute("name") != "Position") continue;
    if (!mOwnPosition) mOwnPosition.emplace(0.0f, 0.0f, 0.0f);
    LoadValue(reader, "Position", *mOwnPosition);
    break;
  }
}

Transform* Type_SoundEmitter::FindTransform() const { return mObject->GetComponents().Get<Transform>(); }

void Type_SoundEmitter::Initialise() {
  JoinTypeGroup(GetType(), *this);
  mFollowsTransform = FindTransform() != nullptr;
  if (mFollowsTransform)
    mOwnPosition.reset();
  else if (!mOwnPosition)
    mOwnPosition.emplace(0.0f, 0.0f, 0.0f);
  if (!mEventName.empty()) Prepare();
}

// The sound manager is looked up on each use: a component may outlive it at
// the end of the game.
void Type_SoundEmitter::Prepare() {
  SoundManager* sounds = mrl::Services::Get<SoundManager>();
  if (!sounds) return;
  snd::Event info;
  if (sounds->FindEvent(kEmitterGroup, mEventName, snd::EVENT_INFOONLY, info)) mSoundEvent.AddParametersOf(info);
  mFlags &= ~kNotPrepared;
  mSoundEvent.SetParameter("PARAM_GlobalVolume", sounds->EffectiveSoundVolume());
  mSoundEvent.SetParameter("PARAM_GlobalPitch", sounds->GetPitch());
}

// Only the position it owns is its to drop; a Transform's stays with the
// Transform.
void Type_SoundEmitter::Shutdown() {
  LeaveTypeGroup(GetType(), *this);
  mSoundEvent.StopAll();
  mFlags = (mFlags & ~kPlaying) | kWaiting;
}

bool Type_SoundEmitter::GetPosition(mrl::Vector3<float>& position) const {
  if (mFollowsTransform) {
    const Transform* transform = FindTransform();
    if (!transform) return false;
    position = transform->mPosition;
    return true;
  }
  if (!mOwnPosition) return false;
  position = *mOwnPosition;
  return true;
}

// An emitter does not move its sound with a velocity and always faces up.
// Without a position (its Transform is gone) the instances stay where they
// are, and those that have ended are released all the same.
void Type_SoundEmitter::FollowPosition() {
  SoundEvent::Attributes attributes = mSoundEvent.GetAttributes();
  mrl::Vector3<float> position;
  if (GetPosition(position)) attributes = {position, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  mSoundEvent.Update(attributes);
}

void Type_SoundEmitter::Update(const mrl::GameTime&) {
  if (IsPlaying()) FollowPosition();
}

void Type_SoundEmitter::Start() {
  mFlags = (mFlags & ~kWaiting) | kPlaying;
  SoundManager* sounds = mrl::Services::Get<SoundManager>();
  snd::Event event;
  if (!sounds || !sounds->FindEvent(kEmitterGroup, mEventName, snd::EVENT_DEFAULT, event)) return;
  FollowPosition();  // the new instance starts where the emitter is
  mSoundEvent.AddInstance(event);
  event.Start();
  mSoundEvent.SetParameter("PARAM_GlobalVolume", sounds->EffectiveSoundVolume());
}

void Type_SoundEmitter::StopPlaying() {
  mFlags = (mFlags & ~kPlaying) | kWaiting;
  mSoundEvent.StopAll();
}

void Type_SoundEmitter::SetParameter(const std::string& name, float value) {
  if (IsPrepared()) mSoundEvent.SetParameter(name, value);
}

}  // namespace tvk::OC
