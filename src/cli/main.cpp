/*
 * Prepares the standard streams before opening them, then returns RunProgram's result as the
 * process exit status.
 */
#include "cli/program.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  corvane::platform::PrepareStandardStreams();
  auto out = corvane::platform::OpenStandardOutput();
  auto err = corvane::platform::OpenStandardError();
  return corvane::RunProgram(corvane::platform::ArgumentList(argc, argv), *out, *err);
}
