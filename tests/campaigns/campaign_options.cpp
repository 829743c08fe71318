/*
 * Overlays command-line pairs on a map of defaults, whose keys double as the list of accepted
 * names, and probes a program for a command by running it and searching its error output.
 */
#include "campaign_options.h"

#include <cstdlib>
#include <iostream>

#include "child_process.h"

namespace corvane::campaigns {

CampaignOptions::CampaignOptions(int argc, char** argv, std::map<std::string, std::string> defaults,
                                 const std::string& usage)
    : values_(std::move(defaults)) {
  // Steps by two, name then value: with argc 4, the name at index 3 has no value after it and the
  // program ends.
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (!name.starts_with("--") || !values_.contains(name.substr(2)) || i + 1 >= argc) {
      std::cerr << usage << "\n";
      std::exit(2);
    }
    values_[name.substr(2)] = argv[i + 1];
  }
}

std::string CampaignOptions::Text(const std::string& name) const { return values_.at(name); }

int CampaignOptions::Number(const std::string& name) const {
  return std::atoi(values_.at(name).c_str());
}

bool HasCommand(const ProgramTarget& target, const std::string& command) {
  const ChildResult result = RunChildProcess(target.Command("corvane", {command}));
  return result.err.find("This command is not available in this build.") == std::string::npos;
}

}  // namespace corvane::campaigns
