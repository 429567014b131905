// A home folder of the run's own for a benchmark that starts the browser,
// so that it keeps nothing of its own in the user's: made at the start,
// gone at the end.
#pragma once

#include <filesystem>

namespace wendaro::bench {

class RunHome {
public:
    RunHome();
    ~RunHome();
    RunHome(const RunHome&) = delete;
    RunHome& operator=(const RunHome&) = delete;

private:
    std::filesystem::path m_home;
};

} // namespace wendaro::bench
