// Object components at level scale: 10,000 objects with a Transform and a
// type tag are made from XML, then their world matrices are brought up to
// date for 100 frames (the cache manager invalidates them once a frame and
// each is rebuilt on first use). Prints the cost per object.
//
//   build-rel/bin/bench_components [objects] [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/CacheManager.h"
#include "Core/ProjectGame.h"
#include "ObjectComponents/Transform.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"

namespace {

using Clock = std::chrono::steady_clock;

double NanosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

std::string ObjectXml(int index) {
  const std::string x = std::to_string(index % 100);
  const std::string z = std::to_string(index / 100);
  return "<Object><Component type=\"Transform\">"
         "<Vector3 name=\"Position\"><Float32 name=\"X\">" + x + "</Float32><Float32 name=\"Y\">0</Float32>"
         "<Float32 name=\"Z\">" + z + "</Float32></Vector3>"
         "<Vector3 name=\"Scale\"><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">2</Float32>"
         "<Float32 name=\"Z\">1</Float32></Vector3>"
         "<Quaternion name=\"Orientation\"><Float32 name=\"X\">0</Float32><Float32 name=\"Y\">0.382683</Float32>"
         "<Float32 name=\"Z\">0</Float32><Float32 name=\"W\">0.92388</Float32></Quaternion>"
         "</Component><Component type=\"Type_Obstacle\"/></Object>";
}

}  // namespace

int main(int argc, char** argv) {
  const int objectCount = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_components_bench";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);

  tvk::ProjectGame game;
  tvk::CacheManager* caches = mrl::Services::Get<tvk::CacheManager>();
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();

  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(objectCount));
  for (int index = 0; index < objectCount; ++index) texts.push_back(ObjectXml(index));

  // Creation: parse, read onto a new object, initialise.
  std::vector<tvk::OC::Transform*> transforms;
  transforms.reserve(texts.size());
  const Clock::time_point createStart = Clock::now();
  for (int index = 0; index < objectCount; ++index) {
    vlm::xml::Document document;
    document.Parse(texts[static_cast<size_t>(index)]);
    const vlm::xml::Element element = document.RequireFirstChildElement("Object");
    mrl::Object* object = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash("Bench_" + std::to_string(index)));
    dynamic_cast<vlm::XMLObject&>(*object).Deserialise(&element);
    objects.InitialiseObject(object);
    transforms.push_back(object->GetComponents().Get<tvk::OC::Transform>());
  }
  const double createNs = NanosecondsSince(createStart);

  // Frames: invalidate every cache, then every reader asks for its matrix
  // (twice, as two readers would: the second finds it valid).
  float checksum = 0.0f;
  const mrl::GameTime time;
  const Clock::time_point frameStart = Clock::now();
  for (int frame = 0; frame < frames; ++frame) {
    caches->Update(time);
    for (tvk::OC::Transform* transform : transforms) {
      transform->mPosition.y = static_cast<float>(frame);
      checksum += transform->GetWorldMatrix()[3][1];
      checksum += transform->GetWorldMatrix()[0][0];
    }
  }
  const double frameNs = NanosecondsSince(frameStart);

  std::printf("objects %d, frames %d (checksum %g)\n", objectCount, frames, static_cast<double>(checksum));
  std::printf("creation from XML: %.1f us per object\n", createNs / objectCount / 1000.0);
  std::printf("world matrices:    %.1f ns per object and frame (invalidation and rebuild included)\n",
              frameNs / (static_cast<double>(objectCount) * frames));

  objects.DestroyAll();
  std::filesystem::current_path(folder.parent_path());
  std::filesystem::remove_all(folder);
  return 0;
}
