/*
 * Holds named sound events read from XML, each reachable by an optional alias, and plays, stops
 * and tunes their instances for scripts. Deserialise fills mEvents, mOrder (file order) and the
 * alias map. Initialise joins the type group, adds each event's parameters and applies the
 * manager's volume and pitch. Update passes the object's position, velocity and forward vector to
 * every event each frame. Play starts an instance only near the listener, PlaySignal adds an AI
 * sound signal on top, and Shutdown hands the remaining instances to the manager for a timed stop
 * or stops them at once.
 */
#include "ObjectComponents/SoundPlayer.h"

#include "AI/SenseManager.h"
#include "AI/SoundModality.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "Sound/BodyVelocity.h"
#include "Sound/SoundManager.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

using SoundPlayerClass = bind::Class<SoundPlayer, mrl::ObjectComponent>;

const char* const kEventTag = "Event";
const char* const kVolumeParameter = "PARAM_GlobalVolume";
const char* const kPitchParameter = "PARAM_GlobalPitch";

// Register the component type, its object group and its script accessors at load.
const ComponentRegistrar<SoundPlayer> sRegistrar;
const ObjectGroupRegistrar<SoundPlayer> sGroup;
const ComponentAccessorBinding<SoundPlayer> sAccessors;

// The class lives in "tvk::OC", a table attached nowhere: scripts reach
// players only through "addSoundPlayer" and "getSoundPlayer".
[[maybe_unused]] const bool sScriptClass = [] {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  SoundPlayerClass(engine.GetNamespace("tvk::OC"), "SoundPlayer")
      .Func("play", &SoundPlayer::Play)
      .Func("PlaySignal", &SoundPlayer::PlaySignal)
      .Func("stop", &SoundPlayer::Stop)
      .Func("stopall", &SoundPlayer::StopAll)
      .Func("keyoff", &SoundPlayer::KeyOff);
  return true;
}();

}  // namespace

SoundPlayer::SoundPlayer(mrl::Object& owner) : WithComponentFile<Updatable>(owner, true) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element parent = node ? node->ToElement() : vlm::xml::Element();
  if (!parent) return;
  // Events are written in file order. Each event gets the first alias, in reading order, that
  // points to it, so at most one alias is written per event.
  for (const std::string& name : mOrder) {
    vlm::xml::Element element = parent.AppendElement(kEventTag);
    element.SetText(name);
    for (const std::string& alias : mAliasOrder) {
      // at() finds every alias, because each entry of mAliasOrder was added to mAliases together
      // with it.
      if (mAliases.at(alias) != name) continue;
      element.SetAttribute("name", alias);
      break;
    }
  }
}

void SoundPlayer::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element parent = node ? node->ToElement() : vlm::xml::Element();
  if (!parent) return;
  for (vlm::xml::Element element = parent.FirstChildElement(kEventTag); element;
       element = element.NextSiblingElement(kEventTag))
    ReadEvent(element);
}

// An element without text names no event: logged and passed over, the
// others are read.
void SoundPlayer::ReadEvent(const vlm::xml::Element& element) {
  if (!element.HasText()) {
    const std::string& source = vlm::XMLTools::ReadSource::Current();
    MRL_LOG(mrl::LOG_ERROR) << (source.empty() ? "Object " + mObject->GetName().GetText() : source) << ":"
                            << element.GetRow() << ": SoundPlayer \"Event\" skipped: it names no event.";
    return;
  }
  const std::string name = element.GetText();
  const std::vector<vlm::xml::Element::Attribute> attributes = element.GetAttributes();
  // The first attribute's value, whatever the attribute's name, becomes the alias; an alias
  // already taken keeps its first event.
  if (!attributes.empty() && !mAliases.contains(attributes.front().value)) {
    mAliases.emplace(attributes.front().value, name);
    mAliasOrder.push_back(attributes.front().value);
  }
  // A repeated event name is kept once, in the place where it first appeared.
  if (mEvents.try_emplace(name).second) mOrder.push_back(name);
}

// The services are looked up on each use: a component may outlive them at
// the end of the game.
void SoundPlayer::Initialise() {
  JoinTypeGroup(GetType(), *this);
  FindRequiredTransform(*this);
  SoundManager* sounds = mrl::Services::Get<SoundManager>();
  if (!sounds) return;
  for (auto& [name, soundEvent] : mEvents) {
    snd::Event info;
    // This is an info-only lookup: an event the manager does not find gets no parameters added.
    if (sounds->FindEvent(nullptr, name, snd::EVENT_INFOONLY, info)) soundEvent.AddParametersOf(info);
  }
  // Every event starts at the manager's current volume and pitch.
  SetVolume(sounds->EffectiveSoundVolume());
  SetPitch(sounds->GetPitch());
}

void SoundPlayer::Shutdown() {
  LeaveTypeGroup(GetType(), *this);
  SoundManager* sounds = mrl::Services::Get<SoundManager>();
  for (auto& [name, soundEvent] : mEvents) {
    std::vector<snd::Event> instances = soundEvent.TakeInstances();
    for (snd::Event& instance : instances) {
      // With a manager, each instance gets a timed stop after kShutdownTailSeconds; without one,
      // it is stopped and released at once.
      if (sounds)
        sounds->AddTimedStop(instance, kShutdownTailSeconds);
      else
        StopAndRelease(instance, true);
    }
  }
}

SoundEvent::Attributes SoundPlayer::AttributesOf(const Transform& transform) const {
  return {transform.mPosition, GetBodyVelocity(*mObject), transform.GetForwardVector()};
}

void SoundPlayer::Update(const mrl::GameTime&) {
  const Transform* transform = mObject->GetComponents().Get<Transform>();
  // Without a Transform, no event receives new attributes this frame.
  if (!transform) return;
  const SoundEvent::Attributes attributes = AttributesOf(*transform);
  for (auto& [name, soundEvent] : mEvents) soundEvent.Update(attributes);
}

SoundEvent* SoundPlayer::Find(const std::string& name) {
  auto found = mEvents.find(name);
  // Exact event names are tried before aliases; an alias whose event is missing finds nothing.
  if (found != mEvents.end()) return &found->second;
  const auto alias = mAliases.find(name);
  if (alias == mAliases.end()) return nullptr;
  found = mEvents.find(alias->second);
  return found == mEvents.end() ? nullptr : &found->second;
}

SoundEvent* SoundPlayer::Play(const std::string& name) {
  SoundEvent* soundEvent = Find(name);
  const Transform* transform = mObject->GetComponents().Get<Transform>();
  SoundManager* sounds = mrl::Services::Get<SoundManager>();
  // Returns null for an unknown or paused event, or when the Transform or the sound manager is
  // missing.
  if (!soundEvent || soundEvent->IsPaused() || !transform || !sounds) return nullptr;
  const float radius = sounds->GetPlayerStartRadius();
  // Squared distances avoid a square root: with a radius of 30, an object 40 away (1600 > 900)
  // plays nothing.
  if (transform->mPosition.DistanceSquared(sounds->GetListenerPosition()) > radius * radius) return nullptr;
  // Events are found by their name, so an alias plays its event.
  const auto resolved = mAliases.find(name);
  // When the name is not an event, Find succeeded through the alias, so resolved points at a valid
  // entry.
  const std::string& eventName = mEvents.contains(name) ? name : resolved->second;
  snd::Event event;
  if (!sounds->FindEvent(nullptr, eventName, snd::EVENT_DEFAULT, event)) return nullptr;
  soundEvent->Update(AttributesOf(*transform));  // the new instance starts where the object is
  soundEvent->AddInstance(event);
  event.Start();
  return soundEvent;
}

void SoundPlayer::PlaySignal(const std::string& name, int extra) {
  const SoundEvent* soundEvent = Play(name);
  if (!soundEvent) return;
  float strength = 0.0f, range = 0.0f;
  // Both parameters are required; an event lacking either one still plays, but raises no signal.
  if (!soundEvent->GetParameter("PARAM_SignalStrength", strength) || !soundEvent->GetParameter("PARAM_SignalRange", range))
    return;
  const Transform* transform = mObject->GetComponents().Get<Transform>();
  // transform is not null here, because Play returns an event only after finding a Transform.
  AddSoundModality(mrl::Services::Get<SenseManager>(), strength, range, transform->mPosition, extra, mObject);
}

void SoundPlayer::Stop(const std::string& name) {
  if (SoundEvent* soundEvent = Find(name)) soundEvent->StopAll();
}

void SoundPlayer::StopAll() {
  for (auto& [name, soundEvent] : mEvents) soundEvent.StopAll();
}

void SoundPlayer::KeyOff(const std::string& name) {
  if (SoundEvent* soundEvent = Find(name)) soundEvent->KeyOff("PARAM_Key");
}

// Shared by the volume and pitch setters, and applied to every event.
void SoundPlayer::SetOnAll(const char* parameter, float value) {
  for (auto& [name, soundEvent] : mEvents) soundEvent.SetParameter(parameter, value);
}

void SoundPlayer::SetVolume(float volume) { SetOnAll(kVolumeParameter, volume); }

void SoundPlayer::SetPitch(float pitch) { SetOnAll(kPitchParameter, pitch); }

// Pauses or unpauses every event; Play refuses a paused event.
void SoundPlayer::Pause(bool paused) {
  for (auto& [name, soundEvent] : mEvents) soundEvent.SetPaused(paused);
}

}  // namespace tvk::OC
