// Command line, output channels and path checks of the runner.
#include "cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "vexorun/model_run.h"

namespace vexocli {

namespace {

CliOptions* g_channels = nullptr;

enum class Opt { Model, Results, Log, Params, Database, Options, Resave, Quiet };

struct OptionName {
  const char* name;
  Opt option;
};

constexpr OptionName kOptionNames[] = {
    {"--model", Opt::Model},   {"--results", Opt::Results},   {"--log", Opt::Log},
    {"--params", Opt::Params}, {"--database", Opt::Database}, {"--options", Opt::Options},
    {"--resave", Opt::Resave}, {"--quiet", Opt::Quiet},
};

// Digits only, 0 .. kMaxOptions, checked at every digit so that no long text can overflow.
bool ParseOptionWord(const std::string& value, int& out) {
  if (value.empty()) return false;
  long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    if (n > kMaxOptions) return false;
  }
  out = static_cast<int>(n);
  return true;
}

bool WriteLine(std::FILE* f, const std::string& line) {
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  ok = std::fputc('\n', f) != EOF && ok;
  return std::fflush(f) == 0 && ok;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CliOptions& o, std::string& message) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    const OptionName* found = nullptr;
    for (const OptionName& n : kOptionNames)
      if (plat::EqualNoCase(arg, n.name)) found = &n;
    if (!found) {
      message = plat::Format(text::kUnrecognized, arg.c_str());
      return false;
    }
    if (found->option == Opt::Quiet) {
      o.quiet = true;
      continue;
    }
    if (i + 1 >= argc) {
      message = plat::Format(text::kUnrecognized, arg.c_str());
      return false;
    }
    const std::string value = argv[++i] ? argv[i] : "";
    switch (found->option) {
      case Opt::Model: o.model = value; break;
      case Opt::Results: o.results = value; break;
      case Opt::Log: o.log = value; break;
      case Opt::Params: o.params = value; break;
      case Opt::Database: o.database = value; break;
      case Opt::Resave: o.resave = value; break;
      case Opt::Options:
        if (!ParseOptionWord(value, o.options)) {
          message = plat::Format(text::kBadOptions, value.c_str(), kMaxOptions);
          return false;
        }
        break;
      case Opt::Quiet: break;
    }
  }
  if (o.model.empty()) {
    message = text::kNoModel;
    return false;
  }
  if (o.results.empty() && o.resave.empty()) {
    message = text::kNoResults;
    return false;
  }
  return true;
}

void SetChannels(CliOptions* options) { g_channels = options; }

void Info(const std::string& line) {
  if (g_channels && g_channels->logFile && g_channels->logHeld) {
    g_channels->logPending.append(line).append("\n");
  } else if (g_channels && g_channels->logFile) {
    if (!WriteLine(g_channels->logFile, line)) g_channels->logFailed = true;
  }
  else if (!g_channels || !g_channels->quiet)
    WriteLine(stdout, line);
}

bool ReleaseLog(CliOptions& o) {
  if (!o.logFile || !o.logHeld) return true;
  o.logHeld = false;
  struct stat st {};
  bool ok = std::fflush(o.logFile) == 0 && ::fstat(::fileno(o.logFile), &st) == 0;
  if (ok && S_ISREG(st.st_mode)) ok = ::ftruncate(::fileno(o.logFile), 0) == 0;
  ok = ok && std::fwrite(o.logPending.data(), 1, o.logPending.size(), o.logFile) == o.logPending.size();
  ok = std::fflush(o.logFile) == 0 && ok;
  o.logPending.clear();
  if (!ok) o.logFailed = true;
  return ok;
}

void InfoCp1252(const char* line) { Info(plat::Cp1252ToUtf8(line ? line : "")); }

void Error(int code, const std::string& text) {
  std::fprintf(stderr, "ERROR %d %s\n", code, text.c_str());
  std::fflush(stderr);
}

void ErrorDetail(const std::string& text) {
  std::fprintf(stderr, "  %s\n", text.c_str());
  std::fflush(stderr);
}

std::string NormalizeSeparators(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool SamePath(const std::string& a, const std::string& b) {
  if (SameFile(a, b)) return true;
  std::error_code ea, eb;
  const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

std::string ResultsProblem(const std::string& path) {
  if (std::string why = vexorun::WriteProblem(path); !why.empty()) return why;
  // The table is written beside its name first: that name must be possible too.
  plat::ReplacingFile probe;
  if (!probe.Open(path)) return std::strerror(errno);
  probe.Abandon();
  return {};
}

bool IsSpecial(const std::string& path) { return plat::IsSpecialFile(path); }

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) && !ec;
}

}  // namespace vexocli
