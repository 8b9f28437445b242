// The message manager's script class; its instance is the global "_messages".
// "send" and "sendnow" take their arguments by count: the texts default to
// empty and the delay to 0.
#include <Bind/Bind.h>

#include <string>

#include "Tools/MessageManager.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

using Text = const std::string&;

void BindMessageManager() {
  bind::Class<MessageManager>(CreateScriptEngine().GetNamespace("tvk"), "MessageManager")
      .Func("send", [](MessageManager& messages, mrl::Uint32 id) { messages.Send(id, "", "", 0.0f); })
      .Func("send", [](MessageManager& messages, mrl::Uint32 id, Text first) { messages.Send(id, first, "", 0.0f); })
      .Func("send", [](MessageManager& messages, mrl::Uint32 id, Text first,
                       Text second) { messages.Send(id, first, second, 0.0f); })
      .Func("send", &MessageManager::Send)
      .Func("sendnow", [](MessageManager& messages, mrl::Uint32 id) { messages.SendNow(id, "", ""); })
      .Func("sendnow", [](MessageManager& messages, mrl::Uint32 id, Text first) { messages.SendNow(id, first, ""); })
      .Func("sendnow", &MessageManager::SendNow)
      .Func("clear", &MessageManager::Clear)
      .Var("enabled", &MessageManager::mEnabled);
}

[[maybe_unused]] const bool sMessageManagerBound = [] {
  BindMessageManager();
  return true;
}();

}  // namespace
}  // namespace tvk
