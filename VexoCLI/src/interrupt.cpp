// SIGINT and SIGTERM end a run at once: its unfinished files are removed first, so that no
// half-written engine file, results temp file or lock is left to pass for a run's own.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"

namespace vexocli {

namespace {

// Read by the handler only while both signals are blocked from the writers' side.
std::vector<std::string> g_engineFiles;
std::string g_tempFile;
const CliOptions* g_log = nullptr;
int g_logFd = -1;

void WriteAll(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

extern "C" void OnInterrupt(int signal) {
  for (const std::string& f : g_engineFiles) ::unlink(f.c_str());
  if (!g_tempFile.empty()) ::unlink(g_tempFile.c_str());
  const int code = 128 + signal;
  const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
  // "ERROR <code> <text>" as every error line, composed without allocating.
  char digits[8];
  int n = 0;
  for (int c = code; c > 0 && n < 7; c /= 10) digits[n++] = static_cast<char>('0' + c % 10);
  char line[160] = "ERROR ";
  std::size_t at = 6;
  while (n > 0) line[at++] = digits[--n];
  line[at++] = ' ';
  line[at] = 0;
  WriteAll(2, line);
  WriteAll(2, "Interrupted by ");
  WriteAll(2, name);
  WriteAll(2, "; the run's unfinished files are removed\n");
  // The log says so too. A log still held back is written only when this run made it: an
  // older file could yet be one of the run's inputs.
  if (g_log && g_logFd >= 0 && (!g_log->logHeld || g_log->logCreated)) {
    if (g_log->logHeld) WriteAll(g_logFd, g_log->logPending.c_str());
    WriteAll(g_logFd, line);
    WriteAll(g_logFd, "Interrupted by ");
    WriteAll(g_logFd, name);
    WriteAll(g_logFd, "; the run's unfinished files are removed\n");
  }
  ::_exit(code);
}

using Blocked = HoldInterrupts;

}  // namespace

HoldInterrupts::HoldInterrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

HoldInterrupts::~HoldInterrupts() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void SetInterruptLog(const CliOptions* options) {
  Blocked blocked;
  g_log = options && options->logFile ? options : nullptr;
  g_logFd = g_log ? ::fileno(options->logFile) : -1;
}

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void SetInterruptFiles(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> copy;
  for (const auto& f : files) copy.push_back(f.string());
  Blocked blocked;
  g_engineFiles.swap(copy);
}

void SetInterruptFile(const std::filesystem::path& temp) {
  std::string copy = temp.string();
  Blocked blocked;
  g_tempFile.swap(copy);
}

}  // namespace vexocli
