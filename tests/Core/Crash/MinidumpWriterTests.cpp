/*
 * Tests the crash-dump writer by having it dump the calling thread from a context taken with
 * getcontext, then decoding the file with the separate reader. The fixture records the instruction
 * pointer, stack pointer and thread id it put into the crash context, and each test compares the
 * dump's header, exception record, thread stack, memory list, module list or system info against
 * those values or against the running process. A write to a read-only descriptor checks that
 * failure is reported. Further tests cover parsing of process map lines, finding the mapped region
 * at or above an address, and the fixed-size text builder.
 */
#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "Core/FixedText.h"
#include "Core/MinidumpWriter.h"
#include "Core/ProcessMaps.h"
#include "MinidumpReader.h"
#include "TempFolder.h"

namespace {

// readlink does not add a terminator, so the returned length builds the string; a failure gives an
// empty string.
std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// The GNU build id of an ELF file, read from the file's note segments.
std::vector<uint8_t> BuildIdOfFile(const std::string& path) {
  // Walks the program headers of type PT_NOTE, reading the file as a 64-bit ELF.
  const std::string file = TempFolder::ReadFile(path);
  Elf64_Ehdr elf;
  if (file.size() < sizeof elf) return {};
  memcpy(&elf, file.data(), sizeof elf);
  for (size_t i = 0; i < elf.e_phnum; ++i) {
    Elf64_Phdr header;
    memcpy(&header, file.data() + elf.e_phoff + i * sizeof header, sizeof header);
    if (header.p_type != PT_NOTE) continue;
    for (size_t at = header.p_offset; at + sizeof(Elf64_Nhdr) <= header.p_offset + header.p_filesz;) {
      Elf64_Nhdr note;
      memcpy(&note, file.data() + at, sizeof note);
      // Name and description are each padded to 4 bytes: with a 4-byte name and a 20-byte
      // description the next note starts at at + 12 + 4 + 20.
      const size_t description = at + sizeof note + ((note.n_namesz + 3) & ~3u);
      // Only a build-id note with a 4-byte name counts; the bytes returned are the description
      // after the padded name.
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4)
        return std::vector<uint8_t>(file.begin() + static_cast<long>(description),
                                    file.begin() + static_cast<long>(description + note.n_descsz));
      at = description + ((note.n_descsz + 3) & ~3u);
    }
  }
  return {};
}

class MinidumpWriterTest : public ::testing::Test {
 protected:
  // Writes a dump of this very thread, as if it had faulted at the address.
  void WriteDumpOfThisThread(uint64_t faultAddress) {
    // The registers saved here are the ones the dump's context must hold, so RIP and RSP are kept
    // for comparison.
    ucontext_t context;
    ASSERT_EQ(getcontext(&context), 0);
    mContextRip = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
    mContextRsp = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RSP]);
    tvk::CrashContext crash;
    // Signal 11 and code 1 come back as the exception record's code and flags, as the first test
    // checks.
    crash.signal = 11;
    crash.code = 1;
    crash.faultAddress = faultAddress;
    // The kernel thread id, which the dump must name as the faulting thread.
    crash.threadId = static_cast<pid_t>(syscall(SYS_gettid));
    crash.context = &context;
    mThreadId = static_cast<uint32_t>(crash.threadId);

    // Truncates, so each call leaves a fresh dump at the same path.
    const int fd = open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(tvk::MinidumpWriter::Write(fd, crash));
    close(fd);
  }

  TempFolder mFolder;
  std::string mPath = mFolder / "dump.dmp";
  uint64_t mContextRip = 0;
  uint64_t mContextRsp = 0;
  uint32_t mThreadId = 0;
};

TEST_F(MinidumpWriterTest, DumpHasHeaderStreamsAndExceptionOfTheFaultingThread) {
  // Only this test calls Prepare before writing; the other tests write without it.
  tvk::MinidumpWriter::Prepare();
  WriteDumpOfThisThread(0x1234);
  const MinidumpReader dump(mPath);
  ASSERT_TRUE(dump.HasValidHeader());
  EXPECT_EQ(dump.StreamCount(), 5u);
  EXPECT_TRUE(dump.StreamsInsideFile());
  // The header time stamp must lie within five seconds of now.
  EXPECT_NEAR(static_cast<double>(dump.TimeStamp()), static_cast<double>(time(nullptr)), 5.0);
  for (uint32_t type : {MinidumpReader::kThreadList, MinidumpReader::kModuleList, MinidumpReader::kMemoryList,
                        MinidumpReader::kException, MinidumpReader::kSystemInfo})
    EXPECT_TRUE(dump.FindStream(type)) << "stream " << type;

  const auto exception = dump.ReadException();
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->threadId, mThreadId);
  EXPECT_EQ(exception->code, 11u);
  EXPECT_EQ(exception->flags, 1u);
  EXPECT_EQ(exception->address, 0x1234u);
  // The context size must match exactly before registers are read at fixed offsets inside it.
  ASSERT_EQ(exception->context.size, 1232u);
  ASSERT_TRUE(dump.Inside(exception->context));
  EXPECT_EQ(dump.ContextRip(exception->context), mContextRip);
  EXPECT_EQ(dump.ContextRsp(exception->context), mContextRsp);
  // Control, integer, segment and floating-point registers of an x86-64 context.
  EXPECT_EQ(dump.ContextFlags(exception->context), 0x0010000fu);
}

TEST_F(MinidumpWriterTest, ThreadListHoldsTheStackAroundTheStackPointer) {
  // A marker in this frame, above the stack pointer the dump is taken at.
  volatile char marker[32];
  // Fills 0xa0 to 0xbf so each byte of the saved copy can be checked by its position.
  for (size_t i = 0; i < sizeof marker; ++i) marker[i] = static_cast<char>(0xa0 + i);
  WriteDumpOfThisThread(0);
  const MinidumpReader dump(mPath);
  ASSERT_TRUE(dump.HasValidHeader());

  const auto threads = dump.ReadThreads();
  ASSERT_EQ(threads.size(), 1u);
  const auto& thread = threads[0];
  EXPECT_EQ(thread.threadId, mThreadId);
  ASSERT_TRUE(dump.Inside(thread.stack));
  ASSERT_TRUE(dump.Inside(thread.context));
  EXPECT_EQ(dump.ContextRsp(thread.context), mContextRsp);
  // The saved stack range must contain the stack pointer: start at or below it, end above it.
  EXPECT_LE(thread.stackStart, mContextRsp);
  EXPECT_GT(thread.stackStart + thread.stack.size, mContextRsp);

  const auto markerAddress = reinterpret_cast<uint64_t>(&marker[0]);
  ASSERT_GE(markerAddress, thread.stackStart);
  ASSERT_LE(markerAddress + sizeof marker, thread.stackStart + thread.stack.size);
  // The marker's distance from the stack start is added to the copy's file offset, e.g. a marker
  // 0x40 above the start of a copy at offset 0x2000 is read at 0x2040.
  const uint8_t* saved = dump.Data(thread.stack.rva + static_cast<uint32_t>(markerAddress - thread.stackStart));
  for (size_t i = 0; i < sizeof marker; ++i) EXPECT_EQ(saved[i], 0xa0 + i) << "byte " << i;

  // The memory list names the same stack memory.
  const auto memory = dump.FindStream(MinidumpReader::kMemoryList);
  ASSERT_TRUE(memory);
  // One range is expected, whose start at +4 and size at +12 must equal the thread's stack record.
  EXPECT_EQ(dump.U32(memory->rva), 1u);
  EXPECT_EQ(dump.U64(memory->rva + 4), thread.stackStart);
  EXPECT_EQ(dump.U32(memory->rva + 12), thread.stack.size);
}

TEST_F(MinidumpWriterTest, ModuleListNamesTheProgramAndTheCLibrary) {
  WriteDumpOfThisThread(0);
  const MinidumpReader dump(mPath);
  const auto modules = dump.ReadModules();
  // The address of a function in this program, which must fall within the program's module range.
  const auto code = reinterpret_cast<uint64_t>(&ExecutablePath);
  bool foundProgram = false;
  bool foundLibc = false;
  for (const auto& module : modules) {
    EXPECT_FALSE(module.name.empty());
    EXPECT_GT(module.size, 0u);
    if (module.name == ExecutablePath()) {
      foundProgram = true;
      EXPECT_GE(code, module.base);
      EXPECT_LT(code, module.base + module.size);
      // The identity record: a signature, then the build id of the file.
      const std::vector<uint8_t> buildId = BuildIdOfFile(module.name);
      ASSERT_FALSE(buildId.empty()) << "the test program was linked without a build id";
      ASSERT_EQ(module.identity.size(), 4 + buildId.size());
      EXPECT_EQ(std::string(module.identity.begin(), module.identity.begin() + 4), "LEpB");
      EXPECT_EQ(std::vector<uint8_t>(module.identity.begin() + 4, module.identity.end()), buildId);
    }
    // Any module whose path contains "/libc.so" counts as the C library.
    if (module.name.find("/libc.so") != std::string::npos) foundLibc = true;
  }
  EXPECT_TRUE(foundProgram) << ExecutablePath();
  EXPECT_TRUE(foundLibc);
}

TEST_F(MinidumpWriterTest, SystemInfoDescribesThisMachine) {
  WriteDumpOfThisThread(0);
  const MinidumpReader dump(mPath);
  const auto info = dump.FindStream(MinidumpReader::kSystemInfo);
  ASSERT_TRUE(info);
  // The system info stream must be exactly 56 bytes before its fields are read.
  ASSERT_EQ(info->size, 56u);
  EXPECT_EQ(dump.U16(info->rva), 9u);                   // x86-64
  EXPECT_GE(dump.Data(info->rva)[6], 1u);               // processors
  EXPECT_EQ(dump.U32(info->rva + 20), 0x8201u);         // Linux
  EXPECT_EQ(dump.ReadString(dump.U32(info->rva + 24)).rfind("Linux ", 0), 0u);
}

TEST_F(MinidumpWriterTest, WriteFailureIsReported) {
  // Opened read-only, so every write to it fails and Write must return false.
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  ucontext_t context;
  getcontext(&context);
  tvk::CrashContext crash;
  crash.signal = 11;
  crash.context = &context;
  EXPECT_FALSE(tvk::MinidumpWriter::Write(fd, crash));
  close(fd);
}

TEST(ProcessMapsTest, ParsesMapLines) {
  // Cases cover a file mapping, a bracketed name, an anonymous mapping without a path, a path with
  // blanks, a start that is not hex, an end below the start, and a line that stops after the
  // range.
  struct Case {
    const char* line;
    bool ok;
    uint64_t start, end, offset;
    const char* perms;
    const char* path;
  } cases[] = {
      {"55d0c0a00000-55d0c0a21000 r-xp 00002000 08:01 1234   /usr/bin/tvk", true, 0x55d0c0a00000, 0x55d0c0a21000,
       0x2000, "r-x", "/usr/bin/tvk"},
      {"7ffd1000-7ffd2000 rw-p 00000000 00:00 0          [stack]", true, 0x7ffd1000, 0x7ffd2000, 0, "rw-", "[stack]"},
      {"7f0000000000-7f0000001000 ---p 00000000 00:00 0", true, 0x7f0000000000, 0x7f0000001000, 0, "---", ""},
      {"1000-2000 r--p 00000000 08:01 99 /home/a b/game data.bin", true, 0x1000, 0x2000, 0, "r--",
       "/home/a b/game data.bin"},
      {"zzzz-2000 r--p 0 0 0", false, 0, 0, 0, "", ""},
      {"2000-1000 r--p 00000000 00:00 0", false, 0, 0, 0, "", ""},
      {"1000-2000", false, 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    // 256 bytes hold the longest case with its terminator.
    char line[256];
    strcpy(line, c.line);
    tvk::MappedRegion region;
    ASSERT_EQ(tvk::ProcessMaps::ParseLine(line, region), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(region.start, c.start) << c.line;
    EXPECT_EQ(region.end, c.end) << c.line;
    EXPECT_EQ(region.offset, c.offset) << c.line;
    EXPECT_EQ(region.readable, c.perms[0] == 'r') << c.line;
    EXPECT_EQ(region.writable, c.perms[1] == 'w') << c.line;
    EXPECT_EQ(region.executable, c.perms[2] == 'x') << c.line;
    // The path keeps its inner blanks but loses the padding in front of it.
    EXPECT_STREQ(region.path, c.path) << c.line;
  }
}

TEST(ProcessMapsTest, FindsTheStackOfALocalAndTheRegionAboveAGap) {
  volatile int local = 0;
  const auto address = reinterpret_cast<uint64_t>(&local);
  tvk::MappedRegion region;
  // A stack variable's own address must lie inside a readable mapping.
  ASSERT_TRUE(tvk::ProcessMaps::FindRegionAtOrAbove(address, region));
  EXPECT_LE(region.start, address);
  EXPECT_GT(region.end, address);
  EXPECT_TRUE(region.readable);
  // An address in no region (below the lowest mapping) gives the next one up.
  ASSERT_TRUE(tvk::ProcessMaps::FindRegionAtOrAbove(0, region));
  EXPECT_GT(region.start, 0u);
}

TEST(FixedTextTest, FormatsNumbersAndCutsOffWhatDoesNotFit) {
  tvk::FixedText<64> text;
  // A width pads with zeros, so 0x4011a0 at width 16 gives 00000000004011a0; without a width, 0
  // prints as a single 0.
  text.Append("0x").AppendHex(0xb).Append(" ").AppendHex(0x4011a0, 16).Append(" ").AppendDecimal(1700000000);
  text.Append(" ").AppendSignedDecimal(-42).Append(" ").AppendHex(0);
  EXPECT_STREQ(text.c_str(), "0xb 00000000004011a0 1700000000 -42 0");
  EXPECT_TRUE(text.Fits());

  tvk::FixedText<8> small;
  // With room for 8, the expected text keeps 7 characters, so dump_123456 is cut to dump_12 and
  // Fits turns false.
  small.Append("dump_").AppendDecimal(123456);
  EXPECT_STREQ(small.c_str(), "dump_12");
  EXPECT_FALSE(small.Fits());
}

}  // namespace
