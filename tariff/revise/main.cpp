/*
 * Starts the shared tariff application with the revise program's table.
 */
#include "tariff/application.h"
#include "tariff/revise/program.h"

int main(int argc, char* argv[])
{
    return tariff::runApplication(argc, argv, revise::program());
}
