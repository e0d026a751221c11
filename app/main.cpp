/*
 * Hands the command line to TindervaleMain, whose result becomes the exit status.
 */
#include "app/EntryPoint.h"

int main(int argc, char** argv) { return TindervaleMain(argc, argv); }
