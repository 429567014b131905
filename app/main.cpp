#include "app/window/wendaro_application.h"

// The program reads no command line.
int main()
{
    return wendaro::WendaroApplication::create()->run(0, nullptr);
}
