/*
 * Hands the command line to TindervaleMain and returns its exit code.
 */
#include "game/EntryPoint.h"
#include "app/LeakSuppressions.h"

int main(int argc, char** argv) { return TindervaleMain(argc, argv); }
