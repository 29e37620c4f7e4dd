/*
 * Declares the test server's ITestCalc interface with its interface id, class id and ProgID,
 * shared by the module and its users.
 */
#pragma once
// Interface of the test server module.
#include "platform/com.h"

struct ITestCalc : plat::IUnknown {
  virtual int32_t Add(int32_t a, int32_t b) = 0;
  virtual plat::HRESULT GetName(plat::BSTR* name) = 0;

 protected:
  // Protected, so objects are freed through Release and never deleted through this interface.
  ~ITestCalc() = default;
};

inline constexpr plat::IID IID_ITestCalc{
    0xFAEA4699, 0x6DEE, 0x4343, {0xB1, 0x97, 0x8F, 0x5C, 0xF0, 0x1B, 0x62, 0xA8}};
inline constexpr plat::CLSID CLSID_TestCalc{
    0xAD90211E, 0x08D6, 0x41AD, {0xB1, 0x4C, 0xD7, 0x98, 0x71, 0x4B, 0x89, 0xC9}};
inline constexpr const char* kTestCalcProgId = "PlatformTest.Calc";
