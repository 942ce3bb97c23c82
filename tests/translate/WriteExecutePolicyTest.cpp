// Loading a module that carries the translator on a system that forbids writable and
// executable code (a W^X policy, as systemd's MemoryDenyWriteExecute sets with seccomp): the
// code patch cannot be made, the module still loads, and its string resources still go
// through the translator. Each load runs in a child process, under the policy or without it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const char kTranslation[] =
    "Opera\xc3\xa7\xc3\xa3o imposs\xc3\xadvel com a liga\xc3\xa7\xc3\xa3o fechada";

// Refuses, with EPERM, every mapping or protection change that asks for executable pages
// while writable ones are asked for too, and every protection change that makes pages
// executable: the rules of a W^X system.
bool ForbidWriteExecute() {
  constexpr uint32_t kWriteExecute = PROT_WRITE | PROT_EXEC;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mprotect, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pkey_mprotect, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 2, 5),
      // mprotect, pkey_mprotect: no executable pages at all
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 4, 3),
      // mmap: not writable and executable at once
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kWriteExecute),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kWriteExecute, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// True when the policy is in force: a fresh page cannot be made writable and executable.
bool WriteExecuteRefused() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  const bool refused = mprotect(memory, page, PROT_READ | PROT_WRITE | PROT_EXEC) != 0;
  munmap(memory, page);
  return refused;
}

using TPatched = int (*)();
using TRegister = void (*)(const char*);
using TText = int (*)(char*, int);

std::string ResourceText(TText text) {
  char buffer[256];
  return text(buffer, sizeof buffer) < 0 ? "<too long>" : buffer;
}

// In the child: loads the module and reports, one line each, what it saw.
std::string LoadAndReport(bool underPolicy) {
  std::string report;
  if (underPolicy) {
    if (!ForbidWriteExecute()) return "policy not installed: " + std::string(std::strerror(errno));
    report += std::string("refused=") + (WriteExecuteRefused() ? "yes" : "no") + "\n";
  }
  void* module = dlopen(TRANSLATE_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) return report + "dlopen: " + dlerror();
  auto patched = reinterpret_cast<TPatched>(dlsym(module, "ProbeLoaderPatched"));
  auto registerTranslation = reinterpret_cast<TRegister>(dlsym(module, "ProbeRegisterTranslation"));
  auto text = reinterpret_cast<TText>(dlsym(module, "ProbeResourceText"));
  if (!patched || !registerTranslation || !text) return report + "missing probe functions";
  report += std::string("patched=") + (patched() ? "yes" : "no") + "\n";
  report += "plain=" + ResourceText(text) + "\n";
  registerTranslation(kTranslation);
  report += "translated=" + ResourceText(text) + "\n";
  report += std::string("unloaded=") + (dlclose(module) == 0 ? "yes" : "no") + "\n";
  return report;
}

struct TChildResult {
  bool exited = false;  // ended by exit, not by a signal
  int status = -1;      // exit code, or the signal that ended it
  std::string report;
};

TChildResult RunInChild(bool underPolicy) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string report;
    try {
      report = LoadAndReport(underPolicy);
    } catch (const std::exception& error) {  // a host without C++ frames would be ended here
      report = std::string("exception out of the load: ") + error.what();
    }
    const ssize_t written = write(channel[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 3);
  }
  close(channel[1]);
  TChildResult result;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    result.report.append(buffer, size_t(n));
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return result;
}

const std::string kPlain = "Cannot perform this operation on a closed connection";

TEST(WriteExecutePolicyTest, WithoutThePolicyTheLoaderIsPatched) {
  const TChildResult result = RunInChild(false);
  ASSERT_TRUE(result.exited) << "the child was ended by signal " << result.status;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.report,
            "patched=yes\nplain=" + kPlain + "\ntranslated=" + kTranslation + "\nunloaded=yes\n");
}

TEST(WriteExecutePolicyTest, UnderThePolicyTheModuleLoadsAndStillTranslates) {
  const TChildResult result = RunInChild(true);
  ASSERT_TRUE(result.exited) << "loading the module ended the host with signal " << result.status;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.report, "refused=yes\npatched=no\nplain=" + kPlain +
                               "\ntranslated=" + kTranslation + "\nunloaded=yes\n");
}

}  // namespace
