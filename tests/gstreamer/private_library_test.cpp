#include "private_library.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gst_support.h"
#include "test_process.h"

namespace orvalune::gst {
namespace {

using testing::ScopedEnvironment;

// Each copy is an instance of its own, with its own module record, also
// when a copy's file number is free again for the next one.
TEST(PrivateLibrary, EveryLiveCopyIsAnInstanceOfItsOwn) {
  std::vector<PrivateLibrary> copies;
  for (int i = 0; i < 3; ++i) {
    auto copy = LoadPrivateLibrary();
    ASSERT_TRUE(copy) << copy.error().message;
    copies.push_back(std::move(copy).value());
  }
  copies.erase(copies.begin() + 1);
  auto another = LoadPrivateLibrary();
  ASSERT_TRUE(another) << another.error().message;
  copies.push_back(std::move(another).value());
  for (size_t a = 0; a < copies.size(); ++a) {
    EXPECT_STREQ(copies[a].library.name(), "The Orvalune");
    for (size_t b = a + 1; b < copies.size(); ++b) {
      EXPECT_NE(copies[a].library.name(), copies[b].library.name()) << a << " and " << b;
    }
  }
}

// A library named by ORVALUNE_PLUGIN that cannot be used fails to load with
// a line that says why, and so does the element, with a GStreamer error.
TEST(PrivateLibrary, AnUnusableLibraryFailsWithAReason) {
  player::testing::ScratchFolder scratch;
  const std::string notALibrary = scratch / "notes.txt";
  player::testing::WriteWav(notALibrary, 44100, 2, {0, 0});
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {
      {scratch / "missing.so", "cannot read ORVALUNE_PLUGIN"},
      {notALibrary, "cannot make a private copy"},
      {"/lib/x86_64-linux-gnu/libm.so.6", "is not a visualiser plug-in"},
  };
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.path);
    const ScopedEnvironment environment({{"ORVALUNE_PLUGIN", bad.path}});
    auto library = LoadPrivateLibrary();
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().message.find(bad.reason), std::string::npos)
        << library.error().message;

    testing::Pipeline pipeline("audiotestsrc ! orvalune ! appsink name=out");
    EXPECT_EQ(gst_element_set_state(pipeline.get(), GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    const std::string error = pipeline.Error();
    EXPECT_NE(error.find("cannot load the Orvalune visualiser"), std::string::npos) << error;
    EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orvalune::gst
