/*
 * Checks a claimed length against the decoded time and share read, keeping no state between calls.
 */
#include "media/input/claimed_duration.h"

namespace orvalune::player {

bool ClaimedDurationHolds(double claimedSeconds, double decodedSeconds, double shareRead) {
  // Negated so that NaN fails too.
  if (!(claimedSeconds > 0.0)) return false;
  // A second's grace for the decoder's and resampler's edges.
  if (decodedSeconds > claimedSeconds + 1.0) return false;
  if (shareRead < 0.0) return true;
  const double decodedShare = decodedSeconds / claimedSeconds;
  // With 10 s of 1000 s decoded, any share above 0.1 fails.
  if (shareRead >= 0.02 && shareRead > 10.0 * decodedShare) return false;
  if (shareRead >= 0.2 && shareRead > 3.0 * decodedShare) return false;
  return true;
}

}  // namespace orvalune::player
