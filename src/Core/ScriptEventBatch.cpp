#include "Core/ScriptEventBatch.h"

#include "Core/ScriptedEvents/ScriptEvent.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"

namespace tvk {

ScriptEventBatch::ScriptEventBatch() = default;

ScriptEventBatch::~ScriptEventBatch() = default;

void ScriptEventBatch::Append(std::unique_ptr<ScriptEvent> event) {
  if (!event) return;
  if (mShutDown) {
    MRL_LOG(mrl::LOG_WARNING) << "A cut scene that has ended takes no more steps; "
                              << event->GetTypeName().GetText() << " dropped.";
    return;
  }
  if (!event->Initialise()) {
    MRL_LOG(mrl::LOG_WARNING) << "Unable to initialise script event." << event->GetTypeName().GetText();
    return;
  }
  event->mBatch = this;
  mEvents.push_back(std::move(event));
  // A step that is current as soon as it arrives begins now: the first step
  // of a batch begins while its event script still runs.
  BeginCurrent();
}

void ScriptEventBatch::BeginCurrent() {
  if (mCurrentIndex >= mEvents.size() || mCurrentIndex < mBegunCount) return;
  mBegunCount = mCurrentIndex + 1;
  mEvents[mCurrentIndex]->Begin();
}

ScriptEventBatch::StepResult ScriptEventBatch::Step(float seconds) {
  // Steps may run scripts (a command, an object's initialisation) that
  // shut this batch down or append to it, so the state is read anew after
  // every call.
  while (mCurrentIndex < mEvents.size()) {
    ScriptEvent* current = mEvents[mCurrentIndex].get();
    if (!current->Update(seconds)) return mShutDown ? StepResult::ShutDown : StepResult::Waiting;
    if (mShutDown) return StepResult::ShutDown;
    ++mCurrentIndex;
    current->End();
    if (mShutDown) return StepResult::ShutDown;
    BeginCurrent();
    if (mShutDown) return StepResult::ShutDown;
  }
  return StepResult::Finished;
}

void ScriptEventBatch::ShutdownEvents() {
  if (mShutDown) return;
  mShutDown = true;
  // By index: a step's shutdown may run scripts that append to the batch,
  // which a shut-down batch refuses, but the vector is read anew anyway.
  for (size_t index = 0; index < mEvents.size(); ++index) mEvents[index]->Shutdown();
}

mrl::Object* ScriptEventBatch::GetFocusObject() const {
  return ScriptEvent::FindLiveObject(mFocusObjectName);
}

void ScriptEventBatch::SetFocusObject(const mrl::Object* object) {
  if (object) mFocusObjectName = object->GetName();
}

}  // namespace tvk
