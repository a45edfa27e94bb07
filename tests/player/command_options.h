// The options a parsed command line holds, for the command-line tests: a
// command line parsed as another kind fails the test that asks.
#pragma once

#include <gtest/gtest.h>

#include <variant>

#include "command_line/command_line.h"

namespace orvalune::player {

template <typename Options>
const Options& As(const Result<Command>& command) {
  static const Options none{};
  if (!command) {
    ADD_FAILURE() << command.error().message;
    return none;
  }
  const auto* options = std::get_if<Options>(&command->options);
  if (!options) {
    ADD_FAILURE() << "the command line holds other options";
    return none;
  }
  return *options;
}

}  // namespace orvalune::player
