/*
 * Hands the command line to VexoMain and returns its exit status.
 */
#include "application.h"

int main(int argc, char** argv) { return vexo::VexoMain(argc, argv); }
