/*
 * Prepares the standard streams, opens both outputs, and exits with the status RunStateProgram
 * returns.
 */
#include "platform/console.h"
#include "state/state_program.h"

int main(int argc, char** argv) {
  corvane::platform::PrepareStandardStreams();
  auto out = corvane::platform::OpenStandardOutput();
  auto err = corvane::platform::OpenStandardError();
  return corvane::RunStateProgram(corvane::platform::ArgumentList(argc, argv), *out, *err);
}
