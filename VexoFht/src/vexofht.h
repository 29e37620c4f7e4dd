#pragma once
// Identity of the floor-heating class.
#include <string_view>

#include "platform/com.h"

namespace fht {

// {49CF4E10-AB42-465D-933A-9D2B24D014D8}
inline constexpr plat::CLSID CLSID_BaseFht{
    0x49CF4E10, 0xAB42, 0x465D, {0x93, 0x3A, 0x9D, 0x2B, 0x24, 0xD0, 0x14, 0xD8}};
// {70363FF0-3EE3-4AB7-B246-8C0376A95302}
inline constexpr plat::IID DIID_IBaseFht{
    0x70363FF0, 0x3EE3, 0x4AB7, {0xB2, 0x46, 0x8C, 0x03, 0x76, 0xA9, 0x53, 0x02}};
inline constexpr std::string_view kFloorHeatProgId = "Vexo.FloorHeat";
inline constexpr std::string_view kFeature = "FloorHeating";  // key of the engine's "progID" value

}  // namespace fht
