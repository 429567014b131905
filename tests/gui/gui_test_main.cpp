// Runs the window's tests in GTK started as the program starts it, with the home
// and XDG folders in a fresh folder of their own, so that the tests can see
// that the program writes nothing there.
#include "app/window/wendaro_application.h"
#include "tests/display/program_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const wendaro::testing::ProgramHome home(std::filesystem::path(WENDARO_TEST_OUTPUT) /
                                             ("home-" + std::to_string(getpid())));
    testing::InitGoogleTest(&argc, argv);
    wendaro::start_toolkit();
    return RUN_ALL_TESTS();
}
