// A home of a run's own for a program with windows: HOME, the runtime folder
// and the XDG folders in fresh folders, so that a run can tell what the
// program writes and keeps nothing. At its end the processes the run
// started (WebKit's, which may still write their caches) are ended first,
// and then the folders go, without throwing.
#pragma once

#include <filesystem>

namespace wendaro::testing {

class ProgramHome {
public:
    explicit ProgramHome(const std::filesystem::path& home);
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

private:
    std::filesystem::path m_home;
    std::filesystem::path m_runtime;
};

// Ends every process that this one started, and theirs, and waits until
// none of them runs any more.
void end_started_processes();

} // namespace wendaro::testing
