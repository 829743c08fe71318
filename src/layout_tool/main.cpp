/*
 * Runs the tool on the standard streams, prepared before either is opened, and returns its status
 * as the exit code.
 */
#include "edits/command_layouts.h"
#include "layout_tool/layout_tool.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  corvane::platform::PrepareStandardStreams();
  auto out = corvane::platform::OpenStandardOutput();
  auto err = corvane::platform::OpenStandardError();
  return corvane::RunLayoutTool(corvane::platform::ArgumentList(argc, argv),
                                corvane::CommandLayouts(), *out, *err);
}
