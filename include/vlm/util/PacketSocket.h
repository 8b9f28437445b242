#pragma once
// Datagrams of a sequenced-packet socket with descriptors passed alongside:
// the game's image decoder client and the decoder program speak through
// these. Header only, as the decoder program links nothing of vlm.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace vlm {

// A fixed head and a text after it, with `count` descriptors and the
// sendmsg flags (MSG_DONTWAIT for a send that must not wait); true when the
// whole datagram went, false with errno set when none of it did (EAGAIN: the
// peer has not read enough of what it was sent). A peer gone makes it false,
// never a SIGPIPE.
inline bool SendPacket(int socket, const void* head, size_t headBytes, std::string_view tail,
                       const int* descriptors = nullptr, size_t count = 0, int flags = 0) {
  iovec parts[2] = {{const_cast<void*>(head), headBytes}, {const_cast<char*>(tail.data()), tail.size()}};
  std::vector<char> control(count > 0 ? CMSG_SPACE(sizeof(int) * count) : 0);
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;
  if (count > 0) {
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), descriptors, sizeof(int) * count);
  }
  ssize_t sent;
  do {
    sent = sendmsg(socket, &message, MSG_NOSIGNAL | flags);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(headBytes + tail.size());
}

// One datagram as it came. The descriptors are the receiver's to close.
struct ReceivedPacket {
  std::vector<char> bytes;
  std::vector<int> descriptors;
  bool closed = false;     // the peer closed its end
  bool truncated = false;  // more bytes or descriptors came than were room for
};

// Waits for one datagram of at most `largest` bytes and `largestCount`
// descriptors (marked close-on-exec); any beyond are lost and marked.
inline ReceivedPacket ReceivePacket(int socket, size_t largest, size_t largestCount) {
  ReceivedPacket packet;
  packet.bytes.resize(largest);
  std::vector<char> control(CMSG_SPACE(sizeof(int) * largestCount));
  iovec part{packet.bytes.data(), packet.bytes.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t received;
  do {
    received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  packet.closed = received == 0 || (received < 0 && errno == ECONNRESET);
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int descriptor = -1;
      std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof descriptor);
      packet.descriptors.push_back(descriptor);
    }
  }
  packet.truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  packet.bytes.resize(received > 0 ? static_cast<size_t>(received) : 0);
  return packet;
}

}  // namespace vlm
