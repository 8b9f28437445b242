// Results, handles and their generations, instance limits, lookups.
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "SoundTestSupport.h"

namespace snd::test {
namespace {

class HandleTest : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    // The ASSERT in SetUp ends the test if the shared project cannot be loaded.
    ASSERT_EQ(LoadProject(sTestProject), Result::Ok);
  }
};

// An unknown event, group, sub-path or parameter answers EventNotFound in every case rather than a
// general failure.
TEST_F(HandleTest, UnknownEventGroupAndParameterAnswerNotFound) {
  Event event;
  EXPECT_EQ(mEvents->GetEvent("SOUND/nothing", EVENT_DEFAULT, event), Result::EventNotFound);
  EXPECT_EQ(mEvents->GetEvent("NOGROUP/tone", EVENT_DEFAULT, event), Result::EventNotFound);
  EventGroup* group = nullptr;
  EXPECT_EQ(mProject->GetGroup("NOGROUP", true, group), Result::EventNotFound);
  ASSERT_EQ(mProject->GetGroup("SOUND", true, group), Result::Ok);
  EXPECT_EQ(group->GetEvent("sub/nothing", EVENT_DEFAULT, event), Result::EventNotFound);
  event = Get("SOUND/tone");
  EventParameter parameter;
  EXPECT_EQ(event.GetParameter("PARAM_Nothing", parameter), Result::EventNotFound);
  // "tone" has three parameters, so index 3 is one past the end.
  EXPECT_EQ(event.GetParameterByIndex(3, parameter), Result::EventNotFound);
  // The failed lookups left the parameter unfilled, so it is an invalid handle.
  EXPECT_EQ(parameter.SetValue(1.0f), Result::InvalidHandle);
}

TEST_F(HandleTest, EventsAreFoundByNameInTheirGroupOrByPathWithOrWithoutTheProject) {
  EventGroup* sound = nullptr;
  ASSERT_EQ(mProject->GetGroup("SOUND", true, sound), Result::Ok);
  std::string path;
  Event event;
  ASSERT_EQ(sound->GetEvent("sub/deep", EVENT_DEFAULT, event), Result::Ok);
  // The path reported is group-relative and does not include the project name.
  event.GetInfo(nullptr, &path);
  EXPECT_EQ(path, "SOUND/sub/deep");
  // The event system takes a path with or without the leading project name "Test".
  EXPECT_EQ(mEvents->GetEvent("Test/SOUND/sub/deep", EVENT_DEFAULT, event), Result::Ok);
  EXPECT_EQ(mEvents->GetEvent("SOUND/click", EVENT_DEFAULT, event), Result::Ok);
}

TEST_F(HandleTest, GroupsKeepProjectOrder) {
  int count = 0;
  ASSERT_EQ(mProject->GetNumGroups(count), Result::Ok);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    EventGroup* group = nullptr;
    ASSERT_EQ(mProject->GetGroupByIndex(i, true, group), Result::Ok);
    int index = -1;
    std::string name;
    group->GetInfo(&index, &name);
    // The index a group reports matches its position in the project file.
    EXPECT_EQ(index, i);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SOUND", "MUSIC", "AMBIENT", "EMITTER"}));
  EventGroup* group = nullptr;
  // There are four groups, so index 4 is one past the end.
  EXPECT_EQ(mProject->GetGroupByIndex(4, true, group), Result::EventNotFound);
}

TEST_F(HandleTest, ReleasedHandleAnswersInvalidAndNeverReachesItsSlotsNextInstance) {
  Event old = Get("SOUND/click");
  ASSERT_EQ(old.Release(), Result::Ok);
  Event next = Get("SOUND/wav");  // takes the freed slot
  unsigned state = 0;
  // The old handle keeps its generation, so once the slot holds the new instance every call
  // through the old handle is refused.
  EXPECT_EQ(old.GetState(state), Result::InvalidHandle);
  EXPECT_EQ(old.Start(), Result::InvalidHandle);
  EXPECT_EQ(old.Stop(), Result::InvalidHandle);
  EXPECT_EQ(old.SetPaused(true), Result::InvalidHandle);
  EXPECT_EQ(old.Release(), Result::InvalidHandle);
  EXPECT_EQ(next.GetState(state), Result::Ok);
  bool paused = true;
  EXPECT_EQ(next.GetPaused(paused), Result::Ok);
  EXPECT_FALSE(paused);
  // A default-constructed Event is invalid from the start.
  EXPECT_EQ(Event().Start(), Result::InvalidHandle);
}

TEST_F(HandleTest, EveryHandleAnswersInvalidAfterTheSystemIsReleased) {
  Event playing = Play("SOUND/wav");
  Event info = Get("SOUND/tone", EVENT_INFOONLY);
  EventParameter parameter;
  ASSERT_EQ(info.GetParameterByIndex(0, parameter), Result::Ok);
  mEvents->Release();
  mEvents = nullptr;
  unsigned state = 0;
  float value = 0.0f;
  // The playing instance, the info-only instance and a parameter handle all become invalid
  // together when the system is released.
  EXPECT_EQ(playing.GetState(state), Result::InvalidHandle);
  EXPECT_EQ(info.GetState(state), Result::InvalidHandle);
  EXPECT_EQ(parameter.GetValue(value), Result::InvalidHandle);
}

TEST_F(HandleTest, InstanceLimitStealsTheOldestOrRefuses) {
  Event first = Play("SOUND/steal");
  Event second = Play("SOUND/steal");
  Event third = Play("SOUND/steal");
  unsigned state = 0;
  // "steal" has room for two: the third start takes the oldest instance's place, so the first
  // handle is now invalid.
  EXPECT_EQ(first.GetState(state), Result::InvalidHandle);
  EXPECT_TRUE(IsActive(second));
  EXPECT_TRUE(IsActive(third));

  Play("SOUND/refuse");
  // "refuse" also has room for two. The third request fails with EventFailed and leaves the handle
  // equal to a default Event.
  Event kept = Play("SOUND/refuse");
  Event refused;
  EXPECT_EQ(mEvents->GetEvent("SOUND/refuse", EVENT_DEFAULT, refused), Result::EventFailed);
  EXPECT_EQ(refused, Event());
  // A finished or released instance makes room again.
  kept.Stop(true);
  EXPECT_EQ(mEvents->GetEvent("SOUND/refuse", EVENT_DEFAULT, refused), Result::Ok);
}

TEST_F(HandleTest, InfoOnlyInstanceListsParametersInOrderAndNeverStarts) {
  Event info = Get("SOUND/tone", EVENT_INFOONLY);
  // An info-only instance can never start.
  EXPECT_EQ(info.Start(), Result::EventFailed);
  unsigned state = 0;
  ASSERT_EQ(info.GetState(state), Result::Ok);
  EXPECT_TRUE(state & EVENT_STATE_INFOONLY);
  int count = 0;
  ASSERT_EQ(info.GetNumParameters(count), Result::Ok);
  // The parameters come back in file order: volume, pitch, then key.
  ASSERT_EQ(count, 3);
  const char* expected[] = {"PARAM_GlobalVolume", "PARAM_GlobalPitch", "PARAM_Key"};
  for (int i = 0; i < count; ++i) {
    EventParameter parameter;
    ASSERT_EQ(info.GetParameterByIndex(i, parameter), Result::Ok);
    int index = -1;
    std::string name;
    float min = -1.0f, max = -1.0f, value = -1.0f;
    parameter.GetInfo(&index, &name);
    parameter.GetRange(min, max);
    parameter.GetValue(value);
    EXPECT_EQ(index, i);
    EXPECT_EQ(name, expected[i]);
    EXPECT_EQ(value, min);  // parameters start at the lower end
  }
  // Asking again for the info-only instance returns the same handle, not a new one.
  EXPECT_EQ(Get("SOUND/tone", EVENT_INFOONLY), info);
}

TEST_F(HandleTest, ParameterValuesAreClampedToTheirRange) {
  Event event = Get("SOUND/tone");
  EventParameter volume;
  ASSERT_EQ(event.GetParameter("PARAM_GlobalVolume", volume), Result::Ok);
  float value = 0.0f;
  // The volume range is 0 to 1, so 3 reads back as 1 and -2 reads back as 0.
  volume.SetValue(3.0f);
  volume.GetValue(value);
  EXPECT_EQ(value, 1.0f);
  volume.SetValue(-2.0f);
  volume.GetValue(value);
  EXPECT_EQ(value, 0.0f);
}

TEST_F(HandleTest, FreeingAGroupsDataStopsItsInstances) {
  Event event = Play("SOUND/wav");
  EventGroup* sound = nullptr;
  ASSERT_EQ(mProject->GetGroup("SOUND", true, sound), Result::Ok);
  ASSERT_EQ(sound->LoadEventData(), Result::Ok);
  // Freeing the group's data ends its playing instance, invalidates the handle and silences the
  // output.
  ASSERT_EQ(sound->FreeEventData(nullptr, true), Result::Ok);
  unsigned state = 0;
  EXPECT_EQ(event.GetState(state), Result::InvalidHandle);
  EXPECT_LT(Rms(Render(0.1)), 1e-4);
  // The comma makes Play run before Render, so the measured audio includes the new instance. The
  // data is loaded again on demand.
  EXPECT_GT((Play("SOUND/wav"), Rms(Render(0.1))), 0.05);  // loads again on demand
}

TEST(ResultTest, EveryResultHasItsOwnText) {
  const Result results[] = {Result::Ok, Result::InvalidHandle, Result::EventFailed, Result::EventNotFound};
  std::set<std::string> texts;
  for (Result result : results) texts.insert(ErrorString(result));
  EXPECT_EQ(texts.size(), 4u);
  // Beyond having distinct texts, three results are pinned to fixed numeric values, so renumbering
  // the enum fails this test.
  EXPECT_EQ(static_cast<int>(Result::InvalidHandle), 36);
  EXPECT_EQ(static_cast<int>(Result::EventFailed), 85);
  EXPECT_EQ(static_cast<int>(Result::EventNotFound), 91);
}

TEST(NoSoundTest, SilentOutputRunsVoicesOnTheClock) {
  EventSystem* events = nullptr;
  System* system = nullptr;
  ASSERT_EQ(EventSystem::Create(events), Result::Ok);
  events->GetSystemObject(system);
  system->SetOutput(Output::NoSound);
  ASSERT_EQ(events->Init(8, 0), Result::Ok);
  // Room for 64 frames of two channels.
  std::vector<float> buffer(2 * 64);
  // With no sound output there is nothing to loop back, so rendering is refused.
  EXPECT_EQ(system->RenderLoopback(buffer.data(), 64), Result::EventFailed);
  // The process id keeps the folder unique when test runs overlap.
  const std::string folder = ::testing::TempDir() + "tvk_nosound_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  WriteTone(folder + "/click.wav", FileKind::Wav, 0.05, 882.0);
  std::ofstream(folder + "/p.xml") << R"(<EventProject name="P"><Group name="G"><Event name="click"><File>click.wav</File></Event></Group></EventProject>)";
  events->SetMediaPath(folder);
  EventProject* project = nullptr;
  ASSERT_EQ(events->Load("p.xml", project), Result::Ok);
  Event event;
  ASSERT_EQ(events->GetEvent("G/click", EVENT_DEFAULT, event), Result::Ok);
  ASSERT_EQ(event.Start(), Result::Ok);
  unsigned state = 0;
  // Up to 100 updates, each after a 10 ms sleep, wait for the 0.05 s click to end. The loop also
  // stops if GetState fails, leaving state at its last value.
  for (int i = 0; i < 100 && event.GetState(state) == Result::Ok && (state & EVENT_STATE_CHANNELSACTIVE); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    events->Update();
  }
  EXPECT_EQ(state & EVENT_STATE_CHANNELSACTIVE, 0u);
  events->Release();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace snd::test
