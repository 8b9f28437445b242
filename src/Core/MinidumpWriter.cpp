/*
 * Writes a small minidump of one crashed thread into an open file descriptor, using only static
 * tables, stack buffers and direct system calls. Prepare caches the processor count ahead of any
 * crash. Write first gathers the register context, the mapped files that hold code together with
 * their ELF build ids, and the system information. A Layout object then fixes the file offset of
 * every block in advance, so the directory and records can point at blocks written later. A
 * DumpOutput object then writes the blocks in that same order, padding up to each offset, and
 * copies the faulting stack out of process memory last. The file holds five streams: system info,
 * exception, a one-thread list, a one-range memory list and the module list.
 */
#include "Core/MinidumpWriter.h"

#include <cpuid.h>
#include <elf.h>
#include <sys/uio.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Core/MinidumpFormat.h"
#include "Core/ProcessMaps.h"

namespace tvk {

namespace md = minidump;

namespace {

// Must equal the number of entries in the directory array that Write builds.
constexpr uint32_t kStreamCount = 5;
// When the table is full, AddRegionToModules returns false for any further new module.
constexpr size_t kMaxModules = 1024;
// One pool holds every module path, unterminated. A path that does not fit is skipped as a module,
// and collection goes on.
constexpr size_t kNamePoolSize = 256 * 1024;
// Enough of the faulting stack for the debugger to walk the recent frames,
// also when the stack overflowed and is full.
constexpr uint64_t kMaxStackBytes = 1024 * 1024;
// The System V ABI lets leaf functions use 128 bytes below the stack pointer.
constexpr uint64_t kRedZone = 128;

// The longest build id kept; the linker's default (SHA-1) takes 20 bytes.
constexpr uint32_t kMaxBuildId = 32;
// The signature of a module's identity record holding an ELF build id.
constexpr uint32_t kElfBuildIdSignature = 0x4270454c;  // "LEpB" in file order

// One loaded file. Its name is the bytes [nameOffset, nameOffset + nameLength) of sNamePool, and
// end is the exclusive end of its last mapping seen.
struct ModuleEntry {
  uint64_t base;
  uint64_t end;
  uint32_t nameOffset;
  uint32_t nameLength;
  // Counted at collection time so that Layout can size the name string before anything is written.
  uint32_t nameUnits;  // UTF-16 units of the name
  bool executable;
  uint8_t buildId[kMaxBuildId];
  uint32_t buildIdLength;
};

// Static, so that the signal handler needs neither heap nor a large stack.
ModuleEntry sModules[kMaxModules];
// Reset by CollectModules on every Write.
size_t sModuleCount = 0;
char sNamePool[kNamePoolSize];
size_t sNamePoolUsed = 0;
md::ContextAmd64 sContext;
// Zero until Prepare runs; CountProcessors then returns it without a system call.
int sProcessorCount = 0;

// Decodes UTF-8 into UTF-16 units one code point at a time; invalid bytes
// become U+FFFD. Calls emit for each unit.
template <typename Emit>
void ForEachUtf16Unit(const char* text, size_t length, Emit emit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    uint32_t point = bytes[i];
    size_t extra = 0;
    // Lead bytes choose how many continuation bytes follow and keep the payload bits. A stray
    // continuation byte (0x80–0xbf) becomes U+FFFD on its own.
    if (point >= 0xf0 && point < 0xf8) {
      extra = 3;
      point &= 0x07;
    } else if (point >= 0xe0) {
      extra = 2;
      point &= 0x0f;
    } else if (point >= 0xc0) {
      extra = 1;
      point &= 0x1f;
    } else if (point >= 0x80) {
      extra = 0;
      point = 0xfffd;
    }
    // Every continuation byte must lie inside length and have the form 10xxxxxx. For example, 0xc3
    // 0xa9 gives (0x03 << 6) | 0x29 = 0xe9. A broken sequence emits one U+FFFD and advances by one
    // byte only.
    bool valid = i + extra < length;
    for (size_t k = 1; valid && k <= extra; ++k) {
      if ((bytes[i + k] & 0xc0) != 0x80)
        valid = false;
      else
        point = (point << 6) | (bytes[i + k] & 0x3f);
    }
    if (!valid) {
      point = 0xfffd;
      extra = 0;
    }
    i += extra + 1;
    // Code points above the basic plane become a surrogate pair. For example, U+1F600 minus
    // 0x10000 is 0xf600, giving 0xd800 + 0x3d = 0xd83d and 0xdc00 + 0x200 = 0xde00.
    if (point >= 0x10000) {
      point -= 0x10000;
      emit(static_cast<uint16_t>(0xd800 + (point >> 10)));
      emit(static_cast<uint16_t>(0xdc00 + (point & 0x3ff)));
    } else {
      emit(static_cast<uint16_t>(point));
    }
  }
}

uint32_t CountUtf16Units(const char* text, size_t length) {
  uint32_t units = 0;
  ForEachUtf16Unit(text, length, [&](uint16_t) { ++units; });
  return units;
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The length is compared first because pool entries carry no terminator.
bool SameName(const ModuleEntry& module, const char* path) {
  return strlen(path) == module.nameLength && memcmp(sNamePool + module.nameOffset, path, module.nameLength) == 0;
}

// Joins the mappings of each file into one module: it starts at the mapping
// of the file's offset 0 and ends with the last mapping of the same file.
bool AddRegionToModules(const MappedRegion& region, void*) {
  // Only absolute paths outside /dev are kept, so pseudo-mappings and device mappings are not
  // modules. Returning true moves on to the next region.
  if (region.path[0] != '/' || StartsWith(region.path, "/dev/")) return true;
  if (sModuleCount > 0) {
    ModuleEntry& last = sModules[sModuleCount - 1];
    // A later region of the same file at or above the module's base widens that module's end. The
    // file counts as executable if any of its mappings is.
    if (SameName(last, region.path) && region.start >= last.base) {
      if (region.end > last.end) last.end = region.end;
      last.executable = last.executable || region.executable;
      return true;
    }
  }
  // A module can start only at the mapping of file offset 0; other stray regions are dropped.
  if (region.offset != 0) return true;
  if (sModuleCount == kMaxModules) return false;
  const size_t length = strlen(region.path);
  if (sNamePoolUsed + length > kNamePoolSize) return true;
  memcpy(sNamePool + sNamePoolUsed, region.path, length);
  sModules[sModuleCount++] = ModuleEntry{region.start,
                                         region.end,
                                         static_cast<uint32_t>(sNamePoolUsed),
                                         static_cast<uint32_t>(length),
                                         CountUtf16Units(region.path, length),
                                         region.executable,
                                         {},
                                         0};
  sNamePoolUsed += length;
  return true;
}

// Copies memory of this process through the kernel, which refuses rather
// than faults on an address that is not readable.
bool ReadOwnMemory(uint64_t address, void* target, size_t size) {
  // process_vm_readv aimed at this process's own pid. Only a full-length copy counts as success.
  iovec local{target, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0) == static_cast<long>(size);
}

// Looks through one note segment for the GNU build id.
bool FindBuildIdNote(const uint8_t* notes, size_t size, ModuleEntry& module) {
  size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= size) {
    Elf64_Nhdr header;
    memcpy(&header, notes + at, sizeof header);
    const size_t name = at + sizeof header;
    // The name and the description are each padded to 4 bytes. For example, namesz 4 and descsz 20
    // put the description at at + 16 and the next note at at + 36.
    const size_t description = name + ((header.n_namesz + 3) & ~3u);
    const size_t next = description + ((header.n_descsz + 3) & ~3u);
    // A note running past the bytes read ends the search without a result.
    if (next > size) return false;
    if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && memcmp(notes + name, "GNU", 4) == 0 &&
        header.n_descsz > 0) {
      // An id longer than kMaxBuildId is cut to its first 32 bytes.
      module.buildIdLength = header.n_descsz < kMaxBuildId ? header.n_descsz : kMaxBuildId;
      memcpy(module.buildId, notes + description, module.buildIdLength);
      return true;
    }
    at = next;
  }
  return false;
}

// The build id that identifies the module's file to a symbol server, read
// from the ELF image in memory: its program headers, then its note segments.
void ReadBuildId(ModuleEntry& module) {
  module.buildIdLength = 0;
  Elf64_Ehdr elf;
  // Only a 64-bit ELF image whose program-header entry size matches Elf64_Phdr is searched.
  if (!ReadOwnMemory(module.base, &elf, sizeof elf) || memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
      elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_phentsize != sizeof(Elf64_Phdr))
    return;
  Elf64_Phdr headers[64];
  // At most 64 program headers are read into the stack array.
  const size_t count = elf.e_phnum < 64 ? elf.e_phnum : 64;
  if (!ReadOwnMemory(module.base + elf.e_phoff, headers, count * sizeof(Elf64_Phdr))) return;
  // Where the image's addresses start in memory: the first loaded segment
  // holds the file's start.
  uint64_t bias = module.base;
  for (size_t i = 0; i < count; ++i) {
    if (headers[i].p_type != PT_LOAD) continue;
    // The bias is the base minus the first load segment's vaddr − offset. A position-independent
    // image whose first segment has vaddr 0 and offset 0 gets bias = base; an image linked at
    // 0x400000 and loaded there gets bias 0.
    bias = module.base - (headers[i].p_vaddr - headers[i].p_offset);
    break;
  }
  for (size_t i = 0; i < count; ++i) {
    if (headers[i].p_type != PT_NOTE) continue;
    uint8_t notes[1024];
    // Only the first 1024 bytes of each note segment are read; a build id placed beyond them is
    // not found.
    const size_t size = headers[i].p_memsz < sizeof notes ? headers[i].p_memsz : sizeof notes;
    if (ReadOwnMemory(bias + headers[i].p_vaddr, notes, size) && FindBuildIdNote(notes, size, module)) return;
  }
}

// Keeps the files that hold code: data files mapped by the program (fonts,
// locale tables) are no modules.
void CollectModules() {
  sModuleCount = 0;
  sNamePoolUsed = 0;
  ProcessMaps::ForEachRegion(AddRegionToModules, nullptr);
  size_t kept = 0;
  // Filtering comes after merging, so a file is kept if any of its mappings was executable.
  for (size_t i = 0; i < sModuleCount; ++i)
    if (sModules[i].executable) sModules[kept++] = sModules[i];
  sModuleCount = kept;
  // Build ids are read only for the modules that remain, straight from their images in memory.
  for (size_t i = 0; i < sModuleCount; ++i) ReadBuildId(sModules[i]);
}

void FillContext(const ucontext_t* context, md::ContextAmd64& out) {
  // Without a ucontext the context stays all zeros with contextFlags 0, telling a reader that no
  // register holds a value.
  memset(&out, 0, sizeof out);
  if (!context) return;
  const mcontext_t& m = context->uc_mcontext;
  out.contextFlags = md::kContextControl | md::kContextInteger | md::kContextSegments;
  out.rax = static_cast<uint64_t>(m.gregs[REG_RAX]);
  out.rcx = static_cast<uint64_t>(m.gregs[REG_RCX]);
  out.rdx = static_cast<uint64_t>(m.gregs[REG_RDX]);
  out.rbx = static_cast<uint64_t>(m.gregs[REG_RBX]);
  out.rsp = static_cast<uint64_t>(m.gregs[REG_RSP]);
  out.rbp = static_cast<uint64_t>(m.gregs[REG_RBP]);
  out.rsi = static_cast<uint64_t>(m.gregs[REG_RSI]);
  out.rdi = static_cast<uint64_t>(m.gregs[REG_RDI]);
  out.r8 = static_cast<uint64_t>(m.gregs[REG_R8]);
  out.r9 = static_cast<uint64_t>(m.gregs[REG_R9]);
  out.r10 = static_cast<uint64_t>(m.gregs[REG_R10]);
  out.r11 = static_cast<uint64_t>(m.gregs[REG_R11]);
  out.r12 = static_cast<uint64_t>(m.gregs[REG_R12]);
  out.r13 = static_cast<uint64_t>(m.gregs[REG_R13]);
  out.r14 = static_cast<uint64_t>(m.gregs[REG_R14]);
  out.r15 = static_cast<uint64_t>(m.gregs[REG_R15]);
  out.rip = static_cast<uint64_t>(m.gregs[REG_RIP]);
  out.eFlags = static_cast<uint32_t>(m.gregs[REG_EFL]);
  // The kernel packs cs, gs, fs and (on newer kernels) ss into one word.
  const auto segments = static_cast<uint64_t>(m.gregs[REG_CSGSFS]);
  // Bits 0–15 give cs, 16–31 gs, 32–47 fs and 48–63 ss.
  out.segCs = static_cast<uint16_t>(segments);
  out.segGs = static_cast<uint16_t>(segments >> 16);
  out.segFs = static_cast<uint16_t>(segments >> 32);
  out.segSs = static_cast<uint16_t>(segments >> 48);
  // fpregs can be null. The floating-point flag is then left unset and floatSave stays zero.
  if (m.fpregs) {
    static_assert(sizeof(*m.fpregs) == sizeof out.floatSave);
    memcpy(out.floatSave, m.fpregs, sizeof out.floatSave);
    out.mxCsr = m.fpregs->mxcsr;
    out.contextFlags |= md::kContextFloatingPoint;
  }
}

// Reads the decimal digits at cursor and leaves cursor on the first non-digit; with no digits it
// returns 0.
uint32_t ParseNumber(const char*& cursor) {
  uint32_t value = 0;
  while (*cursor >= '0' && *cursor <= '9') value = value * 10 + static_cast<uint32_t>(*cursor++ - '0');
  return value;
}

int CountProcessors() {
  // This falls back to the affinity mask, then to 1, only if Prepare was not called.
  if (sProcessorCount > 0) return sProcessorCount;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return 1;
}

void FillSystemInfo(const utsname& names, md::SystemInfo& info) {
  memset(&info, 0, sizeof info);
  info.processorArchitecture = md::kProcessorArchitectureAmd64;
  const int processors = CountProcessors();
  // The record has one byte for the count, so it is clamped at 255.
  info.numberOfProcessors = static_cast<uint8_t>(processors > 255 ? 255 : processors);
  info.platformId = md::kPlatformLinux;

  const char* cursor = names.release;  // "6.1.0-18-amd64"
  // For "6.1.0-18-amd64" this gives major 6, minor 1 and build 0; parsing stops at '-'.
  info.majorVersion = ParseNumber(cursor);
  if (*cursor == '.') ++cursor;
  info.minorVersion = ParseNumber(cursor);
  if (*cursor == '.') ++cursor;
  info.buildNumber = ParseNumber(cursor);

  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
    // Leaf 0 returns the vendor string in ebx, edx, ecx order, and that is the order the record
    // stores.
    info.vendorId[0] = ebx;
    info.vendorId[1] = edx;
    info.vendorId[2] = ecx;
  }
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    info.versionInformation = eax;
    info.featureInformation = edx;
    unsigned family = (eax >> 8) & 0xf;
    unsigned model = (eax >> 4) & 0xf;
    // Extended family and model fields are folded in. For example, eax 0x000906ea gives family 6,
    // model 0x9e and revision (0x9e << 8) | 0xa = 0x9e0a.
    if (family == 0xf) family += (eax >> 20) & 0xff;
    if (family == 0x6 || family >= 0xf) model |= ((eax >> 16) & 0xf) << 4;
    info.processorLevel = static_cast<uint16_t>(family);
    info.processorRevision = static_cast<uint16_t>((model << 8) | (eax & 0xf));
  }
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) info.amdExtendedCpuFeatures = ecx;
}

// The memory to save for the faulting thread: from just below its stack
// pointer towards the top of its stack.
md::MemoryDescriptor FindStack(uint64_t stackPointer) {
  md::MemoryDescriptor stack{stackPointer, {0, 0}};
  MappedRegion region;
  // No region at or above the pointer leaves an empty range, so the stack block takes 0 bytes.
  if (!ProcessMaps::FindRegionAtOrAbove(stackPointer, region)) return stack;
  // The range starts 128 bytes below the pointer for the red zone, but never before the region's
  // start, and it is capped at 1 MiB. For example, sp 0x7ffd1000 in the region
  // 0x7ffc0000–0x7ffe0000 gives 0x7ffd0f80 with size 0xf080.
  uint64_t start = stackPointer >= kRedZone ? stackPointer - kRedZone : 0;
  if (start < region.start) start = region.start;
  uint64_t end = region.end;
  if (end - start > kMaxStackBytes) end = start + kMaxStackBytes;
  stack.startOfMemoryRange = start;
  stack.memory.dataSize = static_cast<uint32_t>(end - start);
  return stack;
}

// Sequential output through a small buffer, with the file offset kept so
// that each block can be padded to the place the layout gave it.
class DumpOutput {
 public:
  explicit DumpOutput(int fd) : mFd(fd) {}

  // Once a write has failed, mOk stays false and every later Put, PadTo and Flush returns false
  // without writing. mOffset counts the bytes accepted, not the bytes flushed.
  bool Put(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0 && mOk) {
      if (mUsed == sizeof mBuffer) Flush();
      size_t room = sizeof mBuffer - mUsed;
      size_t take = size < room ? size : room;
      memcpy(mBuffer + mUsed, bytes, take);
      mUsed += take;
      bytes += take;
      size -= take;
      mOffset += take;
    }
    return mOk;
  }
  // Writes zeros up to offset. It returns false if output is already past offset, which happens
  // when the writing order differs from Layout's order.
  bool PadTo(uint32_t offset) {
    static const char zeros[16] = {};
    while (mOk && mOffset < offset) {
      size_t gap = offset - mOffset;
      Put(zeros, gap < sizeof zeros ? gap : sizeof zeros);
    }
    return mOk && mOffset == offset;
  }
  // Writes the units and then one zero unit; the string header's byte length counts the units
  // only.
  bool PutUtf16(const char* text, size_t length) {
    ForEachUtf16Unit(text, length, [&](uint16_t unit) { Put(&unit, sizeof unit); });
    const uint16_t terminator = 0;
    return Put(&terminator, sizeof terminator);
  }
  // Copies process memory straight from its address through the kernel:
  // the raw system call reads memory that a sanitizer would refuse to let
  // user code touch (poisoned stack guards), and never faults.
  bool PutMemory(uint64_t address, uint32_t size) {
    // Buffered bytes must reach the file before the raw write, or the memory would land ahead of
    // them.
    if (!Flush()) return false;
    uint64_t done = 0;
    while (done < size) {
      // The kernel reads the source bytes itself; an unreadable page makes the write fail and
      // marks the whole output failed.
      const long wrote = syscall(SYS_write, mFd, reinterpret_cast<const void*>(address + done), size - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        mOk = false;
        return false;
      }
      done += static_cast<uint64_t>(wrote);
    }
    mOffset += size;
    return true;
  }
  bool Flush() {
    size_t done = 0;
    while (mOk && done < mUsed) {
      const ssize_t wrote = write(mFd, mBuffer + done, mUsed - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0)
        mOk = false;
      else
        done += static_cast<size_t>(wrote);
    }
    // The buffer is emptied even after a failure, so a failed Flush drops what it held.
    mUsed = 0;
    return mOk;
  }
  uint64_t Offset() const { return mOffset; }

 private:
  int mFd;
  char mBuffer[4096];
  size_t mUsed = 0;
  uint64_t mOffset = 0;
  bool mOk = true;
};

// Hands out file offsets in writing order, each block 8-byte aligned.
class Layout {
 public:
  // Each block starts at the next multiple of 8. For example, the header takes 0–32, the 60-byte
  // directory takes 32–92, and system info then starts at 96.
  uint32_t Take(uint64_t size) {
    mNext = (mNext + 7) & ~uint64_t{7};
    const uint64_t at = mNext;
    mNext += size;
    return static_cast<uint32_t>(at);
  }
  // All offsets must fit in 32 bits. Checking once at the end is enough because mNext only grows.
  bool Fits() const { return mNext <= 0xffffffffu; }

 private:
  uint64_t mNext = 0;
};

// Takes the offset first but fills the descriptor size first, as its field order requires.
md::LocationDescriptor At(uint32_t rva, uint64_t size) { return {static_cast<uint32_t>(size), rva}; }

}  // namespace

void MinidumpWriter::Prepare() {
  // Called outside the crash path, because sysconf may read files.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  sProcessorCount = online > 0 ? static_cast<int>(online) : 1;
}

bool MinidumpWriter::Write(int fd, const CrashContext& crash) {
  FillContext(crash.context, sContext);
  CollectModules();
  utsname names;
  // If uname fails, the text is empty and every version number parses as 0.
  if (uname(&names) != 0) memset(&names, 0, sizeof names);
  md::SystemInfo systemInfo;
  FillSystemInfo(names, systemInfo);

  // "Linux <release> <version> <machine>", the text debuggers show for the OS.
  char systemText[sizeof names.sysname + sizeof names.release + sizeof names.version + sizeof names.machine + 4];
  size_t systemLength = 0;
  const char* const parts[] = {names.sysname, names.release, names.version, names.machine};
  for (const char* part : parts) {
    // Each part is bounded by the field size, so an unterminated field cannot run past it.
    const size_t length = strnlen(part, sizeof names.release);
    // Empty fields are skipped, so the text has no doubled spaces.
    if (length == 0) continue;
    if (systemLength > 0) systemText[systemLength++] = ' ';
    memcpy(systemText + systemLength, part, length);
    systemLength += length;
  }
  const uint32_t systemUnits = CountUtf16Units(systemText, systemLength);

  const md::MemoryDescriptor stackRange = FindStack(crash.StackPointer());

  // Where each block goes.
  Layout layout;
  // The offsets are taken in exactly the order of the PadTo calls below, since output can only
  // move forward.
  const uint32_t headerRva = layout.Take(sizeof(md::Header));
  const uint32_t directoryRva = layout.Take(kStreamCount * sizeof(md::Directory));
  const uint32_t systemInfoRva = layout.Take(sizeof(md::SystemInfo));
  // A 4-byte length, then the units, then a 2-byte zero terminator.
  const uint32_t systemTextRva = layout.Take(sizeof(md::StringHeader) + (systemUnits + 1) * 2);
  const uint32_t exceptionRva = layout.Take(sizeof(md::ExceptionStream));
  const uint32_t contextRva = layout.Take(sizeof(md::ContextAmd64));
  // The count word followed by a single entry; the same shape is used for the memory list.
  const uint32_t threadListSize = sizeof(uint32_t) + sizeof(md::Thread);
  const uint32_t threadListRva = layout.Take(threadListSize);
  const uint32_t memoryListSize = sizeof(uint32_t) + sizeof(md::MemoryDescriptor);
  const uint32_t memoryListRva = layout.Take(memoryListSize);
  const uint32_t moduleListSize = static_cast<uint32_t>(sizeof(uint32_t) + sModuleCount * sizeof(md::Module));
  const uint32_t moduleListRva = layout.Take(moduleListSize);
  uint32_t moduleNameRvas[kMaxModules];
  for (size_t i = 0; i < sModuleCount; ++i)
    moduleNameRvas[i] = layout.Take(sizeof(md::StringHeader) + (sModules[i].nameUnits + 1) * 2);
  uint32_t moduleIdentityRvas[kMaxModules];
  for (size_t i = 0; i < sModuleCount; ++i)
    moduleIdentityRvas[i] =
        layout.Take(sModules[i].buildIdLength > 0 ? sizeof kElfBuildIdSignature + sModules[i].buildIdLength : 0);
  // The stack goes last because it is copied straight from memory after everything else has been
  // flushed.
  const uint32_t stackRva = layout.Take(stackRange.memory.dataSize);
  // Past 4 GiB some offset could not be stored, so nothing is written.
  if (!layout.Fits()) return false;

  md::MemoryDescriptor stack = stackRange;
  stack.memory.rva = stackRva;

  DumpOutput out(fd);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The checksum and flags are 0, and the timestamp keeps only the low 32 bits of the seconds.
  const md::Header header{md::kSignature, md::kVersion, kStreamCount, directoryRva, 0,
                          static_cast<uint32_t>(now.tv_sec), 0};
  out.PadTo(headerRva);
  out.Put(&header, sizeof header);

  const md::Directory directory[kStreamCount] = {
      {md::kSystemInfoStream, At(systemInfoRva, sizeof(md::SystemInfo))},
      {md::kExceptionStream, At(exceptionRva, sizeof(md::ExceptionStream))},
      {md::kThreadListStream, At(threadListRva, threadListSize)},
      {md::kMemoryListStream, At(memoryListRva, memoryListSize)},
      {md::kModuleListStream, At(moduleListRva, moduleListSize)},
  };
  out.PadTo(directoryRva);
  out.Put(directory, sizeof directory);

  // The system text block serves as the record's version string.
  systemInfo.csdVersionRva = systemTextRva;
  out.PadTo(systemInfoRva);
  out.Put(&systemInfo, sizeof systemInfo);
  // A byte length without the terminator, for example 6 bytes for "Lin".
  const md::StringHeader systemTextHeader{systemUnits * 2};
  out.PadTo(systemTextRva);
  out.Put(&systemTextHeader, sizeof systemTextHeader);
  out.PutUtf16(systemText, systemLength);

  md::ExceptionStream exception;
  memset(&exception, 0, sizeof exception);
  exception.threadId = static_cast<uint32_t>(crash.threadId);
  exception.exceptionRecord.exceptionCode = static_cast<uint32_t>(crash.signal);
  // The record holds the signal number as its code and si_code as its flags.
  exception.exceptionRecord.exceptionFlags = static_cast<uint32_t>(crash.code);
  exception.exceptionRecord.exceptionAddress = crash.faultAddress;
  exception.threadContext = At(contextRva, sizeof(md::ContextAmd64));
  out.PadTo(exceptionRva);
  out.Put(&exception, sizeof exception);

  out.PadTo(contextRva);
  out.Put(&sContext, sizeof sContext);

  md::Thread thread;
  memset(&thread, 0, sizeof thread);
  thread.threadId = static_cast<uint32_t>(crash.threadId);
  thread.stack = stack;
  // The thread entry and the exception stream point at the same context block.
  thread.threadContext = At(contextRva, sizeof(md::ContextAmd64));
  const uint32_t oneEntry = 1;
  out.PadTo(threadListRva);
  out.Put(&oneEntry, sizeof oneEntry);
  out.Put(&thread, sizeof thread);

  out.PadTo(memoryListRva);
  out.Put(&oneEntry, sizeof oneEntry);
  out.Put(&stack, sizeof stack);

  const auto moduleCount = static_cast<uint32_t>(sModuleCount);
  out.PadTo(moduleListRva);
  out.Put(&moduleCount, sizeof moduleCount);
  for (size_t i = 0; i < sModuleCount; ++i) {
    md::Module module;
    memset(&module, 0, sizeof module);
    module.baseOfImage = sModules[i].base;
    // The size is the merged extent, from the offset-0 mapping to the end of the file's last
    // mapping.
    module.sizeOfImage = static_cast<uint32_t>(sModules[i].end - sModules[i].base);
    module.moduleNameRva = moduleNameRvas[i];
    if (sModules[i].buildIdLength > 0)
      module.cvRecord = At(moduleIdentityRvas[i], sizeof kElfBuildIdSignature + sModules[i].buildIdLength);
    out.Put(&module, sizeof module);
  }
  // Names follow the whole module list, in module order, to match the offsets taken for them.
  for (size_t i = 0; i < sModuleCount; ++i) {
    const md::StringHeader nameHeader{sModules[i].nameUnits * 2};
    out.PadTo(moduleNameRvas[i]);
    out.Put(&nameHeader, sizeof nameHeader);
    out.PutUtf16(sNamePool + sModules[i].nameOffset, sModules[i].nameLength);
  }
  for (size_t i = 0; i < sModuleCount; ++i) {
    if (sModules[i].buildIdLength == 0) continue;
    out.PadTo(moduleIdentityRvas[i]);
    // The identity record is the signature followed directly by the build-id bytes.
    out.Put(&kElfBuildIdSignature, sizeof kElfBuildIdSignature);
    out.Put(sModules[i].buildId, sModules[i].buildIdLength);
  }

  out.PadTo(stackRva);
  // The Put and PadTo results above are not checked one by one. Because a failure persists, this
  // Flush reports any of them.
  if (!out.Flush()) return false;
  // The dump succeeds only if the whole stack range was copied.
  return out.PutMemory(stack.startOfMemoryRange, stack.memory.dataSize);
}

}  // namespace tvk
