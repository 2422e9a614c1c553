/*
 * Starts the shared tariff application with the remap program's table.
 */
#include "tariff/application.h"
#include "tariff/remap/program.h"

int main(int argc, char* argv[])
{
    return tariff::runApplication(argc, argv, remap::program());
}
