/*
 * Program entry: hands the command line to runApplication and returns its exit code.
 */
#include "wizard/application.h"

int main(int argc, char** argv) {
    return qvx::runApplication(argc, argv);
}
