#include "SoundEvents/EventSystem.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>

#include "SoundEvents/ProjectReader.h"
#include "SoundEvents/SoundFile.h"
#include "SoundEvents/SustainRegion.h"
#include "mrl/LogManager.h"

namespace snd {

namespace {

// Live systems by id. Handles name their system by id, so that a handle
// outliving its system finds nothing instead of freed memory.
std::unordered_map<uint32_t, EventSystem*>& LiveSystems() {
  // A function-local static, built on first use.
  static std::unordered_map<uint32_t, EventSystem*> systems;
  return systems;
}

// Ids start at 1 and are never reused, so the 0 id of a default handle never names a live system.
uint32_t gNextSystemId = 1;

}  // namespace

EventSystem::EventSystem() : mId(gNextSystemId++) { LiveSystems()[mId] = this; }

EventSystem::~EventSystem() { LiveSystems().erase(mId); }

Result EventSystem::Create(EventSystem*& system) {
  // Heap-allocated; Release deletes it, so the caller must neither delete it nor use it after
  // Release.
  system = new EventSystem();
  return Result::Ok;
}

Result EventSystem::GetSystemObject(System*& system) {
  system = &mSystem;
  return Result::Ok;
}

Result EventSystem::Init(int maxChannels, unsigned) {
  // A second Init fails without touching the open system.
  if (mInitialised) return Result::EventFailed;
  if (!mSystem.Open(maxChannels)) return Result::EventFailed;
  mInitialised = true;
  // Sets the baseline for the first Update's dt.
  mLastClock = mSystem.GetClockSeconds();
  return Result::Ok;
}

Result EventSystem::Release() {
  Unload();
  mSystem.Close();
  // After this the pointer is dangling; handles still out there find no system in the registry and
  // answer InvalidHandle.
  delete this;
  return Result::Ok;
}

Result EventSystem::Update() {
  // Before Init, an Update succeeds and does nothing.
  if (!mInitialised) return Result::Ok;
  mSystem.MakeCurrent();
  mSystem.RunSilentMix();
  const double now = mSystem.GetClockSeconds();
  // dt is the clock time since the previous Update, for example 0.016 when updates come 16 ms
  // apart.
  const auto dt = static_cast<float>(now - mLastClock);
  mLastClock = now;
  for (uint32_t i = 0; i < mSlots.size(); ++i) {
    Slot& slot = mSlots[i];
    if (!slot.instance) continue;
    slot.instance->Update(dt);
    // A released slot's instance keeps running until silent and is freed here. Its generation was
    // already bumped on release.
    if (slot.released && !slot.instance->IsSounding()) FreeSlot(i);
  }
  return Result::Ok;
}

Result EventSystem::Set3DListenerAttributes(int, const Vector* position, const Vector* velocity, const Vector* forward,
                                            const Vector* up) {
  if (!mInitialised) return Result::Ok;
  mSystem.MakeCurrent();
  if (position) alListener3f(AL_POSITION, position->x, position->y, position->z);
  if (velocity) alListener3f(AL_VELOCITY, velocity->x, velocity->y, velocity->z);
  // Orientation needs both vectors; given only one of them, it is left unchanged.
  if (forward && up) {
    const ALfloat orientation[] = {forward->x, forward->y, forward->z, up->x, up->y, up->z};
    alListenerfv(AL_ORIENTATION, orientation);
  }
  return Result::Ok;
}

Result EventSystem::SetMediaPath(const std::string& path) {
  mMediaPath = path;
  return Result::Ok;
}

Result EventSystem::Load(const std::string& fileName, EventProject*& project) {
  project = nullptr;
  std::string path = fileName;
  // Names are joined to the media path unless the path is empty or the name starts with '/'. For
  // example, "ui.fev" with "data" becomes "data/ui.fev".
  if (!mMediaPath.empty() && !fileName.empty() && fileName.front() != '/') path = mMediaPath + "/" + fileName;
  ProjectReader reader(*this, path);
  std::unique_ptr<EventProject> loaded;
  const Result result = reader.Read(loaded);
  // On failure, nothing is added and the project stays null.
  if (result != Result::Ok) return result;
  project = loaded.get();
  mProjects.push_back(std::move(loaded));
  return Result::Ok;
}

Result EventSystem::Unload() {
  // Every occupied slot is freed, including released ones still fading and info-only ones.
  for (uint32_t i = 0; i < mSlots.size(); ++i)
    if (mSlots[i].instance) FreeSlot(i);
  // Their slots were freed above, so the cached info handles are stale and are dropped.
  mInfoInstances.clear();
  // Each project frees its buffers while its descriptions still exist; clearing the list then
  // destroys them.
  for (const auto& project : mProjects) project->Release();
  mProjects.clear();
  return Result::Ok;
}

Result EventSystem::GetEvent(const std::string& path, unsigned mode, Event& event) {
  event = Event();
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return Result::EventNotFound;
  const std::string first = path.substr(0, slash);
  const std::string rest = path.substr(slash + 1);
  // If the first segment names a project, the rest is looked up inside it. For example,
  // "music/menu/theme" in project "music" looks up "menu/theme".
  for (const auto& project : mProjects) {
    if (project->GetName() == first) return project->GetRoot().GetEvent(rest, mode, event);
  }
  // Otherwise the whole path is tried as a group path in each project, in load order, and the
  // first project that has it wins.
  for (const auto& project : mProjects) {
    if (project->GetRoot().FindEventDescription(path)) return project->GetRoot().GetEvent(path, mode, event);
  }
  return Result::EventNotFound;
}

Result EventSystem::GetNumProjects(int& count) const {
  count = static_cast<int>(mProjects.size());
  return Result::Ok;
}

Result EventSystem::GetProjectByIndex(int index, EventProject*& project) const {
  project = nullptr;
  if (index < 0 || index >= static_cast<int>(mProjects.size())) return Result::EventNotFound;
  project = mProjects[static_cast<size_t>(index)].get();
  return Result::Ok;
}

EventSystem::Slot* EventSystem::FindSlot(const Event& event) {
  if (event.mSlot >= mSlots.size()) return nullptr;
  Slot& slot = mSlots[event.mSlot];
  // A released slot cannot be reached even while its instance still fades out, and a stale
  // generation cannot reach a reused slot.
  if (!slot.instance || slot.released || slot.generation != event.mGeneration) return nullptr;
  return &slot;
}

EventInstance* EventSystem::Resolve(const Event& event) {
  const auto found = LiveSystems().find(event.mSystem);
  if (found == LiveSystems().end()) return nullptr;
  Slot* slot = found->second->FindSlot(event);
  return slot ? slot->instance.get() : nullptr;
}

uint32_t EventSystem::TakeFreeSlot() {
  // Freed slots are reused last-in first-out, keeping their bumped generation.
  if (!mFreeSlots.empty()) {
    const uint32_t index = mFreeSlots.back();
    mFreeSlots.pop_back();
    return index;
  }
  mSlots.emplace_back();
  return static_cast<uint32_t>(mSlots.size() - 1);
}

void EventSystem::FreeSlot(uint32_t index) {
  Slot& slot = mSlots[index];
  slot.instance.reset();
  // Each handle's lifetime ends with one generation bump. A released slot was bumped already in
  // ReleaseInstance or MakeRoomFor, so it is not bumped again here.
  if (!slot.released) ++slot.generation;
  slot.released = false;
  mFreeSlots.push_back(index);
}

bool EventSystem::MakeRoomFor(const EventDescription& description) {
  // A limit of 0 or less means no limit.
  if (description.maxInstances <= 0) return true;
  int inUse = 0;
  uint32_t oldest = 0;
  uint64_t oldestSerial = UINT64_MAX;
  for (uint32_t i = 0; i < mSlots.size(); ++i) {
    const Slot& slot = mSlots[i];
    // Counts instances of this description (compared by address) that are live, not info-only, and
    // either not yet started or still sounding. The oldest is the one with the lowest serial.
    if (!slot.instance || slot.released || slot.instance->IsInfoOnly()) continue;
    if (&slot.instance->GetDescription() != &description || !slot.instance->IsInUse()) continue;
    ++inUse;
    if (slot.instance->GetSerial() < oldestSerial) {
      oldestSerial = slot.instance->GetSerial();
      oldest = i;
    }
  }
  // With a limit of 2, a third request finds 2 in use and has to refuse or steal.
  if (inUse < description.maxInstances) return true;
  if (description.onLimit == LimitBehaviour::Refuse) return false;
  // The stolen instance goes silent at once and its handle goes stale.
  mSlots[oldest].instance->Stop(true);
  ++mSlots[oldest].generation;
  mSlots[oldest].released = true;
  FreeSlot(oldest);
  return true;
}

Result EventSystem::CreateInstance(const EventDescription& description, unsigned mode, Event& event) {
  event = Event();
  if (!mInitialised) return Result::EventFailed;
  // Info-only requests share one cached instance per description. It needs no files and is never
  // counted against the limit.
  if (mode & EVENT_INFOONLY) {
    const auto found = mInfoInstances.find(&description);
    if (found != mInfoInstances.end()) {
      event = found->second;
      return Result::Ok;
    }
  } else if (description.files.empty() || !MakeRoomFor(description)) {
    return Result::EventFailed;
  }
  const uint32_t index = TakeFreeSlot();
  Slot& slot = mSlots[index];
  // Serials only grow, so they give the creation order that stealing uses.
  slot.instance = std::make_unique<EventInstance>(*this, description, mNextSerial++, (mode & EVENT_INFOONLY) != 0);
  event = Event(mId, index, slot.generation);
  if (mode & EVENT_INFOONLY) mInfoInstances[&description] = event;
  return Result::Ok;
}

void EventSystem::ReleaseInstance(const Event& event) {
  Slot* slot = FindSlot(event);
  // Stale or already-released handles and info-only instances are ignored.
  if (!slot || slot->instance->IsInfoOnly()) return;
  // The handle dies now; a sounding voice fades out and frees its slot later.
  slot->released = true;
  ++slot->generation;
  slot->instance->Stop(false);
  // If Stop freed the source at once, or the voice had already ended, the slot is freed now;
  // otherwise Update frees it when the fade ends.
  if (!slot->instance->IsSounding()) FreeSlot(event.mSlot);
}

void EventSystem::LoadBuffers(const EventDescription& description) {
  // Loads at most once per description; streamed events never use buffers.
  if (!mInitialised || description.stream || mBuffers.count(&description)) return;
  mSystem.MakeCurrent();
  // The entry exists before any file is read, so a later call skips it even if every file failed.
  std::vector<unsigned>& buffers = mBuffers[&description];
  for (const std::string& path : description.files) {
    SoundFile file;
    std::vector<float> samples;
    ALuint buffer = 0;
    // A file that fails is logged and leaves a 0 entry, which keeps buffer indices aligned with
    // file indices. If that file is picked, GetBuffer returns 0 and Start fails.
    if (!file.Open(path, description.is3D) || !file.ReadWhole(samples)) {
      MRL_LOG(mrl::LOG_ERROR) << "Cannot read sound file " << path << ": " << file.GetError();
    } else {
      alGetError();
      alGenBuffers(1, &buffer);
      const ALenum format = file.GetOutputChannels() == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
      alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(float)),
                   file.GetSampleRate());
      if (description.loop == LoopMode::Sustain) {
        // Frames are samples per channel: 88200 stereo samples give 44100 frames.
        const int64_t frames = static_cast<int64_t>(samples.size()) / file.GetOutputChannels();
        const SustainRegion region = SustainRegion::InFrames(description, file.GetSampleRate(), frames);
        const ALint points[] = {static_cast<ALint>(region.start), static_cast<ALint>(region.end)};
        // Loop points are in frames; the source loops between them until KeyOff switches looping
        // off.
        alBufferiv(buffer, AL_LOOP_POINTS_SOFT, points);
      }
      // An error from any step since the error was cleared discards the buffer and stores 0.
      if (alGetError() != AL_NO_ERROR) {
        MRL_LOG(mrl::LOG_ERROR) << "OpenAL refused the sound of " << path;
        alDeleteBuffers(1, &buffer);
        buffer = 0;
      }
    }
    buffers.push_back(buffer);
  }
}

unsigned EventSystem::GetBuffer(const EventDescription& description, size_t file) {
  LoadBuffers(description);
  const auto found = mBuffers.find(&description);
  // 0 when the description has no buffers, as before Init, or when the index is past the file
  // list.
  if (found == mBuffers.end() || file >= found->second.size()) return 0;
  return found->second[file];
}

void EventSystem::DeleteBuffers(const EventDescription& description) {
  const auto found = mBuffers.find(&description);
  if (found == mBuffers.end()) return;
  mSystem.MakeCurrent();
  for (unsigned buffer : found->second)
    if (buffer) alDeleteBuffers(1, &buffer);
  mBuffers.erase(found);
}

void EventSystem::FreeEventData(const std::vector<const EventDescription*>& descriptions) {
  for (uint32_t i = 0; i < mSlots.size(); ++i) {
    Slot& slot = mSlots[i];
    // Info-only instances survive; released slots still fading are freed too.
    if (!slot.instance || slot.instance->IsInfoOnly()) continue;
    if (std::find(descriptions.begin(), descriptions.end(), &slot.instance->GetDescription()) == descriptions.end())
      continue;
    slot.instance->Stop(true);
    FreeSlot(i);
  }
  // Buffers are deleted only after the sources using them are freed, since OpenAL will not delete
  // a buffer still attached to a source.
  for (const EventDescription* description : descriptions) DeleteBuffers(*description);
}

}  // namespace snd
