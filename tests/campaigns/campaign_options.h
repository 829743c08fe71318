#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "program_target.h"

namespace corvane::campaigns {

// The command line of a campaign program: "--name value" pairs, each with a
// default. An unknown name or a missing value ends the program with its usage.
class CampaignOptions {
 public:
  CampaignOptions(int argc, char** argv, std::map<std::string, std::string> defaults,
                  const std::string& usage);

  std::string Text(const std::string& name) const;
  int Number(const std::string& name) const;

 private:
  std::map<std::string, std::string> values_;
};

// Whether the corvane program of `target` carries `command`: a build that
// lacks one answers "This command is not available in this build.".
bool HasCommand(const ProgramTarget& target, const std::string& command);

}  // namespace corvane::campaigns
