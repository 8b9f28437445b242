/*
 * Implements the sound test fixture. SetUp fetches the sound manager service. StartSound writes a
 * project of test events and generated tone files into the scratch folder, then starts the manager
 * on loopback output and binds the services for scripts. Frames advances game time in steps of
 * 1/60 s: each step updates the manager, then the components, then renders the frame's mix so
 * tests can measure it. A test must start the sound before Frames or sound scripts are used. The
 * remaining helpers build objects from XML and read an instance's parameters and state.
 */
#include "SoundFixture.h"

#include "Core/OCUpdateDrawHandler.h"
#include "SoundEvents/EventParameter.h"
#include "SoundEvents/System.h"
#include "SoundTestSupport.h"
#include "mrl/GameTime.h"
#include "mrl/Services.h"

namespace tvk::test {

// Events the tests name: tone, theme and hum loop a 0.5 s file, while click, blip and knock play a
// 0.1 s file once. The name "single" exists in both SOUND and MUSIC, so a lookup needs the group
// as well as the name.
const char* const sSoundTestProject = R"(<EventProject name="Test">
  <Group name="SOUND">
    <Event name="tone" loop="whole" fadeout="0.1">
      <File>tone.wav</File>
      <Parameter name="PARAM_GlobalVolume" min="0" max="1" effect="volume"/>
      <Parameter name="PARAM_GlobalPitch" min="0" max="1" effect="pitch" from="1" to="2"/>
      <Parameter name="PARAM_Key"/>
    </Event>
    <Event name="spot" mode="3d" min-distance="1" max-distance="100" loop="whole"><File>tone.wav</File></Event>
    <Event name="plain" loop="whole"><File>tone.wav</File></Event>
    <Event name="click"><File>click.flac</File><Parameter name="PARAM_GlobalVolume" effect="volume"/></Event>
    <Event name="signal" loop="whole">
      <File>tone.wav</File>
      <Parameter name="PARAM_SignalStrength" min="0.75" max="1"/>
      <Parameter name="PARAM_SignalRange" min="0.5" max="2"/>
    </Event>
    <Event name="strengthonly" loop="whole">
      <File>tone.wav</File><Parameter name="PARAM_SignalStrength" min="0.75" max="1"/>
    </Event>
    <Event name="single" loop="whole" max-instances="1" on-limit="refuse"><File>tone.wav</File></Event>
  </Group>
  <Group name="MUSIC">
    <Event name="theme" loop="whole">
      <File>tone.ogg</File>
      <Parameter name="PARAM_GlobalVolume" effect="volume"/>
      <Parameter name="PARAM_ChainVolume" effect="volume" from="1" to="0.5"/>
    </Event>
    <Event name="single" loop="whole"><File>tone.wav</File></Event>
  </Group>
  <Group name="AMBIENT">
    <Event name="hum" mode="3d" loop="whole">
      <File>tone.wav</File>
      <Parameter name="PARAM_GlobalVolume" effect="volume"/>
      <Parameter name="PARAM_ChainVolume" effect="volume" from="1" to="0.5"/>
    </Event>
    <Event name="blip"><File>click.flac</File><Parameter name="PARAM_GlobalVolume" effect="volume"/></Event>
  </Group>
  <Group name="EMITTER">
    <Event name="machine" mode="3d" min-distance="1" max-distance="100" loop="whole" fadeout="0.05">
      <File>tone.wav</File>
      <Parameter name="PARAM_GlobalVolume" effect="volume"/>
      <Parameter name="PARAM_GlobalPitch" effect="pitch" from="1" to="2"/>
    </Event>
    <Event name="knock" mode="3d"><File>click.flac</File></Event>
  </Group>
</EventProject>
)";

void SoundFixture::SetUp() {
  ComponentFixture::SetUp();
  mSounds = mrl::Services::Get<SoundManager>();
  // If this assert fails, the test stops with mSounds null, which TearDown checks for.
  ASSERT_NE(mSounds, nullptr);
}

void SoundFixture::TearDown() {
  // Objects first: a player's shutdown hands its sounds to the manager.
  mrl::ObjectManager::Instance().DestroyAll();
  if (mSounds) mSounds->Shutdown();
  // Removes _player from the script root so a later test does not see it.
  bind::Table::Root(VM()).DeleteSlot("_player");
  ComponentFixture::TearDown();
}

void SoundFixture::StartSound(const std::string& project, const std::string* settings) {
  // The tone and click files are generated next to the project before the manager starts, so
  // Initialise finds them. The click's 0.1 s is the length the tests wait out.
  const std::string folder = (mFolder / "sounds").string();
  Write("sounds/Tavik.xml", project);
  snd::test::WriteTone(folder + "/tone.wav", snd::test::FileKind::Wav, 0.5, 441.0);
  snd::test::WriteTone(folder + "/tone.ogg", snd::test::FileKind::Ogg, 0.5, 441.0);
  snd::test::WriteTone(folder + "/click.flac", snd::test::FileKind::Flac, 0.1, 882.0);
  // Written before the manager starts, so Initialise can read it from SettingsPath.
  if (settings) Write("sound.cfg", *settings);
  StartSoundWithProjectFile(folder + "/Tavik.xml");
}

void SoundFixture::StartSoundWithProjectFile(const std::string& path) {
  // The project is registered under the hash of SND_Tavik. The manager is given loopback output
  // and the settings path before Initialise, and the services are bound to scripts only after it.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("SND_Tavik"), path);
  mSounds->SetOutput(snd::Output::Loopback);
  mSounds->SetSettingsPath(SettingsPath());
  mSounds->Initialise();
  mScripts->BindServices();
}

std::vector<float> SoundFixture::Frames(int count) {
  // 735 stereo frames per 1/60 s make 44100 per second. Each frame appends 1470 floats, so one
  // second returns 88200.
  constexpr double kFrame = 1.0 / 60.0;
  std::vector<float> out;
  std::vector<float> frame(735 * 2);
  for (int i = 0; i < count; ++i) {
    mTotalSeconds += kFrame;
    const mrl::GameTime time(mTotalSeconds, kFrame);
    // The manager updates before the components, then the mix is rendered.
    mSounds->Update(time);
    mrl::Services::Get<OCUpdateDrawHandler>()->Update(time);
    if (snd::System* system = mSounds->GetSoundSystem()) system->RenderLoopback(frame.data(), 735);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

// std::to_string writes each coordinate with six decimals, for example 4 as 4.000000.
mrl::Object* SoundFixture::MakeAt(const std::string& name, const mrl::Vector3<float>& p, const std::string& components) {
  return Make(name, "<Object><Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" +
                        std::to_string(p.x) + "</Float32><Float32 name=\"Y\">" + std::to_string(p.y) +
                        "</Float32><Float32 name=\"Z\">" + std::to_string(p.z) +
                        "</Float32></Vector3></Component>" + components + "</Object>");
}

mrl::Object* SoundFixture::MakeCamera(const mrl::Vector3<float>& position) {
  return MakeAt("Camera", position,
                "<Component type=\"Type_Camera\"><Boolean name=\"SetActive\">true</Boolean></Component>");
}

std::vector<snd::Event> SoundFixture::Instances(const SoundManager::InstanceMap& map, const std::string& name) {
  const auto found = map.find(name);
  // Returns a copy; a name with no entry gives an empty vector.
  return found == map.end() ? std::vector<snd::Event>{} : found->second;
}

float SoundFixture::ParameterOf(const snd::Event& event, const std::string& name) {
  snd::EventParameter parameter;
  float value = -1.0f;
  // The value stays −1 when the event has no such parameter.
  if (event.GetParameter(name, parameter) == snd::Result::Ok) parameter.GetValue(value);
  return value;
}

bool SoundFixture::IsActive(const snd::Event& event) {
  unsigned state = 0;
  // True only when the state query succeeds and the channels-active bit is set.
  return event.GetState(state) == snd::Result::Ok && (state & snd::EVENT_STATE_CHANNELSACTIVE);
}

}  // namespace tvk::test
