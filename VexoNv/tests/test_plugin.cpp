// The module as the engine finds and creates it, and its interface on a building without
// natural ventilation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/testing.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "zanmdl/entities.h"

namespace {
namespace fs = std::filesystem;

// Fixture that resolves the built module's path once per test and holds a scoped settings folder
// for the test's lifetime, so registration writes into that folder.
class Module : public ::testing::Test {
 protected:
  void SetUp() override { module_ = fs::weakly_canonical(VEXONV_MODULE).string(); }
  // The engine's way: the "progID" value, its class, the object.
  INvent* CreateAsTheEngine() {
    // Returns null at the first failing step: no "progID" value, or no class for it; the result of
    // CoCreateInstance is not checked, so the answer is whatever it left in p, which starts null.
    std::string progId;
    plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\NaturalVentilation");
    if (key.ReadString("progID", progId) != plat::SettingsResult::Ok) return nullptr;
    plat::CLSID clsid;
    if (plat::FAILED(plat::CLSIDFromProgID(progId, &clsid))) return nullptr;
    INvent* p = nullptr;
    plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, IID_INvent, reinterpret_cast<void**>(&p));
    return p;
  }

  plat::testing::ScopedSettingsFolder settings_{"vexonv"};
  std::string module_;
};

TEST_F(Module, RegisteredAndCreatedByItsProgId) {
  // Nothing has registered the module in the scoped folder yet, so the engine's path finds no
  // progID and yields null.
  EXPECT_EQ(CreateAsTheEngine(), nullptr);
  ASSERT_EQ(plat::RegisterServerModule(module_), plat::S_OK);
  std::string progId;
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\NaturalVentilation");
  ASSERT_EQ(key.ReadString("progID", progId), plat::SettingsResult::Ok);
  EXPECT_EQ(progId, "Vexo.Natvent");
  INvent* p = CreateAsTheEngine();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->CheckBuild(), 1);
  const plat::IID dispatch{0x209FB854, 0x7F8F, 0x11D7, {0xB6, 0x3E, 0x00, 0x00, 0xE2, 0x8B, 0x0D, 0x8A}};
  // Each interface is paired with whether the object must answer it; IFloorht must be refused with
  // E_NOINTERFACE.
  for (auto [iid, answered] : {std::pair{plat::IID_IUnknown, true}, std::pair{dispatch, true},
                               std::pair{IID_INvent, true}, std::pair{IID_IFloorht, false}}) {
    void* q = nullptr;
    EXPECT_EQ(p->QueryInterface(iid, &q), answered ? plat::S_OK : plat::E_NOINTERFACE) << plat::FormatGuid(iid);
    // A successful query hands out a reference; releasing it at once lets the final Release below
    // reach zero.
    if (q) static_cast<plat::IUnknown*>(q)->Release();
  }

  // Before any set-up nothing is solved or written.
  EXPECT_EQ(p->Solve(), 0);
  EXPECT_EQ(p->StoreZoneInflow(), 0);
  EXPECT_EQ(p->Reserved(1, 2), 0);

  // A building without natural ventilation: the header and an empty network, answer 1.
  ZanTotalModel model;
  model.Name("house.zan");
  auto* house = new Building(&model);
  house->Id("House");
  SimBuilding building;
  building.building = house;
  std::vector<std::string> lines;
  const unsigned show = ShowModelItemMessage();
  // Collects the text of each show-item message whose LParam is 0; the line arrives as a char
  // pointer in WParam, and other messages are ignored.
  plat::WindowHandle window = plat::CreateWindowHandle(
      [&](plat::WindowHandle, unsigned msg, plat::WParam w, plat::LParam l) -> plat::LResult {
        if (msg == show && l == 0) lines.emplace_back(reinterpret_cast<const char*>(w));
        return 0;
      });
  EXPECT_EQ(p->Setup(&building, reinterpret_cast<void*>(window)), 1);
  plat::DestroyWindowHandle(window);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "House: Ventora [Version 1.0.0].");
  EXPECT_EQ(lines[1], "Model: house.zan.");
  // After the two header lines, an empty network lists only its section headings and a zero
  // summary.
  const std::vector<std::string> rest(lines.begin() + 2, lines.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"Nodes:", "Arches:", "Multizone (0 zones, 0 openings)"}));
  EXPECT_EQ(p->Calculate(), 1);
  EXPECT_EQ(p->UpdateInflowRegions(), 0);
  // Zero means the reference from CreateAsTheEngine was the last one held.
  EXPECT_EQ(p->Release(), 0u);
}

}  // namespace
