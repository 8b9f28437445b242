// Reading event project files: a damaged project logs each fault with its
// line and keeps everything that is sound.
#include "SoundTestSupport.h"

namespace snd::test {
namespace {

class ProjectTest : public LoopbackTest {};

struct DamagedCase {
  const char* element;   // one damaged element, placed inside group "G"
  const char* message;   // what the log says about it
};

void PrintTo(const DamagedCase& damaged, std::ostream* out) { *out << damaged.element; }

class DamagedProjectTest : public ProjectTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedProjectTest, LogsTheFaultWithItsLineAndLoadsTheRest) {
  const std::string xml = std::string("<EventProject name=\"P\">\n<Group name=\"G\">\n") + GetParam().element +
                          "\n<Event name=\"good\" loop=\"whole\"><File>tone.wav</File></Event>\n</Group>\n</EventProject>\n";
  ASSERT_EQ(LoadProject(xml), Result::Ok);
  EXPECT_TRUE(Logged(GetParam().message)) << GetParam().element;
  EXPECT_TRUE(Logged("project.xml:3:")) << "the fault names its file and line";
  Play("G/good");
  EXPECT_GT(Rms(Render(0.2)), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedProjectTest,
    ::testing::Values(DamagedCase{"<Event><File>tone.wav</File></Event>", "an event needs a name"},
                      DamagedCase{"<Event name=\"a/b\"><File>tone.wav</File></Event>", "an event needs a name"},
                      DamagedCase{"<Event name=\"e\"><File>tone.wav</File></Event><Event name=\"e\"/>", "a second event \"e\""},
                      DamagedCase{"<Event name=\"e\" volume=\"loud\"><File>tone.wav</File></Event>", "\"volume\" has the bad value \"loud\""},
                      DamagedCase{"<Event name=\"e\" pitch=\"-1\"><File>tone.wav</File></Event>", "\"pitch\" has the bad value"},
                      DamagedCase{"<Event name=\"e\" loop=\"forever\"><File>tone.wav</File></Event>", "\"loop\" has the bad value \"forever\""},
                      DamagedCase{"<Event name=\"e\" mode=\"4d\"><File>tone.wav</File></Event>", "\"mode\" has the bad value"},
                      DamagedCase{"<Event name=\"e\" on-limit=\"maybe\"><File>tone.wav</File></Event>", "\"on-limit\" has the bad value"},
                      DamagedCase{"<Event name=\"e\" colour=\"red\"><File>tone.wav</File></Event>", "unknown attribute \"colour\""},
                      DamagedCase{"<Event name=\"e\"><File>missing.ogg</File></Event>", "missing.ogg cannot be read"},
                      DamagedCase{"<Event name=\"e\"><File></File></Event>", "a \"File\" without a file name"},
                      DamagedCase{"<Event name=\"e\"><Sound>tone.wav</Sound></Event>", "unknown element \"Sound\""},
                      DamagedCase{"<Event name=\"e\" loop=\"sustain\" sustain-start=\"0.3\" sustain-end=\"0.1\"><File>tone.wav</File></Event>", "needs sustain-end after sustain-start"},
                      DamagedCase{"<Event name=\"e\" min-distance=\"5\" max-distance=\"1\" mode=\"3d\"><File>tone.wav</File></Event>", "max-distance is below min-distance"},
                      DamagedCase{"<Event name=\"e\"><File>tone.wav</File><Parameter min=\"0\"/></Event>", "a parameter without a name"},
                      DamagedCase{"<Event name=\"e\"><File>tone.wav</File><Parameter name=\"p\" min=\"1\" max=\"0\"/></Event>", "max below min"},
                      DamagedCase{"<Event name=\"e\"><File>tone.wav</File><Parameter name=\"p\" effect=\"echo\"/></Event>", "\"effect\" has the bad value \"echo\""},
                      DamagedCase{"<Event name=\"e\"><File>tone.wav</File><Parameter name=\"p\"/><Parameter name=\"p\"/></Event>", "a second parameter \"p\""},
                      DamagedCase{"<Group><Event name=\"x\"><File>tone.wav</File></Event></Group>", "a group needs a name"},
                      DamagedCase{"<Bank name=\"x\"/>", "unknown element \"Bank\""}));

TEST_F(ProjectTest, EventWithoutPlayableFilesStaysForInformationButNeverStarts) {
  ASSERT_EQ(LoadProject(R"(<EventProject name="P"><Group name="G">
    <Event name="mute"><File>gone.wav</File><Parameter name="PARAM_SignalRange" min="0" max="30"/></Event>
  </Group></EventProject>)"),
            Result::Ok);
  EXPECT_TRUE(Logged("has no playable file"));
  Event event;
  EXPECT_EQ(mEvents->GetEvent("G/mute", EVENT_DEFAULT, event), Result::EventFailed);
  Event info = Get("G/mute", EVENT_INFOONLY);
  EventParameter range;
  EXPECT_EQ(info.GetParameter("PARAM_SignalRange", range), Result::Ok);
}

TEST_F(ProjectTest, BadValueKeepsTheDefaultAndTheRestOfTheEvent) {
  ASSERT_EQ(LoadProject(R"(<EventProject name="P"><Group name="G">
    <Event name="e" volume="loud" loop="whole"><File>tone.wav</File></Event>
  </Group></EventProject>)"),
            Result::Ok);
  Event event = Play("G/e");
  Render(1.0);
  EXPECT_TRUE(IsActive(event)) << "loop=\"whole\" after the bad volume still holds";
  EXPECT_GT(Rms(Render(0.2)), 0.2);
}

TEST_F(ProjectTest, FilesThatAreNotProjectsAreRefusedWithALogLine) {
  EventProject* project = nullptr;
  EXPECT_EQ(mEvents->Load("absent.xml", project), Result::EventNotFound);
  EXPECT_TRUE(Logged("Cannot open the event project"));
  EXPECT_EQ(LoadProject("<EventProject name=\"P\"><Group name=\"G\">", "broken.xml"), Result::EventFailed);
  EXPECT_TRUE(Logged("broken.xml"));
  EXPECT_EQ(LoadProject("<Sounds/>", "other.xml"), Result::EventFailed);
  EXPECT_TRUE(Logged("the root element is not \"EventProject\""));
  int count = -1;
  mEvents->GetNumProjects(count);
  EXPECT_EQ(count, 0);
}

TEST_F(ProjectTest, NestedGroupsFormPathsAndOneFileIsPickedPerStart) {
  ASSERT_EQ(LoadProject(R"(<EventProject name="P">
    <Group name="A"><Group name="B"><Group name="C">
      <Event name="e"><File>tone.wav</File><File>tone.ogg</File><File>tone.flac</File></Event>
    </Group></Group></Group></EventProject>)"),
            Result::Ok);
  for (int i = 0; i < 6; ++i) {
    Event event = Play("A/B/C/e");
    EXPECT_GT(Rms(Render(0.1)), 0.05);
    event.Stop(true);
    event.Release();
  }
}

}  // namespace
}  // namespace snd::test

namespace snd::test {
namespace {

// The game's own project loads without a fault and every event in it sounds.
TEST_F(ProjectTest, GameProjectLoadsCleanAndEveryEventSounds) {
  mEvents->SetMediaPath(TVK_GAME_DIR "/sounds");
  ASSERT_EQ(mEvents->Load("Tavik.xml", mProject), Result::Ok);
  EXPECT_TRUE(mLog->GetMessages().empty()) << mLog->GetMessages().front().text;
  for (const char* path : {"SOUND/click", "SOUND/drone", "MUSIC/theme", "AMBIENT/hum", "EMITTER/machine"}) {
    Event event = Get(path);
    EventParameter volume;
    ASSERT_EQ(event.GetParameter("PARAM_GlobalVolume", volume), Result::Ok) << path;
    volume.SetValue(1.0f);
    event.Start();
    EXPECT_GT(Rms(Render(0.2)), 0.01) << path;
    event.Stop(true);
    event.Release();
  }
}

}  // namespace
}  // namespace snd::test
