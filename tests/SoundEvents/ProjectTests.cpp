// Reading event project files: a damaged project logs each fault with its
// line and keeps everything that is sound.
#include <fstream>
#include <iterator>

#include "SoundEvents/SoundFile.h"
#include "SoundTestSupport.h"

namespace snd::test {
namespace {

// No project is loaded in SetUp; each test loads its own.
class ProjectTest : public LoopbackTest {};

struct DamagedCase {
  const char* element;   // one damaged element, placed inside group "G"
  const char* message;   // what the log says about it
};

// Google Test uses PrintTo to name each parameter in failure output, and only the element is
// printed.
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

// One case per kind of fault: missing or slashed names, duplicates, bad attribute values, unknown
// attributes and elements, unreadable or empty files, crossed ranges, numbers too large for their
// field, parameter faults and unnamed groups.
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
                      // Numbers beyond their documented ranges, which would convert out of an integer's range.
                      DamagedCase{"<Event name=\"e\" max-instances=\"1e30\"><File>tone.wav</File></Event>", "\"max-instances\" has the bad value \"1e30\""},
                      DamagedCase{"<Event name=\"e\" loop=\"sustain\" sustain-start=\"0\" sustain-end=\"1e30\"><File>tone.wav</File></Event>", "\"sustain-end\" has the bad value \"1e30\""},
                      DamagedCase{"<Event name=\"e\" fadeout=\"inf\" volume=\"1e30\"><File>tone.wav</File></Event>", "\"volume\" has the bad value \"1e30\""},
                      DamagedCase{"<Event name=\"e\"><File>tone.wav</File><Parameter name=\"p\" max=\"3e38\"/></Event>", "\"max\" has the bad value \"3e38\""},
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
  // The event has no playable file, yet it stays in the project. A normal instance is refused,
  // while an info-only instance still exposes its parameters.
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
  // The bad volume keeps its default, and the attributes after it still apply.
  EXPECT_TRUE(IsActive(event)) << "loop=\"whole\" after the bad volume still holds";
  // A level above 0.2 shows the bad value left the event audible.
  EXPECT_GT(Rms(Render(0.2)), 0.2);
}

TEST_F(ProjectTest, FilesThatAreNotProjectsAreRefusedWithALogLine) {
  EventProject* project = nullptr;
  // An absent file answers EventNotFound; cut-off XML and a wrong root answer EventFailed.
  EXPECT_EQ(mEvents->Load("absent.xml", project), Result::EventNotFound);
  EXPECT_TRUE(Logged("Cannot open the event project"));
  EXPECT_EQ(LoadProject("<EventProject name=\"P\"><Group name=\"G\">", "broken.xml"), Result::EventFailed);
  EXPECT_TRUE(Logged("broken.xml"));
  EXPECT_EQ(LoadProject("<Sounds/>", "other.xml"), Result::EventFailed);
  EXPECT_TRUE(Logged("the root element is not \"EventProject\""));
  int count = -1;
  mEvents->GetNumProjects(count);
  // None of the three refused loads adds a project.
  EXPECT_EQ(count, 0);
}

TEST_F(ProjectTest, NestedGroupsFormPathsAndOneFileIsPickedPerStart) {
  ASSERT_EQ(LoadProject(R"(<EventProject name="P">
    <Group name="A"><Group name="B"><Group name="C">
      <Event name="e"><File>tone.wav</File><File>tone.ogg</File><File>tone.flac</File></Event>
    </Group></Group></Group></EventProject>)"),
            Result::Ok);
  // The event path joins the nested group names. Six starts each must sound, whichever of the
  // three files is picked, and each instance is stopped and released before the next.
  for (int i = 0; i < 6; ++i) {
    Event event = Play("A/B/C/e");
    EXPECT_GT(Rms(Render(0.1)), 0.05);
    event.Stop(true);
    event.Release();
  }
}

// A copy of a FLAC file whose header claims 2^36 - 1 frames: the 36-bit
// sample count of its stream information (bytes 21 to 25) set to all ones.
void ClaimEveryFrame(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must hold at least 26 bytes and begin with the FLAC marker before any byte is
  // changed.
  ASSERT_GT(bytes.size(), 26u);
  ASSERT_EQ(bytes.substr(0, 4), "fLaC");
  // In FLAC stream information the low four bits of byte 21 are the top of the sample count. The
  // OR keeps the high four bits, which belong to the bits-per-sample field.
  bytes[21] = static_cast<char>(bytes[21] | 0x0f);
  for (int i = 22; i < 26; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(0xff);
  std::ofstream(to, std::ios::binary) << bytes;
}

// A header's frame count is checked before it sizes anything: held whole,
// such a file is refused at load with its line; streamed, it plays what it
// holds in chunks and ends. The rest of the project plays on.
TEST_F(ProjectTest, AFileClaimingEveryFrameIsRefusedHeldAndStreamedInChunks) {
  // The click file is copied, with its header changed, to endless.flac.
  ClaimEveryFrame(mFolder / "click.flac", mFolder / "endless.flac");
  SoundFile file;
  ASSERT_TRUE(file.Open((mFolder / "endless.flac").string(), false));
  ASSERT_EQ(file.GetFrames(), (int64_t{1} << 36) - 1) << "libsndfile believes the header";
  // The claimed count is too large to hold whole. ReadWhole refuses and leaves the vector empty,
  // so nothing is sized from the claim.
  EXPECT_FALSE(file.FitsHeld());
  std::vector<float> samples;
  EXPECT_FALSE(file.ReadWhole(samples));
  EXPECT_TRUE(samples.empty());

  ASSERT_EQ(LoadProject(R"(<EventProject name="P"><Group name="G">
    <Event name="held"><File>endless.flac</File></Event>
    <Event name="streamed" stream="true"><File>endless.flac</File></Event>
    <Event name="good" loop="whole"><File>tone.wav</File></Event>
  </Group></EventProject>)"),
            Result::Ok);
  EXPECT_TRUE(Logged("project.xml:2:")) << "the refusal names its file and line";
  // 68719476735 is 2^36 - 1, the count ClaimEveryFrame writes.
  EXPECT_TRUE(Logged("endless.flac claims 68719476735 frames"));
  Event held;
  EXPECT_EQ(mEvents->GetEvent("G/held", EVENT_DEFAULT, held), Result::EventFailed);
  Event streamed = Play("G/streamed");
  // The streamed event plays the real audio at first and ends within the next 0.3 s.
  EXPECT_GT(Rms(Render(0.1)), 0.05);
  Render(0.3);
  EXPECT_FALSE(IsActive(streamed)) << "the stream ends where the data does";
  Play("G/good");
  EXPECT_GT(Rms(Render(0.2)), 0.05);
}

}  // namespace
}  // namespace snd::test

namespace snd::test {
namespace {

// The game's own project loads without a fault and every event in it sounds.
TEST_F(ProjectTest, GameProjectLoadsCleanAndEveryEventSounds) {
  // The game's media folder is used, and the project is loaded into mProject.
  mEvents->SetMediaPath(TVK_GAME_DIR "/sounds");
  ASSERT_EQ(mEvents->Load("Tavik.xml", mProject), Result::Ok);
  // The message is evaluated only when the expectation fails, so front() is read only when the
  // list is non-empty.
  EXPECT_TRUE(mLog->GetMessages().empty()) << mLog->GetMessages().front().text;
  for (const char* path : {"SOUND/click", "SOUND/drone", "MUSIC/theme", "AMBIENT/hum", "EMITTER/machine"}) {
    Event event = Get(path);
    EventParameter volume;
    ASSERT_EQ(event.GetParameter("PARAM_GlobalVolume", volume), Result::Ok) << path;
    // The volume is set to 1 before the start, so the level check does not depend on the
    // parameter's starting value.
    volume.SetValue(1.0f);
    event.Start();
    EXPECT_GT(Rms(Render(0.2)), 0.01) << path;
    // Each event is stopped and released before the next, so the next level is measured alone.
    event.Stop(true);
    event.Release();
  }
}

}  // namespace
}  // namespace snd::test
