/*
 * Prepares the standard streams before opening both outputs, then returns the preview run's status
 * as the exit status.
 */
#include "platform/console.h"
#include "preview/preview_program.h"

int main(int argc, char** argv) {
  corvane::platform::PrepareStandardStreams();
  auto out = corvane::platform::OpenStandardOutput();
  auto err = corvane::platform::OpenStandardError();
  return corvane::RunPreviewProgram(corvane::platform::ArgumentList(argc, argv), *out, *err);
}
