#pragma once
// Several companies on one desk: each has a profile file of its own, in the
// same one-line format as the default one.
#include <string>
#include <vector>

namespace mervane {

// The folder of the further companies' profiles: "companies" beside the
// default profile, $XDG_CONFIG_HOME/mervane/companies.
std::string CompaniesFolder();

// The profiles a clerk can choose from: the default profile first, then every
// "*.TXT" (any letter case) in `folder`, by file name. Hidden files (a save's
// temporary file) and anything that is not a plain file are left out; a
// folder that is missing or cannot be read lists no further profile.
std::vector<std::string> CompanyProfilePaths(const std::string& defaultProfile, const std::string& folder);

// Makes a new, blank profile (four empty texts, counters 0 and 0) under a name
// no file in `folder` has yet, "COMP001.TXT", "COMP002.TXT" and so on, and
// returns its path. The folder is made when missing; an existing file is never
// touched. Throws mervane::Error "Cannot create file "<path>". <system error
// text>" when the folder or the file cannot be made.
std::string CreateCompanyProfile(const std::string& folder);

// What the command line asks for. Every path is absolute.
struct StartArguments {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    // The profile given with --profile FILE (or --profile=FILE); empty for the
    // default.
    std::string profile;
    // Why the arguments were refused, for the usage message.
    std::string error;
};

// Reads the arguments after the program's name. --help (-h) and --version
// stand alone; --profile takes one file, once. Any other argument is left to
// the toolkit, which takes its own options (-platform NAME) and ignores the
// rest, as it always has.
StartArguments ParseStartArguments(const std::vector<std::string>& arguments);

} // namespace mervane
