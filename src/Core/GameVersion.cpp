// The game's name and version, shown in the log at start-up.
namespace tvk {
const char* GetGameName() { return "Tavik"; }
}  // namespace tvk
