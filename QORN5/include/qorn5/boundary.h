#pragma once
// Boundary air nodes: the ground below a floor and the rooms outside the thermal zones with a
// prescribed climate (or behaving like a zone or like the outdoor air).
#include "qorn5/simobject.h"

class Ground;
class Room;
class SunradModel;

class QORN5_API SimGround : public SimObject {
 public:
  explicit SimGround(Ground* ground);
  Kappa* Air() override { return &air; }
  // Annual cosine of temperature and humidity ratio for a day of the year.
  void DayUpdate(int dayOfYear);

  Ground* ground = nullptr;
  double Tm = 0, Ta = 0;  // annual mean and amplitude, degC / K
  double xm = 0, xa = 0;  // humidity ratio mean and amplitude
  double omega = 0;       // per day
  int d0 = 0;             // day of the annual maximum
  Kappa air;
};

class QORN5_API SimVirtualZone : public SimObject {
 public:
  explicit SimVirtualZone(Room* room);
  // The linked object's node, the outdoor node when it follows the outdoor air, else its own.
  Kappa* Air() override;
  void DayUpdate(int dayOfYear);
  void HourUpdate(int hour0);

  Room* room = nullptr;
  SimObject* link = nullptr;  // the zone the room behaves like
  double Tm = 0, Ta = 0, xm = 0, xa = 0, omega = 0;
  double Td = 0;  // daily temperature amplitude
  double xd = 0;  // daily humidity-ratio amplitude
  int h0 = 0;     // hour of the daily maximum, 0-23
  int d0 = 0;
  bool prescribed = true;
  bool outdoor = false;
  TX dayMean;
  Kappa air;
};

// Air state of a model zone: the outdoor air without an object, a thermal zone's air, else none.
QORN5_API TX* ZoneAirState(STEPheader* object, SunradModel* solar);
// Temperature of a construction node near a zone (sensors).
QORN5_API double* ConstructionTempNearZone(STEPheader* object, STEPheader* construction,
                                           class SimZone* fallback);
