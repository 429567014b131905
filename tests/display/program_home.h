// A home of a run's own for a program with windows: HOME and the XDG folders
// in a fresh folder, so that a run can tell what the program writes and keeps
// nothing, and a runtime folder of its own. At its end the processes the run
// started (WebKit's, which may still write their caches) are ended first,
// and then the folders go, without throwing.
#pragma once

#include <filesystem>
#include <optional>

namespace wendaro::testing {

class ProgramHome {
public:
    explicit ProgramHome(const std::filesystem::path& home);
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

private:
    std::filesystem::path m_home;
    // The runtime folder this run made; none where it runs in its parent's
    // (a death test's child).
    std::optional<std::filesystem::path> m_runtime;
};

// Ends every process that this one started, and theirs, and waits until
// none of them runs any more.
void end_started_processes();

} // namespace wendaro::testing
