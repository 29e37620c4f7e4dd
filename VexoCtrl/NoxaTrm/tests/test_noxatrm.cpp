// The controllers as a host meets them: registered into a settings folder of the test's own,
// created by ProgID, asked for their interfaces, initialised and stepped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "noxatrm.h"
#include "platform/com.h"
#include "platform/settings.h"
#include "platform/testing.h"
#include "qorn5/plugins.h"

namespace {
namespace fs = std::filesystem;
using namespace plat;
using namespace noxatrm;

// Each test registers the built module into a settings folder of its own, created before SetUp
// runs, so registration and values stay out of the user's store.
class Controllers : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = fs::weakly_canonical(NOXATRM_MODULE).string();
    ASSERT_EQ(RegisterServerModule(module_), S_OK);
  }

  // Returns null when the ProgID is not registered or creation fails; the HRESULT of
  // CoCreateInstance is not checked, only whether ctrl was set.
  IHtCtrl* Create(std::string_view progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    IHtCtrl* ctrl = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IHtCtrl, reinterpret_cast<void**>(&ctrl));
    return ctrl;
  }
  HRESULT CanUnloadNow() { return plat::testing::ModuleCanUnloadNow(module_); }

  plat::testing::ScopedSettingsFolder settings_{"noxatrm"};
  std::string module_;
};

// The set point of 21 and the maximum surface temperature of 29 are fixed; Context(20, 25, 1500,
// 900) heats with min(1500, 900) = 900.
HtCtrlContext Context(double air, double surface, double curve, double toSetPoint) {
  HtCtrlContext c;
  c.setPoint = 21;
  c.maxSurfTemp = 29;
  c.zoneAirTemp = air;
  c.surfaceTemp = surface;
  c.curvePower = curve;
  c.heatToSetPoint = toSetPoint;
  return c;
}

// Air 21 >= 21 stops, surface 29 >= 29 stops, and a curve of 0 or -10 stops; a NaN makes its
// comparison false, so the result is min(700, 900) = 700.
TEST(ControlLaw, StopsAndTheSmallerPower) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    HtCtrlContext c;
    double heat;
  } cases[] = {
      {Context(21.0, 25, 1500, 900), 0},    // air at the set point
      {Context(20.0, 29.0, 1500, 900), 0},  // surface at the maximum
      {Context(20.0, 25, 0, 900), 0},       // no power on the curve
      {Context(20.0, 25, -10, 900), 0},
      {Context(20.0, 25, 1500, 900), 900},
      {Context(20.0, 25, 700, 900), 700},
      {Context(nan, 25, 700, 900), 700},  // an unknown temperature stops nothing
      {Context(20.0, nan, 700, 900), 700},
  };
  // Exact equality holds because HeatOutput returns either 0.0 or one of its inputs unchanged.
  for (const Case& k : cases)
    EXPECT_EQ(HeatOutput(k.c), k.heat) << k.c.zoneAirTemp << " " << k.c.surfaceTemp << " " << k.c.curvePower;
}

// The list key holds both ProgIDs as values and only the settings key as a subkey, since the
// settings path lies under the list path.
TEST_F(Controllers, RegistrationIsWhatHostsRead) {
  ASSERT_EQ(RegisterServerModule(module_), S_OK);  // a second registration changes nothing
  SettingsKey list(HKEY_CURRENT_USER, kListPath);
  std::vector<std::string> values, subkeys;
  ASSERT_EQ(list.ValueNames(values), SettingsResult::Ok);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"BaseCtrl.VexoBaseCtrl", "NoxaTrm.NoxaCtrl"}));
  ASSERT_EQ(list.SubkeyNames(subkeys), SettingsResult::Ok);
  EXPECT_EQ(subkeys, (std::vector<std::string>{"NoxaTrm.NoxaCtrl"}));
  for (std::string_view progId : {kBaseCtrlProgId, kNoxaCtrlProgId}) {
    IHtCtrl* ctrl = Create(progId);
    ASSERT_NE(ctrl, nullptr) << progId;
    BSTR name = nullptr;
    EXPECT_EQ(ctrl->GetName(&name), S_OK);
    EXPECT_EQ(BstrView(name), "NoxaCtrl");
    SysFreeString(name);
    // ProcessHasWindows finds no widget library loaded, so no window module is opened.
    ctrl->ShowSettings();  // no windows in this process: nothing happens
    ctrl->Finish();
    ctrl->Release();
  }
}

TEST_F(Controllers, InterfacesShareOneCountAndHoldTheModule) {
  const IID other{0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    std::string_view progId;
    std::vector<std::pair<IID, bool>> answers;
  } cases[] = {
      {kNoxaCtrlProgId,
       {{IID_IUnknown, true}, {IID_IHtCtrl, true}, {DIID_NoxaCtrl, true}, {DIID_VexoBaseCtrl, true},
        {IID_IFloorht, false}, {other, false}}},
      {kBaseCtrlProgId,
       {{IID_IUnknown, true}, {IID_IHtCtrl, true}, {DIID_VexoBaseCtrl, true}, {DIID_NoxaCtrl, false},
        {IID_INvent, false}}},
  };
  for (const Case& k : cases) {
    IHtCtrl* ctrl = Create(k.progId);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    std::vector<IUnknown*> held;
    for (const auto& [iid, answered] : k.answers) {
      // p starts non-null, so a refusal must write null for the check to pass.
      void* p = reinterpret_cast<void*>(1);
      HRESULT hr = ctrl->QueryInterface(iid, &p);
      EXPECT_EQ(hr, answered ? S_OK : E_NOINTERFACE) << k.progId << " " << FormatGuid(iid);
      if (answered)
        held.push_back(static_cast<IUnknown*>(p));
      else
        EXPECT_EQ(p, nullptr);
    }
    // One count: the creation's reference plus one per answer.
    EXPECT_EQ(ctrl->AddRef(), held.size() + 2);
    // NoxaCtrl answers 4 interfaces, so AddRef gives 6 and Release 5; VexoBaseCtrl answers 3, so
    // AddRef gives 5 and Release 4.
    EXPECT_EQ(ctrl->Release(), held.size() + 1);
    for (IUnknown* u : held) u->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // Only this last release brings the count to zero, and with it the module's lock count.
    EXPECT_EQ(ctrl->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK);
  }
  // The module is unloaded only if it answered DllCanUnloadNow with S_OK; dlopen with RTLD_NOLOAD
  // returns null once it is gone.
  CoFreeUnusedLibraries();
  void* h = dlopen(module_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(h, nullptr) << "the module stays loaded with no object alive";
  if (h) dlclose(h);
}

// A missing or empty value gives the default 0.1; "0,25" has its comma turned into a point; " 0.2"
// has its space skipped; "abc" fails to parse and gives 0.0, not the default.
TEST_F(Controllers, InitAnswersTheSurfaceResistanceOfTheSettings) {
  SettingsKey key(HKEY_CURRENT_USER, kSettingsPath);
  struct Case {
    std::optional<std::string> resist;
    double expected;
  } cases[] = {
      {std::nullopt, 0.1}, {"", 0.1}, {"0.000000", 0.0}, {"0.150000", 0.15}, {"0,25", 0.25}, {" 0.2", 0.2},
      {"abc", 0.0},
  };
  for (const Case& k : cases) {
    if (k.resist)
      ASSERT_EQ(key.WriteString(kResistValue, *k.resist), SettingsResult::Ok);
    else
      key.DeleteValue(kResistValue);
    // Both classes read the one settings key.
    for (std::string_view progId : {kBaseCtrlProgId, kNoxaCtrlProgId}) {
      IHtCtrl* ctrl = Create(progId);
      ASSERT_NE(ctrl, nullptr);
      HtCtrlContext c;
      EXPECT_DOUBLE_EQ(ctrl->Init(&c), k.expected) << (k.resist ? *k.resist : "(none)");
      // Init allocates state when it is null and puts the resistance in element 0.
      ASSERT_NE(c.state, nullptr);
      EXPECT_DOUBLE_EQ(c.state[0], k.expected);
      // Init allocated the array with calloc, so it is freed with std::free.
      std::free(c.state);  // as the engine does
      ctrl->Release();
    }
  }
}

TEST_F(Controllers, NumbersAreWrittenWithADecimalPoint) {
  // Fixed notation with six decimals turns 0.125 into "0.125000".
  ASSERT_TRUE(WriteControllerNumber(kResistValue, 0.125));
  ASSERT_TRUE(WriteControllerText(kIdValue, "Office floors"));
  EXPECT_EQ(ReadControllerText(kResistValue), "0.125000");
  EXPECT_DOUBLE_EQ(ReadControllerNumber(kResistValue, 0.1), 0.125);
  EXPECT_EQ(ReadControllerText(kIdValue), "Office floors");
  // Texts are read as the host's 128-byte buffer holds them.
  ASSERT_TRUE(WriteControllerText(kIdValue, std::string(300, 'x')));
  EXPECT_EQ(ReadControllerText(kIdValue).size(), 127u);
}

}  // namespace
