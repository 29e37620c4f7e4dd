/*
 * Tests of the COM-style layer: GUID text, HRESULT tests, length-prefixed strings, and an
 * in-process server that the regsvr program registers. The ComServer fixture points
 * KELVARA_CONFIG_DIR at a fresh temporary folder before it runs regsvr, so the child, which gets
 * this process's environment, registers into that folder, and TearDown removes it. The tests then
 * look classes up by ProgID and CLSID and create objects with CoCreateInstance. They follow the
 * reference count down to the point where CoFreeUnusedLibraries unloads the module, and check the
 * code that each failing call answers.
 */
#include "platform/com.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/settings.h"
#include "test_calc.h"

// Declared so that RunProgram can hand the child this process's environment, KELVARA_CONFIG_DIR
// included.
extern char** environ;

namespace plat {
namespace {
namespace fs = std::filesystem;

TEST(ComGuid, TextFormRoundTrips) {
  EXPECT_EQ(FormatGuid(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(FormatGuid(CLSID_TestCalc), "{AD90211E-08D6-41AD-B14C-D798714B89C9}");
  const std::vector<std::string> good = {
      "{E43DAB10-9FD8-11D6-BF9D-00104B7E4109}",
      "{e43dab10-9fd8-11d6-bf9d-00104b7e4109}",
      "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
      "{00000000-0000-0000-0000-000000000000}",
  };
  for (const auto& text : good) {
    GUID g{};
    ASSERT_TRUE(ParseGuid(text, g)) << text;
    std::string upper = text;
    // Formatting gives upper-case hex, so the lower-case sample must come back as its upper-case
    // form.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FormatGuid(g), upper);
  }
  GUID parsed{};
  ASSERT_TRUE(ParseGuid("{AD90211E-08D6-41AD-B14C-D798714B89C9}", parsed));
  EXPECT_EQ(parsed, CLSID_TestCalc);

  // Missing braces, a digit short, a digit too many, a non-hex digit, a wrong separator, groups of
  // 7 and 5 digits, parentheses, and a sign where a digit belongs.
  const std::vector<std::string> bad = {
      "",
      "E43DAB10-9FD8-11D6-BF9D-00104B7E4109",
      "{E43DAB10-9FD8-11D6-BF9D-00104B7E410}",
      "{E43DAB10-9FD8-11D6-BF9D-00104B7E41099}",
      "{E43DAB10-9FD8-11D6-BF9D-00104B7E410G}",
      "{E43DAB10-9FD8-11D6-BF9D+00104B7E4109}",
      "{E43DAB1-09FD8-11D6-BF9D-00104B7E4109}",
      "(E43DAB10-9FD8-11D6-BF9D-00104B7E4109)",
      "{+43DAB10-9FD8-11D6-BF9D-00104B7E4109}",
  };
  for (const auto& text : bad) {
    // Starting from a known value shows that a failed parse leaves its output untouched.
    GUID g = CLSID_TestCalc;
    EXPECT_FALSE(ParseGuid(text, g)) << text;
    EXPECT_EQ(g, CLSID_TestCalc) << text;
  }
}

TEST(ComResult, SuccessAndFailure) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  // S_FALSE counts as success; each listed error code counts as failure.
  for (HRESULT hr : {E_FAIL, E_NOINTERFACE, REGDB_E_CLASSNOTREG, CO_E_CLASSSTRING, SELFREG_E_CLASS})
    EXPECT_TRUE(FAILED(hr)) << hr;
}

TEST(ComString, LengthPrefixedBytes) {
  // The five bytes hold a zero, a byte above 0x7F, a quote and a newline, so the length must come
  // from the prefix and not from the first zero; b[5] is the terminator past them.
  const std::string text("a\0\xE6\"\n", 5);
  BSTR b = SysAllocString(text);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(BstrView(b), text);
  EXPECT_EQ(b[5], '\0');
  SysFreeString(b);

  // With no source, the three bytes asked for come back as zeros.
  BSTR zeros = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(BstrView(zeros), std::string(3, '\0'));
  SysFreeString(zeros);

  // Null is accepted throughout: it allocates nothing, measures 0, views as empty and frees
  // without effect.
  EXPECT_EQ(SysAllocString(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(BstrView(nullptr), "");
  SysFreeString(nullptr);
  // A length of 0xFFFFFFFF is refused with null.
  EXPECT_EQ(SysAllocStringLen("x", 0xFFFFFFFFu), nullptr);
}

// args[0] is both the path that is spawned and the child's first argument, and posix_spawn does
// not search PATH. The result is -1 when the spawn or the wait fails, or when the child did not
// exit normally.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// RTLD_NOLOAD loads nothing and gives a handle only when the module is already in the process;
// dlclose drops the reference that this handle added.
bool ModuleLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// A settings folder of its own with the test module registered by regsvr.
class ComServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plat-com-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (const char* old = std::getenv("KELVARA_CONFIG_DIR")) oldEnv_ = old;
    setenv("KELVARA_CONFIG_DIR", dir_.c_str(), 1);
    // The absolute path is what registration stores, and the test compares InprocServer32 against
    // it.
    module_ = fs::weakly_canonical(PLAT_TEST_MODULE).string();
    ASSERT_EQ(RunProgram({PLAT_REGSVR, "-s", module_}), 0);
  }
  void TearDown() override {
    // Modules still loaded are released before the folder they were registered in is removed.
    CoFreeUnusedLibraries();
    if (oldEnv_) setenv("KELVARA_CONFIG_DIR", oldEnv_->c_str(), 1);
    else unsetenv("KELVARA_CONFIG_DIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  std::optional<std::string> oldEnv_;
  std::string module_;
};

TEST_F(ComServer, RegisteredModuleIsCreatedByProgIdAndUnloaded) {
  // The registration as a host or tool finds it in the classes hive.
  std::string text;
  const std::string clsidText = FormatGuid(CLSID_TestCalc);
  // The ProgID's default value holds the CLSID text, and the class's InprocServer32 holds the
  // module path.
  EXPECT_EQ(SettingsKey(HKEY_CLASSES_ROOT, "PlatformTest.Calc\\CLSID").ReadString("", text),
            SettingsResult::Ok);
  EXPECT_EQ(text, clsidText);
  EXPECT_EQ(SettingsKey(HKEY_CLASSES_ROOT, "CLSID\\" + clsidText + "\\InprocServer32").ReadString("", text),
            SettingsResult::Ok);
  EXPECT_EQ(text, module_);

  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kTestCalcProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestCalc);
  std::string progId;
  EXPECT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
  EXPECT_EQ(progId, kTestCalcProgId);
  CLSID fromText{};
  EXPECT_EQ(AfxGetClassIDFromString(clsidText, &fromText), S_OK);
  EXPECT_EQ(fromText, CLSID_TestCalc);
  // Registration ran in another process, so this one has not loaded the module yet.
  EXPECT_FALSE(ModuleLoaded(module_));

  ITestCalc* calc = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc,
                             reinterpret_cast<void**>(&calc)),
            S_OK);
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->Add(2, 40), 42);
  BSTR name = nullptr;
  ASSERT_EQ(calc->GetName(&name), S_OK);
  EXPECT_EQ(BstrView(name), kTestCalcProgId);
  SysFreeString(name);

  // One count for all interfaces; an unknown interface is refused with a null pointer.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(calc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // calc and unknown each hold a count on the same object, so AddRef gives 3 and Release goes back
  // to 2.
  EXPECT_EQ(unknown->AddRef(), 3u);
  EXPECT_EQ(unknown->Release(), 2u);
  // A non-null start shows that the refusal clears the pointer.
  void* other = &clsid;
  EXPECT_EQ(calc->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // Hosts that accept any server context get the in-process one.
  ITestCalc* second = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ITestCalc,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  // Each creation makes an object of its own.
  EXPECT_NE(second, calc);

  // The module stays while any object lives, and goes once none does.
  EXPECT_TRUE(ModuleLoaded(module_));
  // second drops to 0 and unknown leaves calc's single count. The module must stay while calc
  // lives, and it unloads only after calc reaches 0.
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(unknown->Release(), 1u);
  CoFreeUnusedLibraries();
  EXPECT_TRUE(ModuleLoaded(module_));
  EXPECT_EQ(calc->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(ModuleLoaded(module_));

  // Unregistered, the ProgID and the class are gone.
  ASSERT_EQ(RunProgram({PLAT_REGSVR, "-s", "-u", module_}), 0);
  // The ProgID lookup answers CO_E_CLASSSTRING, while the CLSID lookup and creation answer
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(CLSIDFromProgID(kTestCalcProgId, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progId), REGDB_E_CLASSNOTREG);
  void* object = &clsid;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_ITestCalc, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ComServer, FailuresAnswerTheirCodes) {
  CLSID clsid = CLSID_TestCalc;
  EXPECT_EQ(CLSIDFromProgID("PlatformTest.Missing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(AfxGetClassIDFromString("{not-a-guid}", &clsid), CO_E_CLASSSTRING);
  // Failed lookups leave the output CLSID as it was.
  EXPECT_EQ(clsid, CLSID_TestCalc);

  // A class registered against the test module that the module does not serve, one whose
  // module path is relative, and one whose module does not exist.
  const GUID unserved{0x2942074A, 0xD7D5, 0x4B66, {0xB1, 0x97, 0x21, 0x5F, 0x14, 0x5A, 0x64, 0x1D}};
  const GUID relative{0x2942074A, 0xD7D5, 0x4B66, {0xB1, 0x97, 0x21, 0x5F, 0x14, 0x5A, 0x64, 0x1E}};
  const GUID absent{0x2942074A, 0xD7D5, 0x4B66, {0xB1, 0x97, 0x21, 0x5F, 0x14, 0x5A, 0x64, 0x1F}};
  // unserved names the real module, relative is written by hand with only the module's file name,
  // and absent names a file that is never made.
  ASSERT_EQ(RegisterServerClass({unserved, "PlatformTest.Unserved", "", ""}, module_), S_OK);
  ASSERT_EQ(SettingsKey(HKEY_CLASSES_ROOT, "CLSID\\" + FormatGuid(relative) + "\\InprocServer32")
                .WriteString("", fs::path(module_).filename().string()),
            SettingsResult::Ok);
  ASSERT_EQ(RegisterServerClass({absent, "PlatformTest.Absent", "", ""}, (dir_ / "none.so").string()),
            S_OK);
  // Registered nowhere.
  const GUID unknownClass{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

  struct Case {
    const char* what;
    CLSID clsid;
    uint32_t context;
    IUnknown* outer;
    HRESULT expected;
  };
  // Only needs to be a non-null outer; the case expects CLASS_E_NOAGGREGATION.
  ITestCalc* dummyOuter = reinterpret_cast<ITestCalc*>(&clsid);
  // Contexts without CLSCTX_INPROC_SERVER are refused even for a registered class, and a relative
  // module path answers the same code as a missing one.
  const std::vector<Case> cases = {
      {"local server only", CLSID_TestCalc, CLSCTX_LOCAL_SERVER, nullptr, REGDB_E_CLASSNOTREG},
      {"remote server and handler", CLSID_TestCalc, CLSCTX_REMOTE_SERVER | CLSCTX_INPROC_HANDLER,
       nullptr, REGDB_E_CLASSNOTREG},
      {"unknown class", unknownClass, CLSCTX_INPROC_SERVER, nullptr, REGDB_E_CLASSNOTREG},
      {"class not served", unserved, CLSCTX_ALL, nullptr, CLASS_E_CLASSNOTAVAILABLE},
      {"relative module path", relative, CLSCTX_ALL, nullptr, CO_E_DLLNOTFOUND},
      {"missing module", absent, CLSCTX_INPROC_SERVER, nullptr, CO_E_DLLNOTFOUND},
      {"aggregation", CLSID_TestCalc, CLSCTX_INPROC_SERVER, dummyOuter, CLASS_E_NOAGGREGATION},
  };
  for (const auto& c : cases) {
    // A non-null start shows that each failure clears the out pointer.
    void* object = &clsid;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, IID_ITestCalc, &object), c.expected)
        << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  // A null out pointer gives E_POINTER; an interface the object lacks gives E_NOINTERFACE and a
  // cleared pointer.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_ITestCalc, nullptr), E_POINTER);
  void* object = &clsid;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, GUID_NULL, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  // Unregistering leaves a ProgID that another class took over.
  ASSERT_EQ(RegisterServerClass({unserved, kTestCalcProgId, "", ""}, module_), S_OK);
  ASSERT_EQ(RunProgram({PLAT_REGSVR, "-s", "-u", module_}), 0);
  EXPECT_EQ(CLSIDFromProgID(kTestCalcProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, unserved);
}

TEST_F(ComServer, RegsvrRefusesWhatItCannotRegister) {
  const std::string notModule = (dir_ / "plain.so").string();
  FILE* f = std::fopen(notModule.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a module", f);
  std::fclose(f);
  // A file that is not a module and a missing file exit with 1; no module and an unknown flag exit
  // with 2.
  EXPECT_EQ(RunProgram({PLAT_REGSVR, notModule}), 1);
  EXPECT_EQ(RunProgram({PLAT_REGSVR, (dir_ / "missing.so").string()}), 1);
  EXPECT_EQ(RunProgram({PLAT_REGSVR}), 2);
  EXPECT_EQ(RunProgram({PLAT_REGSVR, "-x", module_}), 2);
  std::string error;
  // In-process registration refuses the same file with CO_E_DLLNOTFOUND and fills in the error
  // text.
  EXPECT_EQ(RegisterServerModule(notModule, false, &error), CO_E_DLLNOTFOUND);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace plat
