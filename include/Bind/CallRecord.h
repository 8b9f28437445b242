// A bound native function as the machine stores it: a userdata holding the
// functions that check and run the call, followed by the C++ callable itself
// (a member pointer, a function pointer or a small lambda), copied byte for
// byte.
#pragma once

#include <Squirrel/squirrel.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace bind {

struct CallHeader {
  // Runs the call with the instance (or receiver) at stack index 1 and the
  // script arguments from firstArgument on. Returns 1 when it pushed a
  // result, 0 when not, -1 with the reason in error.
  using Invoker = SQInteger (*)(HSQUIRRELVM vm, const void* callable, SQInteger firstArgument, std::string& error);
  // Whether the arguments from firstArgument on have the types the call
  // takes; has no effect on the machine.
  using Acceptor = bool (*)(HSQUIRRELVM vm, SQInteger firstArgument);

  Invoker invoke = nullptr;
  Acceptor accepts = nullptr;
};

class CallRecord {
 public:
  static void Push(HSQUIRRELVM vm, const CallHeader& header, const void* callable, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(sq_newuserdata(vm, static_cast<SQUnsignedInteger>(sizeof(CallHeader) + size)));
    std::memcpy(bytes, &header, sizeof(CallHeader));
    if (size != 0) {
      std::memcpy(bytes + sizeof(CallHeader), callable, size);
    }
  }

  // Reads the record at index; false when the value there is no record.
  static bool Read(HSQUIRRELVM vm, SQInteger index, CallHeader& header, const void*& callable) {
    if (sq_gettype(vm, index) != OT_USERDATA) {
      return false;
    }
    SQUserPointer bytes = nullptr;
    if (SQ_FAILED(sq_getuserdata(vm, index, &bytes, nullptr)) || bytes == nullptr ||
        sq_getsize(vm, index) < static_cast<SQInteger>(sizeof(CallHeader))) {
      return false;
    }
    std::memcpy(&header, bytes, sizeof(CallHeader));
    callable = static_cast<const unsigned char*>(bytes) + sizeof(CallHeader);
    return header.invoke != nullptr;
  }
};

}  // namespace bind
