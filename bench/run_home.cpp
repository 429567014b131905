#include "bench/run_home.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace wendaro::bench {

RunHome::RunHome() : m_home(std::filesystem::temp_directory_path() / ("wendaro-bench-home-" + std::to_string(getpid())))
{
    std::filesystem::create_directories(m_home);
    setenv("HOME", m_home.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
}

RunHome::~RunHome()
{
    std::filesystem::remove_all(m_home);
}

} // namespace wendaro::bench
