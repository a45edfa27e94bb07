// Whether the length a file's header claims agrees with what reading the
// file shows.  A header can lie (an MP3 whose first frame counts far more
// frames than follow, a file cut short or glued together), and a remaining
// time worked out from it would then be hours off.  Reading shows it: the
// share of the file's bytes read so far runs far ahead of the share of the
// claimed length decoded, or more is decoded than was claimed.
#pragma once

namespace orvalune::player {

// claimedSeconds: the header's length.  decodedSeconds: the audio decoded
// so far.  shareRead: the share of the file's audio data read so far, 0..1,
// or below 0 when not known.  Variable bit rates are allowed for: only a
// share read three times that of the length decoded (ten times, early on,
// while little has been read) counts against the claim.
bool ClaimedDurationHolds(double claimedSeconds, double decodedSeconds, double shareRead);

}  // namespace orvalune::player
