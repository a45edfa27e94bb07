// The wall's distance from the centre line around a ring, and the angles
// around the tube made ready to read it.
#include "raster/math_functions.h"
#include "tunnel/path_places.h"
#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

double Tunnel::WallRadius(const TunnelPathFrame& frame, double profilePosition) const {
  return ProfileRadius(frame, PlaceAround(profilePosition));
}

double WallTurnOf(float angle) { return angle - MathFloor(angle); }

double CircleTurnOf(float angle) {
  double turn = angle;
  if (turn >= 1.0) turn -= 1.0;
  if (turn < 0.0) turn += 1.0;
  return turn;
}

SineCosine DirectionOfTurn(double turn) { return MathSinCos(turn * TunnelTurnRadians); }

WallAngle WallAngleOf(double turn) {
  const ProfilePlace place = PlaceAround(turn * ProfileSamples + 1.0);
  return {DirectionOfTurn(turn), place.first, place.fraction};
}

}  // namespace orvalune
