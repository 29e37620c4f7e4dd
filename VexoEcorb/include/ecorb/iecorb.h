#pragma once
// The life-cycle component's interface, as its host (the main program) calls it.
#include <cstdint>

#include "platform/com.h"

class ZanTotalModel;

// {6A1C5E21-3B0E-4C7A-9E58-2D3F6B8C0A11}
inline constexpr plat::IID IID_IEcorb{0x6A1C5E21, 0x3B0E, 0x4C7A, {0x9E, 0x58, 0x2D, 0x3F, 0x6B, 0x8C, 0x0A, 0x11}};

struct IEcorb : plat::IUnknown {
  // 1 for a component built for this host.
  virtual int32_t CheckBuild() = 0;
  // Opens a further assessment window for the model (which must outlive it); answers 0.
  virtual int32_t ShowDialog(ZanTotalModel* model) = 0;
};
