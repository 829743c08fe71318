/*
 * Runs RunMakeDemo as a program: prepares the standard streams, opens both outputs and returns its
 * status.
 */
#include "demo/demo_root.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  corvane::platform::PrepareStandardStreams();
  auto out = corvane::platform::OpenStandardOutput();
  auto err = corvane::platform::OpenStandardError();
  return corvane::testing::RunMakeDemo(corvane::platform::ArgumentList(argc, argv), *out, *err);
}
