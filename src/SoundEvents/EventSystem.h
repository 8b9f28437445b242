#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SoundEvents/Event.h"
#include "SoundEvents/EventInstance.h"
#include "SoundEvents/EventProject.h"
#include "SoundEvents/Result.h"
#include "SoundEvents/System.h"
#include "SoundEvents/Types.h"

namespace snd {

// The root of the layer: the device (System), the loaded projects, the
// sound data and every event instance. Made by Create and destroyed by
// Release; main thread only.
//
//   EventSystem* events = nullptr;
//   EventSystem::Create(events);
//   events->Init(64, 0);
//   events->SetMediaPath("sounds");
//   events->Load("tavik.xml", project);
//   ... each frame: events->Set3DListenerAttributes(...); events->Update();
//   events->Release();
class EventSystem {
 public:
  static Result Create(EventSystem*& system);

  Result GetSystemObject(System*& system);
  // Opens the output chosen on the System object with up to maxChannels
  // voices. The flags are accepted for callers that pass them; OpenAL's
  // world is right-handed already.
  Result Init(int maxChannels, unsigned flags);
  // Stops every voice, frees everything and deletes the system; every
  // handle answers InvalidHandle from then on.
  Result Release();
  // Moves fades on, feeds streams and frees voices that ended.
  Result Update();
  Result Set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                 const Vector* up);
  Result SetMediaPath(const std::string& path);
  // Reads a project file below the media path. A damaged project logs every
  // fault and keeps the rest; a file that cannot be read or parsed at all
  // answers EventNotFound or EventFailed.
  Result Load(const std::string& fileName, EventProject*& project);
  // Frees every project and its instances.
  Result Unload();
  // "group/sub/event", optionally preceded by the project's name.
  Result GetEvent(const std::string& path, unsigned mode, Event& event);
  Result GetNumProjects(int& count) const;
  Result GetProjectByIndex(int index, EventProject*& project) const;

  // Used by the layer's own classes.
  static EventInstance* Resolve(const Event& event);
  Result CreateInstance(const EventDescription& description, unsigned mode, Event& event);
  unsigned GetBuffer(const EventDescription& description, size_t file);
  void LoadBuffers(const EventDescription& description);
  // Stops and releases the instances of the events, frees their data.
  void FreeEventData(const std::vector<const EventDescription*>& descriptions);
  void ReleaseInstance(const Event& event);
  void MakeCurrent() const { mSystem.MakeCurrent(); }
  float GetRolloffScale() const { return mSystem.GetRolloffScale(); }
  const std::string& GetMediaPath() const { return mMediaPath; }

 private:
  struct Slot {
    uint32_t generation = 1;
    bool released = false;
    std::unique_ptr<EventInstance> instance;
  };

  EventSystem();
  ~EventSystem();
  Slot* FindSlot(const Event& event);
  bool MakeRoomFor(const EventDescription& description);
  uint32_t TakeFreeSlot();
  void FreeSlot(uint32_t index);
  void DeleteBuffers(const EventDescription& description);

  uint32_t mId;
  System mSystem;
  bool mInitialised = false;
  std::string mMediaPath;
  std::vector<std::unique_ptr<EventProject>> mProjects;
  std::vector<Slot> mSlots;
  std::vector<uint32_t> mFreeSlots;
  std::map<const EventDescription*, Event> mInfoInstances;
  std::map<const EventDescription*, std::vector<unsigned>> mBuffers;
  uint64_t mNextSerial = 1;
  double mLastClock = 0.0;
};

}  // namespace snd
