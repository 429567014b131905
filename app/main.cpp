#include "app/window/wendaro_application.h"

#include <cstdlib>
#include <exception>
#include <iostream>

// The program reads no command line.
int main()
{
    try {
        return wendaro::run_program();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
